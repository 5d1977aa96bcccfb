// The text and draw state a game starts in, and what game_restart gives back:
// a one-room game run by the runner (off-screen window, virtual clock), its
// data file written with the options' constants of each case.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "core/Code_Link.h"
#include "render/Graphics_FreeTextures.h"
#include "render/Render_State.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Num;

void NoCompiledCode(CompiledCodeLink*) {}

struct StartCase {
    const char* name;
    uint32_t majorVersion;
    std::optional<std::string> drawColourConstant;  // the "@@DrawColour" text; none when empty
    double startColour;                             // what draw_get_colour answers at start and after a restart
};

struct RestartDrawState : testing::TestWithParam<StartCase> {
    std::string folder;
    VirtualFrameClock clock;
    ConsoleCapture consoles;
    bool started = false;

    void SetUp() override
    {
        GLDriver_Pin();
        std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_startstate_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        PackGame g;
        g.header.projectName = "StartState";
        g.header.majorVersion = GetParam().majorVersion;
        g.header.windowWidth = 64;
        g.header.windowHeight = 48;
        g.header.roomOrder = {0};
        if (GetParam().drawColourConstant) g.options.constants = {{"@@DrawColour", *GetParam().drawColourConstant}};
        PackRoom room;
        room.name = "room_start";
        room.width = 64;
        room.height = 48;
        g.rooms = {room};
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, bytes, &error)) << error;
        FILE* f = fopen((folder + "/data.win").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
        // Textures an earlier test left: the runner start makes a fresh render
        // record and would drop their table unfreed.
        if (g_Render.textures.count > 0) GR_Texture_FreeAll();
        Run_SetCompiledLinkSource(NoCompiledCode);
        Run_SetFrameClock(&clock);
        started = Run_Begin((folder + "/ostrel").c_str(),
                            "-game \"" + folder + "/data.win\" -noaudio -savedir \"" + folder + "/save\"");
        ASSERT_TRUE(started) << consoles.error.Text();
    }
    void TearDown() override
    {
        if (started) Run_End();
        Run_SetFrameClock(nullptr);
        Run_SetCompiledLinkSource(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static double Real(const char* builtin)
    {
        RValue r = CallBuiltin(builtin, {});
        return r.val;
    }
};

}  // namespace

// A restarted game starts in the draw colour, alpha, font and alignment of
// the fresh start: the options' "@@DrawColour" (with any data), else opaque
// white with version-2 data, black with older data.
TEST_P(RestartDrawState, RestartGivesTheFreshStartState)
{
    const StartCase& c = GetParam();
    ASSERT_EQ(Real("draw_get_colour"), c.startColour);
    ASSERT_EQ(Real("draw_get_alpha"), 1.0);

    CallBuiltin("draw_set_colour", {Num(0x00FF00)});
    CallBuiltin("draw_set_alpha", {Num(0.25)});
    CallBuiltin("draw_set_halign", {Num(2)});
    CallBuiltin("draw_set_valign", {Num(1)});
    CallBuiltin("game_restart", {});
    ASSERT_TRUE(Run_Step()) << consoles.error.Text();

    EXPECT_EQ(Real("draw_get_colour"), c.startColour);
    EXPECT_EQ(Real("draw_get_alpha"), 1.0);
    EXPECT_EQ(Real("draw_get_halign"), 0.0);
    EXPECT_EQ(Real("draw_get_valign"), 0.0);
    EXPECT_EQ(Text_GetFont(), -1);  // draw_get_font answers a font reference
}

INSTANTIATE_TEST_SUITE_P(
    Options, RestartDrawState,
    testing::Values(StartCase{"HexConstant", 2, "0x123456", double(0x123456)},
                    StartCase{"DecimalConstant", 2, "1193046", double(0x123456)},
                    StartCase{"NoConstantVersion2", 2, std::nullopt, double(0xFFFFFF)},
                    StartCase{"NoConstantOlderData", 1, std::nullopt, 0.0},
                    StartCase{"ConstantOlderData", 1, "0x123456", double(0x123456)}),
    [](const testing::TestParamInfo<StartCase>& info) { return std::string(info.param.name); });
