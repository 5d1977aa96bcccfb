#include "library/Json.h"

#include <json-c/json.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/ValueText.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "library/DsPool.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

namespace {

constexpr int kMaxDepth = 128;

json_object* NumberToJSON(double d)
{
    if (std::isnan(d)) return json_object_new_string("@@nan$$");
    if (std::isinf(d)) return json_object_new_string(d > 0 ? "@@infinity$$" : "@@-infinity$$");
    return json_object_new_double(d);
}

json_object* Int64ToJSON(int64_t i)
{
    if (i >= -2147483647 && i <= 2147483646) return json_object_new_int(static_cast<int32_t>(i));
    double d = static_cast<double>(i);
    if (d >= -9223372036854775808.0 && d < 9223372036854775808.0 && static_cast<int64_t>(d) == i)
        return json_object_new_double(d);
    char text[32];
    std::snprintf(text, sizeof text, "@i64@%" PRIx64 "$i64$", static_cast<uint64_t>(i));
    return json_object_new_string(text);
}

// The child index a marked value names.
int32_t MarkedIndex(const RValue* v)
{
    switch (v->kind & KIND_MASK) {
    case VALUE_NUMBER: return static_cast<int32_t>(v->val);
    case VALUE_INT32: case VALUE_REF: return v->v32;
    case VALUE_INT64: return static_cast<int32_t>(v->v64);
    default: return -1;
    }
}

json_object* ListToJSON(int32_t index)
{
    CDS_List* list = g_DsListPool.Get(index);
    if (list == nullptr || ToString_IsVisited(list)) return nullptr;
    int32_t mark = ToString_PushVisited(list);
    json_object* array = json_object_new_array();
    for (int32_t i = 0; i < list->Size(); ++i) json_object_array_add(array, RValue_ToJSON(list->GetItem(i)));
    ToString_PopVisited(mark, list);
    return array;
}

std::string KeyText(const RValue* key)
{
    if ((key->kind & KIND_MASK) == VALUE_STRING && key->pRefString && key->pRefString->text)
        return key->pRefString->text;
    int32_t capacity = 64;
    char* start = static_cast<char*>(MEM_ALLOC(static_cast<size_t>(capacity)));
    start[0] = 0;
    char* pos = start;
    RValue_FormatText(pos, start, capacity, key);
    std::string text(start);
    MEM_FREE(start);
    return text;
}

// A marked child value for a nested object or array (under DsMutex).
void ChildValue(json_object* json, RValue* out)
{
    if (json_object_is_type(json, json_type_object)) {
        RValue_InitReal(out, DsMap_FromJSONObject(json));
        out->kind |= DS_MARK_MAP;
    } else {
        RValue_InitReal(out, DsList_FromJSONArray(json, nullptr));
        out->kind |= DS_MARK_LIST;
    }
}

bool IsContainer(json_object* json)
{
    return json_object_is_type(json, json_type_object) || json_object_is_type(json, json_type_array);
}

json_object* Parse(const char* text)
{
    json_tokener* tok = json_tokener_new_ex(kMaxDepth);
    if (tok == nullptr) return nullptr;
    // Length -1: the terminator ends the text, so a lone number or literal at its end
    // completes instead of waiting for more characters.
    json_object* json = json_tokener_parse_ex(tok, text, -1);
    if (json_tokener_get_error(tok) != json_tokener_success) {
        if (json) json_object_put(json);
        json = nullptr;
    }
    json_tokener_free(tok);
    return json;
}

}  // namespace

