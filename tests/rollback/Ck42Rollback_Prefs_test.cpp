// Default preferences given to rollback_use_player_prefs in a form too long
// for a player's record: refused, they leave the defaults as they were.
#include <gtest/gtest.h>

#include <string>

#include "RollCheck.h"
#include "TestValues.h"
#include "rooms/Layer.h"

namespace Ck42Rollback {

using namespace rollcheck;
using testval::Num;

struct Ck42RollbackPrefs : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Layer_CreateInRoom(room, 0, "Instances");
    }
    // A player's preferences as a number, -1 when not a number.
    static double PrefsOf(int32_t player)
    {
        RValue got = CallBuiltin("rollback_get_player_prefs", {Num(player)});
        const double v = KindOf(&got) == VALUE_NUMBER ? got.val : -1;
        RValue_Release(&got);
        return v;
    }
};

// Before, the refused value emptied the defaults: the game's players had
// none, and a game waiting for them never started.
TEST_F(Ck42RollbackPrefs, ARefusedDefaultKeepsTheDefaultBefore)
{
    ConsoleCapture out;
    ASSERT_EQ(Call("rollback_use_player_prefs", {Num(7)}), "");
    ASSERT_EQ(Call("rollback_use_player_prefs", {testval::Str(std::string(900, 'x').c_str())}), "");
    EXPECT_NE(std::string(out.error.Text()).find("it is refused"), std::string::npos) << out.error.Text();
    ASSERT_EQ(Call("rollback_create_game", {Num(2)}), "");
    ASSERT_EQ(Call("rollback_start_game", {}), "");
    for (int32_t f = 0; f < 3; ++f) ASSERT_EQ(ReportFrom([] { Rollback_FrameHook(); }), "");
    ASSERT_TRUE(g_Rollback.running);
    for (int32_t player : {0, 1}) EXPECT_EQ(PrefsOf(player), 7.0) << player;
}

}  // namespace Ck42Rollback
