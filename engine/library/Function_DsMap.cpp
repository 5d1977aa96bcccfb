// The ds_map built-ins, the secure map files among them.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "library/Buffer_Manager.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "library/Json.h"
#include "platform/LoadSave.h"

// ---- Built-ins -----------------------------------------------------------------

// Every map built-in holds DsMutex for its whole body. Indices of maps, lists
// and buffers are held in the int32 range, as the pool's own lookup holds
// them: 2^32 + 1 names none, not the one of its low word, and NaN none, not 0.
#define DS_MAP_ARG(map)                                                         \
    DsLock lock;                                                                \
    int32_t map##Index = -1;                                                    \
    CDS_Map* map = DsPool_Resolve(args, 0, REFTYPE_DS_MAP, g_DsMapPool, &map##Index); \
    if (map == nullptr) return;

static void F_DsMapCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    DsLock lock;
    CDS_Map* map = argc > 0 ? DsMap_New(ZBGetInt32(args, 0)) : new CDS_Map();
    RValue_InitRef(&result, REFTYPE_DS_MAP, g_DsMapPool.Insert(map));
}

// The index a number-like value names, without reports; -1 for other kinds.
static int32_t QuietIndex(const RValue* v)
{
    switch (v->kind & KIND_MASK) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
        return (v->val >= 0.0 && v->val < 2147483648.0) ? static_cast<int32_t>(v->val) : -1;
    case VALUE_INT32:
        return v->v32;
    case VALUE_INT64:
        // Past the int32 range it names no slot (its low word is another's).
        return (v->v64 >= 0 && v->v64 <= INT32_MAX) ? v->v32 : -1;
    case VALUE_REF:
        return static_cast<uint32_t>(v->bits >> 32) == REFTYPE_DS_MAP ? v->v32 : -1;
    default:
        return -1;
    }
}

static void F_DsMapDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    DsLock lock;
    // An index whose slot is already empty is accepted and does nothing.
    int32_t quiet = QuietIndex(&args[0]);
    if (quiet >= 0 && quiet < g_DsMapPool.used && g_DsMapPool.slots[quiet] == nullptr) return;
    int32_t index = -1;
    if (DsPool_Resolve(args, 0, REFTYPE_DS_MAP, g_DsMapPool, &index) == nullptr) return;
    DsMap_DestroyIndex(index);
}

static void F_DsMapClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    map->Clear();
}

static void F_DsMapCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    CDS_Map* source = DsPool_Resolve(args, 1, REFTYPE_DS_MAP, g_DsMapPool);
    if (source == nullptr) return;
    DsMap_CopyFrom(map, source);
}

static void F_DsMapSize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    RValue_InitReal(&result, map->Size());
}

static void F_DsMapEmpty(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    RValue_InitReal(&result, map->Size() == 0 ? 1.0 : 0.0);
}

static void F_DsMapExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    RValue_InitReal(&result, map->Find(&args[1]) ? 1.0 : 0.0);
}

static void F_DsMapAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    RValue_InitReal(&result, map->Add(&args[1], &args[2]) ? 1.0 : 0.0);
}

// The value with bits 28-31 cleared and one mark set.
static RValue Marked(const RValue* v, uint32_t mark)
{
    RValue m = *v;
    m.kind = (m.kind & 0x0FFFFFFFu) | mark;
    return m;
}

// The child of a replace marked as its index: a struct argument named it
// through its valueOf, and a struct kept under the mark would name no child
// the map's destruction could find.
static RValue MarkedChild(const RValue* v, int32_t index, uint32_t mark)
{
    if ((v->kind & KIND_MASK) != VALUE_STRUCT) return Marked(v, mark);
    RValue number;
    RValue_InitReal(&number, index);
    return Marked(&number, mark);
}

static void F_DsMapAddList(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    if (DsPool_Resolve(args, 2, REFTYPE_DS_LIST, g_DsListPool) == nullptr) return;
    RValue v = Marked(&args[2], DS_MARK_LIST);
    RValue_InitReal(&result, map->Add(&args[1], &v) ? 1.0 : 0.0);
}

static void F_DsMapAddMap(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    if (DsPool_Resolve(args, 2, REFTYPE_DS_MAP, g_DsMapPool) == nullptr) return;
    RValue v = Marked(&args[2], DS_MARK_MAP);
    RValue_InitReal(&result, map->Add(&args[1], &v) ? 1.0 : 0.0);
}

static void F_DsMapSet(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    map->Set(&args[1], &args[2], nullptr);
}

static void F_DsMapSetPre(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    map->Set(&args[1], &args[2], nullptr);
    DsValue_CopyOut(&result, &args[2]);
}

static void F_DsMapSetPost(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    map->Set(&args[1], &args[2], &result);
    result.kind &= KIND_MASK;
}

static void F_DsMapReplace(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    RValue_InitReal(&result, map->Replace(&args[1], &args[2]) ? 1.0 : 0.0);
}

