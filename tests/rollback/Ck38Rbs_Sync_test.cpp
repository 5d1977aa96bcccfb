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

enum : int32_t { kCtl, kRock, kOther };

void Drop(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
{
    RValue r = CallBuiltin(name, std::move(args), self);
    RValue_Release(&r);
}

RValue Held(ZBObjectBase* o, const char* name)
{
    RValue v;
    RValue_InitUndefined(&v);
    if (RValue* m = o->FindValue(name)) RValue_CopyConstruct(&v, m);
    return v;
}

double NumberOf(ZBObjectBase* o, const char* name)
{
    RValue* v = o->FindValue(name);
    return v && KindOf(v) == VALUE_NUMBER ? v->val : 0;
}

void Put(ZBObjectBase* o, const char* name, RValue v)
{
    o->AddRValue(name, &v, PROP_DEFAULT);
    RValue_Release(&v);
}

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
std::function<void(CInstance*)> s_rockStep;

void CtlStep(CInstance* self, CInstance*)
{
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
    if (g_RunRoom && Room_FindLayerByName(g_RunRoom, "Instances") == nullptr)
        Layer_CreateInRoom(g_RunRoom, 0, "Instances");
}

struct Ck38RbsSync : rollback_test::RunnerSyncTest {
    void TearDown() override
    {
        s_step = nullptr;
        s_rockStep = nullptr;
        rollback_test::RunnerSyncTest::TearDown();
    }
    void Start()
    {
        objtest::ObjectDef ctl("obj_ck38_ctl", -1, {{EVENT_STEP, 0, CtlStep}, {EVENT_OTHER, 4, RoomStart}});
        ctl.persistent = true;
        objtest::ObjectDef rock("obj_ck38_rock", -1, {{EVENT_STEP, 0, RockStep}, {EVENT_OTHER, 4, RoomStart}});
        objtest::ObjectDef other("obj_ck38_other", -1, {});
        ASSERT_NO_FATAL_FAILURE(LoadRooms({ctl, rock, other}));
        ASSERT_NO_FATAL_FAILURE(StartManaged(kCtl, kOther));
        Drop("rollback_create_game", {Num(1)});
    }
    std::string Run(int32_t frames)
    {
        testing::internal::CaptureStderr();
        for (int32_t f = 0; f < frames && g_RunState.running == 1; ++f) Run_Frame();
        const std::string err = testing::internal::GetCapturedStderr() + quiet->error.Text();
        EXPECT_GE(g_Rollback.currentFrame, frames - 5) << err.substr(0, 2000);
        return err;
    }
    int32_t Mismatches()
    {
        auto* sync = g_RollbackSession ? dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend) : nullptr;
        return sync ? sync->Mismatches() : -1;
    }
};