json_object* RValue_ToJSON(const RValue* value)
{
    DsLock lock;
    if (value->kind & DS_MARK_MAP) {
        CDS_Map* map = g_DsMapPool.Get(MarkedIndex(value));
        if (map == nullptr || ToString_IsVisited(map)) return nullptr;
        int32_t mark = ToString_PushVisited(map);
        json_object* object = DsMap_ToJSONObject(MarkedIndex(value));
        ToString_PopVisited(mark, map);
        return object;
    }
    if (value->kind & DS_MARK_LIST) return ListToJSON(MarkedIndex(value));
    switch (value->kind & KIND_MASK) {
    case VALUE_NUMBER:
        return NumberToJSON(value->val);
    case VALUE_STRING:
        return json_object_new_string(value->pRefString && value->pRefString->text ? value->pRefString->text : "");
    case VALUE_ARRAY: {
        RefArray* a = value->pRefArray;
        if (a == nullptr || ToString_IsVisited(a)) return a ? nullptr : json_object_new_array();
        int32_t mark = ToString_PushVisited(a);
        json_object* array = json_object_new_array();
        for (int32_t i = 0; i < Array_Length(a); ++i) json_object_array_add(array, RValue_ToJSON(Array_ItemPtr(a, i)));
        ToString_PopVisited(mark, a);
        return array;
    }
    case VALUE_PTR: {
        if (value->ptr == nullptr) return nullptr;
        char text[19];
        std::snprintf(text, sizeof text, "%p", value->ptr);
        return json_object_new_string(text);
    }
    case VALUE_INT32:
    case VALUE_REF:
        return json_object_new_int(value->v32);
    case VALUE_INT64:
        return Int64ToJSON(value->v64);
    case VALUE_BOOL:
        return json_object_new_boolean(value->val != 0.0 || std::isnan(value->val));
    default:
        // Undefined, structs (no struct form in this build) and the rest.
        return nullptr;
    }
}

void JSON_SimpleToRValue(json_object* json, RValue* out)
{
    if (json == nullptr) {
        RValue_InitPtr(out, nullptr);
        return;
    }
    switch (json_object_get_type(json)) {
    case json_type_boolean:
        RValue_InitReal(out, json_object_get_boolean(json) ? 1 : 0);
        break;
    case json_type_double:
        RValue_InitReal(out, json_object_get_double(json));
        break;
    case json_type_int:
        RValue_InitReal(out, json_object_get_int(json));
        break;
    case json_type_string: {
        const char* s = json_object_get_string(json);
        int len = json_object_get_string_len(json);
        uint64_t bits;
        if (std::strcmp(s, "@@nan$$") == 0) RValue_InitReal(out, NAN);
        else if (std::strcmp(s, "@@infinity$$") == 0) RValue_InitReal(out, INFINITY);
        else if (std::strcmp(s, "@@-infinity$$") == 0) RValue_InitReal(out, -INFINITY);
        else if (len > 10 && std::strncmp(s, "@i64@", 5) == 0 && std::strcmp(s + len - 5, "$i64$") == 0 &&
                 std::sscanf(s, "@i64@%" SCNx64, &bits) == 1)
            RValue_InitInt64(out, static_cast<int64_t>(bits));
        else RValue_InitString(out, s);
        break;
    }
    default:
        RValue_InitUndefined(out);
        break;
    }
}

json_object* DsMap_ToJSONObject(int32_t mapIndex)
{
    DsLock lock;
    CDS_Map* map = g_DsMapPool.Get(mapIndex);
    json_object* object = json_object_new_object();
    if (map == nullptr) return object;
    map->ForEach([&](DsMapEntry* e) {
        json_object_object_add(object, KeyText(&e->key).c_str(), RValue_ToJSON(&e->value));
    });
    return object;
}

void DsMap_FillFromJSON(json_object* object, int32_t mapIndex)
{
    DsLock lock;
    if (!json_object_is_type(object, json_type_object)) return;
    json_object_object_foreach(object, key, member)
    {
        RValue k, v;
        RValue_InitString(&k, key);
        if (member == nullptr) RValue_InitPtr(&v, nullptr);
        else if (IsContainer(member)) ChildValue(member, &v);
        else JSON_SimpleToRValue(member, &v);
        // The map may have moved in its pool while children were made.
        CDS_Map* map = g_DsMapPool.Get(mapIndex);
        bool added = map && map->Add(&k, &v);
        if (!added) Ds_DestroyMarked(&v);
        RValue_Release(&k);
        RValue_Release(&v);
    }
}

