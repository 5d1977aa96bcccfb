// Rollback built-ins as game code drives them: definitions whose members run
// game code while they are read, calls made from the frame's own events, and
// sync tests over frames that do and do not run the same way twice.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RollCheck.h"
#include "TestValues.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "input/IO_Gamepad.h"
#include "input/IO_State.h"
#include "objects/Event_Kinds.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"

using namespace rollcheck;

namespace {

// What the converting method runs each time it is called.
std::function<void()> s_rbk13Convert;
double s_rbk13Number = 0;
// The frame's update and draw steps.
std::function<void()> s_rbk13Update, s_rbk13Draw;
void Rbk13_Update()
{
    if (s_rbk13Update) s_rbk13Update();
}
void Rbk13_Draw()
{
    if (s_rbk13Draw) s_rbk13Draw();
}

void Rbk13_Number(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (s_rbk13Convert) s_rbk13Convert();
    RValue_SetReal(&result, s_rbk13Number);
}

struct RbkCheck13Calls : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        s_rbk13Convert = nullptr;
        s_rbk13Number = 0;
        Layer_CreateInRoom(room, 0, "Instances");
    }
    void TearDown() override
    {
        s_rbk13Convert = s_rbk13Update = s_rbk13Draw = nullptr;
        GameTest::TearDown();
    }
    // A struct whose valueOf runs f and gives number.
    static RValue Converting(std::function<void()> f, double number)
    {
        const char* name = "rbk_check13_number";
        if (Function_FindBuiltin(name) < 0) Function_Add(name, Rbk13_Number, 0);
        s_rbk13Convert = std::move(f);
        s_rbk13Number = number;
        RValue method, made;
        RValue_InitUndefined(&method);
        RValue_InitUndefined(&made);
        EXPECT_TRUE(Method_FromFunctionId(&method, Function_FindBuiltin(name)));
        RValue_SetNewStruct(&made)->AddRValue("valueOf", &method, 0);
        RValue_Release(&method);
        return made;
    }
    static void Frames(int32_t n)
    {
        for (int32_t f = 0; f < n; ++f) Rollback_FrameHook();
    }
};

// Each step game code may take from inside a running sync test's frame.
struct Rbk13Scene {
    const char* name;
    std::function<void()> update, draw;
};

TEST_F(RbkCheck13Calls, GamesStartedOrLeftFromTheFramesOwnEventsStandWhole)
{
    ConsoleCapture quiet;
    auto create = [](int32_t players) { Call("rollback_create_game", {testval::Num(players)}); };
    int32_t once = 0;
    const std::vector<Rbk13Scene> scenes{
        {"create in draw", nullptr, [&] { if (once++ == 2) create(3); }},
        {"create twice in one draw", nullptr, [&] { if (once++ == 2) { create(3); create(2); } }},
        {"leave then create in draw", nullptr, [&] { if (once++ == 2) { Call("rollback_leave_game", {}); create(3); } }},
        {"create then leave in update", [&] { if (once++ == 2) { create(3); Call("rollback_leave_game", {}); } }, nullptr},
        {"create twice in update", [&] { if (once++ == 4) { create(1); create(3); } }, nullptr},
        {"sync twice in update", [&] { Call("rollback_sync_on_frame", {}); Call("rollback_sync_on_frame", {}); }, nullptr},
        {"sync in draw", nullptr, [&] { Call("rollback_sync_on_frame", {}); }},
        {"start in draw", nullptr, [&] { Call("rollback_start_game", {}); }},
    };
    for (const Rbk13Scene& scene : scenes) {
        SCOPED_TRACE(scene.name);
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        s_rbk13Update = scene.update;
        s_rbk13Draw = scene.draw;
        g_RollbackRunnerSteps.update = Rbk13_Update;
        g_RollbackRunnerSteps.draw = Rbk13_Draw;
        once = 0;
        create(2);
        testing::internal::CaptureStderr();
        Frames(12);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err.find("Checksum for frame"), std::string::npos) << err;
        g_RollbackRunnerSteps.update = nullptr;
        g_RollbackRunnerSteps.draw = nullptr;
        Frames(3);
        if (g_RollbackSession == nullptr) continue;
        auto* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
        if (sync) {
            EXPECT_EQ(sync->Mismatches(), 0);
        }
        EXPECT_TRUE(g_Rollback.running);
        EXPECT_EQ(g_RollbackInputs.players, g_Rollback.players);
        EXPECT_EQ(g_Rollback.playerInfo.size(), static_cast<size_t>(g_Rollback.players));
    }
}

