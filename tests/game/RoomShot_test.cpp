// Every room of the packed game rendered without a display to a PNG under
// the build tree's rooms/ folder, for anyone to look at.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>


TEST(RoomShot, EveryRoomIsRenderedToAPng)
{
    namespace fs = std::filesystem;
    fs::create_directories(OSTREL_ROOM_SHOTS);
    const std::string command = std::string(OSTREL_ROOMSHOT) + " " + OSTREL_GAME_DATA + " all " + OSTREL_ROOM_SHOTS + " 2>&1";
    FILE* p = popen(command.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string output;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) output.append(buffer, n);
    const int status = pclose(p);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    for (const char* room : {"room_start", "room_title", "room_level_1", "room_interlude", "room_level_2", "room_level_3",
                             "room_level_4", "room_level_5", "room_level_6", "room_level_7", "room_credits"}) {
        const fs::path png = fs::path(OSTREL_ROOM_SHOTS) / (std::string(room) + ".png");
        ASSERT_TRUE(fs::exists(png)) << png << "\n" << output;
        EXPECT_GT(fs::file_size(png), 100u) << png;
    }
}
