// A two-room game run through the frame loop on a virtual clock: the event
// order of a game start, room changes with a persistent instance, restart and
// game end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <tuple>
#include <cstring>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "ConsoleCapture.h"
#include "RoomGame.h"
#include "core/Code_Call.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "data/Header.h"
#include "library/Buffer_Manager.h"
#include "objects/Command_Instance.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "platform/Mutex.h"
#include "render/Graphics_RenderState.h"
#include "platform/Timing.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_Startup.h"
#include "window/Graphics_Display.h"
#include "window/Graphics_WindowState.h"

namespace {

using objtest::Log;

int g_stepsBeforeNext = 3;
int g_stepCount = 0;
std::string g_plan;  // what the second room's step does: "restart" or "end"

void Ev(CInstance* self, CInstance* other) { objtest::LogEvent(self, other); }
// Churn for the collector: each step makes a plain instance, destroys every
// other older one and replaces a struct held by the keeper; the keeper goes
// room 0 -> room 1 -> room 0 and then ends the game.
void CollectorChurn(CInstance* self)
{
    ++g_stepCount;
    Command_Create(1, static_cast<float>(g_stepCount), 0, 0, nullptr, nullptr);
    if (g_stepCount % 2 == 0) {
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (i->m_objectIndex == 1 && !(i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING))) {
                Command_Destroy(i);
                break;
            }
    }
    RValue held;
    JS_NewObject(&held);
    RValue n;
    RValue_InitReal(&n, g_stepCount);
    held.pObj->AddRValue("n", &n, PROP_DEFAULT);
    self->AddRValue("held", &held, PROP_DEFAULT);
    if (g_stepCount == 8 || g_stepCount == 32) Command_RoomGotoNext();
    if (g_stepCount == 16) Command_RoomGotoPrevious();
    if (g_stepCount == 40) Run_GameEndBuiltin(0);
}

// Room 0 -> room 1 -> room 0 -> room 1, moving room 1's instance on each visit,
// then the game ends.
void RevisitSteps()
{
    ++g_stepCount;
    if (g_RunState.roomIndex == 1)
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (i->m_id == 100003) i->SetPosition(i->m_x + 5, i->m_y);
    if (g_stepCount == 2 || g_stepCount == 6) Command_RoomGotoNext();
    if (g_stepCount == 4) Command_RoomGotoPrevious();
    if (g_stepCount == 8) Run_GameEndBuiltin(0);
}

// Room 0 -> room 1 (its instance deactivated) -> room 0 (the instance asked
// for by id and activated by id, room 0's lists looked at a frame later) ->
// room 1, then the game ends.
struct InactiveSeen {
    bool foundFromOtherRoom = true;
    bool inactiveOnReturn = false;
    bool otherRoomUntouched = false;
} g_inactive;
void InactiveSteps()
{
    ++g_stepCount;
    if (g_stepCount == 1) Command_RoomGotoNext();
    if (g_stepCount == 2) {
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (i->m_id == 100003) i->Deactivate();
        Command_RoomGotoPrevious();
    }
    if (g_stepCount == 3) {
        g_inactive.foundFromOtherRoom = Instance_FindById(100003) != nullptr;
        Instance_ActivateTarget(nullptr, nullptr, 100003);
    }
    if (g_stepCount == 4) {
        // A frame later, the activation applied: room 0's lists do not hold it.
        bool onRoom0 = false;
        for (const RoomInstanceList* list : {&g_RunRoom->m_active, &g_RunRoom->m_inactive})
            for (CInstance* i = list->first; i; i = i->m_roomNext) onRoom0 |= i->m_id == 100003;
        g_inactive.otherRoomUntouched = !onRoom0;
        Command_RoomGotoNext();
    }
    if (g_stepCount == 5) {
        CInstance* i = Instance_FindById(100003);
        g_inactive.inactiveOnReturn = i && g_RunRoom->m_inactive.Contains(i) && !g_RunRoom->m_active.Contains(i) &&
                                      (i->m_instanceFlags & INSTANCE_DEACTIVATED);
        Run_GameEndBuiltin(0);
    }
}

