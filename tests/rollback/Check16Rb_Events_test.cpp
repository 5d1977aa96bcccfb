// Session events whose handling runs game code: the events of the player
// objects they destroy or create may start or leave a game themselves.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "objects/Event_Kinds.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"

using namespace rollcheck;

namespace {

// What the hooked event of a fixture's game does.
std::function<void()> s_rb16Hook;

// A game of three objects, ship and rock managed and loose not, with the
// players' layer "Instances" unless a test makes its own: the event of type
// Event of object Hooked (0 ship, 1 rock) runs s_rb16Hook.
template <int32_t Hooked, int32_t Event, bool PlayersLayer>
struct Check16RbGame : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        std::vector<std::optional<objtest::ObjectDef>> objects{objtest::ObjectDef{"ship"}, objtest::ObjectDef{"rock"},
                                                               objtest::ObjectDef{"loose"}};
        objects[Hooked]->events.push_back({Event, 0, [](CInstance*, CInstance*) {
                                               if (s_rb16Hook) s_rb16Hook();
                                           }});
        ASSERT_TRUE(objtest::LoadGame(objects));
        Object_FindByIndex(0)->m_flags |= OBJECT_MANAGED;
        Object_FindByIndex(1)->m_flags |= OBJECT_MANAGED;
        if (PlayersLayer) Layer_CreateInRoom(room, 0, "Instances");
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
    }
    void TearDown() override
    {
        s_rb16Hook = nullptr;
        GameTest::TearDown();
    }
};

}  // namespace

namespace {

struct Check16RbEvents : Check16RbGame<0, EVENT_DESTROY, true> {
    static void Disconnect(int32_t player)
    {
        const int32_t event[] = {ROLLBACK_EVENT_DISCONNECTED, player};
        Rollback_Listener()->OnEvent(reinterpret_cast<const uint8_t*>(event), sizeof event);
    }
};

// A player who leaves takes their object with them; when its Destroy event
// starts a new game (whose players are not the old ones) or leaves this one,
// the event is still handled whole and the new game keeps its own players.
TEST_F(Check16RbEvents, APlayerObjectDestroyedByADisconnectMayStartANewGame)
{
    ConsoleCapture quiet;
    for (const bool restart : {true, false}) {
        SCOPED_TRACE(restart);
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        Call("rollback_define_player", {testval::Num(0)});
        // A single-player game destroys at once, its Destroy event with it.
        Call("rollback_create_game", {testval::Num(1), testval::Num(0)});
        for (int32_t f = 0; f < 3; ++f) Rollback_FrameHook();
        ASSERT_EQ(g_Rollback.playerObjects.size(), 1u);
        const int32_t leaving = g_Rollback.playerObjects[0];
        ASSERT_NE(leaving, -1);
        s_rb16Hook = [restart] {
            s_rb16Hook = nullptr;
            if (restart) Call("rollback_create_game", {testval::Num(3)});
            else Call("rollback_leave_game", {});
        };
        Disconnect(0);
        CInstance* gone = Instance_FindById(leaving);
        EXPECT_TRUE(gone == nullptr || (gone->m_instanceFlags & INSTANCE_DESTROYED));
        EXPECT_EQ(s_rb16Hook, nullptr) << "the Destroy event ran";
        EXPECT_EQ(g_Rollback.eventId, ROLLBACK_EVENT_DISCONNECTED);
        if (restart) {
            // The new game's players are all still to be made.
            EXPECT_EQ(g_Rollback.players, 3);
            for (int32_t f = 0; f < 3; ++f) Rollback_FrameHook();
            EXPECT_EQ(g_Rollback.playerObjects.size(), 3u);
        } else {
            EXPECT_TRUE(g_Rollback.resetRequested);
        }
    }
}

}  // namespace