// A frame that moves a managed rock by a count kept outside the game state
// runs differently the second time: the sync test reports each such frame
// and the game goes on; once the frames run the same way again, nothing more
// is reported.
TEST_F(RbkCheck13Calls, ASyncTestOverFramesThatDifferReportsThemAndGoesOn)
{
    ConsoleCapture quiet;
    CInstance* rock = Command_Create(1, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(rock, nullptr);
    const int32_t rockId = rock->m_id;
    int32_t outside = 0;
    s_rbk13Update = [&] {
        CInstance* r = Instance_FindById(rockId);
        if (r) r->m_x = ++outside;
    };
    g_RollbackRunnerSteps.update = Rbk13_Update;
    Call("rollback_create_game", {testval::Num(2)});
    testing::internal::CaptureStderr();
    Frames(10);
    std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(g_RollbackSession, nullptr);
    auto* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
    ASSERT_NE(sync, nullptr);
    EXPECT_NE(err.find("Checksum for frame"), std::string::npos) << err;
    const int32_t reported = sync->Mismatches();
    EXPECT_GT(reported, 0);
    EXPECT_TRUE(g_Rollback.running);
    const int64_t frame = g_Rollback.currentFrame;
    EXPECT_GT(frame, 5);

    s_rbk13Update = [&] {
        CInstance* r = Instance_FindById(rockId);
        if (r) r->m_x += 1;
    };
    testing::internal::CaptureStderr();
    Frames(10);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(sync->Mismatches(), reported) << err;
    EXPECT_EQ(g_Rollback.currentFrame, frame + 10);
    CInstance* r = Instance_FindById(rockId);
    ASSERT_NE(r, nullptr);
}

// Gamepad entries of a game played without any pad read as a pad at rest:
// the sticks centred (0), the triggers and buttons up, through the packed
// input of a sync test as through a single-player game.
TEST_F(RbkCheck13Calls, PadEntriesWithoutAPadReadAtRest)
{
    ConsoleCapture quiet;
    ASSERT_EQ(Gamepad_Count(), 0);
    struct Row {
        const char* label;
        int32_t constant;
    };
    const Row rows[] = {{"stick_h", 32785}, {"stick_v", 32786}, {"right_h", 32787}, {"right_v", 32788},
                        {"trigger", 32775}, {"shoulder", 32773}, {"face", 32769}};
    for (const bool sync : {true, false}) {
        SCOPED_TRACE(sync ? "sync test" : "single player");
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        RValue definition;
        RValue_InitUndefined(&definition);
        ZBObjectBase* d = RValue_SetNewStruct(&definition);
        for (const Row& r : rows) d->AddReal(r.label, r.constant, PROP_DEFAULT);
        EXPECT_EQ(Call("rollback_define_input", {definition}), "");
        RValue_Release(&definition);
        Call("rollback_create_game", {testval::Num(1), testval::Bool(sync)});
        Frames(3);
        ASSERT_TRUE(g_Rollback.running);
        RValue input = CallBuiltin("rollback_get_input", {testval::Num(0)});
        ASSERT_EQ(KindOf(&input), VALUE_STRUCT);
        for (const Row& r : rows) {
            const RValue* v = input.pObj->FindValue(r.label);
            ASSERT_NE(v, nullptr) << r.label;
            EXPECT_EQ(RValue_ToReal(v), 0.0) << r.label;
        }
        RValue_Release(&input);
    }
}

// The mouse's window coordinates past the window's edges (a drag held
// outside it) read as the nearest coordinate the entry holds.
TEST_F(RbkCheck13Calls, WindowCoordinatesPastTheEdgesReadAtTheEdge)
{
    ConsoleCapture quiet;
    RValue definition;
    RValue_InitUndefined(&definition);
    ZBObjectBase* d = RValue_SetNewStruct(&definition);
    d->AddReal("mx", 40962, PROP_DEFAULT);
    d->AddReal("my", 40963, PROP_DEFAULT);
    EXPECT_EQ(Call("rollback_define_input", {definition}), "");
    RValue_Release(&definition);
    Call("rollback_create_game", {testval::Num(1)});
    const struct {
        int32_t x, y;
        double readX, readY;
    } cases[] = {{-5, 20000, 0, 16383}, {-100000, -1, 0, 0}, {640, 480, 640, 480}, {16383, 16384, 16383, 16383}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        IO_Frame().mouseX = c.x;
        IO_Frame().mouseY = c.y;
        Frames(2);
        ASSERT_TRUE(g_Rollback.running);
        RValue input = CallBuiltin("rollback_get_input", {testval::Num(0)});
        ASSERT_EQ(KindOf(&input), VALUE_STRUCT);
        EXPECT_EQ(RValue_ToReal(input.pObj->FindValue("mx")), c.readX);
        EXPECT_EQ(RValue_ToReal(input.pObj->FindValue("my")), c.readY);
        RValue_Release(&input);
    }
    IO_Frame().mouseX = IO_Frame().mouseY = 0;
}

// Two games started one after the other from one frame's update: the
// first backend is gone before the second new one is made, which may take
// its place in memory (as an allocator that reuses at once gives it; the
// sanitizer's holds freed memory back). The frame is still not the newest
// game's: that game starts on a frame of its own, its first.
TEST_F(RbkCheck13Calls, TwoGamesStartedInOneUpdateLeaveTheFrameToTheOldOne)
{
    ConsoleCapture quiet;
    bool started = false;
    s_rbk13Update = [&] {
        if (started || g_Rollback.currentFrame != 2) return;
        started = true;
        Call("rollback_create_game", {testval::Num(3)});
        Call("rollback_create_game", {testval::Num(2)});
    };
    g_RollbackRunnerSteps.update = Rbk13_Update;
    for (int32_t round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        started = false;
        Call("rollback_create_game", {testval::Num(2)});
        Frames(4);
        ASSERT_TRUE(started);
        ASSERT_NE(g_RollbackSession, nullptr);
        auto* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
        ASSERT_NE(sync, nullptr);
        EXPECT_EQ(g_Rollback.players, 2);
        // The frame of the creates ran no frame of the new game; the frames
        // after it started the new game afresh.
        EXPECT_EQ(sync->Mismatches(), 0);
        EXPECT_EQ(g_Rollback.currentFrame, sync->SyncState().frameCount);
        EXPECT_LE(g_Rollback.currentFrame, 1);
        Call("rollback_leave_game", {});
        Frames(1);
    }
}

// A rock that starts a timeline of its own in frame 3 and moves it on each
// frame after: deterministic code, whose frames run again the same. Each
// frame before 3 saved the rock without a path and timeline record: loading
// such a frame takes the record away again, the timeline's position with it.
TEST_F(RbkCheck13Calls, ALoadOfAFrameBeforeATimelineStartedTakesItAway)
{
    ConsoleCapture quiet;
    CInstance* rock = Command_Create(1, 0, 0, 0, nullptr, nullptr);
    ASSERT_NE(rock, nullptr);
    const int32_t rockId = rock->m_id;
    s_rbk13Update = [rockId] {
        CInstance* r = Instance_FindById(rockId);
        if (r == nullptr || g_Rollback.currentFrame < 3) return;
        if (g_Rollback.currentFrame == 3) r->SetTimelineSpeed(1);
        r->SetTimelinePosition(r->PathTimeline()->timelinePosition + r->PathTimeline()->timelineSpeed);
    };
    g_RollbackRunnerSteps.update = Rbk13_Update;
    Call("rollback_create_game", {testval::Num(1)});
    testing::internal::CaptureStderr();
    Frames(10);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_NE(g_RollbackSession, nullptr);
    auto* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(err.find("Checksum for frame"), std::string::npos) << err;
    EXPECT_EQ(sync->Mismatches(), 0);
    rock = Instance_FindById(rockId);
    ASSERT_NE(rock, nullptr);
    ASSERT_NE(rock->m_pathTimeline, nullptr);
    EXPECT_EQ(rock->m_pathTimeline->timelinePosition, static_cast<float>(g_Rollback.currentFrame - 3));
}

std::function<void()> s_rbk13OnStart, s_rbk13OnShip;
int32_t s_rbk13ShipCreates = 0;

struct RbkCheck13Events : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        objtest::ObjectDef ship{"ship",
                                -1,
                                {{EVENT_CREATE, 0, [](CInstance*, CInstance*) {
                                      ++s_rbk13ShipCreates;
                                      if (s_rbk13OnShip) s_rbk13OnShip();
                                  }}}};
        objtest::ObjectDef watcher{"watcher",
                                   -1,
                                   {{EVENT_OTHER, 77, [](CInstance*, CInstance*) {
                                         if (s_rbk13OnStart) s_rbk13OnStart();
                                     }}}};
        ASSERT_TRUE(objtest::LoadGame({ship, objtest::ObjectDef{"rock"}, objtest::ObjectDef{"loose"}, watcher}));
        Object_FindByIndex(0)->m_flags |= OBJECT_MANAGED;
        Object_FindByIndex(1)->m_flags |= OBJECT_MANAGED;
        Layer_CreateInRoom(room, 0, "Instances");
        Create(3);
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        Call("rollback_define_player", {testval::Num(0)});
        s_rbk13ShipCreates = 0;
    }
    void TearDown() override
    {
        s_rbk13OnStart = s_rbk13OnShip = nullptr;
        s_rbk13Update = nullptr;
        GameTest::TearDown();
    }
};

