/*
 * Turns the command line into launch settings. CommandLineSwitches walks the text through a
 * Parser, which cuts it into tokens with CommandLine_NextToken and keeps them in
 * g_ProgramArguments, and looks each one up in a table of switches whose functions write to
 * g_LaunchSettings and, for a few, to the console settings or the sleep margin. Switches take
 * effect from left to right, so a later one can override an earlier one. Two further functions
 * fill in a default game file beside the executable and make its path absolute.
 */
#include "runner/Runner_CommandLine.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/Timing.h"
#include "runner/Console.h"

LaunchSettings g_LaunchSettings;
std::vector<std::string> g_ProgramArguments;

// The sleep margin is a global outside LaunchSettings that -sleepmargin overwrites, so it has to
// be restored separately.
void LaunchSettings_Reset()
{
    g_LaunchSettings = LaunchSettings();
    g_ProgramArguments.clear();
    g_SleepMargin = TIMING_DEFAULT_SLEEP_MARGIN;
}

static bool IsSeparator(unsigned char c) { return c >= 1 && c <= 32; }

// Returns the position just after the token, on a separator or the final null, ready for the next
// call. Quotes may open and close anywhere in a token and are dropped: -game "my game/a.win" gives
// the tokens -game and my game/a.win. There is no escape for a quote, and an unclosed one runs to
// the end of the text.
int CommandLine_NextToken(int position, const char* text, std::string& token, CommandLineToken& result)
{
    token.clear();
    result = CommandLineToken::None;
    if (text == nullptr || position < 0 || text[position] == '\0') return position;

    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    int i = position;
    while (IsSeparator(p[i])) ++i;
    // Only separators were left, so the result stays None with an empty token. An empty pair of
    // quotes also gives an empty token, but with the result Token.
    if (p[i] == '\0') return i;

    bool quoted = false;
    bool tooLong = false;
    for (; p[i] != '\0' && (quoted || !IsSeparator(p[i])); ++i) {
        if (p[i] == '"') {
            quoted = !quoted;
            continue;
        }
        // An overlong token is still scanned to its end; stopping early would make its tail come
        // back as a token of its own.
        if (token.size() < static_cast<size_t>(kCommandLineTokenMax))
            token.push_back(static_cast<char>(p[i]));
        else
            tooLong = true;
    }
    if (tooLong) {
        token.clear();
        result = CommandLineToken::TooLong;
    } else {
        result = CommandLineToken::Token;
    }
    return i;
}

