// The tilemap and tile built-ins. Every body sets its default result first,
// then checks its argument count; a tilemap argument is an element id looked
// up in the target room through its one-entry element cache, and an element
// of another kind counts as missing. Stored tile words are never masked: the
// masks only decide whether a new word's index fits the tile set.
#include "rooms/Tilemap.h"

#include <algorithm>
#include <cmath>

#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/VM_Trunc.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "rooms/Background.h"
#include "rooms/Layer.h"
#include "rooms/Layer_Args.h"
#include "rooms/Tilemap_Collision.h"

TilemapDrawHooks g_TilemapDrawHooks;

void Tilemap_Resize(CLayerTilemapElement* map, int64_t width, int64_t height)
{
    if (map == nullptr || (width == map->m_width && height == map->m_height)) return;
    width = std::max<int64_t>(width, 1);
    height = std::max<int64_t>(height, 1);
    if (width > INT32_MAX || height > INT32_MAX || !Tilemap_SizeFits(int32_t(width), int32_t(height))) {
        ErrorConsole_Output("Tilemap %d not resized to %lld x %lld cells: too many cells\n", map->m_id,
                            static_cast<long long>(width), static_cast<long long>(height));
        return;
    }
    const auto w = static_cast<int32_t>(width), h = static_cast<int32_t>(height);
    auto* cells =
        static_cast<uint32_t*>(MEM_ALLOC_CLEAR(static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * sizeof(uint32_t)));
    if (cells == nullptr) return;  // reported by the memory manager; the map keeps its cells
    if (map->m_cells) {
        const int32_t rows = std::min(h, map->m_height), cols = std::min(w, map->m_width);
        for (int32_t r = 0; r < rows; ++r)
            std::copy_n(map->m_cells + static_cast<int64_t>(r) * map->m_width, cols,
                        cells + static_cast<int64_t>(r) * w);
        if (map->m_ownsCells && !Layer_InGameData(map->m_cells)) MEM_FREE(map->m_cells);
    }
    map->m_cells = cells;
    map->m_ownsCells = true;
    map->m_width = w;
    map->m_height = h;
}

