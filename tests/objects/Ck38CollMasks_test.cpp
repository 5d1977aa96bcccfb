// Collision built-ins against instances whose mask has no frames, and the
// tree-backed queries against the walk over single ids for a crowd of
// turned, scaled, mirrored, zero-scaled, precise, turned-rectangle and
// frameless masks, in both box modes.
#include <random>
#include <set>
#include <string>
#include <vector>

#include "Builtins.h"
#include "Event_TestGame.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "data/Header.h"
#include "library/DsList.h"
#include "objects/CollisionTree.h"
#include "objects/Geometry.h"

namespace Ck38Coll {

using testval::Num;
using namespace objtest;

// 16x16 frames about their centre: 0 a box, 1 a precise mask (the mask test
// left to the box), 2 a box with no frames, 3 a turned rectangle.
enum : int32_t { MASK_BOX = 0, MASK_PRECISE = 1, MASK_NO_FRAMES = 2, MASK_ROTATED = 3, MASK_COUNT = 4 };

bool MasksSprite(int32_t s, CollisionSprite* out)
{
    if (s < 0 || s >= MASK_COUNT) return false;
    *out = CollisionSprite{};
    out->bboxRight = 15;
    out->bboxBottom = 15;
    out->originX = 8;
    out->originY = 8;
    out->frameCount = s == MASK_NO_FRAMES ? 0 : 1;
    out->collisionKind = s == MASK_PRECISE ? COLLISION_KIND_PRECISE : (s == MASK_ROTATED ? COLLISION_KIND_ROTATED : 0);
    return true;
}
bool MasksExists(int32_t s) { return s >= 0 && s < MASK_COUNT; }
int32_t MasksFrames(int32_t s) { return s == MASK_NO_FRAMES ? 0 : 1; }

enum : int32_t { MASKS_SHIP = 0, MASKS_ROCK = 1 };

struct Ck38CollMasks : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        g_pSpriteGetCollision = MasksSprite;
        g_pSpriteExists = MasksExists;
        g_pSpriteFrameCount = MasksFrames;
        ASSERT_TRUE(LoadGame({ObjectDef{"ship"}, ObjectDef{"rock"}}));
        CollisionTree_Reset();
        g_CollisionTrackAll = false;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        list = DsList_CreateIndex();
    }
    void TearDown() override
    {
        DsList_DestroyIndex(list);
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
    CInstance* Make(int32_t obj, float x, float y, int32_t sprite)
    {
        CInstance* i = Create(obj, x, y);
        i->SetSpriteIndex(sprite);
        return i;
    }
    // The instance id of a single result, -4 for noone; a placement test's 1 or 0.
    static double Answer(const char* name, std::vector<RValue> args, CInstance* self)
    {
        RValue r = CallBuiltin(name, std::move(args), self);
        double v =
            (r.kind & KIND_MASK) == VALUE_REF ? static_cast<double>(static_cast<int32_t>(r.v64 & 0xFFFFFFFF)) : r.val;
        RValue_Release(&r);
        return v;
    }
    std::set<int32_t> TakeList()
    {
        std::set<int32_t> ids;
        CDS_List* l = DsList_GetOrError(list);
        for (int32_t k = 0; k < l->Size(); ++k) ids.insert(static_cast<int32_t>(l->GetItem(k)->v64 & 0xFFFFFFFF));
        l->Clear();
        return ids;
    }
    int32_t list = -1;
};

