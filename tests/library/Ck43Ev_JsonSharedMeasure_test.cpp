// The length of a JSON text is measured before it is built; an array, struct
// or list met many times (one held twice at every level) is counted once per
// depth and, where a cycle or the depth limit decides part of its text, once
// per path. The refusals of such values come at once, and every measure is
// the text's length to the byte as before: plain and pretty, at two depths,
// with cycles.
#include <cstring>
#include <string>

#include "DsTestUtil.h"
#include "HugeSizeCap.h"
#include "core/Array.h"
#include "library/Json.h"

using namespace ds_test;

namespace Ck43Ev {

struct Ck43EvJsonSharedMeasure : DsTest {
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

// The longest text the JSON built-ins make.
constexpr uint64_t kCk43EvMostText = static_cast<uint64_t>(STRING_MOST_BYTES) - 16;

V Ck43EvJson_Array(std::initializer_list<const V*> items)
{
    V array;
    RefArray* a = RValue_InitArray(&array.v);
    Array_Resize(a, static_cast<int32_t>(items.size()));
    int32_t i = 0;
    for (const V* item : items) RValue_Assign(Array_ItemPtr(a, i++), &item->v);
    return array;
}

V Ck43EvJson_Struct(std::initializer_list<std::pair<const char*, const V*>> members)
{
    V object = Call("json_parse", {V("{}")});
    for (const auto& m : members) Call("variable_struct_set", {object, V(m.first), *m.second});
    return object;
}

// Levels of arrays and structs (by turns), each holding the one below twice
// and, when back is given, back too.
V Ck43EvJson_Doubling(const V& leaf, int levels, const V* back)
{
    V level = leaf;
    for (int i = 0; i < levels; ++i) {
        const V below = level;
        if (i % 2 == 0) level = back ? Ck43EvJson_Array({&below, &below, back}) : Ck43EvJson_Array({&below, &below});
        else level = back ? Ck43EvJson_Struct({{"a", &below}, {"b", &below}, {"c", back}})
                          : Ck43EvJson_Struct({{"a", &below}, {"b", &below}});
    }
    return level;
}

// count arrays of one element around the value.
V Ck43EvJson_Wrapped(const V& value, int count)
{
    V deep = value;
    for (int i = 0; i < count; ++i) {
        const V inner = deep;
        deep = Ck43EvJson_Array({&inner});
    }
    return deep;
}

TEST_F(Ck43EvJsonSharedMeasure, AValueHeldTwiceAtEveryLevelIsRefusedAtOnce)
{
    // Forty levels of a number held twice, four thousand levels down: every
    // array's place on the path is looked for among the 4000 around it, so a
    // walk of the 2^29 values before the limit would take hours.
    const V one(1);
    const V plain = Ck43EvJson_Wrapped(Ck43EvJson_Doubling(one, 40, nullptr), 4000);
    // The same, each level holding the outermost array too (written as null).
    V root = Ck43EvJson_Array({&one});
    const V cyclic = Ck43EvJson_Wrapped(Ck43EvJson_Doubling(one, 40, &root), 4000);
    RValue_Assign(Array_ItemPtr(root.v.pRefArray, 0), &cyclic.v);
    // Lists marked inside lists, each holding the one below twice, in a map.
    V list = Call("ds_list_create");
    Call("ds_list_add", {list, one});
    for (int i = 0; i < 40; ++i) {
        V next = Call("ds_list_create");
        Call("ds_list_add", {next, list, list});
        Call("ds_list_mark_as_list", {next, V(0)});
        Call("ds_list_mark_as_list", {next, V(1)});
        list = next;
    }
    V map = Call("ds_map_create");
    Call("ds_map_add_list", {map, V("k"), list});

    HugeSizeCap cap;
    ASSERT_TRUE(cap.Active());
    const struct {
        const char* builtin;
        const V* value;
        bool pretty;
    } cases[] = {
        {"json_stringify", &plain, false}, {"json_stringify", &plain, true}, {"json_stringify", &cyclic, false},
        {"json_stringify", &root, false},  {"json_encode", &map, false},     {"json_encode", &map, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.builtin) + (c.pretty ? " pretty" : ""));
        EXPECT_EQ(ReportOf([&] { Call(c.builtin, {*c.value, V(c.pretty)}); }),
                  std::string(c.builtin) + ": the text would be longer than a string can hold");
    }
    // The cycle is broken so that all go.
    RValue_Assign(Array_ItemPtr(root.v.pRefArray, 0), &one.v);
}

// The shared value at two depths beside a padding string: [pad, D, [D]].
V Ck43EvJson_Padded(const V& shared, size_t padding)
{
    const V pad(std::string(padding, 'p').c_str());
    const V wrapped = Ck43EvJson_Array({&shared});
    return Ck43EvJson_Array({&pad, &shared, &wrapped});
}

TEST_F(Ck43EvJsonSharedMeasure, SharedValuesAreMeasuredToTheByte)
{
    // Sixteen levels of a string held twice: the text's length grows by 2^17
    // with each character of the string and by one with each of the padding,
    // so that both the longest text and one a byte longer can be made from
    // strings of a few kilobytes, and the measure must give the limit
    // exactly. In the second form every level also holds the outermost array
    // (a cycle); in the third the string is inside an array s that holds an
    // array a holding s, met both through a and through another array: at
    // the same depth s is written [null,"x.."] on the first path and
    // [[null],"x.."] on the second.
    enum { kPlain, kCyclic, kCrossed };
    for (const int form : {kPlain, kCyclic, kCrossed}) {
        for (const bool pretty : {false, true}) {
            SCOPED_TRACE(std::to_string(form) + (pretty ? " pretty" : ""));
            uint64_t lengths[2] = {};
            V root = Ck43EvJson_Array({});
            V crossed = Ck43EvJson_Array({});
            auto build = [&](size_t leafLength, size_t padding) {
                V leaf(std::string(leafLength, 'x').c_str());
                if (form == kCrossed) {
                    const V text = leaf;
                    const V a = Ck43EvJson_Array({&crossed});
                    Array_Resize(crossed.v.pRefArray, 2);
                    RValue_Assign(Array_ItemPtr(crossed.v.pRefArray, 0), &a.v);
                    RValue_Assign(Array_ItemPtr(crossed.v.pRefArray, 1), &text.v);
                    const V other = Ck43EvJson_Array({&crossed});
                    leaf = Ck43EvJson_Array({&a, &other});
                }
                V value = Ck43EvJson_Padded(Ck43EvJson_Doubling(leaf, 16, form == kCyclic ? &root : nullptr), padding);
                // The outermost array is the one the levels hold.
                if (form == kCyclic) {
                    Array_Resize(root.v.pRefArray, 1);
                    RValue_Assign(Array_ItemPtr(root.v.pRefArray, 0), &value.v);
                    value = root;
                }
                return value;
            };
            // The cycles are broken so that all go.
            auto release = [&] {
                for (V* array : {&root, &crossed}) {
                    RefArray* a = array->v.pRefArray;
                    for (int32_t i = 0; i < Array_Length(a); ++i) RValue_Release(Array_ItemPtr(a, i));
                    Array_Resize(a, 0);
                }
            };
            for (size_t n = 0; n < 2; ++n) {
                const V value = build(n, 0);
                lengths[n] = Call("json_stringify", {value, V(pretty)}).Text().size();
                EXPECT_FALSE(JSON_TextTooLong(&value.v, pretty));
                release();
            }
            const uint64_t perCharacter = lengths[1] - lengths[0];
            ASSERT_EQ(perCharacter, uint64_t(1) << (form == kCrossed ? 18 : 17));
            const uint64_t leafLength = (kCk43EvMostText - lengths[0]) / perCharacter;
            const uint64_t padding = kCk43EvMostText - lengths[0] - leafLength * perCharacter;
            {
                const V longest = build(leafLength, padding);
                EXPECT_FALSE(JSON_TextTooLong(&longest.v, pretty));
                release();
            }
            const V tooLong = build(leafLength, padding + 1);
            EXPECT_TRUE(JSON_TextTooLong(&tooLong.v, pretty));
            release();
        }
    }
}

TEST_F(Ck43EvJsonSharedMeasure, SharedMapsAndListsAreMeasuredToTheByte)
{
    // A map holding a padding string and a list of 16 levels of lists, each
    // holding the one below twice (and the outermost list, a cycle): json_encode's
    // measure, plain and pretty, with its own map one level in.
    for (const bool cyclic : {false, true}) {
        for (const bool pretty : {false, true}) {
            SCOPED_TRACE(std::string(cyclic ? "cyclic" : "plain") + (pretty ? " pretty" : ""));
            auto build = [&](size_t leafLength, size_t padding) {
                V top = Call("ds_list_create");
                V list = Call("ds_list_create");
                Call("ds_list_add", {list, V(std::string(leafLength, 'x').c_str())});
                for (int i = 0; i < 16; ++i) {
                    V next = Call("ds_list_create");
                    Call("ds_list_add", {next, list, list});
                    Call("ds_list_mark_as_list", {next, V(0)});
                    Call("ds_list_mark_as_list", {next, V(1)});
                    if (cyclic) {
                        Call("ds_list_add", {next, top});
                        Call("ds_list_mark_as_list", {next, V(2)});
                    }
                    list = next;
                }
                Call("ds_list_add", {top, list});
                Call("ds_list_mark_as_list", {top, V(0)});
                V map = Call("ds_map_create");
                Call("ds_map_add", {map, V("pad"), V(std::string(padding, 'p').c_str())});
                Call("ds_map_add_list", {map, V("k"), top});
                return map;
            };
            uint64_t lengths[2] = {};
            for (size_t n = 0; n < 2; ++n) {
                const V map = build(n, 0);
                lengths[n] = Call("json_encode", {map, V(pretty)}).Text().size();
                EXPECT_FALSE(JSON_MapTextTooLong(map.Index(), pretty));
                DS_FreeAll();
            }
            const uint64_t perCharacter = lengths[1] - lengths[0];
            ASSERT_EQ(perCharacter, uint64_t(1) << 16);
            const uint64_t leafLength = (kCk43EvMostText - lengths[0]) / perCharacter;
            const uint64_t padding = kCk43EvMostText - lengths[0] - leafLength * perCharacter;
            V map = build(leafLength, padding);
            EXPECT_FALSE(JSON_MapTextTooLong(map.Index(), pretty));
            DS_FreeAll();
            map = build(leafLength, padding + 1);
            EXPECT_TRUE(JSON_MapTextTooLong(map.Index(), pretty));
            DS_FreeAll();
        }
    }
}

}  // namespace Ck43Ev
