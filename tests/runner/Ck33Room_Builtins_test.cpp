// The room built-ins as game code calls them in a game the runner runs:
// rooms made from other rooms at run time and the rooms they were made from.
// Object events run one test function that logs them and does what the test
// asks.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "core/Code_Link.h"
#include "core/IBuffer.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "runner/Run_Main.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_State.h"

namespace {

using testval::Num;

// What an event does after it is logged: self, event type, sub-kind.
std::function<void(CInstance*, int32_t, int32_t)> g_ck33RoomAct;
// One line per event run: "<type>:<sub>:<self id>".
std::vector<std::string> g_ck33RoomLog;

void Ck33Room_Event(CInstance* self, CInstance*)
{
    g_ck33RoomLog.push_back(std::to_string(g_CurrentEventType) + ":" + std::to_string(g_CurrentEventNumber) + ":" +
                            std::to_string(self->m_id));
    if (g_ck33RoomAct) g_ck33RoomAct(self, g_CurrentEventType, g_CurrentEventNumber);
}

constexpr EventRowKind kCk33RoomEvents[] = {
    {EVENT_CREATE, 0},
    {EVENT_CLEANUP, 0},
    {EVENT_STEP, 0},
    {EVENT_OTHER, OTHER_ROOM_START},
    {EVENT_OTHER, OTHER_ROOM_END},
    {EVENT_OTHER, OTHER_GAME_START},
    {EVENT_OTHER, OTHER_GAME_END},
};
// Object 0, object 1, and object 2, the persistent one.
constexpr const char* kCk33RoomObjects[] = {"obj_ck33room_a", "obj_ck33room_b", "obj_ck33room_keep"};

std::vector<std::string>& Ck33Room_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCk33RoomObjects, kCk33RoomEvents);
    return names;
}

// Three rooms of version-2 data, each with an instance layer "Field":
// room 0 holds 100001 (a), 100002 (b) and 100003 (keep); room 1 holds
// 100011 (a); room 2, persistent, holds 100021 (b).
struct Ck33RoomGame : RunnerEventGameTest {
    void SetUp() override
    {
        g_ck33RoomLog.clear();
        g_ck33RoomAct = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck33room"));
        PackGame g = EventGame_Make("Ck33Room", 320, 240, 3, Ck33Room_RowNames());
        EventGame_AddObjects(g, kCk33RoomObjects, kCk33RoomEvents, kCk33RoomObjects[2]);
        g.rooms = {
            EventGame_Room("ck33room_r0", 320, 240, {{10, 20, 0, 100001}, {30, 40, 1, 100002}, {50, 60, 2, 100003}}),
            EventGame_Room("ck33room_r1", 320, 240, {{10, 20, 0, 100011}}),
            EventGame_Room("ck33room_r2", 320, 240, {{10, 20, 1, 100021}})};
        g.rooms[2]->persistent = true;
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck33Room_RowNames, Ck33Room_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        g_ck33RoomLog.clear();
    }
    void TearDown() override
    {
        g_ck33RoomAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
    // A built-in's result as a number (a reference by its index), -999 for none.
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        double v = -999;
        if (KindOf(&r) == VALUE_REF) v = static_cast<int32_t>(r.bits);
        else if (KindOf(&r) != VALUE_UNDEFINED) v = RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    // Asks for the room and runs the frame that goes there.
    static void GoTo(double room)
    {
        Real("room_goto", {Num(room)});
        ASSERT_TRUE(Run_Step());
        ASSERT_EQ(g_RunState.roomIndex, static_cast<int32_t>(room));
    }
    // Where view 0 of the running room looks from.
    static std::pair<double, double> ViewPosition()
    {
        const double camera = Real("view_get_camera", {Num(0)});
        return {Real("camera_get_view_x", {Num(camera)}), Real("camera_get_view_y", {Num(camera)})};
    }
};

}  // namespace

