// Game code that starts or leaves a rollback game from inside another
// rollback call: an argument's valueOf or toString, the preferences event
// rollback_create_game raises, the start events and a player object's
// Create event. The call that acts last leaves a whole session of its own,
// and a reader whose argument ended the game reads nothing of it.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "rooms/Layer.h"

using namespace rollcheck;

namespace {

// What the converting method, and each event of the game, runs once.
std::function<void()> s_rbk8Convert;
std::function<void()> s_rbk8OnPrefs, s_rbk8OnStart, s_rbk8OnCreate;
double s_rbk8Number = 2;
// The "first_start" of each start event seen.
std::vector<bool> s_rbk8Starts;

void RunOnce(std::function<void()>& f)
{
    auto run = std::move(f);
    f = nullptr;
    if (run) run();
}

void Rbk8_Number(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RunOnce(s_rbk8Convert);
    RValue_SetReal(&result, s_rbk8Number);
}

void Rbk8_Text(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    RunOnce(s_rbk8Convert);
    RValue_SetString(&result, "name");
}

struct RbkCheck8Session : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // The ship (the player object) and a watcher that sees the rollback
        // events.
        objtest::ObjectDef ship{
            "ship", -1, {{EVENT_CREATE, 0, [](CInstance*, CInstance*) { RunOnce(s_rbk8OnCreate); }}}};
        objtest::ObjectDef watcher{
            "watcher",
            -1,
            {{EVENT_OTHER, 77,
              [](CInstance*, CInstance*) {
                  s_rbk8Starts.push_back(RValue_ToBool(g_Rollback.eventParam.pObj->FindValue("first_start")));
                  RunOnce(s_rbk8OnStart);
              }},
             {EVENT_OTHER, 78, [](CInstance*, CInstance*) {
                  if (g_Rollback.eventId == ROLLBACK_EVENT_PREFERENCES) RunOnce(s_rbk8OnPrefs);
              }}}};
        ASSERT_TRUE(objtest::LoadGame({ship, objtest::ObjectDef{"rock"}, objtest::ObjectDef{"loose"}, watcher}));
        Object_FindByIndex(0)->m_flags |= OBJECT_MANAGED;
        Object_FindByIndex(1)->m_flags |= OBJECT_MANAGED;
        s_rbk8Convert = s_rbk8OnPrefs = s_rbk8OnStart = s_rbk8OnCreate = nullptr;
        s_rbk8Number = 2;
        Layer_CreateInRoom(room, 0, "Instances");
        Create(3);
        Restart();
    }
    // No session, the ship the player object.
    static void Restart()
    {
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        Call("rollback_define_player", {testval::Num(0)});
    }
    void TearDown() override
    {
        s_rbk8Convert = s_rbk8OnPrefs = s_rbk8OnStart = s_rbk8OnCreate = nullptr;
        GameTest::TearDown();
    }
    // A struct whose valueOf (or toString) runs f once and gives 2 ("name").
    static RValue Converting(std::function<void()> f, bool text = false)
    {
        const char* name = text ? "rbk_check8_text" : "rbk_check8_number";
        if (Function_FindBuiltin(name) < 0) Function_Add(name, text ? Rbk8_Text : Rbk8_Number, 0);
        s_rbk8Convert = std::move(f);
        RValue method, made;
        RValue_InitUndefined(&method);
        RValue_InitUndefined(&made);
        EXPECT_TRUE(Method_FromFunctionId(&method, Function_FindBuiltin(name)));
        RValue_SetNewStruct(&made)->AddRValue(text ? "toString" : "valueOf", &method, 0);
        RValue_Release(&method);
        return made;
    }
    static void CreateSync(int32_t players) { Call("rollback_create_game", {testval::Num(players)}); }
    static void CreateSingle() { Call("rollback_create_game", {testval::Num(1), testval::Bool(0)}); }
    static void Frames(int32_t n)
    {
        for (int32_t f = 0; f < n; ++f) Rollback_FrameHook();
    }
    // The players the session's backend takes, counted from 1 up.
    static int32_t BackendPlayers()
    {
        int32_t n = 0, handle = 0;
        while (n < 64 && Session_AddPlayer({1, n + 1}, &handle) == ROLLBACK_OK) ++n;
        return n;
    }
    // The player objects that exist, one per player of the session.
    static size_t LivePlayerObjects()
    {
        size_t n = 0;
        for (const auto& [player, id] : g_Rollback.playerObjects)
            if (id >= 0 && Instance_FindById(id)) ++n;
        return n;
    }
    // The whole state of a session of that many players of that type, after
    // a few frames have started it.
    static void ExpectWholeSession(int32_t players, int32_t type)
    {
        ASSERT_NE(g_RollbackSession, nullptr);
        EXPECT_EQ(g_Rollback.sessionType, type);
        EXPECT_EQ(g_Rollback.players, players);
        EXPECT_EQ(g_Rollback.playerInfo.size(), static_cast<size_t>(players));
        EXPECT_EQ(g_Rollback.rollbackActive, type == ROLLBACK_SYNC_TEST);
        const bool sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend) != nullptr;
        EXPECT_EQ(sync, type == ROLLBACK_SYNC_TEST);
        EXPECT_EQ(BackendPlayers(), players);
        Frames(3);
        EXPECT_TRUE(g_Rollback.running);
        EXPECT_FALSE(g_Rollback.resetRequested);
        EXPECT_EQ(g_Rollback.playerObjects.size(), static_cast<size_t>(players));
        EXPECT_EQ(LivePlayerObjects(), static_cast<size_t>(players));
        EXPECT_EQ(g_RollbackInputs.players, players);
    }
};

