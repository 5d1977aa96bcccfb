/*
 * Turns one command line string into launch settings and a list of arguments that scripts can
 * read. CommandLineSwitches runs a Parser over the text. Parser cuts tokens with
 * CommandLine_NextToken, stores them in g_RunState.arguments and hands them back to be looked up
 * in kSwitches, whose entry then writes to g_RunState.launch or to the console and sleep settings.
 * CommandLine_FindDefaultGameFile belongs before that pass: "-debug" tests whether a game file is
 * already known, and "-game" must overwrite the default, not the other way round.
 * CommandLine_MakeGameFileAbsolute works on whichever game file is set when it is called.
 */
#include "runner/Run_CommandLine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "platform/Console.h"
#include "platform/Timing.h"

// Both strings are rewritten by CommandLine_FindDefaultGameFile and handed out by reference, so a
// reference kept across a second search shows the new result.
static std::string s_defaultGameFile;
static std::string s_defaultGameFileProblem;

// The switches act in line order, so this undoes a "-fullminidump" that came earlier on the line,
// while one that comes later sets fullCrashDump again.
void LaunchSettings_SetHeadless(LaunchSettings& s)
{
    s.headless = true;
    s.crashDumps = true;
    s.fullCrashDump = false;
    s.autoCollect = false;
}

void LaunchSettings_Reset()
{
    g_RunState.launch = LaunchSettings();
    g_RunState.arguments.clear();
    // The sleep margin lives outside the launch record, because "-sleepmargin" writes the global
    // directly, so assigning a fresh LaunchSettings would not bring it back.
    g_SleepMargin = TIMING_DEFAULT_SLEEP_MARGIN;
}

// Zero is left out on purpose: the loop that skips separators has no other end test and must stop
// at the terminating zero.
static bool IsSeparator(unsigned char c) { return c >= 1 && c <= 32; }

// Quotes may stand anywhere in a token, so a"b c"d reads as "ab cd", and a quote that is never
// closed runs to the end of the text. On the line -game "my file.win" x, a call from 0 returns 5
// with "-game", and a call from 5 returns 19 with "my file.win". The position must not lie beyond
// the terminating zero, since that byte is read before anything else.
int CommandLine_NextToken(int position, const char* text, std::string& token, CommandLineToken& result)
{
    token.clear();
    result = CommandLineToken::None;
    if (text == nullptr || position < 0 || text[position] == '\0') return position;

    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    int i = position;
    while (IsSeparator(p[i])) ++i;
    if (p[i] == '\0') return i;

    bool quoted = false;
    bool tooLong = false;
    for (; p[i] != '\0' && (quoted || !IsSeparator(p[i])); ++i) {
        if (p[i] == '"') {
            quoted = !quoted;
            continue;
        }
        // Past the limit the loop goes on without storing, so the returned index lies after the
        // whole token; stopping here would make its tail look like the next token. A token of
        // exactly 4095 bytes is still kept.
        if (token.size() < static_cast<size_t>(kCommandLineTokenMax))
            token.push_back(static_cast<char>(p[i]));
        else
            tooLong = true;
    }
    if (tooLong) {
        token.clear();
        result = CommandLineToken::TooLong;
    } else {
        // A quoted "" also ends here, with an empty token but the result Token. The result, not
        // the token's length, is what tells an empty value from the end of the line.
        result = CommandLineToken::Token;
    }
    return i;
}

// Reading stops at the first byte that is no digit, so "12ab" gives 12. One sign at most is taken:
// "--5" gives 0. Values out of range end at the nearest limit: "99999999999" gives 2147483647 and
// "-99999999999" gives -2147483648.
int32_t Runner_ParseDecimal(const char* text)
{
    if (text == nullptr) return 0;
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) {
        value = value * 10 + (*text - '0');
        // Holding the value at 2147483648, one above INT32_MAX, keeps the next multiplication by
        // ten well inside 64 bits however many digits follow. It also lets the negated value land
        // exactly on INT32_MIN, so only the positive side needs the limit check below.
        if (value > INT32_MAX) value = static_cast<int64_t>(INT32_MAX) + 1;  // saturate
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return static_cast<int32_t>(value);
}