int32_t DsMap_FromJSONObject(json_object* object)
{
    DsLock lock;
    int32_t index = g_DsMapPool.Insert(new CDS_Map());
    DsMap_FillFromJSON(object, index);
    return index;
}

int32_t DsList_FromJSONArray(json_object* value, const char* member)
{
    DsLock lock;
    if (member && value && !json_object_object_get_ex(value, member, &value)) value = nullptr;
    int32_t index = g_DsListPool.Insert(new CDS_List());
    if (value == nullptr || !json_object_is_type(value, json_type_array)) return index;
    const size_t n = json_object_array_length(value);
    for (size_t i = 0; i < n; ++i) {
        json_object* element = json_object_array_get_idx(value, i);
        RValue v;
        if (element == nullptr) RValue_InitUndefined(&v);
        else if (IsContainer(element)) ChildValue(element, &v);
        else JSON_SimpleToRValue(element, &v);
        g_DsListPool.Get(index)->Add(&v);
        RValue_Release(&v);
    }
    return index;
}

int32_t DsMap_LoadJSON(const char* text, int32_t mapIndex)
{
    if (text == nullptr) return -1;
    json_object* json = Parse(text);
    if (json == nullptr || !json_object_is_type(json, json_type_object)) {
        if (json) json_object_put(json);
        return -1;
    }
    int32_t result = -1;
    {
        DsLock lock;
        if (mapIndex < 0) result = DsMap_FromJSONObject(json);
        else if (g_DsMapPool.Get(mapIndex)) DsMap_FillFromJSON(json, mapIndex);
    }
    json_object_put(json);
    return result;
}

bool DsMap_SaveJSON(int32_t mapIndex, std::string* text)
{
    DsLock lock;
    if (g_DsMapPool.Get(mapIndex) == nullptr) return false;
    json_object* object = DsMap_ToJSONObject(mapIndex);
    *text = json_object_to_json_string_ext(object, JSON_C_TO_STRING_SPACED);
    json_object_put(object);
    return true;
}

namespace {

void F_JsonEncode(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    int32_t index = ZBGetInt32(args, 0);
    bool pretty = argc >= 2 && ZBGetBool(args, 1);
    std::string text;
    {
        DsLock lock;
        if (g_DsMapPool.Get(index)) {
            json_object* object = DsMap_ToJSONObject(index);
            text = json_object_to_json_string_ext(object, pretty ? JSON_C_TO_STRING_PRETTY : JSON_C_TO_STRING_PLAIN);
            json_object_put(object);
        }
    }
    RValue_Release(&result);
    RValue_InitString(&result, text.c_str());
}

void F_JsonDecode(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_Release(&result);
    if ((args[0].kind & KIND_MASK) != VALUE_STRING) {
        RValue_InitRef(&result, REFTYPE_DS_MAP, -1);
        return;
    }
    const char* text = ZBGetString(args, 0);
    json_object* json = Parse(text);
    if (json == nullptr) {
        json = json_object_new_object();
        json_object_object_add(json, "default", json_object_new_string(text));
    } else if (!json_object_is_type(json, json_type_object)) {
        json_object* wrap = json_object_new_object();
        json_object_object_add(wrap, "default", json);
        json = wrap;
    }
    int32_t index = DsMap_FromJSONObject(json);
    json_object_put(json);
    RValue_InitRef(&result, REFTYPE_DS_MAP, index);
}

}  // namespace

void Json_RegisterBuiltins()
{
    static const BuiltinFunctionRow kRows[] = {
        {"json_encode", F_JsonEncode, -1},
        {"json_decode", F_JsonDecode, 1},
    };
    Function_Attach(kRows);
}
