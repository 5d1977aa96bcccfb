// The arguments object of a call whose backing object is a reused struct:
// the elements it holds are the call's, whatever room the struct had before.
#include <vector>

#include "ValueTest.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

namespace {

struct Ck35StructArguments : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        m_savedCount = g_InstanceVariableCount;
    }
    void TearDown() override { g_InstanceVariableCount = m_savedCount; }
    uint32_t m_savedCount = 0;
};

// Plain structs of a game with many instance variables, collected: the next
// plain objects made come from the reuse list.
void Ck35StructRecycleStructs(int32_t count)
{
    std::vector<RValue> made(static_cast<size_t>(count));
    for (RValue& v : made) JS_NewObject(&v);
    for (RValue& v : made) ZBObjectBase_Recycle(v.pObj);
}

// A call with no arguments holds no elements; one with one argument to a
// function of three parameters holds three.
TEST_F(Ck35StructArguments, AReusedBackingObjectHoldsOnlyTheCallsElements)
{
    g_InstanceVariableCount = 64;
    CScriptRef* none = JS_NewBuiltinFunction(nullptr, 0, false);
    CScriptRef* three = JS_NewBuiltinFunction(nullptr, 3, false);

    struct Case {
        CScriptRef* method;
        int32_t argc;
        const char* held;     // an element the call holds, or null
        const char* missing;  // the first index past them
    };
    const Case cases[] = {
        {none, 0, nullptr, "0"}, {none, 0, nullptr, "5"}, {three, 1, "2", "3"}, {three, 1, "1", "40"}};
    for (const Case& c : cases) {
        Ck35StructRecycleStructs(4);
        RValue arg;
        RValue_InitReal(&arg, 7);
        RValue args;
        JS_CreateArgumentsObject(&args, c.method, c.argc, &arg, false);
        ZBObjectBase* a = args.pObj;
        RValue v;
        if (c.held) {
            JS_GetPropertyHook(a, &v, c.held);
            EXPECT_EQ(KindOf(&v), VALUE_UNDEFINED) << c.held;
            RValue_Release(&v);
        }
        JS_GetPropertyHook(a, &v, c.missing);
        EXPECT_EQ(KindOf(&v), VALUE_UNSET) << c.argc << " arguments, element " << c.missing;
        RValue_Release(&v);
        JS_DeleteProperty(a, &v, c.missing, false);
        EXPECT_EQ(v.val, 0.0) << c.argc << " arguments, element " << c.missing;
        if (c.held) {
            JS_DeleteProperty(a, &v, c.held, false);
            EXPECT_EQ(v.val, 1.0) << c.held;
        }
        // Reading past the elements made no member in the backing object.
        RValue* backing = a->FindValueById(1);
        ASSERT_NE(backing, nullptr);
        ASSERT_EQ(KindOf(backing), VALUE_STRUCT);
        EXPECT_EQ(backing->pObj->m_slotMap ? backing->pObj->m_slotMap->Count() : 0, 0);
        RValue_Release(&args);
    }
}

}  // namespace
