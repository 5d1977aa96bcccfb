// Preferences set before rollback_use_player_prefs: the call is reported and
// still keeps the value as the default, and a game created with defaults its
// backend refuses gets every player whole before the refusal is reported.
#include <gtest/gtest.h>

#include <string>

#include "RollCheck.h"
#include "TestValues.h"
#include "objects/Instance.h"
#include "rooms/Layer.h"

using namespace rollcheck;
using testval::Num;

namespace {

// Both tests compare the whole report with this text, so any change to the message's wording fails
// both.
constexpr const char* kCk36RollNotEnabled =
    "rollback_use_player_prefs must be called before rollback_set_player_prefs.";

// Each test starts with object 0 defined as the player object, so a running game has one instance
// per player, found through g_Rollback.playerObjects.
struct Ck36RollPrefs : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Layer_CreateInRoom(room, 0, "Instances");
        Call("rollback_define_player", {Num(0)});
    }
    // A player's preferences as a number, -1 when undefined; the report made.
    static double Ck36RollPrefsOf(int32_t player, std::string* report = nullptr)
    {
        // The -1 stays for any value that is not a number, so a test must not use -1 as a
        // preference.
        double v = -1;
        // The built-in runs inside ReportFrom so that its report can be checked together with the
        // value. The number is copied out before the result is released.
        const std::string r = ReportFrom([&] {
            RValue got = CallBuiltin("rollback_get_player_prefs", {Num(player)});
            if (KindOf(&got) == VALUE_NUMBER) v = got.val;
            RValue_Release(&got);
        });
        if (report) *report = r;
        return v;
    }
    static std::string Ck36RollText(ZBObjectBase* o, const char* name)
    {
        const RValue* v = o ? o->FindValue(name) : nullptr;
        return v && RValue_GetText(v) ? RValue_GetText(v) : "<none>";
    }
};

TEST_F(Ck36RollPrefs, PreferencesSetBeforeTheyAreEnabledAreReportedAndKept)
{
    ConsoleCapture quiet;
    EXPECT_EQ(Call("rollback_set_player_prefs", {Num(7)}), kCk36RollNotEnabled);
    Call("rollback_use_player_prefs", {});
    Call("rollback_create_game", {Num(2)});
    Call("rollback_start_game", {});
    for (int32_t f = 0; f < 3; ++f) EXPECT_EQ(ReportFrom([] { Rollback_FrameHook(); }), "");
    ASSERT_TRUE(g_Rollback.running) << "the default preferences let the game start";
    for (int32_t player : {0, 1}) {
        SCOPED_TRACE(player);
        std::string report;
        // The 7 was set without naming a player, so both players must read it.
        EXPECT_EQ(Ck36RollPrefsOf(player, &report), 7.0);
        EXPECT_EQ(report, "");
        // The count is checked first because operator[] would add an entry for a missing player.
        ASSERT_EQ(g_Rollback.playerObjects.count(player), 1u);
        CInstance* object = Instance_FindById(g_Rollback.playerObjects[player]);
        ASSERT_NE(object, nullptr);
        const RValue* prefs = object->FindValue("player_prefs");
        ASSERT_NE(prefs, nullptr);
        EXPECT_EQ(KindOf(prefs), VALUE_NUMBER);
        EXPECT_EQ(prefs->val, 7.0);
    }
}

// Kept defaults that the game never enabled: every player of the sync test
// is set up as usual, then the refusal is reported once.
TEST_F(Ck36RollPrefs, RefusedDefaultPreferencesLeaveEveryPlayerWhole)
{
    ConsoleCapture quiet;
    EXPECT_EQ(Call("rollback_set_player_prefs", {Num(3)}), kCk36RollNotEnabled);
    EXPECT_EQ(Call("rollback_create_game", {Num(3)}),
              "rollback_create_game failed to set the default player preferences.");
    // The size is asserted before the loop indexes the list, since a refusal that stopped the
    // setup early would leave fewer than three entries.
    ASSERT_EQ(g_Rollback.playerInfo.size(), 3u);
    for (int32_t player = 0; player < 3; ++player) {
        SCOPED_TRACE(player);
        const PlayerInfo& info = g_Rollback.playerInfo[player];
        EXPECT_EQ(info.name, "player " + std::to_string(player));
        EXPECT_EQ(info.guest, player != 0);
        EXPECT_GE(info.avatarSprite, 0);
    }
    // An empty report on each of these frames shows that the refusal is not repeated once the game
    // has been created.
    for (int32_t f = 0; f < 3; ++f) EXPECT_EQ(ReportFrom([] { Rollback_FrameHook(); }), "");
    ASSERT_TRUE(g_Rollback.running);
    for (int32_t player = 0; player < 3; ++player) {
        SCOPED_TRACE(player);
        CInstance* object = Instance_FindById(g_Rollback.playerObjects[player]);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(Ck36RollText(object, "player_name"), "player " + std::to_string(player));
        EXPECT_EQ(Ck36RollText(object, "player_type"), player == 0 ? "User" : "Guest");
        RValue info = CallBuiltin("rollback_get_info", {Num(player)});
        // The text must be read before the release below, as it belongs to the struct the built-in
        // returned.
        EXPECT_EQ(Ck36RollText(info.pObj, "player_type"), player == 0 ? "User" : "Guest");
        RValue_Release(&info);
    }
}

}  // namespace