namespace {

// A room duplicated or assigned from another had the other's view cameras:
// a camera set up for the new room (room_get_camera, then camera_set_view_pos)
// moved the first room's view too, and the other way round. Each has cameras
// of its own now, set up as the source's were.
struct Ck33RoomCopyCameras : Ck33RoomGame, testing::WithParamInterface<bool> {};

TEST_P(Ck33RoomCopyCameras, TheNewRoomsViewCamerasAreItsOwn)
{
    const bool assign = GetParam();
    Real("camera_set_view_pos", {Num(Real("room_get_camera", {Num(0), Num(0)})), Num(7), Num(9)});
    double made = 1;
    if (assign) Real("room_assign", {Num(1), Num(0)});
    else made = Real("room_duplicate", {Num(0)});
    const double madeCamera = Real("room_get_camera", {Num(made), Num(0)});
    ASSERT_GE(madeCamera, 0);
    EXPECT_NE(madeCamera, Real("room_get_camera", {Num(0), Num(0)}));
    EXPECT_EQ(Real("camera_get_view_x", {Num(madeCamera)}), 7);  // set up as the source's
    Real("camera_set_view_pos", {Num(madeCamera), Num(100), Num(50)});

    ASSERT_NO_FATAL_FAILURE(GoTo(made));
    EXPECT_EQ(ViewPosition(), std::make_pair(100.0, 50.0));
    ASSERT_NO_FATAL_FAILURE(GoTo(0));
    EXPECT_EQ(ViewPosition(), std::make_pair(7.0, 9.0));
    // Rooms ended since: the new room's camera is there still.
    ASSERT_NO_FATAL_FAILURE(GoTo(made));
    EXPECT_EQ(ViewPosition(), std::make_pair(100.0, 50.0));
    EXPECT_EQ(Real("camera_get_view_x", {Num(madeCamera)}), 100);
}

INSTANTIATE_TEST_SUITE_P(Rooms, Ck33RoomCopyCameras, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "Assigned" : "Duplicated");
});

}  // namespace

