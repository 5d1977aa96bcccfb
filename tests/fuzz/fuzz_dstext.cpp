// Fuzz target: the text forms of the data structures and the secure map
// files. The first byte picks the reader, the second's low bit asks for the
// legacy form (or, for the secure forms, puts this machine's tag first); the
// rest is the text or the file:
//   0-5  ds_stack_read, ds_queue_read, ds_list_read, ds_map_read,
//        ds_priority_read, ds_grid_read into a structure holding values
//        already, which is then written and read as a game would;
//   6    ds_map_secure_load of a file in the save area;
//   7    ds_map_secure_load_buffer of a buffer holding the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzBuiltins.h"
#include "library/DsMap.h"

std::string DsMap_SecureTag();

namespace {

struct FuzzDsKind {
    const char* create;
    const char* read;
    const char* write;
    const char* size;
    const char* add;  // one value into the structure (grids: set a cell)
};
constexpr FuzzDsKind kKinds[] = {
    {"ds_stack_create", "ds_stack_read", "ds_stack_write", "ds_stack_size", "ds_stack_push"},
    {"ds_queue_create", "ds_queue_read", "ds_queue_write", "ds_queue_size", "ds_queue_enqueue"},
    {"ds_list_create", "ds_list_read", "ds_list_write", "ds_list_size", "ds_list_add"},
    {"ds_map_create", "ds_map_read", "ds_map_write", "ds_map_size", "ds_map_add"},
    {"ds_priority_create", "ds_priority_read", "ds_priority_write", "ds_priority_size", "ds_priority_add"},
    {"ds_grid_create", "ds_grid_read", "ds_grid_write", "ds_grid_width", "ds_grid_set"},
};
constexpr int32_t kKindCount = 6, kSecureFile = 6;
constexpr const char* kSecureName = "secure.dat";

// A new structure of kind k holding a number and a text.
RValue FuzzDs_Create(int32_t k)
{
    const FuzzDsKind& kind = kKinds[k];
    RValue ds;
    if (k == 5) {
        Fuzz_Call(kind.create, {2, 2}, &ds);
        Fuzz_Call(kind.add, {ds, 0, 1, 1.5});
        Fuzz_Call(kind.add, {ds, 1, 0, "text"});
        return ds;
    }
    Fuzz_Call(kind.create, {}, &ds);
    if (k == 3 || k == 4) {
        Fuzz_Call(kind.add, {ds, "k", 1.5});
        Fuzz_Call(kind.add, {ds, 2, "text"});
    } else {
        Fuzz_Call(kind.add, {ds, 1.5});
        Fuzz_Call(kind.add, {ds, "text"});
    }
    return ds;
}

// What a game does with a structure it read: its size, a copy of its text
// read into a second one, and the first value taken. Whatever a reader took,
// its structure writes a text that reads back whole: the copy writes the
// same text (a map, whose pairs may come back in another order, the same
// number of pairs).
void FuzzDs_Use(int32_t k, const RValue& ds)
{
    const FuzzDsKind& kind = kKinds[k];
    const double size = Fuzz_CallNumber(kind.size, {ds});
    RValue text;
    if (Fuzz_Call(kind.write, {ds}, &text)) {
        RValue copy = FuzzDs_Create(k);
        Fuzz_Call(kind.read, {copy, text});
        RValue again;
        RValue_InitUndefined(&again);
        if (k == 3) {
            if (Fuzz_CallNumber(kind.size, {copy}) != size) abort();
        } else if (Fuzz_Call(kind.write, {copy}, &again)) {
            const char* a = RValue_GetText(&text);
            const char* b = RValue_GetText(&again);
            if (std::string(a ? a : "") != std::string(b ? b : "")) abort();
        }
        RValue_Release(&again);
        RValue_Release(&copy);
    }
    RValue_Release(&text);
    switch (k) {
    case 0: Fuzz_Call("ds_stack_pop", {ds}); break;
    case 1: Fuzz_Call("ds_queue_dequeue", {ds}); break;
    case 2: Fuzz_Call("ds_list_find_value", {ds, 0}); break;
    case 3: Fuzz_Call("json_encode", {ds}); break;
    case 4: Fuzz_Call("ds_priority_delete_max", {ds}); break;
    default: Fuzz_Call("ds_grid_get", {ds, 0, 0}); break;
    }
}

void FuzzDs_Read(int32_t k, bool legacy, const std::string& text)
{
    const FuzzDsKind& kind = kKinds[k];
    RValue ds = FuzzDs_Create(k);
    if (legacy) Fuzz_Call(kind.read, {ds, text, 1});
    else Fuzz_Call(kind.read, {ds, text});
    FuzzDs_Use(k, ds);
    RValue_Release(&ds);
}

void FuzzDs_UseLoadedMap(const RValue& map)
{
    Fuzz_Call("ds_map_size", {map});
    Fuzz_Call("json_encode", {map});
    Fuzz_Call("ds_map_destroy", {map});
}

void FuzzDs_Secure(bool file, const std::vector<uint8_t>& bytes)
{
    RValue map;
    if (file) {
        Fuzz_WriteSaveFile(kSecureName, bytes.data(), bytes.size());
        if (!Fuzz_Call("ds_map_secure_load", {kSecureName}, &map)) return;
    } else {
        const int32_t buffer = Buffer_Create(static_cast<int32_t>(bytes.size()), buffer_grow, 1);
        Buffer_WriteBytesByIndex(buffer, bytes.data(), static_cast<int32_t>(bytes.size()));
        Buffer_Get(buffer)->Seek(0, 0);
        Fuzz_Call("ds_map_secure_load_buffer", {buffer}, &map);
        Buffer_Free(buffer);
    }
    FuzzDs_UseLoadedMap(map);
    RValue_Release(&map);
}

std::vector<uint8_t> FuzzDs_Seed(uint8_t kind, uint8_t flags, const std::string& text)
{
    return Fuzz_Seed({kind, flags}, Fuzz_Bytes(text));
}

// Adds values of every kind the writers know: an array holding an array, an
// int64, a bool and undefined, to the structure.
void FuzzDs_AddKinds(int32_t k, const RValue& ds)
{
    RValue inner, outer, big, flag;
    Fuzz_Call("array_create", {2, "in"}, &inner);
    Fuzz_Call("array_create", {3, inner}, &outer);
    Fuzz_Call("int64", {"9007199254740993"}, &big);
    Fuzz_Call("bool", {1}, &flag);
    RValue undefined;
    RValue_InitUndefined(&undefined);
    const RValue* values[] = {&outer, &big, &flag, &undefined};
    int n = 0;
    for (const RValue* v : values) {
        if (k == 3) Fuzz_Call("ds_map_add", {ds, n, *v});
        else if (k == 4) Fuzz_Call("ds_priority_add", {ds, *v, n});
        else if (k == 5) Fuzz_Call("ds_grid_set", {ds, n % 2, n / 2, *v});
        else Fuzz_Call(kKinds[k].add, {ds, *v});
        ++n;
    }
    for (RValue* v : {&inner, &outer, &big, &flag}) RValue_Release(v);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngine();
    if (size < 2) return 0;
    const int32_t which = data[0] % 8;
    const bool flag = (data[1] & 1) != 0;
    std::vector<uint8_t> rest(data + 2, data + size);
    if (which < kKindCount) {
        FuzzDs_Read(which, flag, std::string(rest.begin(), rest.end()));
    } else {
        if (flag) {
            const std::string tag = DsMap_SecureTag();
            rest.insert(rest.begin(), tag.begin(), tag.end());
        }
        FuzzDs_Secure(which == kSecureFile, rest);
    }
    Fuzz_EndInput();
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    Fuzz_StartEngine();
    std::vector<std::vector<uint8_t>> seeds;
    for (int32_t k = 0; k < kKindCount; ++k) {
        RValue ds = FuzzDs_Create(k);
        if (k == 5) Fuzz_Call("ds_grid_resize", {ds, 2, 3});
        FuzzDs_AddKinds(k, ds);
        RValue text;
        Fuzz_Call(kKinds[k].write, {ds}, &text);
        seeds.push_back(FuzzDs_Seed(static_cast<uint8_t>(k), 0, RValue_GetText(&text) ? RValue_GetText(&text) : ""));
        RValue_Release(&text);
        RValue_Release(&ds);
    }
    // The map's colon form: a text key with the number 1, a number key with a text.
    seeds.push_back(FuzzDs_Seed(3, 0, "1:6B:3FF0000000000000,2:3FF0000000000000:6869"));
    // The older forms, built from a number 1 or 2 (kind 0, double) and a
    // string "x" (kind 1, count 1, byte): a 302 list whose arrays are flat
    // (n 1, then 2 values) and in rows (2 rows of 1); a 301 list of a number,
    // a string and rows; legacy records (kind, double, string) of a list and
    // a priority queue.
    const std::string one = "00000000000000000000F03F", two = "000000000000000000000040";
    const std::string x = "010000000100000078";
    seeds.push_back(FuzzDs_Seed(
        2, 0,
        "2E01000002000000020000000100000002000000" + one + x + "020000000200000001000000" + one + "01000000" + two));
    seeds.push_back(FuzzDs_Seed(2, 0, "2D01000003000000" + one + x + "020000000100000001000000" + two));
    const std::string legacyOne = "00000000000000000000F03F00000000";
    const std::string legacyX = "0100000000000000000000000100000078";
    seeds.push_back(FuzzDs_Seed(2, 1, "2F01000002000000" + legacyOne + legacyX));
    seeds.push_back(FuzzDs_Seed(4, 1, "F501000001000000" + legacyOne + legacyX));
    // A list text cut inside its string's bytes.
    seeds.push_back(FuzzDs_Seed(2, 0, "2F010000010000000100000005000000686563"));
    // A secure map with a nested list and map, written by the file and the buffer forms.
    RValue map, list, child;
    Fuzz_Call("ds_map_create", {}, &map);
    Fuzz_Call("ds_list_create", {}, &list);
    Fuzz_Call("ds_map_create", {}, &child);
    Fuzz_Call("ds_list_add", {list, 3});
    Fuzz_Call("ds_map_add", {child, "x", "y"});
    Fuzz_Call("ds_map_add", {map, "name", "ship"});
    Fuzz_Call("ds_map_add_list", {map, "lives", list});
    Fuzz_Call("ds_map_add_map", {map, "pos", child});
    Fuzz_Call("ds_map_secure_save", {map, kSecureName});
    const std::vector<uint8_t> file = Fuzz_ReadSaveFile(kSecureName);
    const std::string tag = DsMap_SecureTag();
    const std::string body(file.begin() + static_cast<long>(std::min(file.size(), tag.size())), file.end());
    seeds.push_back(FuzzDs_Seed(6, 1, body));
    const int buffer = static_cast<int>(Buffer_Create(64, buffer_grow, 1));
    Fuzz_Call("ds_map_secure_save_buffer", {map, buffer});
    IBuffer* b = Buffer_Get(buffer);
    const std::string written(reinterpret_cast<const char*>(b->Data()), static_cast<size_t>(b->Position()));
    seeds.push_back(FuzzDs_Seed(7, 1, written.substr(std::min(written.size(), tag.size()))));
    RValue_Release(&map);
    RValue_Release(&list);
    RValue_Release(&child);
    Fuzz_EndInput();
    return seeds;
}
