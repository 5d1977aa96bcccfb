// Fuzz target: the JSON readers. The input is the text; json_decode makes a
// map of it (nested maps and lists marked), json_parse a value (structs and
// arrays), a secure map file holding it is loaded (the text read into a new
// map, then into one holding pairs already), and each result is written out
// again as a game would send it on. What json_stringify or json_encode
// writes must read back to the same values: text that gives something else
// the second time round is a fault (abort).
#include <json-c/json.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzBuiltins.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "library/BufferBase64.h"
#include "library/DsMap.h"
#include "library/Json.h"

std::string DsMap_SecureTag();

namespace {

// Whether two JSON values hold the same values: ints and doubles compare as
// numbers (an int64 written as an int reads back as a number written as a
// double), object members by name.
bool FuzzJson_Same(json_object* a, json_object* b)
{
    if (a == nullptr || b == nullptr) return a == b;
    const json_type ta = json_object_get_type(a), tb = json_object_get_type(b);
    const bool numbers =
        (ta == json_type_int || ta == json_type_double) && (tb == json_type_int || tb == json_type_double);
    if (numbers) {
        if (ta == json_type_int && tb == json_type_int)
            return json_object_get_int64(a) == json_object_get_int64(b) &&
                   json_object_get_uint64(a) == json_object_get_uint64(b);
        const auto value = [](json_object* j, json_type t) {
            return t == json_type_int ? static_cast<long double>(json_object_get_int64(j))
                                      : static_cast<long double>(json_object_get_double(j));
        };
        return value(a, ta) == value(b, tb);
    }
    if (ta != tb) return false;
    switch (ta) {
    case json_type_boolean: return json_object_get_boolean(a) == json_object_get_boolean(b);
    case json_type_string:
        return json_object_get_string_len(a) == json_object_get_string_len(b) &&
               std::memcmp(json_object_get_string(a), json_object_get_string(b),
                           static_cast<size_t>(json_object_get_string_len(a))) == 0;
    case json_type_array: {
        const size_t n = json_object_array_length(a);
        if (n != json_object_array_length(b)) return false;
        for (size_t i = 0; i < n; ++i)
            if (!FuzzJson_Same(json_object_array_get_idx(a, i), json_object_array_get_idx(b, i))) return false;
        return true;
    }
    case json_type_object: {
        if (json_object_object_length(a) != json_object_object_length(b)) return false;
        json_object_object_foreach(a, key, member)
        {
            json_object* other = nullptr;
            if (!json_object_object_get_ex(b, key, &other) || !FuzzJson_Same(member, other)) return false;
        }
        return true;
    }
    default: return true;
    }
}

// The written texts as JSON values: a text the engine wrote that json-c
// cannot read, or two that differ, is a fault.
void FuzzJson_CheckSame(const std::string& first, const std::string& second)
{
    json_tokener* tok = json_tokener_new_ex(JSON_TOKENER_DEFAULT_DEPTH * 8);
    json_object* a = json_tokener_parse_ex(tok, first.c_str(), -1);
    json_tokener_reset(tok);
    json_object* b = json_tokener_parse_ex(tok, second.c_str(), -1);
    json_tokener_free(tok);
    const bool same = (a != nullptr || first == "null") && FuzzJson_Same(a, b);
    json_object_put(a);
    json_object_put(b);
    if (!same) abort();
}

std::string FuzzJson_Text(const RValue& v) { return RValue_GetText(&v) ? RValue_GetText(&v) : ""; }

// json_parse of the text, then json_stringify of the value; false when the
// parse raised its error.
bool FuzzJson_ParseAndWrite(const std::string& text, std::string* written)
{
    RValue value, out;
    RValue_InitUndefined(&out);
    const bool parsed = Fuzz_Call("json_parse", {text}, &value);
    if (parsed) {
        if (!Fuzz_Call("json_stringify", {value}, &out)) abort();
        *written = FuzzJson_Text(out);
        RValue_Release(&out);
        Fuzz_Call("json_stringify", {value, 1}, &out);
    }
    RValue_Release(&value);
    RValue_Release(&out);
    return parsed;
}

// json_decode of the text, then json_encode of the map.
std::string FuzzJson_DecodeAndWrite(const std::string& text)
{
    RValue map, out;
    RValue_InitUndefined(&out);
    if (!Fuzz_Call("json_decode", {text}, &map) || !Fuzz_Call("json_encode", {map}, &out)) abort();
    Fuzz_Call("ds_map_size", {map});
    Fuzz_Call("ds_map_destroy", {map});
    RValue_Release(&map);
    const std::string written = FuzzJson_Text(out);
    RValue_Release(&out);
    return written;
}

// The text in a secure map buffer as ds_map_secure_save_buffer writes it,
// loaded; then the same text read into a map that holds a nested list under
// a key the text may have too.
void FuzzJson_SecureLoad(const std::string& text)
{
    const std::string file =
        DsMap_SecureTag() + Base64_EncodeBytes(reinterpret_cast<const uint8_t*>(text.c_str()),
                                               static_cast<int64_t>(std::strlen(text.c_str())) + 1);
    const int32_t buffer = Buffer_Create(static_cast<int32_t>(file.size()), buffer_grow, 1);
    Buffer_WriteBytesByIndex(buffer, reinterpret_cast<const uint8_t*>(file.data()), static_cast<int32_t>(file.size()));
    Buffer_Get(buffer)->Seek(0, 0);
    RValue map;
    if (Fuzz_Call("ds_map_secure_load_buffer", {buffer}, &map)) {
        Fuzz_Call("json_encode", {map});
        Fuzz_Call("ds_map_destroy", {map});
    }
    RValue_Release(&map);
    Buffer_Free(buffer);

    RValue held, list;
    Fuzz_Call("ds_map_create", {}, &held);
    Fuzz_Call("ds_list_create", {}, &list);
    Fuzz_Call("ds_list_add", {list, "kept"});
    Fuzz_Call("ds_map_add_list", {held, "default", list});
    Fuzz_Call("ds_map_add", {held, "a", 1});
    DsMap_LoadJSON(text.c_str(), static_cast<int32_t>(RValue_AsReal(&held)));
    Fuzz_Call("json_encode", {held});
    Fuzz_Call("ds_map_destroy", {held});
    RValue_Release(&held);
    RValue_Release(&list);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngine();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string encoded = FuzzJson_DecodeAndWrite(text);
    FuzzJson_CheckSame(encoded, FuzzJson_DecodeAndWrite(encoded));
    std::string written;
    if (FuzzJson_ParseAndWrite(text, &written)) {
        std::string again;
        // What json_stringify wrote of a parsed value reads back.
        if (!FuzzJson_ParseAndWrite(written, &again)) abort();
        FuzzJson_CheckSame(written, again);
    }
    FuzzJson_SecureLoad(text);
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
    // What the reader takes beyond plain JSON and at its edges: comments, single
    // quotes, integers past 64 bits, escapes and surrogates, a duplicate key.
    seeds.push_back(
        Fuzz_Bytes("/* c */ {'a': 123456789012345678901234567890, // x\n \"b\": [-99999999999999999999, "
                   "18446744073709551615, -0.0, 1e999, NaN], \"\\ud83d\\ude00\\ud800\\u0000\": 1, \"a\": {}}"));
    Fuzz_EndInput();
    return seeds;
}
