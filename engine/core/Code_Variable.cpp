#include "core/Code_Variable.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

ZBObjectBase* g_pGlobalObject = nullptr;
ZBObjectBase* g_pCurrentVariableOwner = nullptr;

namespace {

struct NameTables {
    std::unordered_map<std::string, int32_t> map;
    std::vector<std::string> names;  // position p: the name of id 100000 + p
};

NameTables* s_tables = nullptr;
// Set by Code_Variable_Init: the load made the map (names looked up earlier
// still get ids, but the game code does not count as loaded).
bool s_mapCreated = false;

}  // namespace

void Code_Variable_Init(int32_t globalCount, int32_t instanceCount)
{
    delete s_tables;
    s_tables = new NameTables();
    s_tables->map.reserve(128);
    s_tables->names.reserve(instanceCount > 0 ? instanceCount : 8);
    (void)globalCount;
    s_mapCreated = true;
}

void Code_Variable_Free()
{
    delete s_tables;
    s_tables = nullptr;
    s_mapCreated = false;
}

bool Code_Variable_NameMapExists()
{
    return s_mapCreated;
}

int32_t Code_Variable_Lookup(const char* name)
{
    if (name == nullptr) name = "";
    if (s_tables == nullptr) s_tables = new NameTables();
    auto it = s_tables->map.find(name);
    if (it != s_tables->map.end()) return it->second;
    int32_t id = VARIABLE_ID_BASE + static_cast<int32_t>(s_tables->names.size());
    s_tables->names.emplace_back(name);
    s_tables->map.emplace(name, id);
    return id;
}

int32_t Code_Variable_Find(const char* name)
{
    if (name == nullptr || s_tables == nullptr) return -1;
    auto it = s_tables->map.find(name);
    return it == s_tables->map.end() ? -1 : it->second;
}

const char* Code_Variable_GetName(int32_t /*scope*/, int32_t id)
{
    if (s_tables == nullptr || id < VARIABLE_ID_BASE) return nullptr;
    size_t p = static_cast<size_t>(id - VARIABLE_ID_BASE);
    if (p >= s_tables->names.size()) return nullptr;
    return s_tables->names[p].c_str();
}