namespace {

// What is wrong with the rooms, "" when nothing: the running room's
// instances against the id map, and view cameras two room assets share. A
// room made after the save a load brings back is passed over: the load puts
// back the cameras of the save, and the ids of that room's cameras are free
// again (the assets are no part of a saved game).
std::string Ck33Room_Fault(const std::set<int32_t>& madeAfterLoadedSave)
{
    if (g_RunRoom == nullptr) return "no room runs";
    std::map<int32_t, int32_t> seen;
    int32_t live = 0;
    for (const RoomInstanceList* list : {&g_RunRoom->m_active, &g_RunRoom->m_inactive})
        for (CInstance* i = list->first; i; i = i->m_roomNext) {
            if (i->m_instanceFlags & INSTANCE_DESTROYED) continue;
            const std::string id = std::to_string(i->m_id);
            if (++seen[i->m_id] > 1) return "two instances of id " + id;
            if (Instance_FindById(i->m_id) != i) return "the id map misses " + id;
            ++live;
        }
    if (Instance_IdMapCount() != live)
        return "the id map holds " + std::to_string(Instance_IdMapCount()) + " instances, the room " +
               std::to_string(live);
    std::map<int32_t, int32_t> owner;
    for (int32_t r = 0; r < Room_Count(); ++r)
        for (const RoomView& v : Room_Get(r)->m_views)
            if (madeAfterLoadedSave.count(r) == 0)
                if (v.cameraId != -1 && !owner.emplace(v.cameraId, r).second)
                    return "rooms " + std::to_string(owner[v.cameraId]) + " and " + std::to_string(r) +
                           " share camera " + std::to_string(v.cameraId);
    return "";
}

// Seeded runs of the room built-ins (rooms added, duplicated, assigned,
// edited and cleared, made persistent or not, gone to and restarted; the game
// restarted, saved and loaded) among instances made, destroyed, deactivated
// and made persistent, each step followed by a check of the rooms.
TEST_F(Ck33RoomGame, SeededRoomEditsKeepTheRunningRoomAndTheRoomCamerasSound)
{
    // Rooms duplicated or assigned since the last save, and those a load
    // left with the cameras of a save older than they are.
    std::set<int32_t> madeSinceSave, madeAfterLoadedSave;
    for (uint32_t seed = 1; seed <= 12; ++seed) {
        std::mt19937 rng(seed);
        int32_t buffer = -1;
        std::string played;
        for (int32_t step = 0; step < 100; ++step) {
            std::vector<int32_t> ids;
            for (const RoomInstanceList* list : {&g_RunRoom->m_active, &g_RunRoom->m_inactive})
                for (const CInstance* i = list->first; i; i = i->m_roomNext) ids.push_back(i->m_id);
            const int32_t pick = ids.empty() ? 100001 : ids[rng() % ids.size()];
            CInstance* const picked = Instance_FindById(pick);
            const int32_t rooms = Room_Count();
            const int32_t room = static_cast<int32_t>(rng() % rooms);
            const uint32_t op = rng() % 17;
            played += std::to_string(op) + ":" + std::to_string(room) + ":" + std::to_string(pick) + " ";
            // A built-in refusing what is gone raises a script error: game code would go on.
            try {
                switch (op) {
                case 0:
                    Real("instance_create_depth", {Num(rng() % 100), Num(rng() % 100), Num(0), Num(rng() % 3)});
                    break;
                case 1: Real("instance_destroy", {Num(pick)}); break;
                case 2: Real("instance_deactivate_object", {Num(pick)}); break;
                case 3: Real("instance_activate_all", {}); break;
                case 4: Real("room_goto", {Num(room)}); break;
                case 5:
                    if (buffer < 0) buffer = static_cast<int32_t>(Real("buffer_create", {Num(16), Num(1), Num(1)}));
                    Real("buffer_seek", {Num(buffer), Num(0), Num(0)});
                    Real("game_save_buffer", {Num(buffer)});
                    madeSinceSave.clear();
                    break;
                case 6:
                    if (buffer >= 0) Real("game_load_buffer", {Num(buffer)});
                    if (buffer >= 0) madeAfterLoadedSave.insert(madeSinceSave.begin(), madeSinceSave.end());
                    break;
                case 7: Real("room_instance_add", {Num(room), Num(1), Num(2), Num(rng() % 3)}); break;
                case 8:
                    if (picked) {
                        RValue on;
                        RValue_InitReal(&on, 1);
                        Variable_SetBuiltIn(picked, Variable_BuiltIn_Find("persistent"), NO_ARRAY_INDEX, &on);
                    }
                    break;
                case 9: Real("room_restart", {}); break;
                case 10:
                    if (rng() % 6 == 0) Real("game_restart", {});
                    break;
                case 11:
                    if (rooms < 12) {
                        const int32_t made = static_cast<int32_t>(Real("room_duplicate", {Num(room)}));
                        madeSinceSave.insert(made);
                        madeAfterLoadedSave.erase(made);
                    }
                    break;
                case 12: {
                    const int32_t source = static_cast<int32_t>(rng() % rooms);
                    Real("room_assign", {Num(room), Num(source)});
                    if (room != source) {
                        madeSinceSave.insert(room);
                        madeAfterLoadedSave.erase(room);
                    }
                    break;
                }
                case 13:
                    if (rooms < 12) Real("room_add", {});
                    break;
                case 14: Real("room_set_persistent", {Num(room), Num(rng() % 2)}); break;
                case 15: {
                    RValue flag;
                    RValue_InitReal(&flag, rng() % 2);
                    Variable_SetBuiltIn(nullptr, Variable_BuiltIn_Find("room_persistent"), NO_ARRAY_INDEX, &flag);
                    break;
                }
                case 16: Real("room_instance_clear", {Num(room)}); break;
                }
            } catch (const ZBTXSException&) {
            }
            ASSERT_TRUE(Run_Step());
            ASSERT_EQ(Ck33Room_Fault(madeAfterLoadedSave), "")
                << "seed " << seed << ", step " << step << ", after " << played;
        }
        if (buffer >= 0) Real("buffer_delete", {Num(buffer)});
        Real("game_restart", {});
        ASSERT_TRUE(Run_Step());
    }
}

// A saved game's transition kind (a save of another runner may hold one) is
// put back by the load and cleared by the next room change.
TEST_F(Ck33RoomGame, ARoomChangeClearsTheTransitionKindALoadPutBack)
{
    const double buffer = Real("buffer_create", {Num(16), Num(1), Num(1)});
    Real("game_save_buffer", {Num(buffer)});
    // The rows: marker, game id, room, room change, then the transition kind.
    Real("buffer_poke", {Num(buffer), Num(16), Num(buffer_s32), Num(3)});
    Real("game_load_buffer", {Num(buffer)});
    ASSERT_TRUE(Run_Step());
    const auto kind = [] {
        RValue v;
        RValue_InitUndefined(&v);
        Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find("transition_kind"), NO_ARRAY_INDEX, &v);
        const double d = RValue_AsReal(&v);
        RValue_Release(&v);
        return d;
    };
    ASSERT_EQ(kind(), 3);
    GoTo(1);
    EXPECT_EQ(kind(), 0);
    Real("buffer_delete", {Num(buffer)});
}

}  // namespace
