#include "runner/Run_Header.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/Array.h"
#include "core/Error.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/Paths.h"
#include "platform/Timing.h"
#include "platform/Window_State.h"
#include "render/Graphics_Primitive.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_Crash.h"
#include "runner/Run_Modules.h"

namespace {

// The game speeds a header may give besides 0 (no pacing), in frames per
// second: up to one frame a microsecond, down to one frame in 1,000 seconds.
constexpr double kHeaderGameSpeedMin = 0.001;
constexpr double kHeaderGameSpeedMax = 1000000.0;

// Whether this first pass has entered the built-ins: a file with a second
// header chunk would otherwise enter the whole table a second time.
bool s_builtinsEntered = false;

// Reads a string reference at `at` of the body into a copy; false when the
// field or its string is outside the file.
bool ReadStringCopy(const WadChunk& chunk, uint32_t at, std::optional<std::string>& out)
{
    uint32_t ref = 0;
    const char* text;
    if (!Wad_BodySpan(chunk).Read(at, ref)) return Wad_ChunkError(chunk, "no room for the string reference at %u", at);
    if (!Wad_String(ref, text)) return Wad_ChunkError(chunk, "string reference %u at %u is not a string", ref, at);
    out.reset();
    if (text) out = text;
    return true;
}

// A window side past the int range is read as a negative size by the window
// and the display: it is held at the largest side, which the window then fits
// to the screen as any too large size. A side of 0 is kept, and said: the
// window shows nothing of the game then.
void Header_HoldWindowSize(GameHeader& h, bool report)
{
    constexpr uint32_t kLargestSide = static_cast<uint32_t>(INT32_MAX);
    const uint32_t width = h.windowWidth, height = h.windowHeight;
    h.windowWidth = std::min(width, kLargestSide);
    h.windowHeight = std::min(height, kLargestSide);
    if (!report) return;
    if (width > kLargestSide || height > kLargestSide)
        ErrorConsole_Output("Game data: the header's window size %u x %u is past the largest window; it is taken as "
                            "%u x %u\n",
                            width, height, h.windowWidth, h.windowHeight);
    if (width == 0 || height == 0)
        ErrorConsole_Output("Game data: the header's window size %u x %u has no area; the window shows nothing of "
                            "the game\n",
                            width, height);
}

bool TooShort(const WadChunk& chunk, uint8_t version)
{
    return Wad_ChunkError(chunk, "a header of bytecode version %d does not fit in %u bytes", version, chunk.length);
}

// The save area of this game: the "-savedir" folder, else the per-user data
// folder plus the game's name. It is chosen before the built-ins come up,
// since the high-score table is read from it then.
void Header_ChooseSaveFolder(const GameHeader& h, uint32_t windowFlags)
{
    Paths_ResetSavePrePend();
    Paths_SetProject(h.projectName ? h.projectName->c_str() : nullptr, (windowFlags & WindowFlag_RoamingSave) != 0);
    if (g_RunState.launch.saveFolder) Paths_SetSaveFolderOverride(g_RunState.launch.saveFolder->c_str());
    const char* folder = GetSavePrePend();
    // A name such as ".." names no folder of its own, wherever the data folder is.
    std::string anyBase;
    if (!*folder && h.projectName && !h.projectName->empty() &&
        !Paths_SaveFolderFor("/", nullptr, h.projectName->c_str(), &anyBase))
        ErrorConsole_Output("No save folder for \"%s\": the game's name names no folder (give -savedir FOLDER); "
                            "the game's files are not saved\n", h.projectName->c_str());
    else if (!*folder && h.projectName && !h.projectName->empty())
        ErrorConsole_Output("No save folder for \"%s\": no usable XDG_DATA_HOME or HOME (give -savedir FOLDER); "
                            "the game's files are not saved\n", h.projectName->c_str());
    else if (!*folder)
        DebugConsole_Output("No save folder: the game has no name; its files are not saved\n");
    LoadSave_SetSaveFolder(folder);
    // Crash reports go there from now on: the first room's events run before
    // the start-up ends.
    Crash_SetDefaultFolder(folder);
}

}  // namespace

