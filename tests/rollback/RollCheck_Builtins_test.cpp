// The rollback built-ins through the built-in table: preferences from the
// default to every player, and calls made before the session, before its
// start and after it.
#include <gtest/gtest.h>

#include "RollCheck.h"
#include "TestValues.h"
#include "objects/Instance.h"
#include "rooms/Layer.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

using namespace rollcheck;

namespace {

// Runs the rollback built-ins by name and checks the error text they raise, the values they return
// and what they leave in g_Rollback. Preferences travel as a struct with one "colour" member,
// which the helpers build on the way in and reduce to plain text on the way out. Two tests walk a
// session through its order: definitions first, then rollback_create_game, frames that wait,
// rollback_start_game, and frames that run. The last one needs no session: it edits g_Rollback by
// hand and asks the session's listener directly.
struct RollCheckBuiltins : GameTest {
    static RValue Colour(const char* colour)
    {
        RValue v;
        RValue_InitUndefined(&v);
        RValue_SetNewStruct(&v)->AddString("colour", colour, PROP_DEFAULT);
        return v;
    }
    // The "colour" of a preferences value, "-" when there is none.
    static std::string ColourOf(const RValue* v)
    {
        // A null value, another kind, a struct value without its object, a missing member and a
        // member that is no string all come out as "-", so a test can tell "no preferences" from
        // any real colour.
        const RValue* c = v && KindOf(v) == VALUE_STRUCT && v->pObj ? v->pObj->FindValue("colour") : nullptr;
        return c && KindOf(c) == VALUE_STRING ? RValue_GetText(c) : "-";
    }
    static std::string PrefsOf(int32_t player)
    {
        RValue r = CallBuiltin("rollback_get_player_prefs", {testval::Num(player)});
        // The colour is copied into a std::string before the release, because the result may be
        // the last holder of the struct its text lives in.
        const std::string colour = ColourOf(&r);
        RValue_Release(&r);
        return colour;
    }
};

// The default preferences go to every player of a sync test; the local
// player's own replace player 0's before the start and are refused after it;
// the player objects carry them.
TEST_F(RollCheckBuiltins, PreferencesFromTheDefaultToEveryPlayerAndItsObject)
{
    ConsoleCapture quiet;
    Layer_CreateInRoom(room, 0, "Instances");
    // Has to come before rollback_create_game, which closes the definitions. Object 0 is what each
    // player's instance is made from, and the loop at the end finds those instances.
    Call("rollback_define_player", {testval::Num(0)});
    EXPECT_EQ(Call("rollback_use_player_prefs", {Colour("red")}), "");
    EXPECT_EQ(Call("rollback_create_game", {testval::Num(3)}), "");
    EXPECT_EQ(PrefsOf(0), "red");
    EXPECT_EQ(PrefsOf(2), "red");
    // Three players have the ids 0 to 2, so 3 is the first id past the end.
    EXPECT_EQ(PrefsOf(3), "-") << "no such player";

    // rollback_use_manual_start was not called here: the use of preferences alone keeps the game
    // waiting through these frames.
    for (int32_t f = 0; f < 2; ++f) Rollback_FrameHook();
    EXPECT_FALSE(g_Rollback.running) << "preferences wait for rollback_start_game";
    // While the game waits, the local player, 0 in a sync test, may still change its own entry.
    // Player 1 keeps the default.
    EXPECT_EQ(Call("rollback_set_player_prefs", {Colour("blue")}), "");
    EXPECT_EQ(PrefsOf(0), "blue");
    EXPECT_EQ(PrefsOf(1), "red");

    Call("rollback_start_game", {});
    for (int32_t f = 0; f < 3; ++f) Rollback_FrameHook();
    ASSERT_TRUE(g_Rollback.running);
    // Once the game runs the call is refused with this text, and the stored value must still be
    // the earlier "blue", not "green".
    EXPECT_EQ(Call("rollback_set_player_prefs", {Colour("green")}),
              "rollback_set_player_prefs has to be called before rollback_start_game.");
    EXPECT_EQ(PrefsOf(0), "blue");
    ASSERT_EQ(g_Rollback.playerObjects.size(), 3u);
    // Indexed by player id: player 0 has its replacement, players 1 and 2 the default.
    const char* expected[] = {"blue", "red", "red"};
    for (const auto& [player, id] : g_Rollback.playerObjects) {
        // playerObjects maps a player to an instance id, not a pointer, so the instance is looked
        // up, and a failed lookup ends the test before it is used.
        CInstance* i = Instance_FindById(id);
        ASSERT_NE(i, nullptr) << player;
        EXPECT_EQ(ColourOf(i->FindValue("player_prefs")), expected[player]) << player;
    }
}

// Each built-in's report in each state of the session, and what it leaves.
TEST_F(RollCheckBuiltins, CallsBeforeTheSessionBeforeItsStartAndAfter)
{
    using namespace testval;
    ConsoleCapture quiet;
    Layer_CreateInRoom(room, 0, "Instances");
    // Both texts are kept because they return later: the input one while the created game waits
    // for its start, the info one after the game was left.
    const std::string early = "Do not read player input before the game has started. Call to rollback_get_input().";
    const std::string earlyInfo = "Do not read player info before the game has started. Call to rollback_get_info().";
    EXPECT_EQ(Call("rollback_get_input", {Num(0)}), early);
    EXPECT_EQ(Call("rollback_get_info", {Num(0)}), earlyInfo);
    RValue sync = CallBuiltin("rollback_sync_on_frame", {});
    EXPECT_EQ(KindOf(&sync), VALUE_BOOL);
    EXPECT_EQ(sync.val, 0) << "no session";
    // Without a session the start raises no error, and it makes no session either.
    EXPECT_EQ(Call("rollback_start_game", {}), "");
    EXPECT_EQ(g_RollbackSession, nullptr);

    Call("rollback_use_manual_start", {});
    Call("rollback_create_game", {Num(2)});
    // Taken after the game is created, as the size to compare with once the late definition below
    // has been refused.
    const uint32_t bytes = static_cast<uint32_t>(Rollback_InputBytes());
    // Called without arguments, these still report the wrong moment and not the missing argument.
    for (const char* name : {"rollback_use_manual_start", "rollback_use_late_join", "rollback_use_player_prefs"})
        EXPECT_EQ(Call(name, {}),
                  std::string(name) + " must be called before rollback_create_game and rollback_join_game.");
    RValue definition;
    RValue_InitUndefined(&definition);
    RValue_SetNewStruct(&definition)->AddReal("fire", 40960, PROP_DEFAULT);
    RValue mock;
    RValue_CopyConstruct(&mock, &definition);
    EXPECT_EQ(Call("rollback_define_input", {definition}),
              "rollback_define_input must be called before rollback_create_game and rollback_join_game.");
    EXPECT_EQ(Call("rollback_define_mock_input", {Num(1), mock}),
              "rollback_define_mock_input must be called before rollback_create_game and rollback_join_game.");
    EXPECT_EQ(static_cast<uint32_t>(Rollback_InputBytes()), bytes) << "the definition stays";
    EXPECT_TRUE(g_RollbackInputs.mock.empty());
    EXPECT_EQ(Call("rollback_define_player", {Num(1)}),
              "rollback_define_player must be called before rollback_create_game and rollback_join_game.");
    // No player object was defined before the game, so -1 must survive the refused call.
    EXPECT_EQ(g_Rollback.playerObject, -1);

    for (int32_t f = 0; f < 2; ++f) Rollback_FrameHook();
    EXPECT_FALSE(g_Rollback.running) << "manual start";
    // The hook ran twice, yet a game that waits for its start counts no frames.
    EXPECT_EQ(g_Rollback.currentFrame, 0);
    EXPECT_EQ(Call("rollback_get_input", {Num(0)}), early);
    EXPECT_EQ(Call("rollback_start_game", {}), "");
    EXPECT_EQ(Call("rollback_start_game", {}), "") << "twice";
    // The count goes from 0 to 3 in three hooks, so the first hook after the start already runs a
    // frame.
    for (int32_t f = 0; f < 3; ++f) Rollback_FrameHook();
    ASSERT_TRUE(g_Rollback.running);
    EXPECT_EQ(g_Rollback.currentFrame, 3);
    EXPECT_EQ(Call("rollback_start_game", {}), "") << "after the start";
    // With two players the valid ids are 0 and 1: 2 is the first above the range and -1 the first
    // below it.
    EXPECT_EQ(Call("rollback_get_input", {Num(2)}), "Input player_id 2 is out of range.");
    EXPECT_EQ(Call("rollback_get_info", {Num(-1)}), "Info player_id -1 is out of range.");
    // Call passes no self here, so there is no instance to take player_id from when the argument
    // is left out.
    EXPECT_EQ(Call("rollback_get_input", {}),
              "Could not find player_id on this instance, you need to pass it in to "
              "rollback_get_input().");
    sync = CallBuiltin("rollback_sync_on_frame", {});
    EXPECT_EQ(sync.val, 1);

    Call("rollback_leave_game", {});
    Call("rollback_leave_game", {});
    // The results of leaving are checked after one more frame hook, with the leave asked for twice
    // before it.
    Rollback_FrameHook();
    EXPECT_EQ(g_RollbackSession, nullptr);
    EXPECT_FALSE(g_Rollback.createCalled);
    EXPECT_EQ(Call("rollback_get_info", {Num(0)}), earlyInfo) << "after the reset";
}

}  // namespace

