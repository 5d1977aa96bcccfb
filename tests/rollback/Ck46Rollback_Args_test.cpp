// Player ids and player object indices that a game computes as NaN: they name
// no player and no object, as an instance's "player_id" of NaN names none,
// where reading them as 0 named the first player and the first object type.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "RollCheck.h"
#include "TestValues.h"
#include "objects/Instance.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"

namespace Ck46Rollback {

using namespace rollcheck;
using testval::Num;

using Ck46RollbackArgs = LayeredGameTest;

TEST_F(Ck46RollbackArgs, APlayerIdOfNaNIsOutOfRange)
{
    ConsoleCapture quiet;
    Call("rollback_use_player_prefs", {Num(7)});
    ASSERT_EQ(Call("rollback_create_game", {Num(2)}), "");
    Call("rollback_start_game", {});
    RunUntilRunning();
    const double nan = std::nan("");
    EXPECT_EQ(Call("rollback_get_input", {Num(nan)}), "Input player_id -2147483648 is out of range.");
    EXPECT_EQ(Call("rollback_get_info", {Num(nan)}), "Info player_id -2147483648 is out of range.");
    // Player 0 has preferences; NaN names no player that has any.
    RValue mine = CallBuiltin("rollback_get_player_prefs", {Num(0)});
    EXPECT_EQ(KindOf(&mine), VALUE_NUMBER);
    RValue none = CallBuiltin("rollback_get_player_prefs", {Num(nan)});
    EXPECT_EQ(KindOf(&none), VALUE_UNDEFINED);
    RValue_Release(&mine);
    RValue_Release(&none);
    // The players themselves still read.
    EXPECT_EQ(Call("rollback_get_input", {Num(0)}), "");
    EXPECT_EQ(Call("rollback_get_info", {Num(1)}), "");
}

TEST_F(Ck46RollbackArgs, APlayerObjectOfNaNNamesNoObject)
{
    ConsoleCapture out;
    ASSERT_EQ(Call("rollback_define_player", {Num(std::nan(""))}), "");
    ASSERT_EQ(Call("rollback_create_game", {Num(1)}), "");
    RunUntilRunning();
    // Object 0 (ship) is not made the player object.
    EXPECT_EQ(CountOf(0), 0);
    EXPECT_TRUE(Has(out.error.Text(), "Could not find the provided player object: -2147483648.")) << out.error.Text();
}

}  // namespace Ck46Rollback
