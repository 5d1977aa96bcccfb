// Fuzz target: the JSON readers. The input is the text; json_decode makes a
// map of it (nested maps and lists marked), json_parse a value (structs and
// arrays), and each result is written out again as a game would send it on.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzBuiltins.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngine();
    const std::string text(reinterpret_cast<const char*>(data), size);
    RValue map;
    if (Fuzz_Call("json_decode", {text}, &map)) {
        Fuzz_Call("json_encode", {map});
        Fuzz_Call("ds_map_size", {map});
        Fuzz_Call("ds_map_destroy", {map});
    }
    RValue_Release(&map);
    RValue value;
    if (Fuzz_Call("json_parse", {text}, &value)) {
        Fuzz_Call("json_stringify", {value});
        Fuzz_Call("json_stringify", {value, 1});
    }
    RValue_Release(&value);
    Fuzz_EndInput();
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    Fuzz_StartEngine();
    std::vector<std::vector<uint8_t>> seeds;
    // A map with a nested list and map, numbers, texts with escapes, as json_encode writes it.
    RValue map, list, child, out;
    Fuzz_Call("ds_map_create", {}, &map);
    Fuzz_Call("ds_list_create", {}, &list);
    Fuzz_Call("ds_map_create", {}, &child);
    Fuzz_Call("ds_list_add", {list, 3, "t\"ab\\\n\xE2\x98\xBA", -0.5});
    Fuzz_Call("ds_map_add", {child, "x", 1e300});
    Fuzz_Call("ds_map_add", {map, "name", "ship"});
    Fuzz_Call("ds_map_add_list", {map, "lives", list});
    Fuzz_Call("ds_map_add_map", {map, "pos", child});
    Fuzz_Call("json_encode", {map}, &out);
    seeds.push_back(Fuzz_Bytes(RValue_GetText(&out) ? RValue_GetText(&out) : ""));
    RValue_Release(&out);
    for (RValue* v : {&map, &list, &child}) RValue_Release(v);
    // A struct holding an array of arrays, an int64 past 2^53, NaN and the
    // infinities (written as markers), a bool and a nested struct.
    RValue s, inner, array, item;
    RValue_SetNewStruct(&s);
    RValue_SetNewStruct(&inner);
    inner.pObj->AddReal("depth", 2, PROP_DEFAULT);
    Fuzz_Call("array_create", {2, "in"}, &item);
    Fuzz_Call("array_create", {3, item}, &array);
    s.pObj->AddRValue("rows", &array, PROP_DEFAULT);
    s.pObj->AddRValue("inner", &inner, PROP_DEFAULT);
    RValue_Release(&item);
    RValue_InitInt64(&item, 9007199254740993LL);
    s.pObj->AddRValue("big", &item, PROP_DEFAULT);
    for (const char* name : {"nan", "inf", "ninf"}) {
        const double d = name[0] == 'n' && name[1] == 'a' ? NAN : name[0] == 'i' ? INFINITY : -INFINITY;
        s.pObj->AddReal(name, d, PROP_DEFAULT);
    }
    s.pObj->AddBool("on", true, PROP_DEFAULT);
    for (int pretty : {0, 1}) {
        Fuzz_Call("json_stringify", {s, pretty}, &out);
        seeds.push_back(Fuzz_Bytes(RValue_GetText(&out) ? RValue_GetText(&out) : ""));
        RValue_Release(&out);
    }
    for (RValue* v : {&s, &inner, &array}) RValue_Release(v);
    seeds.push_back(Fuzz_Bytes("[1, -2147483648, 2147483648, 1.5e-7, true, null, \"@i64@7fffffffffffffff$i64$\"]"));
    Fuzz_EndInput();
    return seeds;
}