// Reads leading blanks, one sign and then digits, stopping at the first other character: "12px"
// gives 12 and "abc" gives 0. Values out of range are held at the nearest limit.
int32_t Runner_ParseDecimal(const char* text)
{
    if (text == nullptr) return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Holding the value one above INT32_MAX keeps the 64-bit sum from overflowing however many
        // digits follow, and still reaches both limits: negated, it is exactly INT32_MIN, and
        // otherwise the check below lowers it to INT32_MAX.
        if (value > INT32_MAX) value = static_cast<int64_t>(INT32_MAX) + 1;  // saturate
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

namespace {

enum class Operand { None, One, Two };

struct Switch {
    const char* name;
    // Tells CommandLineSwitches how many tokens to take after the name. Operands a switch does not
    // take reach apply as empty strings.
    Operand operand;
    void (*apply)(LaunchSettings& s, const std::string& a, const std::string& b);
};

// The setting counts as present afterwards even when the value is empty, so readers have to test
// for both.
void SetString(std::optional<std::string>& setting, const std::string& value) { setting = value; }

// Exact, case-sensitive names, matched in this order.
const Switch kSwitches[] = {
    {"-debug", Operand::None,
     [](LaunchSettings& s, const std::string&, const std::string&) {
         // So "-debug -game x" turns debug mode on, while "-game x -debug" leaves it off. A game
         // file set before parsing starts has the same effect.
         if (s.gameFile) return;  // honoured only before a game file is known
         s.debugMode = true;
         // Assigns the whole value, whereas -audiodebug adds its bits to what is there: -debug
         // followed by -audiodebug leaves 0x40000012.
         s.debugFlags = 0x40000002;
         s.debugViewFlags = 0x40000002;
     }},
    {"-trace", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.traceRunner = true; }},
    {"-vmtrace", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.traceVM = true; }},
    {"-ext", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.extensionCallsOff = true; }},
    {"-noerrors", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.showErrors = false; }},
    {"-oldexec", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.executeCode = false; }},
    {"-noaudio", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.noAudio = true; }},
    {"-inawindow", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.inAWindow = true; }},
    {"-minidump", Operand::None,
     [](LaunchSettings& s, const std::string&, const std::string&) { s.crashDumps = true; s.fullCrashDump = false; }},
    {"-fullminidump", Operand::None,
     [](LaunchSettings& s, const std::string&, const std::string&) { s.crashDumps = true; s.fullCrashDump = true; }},
    {"-outputdebugstring", Operand::None,
     [](LaunchSettings& s, const std::string&, const std::string&) {
         s.outputDebugString = true;
         // The console reads its own settings record, so the switch has to be written to both.
         g_ConsoleSettings.outputDebugString = true;
     }},
    {"-minidumpdir", Operand::One, [](LaunchSettings& s, const std::string& a, const std::string&) { SetString(s.minidumpDir, a); }},
    {"-game", Operand::One, [](LaunchSettings& s, const std::string& a, const std::string&) { SetString(s.gameFile, a); }},
    {"-exit", Operand::One, [](LaunchSettings& s, const std::string& a, const std::string&) { SetString(s.exitGameFile, a); }},
    {"-dir", Operand::One, [](LaunchSettings& s, const std::string& a, const std::string&) { SetString(s.dirOption, a); }},
    {"-zbdebugpath", Operand::One, [](LaunchSettings& s, const std::string& a, const std::string&) { SetString(s.debugPathOption, a); }},
    {"-record", Operand::One,
     [](LaunchSettings& s, const std::string& a, const std::string&) { s.recordInput = true; SetString(s.inputFile, a); }},
    {"-steam", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.storeMode = true; }},
    {"-software", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.softwareOption = true; }},
    {"-intel", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.intelOption = true; }},
    {"-audiodebug", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.debugFlags |= 0x40000010; }},
    {"-networkdebug", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.networkDebug = true; }},
    {"-vanillaGFX", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.vanillaGfxOption = true; }},
    {"-playback", Operand::One,
     [](LaunchSettings& s, const std::string& a, const std::string&) { s.playbackInput = true; SetString(s.inputFile, a); }},
    {"-output", Operand::One,
     [](LaunchSettings& s, const std::string& a, const std::string&) {
         s.outputToFile = true;
         SetString(s.outputFile, a);
         g_ConsoleSettings.outputFile = a;
     }},
    {"-debugoutput", Operand::One,
     [](LaunchSettings& s, const std::string& a, const std::string&) {
         Console_EnableDebugConsole();
         s.debugOutputToFile = true;
         SetString(s.debugOutputFile, a);
         g_ConsoleSettings.debugOutputFile = a;
     }},
    {"-headless", Operand::None,
     [](LaunchSettings& s, const std::string&, const std::string&) {
         s.headless = true;
         s.crashDumps = true;
         // The last switch wins here: -fullminidump after -headless asks for a full dump, before
         // it for a small one.
         s.fullCrashDump = false;
         s.autoCollect = false;
     }},
    {"-profiledump", Operand::Two,
     [](LaunchSettings& s, const std::string& a, const std::string& b) {
         SetString(s.profileDumpFile, a);
         // A frame count that does not start with a number becomes 0.
         s.profileDumpFrames = Runner_ParseDecimal(b.c_str());
     }},
    {"-sleepmargin", Operand::One,
     [](LaunchSettings& s, const std::string& a, const std::string&) {
         g_SleepMargin = Runner_ParseDecimal(a.c_str());
         s.sleepMarginFromCommandLine = true;
     }},
    {"-multivb", Operand::None,
     [](LaunchSettings& s, const std::string&, const std::string&) { s.vertexBufferFromCommandLine = true; s.singleVertexBuffer = false; }},
    {"-novb", Operand::None,
     [](LaunchSettings& s, const std::string&, const std::string&) { s.vertexBufferFromCommandLine = true; s.noVertexBuffers = true; }},
    {"-compresstextures", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.compressTexturesOption = true; }},
    {"-manualvsync", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.manualVSync = true; }},
    {"-nodirectinput", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.noDirectInput = true; }},
    {"-runTest", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.runTestOption = true; }},
    {"-wallpaper", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.wallpaperMode = true; }},
    {"-monitor", Operand::One,
     [](LaunchSettings& s, const std::string& a, const std::string&) {
         // The two words are matched exactly. Anything else selects mode 1 with a number: "2"
         // gives index 2, and "Main", having no digits, gives index 0.
         if (a == "span") {
             s.monitorMode = 2;
         } else if (a == "main") {
             s.monitorMode = 0;
         } else {
             s.monitorMode = 1;
             s.monitorIndex = Runner_ParseDecimal(a.c_str());
         }
     }},
};

