// Writers of the header chunk "GEN8" and the options chunk "OPTN".
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PackForm.h"

struct PackHeader {
    uint8_t debugDisable = 1;             // 0 with version-2 data: debugger messages on
    uint8_t bytecodeVersion = 17;         // 15 and above: new code/function/variable layouts
    std::optional<std::string> configName;  // null: the loader says "Default"
    uint32_t lastInstanceId = 100000;
    uint32_t lastTileId = 10000000;
    uint32_t gameId = 0;
    std::array<uint8_t, 16> identifier{};
    std::optional<std::string> projectName;
    uint32_t majorVersion = 2;            // 2 or more: version-2 data
    uint32_t windowWidth = 640;           // bytecode version 8 and above
    uint32_t windowHeight = 480;
    uint32_t windowFlags = 0;
    uint32_t kept72 = 0;
    std::array<uint8_t, 16> kept76{};
    uint64_t timeStamp = 0;
    std::optional<std::string> displayName;  // bytecode version 10 and above
    uint64_t kept104 = 0;                 // 11 and above
    uint64_t featureFlags = 0;            // 12 and above
    uint32_t kept120 = 0;                 // 13 and above
    uint32_t kept124 = 6502;              // 14 and above
    std::vector<uint32_t> roomOrder;
    float gameSpeed = 60.0f;              // version-2 data, bytecode version 14 and above
};

void Pack_WriteGEN8(PackForm& form, const PackHeader& header);

// Option bits of the new layout (the named ones; every bit 0..29 may be set).
enum : uint64_t {
    PackOption_FullScreen = 1ull << 0,
    PackOption_ShowCursor = 1ull << 4,
    PackOption_AltEnterFullScreen = 1ull << 9,
    PackOption_FreezeWhenUnfocused = 1ull << 15,
    PackOption_AbortOnErrors = 1ull << 21,
    PackOption_InclusiveBoundingBoxes = 1ull << 27,
    PackOption_FileSandboxOff = 1ull << 28,
    PackOption_ArrayCopyOnWrite = 1ull << 29,
};

struct PackOptions {
    bool oldLayout = false;               // one i32 per option; bits 24..29 do not exist there
    int32_t layoutVersion = 2;            // new layout: the loader reads only version 2
    uint64_t flags = PackOption_ShowCursor | PackOption_AltEnterFullScreen | PackOption_ArrayCopyOnWrite;
    int32_t valueA = 100;
    int32_t windowColour = 0xFFFFFF;
    int32_t valueB = 0;
    int32_t valueC = 0;
    std::optional<std::string> stringD;
    int32_t valueE = 255;
    std::vector<std::pair<std::string, std::string>> constants;  // {name, value}
};

void Pack_WriteOPTN(PackForm& form, const PackOptions& options);
