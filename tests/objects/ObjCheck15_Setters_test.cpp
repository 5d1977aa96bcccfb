// Built-in variable setters given a value whose valueOf itself writes the
// same variables: the value is read before the setter changes or compares
// anything, so the write made by valueOf is not undone or doubled.
#include <functional>
#include <string>
#include <vector>

#include "BuiltinVar_Support.h"
#include "core/Struct.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "objects/Instance_Variables.h"

using namespace objtest;

namespace {

std::function<void()> g_ObjCheck15SetterAction;
double g_ObjCheck15SetterResult = 0;

void F_ObjCheck15SetterValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    auto action = std::move(g_ObjCheck15SetterAction);  // once
    g_ObjCheck15SetterAction = nullptr;
    if (action) action();
    RValue_SetReal(&r, g_ObjCheck15SetterResult);
}

RValue ObjCheck15SetterStruct(double result, std::function<void()> action)
{
    g_ObjCheck15SetterResult = result;
    g_ObjCheck15SetterAction = std::move(action);
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    RValue fn;
    fn.pObj = JS_NewBuiltinFunction(F_ObjCheck15SetterValueOf, 0, false);
    fn.flags = 0;
    fn.kind = VALUE_STRUCT;
    JS_PutProperty(o, "valueOf", &fn, false);
    return v;
}

struct ObjCheck15Setters : BuiltinVarTest {
    InstanceVariableServices saved;
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"thing"}}));
        saved = g_InstanceVariableServices;
    }
    void TearDown() override
    {
        g_InstanceVariableServices = saved;
        g_ObjCheck15SetterAction = nullptr;
        BuiltinVarTest::TearDown();
    }
};

// Layer membership as the layer module keeps it: the layers an instance is
// an element of.
std::vector<int32_t>& ObjCheck15Memberships()
{
    static std::vector<int32_t> layers;
    return layers;
}

}  // namespace

TEST_F(ObjCheck15Setters, ALayerValueThatMovesTheInstanceLeavesItOnOneLayer)
{
    CInstance* i = Create(0);
    ObjCheck15Memberships().clear();
    g_InstanceVariableServices.layerKind = [](int32_t id) { return id >= 7 && id <= 9 ? 1 : 0; };
    g_InstanceVariableServices.layerRemoveInstance = [](CInstance*, int32_t) { ObjCheck15Memberships().clear(); };
    g_InstanceVariableServices.layerAddInstance = [](int32_t id, CInstance*) {
        ObjCheck15Memberships().push_back(id);
    };
    ASSERT_TRUE(Set("layer", i, 7));
    ASSERT_EQ(ObjCheck15Memberships(), std::vector<int32_t>{7});
    // The value moves the instance to layer 8 before it names layer 9.
    RValue value = ObjCheck15SetterStruct(9, [i] { Set("layer", i, 8); });
    EXPECT_TRUE(SetValue("layer", i, &value));
    RValue_Release(&value);
    EXPECT_EQ(i->m_layerId, 9);
    EXPECT_EQ(ObjCheck15Memberships(), std::vector<int32_t>{9});
}

TEST_F(ObjCheck15Setters, APositionValueThatMovesTheOtherAxisKeepsThatMove)
{
    CInstance* i = Create(0, 1, 2);
    RValue x = ObjCheck15SetterStruct(10, [i] { Set("y", i, 50); });
    EXPECT_TRUE(SetValue("x", i, &x));
    RValue_Release(&x);
    EXPECT_EQ(i->m_x, 10);
    EXPECT_EQ(i->m_y, 50);
    RValue y = ObjCheck15SetterStruct(20, [i] { Set("x", i, 70); });
    EXPECT_TRUE(SetValue("y", i, &y));
    RValue_Release(&y);
    EXPECT_EQ(i->m_x, 70);
    EXPECT_EQ(i->m_y, 20);
}

namespace {

struct ObjCheck15Counters : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"watcher", -1,
                                        {{EVENT_OTHER, OTHER_NO_MORE_LIVES, LogEvent},
                                         {EVENT_OTHER, OTHER_NO_MORE_HEALTH, LogEvent}}}}));
        Variable_GlobalReset();
    }
    void TearDown() override
    {
        g_ObjCheck15SetterAction = nullptr;
        Variable_GlobalFree();
        BuiltinVarTest::TearDown();
    }
};

}  // namespace

// lives or health set to 0 by a value whose valueOf sets it to 0 first: the
// fall to 0 happened once, and its event runs once (the setter compared with
// the value from before the valueOf and ran it a second time).
TEST_F(ObjCheck15Counters, ACounterEmptiedByItsOwnValuePerformsItsEventOnce)
{
    Create(0);
    for (const char* name : {"lives", "health"}) {
        SCOPED_TRACE(name);
        Log().clear();
        ASSERT_TRUE(Set(name, nullptr, 3));
        RValue value = ObjCheck15SetterStruct(0, [name] { Set(name, nullptr, 0); });
        EXPECT_TRUE(SetValue(name, nullptr, &value));
        RValue_Release(&value);
        EXPECT_EQ(Real(name, nullptr), 0.0);
        EXPECT_EQ(Log().size(), 1u);
        // Raised by the valueOf and emptied by the value: that fall runs it.
        Log().clear();
        value = ObjCheck15SetterStruct(0, [name] { Set(name, nullptr, 2); });
        EXPECT_TRUE(SetValue(name, nullptr, &value));
        RValue_Release(&value);
        EXPECT_EQ(Log().size(), 1u);
    }
}
