// A sync test whose frames replace the structs, arrays, texts and methods the
// managed instances hold, with the collector run after every frame: what a
// saved state held is freed before the state is loaded, and every frame
// still runs the same the second time.
#include <gtest/gtest.h>

#include <string>

#include "RollCheck.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/GC.h"
#include "objects/Command_Instance.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"

namespace Ck46Rollback {

using namespace rollcheck;
using testval::Num;

CInstance* s_ck46Ship = nullptr;
CInstance* s_ck46Rock = nullptr;

// The frame's changes, from the frame number alone so that a frame run again
// does the same.
void Ck46CollectUpdate()
{
    CInstance* ship = s_ck46Ship;
    CInstance* rock = s_ck46Rock;
    if (ship == nullptr || rock == nullptr) return;
    const int64_t f = g_Rollback.currentFrame;
    auto put = [](ZBObjectBase* o, const char* name, RValue v) {
        o->AddRValue(name, &v, PROP_DEFAULT);
        RValue_Release(&v);
    };
    // A new struct every frame, held by the ship (its last one let go) and
    // on every other frame by the rock too.
    RValue s;
    RValue_InitUndefined(&s);
    ZBObjectBase* o = RValue_SetNewStruct(&s);
    o->AddReal("n", static_cast<double>(f % 5), PROP_DEFAULT);
    if (f % 3 == 0) o->AddString("t", ("text " + std::to_string(f)).c_str(), PROP_DEFAULT);
    ship->AddRValue("s", &s, PROP_DEFAULT);
    if (f % 2 == 0) rock->AddRValue("s", &s, PROP_DEFAULT);
    // A new array of as many numbers, or one more.
    RValue a;
    RValue_InitArray(&a);
    for (int32_t k = 0; k < 3 + static_cast<int32_t>(f % 2); ++k) {
        const RValue v = Num(static_cast<double>(f + k));
        Array_SetValue(&a, &v, nullptr, k);
    }
    put(ship, "a", a);
    // A text of the same length each frame, made anew.
    put(ship, "name", testval::Str(("unit" + std::to_string(f % 10)).c_str()));
    // A method bound to the struct of this frame.
    RValue m;
    RValue_InitUndefined(&m);
    if (Method_FromFunctionId(&m, Function_FindBuiltin("is_struct"))) {
        RValue_Assign(&static_cast<CScriptRef*>(m.pObj)->m_boundSelf, &s);
        put(rock, "m", m);
    }
    RValue_Release(&s);
    ship->m_x = static_cast<float>(f);
    // Rocks made and destroyed inside the frames; the ship keeps a reference
    // to the one made last, and a struct holding it.
    if (f % 4 == 1) {
        CInstance* made = Command_Create(1, static_cast<float>(f), 0, 0, nullptr, nullptr);
        if (made) {
            made->AddReal("born", static_cast<double>(f), PROP_DEFAULT);
            RValue ref;
            RValue_InitRef(&ref, REFTYPE_INSTANCE, made->m_id);
            put(ship, "made", ref);
        }
    }
    if (f % 4 == 3) {
        const RValue* made = ship->FindValue("made");
        if (made && KindOf(made) == VALUE_REF)
            Instance_DestroyTarget(ship, ship, static_cast<int32_t>(made->v64 & 0xFFFFFFFF), true, false);
    }
}

struct Ck46RollbackCollect : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Layer_CreateInRoom(room, 0, "Instances");
    }
    void TearDown() override
    {
        s_ck46Ship = s_ck46Rock = nullptr;
        GameTest::TearDown();
    }
};

TEST_F(Ck46RollbackCollect, WhatAStateHeldIsFreedBeforeItIsLoaded)
{
    ConsoleCapture quiet;
    s_ck46Ship = Create(0);
    s_ck46Rock = Create(1);
    // The struct the ship holds before the game starts: the frames let it
    // go, and the collector frees it while states that held it are kept.
    RValue first;
    RValue_InitUndefined(&first);
    RValue_SetNewStruct(&first)->AddReal("n", 9, PROP_DEFAULT);
    SetValue(s_ck46Ship, "s", first);
    RValue weak = CallBuiltin("weak_ref_create", {first});
    ASSERT_EQ(KindOf(&weak), VALUE_STRUCT);
    GC_AddRoot(weak.pObj);  // the test holds it, out of the collector's sight
    RValue_Release(&first);
    g_RollbackRunnerSteps.update = Ck46CollectUpdate;
    g_RollbackRunnerSteps.collect = [] { GC_Collect(); };
    ASSERT_EQ(Call("rollback_create_game", {Num(2)}), "");
    testing::internal::CaptureStderr();
    constexpr int32_t kFrames = 40;
    for (int32_t f = 0; f < kFrames; ++f) ASSERT_EQ(ReportFrom([] { Rollback_FrameHook(); }), "") << f;
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(g_Rollback.running);
    auto* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
    ASSERT_NE(sync, nullptr);
    EXPECT_EQ(sync->Mismatches(), 0) << err.substr(0, 3000);
    EXPECT_EQ(sync->SyncState().refusedLoads, 0);
    EXPECT_GT(g_Rollback.currentFrame, 30);
    // The rocks the frames made and destroyed: the one made last lives on
    // until its frame of destruction, once.
    int32_t rocks = 0;
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if (i->m_objectIndex == 1 && i != s_ck46Rock && !(i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING)))
            ++rocks;
    EXPECT_LE(rocks, 1);
    // The instances hold what the last frame made.
    const int64_t last = g_Rollback.currentFrame - 1;
    const RValue* s = Member(s_ck46Ship, "s");
    ASSERT_NE(s, nullptr);
    ASSERT_EQ(KindOf(s), VALUE_STRUCT);
    const RValue* n = s->pObj->FindValue("n");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->val, static_cast<double>(last % 5));
    const RValue* a = Member(s_ck46Ship, "a");
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(KindOf(a), VALUE_ARRAY);
    EXPECT_EQ(a->pRefArray->length, 3 + static_cast<int32_t>(last % 2));
    EXPECT_EQ(a->pRefArray->items[0].val, static_cast<double>(last));
    EXPECT_STREQ(RValue_GetText(Member(s_ck46Ship, "name")), ("unit" + std::to_string(last % 10)).c_str());
    EXPECT_EQ(s_ck46Ship->m_x, static_cast<float>(last));
    RValue alive = CallBuiltin("weak_ref_alive", {weak});
    EXPECT_EQ(RValue_ToReal(&alive), 0.0) << "the collector ran and freed what the frames let go";
    RValue_Release(&alive);
    GC_RemoveRoot(weak.pObj);
    RValue_Release(&weak);
    g_RollbackRunnerSteps.update = nullptr;
    g_RollbackRunnerSteps.collect = nullptr;
}

}  // namespace Ck46Rollback
