// The text and draw state a game starts in, and what game_restart gives back:
// a one-room game run by the runner (off-screen window, virtual clock), its
// data file written with the options' constants of each case.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Builtins.h"
#include "Pack_Game.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "runner/Run_Main.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Num;

struct StartCase {
    const char* name;
    uint32_t majorVersion;
    std::optional<std::string> drawColourConstant;  // the "@@DrawColour" text; none when empty
    double startColour;                             // what draw_get_colour answers at start and after a restart
};

struct RestartDrawState : runnerroom::RunnerRoomGameTest, testing::WithParamInterface<StartCase> {
    RestartDrawState()
    {
        projectName = "StartState";
        roomName = "room_start";
    }
    // A 64 x 48 window and room of a new room's colour, with the case's data
    // version and options' constant.
    void AdjustGame(PackGame& g) override
    {
        g.header.majorVersion = GetParam().majorVersion;
        g.header.windowWidth = 64;
        g.header.windowHeight = 48;
        if (GetParam().drawColourConstant) g.options.constants = {{"@@DrawColour", *GetParam().drawColourConstant}};
        g.rooms[0]->width = 64;
        g.rooms[0]->height = 48;
        g.rooms[0]->colour = PackRoom().colour;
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