namespace {

constexpr uint32_t TILEMAP_REFTYPE = 0x1000004;  // "background"
constexpr uint32_t TILE_ROTATE_BIT = 0x40000000;

#define TILEMAP_FN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

void TmBool(RValue& result, bool v)
{
    RValue_Release(&result);
    RValue_InitBool(&result, v ? 1 : 0);
}

void TmRef(RValue& result, int32_t id)
{
    RValue_Release(&result);
    RValue_InitRef(&result, TILEMAP_REFTYPE, id);
}

// A tilemap argument: the target room and the id read from it. A later
// argument's conversion may destroy the map, so the bodies look it up again
// by this id (TmAgain) once they have read their other arguments.
struct TmRefArg {
    CRoom* room = nullptr;
    int32_t id = -1;
};

// The tilemap of that id, while the target room is still the one it was read
// in; layer asks for its layer too.
CLayerTilemapElement* TmAgain(const TmRefArg& ref, CLayer** layer = nullptr)
{
    CLayer* owner = nullptr;
    CLayerElementBase* e = LayerArg_ElementAgain(ref.room, ref.id, &owner);
    if (e == nullptr || e->m_type != eLayerElementType_Tilemap) return nullptr;
    if (layer) {
        if (owner == nullptr) return nullptr;
        *layer = owner;
    }
    return static_cast<CLayerTilemapElement*>(e);
}

// An element or tile set argument: false when it is a number that no int32
// holds (NaN, an infinity, one past the range), which names none. Wrapped
// round, 2^32 + id named element id, and NaN element 0.
bool TmIdArg(RValue* args, int32_t i, int32_t* id) { return ZBGetInt32InRange(args, i, id); }

// A tile set argument to store: -1, no tile set, for a number no int32 holds.
int32_t TmTilesetArg(RValue* args, int32_t i)
{
    int32_t tileset = -1;
    return TmIdArg(args, i, &tileset) ? tileset : -1;
}

// The tilemap of argument i in the target room; layer asks for its layer too.
CLayerTilemapElement* TmFind(RValue* args, int32_t i, CLayer** layer = nullptr, TmRefArg* refOut = nullptr)
{
    TmRefArg ref;
    ref.room = Room_GetTargetRoom();
    if (ref.room == nullptr) return nullptr;
    if (!TmIdArg(args, i, &ref.id)) return nullptr;
    if (refOut) *refOut = ref;
    return TmAgain(ref, layer);
}

// A cell column or row argument. A number past the 32-bit range is held at
// the range's nearest end and no number names -1, so neither is a cell:
// wrapped round, 2^32 + 1 named column 1 and minus infinity column 0.
int32_t TmCellArg(RValue* args, int32_t i)
{
    if (KindOf(&args[i]) == VALUE_NUMBER && std::isnan(args[i].val)) return -1;
    return ZBGetInt32Held(args, i);
}

// A width or height argument in 64 bits, so that a number past the 32-bit
// range asks for more cells than a tilemap holds (or for a negative count)
// instead of wrapping round: 2^32 + 2 is not 2, and infinity not -1.
int64_t TmSizeArg(RValue* args, int32_t i)
{
    const RValue& v = args[i];
    if (KindOf(&v) == VALUE_NUMBER) return Real_SaturateToInt64(v.val);
    if (KindOf(&v) == VALUE_INT64) return v.v64;
    return ZBGetInt32Held(args, i);
}

// A size read by TmSizeArg once it is known to fit the int32 range.
int32_t TmSizeHeld(int64_t size) { return static_cast<int32_t>(std::clamp<int64_t>(size, INT32_MIN, INT32_MAX)); }

// The depth draw_tile and draw_tilemap draw at: the forced depth, else the
// calling instance's. A struct calling them (from its method or
// constructor) is no instance and has no depth to read: like no self at all,
// it draws at the current draw depth.
float TmDrawDepth(CInstance* self)
{
    if (g_LayerForceDepth) return g_LayerForcedDepth;
    if (!ZBObject_IsInstance(self)) return TILEMAP_DRAW_CURRENT_DEPTH;
    return std::clamp(self->m_depth, -16000.0f, 16000.0f);
}

// ---- layer_tilemap_* ----

TILEMAP_FN(F_LayerTilemapCreate)
{
    RValue_Release(&result);
    RValue_InitRef(&result, TILEMAP_REFTYPE, -1);
    if (argc != 6) {
        Error_Report("layer_tilemap_create() - wrong number of arguments");
        return;
    }
    CRoom* room = Room_GetTargetRoom();
    CLayer* layer = LayerArg_Find(room, args, 0);
    if (layer == nullptr) {
        Error_Report("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    const int32_t layerId = layer->m_id;
    const float x = ZBGetFloat(args, 1), y = ZBGetFloat(args, 2);
    const int32_t tileset = TmTilesetArg(args, 3);
    const int64_t width = TmSizeArg(args, 4), height = TmSizeArg(args, 5);
    layer = LayerArg_NewElementLayer(room, layerId);
    if (layer == nullptr) {
        Error_Report("layer_tilemap_create() - could not find specified layer in current room\n");
        return;
    }
    if (width < 0 || height < 0) {
        ErrorConsole_Output("layer_tilemap_create() - width and height must not be negative\n");
        return;
    }
    if (width > INT32_MAX || height > INT32_MAX || !Tilemap_SizeFits(TmSizeHeld(width), TmSizeHeld(height))) {
        ErrorConsole_Output("layer_tilemap_create() - %lld x %lld cells are too many for one tilemap\n",
                            static_cast<long long>(width), static_cast<long long>(height));
        return;
    }
    // Instantiated now only in the running room; another room's elements are when it starts.
    if (CLayerTilemapElement* t =
            Layer_AddTilemap(room, layer, tileset, x, y, TmSizeHeld(width), TmSizeHeld(height), room == g_RunRoom))
        TmRef(result, t->m_id);
}

TILEMAP_FN(F_LayerTilemapDestroy)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "layer_tilemap_destroy() - wrong number of arguments")) return;
    // Any element kind goes, as with the other element destroyers.
    CRoom* room = Room_GetTargetRoom();
    if (int32_t id = -1; room && TmIdArg(args, 0, &id) && (room = LayerArg_Room(room)))
        Room_DestroyElementKeepingInstance(room, id);
}