// Room 0 -> room 1 (one of its instances kept, as a method bound to it
// keeps it) -> room 0 (the kept instance deactivates itself, then is
// activated again, as its bound method would do) -> room 1 -> room 0, then
// the game ends.
struct KeptSeen {
    CInstance* kept = nullptr;
    bool onRoom0 = true;
    bool backOnRoom1 = false;
} g_kept;
void KeptSteps()
{
    ++g_stepCount;
    auto onLists = [](const CRoom* room, const CInstance* k) {
        bool on = false;
        for (const RoomInstanceList* list : {&room->m_active, &room->m_inactive})
            for (CInstance* i = list->first; i; i = i->m_roomNext) on |= i == k;
        return on;
    };
    if (g_stepCount == 1) Command_RoomGotoNext();
    if (g_stepCount == 2) {
        g_kept.kept = Instance_FindById(100003);
        Command_RoomGotoPrevious();
    }
    if (g_stepCount == 3) g_kept.kept->Deactivate();
    if (g_stepCount == 4) {
        g_kept.onRoom0 = onLists(g_RunRoom, g_kept.kept);
        g_kept.kept->Activate();
    }
    if (g_stepCount == 5) {
        g_kept.onRoom0 |= onLists(g_RunRoom, g_kept.kept);
        Command_RoomGotoNext();
    }
    if (g_stepCount == 6) {
        g_kept.backOnRoom1 = g_RunRoom->m_active.Contains(g_kept.kept) && Instance_FindById(100003) == g_kept.kept;
        Command_RoomGotoPrevious();
    }
    if (g_stepCount == 7) Run_GameEndBuiltin(0);
}

