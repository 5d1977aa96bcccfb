// The command line: the tokeniser, the switch parser and the launch settings
// every subsystem reads, and the list of tokens scripts can read back.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct LaunchSettings {
    bool executeCode = true;
    bool debugMode = false;
    uint32_t debugFlags = 0;
    uint32_t debugViewFlags = 0;
    bool traceRunner = false;
    bool traceVM = false;
    bool extensionCallsOff = false;
    bool showErrors = true;
    bool noAudio = false;
    bool inAWindow = false;
    bool crashDumps = false;
    bool fullCrashDump = false;
    bool outputDebugString = false;
    std::optional<std::string> minidumpDir;
    std::optional<std::string> gameFile;
    std::optional<std::string> exitGameFile;
    std::optional<std::string> dirOption;
    std::optional<std::string> debugPathOption;
    std::optional<std::string> saveFolder;  // "-savedir": the save area instead of the per-game folder
    bool recordInput = false;
    bool playbackInput = false;
    std::optional<std::string> inputFile;
    bool storeMode = false;
    bool softwareOption = false;
    bool intelOption = false;
    bool vanillaGfxOption = false;
    bool compressTexturesOption = false;
    bool runTestOption = false;
    bool networkDebug = false;
    std::optional<std::string> outputFile;
    bool outputToFile = false;
    std::optional<std::string> debugOutputFile;
    bool debugOutputToFile = false;
    bool headless = false;
    bool autoCollect = true;
    std::optional<std::string> profileDumpFile;
    int32_t profileDumpSeconds = 0;
    // "-debugserver PORT" starts the remote debugger's server on loopback;
    // "-debugserveraddress ADDR" binds it to ADDR instead (with a warning);
    // "-debugping PORT" pings the debugger at that port until one connects.
    int32_t debugServerPort = -1;
    std::optional<std::string> debugServerAddress;
    int32_t debugPingPort = 0;
    bool sleepMarginFromCommandLine = false;  // "-sleepmargin" set g_SleepMargin (platform/Timing.h)
    bool vertexBufferFromCommandLine = false;
    bool singleVertexBuffer = true;
    bool noVertexBuffers = false;
    bool manualVSync = false;
    bool noDirectInput = false;
    bool wallpaperMode = false;
    int32_t monitorMode = 0;  // 0 main monitor, 1 by index, 2 span all monitors
    int32_t monitorIndex = -1;
    bool operandMissing = false;  // a switch lacked its value: the run stops before the game is read
    bool helpRequested = false;  // "-help", "--help" or "-h": print the usage text and run nothing
};

extern LaunchSettings g_LaunchSettings;

// Every token of the last parse, in order (at most kMaxProgramArguments).
extern std::vector<std::string> g_ProgramArguments;

constexpr int kCommandLineTokenMax = 4095;  // bytes of one token, without its terminating zero
constexpr size_t kMaxProgramArguments = 100;

enum class CommandLineToken {
    None,     // only separators remained
    Token,    // `token` holds the next token
    TooLong,  // the token ran past kCommandLineTokenMax bytes and was skipped whole
};

// Reads the next token of `text` from byte `position`: separators are bytes 1
// to 32; a double quote toggles quoting and is dropped. Returns the index just
// after the token (or of the terminating zero). Does not touch g_ProgramArguments.
int CommandLine_NextToken(int position, const char* text, std::string& token, CommandLineToken& result);

// Parses a whole command line into g_LaunchSettings and g_ProgramArguments.
// Switches that name console destinations are applied to the consoles at once.
// A switch whose value is missing (the line ends, or the next token is itself
// a switch, which is then read as one) is reported and sets operandMissing.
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

// Back to the state at process start (tests, and a new pass through start-up
// is not this: a restart keeps the settings and parses again).
void LaunchSettings_Reset();