TILEMAP_FN(F_LayerTilemapExists)
{
    if (!LayerArg_Begin(result, 0, argc, 2, "layer_tilemap_exists() - wrong number of arguments")) return;
    CRoom* room = Room_GetTargetRoom();
    CLayer* layer = LayerArg_Find(room, args, 0);
    int32_t id = -1;
    bool named = false;
    if (layer != nullptr) {
        const int32_t layerId = layer->m_id;
        named = TmIdArg(args, 1, &id);
        layer = LayerArg_Again(room, layerId);
    }
    if (layer == nullptr) {
        ErrorConsole_Output("layer_tilemap_exists() - specified tilemap not found\n");
        return;
    }
    if (!named) return;
    for (CLayerElementBase* e = layer->m_elementsHead; e; e = e->m_next)
        if (e->m_id == id) {
            if (e->m_type == eLayerElementType_Tilemap) LayerArg_Real(result, 1);
            return;
        }
}

TILEMAP_FN(F_LayerTilemapGetId)
{
    RValue_Release(&result);
    RValue_InitRef(&result, TILEMAP_REFTYPE, -1);
    if (argc != 1) {
        Error_Report("layer_tilemap_get_id() - wrong number of arguments");
        return;
    }
    CLayer* layer = LayerArg_Find(Room_GetTargetRoom(), args, 0);
    if (layer == nullptr) {
        ErrorConsole_Output("layer_tilemap_get_id() - specified tilemap not found\n");
        return;
    }
    for (CLayerElementBase* e = layer->m_elementsTail; e; e = e->m_prev)
        if (e->m_type == eLayerElementType_Tilemap) {
            TmRef(result, e->m_id);
            return;
        }
}

// ---- tilemap fields ----

template <typename Apply>
void TmWith(RValue& result, int32_t argc, RValue* args, int32_t want, const char* message, Apply apply)
{
    if (!LayerArg_Begin(result, -1, argc, want, message)) return;
    if (CLayerTilemapElement* t = TmFind(args, 0)) apply(t);
}

// A setter: the value of argument 1 read once the map is found, applied to
// the map found again by its id (silent when it went meanwhile).
template <typename Read, typename Apply>
void TmSetWith(RValue& result, int32_t argc, RValue* args, const char* message, Read read, Apply apply)
{
    if (!LayerArg_Begin(result, -1, argc, 2, message)) return;
    TmRefArg ref;
    if (TmFind(args, 0, nullptr, &ref) == nullptr) return;
    const auto v = read();
    if (CLayerTilemapElement* t = TmAgain(ref)) apply(t, v);
}

