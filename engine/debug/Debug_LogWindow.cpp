// The "Log" window's drawing: the log text, the console input line with its
// history and completion popup, "Clear" and "Copy".
#include <imgui.h>

#include <cstdlib>
#include <cstring>

#include "debug/Debug_Log.h"
#include "debug/Debug_Views.h"
#include "platform/Console.h"

namespace {

int LogWindow_InputCallback(ImGuiInputTextCallbackData* data)
{
    return static_cast<TXLogWindow*>(data->UserData)->OnInput(data);
}

// The word before the cursor: from the last whitespace before it.
int32_t LogWindow_WordStart(const ImGuiInputTextCallbackData* data)
{
    int32_t start = data->CursorPos;
    while (start > 0 && !isspace(static_cast<unsigned char>(data->Buf[start - 1]))) --start;
    return start;
}

}  // namespace

const char* TXLogWindow::BrowseHistory(bool up)
{
    const auto count = static_cast<int32_t>(m_history.size());
    if (count == 0) return nullptr;
    if (m_historyCursor < 0) m_historyCursor = count - 1;
    else if (up) m_historyCursor = m_historyCursor > 0 ? m_historyCursor - 1 : count - 1;
    else m_historyCursor = m_historyCursor + 1 < count ? m_historyCursor + 1 : 0;
    return m_history[m_historyCursor].c_str();
}

void TXLogWindow::Restart()
{
    m_scrollToBottom = m_refocus = true;
    memset(m_input, 0, sizeof m_input);
    m_scrollPopup = m_popupOpen = m_focused = false;
    m_popupChosen = m_popupSelected = m_lastWordLength = m_historyCursor = -1;
    m_completions.clear();
    m_history.clear();
    m_inputX = m_inputY = m_inputW = m_inputH = 0;
}

void TXLogWindow::UpdateCompletions(void* raw)
{
    auto* data = static_cast<ImGuiInputTextCallbackData*>(raw);
    const int32_t start = LogWindow_WordStart(data);
    const int32_t length = data->CursorPos - start;
    if (length < 2 || length == m_lastWordLength) return;
    m_lastWordLength = length;
    const std::string word(data->Buf + start, static_cast<size_t>(length));
    m_completions = DebugConsole_FindCompletions(word.c_str());
    if (!m_completions.empty()) {
        m_popupOpen = true;
        m_popupSelected = 0;
        m_refocus = true;
    }
}

int32_t TXLogWindow::OnInput(void* raw)
{
    auto* data = static_cast<ImGuiInputTextCallbackData*>(raw);
    const auto count = static_cast<int32_t>(m_completions.size());
    if (data->EventFlag == ImGuiInputTextFlags_CallbackCompletion) {
        m_lastWordLength = -1;
        UpdateCompletions(data);
    } else if (data->EventFlag == ImGuiInputTextFlags_CallbackHistory) {
        const bool up = data->EventKey == ImGuiKey_UpArrow;
        if (m_popupOpen) {
            if (count > 0) {
                int32_t s = up ? m_popupSelected - 1 : m_popupSelected + 1;
                if (s < 0) s = count - 1;
                m_popupSelected = std::abs(s) % count;
            }
            m_scrollPopup = true;
        } else if (const char* line = BrowseHistory(up)) {
            data->DeleteChars(0, data->BufTextLen);
            data->InsertChars(0, line);
        }
    } else if (data->EventFlag == ImGuiInputTextFlags_CallbackAlways && m_popupOpen) {
        if (m_popupChosen == -1) {
            UpdateCompletions(data);
        } else {
            if (m_popupChosen < count) {
                const int32_t start = LogWindow_WordStart(data);
                const int32_t word = data->CursorPos - start;
                const char* name = m_completions[m_popupChosen];
                // The line refuses an insertion that does not fit: the word
                // deleted first would be gone with nothing in its place.
                if (data->BufTextLen - word + static_cast<int32_t>(strlen(name)) < data->BufSize) {
                    data->DeleteChars(start, word);
                    data->InsertChars(start, name);
                }
            }
            m_popupOpen = false;
            m_popupChosen = m_popupSelected = -1;
            m_lastWordLength = -1;
        }
    }
    return 0;
}

