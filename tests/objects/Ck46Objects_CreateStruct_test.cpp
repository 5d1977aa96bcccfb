// instance_create_depth with a variables struct one of whose values throws
// as it is written into the new instance (a valueOf that throws), or of a
// managed object while the rollback session forbids making one (reported,
// and made all the same): the instance is already in the room, so it is
// finished before the throw goes on to the caller. It was left without its
// Create event (and without the members after the one that threw), live in
// the room, running its Step with what Create never set.
#include <string>
#include <vector>

#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "NativeMember.h"
#include "TestValues.h"
#include "core/Variable.h"
#include "data/Code_Chunks.h"

using namespace objtest;
using testval::Num;

namespace {

struct Ck46ObjectsCreateStruct : GameBuiltinsTest {
    std::vector<std::optional<ObjectDef>> Objects() const override
    {
        return {ObjectDef{"maker", -1, {{EVENT_PRECREATE, 0, LogEvent}, {EVENT_CREATE, 0, LogEvent}}}};
    }
    void TearDown() override
    {
        g_ManagedLockDepth = 0;
        if (CObjectType* t = Object_FindByIndex(0)) t->m_flags &= ~OBJECT_MANAGED;
        GameBuiltinsTest::TearDown();
    }
};

constexpr int32_t kCk46ObjectsPlain = 6;

std::string Ck46ObjectsPlainName(int32_t k) { return "ck46_plain_" + std::to_string(k); }

}  // namespace

TEST_F(Ck46ObjectsCreateStruct, AThrowingValueStillLeavesAWholeInstance)
{
    // The throwing value under a built-in name and under a member name,
    // among plain members before and after it.
    for (const char* name : {"x", "speed", "ck46_thrower"}) {
        SCOPED_TRACE(name);
        Log().clear();
        RValue vars;
        ZBObjectBase* s = RValue_SetNewStruct(&vars);
        for (int32_t k = 0; k < kCk46ObjectsPlain; ++k) {
            if (k == kCk46ObjectsPlain / 2) {
                // (under a member name the value is stored, not converted:
                // nothing throws)
                RValue thrower = TestStruct_ThrowingValue();
                JS_PutProperty(s, name, &thrower, false);
                RValue_Release(&thrower);
            }
            RValue n = Num(100 + k);
            JS_PutProperty(s, Ck46ObjectsPlainName(k).c_str(), &n, false);
        }
        const int32_t before = g_InstanceIdCounter;
        bool caught = false;
        try {
            RValue r = CallBuiltin("instance_create_depth", {Num(0), Num(0), Num(0), Num(0), vars});
            RValue_Release(&r);
        } catch (const ZBTXSException& e) {
            caught = e.m_value.val == 7;
        }
        const bool throws = name[0] != 'c';
        EXPECT_EQ(caught, throws);
        ASSERT_EQ(g_InstanceIdCounter, before + 1);
        CInstance* i = Instance_FindById(before + 1);
        ASSERT_NE(i, nullptr);
        const std::string id = std::to_string(i->m_id);
        EXPECT_EQ(Log(), (std::vector<std::string>{"maker:14:0:" + id, "maker:0:0:" + id}));
        EXPECT_TRUE(i->m_instanceFlags & INSTANCE_CREATED);
        int32_t missing = 0;
        for (int32_t k = 0; k < kCk46ObjectsPlain; ++k) {
            RValue* v = i->SlotById(Code_Variable_Lookup(Ck46ObjectsPlainName(k).c_str()));
            if (v == nullptr || RValue_GetKind(v) != VALUE_NUMBER || v->val != 100.0 + k) ++missing;
        }
        EXPECT_EQ(missing, 0);
        RValue_Release(&vars);
    }
}

TEST_F(Ck46ObjectsCreateStruct, AManagedInstanceMadeWhileLockedIsWhole)
{
    Object_FindByIndex(0)->m_flags |= OBJECT_MANAGED;
    g_ManagedLockDepth = 1;
    RValue vars;
    RValue n = Num(5);
    JS_PutProperty(RValue_SetNewStruct(&vars), Ck46ObjectsPlainName(0).c_str(), &n, false);
    const int32_t before = g_InstanceIdCounter;
    const std::string report = ReportOf([&] {
        RValue r = CallBuiltin("instance_create_depth", {Num(0), Num(0), Num(0), Num(0), vars});
        RValue_Release(&r);
    });
    g_ManagedLockDepth = 0;
    EXPECT_EQ(report.rfind("Unable to create managed object during draw or destroy event", 0), 0u) << report;
    CInstance* i = Instance_FindById(before + 1);
    ASSERT_NE(i, nullptr);
    const std::string id = std::to_string(i->m_id);
    EXPECT_EQ(Log(), (std::vector<std::string>{"maker:14:0:" + id, "maker:0:0:" + id}));
    EXPECT_TRUE(i->m_instanceFlags & INSTANCE_CREATED);
    RValue* v = i->SlotById(Code_Variable_Lookup(Ck46ObjectsPlainName(0).c_str()));
    EXPECT_TRUE(v && RValue_GetKind(v) == VALUE_NUMBER && v->val == 5.0);
    RValue_Release(&vars);
}