TILEMAP_FN(F_TilemapTileset)
{
    TmSetWith(
        result, argc, args, "tilemap_tileset() - wrong number of arguments", [&] { return TmTilesetArg(args, 1); },
        [](CLayerTilemapElement* t, int32_t v) {
            t->m_tileset = v;
            // The frame was advanced under the old set: it is taken within the
            // new one's frames (a still set never advances it, so never wraps it).
            if (const CBackground* b = Background_Get(v); b && b->m_framesPerTile > 0)
                t->m_frame = std::fmod(t->m_frame, static_cast<float>(b->m_framesPerTile));
        });
}
TILEMAP_FN(F_TilemapX)
{
    TmSetWith(
        result, argc, args, "tilemap_x() - wrong number of arguments", [&] { return ZBGetFloat(args, 1); },
        [](CLayerTilemapElement* t, float v) { t->m_x = v; });
}
TILEMAP_FN(F_TilemapY)
{
    TmSetWith(
        result, argc, args, "tilemap_y() - wrong number of arguments", [&] { return ZBGetFloat(args, 1); },
        [](CLayerTilemapElement* t, float v) { t->m_y = v; });
}
TILEMAP_FN(F_TilemapGetTileset)
{
    TmWith(result, argc, args, 1, "tilemap_get_tileset() - wrong number of arguments",
           [&](CLayerTilemapElement* t) { LayerArg_Real(result, t->m_tileset); });
}
TILEMAP_FN(F_TilemapGetX)
{
    TmWith(result, argc, args, 1, "tilemap_get_x() - wrong number of arguments",
           [&](CLayerTilemapElement* t) { LayerArg_Real(result, t->m_x); });
}
TILEMAP_FN(F_TilemapGetY)
{
    TmWith(result, argc, args, 1, "tilemap_get_y() - wrong number of arguments",
           [&](CLayerTilemapElement* t) { LayerArg_Real(result, t->m_y); });
}
TILEMAP_FN(F_TilemapGetWidth)
{
    TmWith(result, argc, args, 1, "tilemap_get_width() - wrong number of arguments",
           [&](CLayerTilemapElement* t) { LayerArg_Real(result, t->m_width); });
}
TILEMAP_FN(F_TilemapGetHeight)
{
    TmWith(result, argc, args, 1, "tilemap_get_height() - wrong number of arguments",
           [&](CLayerTilemapElement* t) { LayerArg_Real(result, t->m_height); });
}
TILEMAP_FN(F_TilemapGetTileWidth)
{
    TmWith(result, argc, args, 1, "tilemap_get_tile_width() - wrong number of arguments",
           [&](CLayerTilemapElement* t) {
               if (CBackground* b = Background_Get(t->m_tileset)) LayerArg_Real(result, b->m_tileWidth);
               else Error_Report("tilemap_get_tile_width() - could not find tileset for this map");
           });
}
TILEMAP_FN(F_TilemapGetTileHeight)
{
    TmWith(result, argc, args, 1, "tilemap_get_tile_height() - wrong number of arguments",
           [&](CLayerTilemapElement* t) {
               if (CBackground* b = Background_Get(t->m_tileset)) LayerArg_Real(result, b->m_tileHeight);
               else Error_Report("tilemap_get_tile_height() - could not find tileset for this map");
           });
}
TILEMAP_FN(F_TilemapSetWidth)
{
    TmSetWith(
        result, argc, args, "tilemap_set_width() - wrong number of arguments", [&] { return TmSizeArg(args, 1); },
        [](CLayerTilemapElement* t, int64_t v) { Tilemap_Resize(t, v, t->m_height); });
}
TILEMAP_FN(F_TilemapSetHeight)
{
    TmSetWith(
        result, argc, args, "tilemap_set_height() - wrong number of arguments", [&] { return TmSizeArg(args, 1); },
        [](CLayerTilemapElement* t, int64_t v) { Tilemap_Resize(t, t->m_width, v); });
}
TILEMAP_FN(F_TilemapGetFrame)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "tilemap_get_frame() - wrong number of arguments")) return;
    if (CLayerTilemapElement* t = TmFind(args, 0)) LayerArg_Real(result, t->m_frame);
    else ErrorConsole_Output("tilemap_get_frame() - couldn't find specified tilemap\n");
}
TILEMAP_FN(F_TilemapGetMask)
{
    TmWith(result, argc, args, 1, "tilemap_get_mask() - wrong number of arguments",
           [&](CLayerTilemapElement* t) { LayerArg_Real(result, t->m_mask); });
}
TILEMAP_FN(F_TilemapSetMask)
{
    if (!LayerArg_Begin(result, -1, argc, 2, "tilemap_set_mask() - wrong number of arguments")) return;
    TmRefArg ref;
    CLayerTilemapElement* t = TmFind(args, 0, nullptr, &ref);
    if (t != nullptr) {
        const uint32_t mask = ZBGetUint32(args, 1);
        if ((t = TmAgain(ref))) t->m_mask = mask;
    }
    if (t == nullptr) ErrorConsole_Output("tilemap_set_mask() - couldn't find specified tilemap\n");
}
TILEMAP_FN(F_TilemapSetGlobalMask)
{
    if (!LayerArg_Begin(result, -1, argc, 1, "tilemap_set_global_mask() - wrong number of arguments")) return;
    g_TilemapGlobalMask = ZBGetUint32(args, 0);
}
TILEMAP_FN(F_TilemapGetGlobalMask) { LayerArg_Real(result, g_TilemapGlobalMask); }

// ---- cells ----

// Cells that lie in the game data are never written: before a write the map
// takes its own copy of them.
void TmOwnCells(CLayerTilemapElement* t)
{
    if (t->m_ownsCells && !Layer_InGameData(t->m_cells)) return;
    const uint64_t n = static_cast<uint64_t>(t->m_width) * static_cast<uint64_t>(t->m_height);
    auto* copy = static_cast<uint32_t*>(MEM_ALLOC(n * sizeof(uint32_t)));
    std::copy_n(t->m_cells, n, copy);
    t->m_cells = copy;
    t->m_ownsCells = true;
}

