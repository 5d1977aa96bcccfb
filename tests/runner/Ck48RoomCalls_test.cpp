// Room built-ins called from inside the events of a game the runner runs
// (Create, the steps, Draw, Room Start and End, Game Start and End, Destroy
// and CleanUp), among instances made, destroyed, deactivated and made
// persistent and games saved and loaded: after each frame the running room,
// the id map, the object types' lists and the layers agree.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "TestValues.h"
#include "core/Error.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "runner/Run_Main.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_State.h"

namespace {

using testval::Num;

// Runs random room, instance and save calls from inside a game's events and checks after each
// frame that the room's bookkeeping still agrees. The rows of both objects enter one callback,
// which forwards to this function; the test points it at the fixture's Act. Once Run_Step returns,
// Ck48RoomCalls_Fault compares the room's instance lists with the id map, the layers and the
// object lists, and gives the first mismatch as text. The function holds the fixture's address, so
// it is emptied before a game is torn down or set up.
std::function<void(CInstance*)> g_ck48RoomCallsAct;

void Ck48RoomCalls_Event(CInstance* self, CInstance*)
{
    if (g_ck48RoomCallsAct) g_ck48RoomCallsAct(self);
}

// EventRows_Names and EventGame_AddObjects must get this same array, so that the row names and the
// objects' events match.
constexpr EventRowKind kCk48RoomCallsEvents[] = {
    {EVENT_CREATE, 0},
    {EVENT_DESTROY, 0},
    {EVENT_CLEANUP, 0},
    {EVENT_STEP, STEP_BEGIN},
    {EVENT_STEP, 0},
    {EVENT_STEP, STEP_END},
    {EVENT_DRAW, 0},
    {EVENT_OTHER, OTHER_GAME_START},
    {EVENT_OTHER, OTHER_GAME_END},
    {EVENT_OTHER, OTHER_ROOM_START},
    {EVENT_OTHER, OTHER_ROOM_END},
};
// Object 0 plain, object 1 persistent.
constexpr const char* kCk48RoomCallsObjects[] = {"obj_ck48calls_plain", "obj_ck48calls_keep"};
// Must equal the length of the array above: the checks look up object types 0 and 1 by it.
constexpr int32_t kCk48RoomCallsObjectCount = 2;

std::vector<std::string>& Ck48RoomCalls_RowNames()
{
    static std::vector<std::string> names = EventRows_Names(kCk48RoomCallsObjects, kCk48RoomCallsEvents);
    return names;
}

// Compares addresses only and never reads through x, so a pointer to an instance already gone can
// be asked about. Deactivated instances count as in the room.
bool Ck48RoomCalls_InRoom(const CInstance* x)
{
    for (const RoomInstanceList* list : {&g_RunRoom->m_active, &g_RunRoom->m_inactive})
        for (const CInstance* i = list->first; i; i = i->m_roomNext)
            if (i == x) return true;
    return false;
}

// What is wrong with the running room, "" when nothing.
std::string Ck48RoomCalls_Fault()
{
    if (g_RunRoom == nullptr) return "no room runs";
    std::map<int32_t, int32_t> seen;
    int32_t mapped = 0;
    for (const RoomInstanceList* list : {&g_RunRoom->m_active, &g_RunRoom->m_inactive})
        for (CInstance* i = list->first; i; i = i->m_roomNext) {
            // One destroyed late in the frame (by Draw) goes at the next sweep.
            if (i->m_instanceFlags & INSTANCE_DESTROYED) {
                // Whether a destroyed instance has left the id map yet is not checked; it is
                // counted only if still there, so the total below fits both cases.
                if (Instance_FindById(i->m_id) == i) ++mapped;
                continue;
            }
            const std::string id = std::to_string(i->m_id);
            // Both lists share this count, so an instance linked in the active and the inactive
            // list is caught too.
            if (++seen[i->m_id] > 1) return "two instances of id " + id;
            if (Instance_FindById(i->m_id) != i) return "the id map misses " + id;
            ++mapped;
        }
    // The loop proved that each live instance is in the map; equal totals prove the map holds
    // nothing else. With two live instances and three map entries this reports 3 against 2.
    if (Instance_IdMapCount() != mapped)
        return "the id map holds " + std::to_string(Instance_IdMapCount()) + " instances, the room " +
               std::to_string(mapped);
    for (CLayer* l = g_RunRoom->m_layers.first; l; l = l->m_next)
        for (CLayerElementBase* e = l->m_elementsHead; e; e = e->m_next) {
            if (e->m_type != eLayerElementType_Instance) continue;
            const auto* element = static_cast<const CLayerInstanceElement*>(e);
            // The message takes the id from the element, since the instance it points at may no
            // longer exist.
            if (element->m_instance && !Ck48RoomCalls_InRoom(element->m_instance))
                return "layer " + std::to_string(l->m_id) + " holds instance " +
                       std::to_string(element->m_instanceId) + " of no instance of the room";
        }
    // The opposite direction: an active instance flagged as on a layer must be found among that
    // layer's elements.
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) {
        if ((i->m_instanceFlags & INSTANCE_DESTROYED) || !(i->m_instanceFlags & INSTANCE_ON_LAYER)) continue;
        CLayer* l = Room_FindLayer(g_RunRoom, i->m_layerId);
        if (l == nullptr) return "instance " + std::to_string(i->m_id) + " is on a layer the room lacks";
        bool listed = false;
        for (CLayerElementBase* e = l->m_elementsHead; e && !listed; e = e->m_next)
            listed = e->m_type == eLayerElementType_Instance && static_cast<CLayerInstanceElement*>(e)->m_instance == i;
        if (!listed) return "instance " + std::to_string(i->m_id) + " is not among its layer's elements";
    }
    // Checked both ways: what an object lists must be in the room, active or not, while only
    // active, undestroyed instances must be listed.
    for (int32_t o = 0; o < kCk48RoomCallsObjectCount; ++o) {
        CObjectType* t = Object_FindByIndex(o);
        for (auto* n = t->m_instances.First(); n; n = n->next)
            if (!Ck48RoomCalls_InRoom(n->item)) return "object " + std::to_string(o) + " lists an instance of no room";
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
            if (i->m_objectIndex == o && !(i->m_instanceFlags & INSTANCE_DESTROYED) && !t->m_instances.Contains(i))
                return "instance " + std::to_string(i->m_id) + " is missing from its object's list";
    }
    return "";
}

