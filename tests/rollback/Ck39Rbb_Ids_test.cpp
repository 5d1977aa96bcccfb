// Player ids, player counts and object indices given to the rollback
// built-ins as numbers past the int32 range: they name no player, count and
// object of the game, where their low word would name one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "objects/Instance.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"

namespace Ck39Rbb {

using namespace rollcheck;
using testval::Num;

// 2^32, which a double holds exactly. Its low 32 bits are zero, so an id cut to its low word would
// turn kTwo32 into 0 and kTwo32 + 1 into 1, both players of a two-player game.
constexpr double kTwo32 = 4294967296.0;

using Ck39RbbIds = LayeredGameTest;

TEST_F(Ck39RbbIds, PlayerIdsPastTheInt32RangeAreOutOfRange)
{
    ConsoleCapture quiet;
    ASSERT_EQ(Call("rollback_create_game", {Num(2)}), "");
    RunUntilRunning();
    struct Case {
        double id;
        const char* shown;
    };
    // The expected text shows the id held at the nearer int32 limit: 4294967297 is reported as
    // 2147483647, and -4294967295, whose low word is 1, as -2147483648.
    const Case cases[] = {{kTwo32, "2147483647"},
                          {kTwo32 + 1, "2147483647"},
                          {-kTwo32, "-2147483648"},
                          {-kTwo32 + 1, "-2147483648"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(Call("rollback_get_input", {Num(c.id)}), std::string("Input player_id ") + c.shown + " is out of range.");
        EXPECT_EQ(Call("rollback_get_info", {Num(c.id)}), std::string("Info player_id ") + c.shown + " is out of range.");
        // The same id passed as a 64-bit integer must give the same text as the double. The cast
        // loses nothing, since each id in the table is whole.
        EXPECT_EQ(Call("rollback_get_input", {testval::I64(static_cast<int64_t>(c.id))}),
                  std::string("Input player_id ") + c.shown + " is out of range.");
    }
    // The players of the game still read.
    EXPECT_EQ(Call("rollback_get_input", {Num(1)}), "");
    EXPECT_EQ(Call("rollback_get_info", {Num(1)}), "");
}

TEST_F(Ck39RbbIds, PreferencesOfAPlayerPastTheInt32RangeAreUndefined)
{
    ConsoleCapture quiet;
    Call("rollback_use_player_prefs", {Num(5)});
    ASSERT_EQ(Call("rollback_create_game", {Num(2)}), "");
    Call("rollback_start_game", {});
    RunUntilRunning();
    // Player 0 has to read back a number first; otherwise undefined for the large ids could just
    // mean that no preferences were set.
    RValue mine = CallBuiltin("rollback_get_player_prefs", {Num(0)});
    EXPECT_EQ(KindOf(&mine), VALUE_NUMBER);
    RValue_Release(&mine);
    for (double id : {kTwo32, kTwo32 + 1}) {
        SCOPED_TRACE(id);
        RValue got = CallBuiltin("rollback_get_player_prefs", {Num(id)});
        EXPECT_EQ(KindOf(&got), VALUE_UNDEFINED);
        RValue_Release(&got);
    }
}

TEST_F(Ck39RbbIds, APlayerCountPastTheInt32RangeStartsNoGame)
{
    ConsoleCapture out;
    // The low word here is 2, a count that does start a game in the tests above. The call itself
    // reports nothing, so the refusal is looked for in the captured error text.
    EXPECT_EQ(Call("rollback_create_game", {Num(kTwo32 + 2)}), "");
    EXPECT_EQ(g_RollbackSession, nullptr);
    EXPECT_FALSE(g_Rollback.createCalled);
    EXPECT_NE(std::string(out.error.Text()).find("number of players set to 2147483647"), std::string::npos) << out.error.Text();
}

TEST_F(Ck39RbbIds, APlayerObjectPastTheInt32RangeNamesNoObject)
{
    ConsoleCapture out;
    // The low word is 0, so a cut index would make instances of object 0, which the count after
    // the game runs would show.
    Call("rollback_define_player", {Num(kTwo32)});
    ASSERT_EQ(Call("rollback_create_game", {Num(1)}), "");
    RunUntilRunning();
    EXPECT_EQ(CountOf(0), 0);
    EXPECT_NE(std::string(out.error.Text()).find("Could not find the provided player object: 2147483647."), std::string::npos)
        << out.error.Text();
}

}  // namespace Ck39Rbb
