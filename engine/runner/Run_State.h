// The runner's state, one record: whether the game runs, the launch settings
// and argument list of the command line, the main loop's frame state and game
// speed, the figures the frame built-in variables read, and the running room.
// The modules of the folder work on its members; Run_ResetState puts them all
// back to their values at process start.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The command line's switches, parsed once a pass (runner/Run_CommandLine.h).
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
    bool helpRequested = false;   // "-help", "--help" or "-h": print the usage text and run nothing
};

// The main loop's frame state (the room switch code lives in g_RoomSwitchCode).
struct FrameState {
    bool debuggerPaused = false;
    int32_t targetRate = 60;
    int64_t previousFrameTime = 0;
    int64_t frameStart = 0;
    int64_t secondStart = 0;
    int32_t framesThisSecond = 0;
    int32_t fps = 0;
    int64_t stepDelta = 0;
    int64_t lastStepTime = 0;
    bool drawEnabled = true;
    bool framePacing = true;
};

// The global game speed of version-2 data (GameSpeed_* in runner/Run_FrameClock.h).
struct GameSpeed {
    int64_t elapsed = 0;
    int64_t lastStamp = 0;
    uint8_t paused = 0;
    double speed = 60;
    int64_t lastDelta = 0;
};

// What the built-in variables delta_time, fps and fps_real read.
struct FrameFigures {
    int64_t deltaMicros = 0;  // between the starts of the last two game steps
    int32_t fps = 0;          // frames counted in the last whole second of the clock
    float fpsReal = 0;        // 1,000,000 over the microseconds the last frame's work took
};

struct RunState {
    int32_t running = 0;                 // 1 while the game runs
    bool quitReceived = false;           // the window asked to quit
    LaunchSettings launch;               // the command line's settings
    std::vector<std::string> arguments;  // every token of the last parse, in order (at most kMaxProgramArguments)
    FrameState frame;                    // the main loop's frame state
    GameSpeed gameSpeed;                 // the global game speed of version-2 data
    FrameFigures figures;                // the frame figures of the built-in variables
    int32_t roomIndex = -1;              // the running room's index, -1 none
    bool gameEnding = false;             // set while the game-end code entries run
};
extern RunState g_RunState;

// Every member back to its value at process start: at the start of each pass,
// before the command line is parsed.
void Run_ResetState();
