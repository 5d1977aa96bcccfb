// Start-up on game data files that a damaged or hand-made file may present
// (chunks that stand twice), and what the options chunk sets up for the game
// that starts.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PackedGameFile.h"
#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "SmallGames.h"
#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "render/Graphics_Primitive.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"

namespace {

// The file with a copy of its first chunk of that tag appended at the end.
std::vector<uint8_t> WithChunkRepeated(std::vector<uint8_t> file, const char* tag)
{
    for (size_t at = 8; at + 8 <= file.size();) {
        uint32_t length = 0;
        memcpy(&length, &file[at + 4], 4);
        if (memcmp(&file[at], tag, 4) == 0) {
            const std::vector<uint8_t> copy(file.begin() + static_cast<std::ptrdiff_t>(at),
                                            file.begin() + static_cast<std::ptrdiff_t>(at + 8 + length));
            file.insert(file.end(), copy.begin(), copy.end());
            const uint32_t form = static_cast<uint32_t>(file.size() - 8);
            memcpy(&file[4], &form, 4);
            return file;
        }
        at += 8 + length;
    }
    ADD_FAILURE() << "no " << tag << " chunk";
    return file;
}

using StartCheckData = LoaderFixture;

// The first pass enters the built-in functions once, with the first header:
// a second header chunk must not enter the whole table again.
TEST_F(StartCheckData, ARepeatedHeaderEntersTheBuiltinsOnce)
{
    const std::vector<uint8_t> once = smallgames::SmallGame();
    ASSERT_TRUE(LoadPasses(once)) << errors.Text();
    const int32_t count = g_BuiltinFunctionCount;
    ASSERT_GT(count, 0);
    UnloadGame();

    const std::vector<uint8_t> twice = WithChunkRepeated(once, "GEN8");
    ASSERT_TRUE(LoadPasses(twice)) << errors.Text();
    EXPECT_EQ(g_BuiltinFunctionCount, count);
    EXPECT_NE(std::string(errors.Text()).find("a second GEN8 header chunk"), std::string::npos) << errors.Text();
}

void StartCheckNoCode(CompiledCodeLink*) {}

// The draw colour the game starts with when its options chunk holds these
// constants; ~0u when it does not start.
uint32_t StartingDrawColour(uint32_t majorVersion,
                            const std::vector<std::pair<std::string, std::string>>& constants)
{
    PackGame g;
    g.header.projectName = "StartCheck";
    g.header.majorVersion = majorVersion;
    g.header.roomOrder = {0};
    g.options.constants = constants;
    PackRoom room;
    room.name = "room_start";
    g.rooms = {room};
    const std::string folder =
        std::filesystem::temp_directory_path().string() + "/ostrel_startcheck_" + std::to_string(getpid());
    std::filesystem::create_directories(folder);
    PackedGame_Write(g, folder + "/data.win");

    ConsoleCapture consoles;
    Run_SetCompiledLinkSource(StartCheckNoCode);
    // A colour left over from whatever ran before.
    Draw_SetColour(0xABCDEF);
    uint32_t colour = ~0u;
    if (Run_Begin((folder + "/ostrel").c_str(),
                  "-game \"" + folder + "/data.win\" -noaudio -savedir \"" + folder + "/save\"")) {
        colour = Draw_GetColour();
        Run_End();
    } else {
        ADD_FAILURE() << consoles.error.Text();
    }
    Run_SetCompiledLinkSource(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    return colour;
}

}  // namespace

// "@@DrawColour" is the game's default draw colour: the game starts drawing in
// it, whether the number is written in hexadecimal, decimal or octal; without
// the constant a version-2 game starts drawing in white, as the registration
// of its built-ins sets it.
TEST(StartCheckOptions, DrawColourConstantIsTheStartingDrawColour)
{
    GLDriver_Pin();
    struct Case {
        const char* value;
        uint32_t colour;
    } cases[] = {{"0x123456", 0x123456}, {"1193046", 0x123456}, {"04432126", 0x123456}, {"255", 0xFF}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(StartingDrawColour(2, {{"@@VersionMajor", "1"}, {"@@DrawColour", c.value}, {"k", "v"}}), c.colour);
    }
    EXPECT_EQ(StartingDrawColour(2, {{"k", "v"}}), 0xFFFFFFu);
    // Older data: the constant still sets the draw colour as it is read.
    EXPECT_EQ(StartingDrawColour(1, {{"@@DrawColour", "0x123456"}}), 0x123456u);
}
