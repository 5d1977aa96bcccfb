// Variable and struct built-ins: clones that keep sharing and cycles, member
// walks that survive the callback removing members, the name checks.
#include <gtest/gtest.h>

#include <string>

#include "ServicesTestUtil.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "services/Function_Variable.h"

using namespace services_test;

namespace {

// Runs the variable and struct built-ins by name and checks both their answers and the objects
// they leave behind. Structs are made with NewStruct, filled through struct_set and read back with
// Member or another built-in, so most checks cross two paths to the same member. Native callbacks
// and property accessors talk to the tests through file-level globals, which a test sets before
// the call that uses them. Error cases go through ReportOf, which hands back the text of the
// report for comparison.
struct VariableTest : ServicesTest {};

void SetMember(const V& s, const char* name, const V& value)
{
    V copy = value;
    Call("struct_set", {s, V(name), copy});
}

// Builds an array whose elements hold their own index. Writing runs from the highest index down,
// so for n = 3 the order is 2, 1, 0; for n = 0 the loop is skipped and the array stays as it was
// initialised.
V NewArray(int32_t n)
{
    V a;
    RValue_InitArray(&a.v);
    for (int32_t i = n - 1; i >= 0; --i) {
        V e(i);
        Array_SetValueDirect(&a.v, &e.v, nullptr, i);
    }
    return a;
}

// The source reaches one array under two names and itself through "self". A clone that copied each
// member on its own would split the array in two, and one that followed "self" without remembering
// visited objects would not end.
TEST_F(VariableTest, CloneKeepsSharedArraysSharedAndCyclesClosed)
{
    V s = NewStruct();
    V shared = NewArray(3);
    SetMember(s, "a", shared);
    SetMember(s, "b", shared);
    SetMember(s, "self", s);
    SetMember(s, "n", V(5));

    V c = Call("variable_clone", {s});
    ASSERT_EQ(c.Kind(), VALUE_STRUCT);
    EXPECT_NE(c.v.pObj, s.v.pObj);
    V a = Member(c, "a"), b = Member(c, "b");
    ASSERT_EQ(a.Kind(), VALUE_ARRAY);
    // Sharing is kept inside the clone, yet the shared array is a new one: a and b agree with each
    // other but not with the source's array.
    EXPECT_EQ(a.v.pRefArray, b.v.pRefArray);
    EXPECT_NE(a.v.pRefArray, shared.v.pRefArray);
    EXPECT_EQ(a.v.pRefArray->length, 3);
    EXPECT_EQ(Member(c, "self").v.pObj, c.v.pObj);
    EXPECT_EQ(Member(c, "n").Num(), 5);

    // The second argument limits the depth: 0 hands back the same struct, 1 copies the struct but
    // leaves its array shared with the source, and leaving it out copies everything, as above.
    EXPECT_EQ(Call("variable_clone", {s, V(0)}).v.pObj, s.v.pObj);
    V shallow = Call("variable_clone", {s, V(1)});
    EXPECT_NE(shallow.v.pObj, s.v.pObj);
    EXPECT_EQ(Member(shallow, "a").v.pRefArray, shared.v.pRefArray);
    EXPECT_EQ(Call("variable_clone", {V("text")}).Text(), "text");
    EXPECT_EQ(Call("variable_clone", {V(7), V(1e12)}).Num(), 7);  // a huge depth is capped, not reserved
}

int g_ForeachCalls = 0;
std::string g_ForeachSeen;
// Records the visit as "name=value;" and then removes members from the struct being walked. The
// text is taken before the removals, because those may free the strings. From the second call on,
// m3 is already gone, so struct_remove must also accept an absent name.
void ForeachRemover(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    ++g_ForeachCalls;
    ASSERT_EQ(argc, 2);
    g_ForeachSeen += RValue_GetText(&args[0]);
    g_ForeachSeen += "=";
    g_ForeachSeen += RValue_GetText(&args[1]);
    g_ForeachSeen += ";";
    // Remove the member being visited and every other one: the held value
    // must outlive its record.
    V target;
    RValue_CopyConstruct(&target.v, &args[0]);
    // Declared here because the definition follows the function; both name the same variable of
    // this namespace.
    extern V* g_ForeachStruct;
    Call("struct_remove", {*g_ForeachStruct, target});
    Call("struct_remove", {*g_ForeachStruct, V("m3")});
    Call("struct_remove", {*g_ForeachStruct, V("m7")});
    RValue_InitUndefined(&result);
}
V* g_ForeachStruct = nullptr;

// Twelve members m0 to m11 hold 40 letters each, 'a' for m0 up to 'l' for m11, so a value seen in
// the record can be traced to its member.
TEST_F(VariableTest, ForeachSurvivesTheCallbackRemovingMembers)
{
    V s = NewStruct();
    for (int i = 0; i < 12; ++i) {
        std::string name = "m" + std::to_string(i);
        std::string text(40, static_cast<char>('a' + i));  // heap strings, freed by the removal
        SetMember(s, name.c_str(), V(text.c_str()));
    }
    g_ForeachStruct = &s;
    g_ForeachCalls = 0;
    g_ForeachSeen.clear();
    V method;
    CScriptRef* m = JS_NewBuiltinFunction(ForeachRemover, 2, false);
    method.v.pObj = m;
    method.v.flags = 0;
    method.v.kind = VALUE_STRUCT;
    Call("struct_foreach", {s, method});
    g_ForeachStruct = nullptr;
    EXPECT_GE(g_ForeachCalls, 1);
    EXPECT_LE(g_ForeachCalls, 12);
    // Each visit removes at least its own member, so members left plus calls made cannot pass 12.
    // If m0 comes first, m0, m3 and m7 go, which leaves 9 members after 1 call. The bounds hold
    // for whatever order the walk takes.
    EXPECT_EQ(Call("struct_names_count", {s}).Num() + g_ForeachCalls <= 12, true);
    // No visit but its own removes m0, so its value has to turn up in the record in any order.
    EXPECT_NE(g_ForeachSeen.find("=" + std::string(40, 'a')), std::string::npos);

    EXPECT_EQ(ReportOf([] { Call("struct_foreach", {V(1), V(2)}); }),
              "struct_foreach :: argument 0 should be of type struct");
}

void ForeachThrower(RValue&, CInstance*, CInstance*, int32_t, RValue*) { Error_Report("the callback fails"); }

// A script exception out of the callback passes through the walk, which
// gives back the member value it held.
TEST_F(VariableTest, ForeachReleasesItsHoldOnAThrowingCallback)
{
    V s = NewStruct();
    const std::string text(64, 'q');
    SetMember(s, "held_by_the_walk", V(text.c_str()));
    // A bare pointer is enough here: the callback removes nothing, so the struct keeps the string
    // alive. A hold that the walk failed to give back would show as a count above the one taken
    // before it.
    RefString* held = Member(s, "held_by_the_walk").v.pRefString;
    const int32_t before = held->count;
    V method;
    method.v.pObj = JS_NewBuiltinFunction(ForeachThrower, 2, false);
    method.v.flags = 0;
    method.v.kind = VALUE_STRUCT;
    EXPECT_EQ(ReportOf([&] { Call("struct_foreach", {s, method}); }), "the callback fails");
    EXPECT_EQ(held->count, before);
}

// The two setters differ in their answer: with x at 5, set_post writes 6 and answers the old 5,
// then set_pre writes 7 and answers the new 7.
TEST_F(VariableTest, SettersNamesAndCounts)
{
    V s = NewStruct();
    SetMember(s, "x", V(5));
    EXPECT_EQ(Call("variable_struct_set_post", {s, V("x"), V(6)}).Num(), 5);
    EXPECT_EQ(Member(s, "x").Num(), 6);
    EXPECT_EQ(Call("variable_struct_set_pre", {s, V("x"), V(7)}).Num(), 7);

    EXPECT_EQ(ReportOf([&] { Call("struct_set", {s, V("@@hidden"), V(1)}); }),
              "illegal to use internal names (names that start with @@)");
    EXPECT_EQ(ReportOf([&] { Call("struct_set", {s, V(""), V(1)}); }),
              "variable_struct_set: illegal to use empty names");
    EXPECT_EQ(ReportOf([&] { Call("variable_struct_set_pre", {s, V(""), V(1)}); }), "illegal to use empty names");
    g_ErrorSuppress = true;
    Call("struct_set", {s, V("@@hidden"), V(1)});  // the write still happens when the report returns
    g_ErrorSuppress = false;
    EXPECT_EQ(Call("struct_get", {s, V("@@hidden")}).Num(), 1);

    V names = Call("struct_get_names", {s});
    ASSERT_EQ(names.Kind(), VALUE_ARRAY);
    // The two names are x and @@hidden: an internal name is listed and counted once it exists, and
    // the refused empty names have added nothing.
    EXPECT_EQ(names.v.pRefArray->length, 2);
    EXPECT_EQ(Call("struct_names_count", {s}).Num(), 2);
    EXPECT_EQ(Call("struct_names_count", {NewStruct()}).Num(), 0);
    EXPECT_EQ(Call("variable_instance_names_count", {V(-4)}).Num(), -1);  // noone: no target
    EXPECT_TRUE(Call("struct_get", {s, V("never_named_anywhere")}).IsUndefined());

    // A member inherited from the prototype cannot be removed through the child.
    V parent = NewStruct();
    SetMember(parent, "inherited", V(1));
    // Linked directly, so that s sees "inherited" without owning it. struct_exists follows the
    // link while struct_remove touches own members only, which is why the name still exists after
    // the removal.
    s.v.pObj->m_prototype = parent.v.pObj;
    EXPECT_TRUE(Call("struct_exists", {s, V("inherited")}).v.val != 0);
    Call("struct_remove", {s, V("inherited")});
    EXPECT_TRUE(Call("struct_exists", {s, V("inherited")}).v.val != 0);
    Call("struct_remove", {s, V("x")});
    EXPECT_FALSE(Call("struct_exists", {s, V("x")}).v.val != 0);
    // The link was made by hand and is undone by hand, since parent is declared after s and so is
    // destroyed before it.
    s.v.pObj->m_prototype = nullptr;
}

// A hash stands for a name: a write through the hash is read back by name and the other way round.
// Asking twice for the same name must give the same number.
TEST_F(VariableTest, HashesAndHashAccess)
{
    EXPECT_EQ(Call("variable_get_hash", {V("@@Dispose@@")}).Num(), -1);
    const double h = Call("variable_get_hash", {V("hash_member_one")}).Num();
    EXPECT_EQ(Call("variable_get_hash", {V("hash_member_one")}).Num(), h);
    V s = NewStruct();
    Call("struct_set_from_hash", {s, V(h), V(42)});
    EXPECT_EQ(Call("struct_get", {s, V("hash_member_one")}).Num(), 42);
    EXPECT_EQ(Call("struct_get_from_hash", {s, V(h)}).Num(), 42);
    // An unknown hash is harmless to read and answers undefined, but writing through one is
    // reported, as is a negative one. The final count of 1 shows that neither refused write left a
    // member.
    EXPECT_TRUE(Call("struct_get_from_hash", {s, V(99999999)}).IsUndefined());
    EXPECT_NE(ReportOf([&] { Call("struct_set_from_hash", {s, V(-7), V(1)}); }), "");
    EXPECT_NE(ReportOf([&] { Call("struct_set_from_hash", {s, V(99999999), V(1)}); }), "");
    EXPECT_EQ(Call("struct_names_count", {s}).Num(), 1);
}

}  // namespace

