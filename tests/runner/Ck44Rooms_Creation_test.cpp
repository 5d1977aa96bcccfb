// The creation pass of a room start in a game the runner runs on a virtual
// clock: every instance the room's data places gets its PreCreate, Create and
// creation code once, also when the data places one id twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "runner/Run_Main.h"
#include "runner/Run_State.h"

namespace Ck44Rooms {

using testval::Num;

constexpr EventRowKind kCreationEvents[] = {{EVENT_PRECREATE, 0}, {EVENT_CREATE, 0}};
constexpr const char* kCreationObjects[] = {"obj_ck44rooms"};
// The code row after the events': the instances' creation code.
constexpr const char* kCreationCodeRow = "txs_RoomCC_ck44rooms";
constexpr int32_t kShared = 100001, kOther = 100002, kNext = 100010;

// "<x>:<what>" per event and creation code run, each instance told by its x.
std::vector<std::string> g_creationLog;
// What an event does besides logging itself: self, event type.
std::function<void(CInstance*, int32_t)> g_creationAct;

void CreationEvent(CInstance* self, CInstance*)
{
    const char* what = g_CurrentEventType == EVENT_PRECREATE ? "precreate" : "create";
    g_creationLog.push_back(std::to_string(int(self->m_x)) + ":" + what);
    if (g_creationAct) g_creationAct(self, g_CurrentEventType);
}

void CreationCode(CInstance* self, CInstance*) { g_creationLog.push_back(std::to_string(int(self->m_x)) + ":code"); }

std::vector<std::string>& CreationRowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCreationObjects, kCreationEvents);
    return names;
}

void CreationLink(CompiledCodeLink* link)
{
    static std::vector<CompiledFunctionEntry> rows;
    static FunctionRef* functionRefs[] = {nullptr};
    static VariableRef* variableRefs[] = {nullptr};
    if (rows.empty()) {
        for (const std::string& n : CreationRowNames())
            rows.push_back({n.c_str(), reinterpret_cast<TCompiledFunction>(CreationEvent), nullptr});
        rows.push_back({kCreationCodeRow, reinterpret_cast<TCompiledFunction>(CreationCode), nullptr});
    }
    link->functionCount = static_cast<int32_t>(rows.size());
    link->functions = rows.data();
    link->functionRefs = functionRefs;
    link->variableRefs = variableRefs;
    link->stackTraceHead = &g_StackTraceHead;
}

size_t CreationTimes(const std::string& what)
{
    size_t n = 0;
    for (const std::string& e : g_creationLog) n += e == what;
    return n;
}

std::string CreationJoined()
{
    std::string s;
    for (const std::string& e : g_creationLog) s += e + " ";
    return s;
}