void Header_BeginFirstPass() { s_builtinsEntered = false; }

bool Header_ReadThisPass() { return s_builtinsEntered; }

bool Header_LoadFirstPass(const WadChunk& chunk)
{
    DebugConsole_Output("Get Header Information\n");
    const WadSpan b = Wad_BodySpan(chunk);
    GameHeader& h = g_GameHeader;
    uint8_t v = 0;
    if (!b.Read(1, v) || !b.Read(0, h.debugDisable)) return TooShort(chunk, 0);
    // Every field this version carries must be inside the chunk.
    uint32_t need = 48;
    if (v >= 8) need = 72;
    if (v >= 10) need = 104;
    if (v >= 11) need = 112;
    if (v >= 12) need = 120;
    if (v >= 13) need = 124;
    if (v >= 14) need = 128;
    if (!b.Has(0, need)) return TooShort(chunk, v);

    h.present = true;
    h.bytecodeVersion = v;
    std::optional<std::string> config;
    if (!ReadStringCopy(chunk, 8, config) || !ReadStringCopy(chunk, 40, h.projectName)) return false;
    h.configName = config ? *config : "Default";
    b.Read(20, h.gameId);

    uint32_t flags = 0;
    if (v >= 8) b.Read(68, flags);
    if (flags & WindowFlag_StoreMode) g_RunState.launch.storeMode = true;
    if (flags & WindowFlag_Extension) h.extensionFlag = true;

    if (v >= 10) {
        std::optional<std::string> display;
        if (!ReadStringCopy(chunk, 100, display)) return false;
        if (display) h.displayName = display;
    }
    if (v >= 11) b.Read(104, h.kept104);
    if (v >= 12) {
        b.Read(112, h.featureFlags);
        if (v >= 13) b.Read(120, h.kept120);
        if (v >= 14) b.Read(124, h.kept124);
    } else {
        h.featureFlags = ~0ull;
    }
    if (v >= 8) {
        b.Read(60, h.windowWidth);
        b.Read(64, h.windowHeight);
        Header_HoldWindowSize(h, true);
        h.windowFlags = flags;
        if (g_RunState.launch.inAWindow) h.windowFlags &= ~WindowFlag_FullScreen;
        h.appSurfaceWidth = h.windowWidth;
        h.appSurfaceHeight = h.windowHeight;
    } else if (h.windowWidth == 0 || h.windowHeight == 0) {
        ErrorConsole_Output("Game data: a header of bytecode version %d gives no window size; the window shows "
                            "nothing of the game\n",
                            v);
    }
    h.newLayout = v >= 15;
    b.Read(44, h.majorVersion);
    h.version2 = static_cast<int32_t>(h.majorVersion) >= 2;
    // Version-2 data folds the consoles' line ends on standard output.
    g_ConsoleSettings.version2Data = h.version2;
    h.debuggerMessages = h.debugDisable == 0 && h.version2;
    Header_ChooseSaveFolder(h, flags);
    // Built-ins are registered once the header is known, so registration can
    // depend on its flags; once a pass, by the first header.
    if (s_builtinsEntered) {
        ErrorConsole_Output("Game data: a second %s header chunk; the built-in functions are already entered\n",
                            Wad_TagText(chunk.tag).c_str());
        return true;
    }
    s_builtinsEntered = true;
    DebugConsole_Output("InitTXSFunctions\n");
    InitTXSFunctions();
    return true;
}

