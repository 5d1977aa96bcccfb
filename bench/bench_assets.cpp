// Asset lookup by name: the stage controllers' 14 lookups of "obj_enemy_<i>"
// a step plus one name that no asset has (every kind is asked), over 1,000
// assets of each kind, against one std::unordered_map lookup per name.
#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "animation/TimeLine.h"
#include "core/Assets.h"
#include "objects/Object_Class.h"
#include "objects/Path.h"
#include "rooms/Background.h"
#include "runner/Function_Asset.h"
#include "runner/Run_RoomTable.h"

namespace {

constexpr int kAssetsPerKind = 1000;

// The first 14 names, obj_enemy_0 to obj_enemy_13, lie within the 1,000 numbered objects and hit;
// the last must stay outside every name made below, or the miss is no longer measured.
std::vector<std::string> LookupNames()
{
    std::vector<std::string> names;
    for (int i = 0; i < 14; ++i) names.push_back("obj_enemy_" + std::to_string(i));
    names.push_back("snd_music_level_8");
    return names;
}

void FillTables()
{
    // The library may call a benchmark function several times while it settles the iteration
    // count, and the tables outlive each call; without this guard a second call would add another
    // 1,000 of each kind.
    static bool filled = false;
    if (filled) return;
    filled = true;
    Object_InitTable();
    for (int i = 0; i < kAssetsPerKind; ++i) {
        int32_t o = Object_Add();
        Object_FindByIndex(o)->SetName(("obj_enemy_" + std::to_string(i)).c_str());
        Room_Add();
        Path_Add();
        TimeLine_Add();
        Background_Add(new CBackground(), ("bg_" + std::to_string(i)).c_str());
    }
    Resource_RegisterBuiltins();
}

void BM_AssetFindByName(benchmark::State& state)
{
    FillTables();
    const std::vector<std::string> names = LookupNames();
    for (auto _ : state) {
        for (const std::string& n : names) {
            int32_t kind = -1;
            benchmark::DoNotOptimize(Asset_FindByName(n.c_str(), &kind));
        }
    }
    // One iteration is 15 lookups, so the rate counts single names and compares directly with the
    // baseline's.
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_AssetFindByName);

void BM_UnorderedMapBaseline(benchmark::State& state)
{
    std::unordered_map<std::string, int32_t> map;
    // Five prefixes times 1,000 numbers give 5,000 distinct keys in one map, so a lookup is a
    // single search whatever the kind.
    for (const char* prefix : {"obj_enemy_", "__newroom", "__newpath", "__newtimeline", "bg_"})
        for (int i = 0; i < kAssetsPerKind; ++i) map.emplace(prefix + std::to_string(i), i);
    const std::vector<std::string> names = LookupNames();
    for (auto _ : state) {
        for (const std::string& n : names) {
            auto it = map.find(n);
            // The absent name yields -1, so the miss also produces a value the optimiser must
            // keep.
            benchmark::DoNotOptimize(it == map.end() ? -1 : it->second);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(names.size()));
}
BENCHMARK(BM_UnorderedMapBaseline);

}  // namespace