// Room 0 holds the records the test gives, each with the creation code; room
// 1 one instance of its own.
struct Ck44RoomsCreation : RunnerEventGameTest {
    void StartWith(std::vector<PackRoomInstance> firstRoom, std::function<void(CInstance*, int32_t)> act = nullptr,
                   bool persistentObject = false)
    {
        g_creationAct = std::move(act);
        g_creationLog.clear();
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck44rooms"));
        std::vector<std::string> rows = CreationRowNames();
        rows.push_back(kCreationCodeRow);
        PackGame g = EventGame_Make("Ck44Rooms", 320, 240, 2, rows);
        EventGame_AddObjects(g, kCreationObjects, kCreationEvents, persistentObject ? kCreationObjects[0] : nullptr);
        const int32_t code = static_cast<int32_t>(CreationRowNames().size());
        for (PackRoomInstance& i : firstRoom) i.creationCode = code;
        g.rooms = {EventGame_Room("ck44rooms_r0", 320, 240, std::move(firstRoom)),
                   EventGame_Room("ck44rooms_r1", 320, 240, {{70, 80, 0, kNext}})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, CreationLink));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    void TearDown() override
    {
        g_creationAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
};

// Two records of one id (only a damaged file has them) make two instances;
// each gets its PreCreate, Create and creation code once, in record order.
TEST_F(Ck44RoomsCreation, EachInstanceOfASharedIdHasItsCreationOnce)
{
    ASSERT_NO_FATAL_FAILURE(StartWith({{10, 20, 0, kShared}, {30, 40, 0, kShared}, {50, 60, 0, kOther}}));
    for (const char* x : {"10", "30", "50"})
        for (const char* what : {":precreate", ":create", ":code"})
            EXPECT_EQ(CreationTimes(std::string(x) + what), 1u) << x << what << " in " << CreationJoined();
    const std::vector<std::string> order = {"10:precreate", "10:create", "10:code", "30:precreate", "30:create",
                                            "30:code",      "50:precreate", "50:create", "50:code"};
    EXPECT_EQ(g_creationLog, order) << CreationJoined();
    EXPECT_EQ(Real("instance_number", {Num(0)}), 3);
    // The room still goes with nothing of it left behind.
    Real("room_goto", {Num(1)});
    ASSERT_TRUE(Run_Step());
    EXPECT_EQ(g_RunState.roomIndex, 1);
    EXPECT_EQ(Instance_FindById(kShared), nullptr);
    EXPECT_EQ(Real("instance_number", {Num(0)}), 1);
}

// An instance a Create event destroys has no Create (nor creation code) of
// its own after that, also when it is the second record of a shared id.
TEST_F(Ck44RoomsCreation, AnInstanceDestroyedBeforeItsTurnHasNoCreation)
{
    const auto destroyLast = [](CInstance* self, int32_t type) {
        if (type != EVENT_CREATE || self->m_x != 10) return;
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (i->m_x == 50) Real("instance_destroy", {}, i);
    };
    ASSERT_NO_FATAL_FAILURE(StartWith({{10, 20, 0, kOther}, {30, 40, 0, kShared}, {50, 60, 0, kShared}}, destroyLast));
    const std::vector<std::string> order = {"10:precreate", "10:create", "10:code",
                                            "30:precreate", "30:create", "30:code"};
    EXPECT_EQ(g_creationLog, order) << CreationJoined();
    EXPECT_EQ(Real("instance_number", {Num(0)}), 2);
}

// Persistent instances of one id (a room's data placed it twice) travel on
// together: the next room holds both, each with its own state, and neither
// has a second Create there.
TEST_F(Ck44RoomsCreation, PersistentInstancesOfASharedIdBothTravel)
{
    ASSERT_NO_FATAL_FAILURE(StartWith({{10, 20, 0, kShared}, {30, 40, 0, kShared}}, nullptr, true));
    g_creationLog.clear();
    Real("room_goto", {Num(1)});
    ASSERT_TRUE(Run_Step());
    ASSERT_EQ(g_RunState.roomIndex, 1);
    // The room's own instance, and the two that came along.
    EXPECT_EQ(Real("instance_number", {Num(0)}), 3);
    std::vector<int> xs;
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) xs.push_back(int(i->m_x));
    std::sort(xs.begin(), xs.end());
    EXPECT_EQ(xs, (std::vector<int>{10, 30, 70}));
    // The layer's element for the id holds one of them; the other, which no
    // element can hold, is on no layer.
    CLayerElementBase* const* element = g_RunRoom->m_layers.instanceMap.FindValue(kShared);
    ASSERT_NE(element, nullptr);
    const CInstance* held = static_cast<const CLayerInstanceElement*>(*element)->m_instance;
    ASSERT_NE(held, nullptr);
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) {
        if (i->m_id != kShared) continue;
        const bool onLayer = (i->m_instanceFlags & INSTANCE_ON_LAYER) != 0;
        EXPECT_EQ(onLayer, i == held) << "instance at " << i->m_x;
        if (onLayer) EXPECT_NE(Room_FindLayer(g_RunRoom, i->m_layerId), nullptr);
        else EXPECT_EQ(i->m_layerId, -1) << "instance at " << i->m_x;
    }
    EXPECT_EQ(g_creationLog, (std::vector<std::string>{"70:precreate", "70:create"})) << CreationJoined();
}

}  // namespace Ck44Rooms
