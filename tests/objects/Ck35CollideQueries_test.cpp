// The rectangle, line and placement built-ins in a crowded room against a
// brute-force pass over every instance: a deep tree whose entries keep
// moving a little inside their enlarged boxes or far out of them, with
// instances far away, at the float range's ends and at infinity, and boxes
// scaled past the room.
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "data/Header.h"
#include "library/DsList.h"
#include "objects/Collision.h"
#include "objects/CollisionTree.h"
#include "objects/Command_Collision.h"
#include "objects/Geometry.h"

using testval::Num;

using namespace objtest;

namespace ck35collide_queries {

// Sprite 0: a 16x16 box centred on the position.
bool Ck35Sprite(int32_t s, CollisionSprite* out)
{
    // Index 0 is the only sprite these hooks know, and any other index reports failure with out
    // left untouched.
    if (s != 0) return false;
    *out = CollisionSprite{};
    // With the origin at 8, the box corners 0 and 15 lie 8 before and 7 past the position at scale
    // 1 and angle 0.
    out->bboxRight = 15;
    out->bboxBottom = 15;
    out->originX = 8;
    out->originY = 8;
    out->frameCount = 1;
    return true;
}
bool Ck35Exists(int32_t s) { return s == 0; }
int32_t Ck35Frames(int32_t) { return 1; }

// wall is solid; boulder descends from rock.
enum : int32_t { SHIP = 0, WALL = 1, ROCK = 2, BOULDER = 3, DUST = 4 };

// Installs the sprite hooks, a five-object game and one reusable result list, then lets Rounds
// compare the built-ins with direct per-instance tests.
struct Ck35CollideQueries : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // These hooks are process-wide pointers, so TearDown has to null them again. They are in
        // place before the game is loaded and any instance is given a sprite.
        g_pSpriteGetCollision = Ck35Sprite;
        g_pSpriteExists = Ck35Exists;
        g_pSpriteFrameCount = Ck35Frames;
        ObjectDef wall{"wall"};
        wall.solid = true;
        ASSERT_TRUE(
            LoadGame({ObjectDef{"ship"}, wall, ObjectDef{"rock"}, ObjectDef{"boulder", ROCK}, ObjectDef{"dust"}}));
        CollisionTree_Reset();
        g_CollisionTrackAll = false;
        // The built-in table is emptied before the game area is entered, so CallBuiltin finds its
        // names among that area's entries.
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        list = DsList_CreateIndex();
    }
    void TearDown() override
    {
        DsList_DestroyIndex(list);
        // The whole-pixel test turns this on, so it is put back here for whatever test runs next.
        g_GameOptions.inclusiveBoundingBoxes = false;
        Function_Free();
        CollisionTree_Reset();
        CollisionTree_Free();
        g_CollisionTrackAll = false;
        g_pSpriteGetCollision = nullptr;
        g_pSpriteExists = nullptr;
        g_pSpriteFrameCount = nullptr;
        GameTest::TearDown();
    }
    CInstance* Make(int32_t obj, float x, float y)
    {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(0);
        return i;
    }
    // Returns the ids the last query wrote and empties the list, so the next query's result stands
    // alone. Only the low 32 bits of each item are kept for comparison with m_id. Being a set, the
    // result ignores the order of the list.
    std::set<int32_t> TakeList()
    {
        std::set<int32_t> ids;
        CDS_List* l = DsList_GetOrError(list);
        for (int32_t k = 0; k < l->Size(); ++k) ids.insert(static_cast<int32_t>(l->GetItem(k)->v64 & 0xFFFFFFFF));
        l->Clear();
        return ids;
    }
    void Rounds();
    int32_t list = -1;
};