// The arguments are read before the call acts: what their conversion starts
// or leaves is replaced by the game the call itself asks for.
TEST_F(RbkCheck8Session, AnArgumentThatStartsOrLeavesAGameLeavesTheCallsOwn)
{
    using namespace testval;
    const struct {
        const char* what;
        std::function<std::vector<RValue>()> args;
        int32_t players, type;
    } cases[] = {
        {"players starting a sync test of 3", [] { return std::vector<RValue>{Converting([] { CreateSync(3); })}; }, 2,
         ROLLBACK_SYNC_TEST},
        {"players starting a single player game", [] { return std::vector<RValue>{Converting(CreateSingle)}; }, 2,
         ROLLBACK_SYNC_TEST},
        {"the third argument starting a sync test of 3",
         [] {
             return std::vector<RValue>{Num(1), Bool(0), Converting([] { CreateSync(3); }, true)};
         },
         1, ROLLBACK_SINGLE_PLAYER},
        {"players leaving the game",
         [] { return std::vector<RValue>{Converting([] { Call("rollback_leave_game", {}); })}; }, 2,
         ROLLBACK_SYNC_TEST},
    };
    ConsoleCapture quiet;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        EXPECT_EQ(Call("rollback_create_game", c.args()), "");
        EXPECT_EQ(s_rbk8Convert, nullptr) << "the conversion ran";
        ExpectWholeSession(c.players, c.type);
    }

    // The same in two calls of one step: a sync test, then a single player
    // game; a game left, then one started.
    Restart();
    CreateSync(3);
    Frames(2);
    CreateSingle();
    ExpectWholeSession(1, ROLLBACK_SINGLE_PLAYER);
    Call("rollback_leave_game", {});
    CreateSync(2);
    ExpectWholeSession(2, ROLLBACK_SYNC_TEST);
    // A game for other machines is refused; the one that runs goes on.
    EXPECT_EQ(Call("rollback_create_game", {Num(3), Bool(0)}),
              "Multiplayer rollback is only supported in the vantikweb target.");
    ExpectWholeSession(2, ROLLBACK_SYNC_TEST);
}

// The events of a game starting run game code, which may start another
// game: that one stands whole, and nothing of the first goes on after it.
TEST_F(RbkCheck8Session, AGameStartedFromTheEventsOfAStartingGameStandsWhole)
{
    using namespace testval;
    ConsoleCapture quiet;
    // The preferences event rollback_create_game raises for its first player.
    Call("rollback_use_player_prefs", {Str("red")});
    s_rbk8OnPrefs = CreateSingle;
    EXPECT_EQ(Call("rollback_create_game", {Num(2)}), "");
    EXPECT_EQ(s_rbk8OnPrefs, nullptr) << "the event ran";
    EXPECT_EQ(Call("rollback_start_game", {}), "");  // preferences wait for it
    ExpectWholeSession(1, ROLLBACK_SINGLE_PLAYER);

    // The start event of the first frame.
    Restart();
    CreateSync(2);
    s_rbk8OnStart = [] { CreateSync(3); };
    Frames(1);
    EXPECT_EQ(s_rbk8OnStart, nullptr) << "the event ran";
    ExpectWholeSession(3, ROLLBACK_SYNC_TEST);

    // The Create event of the first player object.
    Restart();
    CreateSync(2);
    s_rbk8OnCreate = CreateSingle;
    Frames(1);
    EXPECT_EQ(s_rbk8OnCreate, nullptr) << "the event ran";
    ExpectWholeSession(1, ROLLBACK_SINGLE_PLAYER);

    // The start event after a room change in a frame: the rest of that frame
    // is not the new game's, whose backend has run no frame yet.
    Restart();
    g_RollbackRunnerSteps.update = [] {
        if (g_Rollback.currentFrame == 2) g_RoomSwitchCode = 1;
    };
    g_RollbackRunnerSteps.roomSwitch = [] {
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
        return false;
    };
    CreateSync(2);
    Frames(2);
    s_rbk8OnStart = [] { CreateSync(3); };
    Frames(1);
    EXPECT_EQ(s_rbk8OnStart, nullptr) << "the event ran";
    EXPECT_EQ(dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend)->SyncState().frameCount, 0);
    g_RollbackRunnerSteps.update = nullptr;
    ExpectWholeSession(3, ROLLBACK_SYNC_TEST);

    // The code of the room a frame changes to (the first room of a game
    // restarted in the frame): the new game gets the one start event of its
    // own start.
    Restart();
    g_RollbackRunnerSteps.update = [] {
        if (g_Rollback.currentFrame == 2) g_RoomSwitchCode = ROOM_SWITCH_RESTART;
    };
    g_RollbackRunnerSteps.roomSwitch = [] {
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
        CreateSync(3);
        return false;
    };
    CreateSync(2);
    Frames(2);
    s_rbk8Starts.clear();
    Frames(1);
    EXPECT_EQ(s_rbk8Starts, std::vector<bool>{});
    EXPECT_EQ(g_Rollback.playerObjects.size(), 0u);
    g_RollbackRunnerSteps.update = nullptr;
    ExpectWholeSession(3, ROLLBACK_SYNC_TEST);
    EXPECT_EQ(s_rbk8Starts, std::vector<bool>{true});
}