bool Header_LoadSecondPass(const WadChunk& chunk)
{
    const WadSpan b = Wad_BodySpan(chunk);
    GameHeader& h = g_GameHeader;
    uint8_t v = 0;
    if (!b.Read(1, v)) return TooShort(chunk, 0);
    const uint32_t orderAt = Header_RoomOrderOffset(v);
    uint32_t count = 0;
    if (!b.Has(0, 48)) return TooShort(chunk, v);
    // A count the chunk cannot hold is reported as such: the header itself fits.
    if (!Wad_ReadCount(chunk, b, orderAt, 4, count, "room-order entries")) return false;

    h.bytecodeVersion = v;
    b.Read(20, h.gameId);
    memcpy(h.identifier, b.data + 24, 16);
    b.Read(12, h.lastInstanceId);
    b.Read(16, h.lastTileId);
    if (v >= 8) {
        b.Read(60, h.windowWidth);
        b.Read(64, h.windowHeight);
        Header_HoldWindowSize(h, false);
        b.Read(68, h.windowFlags);
        if (g_RunState.launch.inAWindow) h.windowFlags &= ~WindowFlag_FullScreen;
        memcpy(h.kept76, b.data + 76, 16);
        b.Read(72, h.kept72);
        b.Read(92, h.timeStamp);
    }

    // The room order replaces any earlier one.
    h.roomOrder.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) b.Read(orderAt + 4 + 4 * i, h.roomOrder[i]);

    uint32_t major = 0;
    b.Read(44, major);
    if (static_cast<int32_t>(major) >= 2 && v >= 14) {
        float speed = 0;
        if (!b.Read(static_cast<uint64_t>(172) + 4ull * count, speed))
            return Wad_ChunkError(chunk, "no room for the game speed after %u room-order entries", count);
        // The frame clock turns the speed into whole microseconds a frame and
        // whole frames a second: a number outside this range (or not a
        // number) has no such form, and the header gives no game speed then.
        if (speed == 0 || (speed >= kHeaderGameSpeedMin && speed <= kHeaderGameSpeedMax)) {
            h.gameSpeed = speed;
            h.gameSpeedFromHeader = true;
        } else {
            ErrorConsole_Output("Game data: the header's game speed %g is not 0 or from %g to %g frames per second; "
                                "it is ignored\n",
                                static_cast<double>(speed), kHeaderGameSpeedMin, kHeaderGameSpeedMax);
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Options.

void Option_InitAll()
{
    GameOptions& o = g_GameOptions;
    o.fullScreen = false;
    o.showCursor = true;
    o.valueA = 100;
    o.windowColour = 0xFFFFFFFF;
    o.valueB = 0;
    o.altEnterFullScreen = true;
    o.valueC = 0;
    o.freezeWhenUnfocused = false;
    o.stringD.reset();
    o.valueE = true;
    o.abortOnErrors = false;
    // Bits 23, 24 and 25 keep their value; the others take their defaults.
    const uint32_t kept = (1u << 23) | (1u << 24) | (1u << 25);
    o.otherFlags = (o.otherFlags & kept) | (0x1Fu << 10) | (1u << 16) | (1u << 18);
    o.versionMajor = o.versionMinor = o.versionBuild = o.versionRevision = 0;
    o.constants.clear();
    g_RunState.launch.showErrors = true;
    g_ErrorDisplay.showErrors = true;
    Options_ApplySwitches();
}

namespace {

// Old layout: the new-layout bit of the option at each i32 slot (-1: a value
// or nothing). Bits 24 and 25 do not exist there and bit 23 needs bytecode
// version 5 or more.
const int kOldLayoutBit[35] = {
    0, 1, -1, 3, 4, -1, 5, 6, -1, -1, -1, -1, -1, 8, -1, 9, 10, 11,
    12, 13, 14, -1, 15, 16, -1, -1, -1, 17, -1, 18, -1, 20, 21, 22, 23,
};

constexpr uint32_t kUnnamedBits = (1u << 1) | (1u << 3) | (1u << 5) | (1u << 6) | (1u << 8) | (0x1Fu << 10) |
                                  (1u << 16) | (1u << 17) | (1u << 18) | (1u << 20) | (1u << 22) | (1u << 23) |
                                  (1u << 24) | (1u << 25);

void ApplyFlags(GameOptions& o, uint64_t flags, uint32_t readMask)
{
    auto bit = [&](int n) { return ((flags >> n) & 1) != 0; };
    o.fullScreen = bit(0) && !g_RunState.launch.inAWindow;
    o.showCursor = bit(4);
    o.altEnterFullScreen = bit(9);
    o.freezeWhenUnfocused = bit(15);
    o.abortOnErrors = bit(21);
    const uint32_t mask = kUnnamedBits & readMask;
    o.otherFlags = (o.otherFlags & ~mask) | (static_cast<uint32_t>(flags) & mask);
}

// An unsigned number in C notation (decimal, "0x" hexadecimal, leading-zero
// octal) as a 32-bit strtoul reads it: one past 32 bits, of either sign, is
// the largest; a negative one wraps round; a text that is no number is 0.
// (strtoul's unsigned long is 64 bits here: taken as it is and cut to 32
// bits, 0x100000000 would be 0.)
uint32_t Options_ParseUnsigned(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) ++text;
    bool negative = false;
    if (*text == '+' || *text == '-') negative = *text++ == '-';
    if (*text < '0' || *text > '9') return 0;
    errno = 0;
    const unsigned long long magnitude = strtoull(text, nullptr, 0);
    if (errno == ERANGE || magnitude > UINT32_MAX) return UINT32_MAX;
    const uint32_t value = static_cast<uint32_t>(magnitude);
    return negative ? 0u - value : value;
}

bool ReadConstants(const WadChunk& chunk, uint32_t at)
{
    const WadSpan b = Wad_BodySpan(chunk);
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, b, at, 8, count, "constants")) return false;
    // The constants name texts of the file, which the writer puts in it once
    // each: constants of one value name one text. Each text is measured once
    // and kept where it lies; copied or measured for each constant, a damaged
    // file of many constants naming one long text would ask for its square in
    // time and memory.
    std::unordered_map<uint32_t, std::string_view> texts;
    auto text = [&texts](uint32_t ref, std::string_view& out) {
        if (const auto it = texts.find(ref); it != texts.end()) {
            out = it->second;
            return true;
        }
        const char* t = nullptr;
        if (!Wad_String(ref, t) || t == nullptr) return false;
        out = texts.emplace(ref, std::string_view(t)).first->second;
        return true;
    };
    std::vector<std::pair<std::string_view, std::string_view>> list(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t nameRef = 0, valueRef = 0;
        b.Read(at + 4 + 8 * i, nameRef);
        b.Read(at + 8 + 8 * i, valueRef);
        if (!text(nameRef, list[i].first) || !text(valueRef, list[i].second))
            return Wad_ChunkError(chunk, "constant %u does not name two strings", i);
    }

    // Each named constant sets its value over what one before it set: only
    // the last of each name is read.
    enum { kSleepMargin, kDrawColour, kVersionMajor, kVersionMinor, kVersionBuild, kVersionRevision, kNamed };
    static const std::string_view kNames[kNamed] = {"@@SleepMargin",  "@@DrawColour",   "@@VersionMajor",
                                                    "@@VersionMinor", "@@VersionBuild", "@@VersionRevision"};
    const std::pair<std::string_view, std::string_view>* last[kNamed] = {};
    GameOptions& o = g_GameOptions;
    o.constants.clear();
    for (const auto& constant : list) {
        const auto* named = std::find(kNames, kNames + kNamed, constant.first);
        if (named != kNames + kNamed) last[named - kNames] = &constant;
        else o.constants.push_back(constant);
    }
    // The texts are whole strings of the file: each ends in a zero byte.
    auto decimal = [&last](int name, int32_t& out) {
        if (last[name]) out = Runner_ParseDecimal(last[name]->second.data());
    };
    if (last[kSleepMargin]) g_SleepMargin = Runner_ParseDecimal(last[kSleepMargin]->second.data());
    if (last[kDrawColour]) {
        // The default draw colour the game is prepared with, and the draw
        // colour from now on.
        o.drawColour = Options_ParseUnsigned(last[kDrawColour]->second.data());
        o.hasDrawColour = true;
        Draw_SetColour(o.drawColour);
    }
    decimal(kVersionMajor, o.versionMajor);
    decimal(kVersionMinor, o.versionMinor);
    decimal(kVersionBuild, o.versionBuild);
    decimal(kVersionRevision, o.versionRevision);
    return true;
}

}  // namespace