void TXLogWindow::Draw()
{
    ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_FirstUseEver);
    bool drawn = false;
    if (ImGui::Begin("console", &open, 0)) {
        drawn = true;
        const ImGuiStyle& style = ImGui::GetStyle();
        ImGui::BeginChild("scrolling", ImVec2(0, -(style.ItemSpacing.y + ImGui::GetFrameHeightWithSpacing())), false);
        ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 1));
        const std::string text = DebugLog_Text();
        ImGui::TextUnformatted(text.c_str(), text.c_str() + text.size());
        if (m_scrollToBottom) ImGui::SetScrollHereY(1.0f);
        m_scrollToBottom = false;
        ImGui::PopStyleVar();
        ImGui::EndChild();
        ImGui::Separator();
        if (ImGui::IsWindowAppearing() || m_refocus) ImGui::SetKeyboardFocusHere();
        m_refocus = false;
        ImGui::PushItemWidth(-(style.ItemSpacing.x * 12));
        ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackCompletion |
                                    ImGuiInputTextFlags_CallbackHistory | ImGuiInputTextFlags_CallbackAlways;
        if (m_popupOpen) flags |= ImGuiInputTextFlags_AlwaysOverwrite;
        if (ImGui::InputText("##Console", m_input, sizeof m_input, flags, LogWindow_InputCallback, this)) {
            if (m_popupOpen) {
                m_popupChosen = m_popupSelected;
            } else {
                m_scrollToBottom = true;
                const std::string line = m_input;
                std::vector<char*> words = DebugConsole_Tokenize(m_input);
                if (!words.empty()) {
                    AddHistory(line.c_str());
                    ErrorConsole_Output(">%s\n", line.c_str());
                    DebugConsole_Execute(words, false);
                }
                m_input[0] = '\0';
                m_refocus = true;
                m_historyCursor = -1;
                m_popupOpen = false;
                m_popupSelected = -1;
            }
        }
        if (m_popupChosen != -1) ImGui::SetKeyboardFocusHere(-1);
        const ImVec2 min = ImGui::GetItemRectMin(), size = ImGui::GetItemRectSize();
        m_inputX = min.x;
        m_inputY = min.y;
        m_inputW = size.x;
        m_inputH = size.y;
        if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && !ImGui::IsAnyItemActive() &&
            !ImGui::IsMouseClicked(0)) {
            if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true)) {
                m_popupOpen = false;
                m_popupChosen = m_popupSelected = -1;
                memset(m_input, 0, sizeof m_input);
            }
            ImGui::SetKeyboardFocusHere(-1);
        }
        ImGui::PopItemWidth();
        ImGui::SameLine();
        if (ImGui::Button("Clear")) DebugLog_Clear();
        ImGui::SameLine();
        // The log as the window shows it. (The library's clipboard logging,
        // started here, would take in only what is drawn after the button:
        // an empty line in place of the log.)
        if (ImGui::Button("Copy")) ImGui::SetClipboardText(text.c_str());
    }
    UpdateCollapsed();
    m_focused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootWindow);
    ImGui::End();
    if (m_popupOpen && drawn) DrawPopup();
}

void TXLogWindow::DrawPopup()
{
    ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
    ImGui::SetNextWindowPos(ImVec2(m_inputX, m_inputY + m_inputH), ImGuiCond_Always, ImVec2(0, 0));
    ImGui::SetNextWindowSize(ImVec2(m_inputW - 60, ImGui::GetFrameHeightWithSpacing() * 4));
    ImGui::Begin("input_popup", nullptr,
                 ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                     ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_HorizontalScrollbar |
                     ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus);
    ImGui::PushAllowKeyboardFocus(false);
    for (int32_t i = 0; i < static_cast<int32_t>(m_completions.size()); ++i) {
        const bool selected = i == m_popupSelected;
        if (selected) ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(1, 0, 0, 1));
        ImGui::PushID(i);
        // A game string offered can be one long line (a minified JSON text).
        if (ImGui::Selectable(DebugView_ShownText(m_completions[i]).c_str(), selected)) m_popupChosen = i;
        ImGui::PopID();
        if (selected) {
            if (m_scrollPopup) {
                ImGui::SetScrollHereY(0.5f);
                m_scrollPopup = false;
            }
            ImGui::PopStyleColor();
        }
    }
    const bool popupFocused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootWindow);
    ImGui::PopAllowKeyboardFocus();
    ImGui::End();
    ImGui::PopStyleVar();
    if (!m_focused && !popupFocused) m_popupOpen = false;
}