// Each round changes some instances, then sends ten random areas and ten random placements through
// the built-ins. Every answer is compared with a plain loop over live that asks each instance
// directly, so an instance the tree search misses or adds shows up as a set difference.
void Ck35CollideQueries::Rounds()
{
    // The fixed seed makes a failing round repeatable.
    std::mt19937 rng(3118);
    auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
    auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
    std::vector<CInstance*> live;
    // Of 20 equally likely draws, 16 land in the 800 by 800 room, one within 3e4, one within 1e7,
    // and two put one coordinate at infinity or near the float limit.
    auto place = [&]() -> std::pair<float, float> {
        switch (pick(0, 19)) {
        case 19: return {pick(0, 1) ? INFINITY : 3e38f, uni(0, 800)};
        case 18: return {uni(0, 800), pick(0, 1) ? -INFINITY : -3e38f};
        case 0: return {uni(-1e7f, 1e7f), uni(-1e7f, 1e7f)};
        case 1: return {uni(-3e4f, 3e4f), uni(-3e4f, 3e4f)};
        default: return {uni(0, 800), uni(0, 800)};
        }
    };
    // Nothing is created or destroyed after this loop, so the pointers in live stay valid for the
    // whole run.
    for (int32_t k = 0; k < 500; ++k) {
        auto [x, y] = place();
        live.push_back(Make(pick(SHIP, DUST), x, y));
    }
    int32_t hits = 0;
    for (int32_t round = 0; round < 80; ++round) {
        for (CInstance* i : live) {
            // About half of the instances stay as they are in a round. One draw in ten places
            // anew, one rescales, one turns and two nudge by at most 12 pixels.
            switch (pick(0, 9)) {
            case 0: {
                auto [x, y] = place();
                i->SetPosition(x, y);
                break;
            }
            // A scale of 1e37 makes the 16-pixel box some 1.6e38 wide, still below the float
            // maximum of about 3.4e38.
            case 1: i->SetImageXScale(pick(0, 20) == 0 ? 1e37f : uni(0.1f, 6)); break;
            case 2: i->SetImageAngle(pick(0, 1) ? 0 : uni(0, 360)); break;
            case 3:
            case 4: i->SetPosition(i->m_x + uni(-12, 12), i->m_y + uni(-12, 12)); break;
            default: break;
            }
        }
        CInstance* self = live[static_cast<size_t>(pick(0, static_cast<int32_t>(live.size()) - 1))];
        for (int32_t q = 0; q < 10; ++q) {
            const int32_t target = pick(0, 5) == 0 ? TARGET_ALL : pick(SHIP, DUST);
            const bool line = pick(0, 2) == 0;
            float x1 = uni(-50, 850), y1 = uni(-50, 850);
            if (pick(0, 5) == 0) x1 = uni(-1e7f, 1e7f), y1 = uni(-1e7f, 1e7f);
            // The width and height may be negative, so x2 can lie left of x1 and y2 above y1. Both
            // the built-in and the direct test get the corners in that order.
            const float w = pick(0, 4) == 0 ? uni(-3e4f, 3e4f) : uni(-150, 150);
            const float x2 = x1 + w, y2 = y1 + uni(-150, 150);
            const char* name = line ? "collision_line_list" : "collision_rectangle_list";
            // The zeros after the target turn off precise testing and the exclusion of the caller,
            // and the last one asks for no ordering. That is why the loop below tests self like
            // any other instance.
            RValue res = CallBuiltin(
                name, {Num(x1), Num(y1), Num(x2), Num(y2), Num(target), Num(0), Num(0), Num(list), Num(0)}, self);
            RValue_Release(&res);
            std::set<int32_t> got = TakeList(), want;
            for (CInstance* i : live) {
                if (target != TARGET_ALL && !Instance_MatchesObject(i, target)) continue;
                if (line ? i->CollisionLine(x1, y1, x2, y2, false) : i->CollisionRectangle(x1, y1, x2, y2, false))
                    want.insert(i->m_id);
            }
            // Counts queries with at least one expected hit, not the instances hit.
            hits += want.empty() ? 0 : 1;
            ASSERT_EQ(got, want) << name << " round " << round << " target " << target << " (" << x1 << "," << y1
                                 << ")-(" << x2 << "," << y2 << ")";
            // Self placed somewhere.
            const float px = uni(-50, 850), py = uni(-50, 850);
            res = CallBuiltin("instance_place_list", {Num(px), Num(py), Num(target), Num(list), Num(0)}, self);
            RValue_Release(&res);
            got = TakeList();
            want.clear();
            // Asked while self is still at its old place, since the built-in takes the position as
            // arguments. The loop below gets its answer by really moving self there.
            const bool free = Command_PlaceFree(self, px, py);
            const float sx = self->m_x, sy = self->m_y;
            self->SetPosition(px, py);
            bool solid = false;
            for (CInstance* i : live) {
                // Self is left out because it would always be compared with its own box.
                if (i == self || !Collision_Instance(i, self, true)) continue;
                if (target == TARGET_ALL || Instance_MatchesObject(i, target)) want.insert(i->m_id);
                // Solidity is gathered before any regard for target, because place_free takes no
                // object and must answer for every solid instance.
                solid |= (i->m_instanceFlags & INSTANCE_SOLID) != 0;
            }
            // Self goes back before the next query, so the later area tests see the room as the
            // round left it.
            self->SetPosition(sx, sy);
            ASSERT_EQ(got, want) << "instance_place_list round " << round << " target " << target;
            ASSERT_EQ(free, !solid) << "place_free round " << round;
        }
    }
    // Of the 800 area queries more than 200 must expect something, or the comparisons would mostly
    // match empty sets.
    EXPECT_GT(hits, 200);
}

TEST_F(Ck35CollideQueries, CrowdedRoomQueriesMatchEveryInstanceTest) { Rounds(); }

TEST_F(Ck35CollideQueries, CrowdedRoomWholePixelQueriesMatchEveryInstanceTest)
{
    // Set before Rounds creates its instances, so every box in the run is worked out under the
    // same rule.
    g_GameOptions.inclusiveBoundingBoxes = true;
    Rounds();
}

}  // namespace ck35collide_queries