namespace {

enum class Operand { None, One, Two };

// One row of the switch table. The function is called only once the operands have been accepted;
// operands that the switch does not take arrive as empty strings.
struct Switch {
    const char* name;
    Operand operand;
    void (*apply)(LaunchSettings& s, const std::string& a, const std::string& b);
    // An empty value (a quoted "" or a launcher's unset variable) is refused:
    // the game's files would go to the default save folder, or the console's
    // lines nowhere, without a word.
    bool emptyRefused = false;
};

// Assigning makes the optional hold a value even when the text is empty, so "given but empty"
// stays distinct from "not given". When a switch is repeated, the last one counts.
void SetString(std::optional<std::string>& setting, const std::string& value) { setting = value; }

constexpr int32_t kLargestPort = 65535;

// A port operand, or `none` with a line when it names no port: a number past
// the largest would reach the socket as another port (its low 16 bits), a
// text without digits would read as 0 (any free port) and a negative number
// would start no server without a word.
int32_t PortOperand(const char* name, const std::string& a, int32_t none)
{
    // The first byte after blanks must be a digit, which refuses "+80" and "-1" as well as plain
    // words, although Runner_ParseDecimal would read them. Text after the digits is not looked at:
    // "80x" is port 80.
    const size_t first = a.find_first_not_of(" \t");
    const bool digits = first != std::string::npos && a[first] >= '0' && a[first] <= '9';
    // Because the parser saturates instead of wrapping, a huge number such as 99999999999 becomes
    // 2147483647 and still fails the comparison with 65535.
    const int32_t port = Runner_ParseDecimal(a.c_str());
    if (digits && port <= kLargestPort) return port;
    ErrorConsole_Output("Command line: %s %s is no port (0 to %d); it is not used\n", name, a.c_str(), kLargestPort);
    return none;
}

// Exact, case-sensitive names, matched in this order.
const Switch kSwitches[] = {
    {"-debug", Operand::None,
     [](LaunchSettings& s, const std::string&, const std::string&) {
         if (s.gameFile) return;  // honoured only before a game file is known
         s.debugMode = true;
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
         g_ConsoleSettings.outputDebugString = true;
     }},
    {"-minidumpdir", Operand::One, [](LaunchSettings& s, const std::string& a, const std::string&) { SetString(s.minidumpDir, a); }},
    {"-game", Operand::One, [](LaunchSettings& s, const std::string& a, const std::string&) { SetString(s.gameFile, a); }},
    {"-exit", Operand::One, [](LaunchSettings& s, const std::string& a, const std::string&) { SetString(s.exitGameFile, a); }},
    {"-dir", Operand::One, [](LaunchSettings& s, const std::string& a, const std::string&) { SetString(s.dirOption, a); }},
    {"-zbdebugpath", Operand::One, [](LaunchSettings& s, const std::string& a, const std::string&) { SetString(s.debugPathOption, a); }},
    {"-savedir", Operand::One, [](LaunchSettings& s, const std::string& a, const std::string&) { SetString(s.saveFolder, a); },
     true},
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
         // The name is stored twice, in the launch record and in the console's own settings. The
         // two have to change together, or the record would name a file other than the one the
         // console was given.
         s.outputToFile = true;
         SetString(s.outputFile, a);
         g_ConsoleSettings.outputFile = a;
     },
     true},
    {"-debugoutput", Operand::One,
     [](LaunchSettings& s, const std::string& a, const std::string&) {
         Console_EnableDebugConsole();
         s.debugOutputToFile = true;
         SetString(s.debugOutputFile, a);
         g_ConsoleSettings.debugOutputFile = a;
     },
     true},
    {"-headless", Operand::None,
     [](LaunchSettings& s, const std::string&, const std::string&) { LaunchSettings_SetHeadless(s); }},
    {"-debugserver", Operand::One,
     [](LaunchSettings& s, const std::string& a, const std::string&) {
         // The fallback has to be -1 here, since 0 is a valid request for any free port.
         // "-debugping" has no such use for 0 and takes it as its fallback.
         s.debugServerPort = PortOperand("-debugserver", a, -1);
     }},
    {"-debugserveraddress", Operand::One,
     [](LaunchSettings& s, const std::string& a, const std::string&) { SetString(s.debugServerAddress, a); }},
    {"-debugping", Operand::One,
     [](LaunchSettings& s, const std::string& a, const std::string&) {
         s.debugPingPort = PortOperand("-debugping", a, 0);
     }},
    {"-profiledump", Operand::Two,
     [](LaunchSettings& s, const std::string& a, const std::string& b) {
         SetString(s.profileDumpFile, a);
         // Seconds without any digits read as 0, which the usage text describes as a single write
         // at the end.
         s.profileDumpSeconds = Runner_ParseDecimal(b.c_str());
     }},
    {"-sleepmargin", Operand::One,
     [](LaunchSettings& s, const std::string& a, const std::string&) {
         g_SleepMargin = Runner_ParseDecimal(a.c_str());
         // The flag is needed beside the number, because a margin equal to the default would not
         // show that it was asked for.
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
    {"-help", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.helpRequested = true; }},
    {"--help", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.helpRequested = true; }},
    {"-h", Operand::None, [](LaunchSettings& s, const std::string&, const std::string&) { s.helpRequested = true; }},
    {"-monitor", Operand::One,
     [](LaunchSettings& s, const std::string& a, const std::string&) {
         // The words are compared exactly; anything else counts as a monitor number, so a misspelt
         // word selects mode 1 with index 0. The index is written only in that mode.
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

// A cursor over the line. Next moves the position and records the token, while Value first looks
// ahead without moving. The text is not copied and must outlive the parser; argumentsFull limits
// the notice about dropped arguments to one per line.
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
        // The position has already moved past the long token, so a caller that simply carries on
        // after false does not meet it again. The token does not enter the argument list.
        if (result == CommandLineToken::TooLong) {
            ErrorConsole_Output("Command line: a token longer than %d bytes was ignored\n", kCommandLineTokenMax);
            return false;
        }
        if (result == CommandLineToken::Token) {
            // The limit concerns only what is kept for scripts. The token is still returned, so a
            // switch that stands after the hundredth argument takes effect all the same.
            if (g_RunState.arguments.size() < kMaxProgramArguments) {
                g_RunState.arguments.push_back(token);
            } else if (!argumentsFull) {
                argumentsFull = true;
                ErrorConsole_Output("Command line: more than %d arguments; the rest are not kept\n",
                                    static_cast<int>(kMaxProgramArguments));
            }
        }
        return true;
    }

    // The value of switch `name`: the next token, unless the line ends or that
    // token is itself a switch ("-" and a letter; "-7" is a value). A missing
    // value is reported, sets `missing` and takes nothing from the line.
    bool Value(const char* name, std::string& value, bool& missing)
    {
        std::string next;
        CommandLineToken result;
        // The returned index is dropped, so this is only a look ahead. In "-game -headless" the
        // first switch is reported as lacking its value, and the main loop then reads "-headless"
        // as a switch of its own. A lone "-" is treated as a switch too, since no digit follows
        // it.
        CommandLine_NextToken(position, text, next, result);
        if (result == CommandLineToken::None) {
            ErrorConsole_Output("Command line: %s needs a value, but the line ends there\n", name);
        } else if (result == CommandLineToken::Token && next[0] == '-' &&
                   !(next[1] >= '0' && next[1] <= '9')) {
            ErrorConsole_Output("Command line: %s needs a value, but the next argument \"%s\" is a switch\n", name,
                                next.c_str());
        } else {
            // Reads the same token again, this time moving on and recording it. A token that is
            // too long also comes this way: Next reports it and returns false while `missing`
            // stays unset, which is how the caller tells a refused value from an absent one.
            return Next(value);
        }
        missing = true;
        return false;
    }
};

}  // namespace

