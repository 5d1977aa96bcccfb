// The runner started on a game with no room to start in: the console names the
// room it looked for and the process ends with a failing exit code, as other
// start-up failures do, not with the code of a clean run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "Pack_Game.h"

namespace {

namespace fs = std::filesystem;

struct Check21RunFirstRoomCase {
    const char* what;
    std::vector<uint32_t> roomOrder;
    bool withRoom;        // a room 0 in the ROOM chunk
    bool emptyRoomChunk;  // the ROOM chunk of zero length, skipped by the loader
    const char* line;     // the console line, or null for a game that starts
};

std::vector<uint8_t> Check21RunFirstRoomGame(const Check21RunFirstRoomCase& c)
{
    PackGame g;
    g.header.projectName = "FirstRoom";
    g.header.roomOrder = c.roomOrder;
    // A tag, so that the chunk before ROOM has a body to lengthen.
    g.tags.names = {"first"};
    if (c.withRoom) {
        PackRoom room;
        room.name = "room_start";
        g.rooms = {room};
    }
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(Pack_WriteDataFile(g, bytes, &error)) << error;
    if (c.emptyRoomChunk) {
        // The ROOM chunk of a game without rooms holds only its count; it
        // becomes a zero-length ROOM chunk (which the loader skips), the four
        // bytes going to the end of the chunk before it, so that nothing
        // after it moves.
        bool emptied = false;
        size_t before = 0;
        for (size_t at = 8; at + 8 <= bytes.size();) {
            uint32_t length = 0;
            std::memcpy(&length, bytes.data() + at + 4, 4);
            if (std::memcmp(bytes.data() + at, "ROOM", 4) == 0 && length == 4 && before != 0) {
                uint32_t previous = 0;
                std::memcpy(&previous, bytes.data() + before + 4, 4);
                previous += 4;
                std::memcpy(bytes.data() + before + 4, &previous, 4);
                const uint32_t zero = 0;
                std::memcpy(bytes.data() + at, &zero, 4);
                std::memcpy(bytes.data() + at + 4, "ROOM", 4);
                std::memcpy(bytes.data() + at + 8, &zero, 4);
                emptied = true;
                break;
            }
            before = at;
            at += 8 + size_t(length);
        }
        EXPECT_TRUE(emptied) << c.what;
    }
    return bytes;
}

std::string Check21RunFirstRoomWrite(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path =
        fs::temp_directory_path().string() + "/ostrel_firstroom_" + std::to_string(getpid()) + "_" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return std::string();
    const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    fclose(f);
    return written ? path : std::string();
}

}  // namespace

TEST(Check21Run_FirstRoom, AGameWithNoStartableFirstRoomEndsWithAFailingExitCode)
{
    const Check21RunFirstRoomCase cases[] = {
        {"empty room order", {}, true, false, "Unexisting room number: -1"},
        {"no rooms at all", {}, false, false, "Unexisting room number: -1"},
        {"order names a room the file lacks", {0}, false, false, "Unexisting room number: 0"},
        {"order names room 5000", {5000}, true, false, "Unexisting room number: 5000"},
        {"order names room -1", {0xFFFFFFFFu}, true, false, "Unexisting room number: -1"},
        {"ROOM chunk skipped", {0}, false, true, "Unexisting room number: 0"},
        {"a room to start in", {0}, true, false, nullptr},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string game = Check21RunFirstRoomWrite(std::to_string(index++), Check21RunFirstRoomGame(c));
        ASSERT_FALSE(game.empty()) << c.what;
        const ChildRun r = RunChildProcess(OSTREL_EXECUTABLE, "-game " + game + " -headless -noaudio");
        fs::remove(game);
        EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find("Run_Start"), std::string::npos) << c.what << "\n" << r.output;
        if (c.line) {
            EXPECT_NE(r.output.find(c.line), std::string::npos) << c.what << "\n" << r.output;
            EXPECT_EQ(r.output.find("About to startroom"), std::string::npos) << c.what << "\n" << r.output;
            EXPECT_NE(r.exitCode, 0) << c.what << "\n" << r.output;
            EXPECT_NE(r.exitCode, -1) << c.what << "\n" << r.output;
        } else {
            EXPECT_EQ(r.output.find("Unexisting room number"), std::string::npos) << c.what << "\n" << r.output;
            EXPECT_NE(r.output.find("About to startroom"), std::string::npos) << c.what << "\n" << r.output;
            EXPECT_EQ(r.exitCode, 0) << c.what << "\n" << r.output;
        }
    }
}
