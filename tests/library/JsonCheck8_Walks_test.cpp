// JSON output of lists and structs whose game code (a map key's toString, a
// member's getter) changes or destroys the container being written.
#include <json-c/json.h>

#include <cmath>
#include <string>
#include <vector>

#include "DsTestUtil.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "library/DsList.h"
#include "library/DsMap.h"

using namespace ds_test;

namespace {

struct JsonCheck8Walks : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("json_encode") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        if (Function_FindBuiltin("variable_struct_remove") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        if (Function_FindBuiltin("variable_struct_remove") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    }
};

bool JsonCheck8Same(const std::string& a, const std::string& b)
{
    json_object* ja = json_tokener_parse(a.c_str());
    json_object* jb = json_tokener_parse(b.c_str());
    const bool same = ja && jb && json_object_equal(ja, jb) != 0;
    json_object_put(ja);
    json_object_put(jb);
    return same;
}

// What the game code below works on.
int32_t g_jsonCheck8List = -1;
ZBObjectBase* g_jsonCheck8Struct = nullptr;
std::string g_jsonCheck8Getter;

// A key's toString that destroys the list and names key "k".
void JsonCheck8DestroyListToString(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Call("ds_list_destroy", {V::Ref(REFTYPE_DS_LIST, g_jsonCheck8List)});
    RValue_SetString(&result, "k");
}

V JsonCheck8Self()
{
    V self;
    self.v.pObj = g_jsonCheck8Struct;
    self.v.flags = 0;
    self.v.kind = VALUE_STRUCT;
    return self;
}

// A getter that gives its struct eighty members more (the member map
// regrows) and answers 7.
RValue* JsonCheck8GrowingGetter(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    for (int i = 0; i < 80; ++i) Call("variable_struct_set", {JsonCheck8Self(), V(("grown" + std::to_string(i)).c_str()), V(i)});
    RValue_Release(result);
    RValue_InitReal(result, 7);
    return result;
}

// A getter that removes itself from its struct (a value worked out once) and
// answers 7: the member map closes the gap, moving the members after it.
RValue* JsonCheck8RemovingGetter(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    Call("variable_struct_remove", {JsonCheck8Self(), V(g_jsonCheck8Getter.c_str())});
    RValue_Release(result);
    RValue_InitReal(result, 7);
    return result;
}

// Game code that raises an error.
RValue* JsonCheck8FailingGetter(CInstance*, CInstance*, RValue* result, int32_t, RValue**)
{
    Error_Report("jsonCheck8 getter failed");
    return result;
}
void JsonCheck8FailingToString(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    Error_Report("jsonCheck8 toString failed");
}

}  // namespace

// A list destroyed by a key's toString while it is written: the items it held
// when its writing began are written, none read from freed memory.
TEST_F(JsonCheck8Walks, AListDestroyedWhileWrittenIsWrittenAsItWas)
{
    V outer = Call("ds_map_create");
    V list = Call("ds_list_create");
    V inner = Call("ds_map_create");
    g_jsonCheck8List = list.Index();
    V key;
    RValue_SetNewStruct(&key.v)->AddObject("toString", JS_NewBuiltinFunction(JsonCheck8DestroyListToString, 0, false),
                                           PROP_DEFAULT);
    Call("ds_map_add", {inner, key, V(1)});
    Call("ds_list_add", {list, inner});
    Call("ds_list_mark_as_map", {list, V(0)});
    for (const char* item : {"b", "c", "d"}) Call("ds_list_add", {list, V(item)});
    Call("ds_map_add_list", {outer, V("l"), list});

    const std::string text = Call("json_encode", {outer}).Text();
    EXPECT_TRUE(JsonCheck8Same(text, R"({"l":[{"k":1.0},"b","c","d"]})")) << text;
    EXPECT_FALSE(Call("ds_exists", {list, V(DS_TYPE_LIST)}).Num());
}

// Names whose variable ids are equal modulo 64: in a member map of up to
// 64 slots they share one home slot and sit one after the other.
std::vector<std::string> JsonCheck8CollidingNames(int count)
{
    std::vector<std::string> names;
    int32_t home = -1;
    for (int k = 0; static_cast<int>(names.size()) < count; ++k) {
        std::string name = "jsonCheck8c" + std::to_string(k);
        const int32_t id = Code_Variable_Lookup(name.c_str());
        if (home < 0) home = id % 64;
        if (id % 64 == home) names.push_back(std::move(name));
    }
    return names;
}