void CommandLineSwitches(const char* text)
{
    LaunchSettings& s = g_RunState.launch;
    // The settings listed here start afresh on each call. Others keep what they held, above all
    // gameFile, which CommandLine_FindDefaultGameFile may already have filled in.
    s.executeCode = true;
    s.debugFlags = 0;
    s.debugMode = false;
    s.extensionCallsOff = false;
    s.recordInput = false;
    s.playbackInput = false;
    s.noAudio = false;
    s.inAWindow = false;
    s.operandMissing = false;
    // A null text still resets the settings above but leaves the argument list as it was; an empty
    // string clears the list too.
    if (text == nullptr) return;
    g_RunState.arguments.clear();

    Parser parser{text};
    std::string token, a, b;
    while (text[parser.position] != '\0') {
        // A token that was too long cannot be a switch name, and the position is already behind
        // it, so the loop goes straight on.
        if (!parser.Next(token)) continue;
        // Blanks at the end of the line bring the loop here once more with nothing to read. An
        // empty quoted token in the middle of the line does not stop it, since text still follows;
        // it matches no switch and draws no warning.
        if (token.empty() && text[parser.position] == '\0') break;
        bool known = false;
        for (const Switch& sw : kSwitches) {
            if (token != sw.name) continue;
            known = true;
            // The strings are shared by the whole loop; without clearing, a switch without
            // operands would be handed those of an earlier one.
            a.clear();
            b.clear();
            bool missing = false;
            bool ok = sw.operand == Operand::None || parser.Value(sw.name, a, missing);
            // The second operand is read even when the first was refused as too long; otherwise it
            // would be left on the line and read as a token of its own. For that reason the call
            // stands before "&& ok": swapped, it would be skipped. When the first operand is
            // missing, nothing was taken from the line and there is no second to read.
            if (sw.operand == Operand::Two && !missing) ok = parser.Value(sw.name, b, missing) && ok;
            if (ok && sw.emptyRefused && a.empty()) {
                ErrorConsole_Output("Command line: %s was given an empty value\n", sw.name);
                ok = false;
            }
            if (ok) {
                sw.apply(s, a, b);
            } else {
                // A refused operand leaves the line as incomplete as a missing
                // one: run on, "-game" would fall back to the data.win beside
                // the runner, another game than the one named.
                if (!missing) ErrorConsole_Output("Command line: %s ignored: its operand was refused\n", sw.name);
                s.operandMissing = true;
            }
            break;
        }
        // Other tokens stay in the argument list for the game to read; one that
        // looks like a switch is most likely a typing mistake.
        if (!known && token[0] == '-')
            ErrorConsole_Output("Command line: unknown switch \"%s\" ignored (-help lists the switches)\n", token.c_str());
    }
}