bool Options_Load(const WadChunk& chunk)
{
    const WadSpan b = Wad_BodySpan(chunk);
    GameOptions& o = g_GameOptions;
    int32_t marker = 0;
    if (!b.Read(0, marker)) return Wad_ChunkError(chunk, "empty options");

    if (marker < 0) {
        int32_t version = 0;
        if (!b.Read(4, version)) return Wad_ChunkError(chunk, "no layout version");
        if (version != 2) {
            DebugConsole_Output("Options chunk of layout version %d ignored\n", version);
            return true;
        }
        if (!b.Has(0, 64)) return Wad_ChunkError(chunk, "options of %u bytes are too short", chunk.length);
        uint64_t flags = 0;
        int32_t colour = 0;
        b.Read(8, flags);
        ApplyFlags(o, flags, ~0u);
        o.inclusiveBoundingBoxes = (flags >> 27) & 1;
        o.fileSandboxOff = (flags >> 28) & 1;
        o.arrayCopyOnWrite = (flags >> 29) & 1;
        Options_ApplySwitches();
        b.Read(16, o.valueA);
        b.Read(20, colour);
        o.windowColour = static_cast<uint32_t>(colour) | 0xFF000000u;
        b.Read(36, o.valueB);
        b.Read(40, o.valueC);
        if (!ReadStringCopy(chunk, 52, o.stringD)) return false;
        int32_t e = 0;
        b.Read(56, e);
        o.valueE = e != 0;
        return ReadConstants(chunk, 60);
    }

    if (!b.Has(0, 144)) return Wad_ChunkError(chunk, "options of %u bytes are too short", chunk.length);
    uint64_t flags = 0;
    for (int slot = 0; slot < 35; ++slot) {
        int32_t value = 0;
        b.Read(4 * slot, value);
        if (kOldLayoutBit[slot] >= 0 && value != 0) flags |= 1ull << kOldLayoutBit[slot];
    }
    uint32_t readMask = ~((1u << 24) | (1u << 25));
    if (g_GameHeader.bytecodeVersion <= 4) readMask &= ~(1u << 23);
    ApplyFlags(o, flags, readMask);
    o.otherFlags &= ~((1u << 24) | (1u << 25));
    int32_t colour = 0, e = 0;
    b.Read(20, o.valueA);
    b.Read(32, colour);
    o.windowColour = static_cast<uint32_t>(colour) | 0xFF000000u;
    b.Read(56, o.valueB);
    b.Read(84, o.valueC);
    if (!ReadStringCopy(chunk, 104, o.stringD)) return false;
    b.Read(112, e);
    o.valueE = e != 0;
    Options_ApplySwitches();
    return ReadConstants(chunk, 140);
}

void Options_ApplySwitches()
{
    g_ErrorDisplay.abortOnErrors = g_GameOptions.abortOnErrors;
    g_ArrayCopyOnWrite = g_GameOptions.arrayCopyOnWrite;
    LoadSave_SetSandboxOff(g_GameOptions.fileSandboxOff);
    // The window is made before this chunk is read: its settings take the
    // game's cursor and Alt+Enter options only here.
    g_WindowSettings.optionsShowCursor = g_GameOptions.showCursor ? 1 : 0;
    g_WindowSettings.altEnterFullScreen = g_GameOptions.altEnterFullScreen;
}

// Room-order position by bytecode version: the count, then the entries.
uint32_t Header_RoomOrderOffset(uint8_t v)
{
    if (v < 8) return 44;
    if (v < 10) return 100;
    if (v == 10) return 104;
    if (v == 11) return 112;
    if (v == 12) return 120;
    if (v == 13) return 124;
    return 128;
}
