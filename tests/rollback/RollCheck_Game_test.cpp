// Sync-test games through the frame hook whose frames create and destroy
// managed instances holding structs, arrays, methods and references.
#include <gtest/gtest.h>

#include "RollCheck.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Struct.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"

using namespace rollcheck;

namespace {

using T = rollback_test::RollbackGameTest;

// Each frame: a new rock holding the frame in a struct, an array, a method
// bound to the struct and a reference to the rock before it; every rock's
// struct and place move on; the oldest goes once there are more than three.
void ChurnUpdate()
{
    std::vector<CInstance*> rocks;
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if (i->m_objectIndex == 1 && (i->m_instanceFlags & INSTANCE_MANAGED) && !i->IsSkipped() &&
            !(i->m_instanceFlags & INSTANCE_DESTROY_PENDING))
            rocks.push_back(i);
    for (CInstance* r : rocks) {
        r->m_x += 1;
        RValue* s = r->FindValue("s");
        if (s && KindOf(s) == VALUE_STRUCT) T::SetNumber(s->pObj, "n", T::Member(s->pObj, "n")->val + 1);
    }
    const double f = static_cast<double>(g_Rollback.currentFrame);
    CInstance* rock = Command_Create(1, 0, 0, 0, nullptr, nullptr);
    ZBObjectBase* s = T::NewStruct(rock, "s");
    T::SetNumber(s, "n", f);
    RValue a;
    RValue_InitArray(&a);
    RValue n;
    RValue_InitReal(&n, f);
    Array_SetValue(&a, &n, nullptr, 1);
    T::Put(rock, "a", a);
    RValue m;
    RValue_InitUndefined(&m);
    if (Method_FromFunctionId(&m, Function_FindBuiltin("is_struct"))) {
        RValue_Assign(&static_cast<CScriptRef*>(m.pObj)->m_boundSelf, T::Member(rock, "s"));
        T::Put(rock, "m", m);
    }
    if (!rocks.empty()) {
        RValue ref;
        RValue_InitRef(&ref, REFTYPE_INSTANCE, rocks.back()->m_id);
        T::Put(rock, "prev", ref);
    }
    if (rocks.size() > 3) Instance_DestroyTarget(rocks.front(), rocks.front(), TARGET_SELF, true, false);
}

void Sweep() { g_RunRoom->RemoveDestroyedInstances(false); }

struct RollCheckChurn : GameTest {
    int32_t LiveRocks()
    {
        int32_t n = 0;
        for (CInstance* i = room->m_active.first; i; i = i->m_roomNext)
            if (i->m_objectIndex == 1 && !(i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING))) ++n;
        return n;
    }
    int32_t AllInstances()
    {
        int32_t n = 0;
        for (CInstance* i = room->m_active.first; i; i = i->m_roomNext) ++n;
        return n;
    }
};

// A sync test whose every frame makes an instance and destroys one: each
// frame runs twice over the state loaded back, and the second run reaches
// the checksum of the first; the room ends with the instances the game made
// once, their structs, arrays, methods and references as the frames left them.
TEST_F(RollCheckChurn, FramesThatCreateAndDestroyInstancesRunAgainToTheSameState)
{
    ConsoleCapture quiet;
    Layer_CreateInRoom(room, 0, "Instances");
    g_RollbackRunnerSteps.update = ChurnUpdate;
    g_RollbackRunnerSteps.draw = Sweep;
    Call("rollback_create_game", {testval::Num(2)});
    constexpr int32_t kFrames = 40;
    testing::internal::CaptureStderr();
    for (int32_t f = 0; f < kFrames; ++f) Rollback_FrameHook();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("Checksum for frame"), std::string::npos) << err;
    auto* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->Mismatches(), 0);
    EXPECT_EQ(g_Rollback.currentFrame, kFrames);

    std::vector<CInstance*> rocks;
    for (CInstance* i = room->m_active.first; i; i = i->m_roomNext) rocks.push_back(i);
    ASSERT_EQ(rocks.size(), 4u) << "the destroyed instances go, and a frame run again makes none twice";
    for (size_t k = 0; k < rocks.size(); ++k) {
        CInstance* r = rocks[k];
        const RValue* a = T::Member(r, "a");
        ASSERT_TRUE(a && KindOf(a) == VALUE_ARRAY && a->pRefArray && a->pRefArray->length == 2) << k;
        const double born = a->pRefArray->items[1].val;
        EXPECT_EQ(born, kFrames - 4 + static_cast<double>(k));
        EXPECT_EQ(r->m_x, kFrames - 1 - born) << k;
        const RValue* s = T::Member(r, "s");
        ASSERT_TRUE(s && KindOf(s) == VALUE_STRUCT) << k;
        EXPECT_EQ(T::Member(s->pObj, "n")->val, kFrames - 1) << k;
        const RValue* m = T::Member(r, "m");
        ASSERT_TRUE(m && KindOf(m) == VALUE_STRUCT && m->pObj->m_kind == OBJECT_KIND_METHOD) << k;
        EXPECT_EQ(static_cast<CScriptRef*>(m->pObj)->m_boundSelf.pObj, s->pObj) << "bound to its own struct: " << k;
        if (k == 0) continue;
        const RValue* prev = T::Member(r, "prev");
        ASSERT_TRUE(prev && KindOf(prev) == VALUE_REF) << k;
        EXPECT_EQ(prev->v32, rocks[k - 1]->m_id) << k;
    }
}

}  // namespace
