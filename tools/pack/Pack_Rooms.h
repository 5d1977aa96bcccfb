// Writer of the room chunk "ROOM": a u32 count, then the offsets of the room
// records (0 for an empty slot). Each record holds the room's settings and
// its view and instance lists; legacy backgrounds and tiles are written empty.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PackForm.h"

struct PackRoomInstance {
    int32_t x = 0, y = 0;
    int32_t objectIndex = 0;
    int32_t id = 0;
    int32_t creationCode = -1;   // code entry index, -1 none
    float xscale = 1, yscale = 1;
    float imageSpeed = 1;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFFu;
    float angle = 0;
    int32_t preCreateCode = -1;
};

struct PackRoom {
    std::string name;
    std::string caption;
    int32_t width = 640, height = 480;
    int32_t speed = 60;
    bool persistent = false;
    uint32_t colour = 0;
    bool showColour = true;
    int32_t creationCode = -1;   // code entry index, -1 none
    uint16_t flags = 0;          // bit 0 views enabled, bit 1 view clear, bit 2 keep the display buffer
    std::vector<PackRoomInstance> instances;
};

void Pack_WriteROOM(PackForm& form, const std::vector<std::optional<PackRoom>>& rooms);