void CommandLine_FindDefaultGameFile(const char* executablePath)
{
    s_defaultGameFile.clear();
    s_defaultGameFileProblem.clear();
    if (executablePath == nullptr) return;
    std::string path = executablePath;
    size_t slash = path.find_last_of('/');
    // The slash is kept, so "/opt/game/ostrel" leads to "/opt/game/data.win". A path without a
    // slash leaves an empty folder, and "data.win" is then looked for in the current directory.
    path = (slash == std::string::npos) ? std::string() : path.substr(0, slash + 1);
    path += "data.win";
    // Stored before the file is tried, so that the path can be named in a message even when the
    // open fails.
    s_defaultGameFile = path;
    // Without O_NONBLOCK the open of a FIFO would wait for a writer; whether
    // the file is one the game can be read from is said when it is read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // The open is only a test, and the descriptor is closed at once. When it fails,
    // launch.gameFile is left as it was and the reason is kept instead.
    if (fd >= 0) {
        close(fd);
        g_RunState.launch.gameFile = path;
    } else {
        // errno still belongs to the open here because nothing has been called in between; a call
        // added before this line could change it.
        s_defaultGameFileProblem = errno == ENOENT ? "not found" : strerror(errno);
    }
}

const std::string& CommandLine_DefaultGameFile() { return s_defaultGameFile; }
const std::string& CommandLine_DefaultGameFileProblem() { return s_defaultGameFileProblem; }

