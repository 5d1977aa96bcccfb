// A sync test over the runner's frames of a game that makes an instance in a
// frame and keeps it in members of the maker: the frame, run again after a
// load that took the made instance away, makes it anew and must save the
// same state, with the instance under the same id.
#include <gtest/gtest.h>

#include <string>

#include "RunnerSyncGame.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Code_Function.h"

using testval::Num;

namespace Ck47Rollback {

enum : int32_t { kMakerController, kMadeRock, kUnmanagedMarker };

RValue Ck47InstanceValue(CInstance* i)
{
    RValue v;
    RValue_InitUndefined(&v);
    v.kind = VALUE_STRUCT;
    v.pObj = i;
    return v;
}

// How the maker keeps what it made.
enum Ck47Keep {
    KEEP_REF,
    KEEP_INSTANCE,
    KEEP_IN_STRUCT,
    KEEP_IN_ARRAY,
    KEEP_BOUND_METHOD,
    KEEP_ID_NUMBER,
    KEEP_GONE_SAME_FRAME,
    KEEP_WITH_UNMANAGED
};
Ck47Keep s_keep = KEEP_REF;
// Steps that found the instance kept as a value other than the one its
// reference names.
int32_t s_strayHeld = 0;

// Every frame a rock is made and kept; the one kept before is destroyed.
void Ck47MakerStep(CInstance* self, CInstance*)
{
    RValue* last = self->FindValue("made");
    CInstance* old = last && KindOf(last) == VALUE_REF ? Instance_FindById(static_cast<int32_t>(last->v64 & 0xFFFFFFFF))
                                                        : nullptr;
    if (RValue* held = self->FindValue("held"); s_keep == KEEP_INSTANCE && held && old)
        if (KindOf(held) != VALUE_STRUCT || held->pObj != old) ++s_strayHeld;
    if (old) {
        RValue r = CallBuiltin("instance_destroy", {}, old);
        RValue_Release(&r);
    }
    RValue made = CallBuiltin("instance_create_depth", {Num(10), Num(20), Num(0), Num(kMadeRock)});
    ASSERT_EQ(KindOf(&made), VALUE_REF);
    self->AddRValue("made", &made, PROP_DEFAULT);
    CInstance* rock = Instance_FindById(static_cast<int32_t>(made.v64 & 0xFFFFFFFF));
    ASSERT_NE(rock, nullptr);
    RValue held = Ck47InstanceValue(rock);
    switch (s_keep) {
    case KEEP_REF: break;
    case KEEP_INSTANCE: self->AddRValue("held", &held, PROP_DEFAULT); break;
    case KEEP_IN_STRUCT: {
        RValue box;
        RValue_InitUndefined(&box);
        RValue_SetNewStruct(&box)->AddRValue("who", &held, PROP_DEFAULT);
        self->AddRValue("box", &box, PROP_DEFAULT);
        RValue_Release(&box);
        break;
    }
    case KEEP_IN_ARRAY: {
        RValue list;
        RValue_InitArray(&list);
        RValue r = CallBuiltin("array_push", {list, made});
        RValue_Release(&r);
        self->AddRValue("list", &list, PROP_DEFAULT);
        RValue_Release(&list);
        break;
    }
    case KEEP_ID_NUMBER: self->AddReal("number", rock->m_id, PROP_DEFAULT); break;
    case KEEP_GONE_SAME_FRAME: {
        // Another one, made and destroyed in this frame, kept as a value.
        RValue spark = CallBuiltin("instance_create_depth", {Num(0), Num(0), Num(0), Num(kMadeRock)});
        CInstance* s = Instance_FindById(static_cast<int32_t>(spark.v64 & 0xFFFFFFFF));
        RValue_Release(&spark);
        ASSERT_NE(s, nullptr);
        RValue gone = Ck47InstanceValue(s);
        self->AddRValue("gone", &gone, PROP_DEFAULT);
        RValue r = CallBuiltin("instance_destroy", {}, s);
        RValue_Release(&r);
        break;
    }
    case KEEP_WITH_UNMANAGED: {
        // An instance the state does not carry, which a load leaves alone.
        RValue marker = CallBuiltin("instance_create_depth", {Num(0), Num(0), Num(0), Num(kUnmanagedMarker)});
        RValue_Release(&marker);
        break;
    }
    case KEEP_BOUND_METHOD: {
        RValue m = CallBuiltin("method", {held, Num(Function_FindBuiltin("is_struct"))});
        self->AddRValue("bound", &m, PROP_DEFAULT);
        RValue_Release(&m);
        break;
    }
    }
    RValue_Release(&made);
}

struct Ck47RollbackMade : rollback_test::RunnerSyncTest, testing::WithParamInterface<Ck47Keep> {};

TEST_P(Ck47RollbackMade, AnInstanceMadeInAFrameAndKeptRunsTheSameTwice)
{
    s_keep = GetParam();
    s_strayHeld = 0;
    objtest::ObjectDef controller("obj_maker", -1, {{EVENT_STEP, 0, Ck47MakerStep}});
    objtest::ObjectDef rock("obj_made");
    objtest::ObjectDef marker("obj_marker");
    ASSERT_NO_FATAL_FAILURE(LoadRooms({controller, rock, marker}));
    ASSERT_NO_FATAL_FAILURE(StartManaged(kMakerController, kMadeRock));
    RValue r = CallBuiltin("rollback_create_game", {Num(2)});
    RValue_Release(&r);
    ASSERT_NO_FATAL_FAILURE(ExpectFramesRunTheSame(12, 3000));
    // A load leaves the markers alone: the ids they hold are not handed out
    // again, and no two instances share an id.
    int32_t live = 0;
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) {
        if (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)) continue;
        ++live;
        EXPECT_EQ(Instance_FindById(i->m_id), i) << i->m_id;
    }
    if (s_keep == KEEP_WITH_UNMANAGED) {
        EXPECT_GT(live, 12);
    }
    EXPECT_GE(g_Rollback.currentFrame, 10);
    EXPECT_EQ(s_strayHeld, 0);
}

INSTANTIATE_TEST_SUITE_P(Keeps, Ck47RollbackMade,
                         testing::Values(KEEP_REF, KEEP_INSTANCE, KEEP_IN_STRUCT, KEEP_IN_ARRAY, KEEP_BOUND_METHOD,
                                         KEEP_ID_NUMBER, KEEP_GONE_SAME_FRAME, KEEP_WITH_UNMANAGED));

}  // namespace Ck47Rollback