// A getter that removes itself from its struct or adds members to it while
// the struct is written moves the members after it in its member map (the
// gap closes, the map regrows): every member the struct had when its writing
// began is written all the same.
TEST_F(JsonCheck8Walks, AStructChangedByAGetterKeepsItsMembers)
{
    constexpr int kMembers = 12;
    const std::vector<std::string> names = JsonCheck8CollidingNames(kMembers + 1);
    g_jsonCheck8Getter = names[0];
    for (TCompiledScript getter : {JsonCheck8RemovingGetter, JsonCheck8GrowingGetter}) {
        SCOPED_TRACE(getter == JsonCheck8RemovingGetter ? "removing" : "growing");
        V s;
        ZBObjectBase* o = RValue_SetNewStruct(&s.v);
        g_jsonCheck8Struct = o;
        V accessor;
        accessor.v.pObj = Property_Create(o, getter, nullptr);
        accessor.v.flags = 0;
        accessor.v.kind = VALUE_STRUCT;
        // The getter first: it heads the run of members that share its slot.
        o->AddRValue(g_jsonCheck8Getter.c_str(), &accessor.v, PROP_DEFAULT);
        for (int i = 1; i <= kMembers; ++i) o->AddReal(names[static_cast<size_t>(i)].c_str(), i, PROP_DEFAULT);

        const std::string text = Call("json_stringify", {s}).Text();
        json_object* json = json_tokener_parse(text.c_str());
        ASSERT_NE(json, nullptr) << text;
        for (int i = 1; i <= kMembers; ++i) {
            json_object* m = nullptr;
            EXPECT_TRUE(json_object_object_get_ex(json, names[static_cast<size_t>(i)].c_str(), &m)) << i << ": " << text;
            EXPECT_EQ(json_object_get_int(m), i);
        }
        json_object* got = nullptr;
        EXPECT_TRUE(json_object_object_get_ex(json, g_jsonCheck8Getter.c_str(), &got)) << text;
        EXPECT_EQ(json_object_get_int(got), 7);
        json_object_put(json);
    }
    g_jsonCheck8Struct = nullptr;
}

// An error raised by a getter or a key's toString in the middle of the
// writing unwinds through it: what was built so far is let go (the leak
// check at exit sees it otherwise), and the next writing works.
TEST_F(JsonCheck8Walks, AnErrorRaisedWhileWritingLeavesNothingBehind)
{
    V s;
    ZBObjectBase* o = RValue_SetNewStruct(&s.v);
    V inner;
    ZBObjectBase* in = RValue_SetNewStruct(&inner.v);
    for (ZBObjectBase* each : {o, in})
        for (int i = 0; i < 4; ++i) each->AddString(("t" + std::to_string(i)).c_str(), "text", PROP_DEFAULT);
    V accessor;
    accessor.v.pObj = Property_Create(in, JsonCheck8FailingGetter, nullptr);
    accessor.v.flags = 0;
    accessor.v.kind = VALUE_STRUCT;
    in->AddRValue("bad", &accessor.v, PROP_DEFAULT);
    V array;
    RValue_InitArray(&array.v);
    Array_SetValueDirect(&array.v, &inner.v, nullptr, 1);
    o->AddRValue("items", &array.v, PROP_DEFAULT);
    EXPECT_EQ(ReportOf([&] { Call("json_stringify", {s}); }), "jsonCheck8 getter failed");

    V map = Call("ds_map_create");
    V list = Call("ds_list_create");
    V nested = Call("ds_map_create");
    V key;
    RValue_SetNewStruct(&key.v)->AddObject("toString", JS_NewBuiltinFunction(JsonCheck8FailingToString, 0, false),
                                           PROP_DEFAULT);
    Call("ds_map_add", {nested, V("a"), V("text")});
    Call("ds_map_add", {nested, key, V(1)});
    Call("ds_list_add", {list, V("text")});
    Call("ds_list_add", {list, nested});
    Call("ds_list_mark_as_map", {list, V(1)});
    Call("ds_map_add_list", {map, V("l"), list});
    EXPECT_EQ(ReportOf([&] { Call("json_encode", {map}); }), "jsonCheck8 toString failed");

    Call("ds_map_delete", {nested, key});
    EXPECT_EQ(Call("json_encode", {map}).Text(), R"({"l":["text",{"a":"text"}]})");
}

// A list item marked as a map or list whose number is no structure index
// (NaN, past int32, below zero) is written as null.
TEST_F(JsonCheck8Walks, MarkedNumbersPastAnIndexAreNull)
{
    V map = Call("ds_map_create");
    V list = Call("ds_list_create");
    const double numbers[] = {std::nan(""), 1e300, -1e300, -5, 4294967296.0};
    for (const double d : numbers) Call("ds_list_add", {list, V(d)});
    for (int32_t k = 0; k < 5; ++k) Call(k % 2 ? "ds_list_mark_as_list" : "ds_list_mark_as_map", {list, V(k)});
    Call("ds_map_add_list", {map, V("l"), list});
    EXPECT_TRUE(JsonCheck8Same(Call("json_encode", {map}).Text(), R"({"l":[null,null,null,null,null]})"));
}
