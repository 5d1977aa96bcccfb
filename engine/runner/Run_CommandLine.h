// The command line: the tokeniser, the switch parser and the launch settings
// every subsystem reads, and the list of tokens scripts can read back.
#pragma once

#include <cstddef>
#include <string>

// The launch settings (g_RunState.launch) and the argument list
// (g_RunState.arguments) are members of the runner's state record.
#include "runner/Run_State.h"

constexpr int kCommandLineTokenMax = 4095;  // bytes of one token, without its terminating zero
constexpr size_t kMaxProgramArguments = 100;

enum class CommandLineToken {
    None,     // only separators remained
    Token,    // `token` holds the next token
    TooLong,  // the token ran past kCommandLineTokenMax bytes and was skipped whole
};

// Reads the next token of `text` from byte `position`: separators are bytes 1
// to 32; a double quote toggles quoting and is dropped. Returns the index just
// after the token (or of the terminating zero). Does not touch the argument list.
int CommandLine_NextToken(int position, const char* text, std::string& token, CommandLineToken& result);

// Parses a whole command line into the launch settings and the argument list.
// Switches that name console destinations are applied to the consoles at once.
// A switch whose value is missing (the line ends, or the next token is itself
// a switch, which is then read as one) or refused (a token too long) is
// reported and sets operandMissing.
void CommandLineSwitches(const char* text);

// "data.win" in the executable's folder becomes the game file when it can be
// opened; "-game" on the command line replaces it later.
void CommandLine_FindDefaultGameFile(const char* executablePath);
// The "data.win" path the last search tried (empty when no executable path was
// known) and why it could not be opened (empty when it could).
const std::string& CommandLine_DefaultGameFile();
const std::string& CommandLine_DefaultGameFileProblem();

// The switches and what they do, for "-help".
const char* CommandLine_UsageText();
// The game file in its absolute form.
void CommandLine_MakeGameFileAbsolute();

// Leading white space, an optional sign and decimal digits; 0 without digits.
int32_t Runner_ParseDecimal(const char* text);

// The launch settings, the argument list and the sleep margin back to their
// values at process start (a pass resets the whole run state instead,
// Run_ResetState).
void LaunchSettings_Reset();
// What "-headless" sets: no frames and no dialogs, crash reports on,
// automatic collection off.
void LaunchSettings_SetHeadless(LaunchSettings& s);