TILEMAP_FN(F_TilemapClear)
{
    if (!LayerArg_Begin(result, -1, argc, 2, "tilemap_clear() - wrong number of arguments")) return;
    CLayer* layer = nullptr;
    TmRefArg ref;
    CLayerTilemapElement* t = TmFind(args, 0, &layer, &ref);
    if (t == nullptr) return;
    if (t->m_cells == nullptr) {
        Error_Report("tilemap_clear() - tilemap element corrupted");
        return;
    }
    const auto word = static_cast<uint32_t>(ZBGetInt32(args, 1));
    if ((t = TmAgain(ref, &layer)) == nullptr) return;
    if (t->m_cells == nullptr) {
        Error_Report("tilemap_clear() - tilemap element corrupted");
        return;
    }
    TmOwnCells(t);
    std::fill_n(t->m_cells, static_cast<int64_t>(t->m_width) * t->m_height, word);
}

TILEMAP_FN(F_TilemapGet)
{
    if (!LayerArg_Begin(result, -1, argc, 3, "tilemap_get() - wrong number of arguments")) return;
    TmRefArg ref;
    CLayerTilemapElement* t = TmFind(args, 0, nullptr, &ref);
    // Checked when found and again once the other arguments are read.
    const auto usable = [&] {
        if (t == nullptr) {
            ErrorConsole_Output("tilemap_get() - couldn't find specified tilemap\n");
            return false;
        }
        if (t->m_cells == nullptr) {
            Error_Report("tilemap_get() - tilemap element corrupted");
            return false;
        }
        return true;
    };
    if (!usable()) return;
    const int32_t cx = TmCellArg(args, 1), cy = TmCellArg(args, 2);
    t = TmAgain(ref);
    if (!usable()) return;
    if (cx >= 0 && cx < t->m_width && cy >= 0 && cy < t->m_height)
        LayerArg_Real(result, t->m_cells[cx + static_cast<int64_t>(cy) * t->m_width]);
}

void TmStore(CLayerTilemapElement* t, int64_t cell, uint32_t word)
{
    TmOwnCells(t);
    t->m_cells[cell] = word;
}

bool TmIndexFits(const CLayerTilemapElement* t, const CBackground* b, uint32_t word)
{
    return static_cast<int64_t>(t->m_mask & g_TilemapGlobalMask & word & TILE_INDEX_MASK) < b->m_tileCount;
}

TILEMAP_FN(F_TilemapSet)
{
    RValue_Release(&result);
    RValue_InitBool(&result, 0);
    if (argc != 4) {
        Error_Report("tilemap_set() - wrong number of arguments\n");
        return;
    }
    TmRefArg ref;
    CLayerTilemapElement* t = TmFind(args, 0, nullptr, &ref);
    // Checked when found and again once the other arguments are read.
    const auto usable = [&] {
        if (t == nullptr) {
            ErrorConsole_Output("tilemap_set() - couldn't find specified tilemap\n");
            return false;
        }
        if (t->m_cells == nullptr) {
            ErrorConsole_Output("tilemap_set() - tilemap is 0 by 0, not setting anything\n");
            return false;
        }
        return true;
    };
    if (!usable()) return;
    const uint32_t word = static_cast<uint32_t>(ZBGetInt32(args, 1));
    const int32_t cx = TmCellArg(args, 2), cy = TmCellArg(args, 3);
    t = TmAgain(ref);
    if (!usable()) return;
    if (cx < 0 || cx >= t->m_width || cy < 0 || cy >= t->m_height) return;
    if (CBackground* b = Background_Get(t->m_tileset); b && !TmIndexFits(t, b, word)) {
        ErrorConsole_Output("tilemap_set() - tile index outside tile set size\n");
        return;
    }
    TmStore(t, cx + static_cast<int64_t>(cy) * t->m_width, word);
    TmBool(result, true);
}

enum TmPixelOp { TM_PIXEL_GET, TM_PIXEL_SET, TM_PIXEL_CELL_X, TM_PIXEL_CELL_Y };

