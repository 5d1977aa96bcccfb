#include "core/Variable_Names.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/Variable_BuiltIn.h"
#include "platform/CHashMap.h"
#include "platform/MemoryManager.h"

ZBObjectBase* g_pGlobalObject = nullptr;
ZBObjectBase* g_pCurrentVariableOwner = nullptr;

namespace {

// A growable list of owned name copies; a position may be empty (null).
// Capacity starts where the loader sizes it and grows by half (at least 8),
// so names made while the game runs are added in linear time.
struct NameList {
    char** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
    // Every position below this one holds a name: a filled position is never
    // emptied again, so the search for the first empty one goes on from here.
    int32_t filledBelow = 0;

    void Reset(int32_t newCapacity)
    {
        Free();
        capacity = newCapacity > 0 ? newCapacity : 0;
        if (capacity > 0) items = static_cast<char**>(MEM_ALLOC_CLEAR(sizeof(char*) * static_cast<size_t>(capacity)));
    }
    void Free()
    {
        for (int32_t i = 0; i < count; ++i) MEM_FREE(items[i]);
        MEM_FREE(items);
        items = nullptr;
        count = capacity = filledBelow = 0;
    }
    // Makes position p addressable (count unchanged).
    void Reserve(int32_t p)
    {
        if (p < capacity) return;
        int64_t grown = static_cast<int64_t>(capacity) + (capacity / 2 > 8 ? capacity / 2 : 8);
        if (grown <= p) grown = static_cast<int64_t>(p) + 8;
        if (grown > INT32_MAX) grown = INT32_MAX;
        items = static_cast<char**>(MEM_REALLOC(items, sizeof(char*) * static_cast<size_t>(grown)));
        memset(items + capacity, 0, sizeof(char*) * static_cast<size_t>(grown - capacity));
        capacity = static_cast<int32_t>(grown);
    }
    // Stores a copy at position p, raising the count to cover it.
    void Put(int32_t p, const char* name)
    {
        Reserve(p);
        MEM_FREE(items[p]);
        items[p] = String_Duplicate(name);
        if (count < p + 1) count = p + 1;
    }
    int32_t FirstEmpty()
    {
        while (filledBelow < count && items[filledBelow] != nullptr) ++filledBelow;
        return filledBelow;
    }
};

void ReleaseNameKey(const char** key, int32_t*)
{
    MEM_FREE(const_cast<char*>(*key));
    *key = nullptr;
}

using NameMap = CHashMap<const char*, int32_t>;

NameList s_globalNames;    // names declared by the compiled-code link, in link order
NameList s_variableNames;  // position p: the name of id 100000 + p
// The instance-variable name array (older data files and the link's completion).
std::vector<char*> s_nameArray;
// Each name of the array, to the first position holding it: the old-layout
// variable chunk numbers its names through the array, and a search along it
// for each name took the square of their number (40,000 names, 6 s). Only
// the loader and the link's completion use it; the views are of the array's
// own copies.
std::unordered_map<std::string_view, int32_t> s_nameArrayIndex;
NameMap* s_nameMap = nullptr;
bool s_mapCreated = false;
int32_t s_bytecodeVersion = 15;
uint32_t s_tableGeneration = 1;

NameMap* Map()
{
    if (s_nameMap == nullptr) s_nameMap = new NameMap(128, ReleaseNameKey);
    return s_nameMap;
}

void FreeMap()
{
    if (s_nameMap == nullptr) return;
    s_nameMap->ClearWithCallback();
    delete s_nameMap;
    s_nameMap = nullptr;
}

void FreeNameArray()
{
    s_nameArrayIndex.clear();
    for (char* n : s_nameArray) MEM_FREE(n);
    s_nameArray.clear();
}

// Puts a copy of name at position p of the array (which covers p), keeping
// the index at the first position of each name.
void PutInNameArray(size_t p, const char* name)
{
    if (char* old = s_nameArray[p]) {
        const auto it = s_nameArrayIndex.find(old);
        if (it != s_nameArrayIndex.end() && static_cast<size_t>(it->second) == p) {
            s_nameArrayIndex.erase(it);
            for (size_t q = p + 1; q < s_nameArray.size(); ++q)
                if (s_nameArray[q] && strcmp(s_nameArray[q], old) == 0) {
                    s_nameArrayIndex.emplace(s_nameArray[q], static_cast<int32_t>(q));
                    break;
                }
        }
        MEM_FREE(old);
    }
    s_nameArray[p] = String_Duplicate(name);
    // Each key is a view of the copy at its own position, so that freeing
    // the copy of another position never leaves a key without its text.
    const auto it = s_nameArrayIndex.find(s_nameArray[p]);
    if (it == s_nameArrayIndex.end()) {
        s_nameArrayIndex.emplace(s_nameArray[p], static_cast<int32_t>(p));
    } else if (static_cast<size_t>(it->second) > p) {
        s_nameArrayIndex.erase(it);
        s_nameArrayIndex.emplace(s_nameArray[p], static_cast<int32_t>(p));
    }
}

}  // namespace

void Code_Variable_Init(int32_t globalCount, int32_t instanceCount)
{
    s_globalNames.Reset(globalCount);
    s_variableNames.Reset(instanceCount);
    FreeNameArray();
    FreeMap();
    Map();
    s_mapCreated = true;
    ++s_tableGeneration;
}

