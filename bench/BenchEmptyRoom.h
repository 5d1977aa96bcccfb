// The data file of an empty room, as the frame benchmarks use it: one room of
// 320x240 at 60 frames a second, shown in a 320x240 window, no objects.
#pragma once

#include <cstdint>
#include <vector>

#include "Pack_Game.h"

inline std::vector<uint8_t> Bench_EmptyRoomFile(const char* projectName)
{
    PackGame g;
    g.header.projectName = projectName;
    g.header.windowWidth = 320;
    g.header.windowHeight = 240;
    g.header.roomOrder = {0};
    PackRoom room;
    room.name = "room_empty";
    room.width = 320;
    room.height = 240;
    g.rooms = {room};
    std::vector<uint8_t> file;
    Pack_WriteDataFile(g, file);
    return file;
}