// A mask without frames covers nothing, whatever the sprite drawn under it:
// every shape and placement built-in passes it over, and the sprite's own
// box answers again once the mask is taken off.
TEST_F(Ck38CollMasks, AMaskWithoutFramesMeetsNothing)
{
    CInstance* self = Make(MASKS_SHIP, 500, 500, MASK_BOX);
    CInstance* rock = Make(MASKS_ROCK, 50, 50, MASK_BOX);
    rock->SetMaskIndex(MASK_NO_FRAMES);
    const double id = rock->m_id;
    struct Case {
        const char* name;
        std::vector<double> args;
        bool withSelf;
        double hit;
    };
    const Case cases[] = {
        {"collision_point", {50, 50, -3, 0, 0}, false, id},
        {"collision_point", {50, 50, -3, 1, 0}, false, id},
        {"collision_rectangle", {40, 40, 60, 60, MASKS_ROCK, 0, 0}, false, id},
        {"collision_line", {40, 50, 60, 50, -3, 1, 0}, false, id},
        {"collision_circle", {50, 50, 5, MASKS_ROCK, 0, 0}, false, id},
        {"collision_ellipse", {44, 46, 58, 54, -3, 0, 0}, false, id},
        {"instance_position", {50, 50, -3}, false, id},
        {"instance_place", {52, 52, MASKS_ROCK}, true, id},
        {"place_meeting", {52, 52, -3}, true, 1},
        {"place_empty", {52, 52}, true, 0},
        {"position_meeting", {50, 50, id}, true, 1},
    };
    auto run = [&](const Case& c) {
        std::vector<RValue> args;
        for (double d : c.args) args.push_back(Num(d));
        return Answer(c.name, std::move(args), c.withSelf ? self : nullptr);
    };
    for (const Case& c : cases) {
        const double miss = std::string(c.name) == "place_empty" ? 1 : (c.hit == 1 ? 0 : -4);
        EXPECT_EQ(run(c), miss) << c.name << " with the frameless mask";
    }
    rock->SetMaskIndex(-1);
    for (const Case& c : cases) EXPECT_EQ(run(c), c.hit) << c.name << " with the sprite's box";
    // Self with the frameless mask meets nothing either.
    self->SetMaskIndex(MASK_NO_FRAMES);
    EXPECT_EQ(Answer("place_meeting", {Num(52), Num(52), Num(-3)}, self), 0);
    EXPECT_EQ(Answer("place_empty", {Num(52), Num(52), Num(MASKS_ROCK)}, self), 1);
}

// The rectangle, line and placement _list forms search the collision tree
// for an object target and walk for an instance id: for every mask kind,
// turned, scaled, mirrored or scaled to nothing, both meet the same
// instances, in both box modes.
TEST_F(Ck38CollMasks, TreeSearchesMeetWhatTheWalkMeets)
{
    for (const bool whole : {false, true}) {
        g_GameOptions.inclusiveBoundingBoxes = whole;
        std::mt19937 rng(whole ? 3118 : 2104);
        auto uni = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); };
        auto pick = [&](int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); };
        CInstance* self = Make(MASKS_SHIP, 0, 0, MASK_BOX);
        std::vector<CInstance*> rocks;
        for (int32_t k = 0; k < 150; ++k) {
            CInstance* i = Make(MASKS_ROCK, uni(0, 300), uni(0, 300), pick(0, MASK_COUNT - 1));
            if (pick(0, 2) == 0) i->SetImageAngle(uni(-180, 180));
            if (pick(0, 3) == 0) i->SetImageXScale(pick(0, 4) == 0 ? 0 : uni(-3, 3));
            if (pick(0, 3) == 0) i->SetImageYScale(uni(-3, 3));
            rocks.push_back(i);
        }
        const char* const names[] = {"collision_rectangle_list", "collision_line_list", "instance_place_list"};
        for (int32_t round = 0; round < 200; ++round) {
            const int32_t which = pick(0, 2);
            double c[4] = {uni(-10, 310), uni(-10, 310), uni(-10, 310), uni(-10, 310)};
            if (pick(0, 2) == 0) {
                c[2] = c[0] + uni(-3, 3);
                c[3] = c[1] + uni(-3, 3);
            }
            const bool precise = pick(0, 1) == 1;
            if (which == 2) {
                self->SetSpriteIndex(pick(0, 1) ? MASK_BOX : MASK_ROTATED);
                self->SetImageAngle(pick(0, 1) ? 0 : uni(0, 90));
            }
            auto query = [&](double target) {
                std::vector<RValue> args;
                if (which == 2) {
                    args = {Num(c[0]), Num(c[1]), Num(target), Num(list), Num(0)};
                } else {
                    args = {Num(c[0]),    Num(c[1]), Num(c[2]), Num(c[3]), Num(target),
                            Num(precise), Num(0),    Num(list), Num(0)};
                }
                RValue r = CallBuiltin(names[which], std::move(args), self);
                RValue_Release(&r);
                return TakeList();
            };
            const std::set<int32_t> byTree = query(MASKS_ROCK);
            std::set<int32_t> byId;
            for (CInstance* i : rocks)
                if (!query(i->m_id).empty()) byId.insert(i->m_id);
            ASSERT_EQ(byTree, byId) << names[which] << " (" << c[0] << ", " << c[1] << ", " << c[2] << ", " << c[3]
                                    << ") precise " << precise << " whole " << whole;
            for (int32_t k = 0; k < 5; ++k) rocks[pick(0, 149)]->SetPosition(uni(0, 300), uni(0, 300));
        }
        for (CInstance* i : rocks) Command_Destroy(i);
        Command_Destroy(self);
        UpdateActiveLists();
    }
}

}  // namespace Ck38Coll