static void F_DsMapReplaceList(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    RValue_InitReal(&result, 0.0);
    int32_t list = ZBGetIdHeld(args, 2, -1);
    if (g_DsListPool.Get(list) == nullptr) {
        Error_Report("Invalid list index for value");
        return;
    }
    // Reading the index may have run script code that destroyed the map.
    map = DsPool_Again(g_DsMapPool, mapIndex, 0, REFTYPE_DS_MAP);
    if (map == nullptr) return;
    RValue v = MarkedChild(&args[2], list, DS_MARK_LIST);
    RValue_InitReal(&result, map->Replace(&args[1], &v) ? 1.0 : 0.0);
}

static void F_DsMapReplaceMap(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    RValue_InitReal(&result, 0.0);
    int32_t other = ZBGetIdHeld(args, 2, -1);
    if (other == mapIndex) {
        Error_Report("Unable to use same map for replace");
        return;
    }
    if (g_DsMapPool.Get(other) == nullptr) {
        Error_Report("Invalid map index for value");
        return;
    }
    // Reading the index may have run script code that destroyed the map.
    map = DsPool_Again(g_DsMapPool, mapIndex, 0, REFTYPE_DS_MAP);
    if (map == nullptr) return;
    RValue v = MarkedChild(&args[2], other, DS_MARK_MAP);
    RValue_InitReal(&result, map->Replace(&args[1], &v) ? 1.0 : 0.0);
}

static void F_DsMapDelete(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    map->Delete(&args[1]);
}

static void ToArray(RValue& result, CInstance* self, int32_t argc, RValue* args, bool keys)
{
    DS_MAP_ARG(map);
    int32_t at = 0;
    if (argc > 1) {
        if ((args[1].kind & KIND_MASK) != VALUE_ARRAY) {
            Error_Report("expected array got %s\n", RValue_KindName(&args[1]));
            return;
        }
        RValue_Assign(&result, &args[1]);
        at = Array_Length(args[1].pRefArray);
    }
    map->ForEach([&](const DsMapEntry* e) {
        RValue plain = keys ? e->key : e->value;  // not owned: the store takes its own reference
        plain.kind &= KIND_MASK;
        Array_SetValue(&result, &plain, self, at++);
    });
}

static void F_DsMapKeysToArray(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1) {
        Error_Report("ds_map_keys_to_array() - wrong number of arguments");
        return;
    }
    ToArray(result, self, argc, args, true);
}

static void F_DsMapValuesToArray(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (argc < 1) {
        Error_Report("ds_map_values_to_array() - wrong number of arguments");
        return;
    }
    ToArray(result, self, argc, args, false);
}

static void F_DsMapFindValue(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    if (DsMapEntry* e = map->Find(&args[1])) DsValue_CopyOut(&result, &e->value);
}

static void F_DsMapIsMap(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    if (DsMapEntry* e = map->Find(&args[1])) RValue_InitBool(&result, (e->value.kind & DS_MARK_MAP) ? 1 : 0);
}

static void F_DsMapIsList(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    if (DsMapEntry* e = map->Find(&args[1])) RValue_InitBool(&result, (e->value.kind & DS_MARK_LIST) ? 1 : 0);
}

static void KeyOut(RValue& result, const DsMapEntry* e)
{
    if (e) DsValue_CopyOut(&result, &e->key);
}

static void F_DsMapFindPrevious(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    KeyOut(result, map->FindPrevious(&args[1]));
}

static void F_DsMapFindNext(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    KeyOut(result, map->FindNext(&args[1]));
}

static void F_DsMapFindFirst(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    KeyOut(result, map->FindFirst());
}

static void F_DsMapFindLast(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DS_MAP_ARG(map);
    KeyOut(result, map->FindLast());
}

// ---- Secure map files ----------------------------------------------------------

namespace {

void SetMapHandle(RValue& result, int32_t index)
{
    RValue_Release(&result);
    RValue_InitRef(&result, REFTYPE_DS_MAP, index);
}

// The map index argument 0 names: a number, or a map handle. A handle of
// another kind is the argument type error (false). An index that names no
// map (NaN among them) is kept: its map saves as "{ }".
bool ArgMap(RValue* args, int32_t* index)
{
    const RValue* v = &args[0];
    if ((v->kind & KIND_MASK) != VALUE_REF) {
        *index = ZBGetIdHeld(args, 0, -1);
        return true;
    }
    if (static_cast<uint32_t>(v->bits >> 32) != REFTYPE_DS_MAP) {
        ZBGetRefTyped(args, 0, REFTYPE_DS_MAP, false);
        return false;
    }
    *index = v->v32;
    return true;
}

}  // namespace

// A map whose JSON text no string can hold is refused before any of it is
// built: json-c's printer would leave out what does not fit, and the file or
// buffer would get a damaged map as if it were whole.
static bool SecureTextRefused(int32_t map, const char* builtin)
{
    if (!JSON_MapTextTooLong(map, false)) return false;
    Error_Report("%s: the text would be longer than a string can hold", builtin);
    return true;
}

static void F_DsMapSecureSave(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t map = -1;
    if (!ArgMap(args, &map)) return;
    if (SecureTextRefused(map, "ds_map_secure_save")) return;
    std::string text = DsMap_SecureTag() + DsMap_SecureBody(map);
    // All or nothing: a write that fails part-way keeps the file that was there.
    LoadSave_WriteFileAtomic(ZBGetString(args, 1), text.data(), static_cast<int64_t>(text.size()));
    RValue_SetReal(&result, 0);
}