namespace {

// A static struct that would make an object its own ancestor is refused: every
// member read walks the chain to its end.
TEST_F(VariableTest, StaticSetRefusesALoopInThePrototypeChain)
{
    // The chain is built as a to b to c. Giving c any of c, a or b as its static would close a
    // loop of one, three or two objects.
    V a = NewStruct(), b = NewStruct(), c = NewStruct();
    SetMember(b, "from_b", V(2));
    Call("static_set", {a, b});
    EXPECT_EQ(Call("static_get", {a}).v.pObj, b.v.pObj);
    Call("static_set", {b, c});

    ZBObjectBase* before = c.v.pObj->m_prototype;
    for (const V* loop : {&c, &a, &b}) {
        EXPECT_NE(ReportOf([&] { Call("static_set", {c, *loop}); }), "");
        EXPECT_EQ(c.v.pObj->m_prototype, before);
    }
    EXPECT_TRUE(Call("struct_exists", {a, V("from_b")}).v.val != 0);
    // An absent name makes the lookup go through the whole chain, so this call returns only if no
    // loop was let in.
    EXPECT_FALSE(Call("struct_exists", {a, V("never_named_in_a_chain")}).v.val != 0);

    V d = NewStruct(), e = NewStruct();
    Call("static_set", {d, e});  // a chain that does not reach back is still taken
    Call("static_set", {c, d});
    EXPECT_EQ(Call("static_get", {c}).v.pObj, d.v.pObj);
}

TEST_F(VariableTest, SetPostOfAnAbsentMemberAnswersUndefined)
{
    V s = NewStruct();
    V old = Call("variable_struct_set_post", {s, V("set_post_fresh"), V(3)});
    EXPECT_TRUE(old.IsUndefined()) << old.Kind();
    EXPECT_EQ(Member(s, "set_post_fresh").Num(), 3);
}

// Backing store of the native property below, shared by getter and setter so that a test can see
// which of them ran.
double g_PropertyValue = 0;
RValue* PropertyGet(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    RValue_InitReal(result, g_PropertyValue);
    return result;
}
RValue* PropertySet(CInstance*, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    if (argc > 0) g_PropertyValue = args[0]->val;
    return result;
}

// A member served by a getter and a setter (as engine structs have them):
// the setters run it, and set_post answers what the getter gave before.
TEST_F(VariableTest, SettersGoThroughANativeAccessor)
{
    V s = NewStruct();
    s.v.pObj->AddObject("served", Property_Create(s.v.pObj, PropertyGet, PropertySet), 0);
    g_PropertyValue = 12;
    EXPECT_EQ(Call("struct_get", {s, V("served")}).Num(), 12);
    // The getter has to run before the setter: the answer is 12 while the store already holds 13.
    // Reading after the write would answer 13.
    V old = Call("variable_struct_set_post", {s, V("served"), V(13)});
    ASSERT_EQ(old.Kind(), VALUE_NUMBER);
    EXPECT_EQ(old.Num(), 12);
    EXPECT_EQ(g_PropertyValue, 13);
    EXPECT_EQ(Call("variable_struct_set_pre", {s, V("served"), V(14)}).Num(), 14);
    EXPECT_EQ(g_PropertyValue, 14);
    Call("struct_set", {s, V("served"), V(15)});
    EXPECT_EQ(Call("struct_get_from_hash", {s, Call("variable_get_hash", {V("served")})}).Num(), 15);
}

// A setter that fails by reporting. The return is reached only when the report itself returns
// instead of leaving by an exception.
RValue* PropertyRefuse(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    Error_Report("the setter refuses");
    return result;
}

// A setter that reports lets the report through and leaves the collector's
// container as it was.
TEST_F(VariableTest, SettersThatReportLeaveTheContainerAsItWas)
{
    V s = NewStruct();
    s.v.pObj->AddObject("refusing", Property_Create(s.v.pObj, PropertyGet, PropertyRefuse), 0);
    // Both setters are tried against the same saved container, so one that changed it and did not
    // put it back on the way out would be caught.
    ZBObjectBase* before = GC_CurrentContainer();
    for (const char* name : {"variable_struct_set_pre", "variable_struct_set_post"}) {
        EXPECT_EQ(ReportOf([&] { Call(name, {s, V("refusing"), V(1)}); }), "the setter refuses") << name;
        EXPECT_EQ(GC_CurrentContainer(), before) << name;
    }
}

// An object with a direct slot array (the global scope object is one) keeps
// its named members in its member map beside it.
TEST_F(VariableTest, ExistsFindsNamedMembersBesideADirectSlotArray)
{
    V s;
    s.v.pObj = ZBObjectBase_Alloc(4, VALUE_UNSET, OBJECT_KIND_STRUCT, true);
    s.v.flags = 0;
    s.v.kind = VALUE_STRUCT;
    // Without the slot array the object would be an ordinary struct and the lookups below would
    // not cover the mixed case.
    ASSERT_NE(s.v.pObj->m_directSlots, nullptr);
    SetMember(s, "beside_direct", V(8));
    EXPECT_EQ(Call("struct_get", {s, V("beside_direct")}).Num(), 8);
    for (const char* name : {"struct_exists", "variable_struct_exists", "variable_instance_exists"})
        EXPECT_TRUE(Call(name, {s, V("beside_direct")}).v.val != 0) << name;
    EXPECT_FALSE(Call("struct_exists", {s, V("never_beside_direct")}).v.val != 0);

    V child = NewStruct();  // and through a prototype link
    child.v.pObj->m_prototype = s.v.pObj;
    EXPECT_TRUE(Call("struct_exists", {child, V("beside_direct")}).v.val != 0);
    child.v.pObj->m_prototype = nullptr;
}

}  // namespace