namespace {

// Before the session runs, the players are ready when each has information
// and an avatar that is made: one that does not exist, or still measures
// 1 x 1, is not ready; once running they are.
TEST_F(RollCheckBuiltins, PlayersAreReadyWhenTheirAvatarsAreMade)
{
    SessionListener* listener = Rollback_Listener();
    EXPECT_TRUE(listener->PlayersReady()) << "no players";
    // The entry makes player 0 count although -1 names no instance; what is missing for readiness
    // is its playerInfo.
    g_Rollback.playerObjects[0] = -1;
    EXPECT_FALSE(listener->PlayersReady()) << "no information";
    Rollback_AddPlayerInfo(0, false);
    CSprite* avatar = Sprite_Data(g_Rollback.playerInfo[0].avatarSprite);
    ASSERT_NE(avatar, nullptr);
    avatar->m_width = avatar->m_height = 1;
    EXPECT_FALSE(listener->PlayersReady()) << "an avatar not made yet";
    avatar->m_width = avatar->m_height = 64;
    EXPECT_TRUE(listener->PlayersReady());
    // The player's information stays and still names the deleted sprite, so the lookup of the
    // avatar finds nothing.
    Sprite_Delete(g_Rollback.playerInfo[0].avatarSprite);
    EXPECT_FALSE(listener->PlayersReady()) << "an avatar gone";
    // The avatar is still gone: only the running flag changes the answer.
    g_Rollback.running = true;
    EXPECT_TRUE(listener->PlayersReady());
    // Drops the index of the deleted sprite, so that the reset in TearDown does not meet it.
    g_Rollback.playerInfo[0].avatarSprite = -1;
}

}  // namespace
