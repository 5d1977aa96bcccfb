// Game code that destroys, creates, changes, deactivates and moves instances,
// reparents objects, and changes, restarts, saves and loads rooms from every
// kind of event (collision events included), chosen by a seeded generator:
// after every step the running room's lists, the object types' instance
// lists and the id map still agree, and nothing freed is reached (the
// sanitizer builds watch the walks).
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "RunnerEventGame.h"
#include "Square16Sprite.h"
#include "TestValues.h"
#include "core/Exception.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "runner/Run_Frame.h"
#include "runner/Run_Main.h"
#include "runner/Run_State.h"

namespace {

using testval::Num;
using testval::Str;

// Both tests share this generator and reseed it before their first step, so a failing seed can be
// run again with the same sequence of picks.
std::mt19937 g_a25Random;
int32_t g_a25Depth = 0;  // nested actions (an action's own events act too, up to a depth)
bool g_a25Quiet = false;  // set while a fixture takes its game down

// Gives 0 to n - 1, so n must be above zero; Pick(9) - 4, for example, spans -4 to 4. Each call
// uses up one number, so adding, removing or reordering picks changes everything a seed does
// afterwards.
int32_t Check25Loop_Pick(int32_t n) { return static_cast<int32_t>(g_a25Random() % static_cast<uint32_t>(n)); }

// Runs a built-in by name as game code would and releases its result, which the actions have no
// use for. When the call throws, no result was stored, so there is nothing to release. Other
// exception types pass through and fail the test.
void Check25Loop_Call(const char* name, std::vector<RValue> args, CInstance* self, CInstance* other)
{
    try {
        RValue r = CallBuiltin(name, std::move(args), self, other);
        RValue_Release(&r);
    } catch (const ZBTXSException&) {
        // A refused argument is game code's own error; the walk goes on.
    }
}

// Every instance of the running room's active list is once on its type's own
// list and once on each ancestor's list of all instances, and found by its
// id; deactivated ones are on no list; every listed instance is active, of
// that type or a descendant.
void Check25Loop_ExpectListsAgree(int32_t step)
{
    const CRoom* room = g_RunRoom;
    if (room == nullptr) return;
    for (CInstance* i = room->m_active.first; i; i = i->m_roomNext) {
        // An instance marked as destroyed can still be linked here until the room sweeps it out,
        // so the agreement is not demanded of it.
        if (i->m_instanceFlags & INSTANCE_DESTROYED) continue;
        EXPECT_EQ(Instance_FindById(i->m_id), i) << "step " << step;
        EXPECT_FALSE(i->m_instanceFlags & INSTANCE_DEACTIVATED) << "step " << step << " id " << i->m_id;
        // Fatal because the lines below dereference the type. It leaves only this function; the
        // callers' HasFailure() condition then stops their loops.
        ASSERT_NE(i->m_pObject, nullptr) << "step " << step << " id " << i->m_id;
        // The whole list is counted instead of stopping at the first match, so an instance linked
        // twice fails just as a missing one does.
        int32_t own = 0;
        for (auto* n = i->m_pObject->m_instances.First(); n; n = n->next) own += n->item == i;
        EXPECT_EQ(own, 1) << "step " << step << " id " << i->m_id << " object " << i->m_objectIndex;
        // The walk starts at the instance's own type: a child instance must be on the recursive
        // lists of both child and rock, but on the plain list of child alone.
        for (CObjectType* t = i->m_pObject; t; t = t->m_parent) {
            int32_t all = 0;
            for (auto* n = t->m_instancesRecursive.First(); n; n = n->next) all += n->item == i;
            EXPECT_EQ(all, 1) << "step " << step << " id " << i->m_id << " under " << t->m_index;
        }
    }
    for (CInstance* i = room->m_inactive.first; i; i = i->m_roomNext) {
        EXPECT_EQ(Instance_FindById(i->m_id), i) << "step " << step;
        EXPECT_TRUE(i->m_instanceFlags & INSTANCE_DEACTIVATED) << "step " << step << " id " << i->m_id;
    }
    // The reverse direction: the walk over the room cannot notice an entry left behind on a type
    // the instance no longer has, or one for an instance that has left the active list. Starting
    // from the types' lists finds both.
    Object_ForEach([&](CObjectType* t) {
        for (auto* n = t->m_instances.First(); n; n = n->next) {
            EXPECT_EQ(n->item->m_pObject, t) << "step " << step << " id " << n->item->m_id;
            EXPECT_TRUE(room->m_active.Contains(n->item)) << "step " << step << " id " << n->item->m_id;
        }
        for (auto* n = t->m_instancesRecursive.First(); n; n = n->next) {
            CInstance* i = n->item;
            EXPECT_TRUE(room->m_active.Contains(i)) << "step " << step << " id " << i->m_id;
            // Climbs from the instance's present type to the root; the listing type must be met on
            // the way. After a reparenting this uses the new chain, so a list that was not updated
            // shows up.
            bool under = false;
            for (CObjectType* u = i->m_pObject; u; u = u->m_parent) under = under || u == t;
            EXPECT_TRUE(under) << "step " << step << " id " << i->m_id << " listed under " << t->m_index;
        }
    });
}

// ---- one room stepped by the update: collisions, motion and the step events ----

enum : int32_t { kShip = 0, kRock = 1, kChild = 2, kKeeper = 3 };

// The one handler behind all the room test's events. About one call in three acts, and the actions
// can raise further events that come back here, so depths 0 to 3 allow at most four nested
// actions. The quiet and depth conditions are tested first and use up no random number.
void Check25Loop_RoomAct(CInstance* self, CInstance* other)
{
    if (g_a25Quiet || g_a25Depth > 3 || Check25Loop_Pick(3) != 0) return;
    // The counter is not reset between tests, so each path from here must reach the decrement at
    // the end: leave the cases with break, not with return.
    ++g_a25Depth;
    // Creating and copying stop once more than 60 instances are active; without a limit, create
    // events that create again could fill the room.
    const bool crowded = g_RunRoom && g_RunRoom->m_active.count > 60;
    // Actions on the partner need one that exists, is not the acting instance itself, and really
    // is an instance.
    const bool another = other && other != self && ZBObject_IsInstance(other);
    auto at = [] { return Num(Check25Loop_Pick(200)); };
    auto object = [] { return Num(Check25Loop_Pick(4)); };
    // The number of cases, 0 to 19; a case added below is not reached until this is raised as
    // well.
    switch (Check25Loop_Pick(20)) {
    case 0: Check25Loop_Call("instance_destroy", {}, self, other); break;
    case 1:
        if (another) Check25Loop_Call("instance_destroy", {Num(other->m_id)}, self, other);
        break;
    case 2:
        if (!crowded) Check25Loop_Call("instance_create_depth", {at(), at(), Num(0), object()}, self, other);
        break;
    case 3: Check25Loop_Call("instance_change", {object(), Num(Check25Loop_Pick(2))}, self, other); break;
    case 4:
        // Self and other are swapped here, so the partner changes type in the middle of an event
        // that belongs to someone else.
        if (another) Check25Loop_Call("instance_change", {object(), Num(Check25Loop_Pick(2))}, other, self);
        break;
    case 5: Check25Loop_Call("instance_deactivate_object", {object()}, self, other); break;
    case 6: Check25Loop_Call("instance_activate_all", {}, self, other); break;
    case 7: Check25Loop_Call("instance_activate_object", {object()}, self, other); break;
    case 8:
        Check25Loop_Call("instance_deactivate_region", {at(), at(), Num(50), Num(50), Num(1), Num(1)}, self, other);
        break;
    case 9: self->SetPosition(static_cast<float>(Check25Loop_Pick(200)), static_cast<float>(Check25Loop_Pick(200))); break;
    case 10:
        if (another)
            other->SetPosition(static_cast<float>(Check25Loop_Pick(200)), static_cast<float>(Check25Loop_Pick(200)));
        break;
    case 11: self->SetHSpeed(static_cast<float>(Check25Loop_Pick(9) - 4)); break;
    case 12: Check25Loop_Call("event_user", {Num(0)}, self, other); break;
    case 13: Check25Loop_Call("event_inherited", {}, self, other); break;
    case 14:
        if (!crowded) Check25Loop_Call("instance_copy", {Num(Check25Loop_Pick(2))}, self, other);
        break;
    // The alarm value ranges from -1 to 2.
    case 15: Check25Loop_Call("alarm_set", {Num(0), Num(Check25Loop_Pick(4) - 1)}, self, other); break;
    case 16: Check25Loop_Call("place_meeting", {at(), at(), object()}, self, other); break;
    // Keeper is the only type reparented, and only to rock or to no parent, so the parent chain
    // cannot become a loop. Living keepers have to enter or leave rock's recursive list each time.
    case 17: Check25Loop_Call("object_set_parent", {Num(kKeeper), Num(Check25Loop_Pick(2) ? kRock : -1)}, self, other); break;
    case 18: Check25Loop_Call("object_set_solid", {object(), Num(Check25Loop_Pick(2))}, self, other); break;
    case 19: Check25Loop_Call("position_destroy", {at(), at()}, self, other); break;
    }
    --g_a25Depth;
}

// Gives an object the same handler for each kind listed. For collision rows the second number is
// the index of the object type collided with.
std::vector<objtest::EventDef> Check25Loop_RoomEvents()
{
    std::vector<objtest::EventDef> events;
    const EventRowKind kinds[] = {{EVENT_CREATE, 0},
                                  {EVENT_DESTROY, 0},
                                  {EVENT_CLEANUP, 0},
                                  {EVENT_ALARM, 0},
                                  {EVENT_STEP, STEP_BEGIN},
                                  {EVENT_STEP, STEP_NORMAL},
                                  {EVENT_STEP, STEP_END},
                                  {EVENT_OTHER, OTHER_ANIMATION_END},
                                  {EVENT_OTHER, OTHER_OUTSIDE_ROOM},
                                  {EVENT_OTHER, OTHER_INTERSECT_BOUNDARY},
                                  {EVENT_OTHER, OTHER_USER0},
                                  {EVENT_COLLISION, kShip},
                                  {EVENT_COLLISION, kRock},
                                  {EVENT_COLLISION, kKeeper}};
    for (const EventRowKind& k : kinds) events.push_back({k.type, k.sub, Check25Loop_RoomAct});
    return events;
}

// ship, rock (solid), child (of rock: its own Step and a collision with its
// own kind, the rest inherited) and keeper (persistent), every instance with
// the 16 x 16 square sprite, in a 200 x 200 room.
struct Check25Loop_RoomActions : objtest::GameTest, testing::WithParamInterface<int32_t> {
    void SetUp() override
    {
        objtest::GameTest::SetUp();
        square16::Install();
        objtest::ObjectDef ship{"ship", -1, Check25Loop_RoomEvents()};
        objtest::ObjectDef rock{"rock", -1, Check25Loop_RoomEvents()};
        rock.solid = true;
        objtest::ObjectDef child{"child", kRock,
                                 {{EVENT_STEP, STEP_NORMAL, Check25Loop_RoomAct}, {EVENT_COLLISION, kChild, Check25Loop_RoomAct}}};
        objtest::ObjectDef keeper{"keeper", -1, Check25Loop_RoomEvents()};
        keeper.persistent = true;
        ASSERT_TRUE(objtest::LoadGame({ship, rock, child, keeper}));
        // The function table is emptied before the built-ins are attached, since the actions find
        // them by name through CallBuiltin.
        Function_Free();
        Run_AttachBuiltins();
        for (BuiltinAreaId area : {BUILTIN_AREA_GAME, BUILTIN_AREA_RESOURCE, BUILTIN_AREA_MISC}) Function_AddArea(area);
        CollisionTree_Rebuild(true);
        // Picked positions run from 0 to 199, so instances start within the room, but a 16-pixel
        // square near an edge reaches over it and brings the boundary events into play.
        room->m_width = 200;
        room->m_height = 200;
    }
    void TearDown() override
    {
        // The room's CleanUp events run as it goes, with the built-ins still there.
        g_a25Quiet = true;
        // This runs handlers, so the quiet flag has to be up before it and the built-ins may be
        // freed only after it. Both pointers are cleared so that no later teardown step reaches
        // the deleted room.
        delete room;
        room = nullptr;
        g_RunRoom = nullptr;
        g_a25Quiet = false;
        Function_Free();
        CollisionTree_Reset();
        CollisionTree_Free();
        FreeColPairs();
        square16::Remove();
        objtest::GameTest::TearDown();
    }
    // Tops up the active instances only; deactivated ones do not count, so the room may hold more
    // than upTo in total. A failed creation ends the loop, which would otherwise never finish.
    void Populate(int32_t upTo)
    {
        while (room->m_active.count < upTo) {
            CInstance* i = Create(Check25Loop_Pick(4), static_cast<float>(Check25Loop_Pick(200)),
                                  static_cast<float>(Check25Loop_Pick(200)));
            if (i == nullptr) break;
            // The object definitions above name no sprite, and without one the instance would have
            // no square to collide with.
            i->SetSpriteIndex(0);
        }
    }
};

TEST_P(Check25Loop_RoomActions, ListsAgreeAfterEveryStep)
{
    g_a25Random.seed(static_cast<uint32_t>(GetParam()));
    Populate(20);
    // Stops at the first step that fails, so the step in the messages is where the lists first
    // disagreed.
    for (int32_t step = 0; step < 300 && !HasFailure(); ++step) {
        Run_Update();
        // The update's room changes have no room to go to here.
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
        // Both calls must come before the check: destroyed instances are swept out, then
        // activation changes are carried over to the two room lists, which the check expects to
        // match the instances' flags.
        room->RemoveDestroyedInstances(false);  // as the draw section does
        UpdateActiveLists();
        Check25Loop_ExpectListsAgree(step);
        for (CInstance* i = room->m_active.first; i; i = i->m_roomNext)
            if (i->m_spriteIndex < 0) i->SetSpriteIndex(0);  // an instance_change may take the sprite away
        // Refilled after the check, so that destroying and deactivating do not leave the following
        // steps with an almost empty room.
        Populate(15);
    }
}

// The upper bound is exclusive: ten runs, with seeds 1 to 10.
INSTANTIATE_TEST_SUITE_P(Seeds, Check25Loop_RoomActions, testing::Range(1, 11));

// ---- the whole game run by the runner: room changes, restarts, saves, loads ----

std::function<void(CInstance*)> g_a25GameAct;

// Forwards to whichever action is set, and does nothing while none is. That lets the fixture build
// and take down a game with the same compiled handlers but no random actions.
void Check25Loop_GameEvent(CInstance* self, CInstance*)
{
    if (g_a25GameAct) g_a25GameAct(self);
}

// The row names, the objects' events and the link are all made from this table, so an event added
// here reaches all three.
constexpr EventRowKind kA25GameEvents[] = {
    {EVENT_CREATE, 0},
    {EVENT_DESTROY, 0},
    {EVENT_ALARM, 0},
    {EVENT_STEP, STEP_NORMAL},
    {EVENT_STEP, STEP_BEGIN},
    {EVENT_STEP, STEP_END},
    {EVENT_CLEANUP, 0},
    {EVENT_PRECREATE, 0},
    {EVENT_OTHER, OTHER_GAME_START},
    {EVENT_OTHER, OTHER_GAME_END},
    {EVENT_OTHER, OTHER_ROOM_START},
    {EVENT_OTHER, OTHER_ROOM_END},
    {EVENT_OTHER, OTHER_ANIMATION_END},
    {EVENT_OTHER, OTHER_OUTSIDE_ROOM},
    {EVENT_OTHER, OTHER_INTERSECT_BOUNDARY},
    {EVENT_OTHER, OTHER_USER0},
    {EVENT_DRAW, DRAW_NORMAL},
    {EVENT_DRAW, DRAW_GUI},
    {EVENT_DRAW, DRAW_BEGIN},
    {EVENT_DRAW, DRAW_POST},
};
// The position is the object index used by the room instances and by Pick(3) in the actions; the
// second entry is the persistent object.
constexpr const char* kA25GameObjects[] = {"obj_a25", "obj_a25_keep", "obj_a25_other"};

// Built once and kept for the life of the program. It is a function without parameters because
// EventRows_FillLink takes it as a template argument.
std::vector<std::string>& Check25Loop_GameRows()
{
    static std::vector<std::string> names = EventRows_Names(kA25GameObjects, kA25GameEvents);
    return names;
}

// The whole-game counterpart of Check25Loop_RoomAct, with at most three nested actions. Its events
// pass on no partner, so self also stands in for other.
void Check25Loop_GameAct(CInstance* self)
{
    if (g_a25Depth > 2 || Check25Loop_Pick(3) != 0) return;
    ++g_a25Depth;
    const int32_t count = g_RunRoom ? g_RunRoom->m_active.count : 0;
    auto object = [] { return Num(Check25Loop_Pick(3)); };
    switch (Check25Loop_Pick(19)) {
    case 0:
        // The extra pick makes restarts rare, about one in 228 handler calls (3 x 19 x 4), so that
        // games get past their opening frames.
        if (Check25Loop_Pick(4) == 0) Check25Loop_Call("game_restart", {}, self, self);
        break;
    case 1: Check25Loop_Call("room_goto", {Num(Check25Loop_Pick(3))}, self, self); break;
    case 2: Check25Loop_Call("room_restart", {}, self, self); break;
    case 3: Check25Loop_Call("instance_destroy", {}, self, self); break;
    case 4:
        if (count < 40)
            Check25Loop_Call("instance_create_depth",
                             {Num(Check25Loop_Pick(300)), Num(Check25Loop_Pick(300)), Num(0), object()}, self, self);
        break;
    case 5: Check25Loop_Call("instance_change", {object(), Num(Check25Loop_Pick(2))}, self, self); break;
    case 6: Check25Loop_Call("instance_deactivate_object", {object()}, self, self); break;
    case 7: Check25Loop_Call("instance_activate_all", {}, self, self); break;
    case 8: Check25Loop_Call("alarm_set", {Num(0), Num(Check25Loop_Pick(3))}, self, self); break;
    case 9: Check25Loop_Call("instance_destroy", {object()}, self, self); break;
    case 10: Check25Loop_Call("game_save", {Str("a25.sav")}, self, self); break;
    // May be picked before anything was saved, so loading without a save file is part of the walk
    // too.
    case 11: Check25Loop_Call("game_load", {Str("a25.sav")}, self, self); break;
    case 12: Check25Loop_Call("room_set_persistent", {Num(Check25Loop_Pick(3)), Num(Check25Loop_Pick(2))}, self, self); break;
    // Chooses a speed of 0, 30 or 60, so zero is tried as well.
    case 13: Check25Loop_Call("game_set_speed", {Num(Check25Loop_Pick(3) * 30), Num(0)}, self, self); break;
    case 14: Check25Loop_Call("event_user", {Num(0)}, self, self); break;
    case 15:
        if (count < 40) Check25Loop_Call("instance_copy", {Num(Check25Loop_Pick(2))}, self, self);
        break;
    case 16: Check25Loop_Call("instance_deactivate_all", {Num(1)}, self, self); break;
    case 17: Check25Loop_Call("draw_enable_drawevent", {Num(Check25Loop_Pick(2))}, self, self); break;
    case 18: Check25Loop_Call("room_goto_next", {}, self, self); break;
    }
    --g_a25Depth;
}

// Room 0 with one instance of each object (obj_a25_keep persistent), room 1
// persistent with two, room 2 with one.
struct Check25Loop_GameActions : RunnerEventGameTest, testing::WithParamInterface<int32_t> {
    void SetUp() override
    {
        g_a25GameAct = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("a25"));
        PackGame g = EventGame_Make("Actions", 320, 240, 3, Check25Loop_GameRows());
        EventGame_AddObjects(g, kA25GameObjects, kA25GameEvents, kA25GameObjects[1]);
        // Each instance is x, y, object index and id. The third stands at x = -50, outside the
        // room from the start.
        PackRoom first =
            EventGame_Room("a25_first", 320, 240, {{10, 20, 0, 100001}, {30, 40, 1, 100002}, {-50, 40, 2, 100004}});
        // Id 100002 is the persistent object in this room as well as in the first, so an instance
        // carried over from there meets a room entry with its own id.
        PackRoom kept = EventGame_Room("a25_kept", 320, 240, {{50, 60, 0, 100003}, {50, 60, 1, 100002}});
        kept.persistent = true;
        PackRoom last = EventGame_Room("a25_last", 320, 240, {{5, 5, 2, 100005}});
        g.rooms = {first, kept, last};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Check25Loop_GameRows, Check25Loop_GameEvent>));
    }
    void TearDown() override
    {
        // Cleared again because a fatal failure leaves the test body before its last line, and the
        // events of the game's end must not act.
        g_a25GameAct = nullptr;
        RunnerEventGameTest::TearDown();
    }
};

TEST_P(Check25Loop_GameActions, ListsAgreeAfterEveryFrame)
{
    // Parameter 0 gives seed 13 and parameter 1 gives 7932, so none of these runs repeats a seed
    // from 1 to 10 of the room test.
    g_a25Random.seed(static_cast<uint32_t>(GetParam()) * 7919u + 13u);
    // Set before Begin so that the events raised while the game starts already act.
    g_a25GameAct = Check25Loop_GameAct;
    ASSERT_NO_FATAL_FAILURE(Begin());
    for (int32_t frame = 0; frame < 150 && !HasFailure(); ++frame) {
        // A game that ends by itself ends the loop without a failure, so a run may check fewer
        // than 150 frames.
        if (!Run_Step()) break;
        Check25Loop_ExpectListsAgree(frame);
    }
    g_a25GameAct = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Seeds, Check25Loop_GameActions, testing::Range(0, 16));

}  // namespace