TEST_F(Ck38RbsSync, OddNumbers)
{
    s_step = [](CInstance* self, int32_t f) {
        RValue v;
        RValue_InitReal(&v, (f % 2) ? -0.0 : 0.0);
        self->AddRValue("z", &v, PROP_DEFAULT);
        double nan;
        const uint64_t bits = 0x7FF8000000000000ull | static_cast<uint64_t>(f % 3);
        memcpy(&nan, &bits, 8);
        RValue_InitReal(&v, nan);
        self->AddRValue("nan", &v, PROP_DEFAULT);
        RValue_InitInt64(&v, (static_cast<int64_t>(f) << 40) | 7);
        self->AddRValue("big", &v, PROP_DEFAULT);
        RValue_InitInt32(&v, f * 3);
        self->AddRValue("i32", &v, PROP_DEFAULT);
        RValue_InitBool(&v, f % 2);
        self->AddRValue("b", &v, PROP_DEFAULT);
        if (f % 4 == 0) Put(self, "u", testval::Undef());
        else Put(self, "u", Num(f));
        if (CInstance* r = Found(kRock, 0)) {
            RValue_InitReal(&v, (f % 3) ? -0.0 : 0.0);
            r->AddRValue("z", &v, PROP_DEFAULT);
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
        if (f == 0) {
            RValue a;
            RValue_InitArray(&a);
            self->AddRValue("a", &a, PROP_DEFAULT);
            RValue_Release(&a);
        }
        RValue a = Held(self, "a");
        Drop("array_resize", {Held(self, "a"), Num((f * 7) % 11)});
        RValue inner;
        RValue_InitArray(&inner);
        Drop("array_push", {Held(self, "a"), inner});
        if (CInstance* r = Found(kRock, 0)) {
            if (f % 3 == 0) r->AddRValue("a", &a, PROP_DEFAULT);
            if (f % 5 == 0) r->AddRValue("inner", &inner, PROP_DEFAULT);
        }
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
        if (f % 6 == 0) {
            RValue s;
            RValue_InitUndefined(&s);
            RValue_SetNewStruct(&s)->AddRValue("me", &s, PROP_DEFAULT);
            self->AddRValue("s", &s, PROP_DEFAULT);
            RValue_Release(&s);
        }
        RValue s = Held(self, "s");
        s.pObj->AddReal(("k" + std::to_string(f % 4)).c_str(), f, PROP_DEFAULT);
        if (f % 3 == 1)
            Drop("variable_struct_remove", {Held(self, "s"), Str(("k" + std::to_string((f + 1) % 4)).c_str())});
        RValue t;
        RValue_InitUndefined(&t);
        RValue_SetNewStruct(&t)->AddRValue("up", &s, PROP_DEFAULT);
        s.pObj->AddRValue("down", &t, PROP_DEFAULT);
        if (CInstance* r = Found(kRock, 0)) {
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
        if (f % 3 == 0 && Count(kRock) > 1) Drop("instance_destroy", {}, Found(kRock, 0));
        if (f % 2 == 0) return;
        if (CInstance* r = Found(kRock, 0)) {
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
    s_rockStep = [](CInstance* self) { self->m_y += 1; };
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string err = Run(40);
    EXPECT_EQ(Mismatches(), 0) << err.substr(0, 4000);
}

// The managed instance of the object with the least tag (whatever the order
// of the object's list).
CInstance* Tagged(int32_t object)
{
    CInstance* best = nullptr;
    for (int32_t k = 0; k < Count(object); ++k) {
        CInstance* i = Found(object, k);
        if (i->FindValue("tag") && (best == nullptr || NumberOf(i, "tag") < NumberOf(best, "tag"))) best = i;
    }
    return best;
}

TEST_F(Ck38RbsSync, ObjectChanged)
{
    s_step = [](CInstance* self, int32_t f) {
        if (f % 2 == 0) {
            RValue made = CallBuiltin("instance_create_depth", {Num(f), Num(0), Num(0), Num(kRock)});
            if (CInstance* i = Instance_FindById(static_cast<int32_t>(made.v64 & 0xFFFFFFFF)))
                i->AddReal("tag", f + 1, PROP_DEFAULT);
            RValue_Release(&made);
        }
        if (CInstance* r = Tagged(kRock); r && f % 3 == 0) Drop("instance_change", {Num(kOther), Num(0)}, r);
        if (CInstance* o = Tagged(kOther); o && f % 5 == 0) Drop("instance_change", {Num(kRock), Num(0)}, o);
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
        if (f == 5 || f == 17) Drop("room_goto_next", {});
        if (f == 11) Drop("room_goto_previous", {});
        if (f == 23) Drop("room_restart", {});
        Put(self, "room", Num(g_RollbackRunnerSteps.roomIndex ? g_RollbackRunnerSteps.roomIndex() : -1));
        RValue me = AsValue(self);
        if (CInstance* r = Found(kRock, 0)) r->AddRValue("ctl", &me, PROP_DEFAULT);
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string err = Run(40);
    EXPECT_EQ(Mismatches(), 0) << err.substr(0, 4000);
}

// Values counted outside the game state: the second run differs, and the
// report names each place with the report's own texts.
int32_t s_outside = 0;
TEST_F(Ck38RbsSync, UndeterminedGameIsReported)
{
    s_step = [](CInstance* self, int32_t f) {
        ++s_outside;
        self->AddReal("drift", s_outside, PROP_DEFAULT);
        if (f == 0) {
            RValue a;
            RValue_InitArray(&a);
            self->AddRValue("list", &a, PROP_DEFAULT);
            RValue_Release(&a);
        }
        Drop("array_resize", {Held(self, "list"), Num(s_outside % 7)});
        Put(self, "text", Str(std::to_string(s_outside).c_str()));
        if (CInstance* r = Found(kRock, 0)) r->m_x = static_cast<float>(s_outside);
    };
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::string err = Run(6);
    EXPECT_GT(Mismatches(), 0);
    for (const char* line :
         {"============= Diff =============", "diff in varMap.drift: ", "diff in varMap.list array lengths: ",
          "diff in varMap.text: ", "diff in i_x: ", "=========== End Diff ===========", "** state summary **"})
        EXPECT_NE(err.find(line), std::string::npos) << line << "\n" << err.substr(0, 4000);
}

}  // namespace Ck38Rbs