void Variable_Names_Free()
{
    s_globalNames.Free();
    s_variableNames.Free();
    FreeNameArray();
    FreeMap();
    s_mapCreated = false;
    ++s_tableGeneration;
}

uint32_t Code_Variable_TableGeneration()
{
    return s_tableGeneration;
}

bool Code_Variable_NameMapExists()
{
    return s_mapCreated;
}

void Code_Variable_SetBytecodeVersion(int32_t version)
{
    s_bytecodeVersion = version;
}

void Code_Variable_AddName(const char* name, int32_t id)
{
    Map()->Insert(String_Duplicate(name ? name : ""), id);
}

int32_t Code_Variable_LookupAtLoad(const char* name)
{
    if (name == nullptr) name = "";
    for (int32_t i = 0; i < s_globalNames.count; ++i)
        if (s_globalNames.items[i] && strcmp(s_globalNames.items[i], name) == 0) return i;
    if (const int32_t* id = Map()->FindValue(name); id && *id >= 0) return *id;
    int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    // The list is grown when the loader sized it too small (it used to be
    // written past its end).
    int32_t p = s_variableNames.count;
    s_variableNames.Put(p, name);
    Code_Variable_AddName(name, VARIABLE_ID_BASE + p);
    return VARIABLE_ID_BASE + p;
}

int32_t Code_Variable_FindOrAdd(const char* name)
{
    if (name == nullptr) name = "";
    int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    if (const auto it = s_nameArrayIndex.find(name); it != s_nameArrayIndex.end()) return VARIABLE_ID_BASE + it->second;
    // Past the names the list holds as well: a variable chunk with more names
    // than its count numbered them past the array's end, and the new name
    // took the id of one of them (two variables in one slot).
    const int32_t p = std::max(static_cast<int32_t>(s_nameArray.size()), s_variableNames.count);
    s_nameArray.resize(static_cast<size_t>(p) + 1, nullptr);
    PutInNameArray(static_cast<size_t>(p), name);
    // Also in the name list and map: the run-time lookups by text (struct and
    // instance built-ins, json) find the id the code uses, and names made at
    // run time take positions after it.
    s_variableNames.Put(p, name);
    Code_Variable_AddName(name, VARIABLE_ID_BASE + p);
    return VARIABLE_ID_BASE + p;
}

int32_t Code_Variable_Lookup(const char* name)
{
    if (name == nullptr) name = "";
    if (const int32_t* id = Map()->FindValue(name)) return *id;
    int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    int32_t p = s_variableNames.FirstEmpty();
    s_variableNames.Put(p, name);
    Code_Variable_AddName(name, VARIABLE_ID_BASE + p);
    return VARIABLE_ID_BASE + p;
}

int32_t Code_Variable_Find(const char* name)
{
    if (name == nullptr || s_nameMap == nullptr) return -1;
    const int32_t* id = s_nameMap->FindValue(name);
    return id ? *id : -1;
}

int32_t Code_Variable_FindByKind(const char* name, int32_t kind)
{
    int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    if (kind == 0 || kind == 1 || kind == 2 || kind == 4) return Code_Variable_Find(name);
    return -1;
}

const char* Code_Variable_GetName(int32_t /*scope*/, int32_t id)
{
    if (id < VARIABLE_ID_BASE) return Variable_BuiltIn_GetName(id);
    const int32_t p = id - VARIABLE_ID_BASE;
    // Old data files name their variables through the name array; a name made
    // at run time is found in the list and map below.
    if (s_bytecodeVersion < 15 && static_cast<size_t>(p) < s_nameArray.size() && s_nameArray[static_cast<size_t>(p)])
        return s_nameArray[static_cast<size_t>(p)];
    if (p < s_variableNames.count) return s_variableNames.items[p];
    if (s_nameMap && s_nameMap->HasStorage()) {
        for (int32_t i = 0; i < s_nameMap->Capacity(); ++i) {
            const auto& e = s_nameMap->ElementAt(i);
            if (e.hash != 0 && e.value == id) return e.key;
        }
    }
    return VARIABLE_UNKNOWN_NAME;
}

bool Code_Variable_IsNamed(int32_t id)
{
    if (id < VARIABLE_ID_BASE) return id >= 0 && id < g_BuiltinVariableCount;
    const char* name = Code_Variable_GetName(0, id);
    return name != nullptr && strcmp(name, VARIABLE_UNKNOWN_NAME) != 0;
}

int32_t Code_Variable_LinkGlobal(const char* name)
{
    int32_t id = Code_Variable_LookupAtLoad(name);
    s_globalNames.Put(s_globalNames.FirstEmpty(), name ? name : "");
    return id;
}

void Code_Variable_CreateNameArray(int32_t instanceCount)
{
    FreeNameArray();
    s_nameArray.assign(instanceCount > 0 ? static_cast<size_t>(instanceCount) : 0, nullptr);
}

int32_t Code_Variable_LinkComplete(const char* name, int32_t id)
{
    if (name == nullptr) name = "";
    if (id < VARIABLE_ID_BASE) {
        // A name only the compiled code knows: numbered through the name array
        // (which enters it in the name list and map too).
        return Code_Variable_FindOrAdd(name);
    }
    const size_t p = static_cast<size_t>(id - VARIABLE_ID_BASE);
    if (p >= s_nameArray.size()) s_nameArray.resize(p + 1, nullptr);
    PutInNameArray(p, name);
    s_variableNames.Put(static_cast<int32_t>(p), name);
    Code_Variable_AddName(name, id);
    return id;
}