void TmAtPixel(RValue& result, int32_t argc, RValue* args, TmPixelOp op, const char* name)
{
    const int32_t want = op == TM_PIXEL_SET ? 4 : 3;
    RValue_Release(&result);
    if (op == TM_PIXEL_SET) RValue_InitBool(&result, 0);
    else RValue_InitReal(&result, -1);
    if (argc != want) {
        Error_Report("%s() - wrong number of arguments", name);
        return;
    }
    CLayer* layer = nullptr;
    TmRefArg ref;
    CLayerTilemapElement* t = TmFind(args, 0, &layer, &ref);
    const char* end = op == TM_PIXEL_SET ? "\n" : "";
    CBackground* b = nullptr;
    // Checked when found and again once the other arguments are read.
    const auto usable = [&] {
        if (t == nullptr) {
            ErrorConsole_Output("%s() - couldn't find specified tilemap\n", name);
            return false;
        }
        if (t->m_cells == nullptr) {
            Error_Report("%s() - tilemap element corrupted%s", name, end);
            return false;
        }
        b = Background_Get(t->m_tileset);
        if (b == nullptr || b->m_tileWidth < 1 || b->m_tileHeight < 1) {
            Error_Report("%s() - could not find tileset for this map%s", name, end);
            return false;
        }
        return true;
    };
    if (!usable()) return;
    // In the script's order: the word of tilemap_set_at_pixel comes before its place.
    const uint32_t word = op == TM_PIXEL_SET ? static_cast<uint32_t>(ZBGetInt32(args, 1)) : 0;
    const int32_t a = op == TM_PIXEL_SET ? 2 : 1;
    const float px = ZBGetFloat(args, a), py = ZBGetFloat(args, a + 1);
    t = TmAgain(ref, &layer);
    if (!usable()) return;
    const float tw = static_cast<float>(b->m_tileWidth), th = static_cast<float>(b->m_tileHeight);
    const float dx = px - (t->m_x + layer->m_x);
    const float dy = py - (t->m_y + layer->m_y);
    if (!(dx >= 0) || dx >= tw * t->m_width || !(dy >= 0) || dy >= th * t->m_height) return;
    // Divided, not multiplied by the reciprocal: 1 / 41 rounds down, so the
    // first pixel of a cell of 41-pixel tiles named the cell before it (the
    // one the drawing and the collision tests put it in is that cell).
    const int32_t column = static_cast<int32_t>(std::floor(dx / tw));
    const int32_t row = static_cast<int32_t>(std::floor(dy / th));
    // A point just inside the last column or row may still round up to the
    // next one: the point lies in the grid, so its cell does too.
    if (op == TM_PIXEL_CELL_X) return LayerArg_Real(result, std::clamp(column, 0, t->m_width - 1));
    if (op == TM_PIXEL_CELL_Y) return LayerArg_Real(result, std::clamp(row, 0, t->m_height - 1));
    const auto cellOf = [&] {
        return std::clamp(column, 0, t->m_width - 1) +
               static_cast<int64_t>(std::clamp(row, 0, t->m_height - 1)) * t->m_width;
    };
    if (op == TM_PIXEL_GET) return LayerArg_Real(result, t->m_cells[cellOf()]);
    if (!TmIndexFits(t, b, word)) {
        ErrorConsole_Output("%s() - tile index outside tile set count\n", name);
        return;
    }
    TmStore(t, cellOf(), word);
    TmBool(result, true);
}

TILEMAP_FN(F_TilemapGetAtPixel) { TmAtPixel(result, argc, args, TM_PIXEL_GET, "tilemap_get_at_pixel"); }
TILEMAP_FN(F_TilemapSetAtPixel) { TmAtPixel(result, argc, args, TM_PIXEL_SET, "tilemap_set_at_pixel"); }
TILEMAP_FN(F_TilemapGetCellXAtPixel) { TmAtPixel(result, argc, args, TM_PIXEL_CELL_X, "tilemap_get_cell_x_at_pixel"); }
TILEMAP_FN(F_TilemapGetCellYAtPixel) { TmAtPixel(result, argc, args, TM_PIXEL_CELL_Y, "tilemap_get_cell_y_at_pixel"); }

// ---- tile words ----

template <typename Op>
void TmWord(RValue& result, int32_t argc, RValue* args, int32_t want, const char* message, Op op)
{
    if (!LayerArg_Begin(result, -1, argc, want, message)) return;
    LayerArg_Real(result, op(static_cast<uint32_t>(ZBGetInt32(args, 0))));
}

double TmSigned(uint32_t word) { return static_cast<int32_t>(word); }

uint32_t TmFlag(RValue* args, uint32_t word, uint32_t bit)
{
    return ZBGetFloat(args, 1) > 0.5f ? (word | bit) : (word & ~bit);
}

