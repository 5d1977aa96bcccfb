// The overlay's "Log" window: the console output collected since start-up
// (the last 10,240 characters, cut at line breaks) and a one-line command
// console that runs any built-in function, script or built-in variable the
// local user types, with name completion and a history of entered lines.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/RValue.h"
#include "debug/Debug_Window.h"

class ZBTXSException;

constexpr int32_t DEBUG_LOG_MAX = 10240;

// The console output hook: every console line is also collected here, from
// whatever thread writes it.
void DebugLog_AppendOutput(const char* text);
std::string DebugLog_Text();
void DebugLog_Clear();

// Splits a line in place into words at whitespace outside double quotes; a
// word in quotes loses them.
std::vector<char*> DebugConsole_Tokenize(char* line);
// Runs words[0] with the other words as arguments (true, false, global, asset
// names, numbers, else strings) and prints the result unless quiet; a built-in
// variable alone prints its value.
void DebugConsole_Execute(const std::vector<char*>& words, bool quiet);
// What the console prints for a script exception: "ERROR : ", its message,
// then each line of its stack trace.
std::string DebugConsole_ExceptionText(const ZBTXSException& e);
// The names containing word, each once: built-in functions, then built-in
// variables, object names and the game's strings that can be names;
// those beginning with it first, shorter first, then by bytes.
std::vector<const char*> DebugConsole_FindCompletions(const char* word);

class TXLogWindow final : public TXDebugWindowBase {
public:
    TXLogWindow() : TXDebugWindowBase("Log", 0x40000004u) {}
    void Draw() override;

    // The input line's callback (completion, history, live completion).
    int32_t OnInput(void* data);
    // Moves the history cursor (up: older) and returns the line to show, or null.
    const char* BrowseHistory(bool up);
    void AddHistory(const char* line) { m_history.emplace_back(line); }
    // The console as at start-up: an empty line, no history, no completions.
    void Restart();

private:
    void UpdateCompletions(void* data);
    void DrawPopup();

    bool m_scrollToBottom = true;
    bool m_refocus = true;
    char m_input[1024] = {};
    bool m_scrollPopup = false;
    bool m_popupOpen = false;
    int32_t m_popupChosen = -1;
    int32_t m_popupSelected = -1;
    int32_t m_lastWordLength = -1;
    std::vector<const char*> m_completions;
    std::vector<std::string> m_history;
    int32_t m_historyCursor = -1;
    float m_inputX = 0, m_inputY = 0, m_inputW = 0, m_inputH = 0;
    bool m_focused = false;
};