// The reading position is shared by switches and their operands, so a token taken as an operand is
// not looked up as a switch: in "-game -debug" the game file is named -debug.
struct Parser {
    const char* text;
    int position = 0;
    bool argumentsFull = false;

    // The next token, kept in the argument list. False for a refused token;
    // at the end of the line the token is empty.
    bool Next(std::string& token)
    {
        CommandLineToken result;
        position = CommandLine_NextToken(position, text, token, result);
        if (result == CommandLineToken::TooLong) {
            ErrorConsole_Output("Command line: a token longer than %d bytes was ignored\n", kCommandLineTokenMax);
            return false;
        }
        if (result == CommandLineToken::Token) {
            // Switches, operands and unknown words are all kept, in order. Once the list is full,
            // tokens are still handed to the caller, so later switches keep working; argumentsFull
            // limits the message to one per parse.
            if (g_ProgramArguments.size() < kMaxProgramArguments) {
                g_ProgramArguments.push_back(token);
            } else if (!argumentsFull) {
                argumentsFull = true;
                ErrorConsole_Output("Command line: more than %d arguments; the rest are not kept\n",
                                    static_cast<int>(kMaxProgramArguments));
            }
        }
        return true;
    }
};

}  // namespace

// Only the settings listed first go back to their defaults; the others keep what they held, so a
// clean start needs LaunchSettings_Reset before this call. With null text those defaults are still
// applied, but the argument list is left alone.
void CommandLineSwitches(const char* text)
{
    LaunchSettings& s = g_LaunchSettings;
    s.executeCode = true;
    s.debugFlags = 0;
    s.debugMode = false;
    s.extensionCallsOff = false;
    s.recordInput = false;
    s.playbackInput = false;
    s.noAudio = false;
    s.inAWindow = false;
    if (text == nullptr) return;
    g_ProgramArguments.clear();

    Parser parser{text};
    std::string token, a, b;
    while (text[parser.position] != '\0') {
        // The refused token has already been passed over and reported, so the loop moves on to the
        // next one.
        if (!parser.Next(token)) continue;
        // Blanks at the end of the line yield one last empty token, which is no switch.
        if (token.empty() && text[parser.position] == '\0') break;
        for (const Switch& sw : kSwitches) {
            if (token != sw.name) continue;
            bool ok = true;
            a.clear();
            b.clear();
            // At the end of the line Next succeeds with an empty token, so a switch whose operand
            // is absent is applied with an empty string.
            if (sw.operand != Operand::None) ok = parser.Next(a);
            // Next stands before the && so that the second operand is consumed even when the first
            // was refused. Otherwise it would be read next as a switch.
            if (sw.operand == Operand::Two) ok = parser.Next(b) && ok;
            if (ok)
                sw.apply(s, a, b);
            else
                ErrorConsole_Output("Command line: %s ignored: its operand was refused\n", sw.name);
            break;
        }
    }
}

// Looks for data.win in the executable's folder: "/opt/game/runner" leads to "/opt/game/data.win",
// and a bare "runner" to "data.win" in the working directory. A file that opens replaces any game
// file already set; if none opens, the setting is unchanged.
void CommandLine_FindDefaultGameFile(const char* executablePath)
{
    if (executablePath == nullptr) return;
    std::string path = executablePath;
    size_t slash = path.find_last_of('/');
    path = (slash == std::string::npos) ? std::string() : path.substr(0, slash + 1);
    path += "data.win";
    if (FILE* f = fopen(path.c_str(), "rb")) {
        fclose(f);
        g_LaunchSettings.gameFile = path;
    }
}

// Resolves against the current working directory, so it has to run before that directory changes.
// From /home/games, "a/../data.win" becomes "/home/games/data.win"; the dots are removed from the
// text alone, without following symbolic links.
void CommandLine_MakeGameFileAbsolute()
{
    std::optional<std::string>& file = g_LaunchSettings.gameFile;
    if (!file || file->empty()) return;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(*file, ec);
    // If the path cannot be resolved, the error code is set instead of an exception thrown, and
    // the path stays as it was given.
    if (!ec) *file = absolute.lexically_normal().string();
}