TILEMAP_FN(F_TileSetEmpty)
{
    TmWord(result, argc, args, 1, "tile_set_empty() - wrong number of arguments",
           [](uint32_t w) { return TmSigned(w & ~TILE_INDEX_MASK); });
}
TILEMAP_FN(F_TileSetIndex)
{
    TmWord(result, argc, args, 2, "tile_set_index() - wrong number of arguments", [&](uint32_t w) {
        return TmSigned((w & 0xFFF80000u) | static_cast<uint32_t>(ZBGetInt32(args, 1)));
    });
}
TILEMAP_FN(F_TileSetMirror)
{
    TmWord(result, argc, args, 2, "tile_set_mirror() - wrong number of arguments",
           [&](uint32_t w) { return TmSigned(TmFlag(args, w, TILE_MIRROR)); });
}
TILEMAP_FN(F_TileSetFlip)
{
    TmWord(result, argc, args, 2, "tile_set_flip() - wrong number of arguments",
           [&](uint32_t w) { return TmSigned(TmFlag(args, w, TILE_FLIP)); });
}
TILEMAP_FN(F_TileSetRotate)
{
    TmWord(result, argc, args, 2, "tile_set_rotate() - wrong number of arguments",
           [&](uint32_t w) { return TmSigned(TmFlag(args, w, TILE_ROTATE_BIT)); });
}
TILEMAP_FN(F_TileGetEmpty)
{
    TmWord(result, argc, args, 1, "tilemap_tile_get_empty() - wrong number of arguments",
           [](uint32_t w) { return (w & TILE_INDEX_MASK) == 0 ? 1.0 : 0.0; });
}
TILEMAP_FN(F_TileGetIndex)
{
    TmWord(result, argc, args, 1, "tilemap_tile_get_index() - wrong number of arguments",
           [](uint32_t w) { return static_cast<double>(w & TILE_INDEX_MASK); });
}
TILEMAP_FN(F_TileGetMirror)
{
    TmWord(result, argc, args, 1, "tilemap_tile_get_mirror() - wrong number of arguments",
           [](uint32_t w) { return (w & TILE_MIRROR) ? 1.0 : 0.0; });
}
TILEMAP_FN(F_TileGetFlip)
{
    TmWord(result, argc, args, 1, "tilemap_tile_get_flip() - wrong number of arguments",
           [](uint32_t w) { return (w & TILE_FLIP) ? 1.0 : 0.0; });
}
TILEMAP_FN(F_TileGetRotate)
{
    TmWord(result, argc, args, 1, "tilemap_tile_get_rotate() - wrong number of arguments",
           [](uint32_t w) { return (w & TILE_ROTATE_BIT) ? 1.0 : 0.0; });
}

// ---- drawing ----

