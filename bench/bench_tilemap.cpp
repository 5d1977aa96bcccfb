// Tilemap cells through the built-in table: tilemap_get and tilemap_set over
// every cell of a 256 x 256 map, against reading and writing the cells
// directly; and layer_sprite_x on one element (the element cache hits)
// against two elements in turn (every call looks the element up in the
// room's map).
#include <benchmark/benchmark.h>

#include "core/Builtin_Names.h"
#include "core/Code_Function.h"
#include "core/RValue.h"
#include "data/Header.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "rooms/Background.h"
#include "rooms/Layer.h"
#include "runner/Run_Startup.h"

namespace {

// Each pass of a tilemap benchmark visits 256 * 256 = 65,536 cells.
constexpr int32_t kMapSide = 256;
constexpr int32_t kSpriteCalls = 1000;
// Identity table with one entry for each of the 16 tiles, at one frame per tile. The tileset is
// given a bare pointer to it, so it has static storage and outlives every world.
const uint32_t kBenchFrameTable[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// A room with one layer that holds a tilemap and two sprite elements. Only one may exist at a
// time, because the constructor points g_RunRoom at its own room and the destructor clears it.
struct TilemapWorld {
    CRoom* room = nullptr;
    CLayerTilemapElement* map = nullptr;
    int32_t sprites[2] = {-1, -1};

    TilemapWorld()
    {
        // The benchmark library may call a benchmark function several times, each call building a
        // new world. The static keeps this process-wide setup to the first one.
        static bool init = [] {
            MemoryManager::Init();
            g_GameHeader.version2 = true;
            Room_InstallHooks();
            Run_AttachBuiltins();
            Function_AddArea(BUILTIN_AREA_ZABRO);
            return true;
        }();
        (void)init;
        room = new CRoom();
        // The built-ins are called with null instances and get only element ids, so the room has
        // to be published here before any call.
        g_RunRoom = room;
        Background_InitAll();
        auto* tiles = new CBackground();
        tiles->m_tileWidth = tiles->m_tileHeight = 16;
        // 16 tiles in 4 columns make 4 rows.
        tiles->m_columns = 4;
        tiles->m_framesPerTile = 1;
        tiles->m_tileCount = 16;
        tiles->m_frameTable = reinterpret_cast<const uint8_t*>(kBenchFrameTable);
        // The tilemap refers to its tileset by this index, so the tileset must be added first.
        const int32_t tileset = Background_Add(tiles, "tiles");
        CLayer* layer = Layer_Create(room, 0, "Tiles");
        map = Layer_AddTilemap(room, layer, tileset, 0, 0, kMapSide, kMapSide);
        for (int32_t& s : sprites) {
            CLayerSpriteElement* e = Layer_AllocSpriteElement();
            // The id comes from adding the element to the layer; BM_LayerSpriteX passes these ids
            // to the built-in.
            s = Layer_AddNewElement(room, layer, e, true);
        }
    }
    ~TilemapWorld()
    {
        // The pointer is cleared right after the delete, so g_RunRoom does not keep a freed room
        // between worlds.
        delete room;
        g_RunRoom = nullptr;
        Background_InitAll();
    }
};

RValue BenchReal(double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    return r;
}

// range 0: tilemap_get of every cell; 1: tilemap_set of every cell.
void BM_TilemapBuiltin(benchmark::State& state)
{
    TilemapWorld world;
    const bool set = state.range(0) != 0;
    const int32_t fn = Function_FindBuiltin(set ? "tilemap_set" : "tilemap_get");
    RValue id = BenchReal(world.map->m_id), x = BenchReal(0), y = BenchReal(0), data = BenchReal(0), result;
    RValue_InitUndefined(&result);
    // Both lists point at the same values, so the loop changes a cell's arguments in place. The
    // order differs: tilemap_set takes the data before x and y.
    RValue* getArgs[3] = {&id, &x, &y};
    RValue* setArgs[4] = {&id, &data, &x, &y};
    for (auto _ : state) {
        double sum = 0;
        for (int32_t cy = 0; cy < kMapSide; ++cy)
            for (int32_t cx = 0; cx < kMapSide; ++cx) {
                x.val = cx;
                y.val = cy;
                // Stays within tiles 0 to 15: cell (200, 100) gives 300 & 15 = 12. It is also
                // computed for tilemap_get, which ignores it, so both runs carry the same loop
                // cost.
                data.val = (cx + cy) & 15;
                sum += Builtin_Call(nullptr, nullptr, result, set ? 4 : 3, fn, set ? setArgs : getArgs).val;
            }
        benchmark::DoNotOptimize(sum);
    }
    // Counts cells, so the rate compares directly with BM_TilemapDirect.
    state.SetItemsProcessed(state.iterations() * kMapSide * kMapSide);
    state.SetLabel(set ? "tilemap_set" : "tilemap_get");
}
BENCHMARK(BM_TilemapBuiltin)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same cells read or written in place, with the bounds test the built-ins make.
void BM_TilemapDirect(benchmark::State& state)
{
    TilemapWorld world;
    const bool set = state.range(0) != 0;
    CLayerTilemapElement* m = world.map;
    for (auto _ : state) {
        double sum = 0;
        for (int32_t cy = 0; cy < kMapSide; ++cy)
            for (int32_t cx = 0; cx < kMapSide; ++cx) {
                if (cx >= m->m_width || cy >= m->m_height) continue;
                // Cells lie row by row: (3, 2) in a map 256 wide is cell 3 + 2 * 256 = 515. The
                // row is widened before multiplying, so the product is formed in 64 bits.
                uint32_t& cell = m->m_cells[cx + static_cast<int64_t>(cy) * m->m_width];
                if (set) cell = static_cast<uint32_t>((cx + cy) & 15);
                else sum += cell;
            }
        benchmark::DoNotOptimize(sum);
        // In the set run sum stays 0, so this is what makes the compiler treat the stored cells as
        // observed.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kMapSide * kMapSide);
    state.SetLabel(set ? "set" : "get");
}
BENCHMARK(BM_TilemapDirect)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// alternate: 0 calls on one element, 1 on two elements in turn.
void BM_LayerSpriteX(benchmark::State& state)
{
    TilemapWorld world;
    const int32_t fn = Function_FindBuiltin("layer_sprite_x");
    RValue ids[2] = {BenchReal(world.sprites[0]), BenchReal(world.sprites[1])};
    RValue value = BenchReal(10), result;
    RValue_InitUndefined(&result);
    const bool alternate = state.range(0) != 0;
    for (auto _ : state) {
        for (int32_t k = 0; k < kSpriteCalls; ++k) {
            // k & 1 picks elements 0, 1, 0, 1, so consecutive calls never name the same element
            // and each gets 500 of the 1,000 calls.
            RValue* args[2] = {&ids[alternate ? k & 1 : 0], &value};
            Builtin_Call(nullptr, nullptr, result, 2, fn, args);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSpriteCalls);
    state.SetLabel(alternate ? "alternating elements" : "one element");
}
BENCHMARK(BM_LayerSpriteX)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