namespace {

struct Check16RbPlayers : Check16RbGame<0, EVENT_CREATE, false> {};

// The first player object's Create event destroys the layer the players are
// made on: the rest are not made on the layer that is gone (its freed record
// was read for them) but reported as for a room without the layer; one the
// event makes anew under that name takes them.
TEST_F(Check16RbPlayers, APlayerObjectThatDestroysThePlayersLayer)
{
    ConsoleCapture quiet;
    for (const bool remake : {false, true}) {
        SCOPED_TRACE(remake);
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        const int32_t layer = Layer_CreateInRoom(room, 0, "Instances")->m_id;
        Call("rollback_define_player", {testval::Num(0)});
        Call("rollback_create_game", {testval::Num(3)});
        static int32_t s_remade;
        s_remade = -1;
        s_rb16Hook = [layer, remake] {
            s_rb16Hook = nullptr;
            Room_DestroyLayer(g_RunRoom, layer);
            if (remake) s_remade = Layer_CreateInRoom(g_RunRoom, 50, "Instances")->m_id;
        };
        const std::string report = ReportFrom([] {
            for (int32_t f = 0; f < 3; ++f) Rollback_FrameHook();
        });
        ASSERT_EQ(g_Rollback.playerObjects.size(), 3u);
        if (!remake) {
            EXPECT_EQ(report.rfind("Could not get the layer to create players.", 0), 0u) << report;
            EXPECT_EQ(g_Rollback.playerObjects[1], -1) << "no object for the next player";
            EXPECT_EQ(g_Rollback.playerObjects[2], -1);
            continue;
        }
        EXPECT_EQ(report, "");
        for (int32_t p : {1, 2}) {
            CInstance* ship = Instance_FindById(g_Rollback.playerObjects[p]);
            ASSERT_NE(ship, nullptr) << p;
            EXPECT_EQ(ship->m_layerId, s_remade) << p;
        }
        Room_DestroyLayer(room, s_remade);
    }
}

}  // namespace

namespace {

// Frames of a game run before its start event.
int32_t s_rb16EarlyFrames = 0;

void Rb16_RockAtFrame5()
{
    // Outside the frame (the step before the start) managed objects are locked.
    if (g_ManagedLockDepth == 0 && !g_Rollback.startEventSent) ++s_rb16EarlyFrames;
    if (g_Rollback.currentFrame == 5) Command_Create(1, 0, 0, 0, nullptr, nullptr);
}

struct Check16RbLoads : Check16RbGame<1, EVENT_CLEANUP, true> {};

// An instance a frame made goes again when the sync test loads the state
// from before it to run the frame again; its CleanUp event starts a new
// game. The old game's second run of the frame is not made, and the new
// game's frames all follow its start (a frame of it was run by the old
// game's backend, before it started, and its sync test then found the frames
// apart).
TEST_F(Check16RbLoads, ACleanUpEventOfALoadStartsANewGame)
{
    ConsoleCapture quiet;
    for (const bool syncTest : {true, false}) {
        SCOPED_TRACE(syncTest);
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        g_RollbackRunnerSteps.update = Rb16_RockAtFrame5;
        Call("rollback_create_game", {testval::Num(2)});
        int32_t cleanUps = 0;
        s_rb16Hook = [&cleanUps, syncTest] {
            if (++cleanUps > 1) return;
            if (syncTest) Call("rollback_create_game", {testval::Num(3)});
            else Call("rollback_create_game", {testval::Num(1), testval::Num(0)});
        };
        s_rb16EarlyFrames = 0;
        testing::internal::CaptureStderr();
        for (int32_t f = 0; f < 12; ++f) Rollback_FrameHook();
        const std::string err = testing::internal::GetCapturedStderr();
        s_rb16Hook = nullptr;
        EXPECT_GE(cleanUps, 1);
        EXPECT_EQ(g_Rollback.players, syncTest ? 3 : 1);
        EXPECT_EQ(s_rb16EarlyFrames, 0);
        EXPECT_EQ(err.find("does not match"), std::string::npos) << err.substr(0, 2000);
    }
}

}  // namespace
