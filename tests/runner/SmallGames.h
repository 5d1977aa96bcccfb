// Small writer-built games shared by the runner's start-up and unload tests, and a
// temporary folder to write them into.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// A fresh folder below /tmp, removed with all it holds at the end of the scope;
// the path is empty when it could not be made.
struct TempFolder {
    std::string path;
    TempFolder()
    {
        char name[] = "/tmp/ostrel_game_XXXXXX";
        if (mkdtemp(name)) path = name;
    }
    ~TempFolder()
    {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
};

// A game of one empty room written to folder/game.win; its path.
inline std::string WriteOneRoomGame(const std::string& folder, const char* projectName, uint8_t debugDisable = 0)
{
    PackGame g;
    g.header.projectName = projectName;
    g.header.debugDisable = debugDisable;
    g.header.roomOrder = {0};
    PackRoom room;
    room.name = "room_only";
    g.rooms = {room};
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(Pack_WriteDataFile(g, bytes, &error)) << error;
    const std::string path = folder + "/game.win";
    FILE* f = fopen(path.c_str(), "wb");
    if (f) {
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    return path;
}

}  // namespace smallgames
