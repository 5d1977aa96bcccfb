// A packed game of rooms with layers, run frame by frame: the order of the
// creation events and the creation codes when a room of the data, an added
// room and a duplicate start, and a persistent room edited through the
// target room while it is left, whose instances come back on the layers and
// depths the edits gave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Array.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "runner/Run_State.h"

namespace Ck38Room {

using testval::Num;
using testval::Str;

const char* const kCk38Objects[] = {"ck38_a", "ck38_b"};
const EventRowKind kCk38Events[] = {{EVENT_CREATE, 0}, {EVENT_STEP, STEP_NORMAL}};
// Code rows after the object events: an instance's and a room's creation code.
constexpr int32_t kCk38InstanceCode = 4, kCk38RoomCode = 5;

std::vector<std::string>& Ck38_Rows()
{
    static std::vector<std::string> rows = [] {
        std::vector<std::string> r = EventRows_Names(kCk38Objects, kCk38Events);
        r.push_back("ck38_instance_code");
        r.push_back("ck38_room_code");
        return r;
    }();
    return rows;
}

std::vector<std::string>& Ck38_Log()
{
    static std::vector<std::string> log;
    return log;
}

void Ck38_Event(CInstance* self, CInstance*)
{
    if (g_CurrentEventType == EVENT_CREATE) Ck38_Log().push_back("create:" + std::to_string(self->m_id));
}
void Ck38_InstanceCode(CInstance* self, CInstance*) { Ck38_Log().push_back("code:" + std::to_string(self->m_id)); }
void Ck38_RoomCode(CInstance*, CInstance*) { Ck38_Log().push_back("room code"); }

void Ck38_Link(CompiledCodeLink* link)
{
    static std::vector<CompiledFunctionEntry> rows;
    static FunctionRef* functionRefs[] = {nullptr};
    static VariableRef* variableRefs[] = {nullptr};
    if (rows.empty())
        for (size_t k = 0; k < Ck38_Rows().size(); ++k) {
            void (*f)(CInstance*, CInstance*) = k == kCk38InstanceCode ? Ck38_InstanceCode
                                                : k == kCk38RoomCode   ? Ck38_RoomCode
                                                                       : Ck38_Event;
            rows.push_back({Ck38_Rows()[k].c_str(), reinterpret_cast<TCompiledFunction>(f), nullptr});
        }
    link->functionCount = static_cast<int32_t>(rows.size());
    link->functions = rows.data();
    link->functionRefs = functionRefs;
    link->variableRefs = variableRefs;
    link->stackTraceHead = &g_StackTraceHead;
}

double Ck38_Call(const char* name, std::vector<RValue> args) { return CallBuiltinResult(name, std::move(args)); }

std::string Ck38_Joined()
{
    std::string s;
    for (const std::string& e : Ck38_Log()) s += (s.empty() ? "" : " ") + e;
    Ck38_Log().clear();
    return s;
}

// "layer id:instance id ..." for each instance element of the running room,
// layers in their order, elements in list order ("-" for none held).
std::string Ck38_Layers()
{
    std::string s;
    for (const CLayer* l = g_RunRoom->m_layers.first; l; l = l->m_next) {
        s += (s.empty() ? "" : " | ") + std::to_string(l->m_id) + "@" + std::to_string(l->m_depth) + ":";
        for (const CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
            if (e->m_type != eLayerElementType_Instance) continue;
            const CInstance* i = static_cast<const CLayerInstanceElement*>(e)->m_instance;
            s += " " + (i ? std::to_string(i->m_id) : std::string("-"));
        }
    }
    return s;
}

struct Ck38RoomData : RunnerEventGameTest {
    void SetUp() override
    {
        MakeFolder("ck38room");
        Ck38_Log().clear();
        PackGame g = EventGame_Make("Ck38Room", 320, 240, 2, Ck38_Rows());
        EventGame_AddObjects(g, kCk38Objects, kCk38Events);
        // Room 0, persistent: 100001 (with a creation code) and 100002 on
        // "Field" at depth 0, 100003 on the hidden "Hidden" at depth 50.
        PackRoom first =
            EventGame_Room("room_ck38_first", 320, 240, {{10, 10, 0, 100001, kCk38InstanceCode}, {30, 10, 1, 100002}});
        first.persistent = true;
        first.creationCode = kCk38RoomCode;
        PackLayer hidden;
        hidden.name = "Hidden";
        hidden.id = 2;
        hidden.type = 2;
        hidden.depth = 50;
        hidden.visible = false;
        hidden.instanceIds = {100003};
        first.layers.push_back(hidden);
        first.instances.push_back({50, 50, 0, 100003});
        // Room 1: 100010 and 100011 on its "Field".
        PackRoom second = EventGame_Room("room_ck38_second", 200, 100, {{1, 1, 0, 100010}, {3, 3, 1, 100011}});
        g.rooms = {first, second};
        WriteGame(g, Ck38_Link);
        Begin();
    }
};

TEST_F(Ck38RoomData, CreationEventsAndCodesRunInOrderInDataAddedAndDuplicatedRooms)
{
    Step(1);
    // Each instance's Create, then its creation code, in record order; the
    // room's creation code after all of them.
    EXPECT_EQ(Ck38_Joined(), "create:100001 code:100001 create:100002 create:100003 room code");
    const double added = Ck38_Call("room_add", {});
    const double placed = Ck38_Call("room_instance_add", {Num(added), Num(5.9), Num(6.2), Num(1)});
    const double copy = Ck38_Call("room_duplicate", {Num(0)});
    // Added to the duplicate only: the room it copied keeps its own list.
    const double extra = Ck38_Call("room_instance_add", {Num(copy), Num(0), Num(0), Num(0)});
    Ck38_Call("room_goto", {Num(added)});
    Step(1);
    ASSERT_EQ(g_RunState.roomIndex, static_cast<int32_t>(added));
    EXPECT_EQ(Ck38_Joined(), "create:" + std::to_string(static_cast<int32_t>(placed)));
    EXPECT_EQ(Ck38_Call("variable_instance_get", {Num(placed), Str("x")}), 5);
    EXPECT_EQ(Ck38_Call("variable_instance_get", {Num(placed), Str("y")}), 6);
    // A room of no layers puts it on a layer made at its depth.
    EXPECT_EQ(Ck38_Layers(), std::to_string(g_RunRoom->m_layers.first ? g_RunRoom->m_layers.first->m_id : -1) +
                                 "@0: " + std::to_string(static_cast<int32_t>(placed)));
    Ck38_Call("room_goto", {Num(copy)});
    Step(1);
    EXPECT_EQ(Ck38_Joined(), "create:100001 code:100001 create:100002 create:100003 create:" +
                                 std::to_string(static_cast<int32_t>(extra)) + " room code");
    // The room it copied keeps its own list of instances.
    Ck38_Call("room_goto", {Num(1)});
    Step(1);
    EXPECT_EQ(Ck38_Joined(), "create:100010 create:100011");
    EXPECT_EQ(Ck38_Call("instance_exists", {Num(extra)}), 0);
}

TEST_F(Ck38RoomData, PersistentRoomEditedWhileLeftComesBackAsEdited)
{
    Step(1);
    Ck38_Call("instance_deactivate_layer", {Num(1)});
    Step(1);
    Ck38_Call("room_goto", {Num(1)});
    Step(1);
    Ck38_Call("layer_set_target_room", {Num(0)});
    // The left room's elements still name their instances.
    std::vector<double> ids;
    RValue all = CallBuiltin("layer_get_all_elements", {Num(1)});
    ASSERT_EQ(KindOf(&all), VALUE_ARRAY);
    for (int32_t q = 0; q < all.pRefArray->length; ++q)
        ids.push_back(Ck38_Call("layer_instance_get_instance", {Num(all.pRefArray->items[q].val)}));
    RValue_Release(&all);
    EXPECT_EQ(ids, (std::vector<double>{100001, 100002}));
    Ck38_Call("layer_add_instance", {Str("Hidden"), Num(100001)});
    Ck38_Call("layer_depth", {Num(1), Num(-40)});
    // No instance is held while the room is left: nothing to activate.
    Ck38_Call("instance_activate_layer", {Num(1)});
    Ck38_Call("layer_reset_target_room", {});
    Ck38_Log().clear();
    Ck38_Call("room_goto", {Num(0)});
    Step(1);
    EXPECT_EQ(Ck38_Joined(), "") << "a persistent room's instances are not made again";
    EXPECT_EQ(g_RunRoom->m_inactive.count, 2);
    EXPECT_EQ(Ck38_Call("layer_has_instance", {Num(2), Num(100001)}), 1);
    EXPECT_EQ(Ck38_Call("variable_instance_get", {Num(100001), Str("depth")}), 50);
    EXPECT_EQ(Ck38_Call("variable_instance_get", {Num(100002), Str("depth")}), -40);
    Ck38_Call("instance_activate_layer", {Num(2)});
    Ck38_Call("instance_activate_layer", {Num(1)});
    Step(1);
    EXPECT_EQ(g_RunRoom->m_inactive.count, 0);
    EXPECT_EQ(Ck38_Layers(), "1@-40: 100002 | 2@50: 100001 100003");
}

}  // namespace Ck38Room
