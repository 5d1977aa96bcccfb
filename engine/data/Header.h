// The records the header chunk ("GEN8"; "GEN7" and "GENL" in the first pass)
// and the options chunk ("OPTN") are read into (the readers are the runner's).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct GameHeader {
    bool present = false;
    uint8_t debugDisable = 0;
    uint8_t bytecodeVersion = 0;  // 15 and above: new code/function/variable layouts
    std::string configName = "Default";
    std::optional<std::string> projectName;
    std::optional<std::string> displayName;
    uint32_t lastInstanceId = 0;  // the instance id counter starts here
    uint32_t lastTileId = 0;      // the tile id counter starts here
    uint32_t gameId = 0;
    uint8_t identifier[16] = {};
    uint32_t majorVersion = 0;
    bool version2 = false;          // major version 2 or more
    bool newLayout = false;         // bytecode version 15 or more
    bool debuggerMessages = false;  // debug-disable byte 0 with version-2 data
    uint32_t windowWidth = 0, windowHeight = 0;
    uint32_t windowFlags = 0;  // bit 0 cleared when "-inawindow"
    uint32_t appSurfaceWidth = 0, appSurfaceHeight = 0;
    bool extensionFlag = false;  // window flag bit 16, handed to native extensions
    uint32_t kept72 = 0;
    uint8_t kept76[16] = {};
    uint64_t timeStamp = 0;
    uint64_t kept104 = 0;
    uint64_t featureFlags = ~0ull;  // all set for files older than bytecode version 12
    uint32_t kept120 = 0;
    uint32_t kept124 = 6502;
    std::vector<uint32_t> roomOrder;
    double gameSpeed = 0;  // frames per second; 0 until a header gives one
    bool gameSpeedFromHeader = false;
};

enum : uint32_t {
    WindowFlag_FullScreen = 0x1,
    WindowFlag_Sync = 0x2,
    WindowFlag_Interpolate = 0x8,
    WindowFlag_KeepAspect = 0x10,
    WindowFlag_ShowCursor = 0x20,
    WindowFlag_Resizable = 0x40,
    WindowFlag_StoreMode = 0x1000,
    WindowFlag_RoamingSave = 0x2000,
    WindowFlag_Borderless = 0x4000,
    WindowFlag_Extension = 0x10000,
};

extern GameHeader g_GameHeader;

struct GameOptions {
    bool fullScreen = false;
    bool showCursor = true;
    int32_t valueA = 100;
    uint32_t windowColour = 0xFFFFFFFF;  // with alpha 0xFF
    int32_t valueB = 0;
    bool altEnterFullScreen = true;
    int32_t valueC = 0;
    bool freezeWhenUnfocused = false;
    std::optional<std::string> stringD;
    bool valueE = true;
    bool abortOnErrors = false;
    bool inclusiveBoundingBoxes = false;  // not reset by Option_InitAll
    bool fileSandboxOff = false;          // not reset
    bool arrayCopyOnWrite = true;         // not reset
    // The options without a reader, by their bit in the new layout.
    uint32_t otherFlags = (0x1Fu << 10) | (1u << 16) | (1u << 18);
    // Constants.
    bool hasDrawColour = false;
    uint32_t drawColour = 0;
    int32_t versionMajor = 0, versionMinor = 0, versionBuild = 0, versionRevision = 0;
    // {name, value}, the rest: texts of the loaded file, kept while it is.
    std::vector<std::pair<std::string_view, std::string_view>> constants;
};

extern GameOptions g_GameOptions;

// Both records back to their process-start values.
void Header_Clear();
