// Object asset built-ins given the index of a type deleted at run time: the
// index is still inside the object table, so it is no invalid reference (a
// script error that ends a game nothing catches) but a missing type. Getters
// give their default, setters do nothing, and the built-ins that refuse a
// missing type say so in their own words.
#include "Event_TestGame.h"
#include "ObjCheck.h"
#include "TestValues.h"
#include "objects/Function_ObjectAssets.h"

using namespace objtest;
using testval::Num;

namespace {

enum : int32_t { DELOBJ_KEPT = 0, DELOBJ_GONE = 1, DELOBJ_CHILD = 2 };

struct Check27AssetDeletedObject : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"kept"}, ObjectDef{"gone"}, ObjectDef{"child", DELOBJ_GONE}}));
        Function_Free();
        Function_AddArea(BUILTIN_AREA_RESOURCE);
        ObjectAssets_RegisterBuiltins();
        objcheck::Real("object_delete", {Num(DELOBJ_GONE)});
        ASSERT_FALSE(Object_Exists(DELOBJ_GONE));
    }
    void TearDown() override
    {
        Function_Free();
        GameTest::TearDown();
    }
};

}  // namespace

TEST_F(Check27AssetDeletedObject, GettersGiveTheirDefaultWithoutAnError)
{
    struct Case {
        const char* name;
        double fallback;
    };
    const Case cases[] = {{"object_get_sprite", -1},  {"object_get_mask", -1},    {"object_get_parent", -1},
                          {"object_get_solid", 0},    {"object_get_visible", 0},  {"object_get_persistent", 0},
                          {"object_get_physics", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double got = 99;
        EXPECT_EQ(ReportOf([&] { got = objcheck::Real(c.name, {Num(DELOBJ_GONE)}); }), "");
        EXPECT_EQ(got, c.fallback);
    }
    // The child still names its deleted parent: asking about it is no error.
    double ancestor = 99;
    EXPECT_EQ(ReportOf([&] { ancestor = objcheck::Real("object_is_ancestor", {Num(DELOBJ_CHILD), Num(DELOBJ_GONE)}); }), "");
    EXPECT_EQ(ancestor, 1);
    EXPECT_EQ(ReportOf([&] { ancestor = objcheck::Real("object_is_ancestor", {Num(DELOBJ_GONE), Num(DELOBJ_KEPT)}); }), "");
    EXPECT_EQ(ancestor, 0);
    // Past the table's end it stays an invalid reference.
    EXPECT_EQ(ReportOf([&] { objcheck::Real("object_get_sprite", {Num(40)}); }),
              "object_get_sprite argument 1 invalid reference to (object)");
}

TEST_F(Check27AssetDeletedObject, SettersDoNothingAndRefusalsUseTheirOwnMessages)
{
    const char* setters[] = {"object_set_sprite", "object_set_mask", "object_set_solid", "object_set_visible",
                             "object_set_persistent"};
    for (const char* name : setters) {
        SCOPED_TRACE(name);
        EXPECT_EQ(ReportOf([&] { objcheck::Real(name, {Num(DELOBJ_GONE), Num(1)}); }), "");
    }
    EXPECT_EQ(ReportOf([&] { objcheck::Real("object_set_parent", {Num(DELOBJ_GONE), Num(DELOBJ_KEPT)}); }), "");
    EXPECT_EQ(ReportOf([&] { objcheck::Real("object_event_clear", {Num(DELOBJ_GONE), Num(EVENT_STEP), Num(0)}); }), "");
    EXPECT_FALSE(Object_Exists(DELOBJ_GONE));

    // A deleted parent is a parent that does not exist.
    EXPECT_EQ(ReportOf([&] { objcheck::Real("object_set_parent", {Num(DELOBJ_KEPT), Num(DELOBJ_GONE)}); }),
              "Setting a non-existing parent.");
    EXPECT_EQ(Object_FindByIndex(DELOBJ_KEPT)->m_parentIndex, -1);
    // Deleting it again is deleting a type that does not exist.
    double deleted = 99;
    EXPECT_EQ(ReportOf([&] { deleted = objcheck::Real("object_delete", {Num(DELOBJ_GONE)}); }),
              "Trying to delete non-existing object.");
    EXPECT_EQ(deleted, 99);  // the report ends the call
}
