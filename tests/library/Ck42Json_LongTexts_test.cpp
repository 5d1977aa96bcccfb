// JSON texts longer than a string can hold (past 2^31 - 1 characters): two
// thousand references to one string of a mebibyte, or arrays holding one
// array twice at every level. json_stringify and json_encode report them
// before any JSON value is built and give the empty text; json-c's printer
// would otherwise leave out what does not fit, and its values of such a
// text take many times its size. Texts that fit are written as before.
#include <string>

#include "DsTestUtil.h"
#include "HugeSizeCap.h"
#include "core/Array.h"

using namespace ds_test;

namespace Ck42Json {

struct Ck42JsonLongTexts : DsTest {
    void SetUp() override
    {
        DsTest::SetUp();
        for (const char* name : {"json_encode", "variable_struct_set"})
            for (int32_t a = 0; a < BUILTIN_AREA_COUNT && Function_FindBuiltin(name) < 0; ++a)
                for (int32_t i = 0; i < g_BuiltinAreas[a].count; ++i)
                    if (std::strcmp(g_BuiltinAreas[a].names[i], name) == 0)
                        EnterBuiltinArea(static_cast<BuiltinAreaId>(a));
    }
};

// 2048 strings of 2^20 characters each, with their quotes: past the longest string.
constexpr int kCk42LongCount = 2048;

V Ck42Long_ArrayOf(const V& item, int count)
{
    V array;
    RefArray* a = RValue_InitArray(&array.v);
    Array_Resize(a, count);
    for (int i = 0; i < count; ++i) RValue_Assign(Array_ItemPtr(a, i), &item.v);
    return array;
}

TEST_F(Ck42JsonLongTexts, ATextNoStringCanHoldIsReportedBeforeItIsBuilt)
{
    const V piece(std::string(size_t(1) << 20, 'a').c_str());
    const V many = Ck42Long_ArrayOf(piece, kCk42LongCount);
    // Forty levels of an array holding the level below twice: 2^40 strings
    // written out, though the arrays hold 80 values in all.
    V doubling = piece;
    for (int i = 0; i < 40; ++i) doubling = Ck42Long_ArrayOf(doubling, 2);
    V holder = Call("json_parse", {V("{}")});
    Call("variable_struct_set", {holder, V("many"), many});
    V map = Call("ds_map_create");
    for (int i = 0; i < kCk42LongCount; ++i) Call("ds_map_add", {map, V(i), piece});
    // The values in a list marked inside a map.
    V list = Call("ds_list_create");
    for (int i = 0; i < kCk42LongCount; ++i) Call("ds_list_add", {list, piece});
    V outer = Call("ds_map_create");
    Call("ds_map_add_list", {outer, V("list"), list});

    const struct {
        const char* builtin;
        V* value;
    } cases[] = {
        {"json_stringify", const_cast<V*>(&many)}, {"json_stringify", &doubling}, {"json_stringify", &holder},
        {"json_encode", &map},                     {"json_encode", &outer},
    };
    HugeSizeCap cap;
    ASSERT_TRUE(cap.Active());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        EXPECT_EQ(ReportOf([&] { Call(c.builtin, {*c.value}); }),
                  std::string(c.builtin) + ": the text would be longer than a string can hold");
        g_ErrorSuppress = true;
        const V quiet = Call(c.builtin, {*c.value, V(true)});
        g_ErrorSuppress = false;
        EXPECT_EQ(quiet.Kind(), static_cast<uint32_t>(VALUE_STRING));
        EXPECT_EQ(quiet.Text(), "");
    }
}

TEST_F(Ck42JsonLongTexts, APrettyTextIsMeasuredWithItsIndents)
{
    // A mebibyte of numbers inside 2100 arrays of one element each: the plain
    // text takes 4 MB, the pretty one more than 4 GB of indents.
    V inner = Ck42Long_ArrayOf(V(1), 1 << 20);
    V deep = inner;
    for (int i = 0; i < 2100; ++i) deep = Ck42Long_ArrayOf(deep, 1);
    {
        HugeSizeCap cap;
        ASSERT_TRUE(cap.Active());
        EXPECT_EQ(ReportOf([&] { Call("json_stringify", {deep, V(true)}); }),
                  "json_stringify: the text would be longer than a string can hold");
        V map = Call("ds_map_create");
        V list = Call("ds_list_create");
        Call("ds_map_add_list", {map, V("k"), list});
        for (int i = 0; i < 2100; ++i) {
            V next = Call("ds_list_create");
            Call("ds_list_add", {list, next});
            Call("ds_list_mark_as_list", {list, V(0)});
            list = next;
        }
        Call("ds_list_add", {list, inner});
        EXPECT_EQ(ReportOf([&] { Call("json_encode", {map, V(true)}); }),
                  "json_encode: the text would be longer than a string can hold");
        const std::string plain = Call("json_encode", {map}).Text();
        // {"k": and }, the brackets of 2101 lists and of the array, the numbers "1.0" and their commas.
        EXPECT_EQ(plain.size(), 5 + 1 + 2 * 2101 + 2 + 4 * (1 << 20) - 1);
    }
    // The brackets of 2101 arrays, the numbers "1.0" and their commas.
    const std::string plain = Call("json_stringify", {deep}).Text();
    EXPECT_EQ(plain.size(), 2 * 2101 + 4 * (1 << 20) - 1);
}

TEST_F(Ck42JsonLongTexts, TextsThatFitAreWrittenAsBefore)
{
    const V piece(std::string(size_t(1) << 20, 'b').c_str());
    const std::string quoted = "\"" + piece.Text() + "\"";
    EXPECT_EQ(Call("json_stringify", {Ck42Long_ArrayOf(piece, 2)}).Text(), "[" + quoted + "," + quoted + "]");
    // Ten levels of doubling: 1024 numbers.
    V doubling(1);
    for (int i = 0; i < 10; ++i) doubling = Ck42Long_ArrayOf(doubling, 2);
    std::string text = Call("json_stringify", {doubling}).Text();
    size_t ones = 0;
    for (size_t at = text.find("1.0"); at != std::string::npos; at = text.find("1.0", at + 1)) ++ones;
    EXPECT_EQ(ones, 1024u);
    // A map that holds itself is still written, its inner occurrence as null.
    V map = Call("ds_map_create");
    Call("ds_map_add", {map, V("k"), piece});
    Call("ds_map_add_map", {map, V("self"), map});
    text = Call("json_encode", {map}).Text();
    EXPECT_NE(text.find("\"self\":{"), std::string::npos);
    EXPECT_NE(text.find("\"self\":null"), std::string::npos);
    Call("ds_map_delete", {map, V("self")});
}

}  // namespace Ck42Json
