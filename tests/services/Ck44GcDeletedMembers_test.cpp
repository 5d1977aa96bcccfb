// Members that read as missing: one the delete operator unset (its record
// stays in the member map with the unset kind) and one a compiled member read
// made (a new record of the default, unset kind). The struct built-ins answer
// for them as for members never written: not there, not listed, not counted,
// not walked, and a clone leaves them out instead of failing on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ServicesTestUtil.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Variable.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

using namespace services_test;

namespace Ck44GcDeletedMembers {

struct Ck44GcDeletedMembersTest : ServicesTest {};

// A struct {keep: 1, gone: "text", also: 2} whose "gone" reads as missing.
V Ck44Gc_StructWithMissing(bool deleted)
{
    V s = NewStruct();
    Call("struct_set", {s, V("keep"), V(1)});
    if (deleted) {
        s.v.pObj->AddString("gone", "text", PROP_DEFAULT);  // an ordinary, configurable member
        RValue out;
        JS_DeleteProperty(s.v.pObj, &out, "gone", false);  // what `delete s.gone` runs
        EXPECT_TRUE(out.val != 0);
    } else {
        Object_LookupSlot(s.v.pObj, Code_Variable_Lookup("gone"));  // what a compiled read of s.gone runs
    }
    Call("struct_set", {s, V("also"), V(2)});
    return s;
}

std::vector<std::string> Ck44Gc_Names(const V& s)
{
    V names = Call("struct_get_names", {s});
    std::vector<std::string> out;
    for (int32_t i = 0; names.v.pRefArray && i < names.v.pRefArray->length; ++i)
        out.push_back(RValue_GetText(&names.v.pRefArray->items[i]));
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> g_Ck44GcWalked;
void Ck44Gc_Walker(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    std::string seen = RValue_GetText(&args[0]);
    if (argc < 2 || KindOf(&args[1]) == VALUE_UNSET) seen += " (unset)";
    g_Ck44GcWalked.push_back(seen);
    RValue_InitUndefined(&result);
}

TEST_F(Ck44GcDeletedMembersTest, MembersThatReadAsMissingAreNotThere)
{
    for (bool deleted : {true, false}) {
        SCOPED_TRACE(deleted ? "deleted member" : "member made by a read");
        V s = Ck44Gc_StructWithMissing(deleted);
        EXPECT_EQ(Call("struct_get", {s, V("gone")}).Kind(), (uint32_t)VALUE_UNDEFINED);
        EXPECT_FALSE(Call("struct_exists", {s, V("gone")}).Num());
        EXPECT_FALSE(Call("variable_struct_exists", {s, V("gone")}).Num());
        EXPECT_TRUE(Call("struct_exists", {s, V("keep")}).Num());
        EXPECT_EQ(Call("struct_names_count", {s}).Num(), 2);
        EXPECT_EQ(Ck44Gc_Names(s), (std::vector<std::string>{"also", "keep"}));

        g_Ck44GcWalked.clear();
        V walker;
        walker.v.pObj = JS_NewBuiltinFunction(Ck44Gc_Walker, 2, false);
        walker.v.flags = 0;
        walker.v.kind = VALUE_STRUCT;
        Call("struct_foreach", {s, walker});
        std::sort(g_Ck44GcWalked.begin(), g_Ck44GcWalked.end());
        EXPECT_EQ(g_Ck44GcWalked, (std::vector<std::string>{"also", "keep"}));

        V clone;
        EXPECT_EQ(ReportOf([&] { clone = Call("variable_clone", {s}); }), "");
        ASSERT_EQ(clone.Kind(), (uint32_t)VALUE_STRUCT);
        EXPECT_EQ(Ck44Gc_Names(clone), (std::vector<std::string>{"also", "keep"}));
        EXPECT_EQ(Member(clone, "also").Num(), 2);

        // Written again, the member is back.
        Call("struct_set", {s, V("gone"), V(3)});
        EXPECT_TRUE(Call("struct_exists", {s, V("gone")}).Num());
        EXPECT_EQ(Call("struct_names_count", {s}).Num(), 3);
    }
}

}  // namespace Ck44GcDeletedMembers