// Two rooms of version-2 data, each with an instance layer "Field": room 0
// holds 100001 (plain) and 100002 (persistent); room 1, persistent, holds
// 100011 (plain).
struct Ck48RoomCallsGame : RunnerEventGameTest {
    // Seeded per run. An added or removed draw in Act shifts all later choices, so a seed then
    // plays another sequence.
    std::mt19937 rng;
    // Calls Act may still make in the current frame.
    int32_t budget = 0;
    // The save buffer's handle, negative until the first save of a seed makes one.
    double buffer = -1;
    std::string played;

    void SetUp() override
    {
        g_ck48RoomCallsAct = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck48calls"));
        PackGame g = EventGame_Make("Ck48RoomCalls", 320, 240, 2, Ck48RoomCalls_RowNames());
        EventGame_AddObjects(g, kCk48RoomCallsObjects, kCk48RoomCallsEvents, kCk48RoomCallsObjects[1]);
        g.rooms = {EventGame_Room("ck48calls_r0", 320, 240, {{10, 20, 0, 100001}, {30, 40, 1, 100002}}),
                   EventGame_Room("ck48calls_r1", 320, 240, {{10, 20, 0, 100011}})};
        g.rooms[1]->persistent = true;
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck48RoomCalls_RowNames, Ck48RoomCalls_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
    }
    void TearDown() override
    {
        // Emptied before the base class tears down, so no event run from there reaches Act.
        g_ck48RoomCallsAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
    static void SetVariable(CInstance* self, const char* name, double value)
    {
        RValue v;
        RValue_InitReal(&v, value);
        Variable_SetBuiltIn(self, Variable_BuiltIn_Find(name), NO_ARRAY_INDEX, &v);
    }
    // One call of game code, now and then, from the event running.
    void Act(CInstance* self)
    {
        // With the budget spent no number is drawn; otherwise about one event in three acts.
        if (budget <= 0 || rng() % 3 != 0) return;
        // Counted before the call, because a call such as instance_create_depth can run events
        // that enter Act again; this bounds the nesting.
        --budget;
        // Read anew each time, as room_add and room_duplicate raise the count.
        const int32_t rooms = Room_Count();
        const int32_t room = static_cast<int32_t>(rng() % rooms);
        // Cases 4 and 5, and 16 and 17, share a body, so room_goto and saving each come up twice
        // in 19.
        const uint32_t op = rng() % 19;
        // Logged as type/number:op:room before the call is made, so a call that fails stands last
        // in the message.
        played += std::to_string(g_CurrentEventType) + "/" + std::to_string(g_CurrentEventNumber) + ":" +
                  std::to_string(op) + ":" + std::to_string(room) + " ";
        // A refusal raises a script error: game code would go on.
        try {
            switch (op) {
            case 0: Real("instance_create_depth", {Num(1), Num(2), Num(0), Num(rng() % 2)}); break;
            case 1:
                if (rng() % 4 == 0) Real("instance_destroy", {Num(self->m_id)});
                break;
            case 2:
                if (rng() % 2 == 0) Real("instance_deactivate_object", {Num(self->m_id)});
                break;
            case 3: Real("instance_activate_all", {}); break;
            case 4:
            case 5: Real("room_goto", {Num(room)}); break;
            case 6: Real("room_restart", {}); break;
            case 7:
                if (rng() % 8 == 0) Real("game_restart", {});
                break;
            case 8:
                // Here and in case 11, growth stops at ten rooms.
                if (rooms < 10) Real("room_duplicate", {Num(room)});
                break;
            case 9: Real("room_assign", {Num(room), Num(rng() % rooms)}); break;
            case 10: Real("room_instance_add", {Num(room), Num(3), Num(4), Num(rng() % 2)}); break;
            case 11:
                if (rooms < 10) Real("room_add", {});
                break;
            case 12: Real("room_set_persistent", {Num(room), Num(rng() % 2)}); break;
            case 13: SetVariable(nullptr, "room_persistent", rng() % 2); break;
            case 14: SetVariable(self, "persistent", rng() % 2); break;
            case 15: Real("room_instance_clear", {Num(room)}); break;
            case 16:
            case 17:
                if (buffer < 0) buffer = Real("buffer_create", {Num(16), Num(1), Num(1)});
                Real("buffer_seek", {Num(buffer), Num(0), Num(0)});
                Real("game_save_buffer", {Num(buffer)});
                break;
            case 18:
                // Does nothing until a save has made the buffer.
                if (buffer >= 0) Real("game_load_buffer", {Num(buffer)});
                break;
            }
        } catch (const ZBTXSException&) {
        }
    }
};

}  // namespace

TEST_F(Ck48RoomCallsGame, RoomCallsFromEveryEventKeepTheRunningRoomSound)
{
    constexpr uint32_t kSeeds = 10;
    for (uint32_t seed = 1; seed <= kSeeds; ++seed) {
        rng.seed(seed);
        buffer = -1;
        played.clear();
        g_ck48RoomCallsAct = [this](CInstance* self) { Act(self); };
        // Ends early when a call has stopped the game.
        for (int32_t frame = 0; frame < 60 && g_RunState.running == 1; ++frame) {
            budget = 6;
            played += "| ";
            ASSERT_TRUE(Run_Step()) << "seed " << seed << ": " << played;
            // Checked between frames, when no event is halfway through a change.
            ASSERT_EQ(Ck48RoomCalls_Fault(), "") << "seed " << seed << ", frame " << frame << ": " << played;
        }
        g_ck48RoomCallsAct = nullptr;
        if (buffer >= 0) Real("buffer_delete", {Num(buffer)});
        // Room edits outlive a restart: each seed starts from the written game.
        TearDown();
        // Also done after the last seed, so the framework's closing TearDown finds a newly set up
        // game.
        SetUp();
    }
}