// rollback_get_input and rollback_get_info read nothing of a game that the
// conversion of the player id, the argument or the instance's member, ended.
TEST_F(RbkCheck8Session, AReaderWhosePlayerIdEndsTheGameReadsNothing)
{
    using namespace testval;
    ConsoleCapture quiet;
    CreateSync(2);
    Frames(2);
    ASSERT_TRUE(g_Rollback.running);
    s_rbk8Number = 1;
    EXPECT_EQ(Call("rollback_get_input", {Converting([] { Call("rollback_leave_game", {}); })}),
              "Do not read player input before the game has started. Call to rollback_get_input().");

    Restart();
    CreateSync(2);
    Frames(2);
    CInstance* ship = Instance_FindById(g_Rollback.playerObjects.at(1));
    ASSERT_NE(ship, nullptr);
    RValue id = Converting(CreateSingle);
    ship->AddRValue("player_id", &id, PROP_DEFAULT);
    RValue_Release(&id);
    EXPECT_EQ(Call("rollback_get_info", {}, ship),
              "Do not read player info before the game has started. Call to rollback_get_info().");
    ExpectWholeSession(1, ROLLBACK_SINGLE_PLAYER);
}

// A call that makes no session (rollback_join_game, a game for other
// machines) is undone by rollback_leave_game although no frame of a session
// follows; a player count no session holds changes nothing.
TEST_F(RbkCheck8Session, LeavingAGameThatMadeNoSessionEndsItsLocks)
{
    using namespace testval;
    ConsoleCapture quiet;
    const char* kLate = "rollback_define_input must be called before rollback_create_game and rollback_join_game.";
    const std::function<void()> starts[] = {
        [] { Call("rollback_join_game", {}); },
        [] {
            Call("rollback_create_game", {Num(2), Bool(0)});
        },
    };
    for (const auto& start : starts) {
        Restart();
        start();
        EXPECT_EQ(g_RollbackSession, nullptr);
        EXPECT_TRUE(g_RandomSeedReadOnly);
        EXPECT_EQ(Call("rollback_define_input", {Str("x")}), kLate);
        Call("rollback_leave_game", {});
        EXPECT_FALSE(g_RandomSeedReadOnly) << "the seed may be set again";
        EXPECT_FALSE(g_Rollback.createCalled);
        EXPECT_EQ(Call("rollback_define_input", {Str("x")}), "");
    }
    for (const double players : {-1.0, 33.0, 1e12}) {
        Restart();
        EXPECT_EQ(Call("rollback_create_game", {Num(players)}), "") << players;
        EXPECT_EQ(g_RollbackSession, nullptr);
        EXPECT_FALSE(g_RandomSeedReadOnly) << players;
        EXPECT_FALSE(g_Rollback.createCalled) << players;
        EXPECT_FALSE(g_Rollback.sessionActive) << players;
    }
}

// A sync test without players (a count of 0, or NaN, which reads as 0) runs
// its frames without input: the game's update goes on.
TEST_F(RbkCheck8Session, ASessionWithoutPlayersRunsItsFrames)
{
    static int32_t s_updates;
    for (const double players : {0.0, std::nan("")}) {
        SCOPED_TRACE(players);
        Restart();
        ConsoleCapture out;
        s_updates = 0;
        g_RollbackRunnerSteps.update = [] { ++s_updates; };
        Call("rollback_create_game", {testval::Num(players)});
        EXPECT_TRUE(Has(out.error.Text(), "number of players set to 0 but must be in the range 1 to 4."));
        Frames(4);
        EXPECT_TRUE(g_Rollback.running);
        EXPECT_EQ(g_Rollback.currentFrame, 4);
        EXPECT_GE(s_updates, 4);
        EXPECT_TRUE(g_Rollback.playerObjects.empty()) << "no player, no player object";
        EXPECT_EQ(Call("rollback_get_input", {testval::Num(0)}), "Input player_id 0 is out of range.");
    }
}

}  // namespace