const char* CommandLine_UsageText()
{
    // This text is maintained by hand and nothing ties it to kSwitches, so a switch that is added,
    // renamed or given another operand has to be changed in both places.
    return "Usage: ostrel [-game FILE] [switches]\n"
           "Runs a game data file: the one named by -game, else data.win beside the runner.\n"
           "  -game FILE            the game data file to run\n"
           "  -exit FILE            when the game ends, run this game data file in the same process\n"
           "  -headless             start the game and shut it down without running frames or showing dialogs\n"
           "  -output FILE          append the release console's lines to FILE\n"
           "  -debugoutput FILE     print the debug console's lines and append them, with the errors, to FILE\n"
           "  -outputdebugstring    copy every console line to the debugger output\n"
           "  -debug                debug mode (only before -game and without a data.win beside the runner)\n"
           "  -trace                print each script as it is entered\n"
           "  -vmtrace              set the interpreter trace flag (as debug_event \"VMTraceOn\")\n"
           "  -noerrors             show no error dialog for errors raised before the game data is read\n"
           "  -oldexec              run no code entries\n"
           "  -ext                  calls of native extension functions return at once\n"
           "  -steam                leave out the external_* built-ins\n"
           "  -noaudio              do not start the audio system\n"
           "  -audiodebug           audio debug messages\n"
           "  -networkdebug         network debug messages\n"
           "  -inawindow            run in a window even when the game asks for full screen\n"
           "  -monitor main|span|N  the monitor to run on: the main one, all of them, or number N\n"
           "  -wallpaper            live-wallpaper mode\n"
           "  -sleepmargin MS       milliseconds of each frame wait spent spinning rather than sleeping\n"
           "  -record FILE          record the input to FILE\n"
           "  -playback FILE        play the input back from FILE\n"
           "  -nodirectinput        no legacy joystick input\n"
           "  -profiledump FILE S   write a profile to FILE every S seconds (0: once, at the end)\n"
           "  -debugserver PORT     start the remote debugger's server on 127.0.0.1 port PORT (0: any free port)\n"
           "  -debugserveraddress A bind the debugger's server to address A instead: anyone who reaches it\n"
           "                        can read and change the game (a warning is printed)\n"
           "  -debugping PORT       send \"TXE:Ping\" to the debugger at PORT every 0.5 s until one connects\n"
           "  -minidump             write a crash report when the runner crashes (-headless sets it too)\n"
           "  -fullminidump         the same\n"
           "  -savedir DIR          keep the game's files in DIR (default: $XDG_DATA_HOME/<game name>,\n"
           "                        else ~/.local/share/<game name>)\n"
           "  -minidumpdir DIR      folder for crash reports (default: the game's save folder)\n"
           "  -help, --help, -h     print this text and run nothing\n"
           "Accepted and kept for the game to read, with no effect of their own: -dir TEXT, -zbdebugpath TEXT,\n"
           "-software, -intel, -vanillaGFX, -compresstextures, -runTest, -multivb, -novb, -manualvsync.\n";
}

// A relative path is resolved against the current directory at the time of the call, so it must
// run before anything changes that directory. With "/srv/run" as current directory,
// "../games/./a.win" becomes "/srv/games/a.win".
void CommandLine_MakeGameFileAbsolute()
{
    std::optional<std::string>& file = g_RunState.launch.gameFile;
    if (!file || file->empty()) return;
    std::error_code ec;
    std::filesystem::path absolute = std::filesystem::absolute(*file, ec);
    // On failure the path stays as it was given. The normalising works on the text alone: it folds
    // "." and ".." without looking at the disk, so symbolic links are not followed.
    if (!ec) *file = absolute.lexically_normal().string();
}