void F_DrawTile(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (!LayerArg_Begin(result, -1, argc, 5, "draw_tile() - wrong number of arguments")) return;
    int32_t tileset = -1;
    CBackground* b = TmIdArg(args, 0, &tileset) ? Background_Get(tileset) : nullptr;
    if (b == nullptr) {
        ErrorConsole_Output("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    const uint32_t word = static_cast<uint32_t>(ZBGetInt32(args, 1));
    if (static_cast<int64_t>(word & TILE_INDEX_MASK) >= b->m_tileCount) {
        ErrorConsole_Output("draw_tile() - tile index outside tile set count\n");
        return;
    }
    // A negative frame wraps into 0 .. frames - 1 so the entry stays the tile's
    // own. The whole number is wrapped, as a sprite's frame is: its low word
    // past the int32 range was another frame (2^32 + 1 of 3 frames is frame 2).
    const int32_t frames = std::max(b->m_framesPerTile, 1);
    int32_t frame = static_cast<int32_t>(VM_TruncHeld64(ZBGetReal(args, 2)) % frames);
    if (frame < 0) frame += frames;
    // The global mask applies as it does to a tilemap's cells: an index it
    // clears, like index 0, is an empty tile.
    const uint32_t shown = word & g_TilemapGlobalMask;
    const uint32_t index = shown & TILE_INDEX_MASK;
    const uint32_t entry = index == 0 ? 0 : b->GetFrameEntry(static_cast<int64_t>(index) * frames + frame);
    if (g_TilemapDrawHooks.drawTile) {
        const auto [x, y] = ZBGetFloats<2>(args, 3);
        g_TilemapDrawHooks.drawTile(b, entry, shown & (TILE_MIRROR | TILE_FLIP | TILE_ROTATE_BIT), x, y,
                                    TmDrawDepth(self));
    }
}

void F_DrawTilemap(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)
{
    if (!LayerArg_Begin(result, -1, argc, 3, "draw_tilemap() - wrong number of arguments")) return;
    TmRefArg ref;
    CLayerTilemapElement* t = TmFind(args, 0, nullptr, &ref);
    // Checked when found and again once the position is read.
    const auto usable = [&] {
        if (t == nullptr) {
            ErrorConsole_Output("draw_tilemap() - couldn't find specified tilemap\n");
            return false;
        }
        if (t->m_cells == nullptr) {
            Error_Report("draw_tilemap() - tilemap element corrupted");
            return false;
        }
        return true;
    };
    if (!usable()) return;
    if (g_TilemapDrawHooks.drawTilemap) {
        const auto [x, y] = ZBGetFloats<2>(args, 1);
        t = TmAgain(ref);
        if (!usable()) return;
        g_TilemapDrawHooks.drawTilemap(t, x, y, TmDrawDepth(self));
    }
}

const BuiltinFunctionRow kTilemapFunctions[] = {
    {"layer_tilemap_create", F_LayerTilemapCreate, 6},
    {"layer_tilemap_destroy", F_LayerTilemapDestroy, 1},
    {"layer_tilemap_exists", F_LayerTilemapExists, 2},
    {"layer_tilemap_get_id", F_LayerTilemapGetId, 1},
    {"tilemap_tileset", F_TilemapTileset, 2},
    {"tilemap_x", F_TilemapX, 2},
    {"tilemap_y", F_TilemapY, 2},
    {"tilemap_set", F_TilemapSet, 4, true},
    {"tilemap_set_at_pixel", F_TilemapSetAtPixel, 4},
    {"tilemap_get_tileset", F_TilemapGetTileset, 1},
    {"tilemap_get_tile_width", F_TilemapGetTileWidth, 1},
    {"tilemap_get_tile_height", F_TilemapGetTileHeight, 1},
    {"tilemap_get_width", F_TilemapGetWidth, 1},
    {"tilemap_get_height", F_TilemapGetHeight, 1},
    {"tilemap_set_width", F_TilemapSetWidth, 2},
    {"tilemap_set_height", F_TilemapSetHeight, 2},
    {"tilemap_get_x", F_TilemapGetX, 1},
    {"tilemap_get_y", F_TilemapGetY, 1},
    {"tilemap_get", F_TilemapGet, 3},
    {"tilemap_get_at_pixel", F_TilemapGetAtPixel, 3},
    {"tilemap_get_cell_x_at_pixel", F_TilemapGetCellXAtPixel, 3},
    {"tilemap_get_cell_y_at_pixel", F_TilemapGetCellYAtPixel, 3},
    {"tilemap_clear", F_TilemapClear, 2},
    {"tilemap_get_frame", F_TilemapGetFrame, 1},
    {"tilemap_set_global_mask", F_TilemapSetGlobalMask, 1},
    {"tilemap_get_global_mask", F_TilemapGetGlobalMask, 0},
    {"tilemap_set_mask", F_TilemapSetMask, 2},
    {"tilemap_get_mask", F_TilemapGetMask, 1},
    {"tile_set_empty", F_TileSetEmpty, 1},
    {"tile_set_index", F_TileSetIndex, 2},
    {"tile_set_flip", F_TileSetFlip, 2},
    {"tile_set_mirror", F_TileSetMirror, 2},
    {"tile_set_rotate", F_TileSetRotate, 2},
    {"tile_get_empty", F_TileGetEmpty, 1, true},
    {"tile_get_index", F_TileGetIndex, 1, true},
    {"tile_get_flip", F_TileGetFlip, 1, true},
    {"tile_get_mirror", F_TileGetMirror, 1, true},
    {"tile_get_rotate", F_TileGetRotate, 1, true},
    {"draw_tile", F_DrawTile, 5},
    {"draw_tilemap", F_DrawTilemap, 3},
};

#undef TILEMAP_FN

}  // namespace

void Tilemap_RegisterBuiltins() { Function_Attach(kTilemapFunctions); }