// A game left from its start event, from the Create event of its first
// player object, from the code of the room a frame changes to, or from the
// start event of that room: no player object is made for it after the leave,
// no frame of it runs, and the next frame ends it.
TEST_F(RbkCheck13Events, AGameLeftFromItsStartOrItsNewRoomMakesNoPlayers)
{
    ConsoleCapture quiet;
    enum Where { kFirstStart, kShipCreate, kRoomCode, kRoomStart };
    for (const Where where : {kFirstStart, kShipCreate, kRoomCode, kRoomStart}) {
        SCOPED_TRACE(where);
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
        Call("rollback_define_player", {testval::Num(0)});
        int32_t updates = 0, createsAtLeave = -1, updatesAtLeave = -1;
        auto leave = [&] {
            if (createsAtLeave >= 0) return;
            createsAtLeave = s_rbk13ShipCreates;
            updatesAtLeave = updates;
            Call("rollback_leave_game", {});
        };
        s_rbk13Update = [&] {
            ++updates;
            if (g_Rollback.currentFrame == 2) g_RoomSwitchCode = 1;
        };
        g_RollbackRunnerSteps.update = Rbk13_Update;
        static std::function<void()> roomCode;
        roomCode = [&] {
            if (where == kRoomCode) leave();
        };
        g_RollbackRunnerSteps.roomSwitch = [] {
            g_RoomSwitchCode = ROOM_SWITCH_NONE;
            roomCode();
            return false;
        };
        s_rbk13OnShip = [&] {
            if (where == kShipCreate) leave();
        };
        bool first = true;
        s_rbk13OnStart = [&] {
            if (where == kFirstStart || (where == kRoomStart && !first)) leave();
            first = false;
        };
        Call("rollback_create_game", {testval::Num(2)});
        for (int32_t f = 0; f < 6; ++f) Rollback_FrameHook();
        ASSERT_GE(createsAtLeave, 0) << "the game was left";
        EXPECT_EQ(s_rbk13ShipCreates, createsAtLeave) << "no player object after the leave";
        EXPECT_EQ(updates, updatesAtLeave) << "no frame after the leave";
        EXPECT_EQ(g_RollbackSession, nullptr);
        EXPECT_FALSE(g_Rollback.running);
        g_RollbackRunnerSteps.roomSwitch = nullptr;
        roomCode = nullptr;
        s_rbk13OnStart = s_rbk13OnShip = nullptr;
        s_rbk13ShipCreates = 0;
    }
}

}  // namespace