static void F_DsMapSecureLoad(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, -1);
    char path[1024];
    if (LoadSave_SavePath(path, sizeof path, ZBGetString(args, 0)) != 0 || !path[0]) return;
    FILE* f = LoadSave_OpenFile(path, "rb");
    if (f == nullptr) return;
    char tag[kDsMapSecureTagLength];
    std::string body;
    bool tagged = std::fread(tag, 1, kDsMapSecureTagLength, f) == static_cast<size_t>(kDsMapSecureTagLength) &&
                  DsMap_SecureTagMatches(tag);
    if (tagged) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) body.append(chunk, n);
    }
    std::fclose(f);
    if (!tagged) return;
    SetMapHandle(result, DsMap_FromSecureBody(body));
}

static void F_DsMapSecureSaveBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t map = -1;
    if (!ArgMap(args, &map)) return;
    RValue_SetReal(&result, -1);
    int32_t index = Buffer_IndexArgument(args, 1);
    IBuffer* b = Buffer_Get(index);
    if (b == nullptr) {
        Error_Report("Illegal Buffer Index %d", index);
        return;
    }
    if (SecureTextRefused(map, "ds_map_secure_save_buffer")) return;
    std::string text = DsMap_SecureTag() + DsMap_SecureBody(map);
    // A struct key's toString, run for the text, may have deleted the buffer.
    if ((b = Buffer_Get(index)) == nullptr) {
        Error_Report("Illegal Buffer Index %d", index);
        return;
    }
    // Held: the refusal's report unwinds past it.
    HeldValues held;
    held.values.emplace_back();
    RValue* value = &held.values.back();
    RValue_InitString(value, text.c_str());
    // A grow buffer a sound, a zip worker or a load holds keeps its block, as
    // buffer_write keeps it: the text is refused as a write without room.
    if (Buffer_GrowthRefused(b, Buffer_WriteEnd(b, buffer_text, value), "ds_map_secure_save_buffer")) {
        RValue_SetReal(&result, -2);
        return;
    }
    RValue_SetReal(&result, b->Write(buffer_text, value));
}

static void F_DsMapSecureLoadBuffer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, -1);
    IBuffer* b = Buffer_Get(Buffer_IndexArgument(args, 0));
    if (b == nullptr) return;
    char tag[kDsMapSecureTagLength];
    if (b->ReadData(tag, kDsMapSecureTagLength, 1) != kDsMapSecureTagLength || !DsMap_SecureTagMatches(tag)) return;
    int32_t rest = b->Size() - b->Position();
    std::string body(rest > 0 ? static_cast<size_t>(rest) : 0, '\0');
    if (rest > 0) body.resize(static_cast<size_t>(b->ReadData(body.data(), rest, 1)));
    // The text ends at its first zero byte.
    body.resize(std::strlen(body.c_str()));
    SetMapHandle(result, DsMap_FromSecureBody(body));
}

void DsMap_RegisterBuiltins()
{
    static const BuiltinFunctionRow kRows[] = {
        {"ds_map_create", F_DsMapCreate, 0},
        {"ds_map_destroy", F_DsMapDestroy, 1},
        {"ds_map_clear", F_DsMapClear, 1},
        {"ds_map_copy", F_DsMapCopy, 2},
        {"ds_map_size", F_DsMapSize, 1},
        {"ds_map_empty", F_DsMapEmpty, 1},
        {"ds_map_add", F_DsMapAdd, 3},
        {"ds_map_set", F_DsMapSet, 3},
        {"ds_map_set_pre", F_DsMapSetPre, 3},
        {"ds_map_set_post", F_DsMapSetPost, 3},
        {"ds_map_add_list", F_DsMapAddList, 3},
        {"ds_map_add_map", F_DsMapAddMap, 3},
        {"ds_map_replace", F_DsMapReplace, 3},
        {"ds_map_replace_list", F_DsMapReplaceList, 3},
        {"ds_map_replace_map", F_DsMapReplaceMap, 3},
        {"ds_map_delete", F_DsMapDelete, 2},
        {"ds_map_exists", F_DsMapExists, 2},
        {"ds_map_keys_to_array", F_DsMapKeysToArray, -1},
        {"ds_map_values_to_array", F_DsMapValuesToArray, -1},
        {"ds_map_find_value", F_DsMapFindValue, 2},
        {"ds_map_is_map", F_DsMapIsMap, 2},
        {"ds_map_is_list", F_DsMapIsList, 2},
        {"ds_map_find_previous", F_DsMapFindPrevious, 2},
        {"ds_map_find_next", F_DsMapFindNext, 2},
        {"ds_map_find_first", F_DsMapFindFirst, 1},
        {"ds_map_find_last", F_DsMapFindLast, 1},
        {"ds_map_secure_save", F_DsMapSecureSave, 2},
        {"ds_map_secure_load", F_DsMapSecureLoad, 1},
        {"ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1},
        {"ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2},
    };
    Function_Attach(kRows);
}