// A second thread asks for the buffer lock in the middle of a step.
std::thread g_prober;
std::atomic<bool> g_proberGotLock{false};
bool g_lockFreeDuringStep = true;
void ProbeBufferLock()
{
    g_prober = std::thread([] {
        MutexGuard guard(Buffer_FrameMutex());
        g_proberGotLock = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    g_lockFreeDuringStep = g_proberGotLock;
}

void StepController(CInstance* self, CInstance* other)
{
    if (g_plan == "lock") return ProbeBufferLock();
    objtest::LogEvent(self, other);
    if (g_plan == "freeze") return;
    if (g_plan == "gc") return CollectorChurn(self);
    if (g_plan == "revisit") return RevisitSteps();
    if (g_plan == "inactive") return InactiveSteps();
    if (g_plan == "kept") return KeptSteps();
    if (g_plan == "test body") return;  // the test's own loop changes rooms
    if (g_RunState.roomIndex == 0 && ++g_stepCount == g_stepsBeforeNext) Command_RoomGotoNext();
    if (g_RunState.roomIndex == 1) {
        if (g_plan == "restart") {
            g_plan = "end";
            g_stepCount = 0;
            Command_GameRestart();
        } else {
            Run_GameEndBuiltin(0);
        }
    }
}
void RoomCode(CInstance*, CInstance*) { Log().push_back("room0 creation code"); }

struct RoomGameTest : roomtest::TwoRoomGameTest {
    CompiledFunctionEntry roomRow{"txs_RoomCC_room0", reinterpret_cast<TCompiledFunction>(RoomCode), nullptr};

    void SetUp() override
    {
        roomtest::TwoRoomGameTest::SetUp();
        g_stepCount = 0;
        g_plan.clear();
    }
    void Load(bool room1Persistent = false)
    {
        objtest::ObjectDef keeper("obj_keeper", -1,
                                  {{EVENT_PRECREATE, 0, Ev}, {EVENT_CREATE, 0, Ev}, {EVENT_OTHER, OTHER_GAME_START, Ev},
                                   {EVENT_OTHER, OTHER_ROOM_START, Ev}, {EVENT_OTHER, OTHER_ROOM_END, Ev},
                                   {EVENT_OTHER, OTHER_GAME_END, Ev}, {EVENT_STEP, 0, StepController}});
        keeper.persistent = true;
        objtest::ObjectDef plain("obj_plain", -1, {{EVENT_CREATE, 0, Ev}, {EVENT_OTHER, OTHER_ROOM_START, Ev}});
        // The rooms: written by the data-file writer, read by the "ROOM" reader.
        ASSERT_NO_FATAL_FAILURE(LoadRooms({keeper, plain}, room1Persistent));
        roomCode = new CCode(0, 0);
        roomCode->m_row = &roomRow;
        Room_Get(0)->m_creationCode = roomCode;
    }
};

TEST_F(RoomGameTest, EventOrderRoomChangesRestartAndEnd)
{
    Load();
    g_plan = "restart";
    ConsoleCapture consoles;
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    std::vector<std::string> start = Log();
    std::vector<std::string> expectStart = {
        "obj_keeper:14:0:100001", "obj_keeper:0:0:100001", "obj_plain:0:0:100002",
        "obj_keeper:7:2:100001",  "room0 creation code",   "obj_keeper:7:4:100001",
        "obj_plain:7:4:100002"};
    EXPECT_EQ(start, expectStart);
    EXPECT_EQ(Room_GetName(g_RunState.roomIndex), std::string("room0"));

    Log().clear();
    int frames = 0;
    while (g_RunState.running == 1 && frames < 50) {
        Run_Frame();
        ++frames;
    }
    EXPECT_EQ(g_RunState.running, 0);
    const std::vector<std::string>& log = Log();
    auto count = [&](const std::string& line) { return std::count(log.begin(), log.end(), line); };
    // Three steps in room 0, then room_goto_next; the keeper travels, room 1's
    // instance is created; restart brings room 0 back with Game Start again.
    EXPECT_EQ(count("obj_keeper:7:5:100001"), 3);   // room end: next, restart, game end
    EXPECT_EQ(count("obj_keeper:7:3:100001"), 1);   // the restart's Game End (the final one comes with Run_EndGame)
    Run_EndGame();
    EXPECT_EQ(std::count(log.begin(), log.end(), std::string("obj_keeper:7:3:100001")), 2);
    EXPECT_EQ(count("obj_plain:0:0:100003"), 2);
    EXPECT_EQ(count("obj_keeper:7:2:100001"), 1);   // the restarted run's Game Start
    EXPECT_EQ(count("obj_keeper:0:0:100001"), 1);   // created once per run, not on the room change
    EXPECT_EQ(count("room0 creation code"), 1);
    // The carried keeper gets Room Start in room 1 (both runs) and room 0 (restart).
    EXPECT_EQ(count("obj_keeper:7:4:100001"), 3);
    EXPECT_EQ(count("obj_keeper:3:0:100001"), 3 + 1 + 3 + 1);
    EXPECT_NE(std::string(consoles.release.Text()).find("###game_end###0"), std::string::npos);
    EXPECT_EQ(g_ExitCode, 0);
}

// Every instance on a room list must still be the object the collector's
// table holds in its slot.
bool RoomInstancesLive(const CRoom* room)
{
    if (room == nullptr) return true;
    for (const RoomInstanceList* list : {&room->m_active, &room->m_inactive})
        for (CInstance* i = list->first; i; i = i->m_roomNext)
            if (i->m_tableSlot < 0 || g_GCObjectTable.objects[i->m_tableSlot] != i) return false;
    return true;
}

// The collector steps at the end of every frame while instances are made,
// destroyed and carried between rooms; marking is spread over frames (no
// budget) and every few frames a complete collection is asked for.
// Parameters: the collector's frame budget, and whether swept objects are
// freed by the collector thread.
struct RoomCollectorTest : RoomGameTest, ::testing::WithParamInterface<std::tuple<int64_t, bool>> {
    void TearDown() override
    {
        RoomGameTest::TearDown();
        GC_StopThread();
        GC_SetThreadFreeRequested(false);
    }
    // The parameters' budget and thread.
    void UseParamCollector()
    {
        GC_SetTargetFrameTime(std::get<0>(GetParam()));
        if (std::get<1>(GetParam())) GC_StartThread();
        GC_SetThreadFreeRequested(std::get<1>(GetParam()));
    }
};

TEST_P(RoomCollectorTest, CollectorStepsEveryFrameWhileInstancesComeAndGo)
{
    Load();
    g_plan = "gc";
    ConsoleCapture consoles;
    UseParamCollector();
    GCStats before;
    GC_GetStats(&before);
    // Instances an earlier test left in the table are not this game's.
    std::vector<const ZBObjectBase*> earlier;
    for (int32_t s = 0; s < g_GCObjectTable.capacity; ++s)
        if (g_GCObjectTable.objects[s] && g_GCObjectTable.objects[s]->m_kind == OBJECT_KIND_INSTANCE)
            earlier.push_back(g_GCObjectTable.objects[s]);
    Run_Start();
    int frames = 0;
    while (g_RunState.running == 1 && frames < 100) {
        if (frames % 5 == 4) GC_RequestCollection();
        Run_Frame();
        ++frames;
        ASSERT_TRUE(RoomInstancesLive(g_RunRoom)) << "frame " << frames;
    }
    EXPECT_EQ(g_RunState.running, 0);
    EXPECT_EQ(g_stepCount, 40);
    EXPECT_EQ(g_ExitCode, 0);
    GCStats after;
    GC_GetStats(&after);
    EXPECT_GT(after.gcFrame, before.gcFrame);
    // The keeper came back to room 0 with the struct of its last step.
    CInstance* keeper = Instance_FindById(100001);
    ASSERT_NE(keeper, nullptr);
    RValue held;
    JS_GetProperty(keeper, &held, "held");
    ASSERT_EQ(held.kind & KIND_MASK, static_cast<uint32_t>(VALUE_STRUCT));
    RValue n;
    JS_GetProperty(held.pObj, &n, "n");
    EXPECT_EQ(n.val, 40.0);
    Run_EndGame();
    // With the game over nothing keeps its instances: the final collection
    // leaves none in the table.
    int32_t instances = 0;
    for (int32_t s = 0; s < g_GCObjectTable.capacity; ++s)
        if (g_GCObjectTable.objects[s] && g_GCObjectTable.objects[s]->m_kind == OBJECT_KIND_INSTANCE &&
            std::find(earlier.begin(), earlier.end(), g_GCObjectTable.objects[s]) == earlier.end())
            ++instances;
    EXPECT_EQ(instances, 0);
    EXPECT_EQ(std::string(consoles.error.Text()), std::string());
    g_RoomSwitchCode = ROOM_SWITCH_NONE;
}

// No budget spreads every marking over several frames; a large one finishes
// each collection in its frame.
INSTANTIATE_TEST_SUITE_P(BudgetsAndThread, RoomCollectorTest,
                         ::testing::Combine(::testing::Values(int64_t{0}, int64_t{1000000}), ::testing::Bool()));

// Leaving a persistent room keeps its instances and their state; coming back
// runs no Create again, only Room Start.
// A game that freezes while unfocused runs no event while no window of it has
// the focus (there is none here), and steps again once the option is off.
TEST_F(RoomGameTest, FreezeWhenUnfocusedRunsNoEventsWithoutTheFocus)
{
    Load();
    g_plan = "freeze";
    Run_Start();
    const auto steps = [] { return std::count(Log().begin(), Log().end(), std::string("obj_keeper:3:0:100001")); };
    Run_Frame();
    EXPECT_EQ(steps(), 1);
    g_GameOptions.freezeWhenUnfocused = true;
    Run_Frame();
    Run_Frame();
    g_GameOptions.freezeWhenUnfocused = false;
    EXPECT_EQ(steps(), 1);
    Run_Frame();
    EXPECT_EQ(steps(), 2);
}

// A restart starts from the render states the game was prepared with, which
// stay at the bottom of the GPU state stack.
TEST_F(RoomGameTest, RestartStartsFromThePreparedRenderStates)
{
    Load();
    g_plan = "freeze";
    RenderStateManager& rs = g_RenderStateManager;
    rs.InitDefaults();
    rs.PushState();  // as the preparation does
    ConsoleCapture consoles;
    Run_Start();
    const std::string release = consoles.release.Text();
    EXPECT_NE(release.find("Done RenderStateManager\n"), std::string::npos);
    EXPECT_NE(release.find("**********************************.\nEntering main loop.\n"
                           "**********************************.\n"),
              std::string::npos);
    rs.SetRenderState(6, 2);  // what the game left behind
    Command_GameRestart();
    Run_Frame();
    EXPECT_EQ(g_RunState.running, 1);
    EXPECT_EQ(rs.GetRenderState(6), 5u);
    EXPECT_EQ(rs.stackDepth, 1);
    EXPECT_EQ(std::string(consoles.error.Text()), "");
    rs.PopState(false);
}

TEST_F(RoomGameTest, PersistentRoomKeepsItsInstancesOnReturn)
{
    Load(true);
    g_plan = "revisit";
    ConsoleCapture consoles;
    Run_Start();
    int frames = 0;
    while (g_RunState.running == 1 && frames < 50) {
        Run_Frame();
        ++frames;
        ASSERT_TRUE(RoomInstancesLive(g_RunRoom));
    }
    EXPECT_EQ(g_RunState.running, 0);
    const std::vector<std::string>& log = Log();
    auto count = [&](const std::string& line) { return std::count(log.begin(), log.end(), line); };
    EXPECT_EQ(count("obj_plain:0:0:100003"), 1);  // created on the first visit only
    EXPECT_EQ(count("obj_plain:7:4:100003"), 2);  // room start on both visits
    EXPECT_EQ(count("obj_plain:0:0:100002"), 2);  // room 0 is not persistent: made again
    // Two steps in room 1 on each visit, 5 pixels each.
    CInstance* kept = nullptr;
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if (i->m_id == 100003) kept = i;
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->m_x, 20.0f);
    EXPECT_EQ(Instance_FindById(100003), kept);
    // The keeper travelled with the room changes and is in room 1 too.
    CInstance* keeper = Instance_FindById(100001);
    ASSERT_NE(keeper, nullptr);
    EXPECT_TRUE(g_RunRoom->m_active.Contains(keeper));
    EXPECT_NE(std::string(consoles.release.Text()).find("###game_end###0"), std::string::npos);
}

// An instance of a persistent room the game left, reached through a pointer
// kept to it, deactivated and activated again from another room: no list of
// that room takes it, and it is on its own room's when the game returns.
TEST_F(RoomGameTest, AnInstanceOfARoomLeftChangesNoOtherRoomsLists)
{
    Load(true);
    g_plan = "kept";
    g_kept = {};
    ConsoleCapture consoles;
    Run_Start();
    int frames = 0;
    while (g_RunState.running == 1 && frames < 50) {
        Run_Frame();
        ++frames;
        ASSERT_TRUE(RoomInstancesLive(g_RunRoom)) << "frame " << frames;
    }
    EXPECT_EQ(g_RunState.running, 0);
    ASSERT_NE(g_kept.kept, nullptr);
    EXPECT_FALSE(g_kept.onRoom0);
    EXPECT_TRUE(g_kept.backOnRoom1);
}

// A room the game leaves frees its instances only through the collector: a
// struct the persistent keeper carries still refers to room 0's plain
// instance (as a method bound to it would), and the collections after the
// room change mark it through that reference. Once the keeper lets go, the
// instance is collected.
TEST_P(RoomCollectorTest, InstanceOfARoomLeftStaysWhileAValueRefersToIt)
{
    Load();
    g_plan = "test body";
    ConsoleCapture consoles;
    UseParamCollector();
    Run_Start();
    CInstance* keeper = Instance_FindById(100001);
    CInstance* plain = Instance_FindById(100002);
    ASSERT_NE(keeper, nullptr);
    ASSERT_NE(plain, nullptr);
    RValue held, ref;
    JS_NewObject(&held);
    RValue_InitUndefined(&ref);
    ref.kind = VALUE_STRUCT;
    ref.pObj = plain;
    held.pObj->AddRValue("other", &ref, PROP_DEFAULT);
    keeper->AddRValue("held", &held, PROP_DEFAULT);
    Command_RoomGotoNext();
    for (int frame = 0; frame < 6; ++frame) {
        GC_RequestCollection();
        Run_Frame();
    }
    ASSERT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(Instance_FindById(100002), nullptr);
    // Still registered: the table may have moved it to another slot (the
    // table is compacted as earlier tests' objects go).
    EXPECT_TRUE(std::find(g_GCObjectTable.objects, g_GCObjectTable.objects + g_GCObjectTable.capacity,
                          static_cast<ZBObjectBase*>(plain)) != g_GCObjectTable.objects + g_GCObjectTable.capacity);
    RValue none;
    RValue_InitUndefined(&none);
    keeper->AddRValue("held", &none, PROP_DEFAULT);
    for (int frame = 0; frame < 6; ++frame) {
        GC_RequestCollection();
        Run_Frame();
    }
    GC_Collect();
    GC_DeletePendingFrees();
    for (int32_t s = 0; s < g_GCObjectTable.capacity; ++s)
        EXPECT_NE(g_GCObjectTable.objects[s], static_cast<ZBObjectBase*>(plain)) << "slot " << s;
    Run_GameEndBuiltin(0);
    Run_Frame();
    EXPECT_EQ(g_RunState.running, 0);
    EXPECT_EQ(std::string(consoles.error.Text()), std::string());
}

// The instances of a persistent room the game left, deactivated ones too,
// are out of reach until it returns: asked for by id from another room they
// are not found, and activating one by id changes no room's lists.
TEST_F(RoomGameTest, PersistentRoomsDeactivatedInstancesWaitForItsReturn)
{
    Load(true);
    g_plan = "inactive";
    g_inactive = {};
    ConsoleCapture consoles;
    Run_Start();
    int frames = 0;
    while (g_RunState.running == 1 && frames < 50) {
        Run_Frame();
        ++frames;
        ASSERT_TRUE(RoomInstancesLive(g_RunRoom));
    }
    EXPECT_EQ(g_RunState.running, 0);
    EXPECT_FALSE(g_inactive.foundFromOtherRoom);
    EXPECT_TRUE(g_inactive.otherRoomUntouched);
    EXPECT_TRUE(g_inactive.inactiveOnReturn);
}

// A persistent instance carried into a persistent room that holds another
// instance of the same id (a duplicate of its first room placed the id
// again) takes that instance over, deactivated or active: the room then holds
// the id once, active, found by id and counted by its type. The first keeper
// stays in the duplicate room deactivated, or made not persistent.
void CarriedTakesOverTwin(bool deactivated)
{
    g_plan = "test body";
    ConsoleCapture consoles;
    Run_Start();
    const int32_t twin = Room_Duplicate(0);
    ASSERT_GE(twin, 0);
    Room_Get(twin)->m_persistent = true;
    auto frame = [] {
        Run_Frame();
        ASSERT_TRUE(RoomInstancesLive(g_RunRoom));
    };
    // The keeper goes into the twin room and is deactivated there: left
    // behind when the game goes back to room 0, which places the keeper's id
    // again.
    Command_RoomGoto(twin);
    ASSERT_NO_FATAL_FAILURE(frame());
    CInstance* first = Instance_FindById(100001);
    ASSERT_NE(first, nullptr);
    if (deactivated) first->Deactivate();
    else first->m_instanceFlags &= ~INSTANCE_PERSISTENT;
    ASSERT_NO_FATAL_FAILURE(frame());
    Command_RoomGoto(0);
    ASSERT_NO_FATAL_FAILURE(frame());
    CInstance* second = Instance_FindById(100001);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, first);
    Command_RoomGoto(twin);
    ASSERT_NO_FATAL_FAILURE(frame());
    ASSERT_EQ(g_RunState.roomIndex, twin);
    int32_t listed = 0;
    for (const RoomInstanceList* list : {&g_RunRoom->m_active, &g_RunRoom->m_inactive})
        for (CInstance* i = list->first; i; i = i->m_roomNext) listed += i->m_id == 100001;
    EXPECT_EQ(listed, 1);
    CInstance* now = Instance_FindById(100001);
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(g_RunRoom->m_active.Contains(now));
    EXPECT_EQ(now->m_instanceFlags & (INSTANCE_DEACTIVATED | INSTANCE_ON_INACTIVE_LIST), 0u);
    EXPECT_EQ(Object_FindByIndex(0)->m_instances.Count(), 1);
    EXPECT_TRUE(Object_FindByIndex(0)->m_instances.Contains(now));
    Run_GameEndBuiltin(0);
    ASSERT_NO_FATAL_FAILURE(frame());
    EXPECT_EQ(g_RunState.running, 0);
}

