// A room with two 3 x 3 tilemaps of solid tiles (at x 0 and x 100) for the
// collision and placement built-ins with tilemap targets, and calls of the
// built-ins by name that give back plain results.
#pragma once

#include <cmath>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"
#include "TilemapRoom.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "library/DsList.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "objects/Geometry.h"
#include "rooms/Tilemap_Collision.h"

using testval::Num;
using testval::Undef;

using namespace objtest;

namespace {

// Map() builds its references with this value and PayloadOf() expects it in the upper 32 bits of a
// result, so both must use the same one.
constexpr uint32_t kTilemapRef = 0x1000004;

// Instance sprite 0: a 16x16 box centred on the position.
bool TilemapSprite(int32_t s, CollisionSprite* out)
{
    if (s != 0) return false;
    *out = CollisionSprite{};
    // The right and bottom edges are the last pixels inside the box: with origin 8, an instance at
    // (8, 8) covers 0..16 in the room.
    out->bboxRight = 15;
    out->bboxBottom = 15;
    out->originX = 8;
    out->originY = 8;
    out->frameCount = 1;
    return true;
}
bool TilemapExists(int32_t s) { return s == 0; }
int32_t TilemapFrames(int32_t) { return 1; }

// Tile set image 8 x 4 without precise masks: every non-empty tile is solid.
bool GetTileSet(int32_t sprite, TileSetSprite* out)
{
    if (sprite != 0) return false;
    *out = TileSetSprite{8, 4, true, 0, nullptr};
    return true;
}
const uint32_t kFrames[2] = {0, 1};

enum : int32_t { TILE_PLAYER = 0, TILE_ENEMY = 1 };

// A test makes an instance with Make(), passes Map() or an object index as the target to Call() or
// Real(), and compares Payload() of the result with PayloadOf() of what should be met, or with
// kNoone.
struct TilemapTargets : GameTest {
    TilemapRoom tiles;
    CLayerTilemapElement* mapA = nullptr;  // element at (0, 0): room 0..12
    CLayerTilemapElement* mapB = nullptr;  // element at (100, 0): room 100..112
    std::vector<int32_t> lists;

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"player"}, ObjectDef{"enemy"}}));
        CollisionTree_Reset();
        g_CollisionTrackAll = false;
        Function_Free();
        // Call() finds built-ins by name, so this has to come before a test's first call.
        EnterBuiltinArea(BUILTIN_AREA_GAME);

        tiles.SetUp(room, {GetTileSet, TilemapSprite, TilemapExists, TilemapFrames}, kFrames, 2);
        mapA = tiles.AddMap(0, 0, 3, 3);
        mapB = tiles.AddMap(100, 0, 3, 3);
        // Any cell value but 0 would do, since GetTileSet gives no masks; a test can empty a cell
        // by writing 0 to it.
        for (CLayerTilemapElement* m : {mapA, mapB})
            for (int32_t c = 0; c < 9; ++c) m->m_cells[c] = 1;
    }
    void TearDown() override
    {
        for (int32_t l : lists) DsList_DestroyIndex(l);
        // The maps were set up in the room of the loaded game, so they go before
        // GameTest::TearDown().
        tiles.TearDown();
        Function_Free();
        CollisionTree_Reset();
        CollisionTree_Free();
        g_CollisionTrackAll = false;
        GameTest::TearDown();
    }

    CInstance* Make(int32_t obj, float x, float y)
    {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(0);
        return i;
    }
    int32_t NewList()
    {
        lists.push_back(DsList_CreateIndex());
        return lists.back();
    }

    static RValue Map(const CLayerTilemapElement* m)
    {
        RValue v;
        RValue_InitRef(&v, kTilemapRef, m->m_id);
        return v;
    }
    // An array target: tilemaps and plain numbers (object indices) in order.
    static RValue Targets(std::vector<RValue> items)
    {
        RValue v;
        RefArray* a = RValue_InitArray(&v);
        Array_Resize(a, static_cast<int32_t>(items.size()));
        for (size_t k = 0; k < items.size(); ++k) a->items[k] = items[k];
        return v;
    }
    // Uses up its arguments: they are released after the call, so pass fresh values each time. The
    // result belongs to the caller, who releases it or hands it to Payload().
    RValue Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        // These point into args, which must not grow or shrink until the call is done.
        std::vector<RValue*> ptrs;
        for (RValue& a : args) ptrs.push_back(&a);
        RValue result;
        RValue_InitUndefined(&result);
        const int32_t index = Function_FindBuiltin(name);
        EXPECT_GE(index, 0) << name;
        Builtin_Call(self, nullptr, result, static_cast<int32_t>(args.size()), index, ptrs.data());
        for (RValue& a : args) RValue_Release(&a);
        return result;
    }
    double Real(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = Call(name, std::move(args), self);
        const double d = RValue_AsReal(&r);
        RValue_Release(&r);
        return d;
    }
    // The reference payload of a single result, or a marker for noone.
    static uint64_t Payload(RValue r)
    {
        // The kind is masked first, so that extra bits in it don't hide a reference. A result that
        // is no reference has to be -4, or the test fails.
        const bool isRef = (r.kind & KIND_MASK) == VALUE_REF;
        const uint64_t p = isRef ? r.v64 : ~0ull;
        EXPECT_TRUE(isRef || RValue_AsReal(&r) == -4.0);
        RValue_Release(&r);
        return p;
    }
    // The cast to uint32_t keeps a negative id from spreading its sign over the upper half. Id 7
    // gives 0x0100000400000007.
    static uint64_t PayloadOf(const CLayerTilemapElement* m) { return (uint64_t{kTilemapRef} << 32) | uint32_t(m->m_id); }
    static uint64_t PayloadOf(const CInstance* i)
    {
        return (uint64_t{REFTYPE_INSTANCE} << 32) | uint32_t(i->m_id);
    }
    static constexpr uint64_t kNoone = ~0ull;

    std::vector<uint64_t> Contents(int32_t list)
    {
        std::vector<uint64_t> out;
        CDS_List* l = DsList_GetOrError(list);
        // A list that isn't found gives an empty vector. The items stay the list's own, so they
        // are not released here.
        for (int32_t k = 0; l && k < l->Size(); ++k) {
            RValue* item = l->GetItem(k);
            EXPECT_EQ(item->kind & KIND_MASK, static_cast<uint32_t>(VALUE_REF));
            out.push_back(item->v64);
        }
        return out;
    }
};

}  // namespace
