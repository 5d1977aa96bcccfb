// Small writer-built games shared by the runner's start-up and unload tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "Pack_Game.h"

namespace smallgames {

// A small game as a user would make one: two object types (one the other's
// parent), two rooms with instances, and a path.
inline std::vector<uint8_t> SmallGame()
{
    PackGame g;
    g.header.projectName = "StartupTest";
    g.header.roomOrder = {0, 1};
    PackObjectType ship;
    ship.name = "obj_ship";
    PackObjectType rock;
    rock.name = "obj_rock";
    rock.parent = 0;
    g.objects = {ship, rock};
    PackRoom title;
    title.name = "room_title";
    title.caption = "Title";
    title.instances = {{10, 20, 0, 100001}, {30, 40, 1, 100002}};
    PackRoom stage;
    stage.name = "room_stage";
    stage.instances = {{0, 0, 1, 100003}};
    g.rooms = {title, stage};
    PackPath loop;
    loop.name = "path_loop";
    loop.points = {{0, 0, 100}, {10, 10, 100}};
    g.paths = {loop};
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    return file;
}

// A game whose room order names room 0 but that has no room chunk at all (its
// "ROOM" chunk is renamed to a tag the loader passes over).
inline std::vector<uint8_t> GameWithoutRooms()
{
    PackGame g;
    g.header.projectName = "NoRooms";
    g.header.roomOrder = {0};
    std::vector<uint8_t> file;
    EXPECT_TRUE(Pack_WriteDataFile(g, file));
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t length;
        memcpy(&length, &file[at + 4], 4);
        if (memcmp(&file[at], "ROOM", 4) == 0) memcpy(&file[at], "DAFL", 4);
        at += 8 + length;
    }
    return file;
}

}  // namespace smallgames