TEST_F(RoomGameTest, CarriedInstanceTakesOverADeactivatedOneOfItsId)
{
    Load();
    CarriedTakesOverTwin(true);
}

TEST_F(RoomGameTest, CarriedInstanceTakesOverAnActiveOneOfItsId)
{
    Load();
    CarriedTakesOverTwin(false);
}

TEST_F(RoomGameTest, UnknownRoomEndsTheGameWithoutNamingIt)
{
    Load();
    ConsoleCapture consoles;
    Run_Start();
    // The report comes first: a script that catches it finds no pending
    // change naming a room that does not exist.
    EXPECT_THROW(Command_RoomGoto(7), ZBTXSException);
    EXPECT_EQ(g_RoomSwitchCode, ROOM_SWITCH_NONE);
    g_RoomSwitchCode = ROOM_SWITCH_GAME_END;
    Command_RoomGoto(1);
    EXPECT_EQ(g_RoomSwitchCode, ROOM_SWITCH_GAME_END);
    EXPECT_NE(std::string(consoles.error.Text()).find("Unable to change room when exiting the game"), std::string::npos);
    g_RoomSwitchCode = ROOM_SWITCH_NONE;
}

TEST_F(RoomGameTest, FramesPaceAtTheRoomSpeedAndSpareTimeGoesToJobs)
{
    Load();
    g_stepsBeforeNext = 1000;
    g_GR_Window.pacing.sleepTiming = true;  // pacing by the clock only
    Run_Start();
    clock.jobCost = 5000;
    clock.now += 1000;  // 1 ms spent since the frame start
    Run_Frame();
    ASSERT_EQ(clock.jobBudgets.size(), 1u);
    EXPECT_EQ(g_RunState.frame.targetRate, 30);
    EXPECT_EQ(clock.jobBudgets[0], 1000000 / 30 - 1000);
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_EQ(clock.sleeps[0], 1000000 / 30 - 1000 - 5000);
    // Back to back: 60 frames of 1/30 s span two seconds; fps counts 30.
    // Each frame also ticks the memory manager's frame counter.
    const int64_t ticks = MemoryManager::FrameCount();
    for (int i = 0; i < 60; ++i) Run_Frame();
    EXPECT_EQ(g_RunState.frame.fps, 30);
    EXPECT_EQ(MemoryManager::FrameCount() - ticks, 60);
    // delta_time reads the time between the last two steps.
    EXPECT_EQ(FrameClock_GetDelta(), 1000000 / 30);
    g_stepsBeforeNext = 3;
    g_GR_Window.pacing.sleepTiming = false;
    g_RoomSwitchCode = ROOM_SWITCH_NONE;
}

