// Sync tests over the runner's frames of small games whose managed instances
// hold every kind of value a state carries and change them in the ways a
// load must undo; a game that is not deterministic must be caught.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "RunnerSyncGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "library/Function_Math.h"
#include "rooms/Layer.h"

namespace Ck38Rbs {

using testval::Num;
using testval::Str;

// The values are object indices and follow the order in which Start passes the definitions to
// LoadRooms: ctl 0, rock 1, other 2. Change both together, or the built-ins act on the wrong
// object.
enum : int32_t { kCtl, kRock, kOther };

// Calls a built-in for its effect and releases the result. Built-ins that act on the calling
// instance, such as instance_destroy without arguments, take it from self.
void Drop(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
{
    RValue r = CallBuiltin(name, std::move(args), self);
    RValue_Release(&r);
}

// The result is a counted copy that the caller releases. A missing member gives undefined, so code
// that goes on to use pObj must have set the member in an earlier frame.
RValue Held(ZBObjectBase* o, const char* name)
{
    RValue v;
    RValue_InitUndefined(&v);
    if (RValue* m = o->FindOwnValue(name)) RValue_CopyConstruct(&v, m);
    return v;
}

// A missing member, or one of another kind such as an int64 or a bool, reads as 0. That is how the
// controller's frame count starts at 0 before it has been stored.
double NumberOf(ZBObjectBase* o, const char* name)
{
    RValue* v = o->FindOwnValue(name);
    return v && KindOf(v) == VALUE_NUMBER ? v->val : 0;
}

// Takes over the value it is given: the caller's reference is released here and must not be
// released again.
void Put(ZBObjectBase* o, const char* name, RValue v)
{
    o->AddRValue(name, &v, PROP_DEFAULT);
    RValue_Release(&v);
}

// Wraps the instance by setting the fields directly, without taking a reference. Callers therefore
// store the value somewhere but do not release it.
RValue AsValue(CInstance* i)
{
    RValue v;
    RValue_InitUndefined(&v);
    v.kind = VALUE_STRUCT;
    v.pObj = i;
    return v;
}

CInstance* Found(int32_t object, int32_t k)
{
    RValue r = CallBuiltin("instance_find", {Num(object), Num(k)});
    // The low 32 bits of a reference hold the instance's id. A result that is not a reference, as
    // when there are fewer than k + 1 instances, gives null.
    CInstance* i = KindOf(&r) == VALUE_REF ? Instance_FindById(static_cast<int32_t>(r.v64 & 0xFFFFFFFF)) : nullptr;
    RValue_Release(&r);
    return i;
}

int32_t Count(int32_t object)
{
    RValue n = CallBuiltin("instance_number", {Num(object)});
    return static_cast<int32_t>(n.val);
}

// The step the controller runs each frame; its frame count is its own member.
std::function<void(CInstance*, int32_t)> s_step;
// Runs for each rock on each of its steps. It may be empty, and then rocks do nothing of their
// own.
std::function<void(CInstance*)> s_rockStep;

void CtlStep(CInstance* self, CInstance*)
{
    // The count lives in the instance, so a load turns it back and a frame run again gets the same
    // f. A static counter would go on and give the second run other work. The step sees the old
    // value, 0 on the first frame, while the member already holds f + 1.
    const int32_t f = static_cast<int32_t>(NumberOf(self, "f"));
    self->AddReal("f", f + 1, PROP_DEFAULT);
    if (s_step) s_step(self, f);
}
void RockStep(CInstance* self, CInstance*)
{
    if (s_rockStep) s_rockStep(self);
}
void RoomStart(CInstance*, CInstance*)
{
    // Controller and rock both handle this event, so the layer is looked up first to keep a second
    // instance from adding it again.
    if (g_RunRoom && Room_FindLayerByName(g_RunRoom, "Instances") == nullptr)
        Layer_CreateInRoom(g_RunRoom, 0, "Instances");
}

// A test sets s_step, calls Start to load the rooms and create the game, plays frames with Run,
// and then asks Mismatches whether the runs of a frame agreed. s_step must be set before Run,
// since an empty one leaves the controller only counting frames.
struct Ck38RbsSync : rollback_test::RunnerSyncTest {
    void TearDown() override
    {
        // The steps are globals and would otherwise run in the next test, with whatever their
        // lambdas captured.
        s_step = nullptr;
        s_rockStep = nullptr;
        rollback_test::RunnerSyncTest::TearDown();
    }
    void Start(int32_t playerObject = -1, int32_t players = 1)
    {
        objtest::ObjectDef ctl("obj_ck38_ctl", -1, {{EVENT_STEP, 0, CtlStep}, {EVENT_OTHER, 4, RoomStart}});
        // The controller has to outlive room changes, because its frame count and the values under
        // test are its members.
        ctl.persistent = true;
        objtest::ObjectDef rock("obj_ck38_rock", -1, {{EVENT_STEP, 0, RockStep}, {EVENT_OTHER, 4, RoomStart}});
        objtest::ObjectDef other("obj_ck38_other", -1, {});
        ASSERT_NO_FATAL_FAILURE(LoadRooms({ctl, rock, other}));
        ASSERT_NO_FATAL_FAILURE(StartManaged(kCtl, kOther));
        // The player object is defined before the game is created. The default of -1 leaves it
        // out, for tests that need no player instances.
        if (playerObject >= 0) Drop("rollback_define_player", {Num(playerObject)});
        Drop("rollback_create_game", {Num(players)});
    }
    std::string Run(int32_t frames)
    {
        testing::internal::CaptureStderr();
        for (int32_t f = 0; f < frames && g_RunState.running == 1; ++f) Run_Frame();
        const std::string err = testing::internal::GetCapturedStderr() + quiet->error.Text();
        // A game that stopped early would also have no mismatches, so the frame counter must come
        // close to the number asked for: Run(40) has to reach at least frame 35.
        EXPECT_GE(g_Rollback.currentFrame, frames - 5) << err.substr(0, 2000);
        return err;
    }
    int32_t Mismatches()
    {
        // Without a session, or with a backend that is not the sync test, this gives -1, so a
        // check for 0 fails instead of passing with nothing compared.
        auto* sync = g_RollbackSession ? dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend) : nullptr;
        return sync ? sync->Mismatches() : -1;
    }
};

TEST_F(Ck38RbsSync, OddNumbers)
{
    s_step = [](CInstance* self, int32_t f) {
        RValue v;
        // The two zeros compare equal and differ only in the sign bit, so a state that treated
        // them as the same number would lose the change.
        RValue_InitReal(&v, (f % 2) ? -0.0 : 0.0);
        self->AddRValue("z", &v, PROP_DEFAULT);
        double nan;
        // The frame changes the low bits of the NaN: frames 0, 1 and 2 give three patterns that
        // are all NaN. Since a NaN never equals itself, only a comparison of bits can tell whether
        // it was kept.
        const uint64_t bits = 0x7FF8000000000000ull | static_cast<uint64_t>(f % 3);
        memcpy(&nan, &bits, 8);
        RValue_InitReal(&v, nan);
        self->AddRValue("nan", &v, PROP_DEFAULT);
        // Frame 3 gives 3 * 2^40 + 7, with something in both 32-bit halves, so dropping either
        // half shows.
        RValue_InitInt64(&v, (static_cast<int64_t>(f) << 40) | 7);
        self->AddRValue("big", &v, PROP_DEFAULT);
        RValue_InitInt32(&v, f * 3);
        self->AddRValue("i32", &v, PROP_DEFAULT);
        RValue_InitBool(&v, f % 2);
        self->AddRValue("b", &v, PROP_DEFAULT);
        // The member changes its kind as well as its value: undefined on frames 0, 4, 8 and so on,
        // a number on the others.
        if (f % 4 == 0) Put(self, "u", testval::Undef());
        else Put(self, "u", Num(f));
        if (CInstance* r = Found(kRock, 0)) {
            RValue_InitReal(&v, (f % 3) ? -0.0 : 0.0);
            r->AddRValue("z", &v, PROP_DEFAULT);
            // The position is a field of the instance and not one of its variables, so signed
            // zeros are tried there too.
            r->m_x = (f % 2) ? -0.0f : 0.0f;
        }
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string err = Run(40);
    EXPECT_EQ(Mismatches(), 0) << err.substr(0, 4000);
}

TEST_F(Ck38RbsSync, ArraysResizedAndShared)
{
    s_step = [](CInstance* self, int32_t f) {
        // Only the first frame makes the array. The later ones resize that same array, which a
        // load has to bring back at its former length.
        if (f == 0) {
            RValue a;
            RValue_InitArray(&a);
            self->AddRValue("a", &a, PROP_DEFAULT);
            RValue_Release(&a);
        }
        RValue a = Held(self, "a");
        // Over eleven frames the lengths run 0, 7, 3, 10, 6, 2, 9, 5, 1, 8, 4, so the array both
        // grows and shrinks, and shrinking cuts off arrays pushed before.
        Drop("array_resize", {Held(self, "a"), Num((f * 7) % 11)});
        RValue inner;
        RValue_InitArray(&inner);
        Drop("array_push", {Held(self, "a"), inner});
        if (CInstance* r = Found(kRock, 0)) {
            // From here the rock and the controller hold one array. A load that gave each its own
            // copy would show up at the next resize, which would reach only one of them.
            if (f % 3 == 0) r->AddRValue("a", &a, PROP_DEFAULT);
            if (f % 5 == 0) r->AddRValue("inner", &inner, PROP_DEFAULT);
        }
        // The new array now holds the array that holds it, so a walk over the values must notice
        // what it has already visited.
        Drop("array_push", {inner, Held(self, "a")});
        RValue_Release(&inner);
        RValue_Release(&a);
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string err = Run(40);
    EXPECT_EQ(Mismatches(), 0) << err.substr(0, 4000);
}

TEST_F(Ck38RbsSync, StructsWithCyclesAndRemovedMembers)
{
    s_step = [](CInstance* self, int32_t f) {
        // Every sixth frame starts over with a struct that holds itself and drops the controller's
        // hold on the old one.
        if (f % 6 == 0) {
            RValue s;
            RValue_InitUndefined(&s);
            RValue_SetNewStruct(&s)->AddRValue("me", &s, PROP_DEFAULT);
            self->AddRValue("s", &s, PROP_DEFAULT);
            RValue_Release(&s);
        }
        RValue s = Held(self, "s");
        s.pObj->AddReal(("k" + std::to_string(f % 4)).c_str(), f, PROP_DEFAULT);
        // Frame 4 writes k0 and removes k1, which frame 1 wrote. Frame 1 itself asks to remove k2,
        // which does not exist yet, so removing a missing member is covered too.
        if (f % 3 == 1)
            Drop("variable_struct_remove", {Held(self, "s"), Str(("k" + std::to_string((f + 1) % 4)).c_str())});
        RValue t;
        RValue_InitUndefined(&t);
        // s and t now hold each other through "up" and "down", next to the loop that s has through
        // "me".
        RValue_SetNewStruct(&t)->AddRValue("up", &s, PROP_DEFAULT);
        s.pObj->AddRValue("down", &t, PROP_DEFAULT);
        if (CInstance* r = Found(kRock, 0)) {
            // The rock enters the same cycle at t on odd frames and at s on even ones, so the
            // first struct reached through it varies.
            if (f % 2) r->AddRValue("t", &t, PROP_DEFAULT);
            else r->AddRValue("t", &s, PROP_DEFAULT);
            if (f % 5 == 2) Drop("variable_instance_set", {Num(r->m_id), Str("extra"), Num(f)});
        }
        RValue_Release(&t);
        RValue_Release(&s);
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string err = Run(40);
    EXPECT_EQ(Mismatches(), 0) << err.substr(0, 4000);
}

// An instance made in a frame run again has another id the second time (the
// id counter is not part of a state), so the game keeps no raw id of one:
// references are saved by their place in the saved-instance list.
TEST_F(Ck38RbsSync, InstancesMadeAndDestroyedWithRefsAndMethods)
{
    s_step = [](CInstance* self, int32_t f) {
        if (f % 2 == 0) {
            RValue made = CallBuiltin("instance_create_depth", {Num(f), Num(0), Num(0), Num(kRock)});
            self->AddRValue("made", &made, PROP_DEFAULT);
            RValue_Release(&made);
        }
        // The count check keeps at least one rock alive. On frames such as 6 one is made and
        // another destroyed in the same step.
        if (f % 3 == 0 && Count(kRock) > 1) Drop("instance_destroy", {}, Found(kRock, 0));
        if (f % 2 == 0) return;
        if (CInstance* r = Found(kRock, 0)) {
            // The method is bound to the rock and the struct below holds it as a member. Both can
            // still hold the rock after a later frame has destroyed it.
            RValue m = CallBuiltin("method", {AsValue(r), Num(Function_FindBuiltin("is_struct"))});
            self->AddRValue("m", &m, PROP_DEFAULT);
            RValue_Release(&m);
            RValue s, who = AsValue(r);
            RValue_InitUndefined(&s);
            RValue_SetNewStruct(&s)->AddRValue("who", &who, PROP_DEFAULT);
            self->AddRValue("holder", &s, PROP_DEFAULT);
            RValue_Release(&s);
        }
    };
    // Moving on every step makes a step run too often or too seldom show in the rock's position.
    s_rockStep = [](CInstance* self) { self->m_y += 1; };
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string err = Run(40);
    EXPECT_EQ(Mismatches(), 0) << err.substr(0, 4000);
}

// The managed instance of the object with the least tag (whatever the order
// of the object's list).
CInstance* Tagged(int32_t object)
{
    // Instances without a tag are passed over, and null means that none has one. Picking by tag
    // and not by place gives the same instance in both runs of a frame.
    CInstance* best = nullptr;
    for (int32_t k = 0; k < Count(object); ++k) {
        CInstance* i = Found(object, k);
        if (i->FindOwnValue("tag") && (best == nullptr || NumberOf(i, "tag") < NumberOf(best, "tag"))) best = i;
    }
    return best;
}

TEST_F(Ck38RbsSync, ObjectChanged)
{
    s_step = [](CInstance* self, int32_t f) {
        if (f % 2 == 0) {
            RValue made = CallBuiltin("instance_create_depth", {Num(f), Num(0), Num(0), Num(kRock)});
            // The tag is written through the id in the returned reference. It is f + 1, so no two
            // instances made here share one.
            if (CInstance* i = Instance_FindById(static_cast<int32_t>(made.v64 & 0xFFFFFFFF)))
                i->AddReal("tag", f + 1, PROP_DEFAULT);
            RValue_Release(&made);
        }
        if (CInstance* r = Tagged(kRock); r && f % 3 == 0) Drop("instance_change", {Num(kOther), Num(0)}, r);
        // The lookup comes after the change above, so on frames 0, 15 and 30 both lines can act on
        // the same instance, sending it to the other object and back.
        if (CInstance* o = Tagged(kOther); o && f % 5 == 0) Drop("instance_change", {Num(kRock), Num(0)}, o);
        // The counts become part of the state, so an object list that a load rebuilt wrongly shows
        // as a mismatch.
        Put(self, "rocks", Num(Count(kRock)));
        Put(self, "others", Num(Count(kOther)));
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string err = Run(40);
    EXPECT_EQ(Mismatches(), 0) << err.substr(0, 4000);
}

TEST_F(Ck38RbsSync, DsHandlesAndRooms)
{
    s_step = [](CInstance* self, int32_t f) {
        if (f == 0) {
            RValue m = CallBuiltin("ds_map_create", {});
            self->AddRValue("map", &m, PROP_DEFAULT);
            RValue_Release(&m);
        }
        // The room goes forward on 5, back on 11, forward on 17 and is restarted on 23, which
        // leaves several frames in each room between the changes.
        if (f == 5 || f == 17) Drop("room_goto_next", {});
        if (f == 11) Drop("room_goto_previous", {});
        if (f == 23) Drop("room_restart", {});
        Put(self, "room", Num(g_RollbackRunnerSteps.roomIndex ? g_RollbackRunnerSteps.roomIndex() : -1));
        RValue me = AsValue(self);
        // An instance of the room holds the persistent controller, so the link joins instances
        // with different lifetimes.
        if (CInstance* r = Found(kRock, 0)) r->AddRValue("ctl", &me, PROP_DEFAULT);
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string err = Run(40);
    EXPECT_EQ(Mismatches(), 0) << err.substr(0, 4000);
}

TEST_F(Ck38RbsSync, DeactivatedAndDestroyedHolders)
{
    s_step = [](CInstance* self, int32_t f) {
        if (f == 0) {
            // The controller keeps a reference to this instance, which the steps below deactivate,
            // activate and replace.
            RValue made = CallBuiltin("instance_create_depth", {Num(1), Num(2), Num(0), Num(kOther)});
            self->AddRValue("held", &made, PROP_DEFAULT);
            RValue_Release(&made);
            RValue s;
            RValue_InitUndefined(&s);
            RValue_SetNewStruct(&s)->AddReal("n", 1, PROP_DEFAULT);
            self->AddRValue("s", &s, PROP_DEFAULT);
            RValue_Release(&s);
        }
        // Deactivated on frames 1, 5, 9 and so on, and activated two frames later. In between
        // Found can give null and the block below is skipped.
        if (f % 4 == 1) Drop("instance_deactivate_object", {Num(kOther)});
        if (f % 4 == 3) Drop("instance_activate_object", {Num(kOther)});
        if (CInstance* o = Found(kOther, 0)) {
            // Holder and controller share one struct. The count in it goes on rising while the
            // holder is deactivated, so a load must restore the sharing as well as the number.
            o->AddRValue("s", self->FindOwnValue("s"), PROP_DEFAULT);
            o->m_x += 1;
            // Frame 8 comes just after an activation, so there is an instance to replace. On frame
            // 26 the object has been deactivated since 25, and there may be none.
            if (f % 9 == 8) {
                Drop("instance_destroy", {}, o);
                RValue made = CallBuiltin("instance_create_depth", {Num(f), Num(2), Num(0), Num(kOther)});
                self->AddRValue("held", &made, PROP_DEFAULT);
                RValue_Release(&made);
            }
        }
        RValue s = Held(self, "s");
        s.pObj->AddReal("n", NumberOf(s.pObj, "n") + 1, PROP_DEFAULT);
        RValue_Release(&s);
        RValue* held = self->FindOwnValue("held");
        // Stores whether the reference still leads to an instance, so a load that brings back the
        // reference but not its instance shows in the state.
        const bool there = held && KindOf(held) == VALUE_REF &&
                           Instance_FindById(static_cast<int32_t>(held->v64 & 0xFFFFFFFF)) != nullptr;
        Put(self, "there", Num(there));
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string err = Run(40);
    EXPECT_EQ(Mismatches(), 0) << err.substr(0, 4000);
}

// Two players' objects, made anew in each room the game goes to; each moves
// by its player's input and the controller counts them.
TEST_F(Ck38RbsSync, PlayerObjectsAcrossRooms)
{
    s_step = [](CInstance* self, int32_t f) {
        // Forward, back and forward again ends in the second room, which is the index 1 checked
        // after the run.
        if (f == 6 || f == 14) Drop("room_goto_next", {});
        if (f == 10) Drop("room_goto_previous", {});
        Put(self, "players", Num(Count(kOther)));
        for (int32_t k = 0; k < Count(kOther); ++k) {
            CInstance* p = Found(kOther, k);
            // Player 0 moves by 1 and player 1 by 2 each frame, so two instances swapped by a load
            // would end up at other positions.
            p->m_x += static_cast<float>(NumberOf(p, "player_id") + 1);
        }
    };
    ASSERT_NO_FATAL_FAILURE(Start(kOther, 2));
    const std::string err = Run(20);
    EXPECT_EQ(Mismatches(), 0) << err.substr(0, 4000);
    ASSERT_TRUE(g_RollbackRunnerSteps.roomIndex);
    EXPECT_EQ(g_RollbackRunnerSteps.roomIndex(), 1);
    // Exactly two: each room change has to leave one set of player instances, without copies from
    // the room before.
    ASSERT_EQ(Count(kOther), 2) << err.substr(0, 4000);
    ASSERT_EQ(g_Rollback.playerObjects.size(), 2u);
    for (const auto& [player, id] : g_Rollback.playerObjects) {
        CInstance* p = Instance_FindById(id);
        ASSERT_NE(p, nullptr) << player;
        EXPECT_EQ(p->m_objectIndex, kOther);
        EXPECT_EQ(NumberOf(p, "player_id"), player);
        const RValue* local = p->FindOwnValue("player_local");
        ASSERT_NE(local, nullptr);
        EXPECT_EQ(local->val != 0, player == 0);
        const RValue* type = p->FindOwnValue("player_type");
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(RValue_GetText(type), player == 0 ? "User" : "Guest");
        const RValue* prefs = p->FindOwnValue("player_prefs");
        ASSERT_NE(prefs, nullptr);
        // The member has to exist even though no preferences were set, and then it holds
        // undefined.
        EXPECT_EQ(KindOf(prefs), VALUE_UNDEFINED);
    }
}

// The names of a struct and of an instance as the game reads them, in the
// order the built-ins give them, while members come and go.
TEST_F(Ck38RbsSync, MemberNamesReadTheSameAfterALoad)
{
    s_step = [](CInstance* self, int32_t f) {
        if (f == 0) {
            RValue s;
            RValue_InitUndefined(&s);
            RValue_SetNewStruct(&s);
            self->AddRValue("s", &s, PROP_DEFAULT);
            RValue_Release(&s);
        }
        static const char* const kNames[] = {"alpha", "beta", "gamma", "delta", "eps", "zeta", "eta"};
        RValue s = Held(self, "s");
        // Seven frames in a row write all seven names, in the order alpha, delta, eta, gamma,
        // zeta, beta, eps.
        s.pObj->AddReal(kNames[(f * 3) % 7], f, PROP_DEFAULT);
        // The name removed may be missing, like zeta on frame 1, or just written: on frame 7 both
        // indices are 0, so alpha is set and removed in one step.
        if (f % 2) Drop("variable_struct_remove", {Held(self, "s"), Str(kNames[(f * 5) % 7])});
        if (CInstance* r = Found(kRock, 0)) {
            Drop("variable_instance_set", {Num(r->m_id), Str(kNames[(f * 2) % 7]), Num(f)});
            RValue names = CallBuiltin("variable_instance_get_names", {Num(r->m_id)});
            // The list is stored as an array, so the order of the names becomes part of the state.
            // The same members in another order after a load count as a mismatch.
            r->AddRValue("names", &names, PROP_DEFAULT);
            RValue_Release(&names);
        }
        RValue names = CallBuiltin("variable_struct_get_names", {s});
        self->AddRValue("names", &names, PROP_DEFAULT);
        RValue_Release(&names);
        RValue count = CallBuiltin("variable_struct_names_count", {s});
        self->AddRValue("count", &count, PROP_DEFAULT);
        RValue_Release(&count);
        RValue_Release(&s);
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string err = Run(40);
    EXPECT_EQ(Mismatches(), 0) << err.substr(0, 4000);
}

// The object's instances as instance_find lists them, by tag.
std::string TagOrder(int32_t object)
{
    // An instance without a tag appears as 0. Three rocks made in turn give "1,2,3,".
    std::string order;
    for (int32_t k = 0; k < Count(object); ++k)
        order += std::to_string(static_cast<int32_t>(NumberOf(Found(object, k), "tag"))) + ",";
    return order;
}

// An instance activated again stands last among its object's instances; one
// the load brings back takes that place again, so code that walks them in
// order (instance_find) runs the same way twice.
TEST_F(Ck38RbsSync, DeactivatedBackKeepsItsPlace)
{
    s_step = [](CInstance* self, int32_t f) {
        if (f < 3) {
            RValue made = CallBuiltin("instance_create_depth", {Num(f), Num(0), Num(0), Num(kRock)});
            if (CInstance* i = Instance_FindById(static_cast<int32_t>(made.v64 & 0xFFFFFFFF)))
                i->AddReal("tag", f + 1, PROP_DEFAULT);
            RValue_Release(&made);
        }
        // If the three tagged rocks were the only ones, the order would go from "1,2,3," to "2,3,"
        // here and to "2,3,1," once frame 6 activates the first again.
        if (f == 4) Drop("instance_deactivate_object", {Num(Found(kRock, 0)->m_id)});
        if (f == 6) Drop("instance_activate_all", {});
        // Deactivated from the end of its object's list in a frame run
        // twice: the load brings it back into that place.
        if (f == 8) Drop("instance_deactivate_object", {Num(Found(kRock, Count(kRock) - 1)->m_id)});
        if (f == 10) Drop("instance_destroy", {}, Found(kRock, Count(kRock) - 1));
        // The order is kept as text in a member, so a load that puts an instance back in another
        // place is caught even if nothing else differs.
        Put(self, "order", Str((TagOrder(kRock) + "|" + TagOrder(kOther)).c_str()));
        // The first instance found moves.
        if (CInstance* r = Found(kRock, 0)) r->m_x += 1;
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string err = Run(12);
    EXPECT_EQ(Mismatches(), 0) << err.substr(0, 4000);
}

// A member of o chosen by a draw: one of a few names, so members come and go.
const char* DrawnName()
{
    static const char* const kNames[] = {"a", "b", "c", "d"};
    // The bound 3 is the last index of the list and has to change with it.
    return kNames[Random_Int(3)];
}

// One of the managed instances of the object with the least tag.
CInstance* AnyTagged()
{
    // Rocks come first. An instance of the other object is chosen only when no tagged rock is
    // found, and null means there is neither.
    CInstance* r = Tagged(kRock);
    return r ? r : Tagged(kOther);
}

// Each frame draws a few of the changes above from the game's own random
// state, so that many orders of them meet; two players' objects come along
// and the rooms change now and then.
void MixedStep(CInstance* self, int32_t f)
{
    if (f == 0) {
        RValue s, a;
        RValue_InitUndefined(&s);
        RValue_SetNewStruct(&s);
        self->AddRValue("s", &s, PROP_DEFAULT);
        RValue_InitArray(&a);
        self->AddRValue("a", &a, PROP_DEFAULT);
        RValue_Release(&a);
        RValue_Release(&s);
    }
    for (int32_t step = 0; step < 4; ++step) {
        // Both t and s are fetched again for each draw, because the draw before may have destroyed
        // or changed the instance or replaced the controller's struct.
        CInstance* t = AnyTagged();
        RValue s = Held(self, "s");
        // Cases leave by break and not by return, so that s is released after the switch. A draw
        // without a case does nothing.
        switch (Random_Int(19)) {
        case 0: {
            RValue made = CallBuiltin("instance_create_depth", {Num(f), Num(0), Num(0), Num(kRock)});
            if (CInstance* i = Instance_FindById(static_cast<int32_t>(made.v64 & 0xFFFFFFFF)))
                i->AddReal("tag", f * 10 + step + 1, PROP_DEFAULT);
            RValue_Release(&made);
            break;
        }
        case 1:
            if (t) Drop("instance_destroy", {}, t);
            break;
        case 2:
            if (t) Drop("instance_change", {Num(t->m_objectIndex == kRock ? kOther : kRock), Num(0)}, t);
            break;
        case 3: Drop("array_resize", {Held(self, "a"), Num(Random_Int(6))}); break;
        case 4: Drop("array_push", {Held(self, "a"), Held(self, "s")}); break;
        case 5: Drop("variable_struct_remove", {Held(self, "s"), Str(DrawnName())}); break;
        case 6: {
            RValue v;
            const int32_t k = static_cast<int32_t>(Random_Int(5));
            // Values that are easily lost: a negative zero, a NaN, a negative int64 beyond 32
            // bits, an int32 and an empty text. Only k == 4 draws once more, so the number of
            // draws depends on the draws themselves, and one that differs shifts all that follow.
            if (k == 0) RValue_InitReal(&v, -0.0);
            else if (k == 1) RValue_InitReal(&v, std::nan(""));
            else if (k == 2) RValue_InitInt64(&v, -(static_cast<int64_t>(Random_Int(99)) << 33));
            else if (k == 3) RValue_InitInt32(&v, static_cast<int32_t>(Random_Int(99)));
            else RValue_InitString(&v, k == 4 && Random_Int(1) ? "" : "x");
            s.pObj->AddRValue(DrawnName(), &v, PROP_DEFAULT);
            RValue_Release(&v);
            break;
        }
        case 7:
            if (t) t->AddRValue(DrawnName(), self->FindOwnValue("s"), PROP_DEFAULT);
            break;
        case 8:
            if (t) t->AddRValue(DrawnName(), self->FindOwnValue("a"), PROP_DEFAULT);
            break;
        case 9:
            if (t) {
                // An instance a struct holds is saved by its id, which one
                // made in the frame run again does not keep: the controller's.
                RValue ref = AsValue(self);
                s.pObj->AddRValue("who", &ref, PROP_DEFAULT);
                RValue r;
                RValue_InitRef(&r, REFTYPE_INSTANCE, t->m_id);
                self->AddRValue("ref", &r, PROP_DEFAULT);
            }
            break;
        case 10: {
            // The method is bound to the shared struct, so the struct can be reached through it as
            // well as through the members that hold it.
            RValue m = CallBuiltin("method", {Held(self, "s"), Num(Function_FindBuiltin("is_struct"))});
            if (t) t->AddRValue("m", &m, PROP_DEFAULT);
            RValue_Release(&m);
            break;
        }
        case 11: s.pObj->AddRValue("me", &s, PROP_DEFAULT); break;
        case 12: {
            RValue fresh;
            RValue_InitUndefined(&fresh);
            // The old struct becomes a member of the new one, so repeated draws build a chain. The
            // local s keeps the old struct alive until the end of the step.
            RValue_SetNewStruct(&fresh)->AddRValue("old", &s, PROP_DEFAULT);
            self->AddRValue("s", &fresh, PROP_DEFAULT);
            RValue_Release(&fresh);
            break;
        }
        case 13:
            if (t) Drop("instance_deactivate_object", {Num(t->m_id)});
            break;
        case 14:
            Drop("instance_activate_all", {});
            // Going forward from room 0 and back from any other keeps the game moving between the
            // first two rooms.
            if (Random_Int(20) == 0)
                Drop(g_RollbackRunnerSteps.roomIndex() == 0 ? "room_goto_next" : "room_goto_previous", {});
            if (Random_Int(60) == 0) Drop("room_restart", {});
            break;
        case 15:
            if (t) {
                t->m_x += static_cast<float>(Random_Int(4));
                t->m_alarms[Random_Int(11)] = static_cast<int32_t>(Random_Int(9));
            }
            break;
        case 17: {
            // An animation curve with a channel of points, held by an
            // instance; later draws change a point or the channel's list.
            RValue curve, channel, point, list;
            RValue_InitUndefined(&curve);
            RValue_InitUndefined(&channel);
            RValue_InitUndefined(&point);
            RValue_InitUndefined(&list);
            curve = CallBuiltin("animcurve_create", {});
            channel = CallBuiltin("animcurve_channel_new", {});
            point = CallBuiltin("animcurve_point_new", {});
            Drop("variable_struct_set", {point, Str("value"), Num(Random_Int(9))});
            list = CallBuiltin("array_create", {Num(1), point});
            Drop("variable_struct_set", {channel, Str("points"), list});
            // The variable is used again for the list of channels, so the reference to the list of
            // points has to be released first.
            RValue_Release(&list);
            list = CallBuiltin("array_create", {Num(1), channel});
            Drop("variable_struct_set", {curve, Str("channels"), list});
            if (t) t->AddRValue("curve", &curve, PROP_DEFAULT);
            for (RValue* v : {&curve, &channel, &point, &list}) RValue_Release(v);
            break;
        }
        case 18:
            // A point reached through its curve (a point held apart from its
            // curve is saved apart from it: the curve's points carry no RefID).
            if (t && t->FindOwnValue("curve") && KindOf(t->FindOwnValue("curve")) == VALUE_STRUCT) {
                // Walks from the curve to channels[0] and then to points[0]. Each container is
                // released only after the part needed from it has been fetched.
                RValue at = Held(t, "curve");
                for (const char* part : {"channels", "points"}) {
                    RValue list = CallBuiltin("variable_struct_get", {at, Str(part)});
                    RValue_Release(&at);
                    at = CallBuiltin("array_get", {list, Num(0)});
                    RValue_Release(&list);
                }
                // Eighths such as 3 / 8 = 0.375 are exact in binary, so the value has no rounding
                // of its own.
                Drop("variable_struct_set", {at, Str("posx"), Num(Random_Int(9) / 8.0)});
                RValue_Release(&at);
            }
            break;
        case 16: {
            RValue a = Held(self, "a");
            if (KindOf(&a) == VALUE_ARRAY && a.pRefArray && a.pRefArray->length > 0)
                Drop("array_push", {Held(self, "a"), Held(self, "a")});
            RValue_Release(&a);
            break;
        }
        }
        RValue_Release(&s);
    }
    Put(self, "rocks", Num(Count(kRock)));
    Put(self, "others", Num(Count(kOther)));
}

class Ck38RbsMixed : public Ck38RbsSync, public testing::WithParamInterface<int32_t> {};

TEST_P(Ck38RbsMixed, EveryFrameRunsTheSameTwice)
{
    const int32_t skip = GetParam();
    s_step = [skip](CInstance* self, int32_t f) {
        if (f == 0)
            for (int32_t k = 0; k < skip; ++k) Random_Int(7);
        MixedStep(self, f);
    };
    ASSERT_NO_FATAL_FAILURE(Start(kOther, 2));
    const std::string err = Run(200);
    EXPECT_EQ(Mismatches(), 0) << err.substr(0, 6000);
}

// The end of the range is left out, so the parameters are 0 to 23, each with its own game of 200
// frames.
INSTANTIATE_TEST_SUITE_P(Draws, Ck38RbsMixed, testing::Range(0, 24));

// Values counted outside the game state: the second run differs, and the
// report names each place with the report's own texts.
int32_t s_outside = 0;
TEST_F(Ck38RbsSync, UndeterminedGameIsReported)
{
    s_step = [](CInstance* self, int32_t f) {
        // A load does not turn this counter back. A frame that stored 3 at first stores a higher
        // number when it is run again, and everything derived from it below can differ.
        ++s_outside;
        self->AddReal("drift", s_outside, PROP_DEFAULT);
        if (f == 0) {
            RValue a;
            RValue_InitArray(&a);
            self->AddRValue("list", &a, PROP_DEFAULT);
            RValue_Release(&a);
        }
        // The lengths of two runs differ unless the counter has moved by a multiple of 7 in
        // between.
        Drop("array_resize", {Held(self, "list"), Num(s_outside % 7)});
        Put(self, "text", Str(std::to_string(s_outside).c_str()));
        if (CInstance* r = Found(kRock, 0)) r->m_x = static_cast<float>(s_outside);
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string err = Run(6);
    // A mismatch has to be counted before the texts are looked for, which shows that the
    // comparison itself noticed the difference.
    EXPECT_GT(Mismatches(), 0);
    // Variables are reported under varMap with their name, arrays by their length, and the
    // instance's own position as i_x, so one line is expected for each kind of change made in the
    // step.
    for (const char* line :
         {"============= Diff =============", "diff in varMap.drift: ", "diff in varMap.list array lengths: ",
          "diff in varMap.text: ", "diff in i_x: ", "=========== End Diff ===========", "** state summary **"})
        EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err.substr(0, 4000);
}

}  // namespace Ck38Rbs
