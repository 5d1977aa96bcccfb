#include <functional>
#include <string>

#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Struct.h"
#include "core/Variable.h"
#include "objects/Function_ObjectAssets.h"

using namespace objtest;
using testval::Num;

namespace {

std::function<void()> g_ObjCheck15WriteAction;

void F_ObjCheck15WriteValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_ObjCheck15WriteAction) g_ObjCheck15WriteAction();
    RValue_SetReal(&r, 7);
}

RValue ObjCheck15WriteStruct()
{
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    RValue fn;
    fn.pObj = JS_NewBuiltinFunction(F_ObjCheck15WriteValueOf, 0, false);
    fn.flags = 0;
    fn.kind = VALUE_STRUCT;
    JS_PutProperty(o, "valueOf", &fn, false);
    return v;
}

enum : int32_t { OBJCHECK15_BASE = 0, OBJCHECK15_KID = 1 };

struct ObjCheck15Writes : GameBuiltinsTest {
    std::vector<std::optional<ObjectDef>> Objects() const override
    {
        return {ObjectDef{"base"}, ObjectDef{"kid", OBJCHECK15_BASE}};
    }
    void SetUp() override
    {
        GameBuiltinsTest::SetUp();
        Function_AddArea(BUILTIN_AREA_RESOURCE);
        ObjectAssets_RegisterBuiltins();
    }
    // The objects loaded again (the cases change them) into an empty room.
    void FreshGame()
    {
        UpdateActiveLists();
        delete room;
        room = new CRoom();
        g_RunRoom = room;
        ASSERT_TRUE(LoadGame(Objects()));
    }
    void TearDown() override
    {
        g_ObjCheck15WriteAction = nullptr;
        GameBuiltinsTest::TearDown();
    }
};

}  // namespace

// A write to every instance of an object: the value's valueOf, run for the
// first instance, takes the others out of the object (a new parent for
// their type, or no type). The walk went on along nodes the change had
// freed; the instances no longer of the object are left alone.
TEST_F(ObjCheck15Writes, AWriteToAnObjectsInstancesSurvivesItsValueChangingTheTypes)
{
    struct Case {
        const char* what;
        const char* builtin;
        std::vector<double> args;
    };
    const Case cases[] = {
        {"the kids' type reparented", "object_set_parent", {OBJCHECK15_KID, -1}},
        {"the kids' type deleted", "object_delete", {OBJCHECK15_KID}},
        {"the written object deleted", "object_delete", {OBJCHECK15_BASE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FreshGame();
        CInstance* kids[4];
        for (CInstance*& k : kids) k = Create(OBJCHECK15_KID, 1, 1);
        int calls = 0;
        g_ObjCheck15WriteAction = [&] {
            if (calls++ > 0) return;
            std::vector<RValue> args;
            for (double a : c.args) args.push_back(Num(a));
            CallBuiltin(c.builtin, std::move(args));
        };
        RValue value = ObjCheck15WriteStruct();
        Variable_SetValueOnId(OBJCHECK15_BASE, Id("x"), NO_ARRAY_INDEX, &value);
        RValue_Release(&value);
        g_ObjCheck15WriteAction = nullptr;
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(kids[0]->m_x, 7);
        for (int k = 1; k < 4; ++k) EXPECT_EQ(kids[k]->m_x, 1) << k;
    }
    // With the types left as they are, every instance is written.
    FreshGame();
    CInstance* a = Create(OBJCHECK15_KID, 1, 1);
    CInstance* b = Create(OBJCHECK15_BASE, 1, 1);
    RValue value = ObjCheck15WriteStruct();
    Variable_SetValueOnId(OBJCHECK15_BASE, Id("x"), NO_ARRAY_INDEX, &value);
    RValue_Release(&value);
    EXPECT_EQ(a->m_x, 7);
    EXPECT_EQ(b->m_x, 7);
}

// A write to every instance (all) or to an object's instances, whose value
// makes an instance of the object each time it is read: the instances made
// during the write are not written, so the write ends (it went on along the
// growing list and never reached its end).
TEST_F(ObjCheck15Writes, AWriteEndsThoughItsValueMakesInstances)
{
    for (const int32_t target : {TARGET_ALL, int32_t{OBJCHECK15_BASE}}) {
        SCOPED_TRACE(target);
        FreshGame();
        for (int k = 0; k < 3; ++k) Create(OBJCHECK15_BASE, 1, 1);
        int calls = 0;
        g_ObjCheck15WriteAction = [&] {
            // (bounded: without the mend every read made one more to write)
            if (++calls < 100) Create(OBJCHECK15_BASE, 2, 2);
        };
        RValue value = ObjCheck15WriteStruct();
        Variable_SetValueOnId(target, Id("x"), NO_ARRAY_INDEX, &value);
        RValue_Release(&value);
        g_ObjCheck15WriteAction = nullptr;
        EXPECT_EQ(calls, 3);
        int written = 0, made = 0;
        for (CInstance* i = room->m_active.first; i; i = i->m_roomNext) {
            written += i->m_x == 7;
            made += i->m_x == 2;
        }
        EXPECT_EQ(written, 3);
        EXPECT_EQ(made, 3);
        // A read still answers with the first instance.
        RValue read;
        RValue_InitUndefined(&read);
        EXPECT_TRUE(Variable_GetValueOnIdChecked(target, Id("x"), NO_ARRAY_INDEX, &read, false, false));
        EXPECT_EQ(read.val, 7);
        RValue_Release(&read);
    }
}