// Room speed 30 on a 60 Hz display: the present waits two vertical blanks,
// the frame waits for nothing itself; jobs still get their (empty) turn.
TEST_F(RoomGameTest, SwapIntervalPacesASpeedThatDividesTheRefreshRate)
{
    Load();
    g_stepsBeforeNext = 1000;
    const float savedRefresh = g_GR_Window.pacing.refreshRate;
    const int32_t savedBlanks = g_GR_Window.pacing.vblanksPerFrame;
    g_GR_Window.pacing.sleepTiming = false;
    g_GR_Window.pacing.vsyncTimingFailed = false;
    g_GR_Window.pacing.refreshRate = 60.0f;
    Run_Start();
    Run_Frame();
    EXPECT_EQ(g_GR_Window.pacing.vblanksPerFrame, 2);
    EXPECT_TRUE(clock.sleeps.empty());
    ASSERT_EQ(clock.jobBudgets.size(), 1u);
    EXPECT_EQ(clock.jobBudgets[0], 0);
    // 144 Hz is no near multiple of 30 (4.8): the frame sleeps again.
    g_GR_Window.pacing.refreshRate = 144.0f;
    clock.now += 1000;
    Run_Frame();
    ASSERT_EQ(clock.sleeps.size(), 1u);
    EXPECT_EQ(clock.sleeps[0], 1000000 / 30 - 1000);
    // A failed vertical-blank wait turns the matching off.
    g_GR_Window.pacing.refreshRate = 60.0f;
    g_GR_Window.pacing.vsyncTimingFailed = true;
    Run_Frame();
    EXPECT_EQ(clock.sleeps.size(), 2u);
    g_GR_Window.pacing.vsyncTimingFailed = false;
    g_GR_Window.pacing.refreshRate = savedRefresh;
    g_GR_Window.pacing.vblanksPerFrame = savedBlanks;
    g_stepsBeforeNext = 3;
    g_RoomSwitchCode = ROOM_SWITCH_NONE;
}

