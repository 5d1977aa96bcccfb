// A weak reference's "ref" property object that game code keeps (taken with
// a computed read) keeps the weak reference it reads through: the collector
// frees neither while the property is reachable, and the property reads the
// weak reference's target as before.
#include "../objects/GC_Support.h"
#include "core/Variable.h"

namespace {

struct Check22Prop_KeepsTarget : GCTestBase, testing::WithParamInterface<bool> {
    void SetUp() override { StartCollector(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Check22Prop_Freeing, Check22Prop_KeepsTarget, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Thread" : "MainThread"; });

TEST_P(Check22Prop_KeepsTarget, AKeptRefPropertyKeepsItsWeakReference)
{
    ZBObjectBase* root = NewStruct();
    GC_AddRoot(root);
    ZBObjectBase* target = NewStruct();
    target->AddReal("check22_prop_tag", 7, PROP_DEFAULT);
    RValue t;
    t.pObj = target;
    t.flags = 0;
    t.kind = VALUE_STRUCT;
    SetMember(root, "check22_prop_target", t);

    auto* weak = new CWeakRef();
    weak->SetTarget(target);
    const int32_t weakSlot = weak->m_tableSlot;
    RValue prop;
    RValue_InitUnset(&prop);
    JS_Get(weak, &prop, "ref");
    ASSERT_EQ(KindOf(&prop), static_cast<uint32_t>(VALUE_STRUCT));
    ASSERT_EQ(prop.pObj->m_kind, OBJECT_KIND_PROPERTY);
    const int32_t kept = Code_Variable_Lookup("check22_prop_kept");
    Variable_SetValue(root, kept, NO_ARRAY_INDEX, &prop);

    for (int i = 0; i < 4; ++i) GC_Collect();
    GC_ProcessDecRefList();
    ASSERT_TRUE(IsLive(weak, weakSlot));

    RValue r;
    RValue_InitUnset(&r);
    const std::string e = ReportOf([&] { Variable_GetValue(root, kept, NO_ARRAY_INDEX, &r, false, false); });
    EXPECT_EQ(e, "");
    ASSERT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_STRUCT));
    EXPECT_EQ(r.pObj, target);
    RValue_Release(&r);

    // Once the property is let go, both go.
    RValue* record = root->m_slotMap->Find(kept);
    ASSERT_NE(record, nullptr);
    root->m_slotMap->Remove(kept);
    ValueSlot_Free(record);
    for (int i = 0; i < 4; ++i) GC_Collect();
    GC_ProcessDecRefList();
    EXPECT_FALSE(IsLive(weak, weakSlot));
    GC_RemoveRoot(root);
}

}  // namespace