TEST_F(RoomGameTest, FrameHoldsTheBufferLockThroughItsStep)
{
    Load();
    g_plan = "lock";
    g_proberGotLock = false;
    Run_Start();
    Run_Frame();
    g_prober.join();
    EXPECT_FALSE(g_lockFreeDuringStep);
    EXPECT_TRUE(g_proberGotLock);
    g_plan.clear();
}

TEST(FrameBudget, ClampsToZeroAndOneSecond)
{
    EXPECT_EQ(Run_FrameBudget(0, 60), 16666);
    EXPECT_EQ(Run_FrameBudget(20000, 60), 0);
    EXPECT_EQ(Run_FrameBudget(-5000000, 60), 1000000);
    EXPECT_EQ(Run_FrameBudget(0, 0), 1000000);
}

// The system clock's wait sleeps most of the time and spins the rest: it
// never ends before its deadline, whatever the sleep margin (0: no spin).
TEST(FrameClockWait, SystemClockNeverWakesEarly)
{
    Run_SetFrameClock(nullptr);
    FrameClock* clock = Run_GetFrameClock();
    const int savedMargin = g_SleepMargin;
    for (int margin : {0, 1, 10}) {
        g_SleepMargin = margin;
        for (int64_t us : {int64_t(0), int64_t(150), int64_t(2500), int64_t(12000)}) {
            const int64_t start = clock->Now();
            clock->Sleep(us);
            EXPECT_GE(clock->Now() - start, us) << "margin " << margin;
        }
    }
    g_SleepMargin = savedMargin;
}

}  // namespace
