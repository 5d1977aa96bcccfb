// The shape and placement queries (tree searches and walks, single and list
// forms) against a brute-force pass over every live instance with the
// per-instance tests, through a room whose instances keep moving, turning,
// scaling, changing sprite, dying and being deactivated between rounds.
#include <algorithm>
#include <random>
#include <set>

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

namespace {

// Sprite 0: a 16x12 box with its origin off centre; 1: a rotated-rectangle
// mask; 2: a precise mask whose pixels form a checkerboard of 4x4 cells.
bool BruteSprite(int32_t s, CollisionSprite* out)
{
    // Every index outside 0 to 2 fails, including -1, which Shake uses to leave an instance
    // without a usable sprite.
    if (s < 0 || s > 2) return false;
    *out = CollisionSprite{};
    // The edges are inclusive, so 1 to 16 is 16 pixels wide and 2 to 13 is 12 high. All three
    // sprites share this box and origin and differ only in collisionKind. The box numbers asserted
    // in WholePixelShapesInTheLastPixelMeetTheBox are worked out from these values, so a change
    // here must be carried over there.
    out->bboxLeft = 1;
    out->bboxTop = 2;
    out->bboxRight = 16;
    out->bboxBottom = 13;
    out->originX = 5;
    out->originY = 7;
    out->frameCount = 1;
    out->collisionKind = s == 1 ? COLLISION_KIND_ROTATED : s == 2 ? COLLISION_KIND_PRECISE : 0;
    return true;
}
bool BruteExists(int32_t s) { return s >= 0 && s <= 2; }
int32_t BruteFrames(int32_t) { return 1; }
// A pixel is set when its cell column and cell row add up to an even number: (5,7) lies in cell
// (1,1), sum 2, and is set; (4,0) lies in cell (1,0), sum 1, and is clear.
bool Checker(int32_t px, int32_t py) { return (((px >> 2) + (py >> 2)) & 1) == 0; }
bool CheckerPoint(const MaskPlacement&, int32_t px, int32_t py) { return Checker(px, py); }
// Clips the asked rectangle to the mask's box, both ends inclusive, and looks for one set pixel.
// If the two don't overlap, l ends up above r or t above b, the loops don't run and the answer is
// false.
bool CheckerRect(const MaskPlacement& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    const int32_t l = std::max(x1, static_cast<int32_t>(m.box[0])), r = std::min(x2, static_cast<int32_t>(m.box[2]));
    const int32_t t = std::max(y1, static_cast<int32_t>(m.box[1])), b = std::min(y2, static_cast<int32_t>(m.box[3]));
    for (int32_t y = t; y <= b; ++y)
        for (int32_t x = l; x <= r; ++x)
            if (Checker(x, y)) return true;
    return false;
}

// The values are object indices, so they must follow the order of the definitions passed to
// LoadGame in SetUp. Spawn and Target also rely on them being consecutive from ROCK to SCOUT.
enum : int32_t { ROCK = 0, SHIP = 1, DRONE = 2, SCOUT = 3 };  // scout descends from drone

struct CollisionBrute : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        g_pSpriteGetCollision = BruteSprite;
        g_pSpriteExists = BruteExists;
        g_pSpriteFrameCount = BruteFrames;
        g_SpriteMaskTests.point = CheckerPoint;
        g_SpriteMaskTests.rectangle = CheckerRect;
        ObjectDef rock{"rock"};
        // Only rocks are defined solid, which gives place_free a different set of obstacles from
        // the other placement queries.
        rock.solid = true;
        ASSERT_TRUE(LoadGame({rock, ObjectDef{"ship"}, ObjectDef{"drone"}, ObjectDef{"scout", DRONE}}));
        CollisionTree_Reset();
        // A query such as place_empty can switch this on for the whole program, so each test sets
        // it back and starts from the same state.
        g_CollisionTrackAll = false;
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        list = DsList_CreateIndex();
    }
    void TearDown() override
    {
        DsList_DestroyIndex(list);
        Function_Free();
        CollisionTree_Reset();
        CollisionTree_Free();
        g_CollisionTrackAll = false;
        g_SpriteMaskTests = {};
        g_pSpriteGetCollision = nullptr;
        g_pSpriteExists = nullptr;
        g_pSpriteFrameCount = nullptr;
        // The whole-pixel tests turn this on; without the reset it would carry over into whichever
        // test runs next.
        g_GameOptions.inclusiveBoundingBoxes = false;
        GameTest::TearDown();
    }

    float Uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }
    // Both ends are included, so Pick(0, 2) == 0 is a one in three chance.
    int32_t Pick(int32_t lo, int32_t hi) { return std::uniform_int_distribution<int32_t>(lo, hi)(rng); }

    // Changes one property at random. Angle and scales often return to their plain values, so that
    // unrotated and unscaled boxes keep occurring beside the odd ones; a negative scale mirrors
    // the mask. Case 0 jumps across the room, while case 5 shifts by at most 3 pixels, a move that
    // may barely change the box.
    void Shake(CInstance* i)
    {
        switch (Pick(0, 5)) {
        case 0: i->SetPosition(Uniform(0, 200), Uniform(0, 200)); break;
        case 1: i->SetImageAngle(Pick(0, 3) == 0 ? 0.0f : Uniform(-360, 360)); break;
        case 2: i->SetImageXScale(Pick(0, 1) ? Uniform(-2.5f, 2.5f) : 1.0f); break;
        case 3: i->SetImageYScale(Pick(0, 1) ? Uniform(-2.5f, 2.5f) : 1.0f); break;
        case 4: i->SetSpriteIndex(Pick(-1, 2)); break;
        case 5: i->SetPosition(i->m_x + Uniform(-3, 3), i->m_y + Uniform(-3, 3)); break;
        }
    }

    CInstance* Spawn()
    {
        CInstance* i = Create(Pick(ROCK, SCOUT), Uniform(0, 200), Uniform(0, 200));
        i->SetSpriteIndex(Pick(0, 2));
        live.push_back(i);
        return i;
    }

    // Moves, kills, deactivates, revives and adds instances.
    void Churn()
    {
        for (CInstance* i : live)
            if (Pick(0, 2) == 0) Shake(i);
        // The three draws are independent, so one instance can be drawn more than once, for
        // example deactivated by the first and activated again by the second.
        for (int32_t k = 0; k < 3 && !live.empty(); ++k) {
            CInstance* i = live[static_cast<size_t>(Pick(0, static_cast<int32_t>(live.size()) - 1))];
            switch (Pick(0, 2)) {
            case 0: Command_Destroy(i); break;
            case 1:
                if (!(i->m_instanceFlags & INSTANCE_DEACTIVATED)) i->Deactivate();
                break;
            case 2:
                if (i->m_instanceFlags & INSTANCE_DEACTIVATED) i->Activate();
                break;
            }
        }
        // New instances come after the shaking and killing, so each one goes through at least one
        // round of queries as it was spawned.
        for (int32_t k = Pick(0, 3); k > 0; --k) Spawn();
        UpdateActiveLists();
        g_RunRoom->RemoveDestroyedInstances(false);
        live.erase(std::remove_if(live.begin(), live.end(), [](CInstance* i) { return !Instance_FindById(i->m_id); }),
                   live.end());
    }

    // Says whether a query for target may consider this instance at all, before any geometry.
    // Skipped instances are out even when named by id. Numbers from 100000 up are read as instance
    // ids and lower ones as object indices, so the two ranges must not meet.
    bool Matches(const CInstance* i, int32_t target) const
    {
        if (i->IsSkipped()) return false;
        if (target == TARGET_ALL) return true;
        if (target >= 100000) return i->m_id == target;
        return Instance_MatchesObject(i, target);
    }

    // Reads the hits of the last list query and empties the shared list, so the next query's hits
    // can be read alone. The instance id is the low 32 bits of each stored reference. The result
    // is a set because these tests compare which instances were hit, not their order.
    std::set<int32_t> ListIds()
    {
        std::set<int32_t> ids;
        CDS_List* l = DsList_GetOrError(list);
        for (int32_t k = 0; k < l->Size(); ++k) ids.insert(static_cast<int32_t>(l->GetItem(k)->v64 & 0xFFFFFFFF));
        DsList_GetOrError(list)->Clear();
        return ids;
    }

    int32_t Target(CInstance* self)
    {
        // Draws -1 to 4: -1 means every instance, 0 to 3 is an object index, and 4 stands for one
        // live instance's id. That instance may be deactivated or the caller itself, in which case
        // an empty answer can be the right one.
        int32_t t = Pick(-1, SCOUT + 1);
        if (t == -1) return TARGET_ALL;
        if (t == SCOUT + 1) return live.empty() ? TARGET_ALL : live[static_cast<size_t>(Pick(0, static_cast<int32_t>(live.size()) - 1))]->m_id;
        (void)self;
        return t;
    }

    void ShapeRounds();
    void PlacementRounds();

    // The fixture is built anew for each test, so each starts from this seed and a failure can be
    // repeated with the same build. The standard fixes the engine's numbers but not how the
    // distributions use them, so another library may produce other rooms.
    std::mt19937 rng{20240611};
    std::vector<CInstance*> live;
    int32_t list = -1;
};

}  // namespace

// Each round changes the room, then compares twelve random list queries with the per-instance
// tests run over live. The tree thus has to keep up with moves, deaths and deactivations between
// rounds.
void CollisionBrute::ShapeRounds()
{
    for (int32_t k = 0; k < 40; ++k) Spawn();
    int32_t checked = 0;
    for (int32_t round = 0; round < 60; ++round) {
        Churn();
        CInstance* self = live.empty() ? nullptr : live[0];
        for (int32_t q = 0; q < 12; ++q) {
            const int32_t target = Target(self);
            const bool precise = Pick(0, 1) != 0, notme = Pick(0, 1) != 0;
            float x1 = Uniform(-10, 210), y1 = Uniform(-10, 210);
            // The second corner may lie left of or above the first, so the queries must cope with
            // corners in either order.
            float x2 = x1 + Uniform(-60, 60), y2 = y1 + Uniform(-60, 60);
            const int32_t shape = Pick(0, 3);
            if (shape == 0) x2 = x1, y2 = y1;
            // Indexed by shape; the order must match the cases of the switch below, or a query
            // would be compared with another shape's test.
            static const char* const kList[] = {"collision_point_list", "collision_rectangle_list",
                                                "collision_ellipse_list", "collision_line_list"};
            std::vector<RValue> args;
            if (shape == 0) args = {Num(x1), Num(y1)};
            else args = {Num(x1), Num(y1), Num(x2), Num(y2)};
            args.push_back(Num(target));
            args.push_back(Num(precise));
            args.push_back(Num(notme));
            args.push_back(Num(list));
            // The last argument asks for an unordered list.
            args.push_back(Num(0));
            RValue r = CallBuiltin(kList[shape], std::move(args), self);
            RValue_Release(&r);
            const std::set<int32_t> got = ListIds();
            std::set<int32_t> want;
            for (CInstance* i : live) {
                // With notme set the caller is left out of the expected hits too, even when it is
                // the target.
                if (!Matches(i, target) || (notme && i == self)) continue;
                bool hit = false;
                switch (shape) {
                case 0: hit = i->CollisionPoint(x1, y1, precise); break;
                case 1: hit = i->CollisionRectangle(x1, y1, x2, y2, precise); break;
                case 2: hit = i->CollisionEllipse(x1, y1, x2, y2, precise); break;
                case 3: hit = i->CollisionLine(x1, y1, x2, y2, precise); break;
                }
                if (hit) want.insert(i->m_id);
            }
            EXPECT_EQ(got, want) << kList[shape] << " round " << round << " target " << target << " ("
                                       << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
            checked += want.empty() ? 0 : 1;
        }
    }
    // Two empty sets also agree, so this requires that more than 100 of the up to 720 queries had
    // something to find.
    EXPECT_GT(checked, 100);
}

// Asks the list, place_empty, place_meeting and place_free about the same spot, then moves the
// caller there and tests it against each live instance in turn.
void CollisionBrute::PlacementRounds()
{
    for (int32_t k = 0; k < 40; ++k) Spawn();
    for (int32_t round = 0; round < 60; ++round) {
        Churn();
        if (live.empty()) continue;
        CInstance* self = live[static_cast<size_t>(Pick(0, static_cast<int32_t>(live.size()) - 1))];
        // A deactivated or destroyed caller is passed over, and the round then only changes the
        // room.
        if (self->IsSkipped()) continue;
        for (int32_t q = 0; q < 8; ++q) {
            const int32_t target = Target(self);
            const float x = Uniform(0, 200), y = Uniform(0, 200);
            RValue r = CallBuiltin("instance_place_list", {Num(x), Num(y), Num(target), Num(list), Num(0)}, self);
            RValue_Release(&r);
            const std::set<int32_t> got = ListIds();
            const bool empty = Command_PlaceEmpty(self, x, y, target), meeting = Command_PlaceMeeting(self, target, x, y);
            const bool free = Command_PlaceFree(self, x, y);
            // The queries above took the spot as arguments; the pair test reads the caller's own
            // position, so it is moved there for the loop and put back before the next query.
            const float sx = self->m_x, sy = self->m_y;
            self->SetPosition(x, y);
            std::set<int32_t> want, solid;
            for (CInstance* i : live) {
                if (i == self || !Collision_Instance(i, self, true)) continue;
                if (Matches(i, target)) want.insert(i->m_id);
                // place_free takes no target, so solid instances are gathered whatever the target
                // is. With target SHIP and only a rock in the way, want is empty while solid is
                // not.
                if (!i->IsSkipped() && (i->m_instanceFlags & INSTANCE_SOLID)) solid.insert(i->m_id);
            }
            self->SetPosition(sx, sy);
            EXPECT_EQ(got, want) << "instance_place_list round " << round << " target " << target;
            // Both answers must follow from the same set: one hit makes place_empty false and
            // place_meeting true.
            EXPECT_EQ(empty, want.empty()) << "place_empty round " << round;
            EXPECT_EQ(meeting, !want.empty()) << "place_meeting round " << round;
            EXPECT_EQ(self->m_x, sx);
            EXPECT_EQ(self->m_y, sy);
            EXPECT_EQ(free, solid.empty()) << "place_free round " << round;
        }
    }
}

TEST_F(CollisionBrute, ShapeQueriesFindWhatEveryInstanceTestFinds) { ShapeRounds(); }
TEST_F(CollisionBrute, PlacementQueriesFindWhatEveryInstanceTestFinds) { PlacementRounds(); }

// Whole-pixel boxes end one pixel further than their right and bottom edges.
TEST_F(CollisionBrute, WholePixelShapeQueriesFindWhatEveryInstanceTestFinds)
{
    // Set before the first Spawn, so all boxes of this test are computed under the whole-pixel
    // rule.
    g_GameOptions.inclusiveBoundingBoxes = true;
    ShapeRounds();
}
TEST_F(CollisionBrute, WholePixelPlacementQueriesFindWhatEveryInstanceTestFinds)
{
    g_GameOptions.inclusiveBoundingBoxes = true;
    PlacementRounds();
}

// A shape that starts inside a whole-pixel box's last column or row meets
// the instance whether the query walks or searches the tree.
TEST_F(CollisionBrute, WholePixelShapesInTheLastPixelMeetTheBox)
{
    g_GameOptions.inclusiveBoundingBoxes = true;
    CInstance* i = Create(SHIP, 100, 100);
    i->SetSpriteIndex(0);
    i->EnsureBoundingBox(true);
    // 100 - 5 + 16 = 111 and 100 - 7 + 13 = 106. The last column therefore spans x 111 to 112 and
    // the last row y 106 to 107, and the shapes below start at 111.5 or 106.5.
    ASSERT_EQ(i->m_bboxRight, 111.0f);
    ASSERT_EQ(i->m_bboxBottom, 106.0f);
    struct Case {
        const char* name;
        std::vector<double> shape;
    };
    // The steep segment gains one pixel in x over 30 in y. It passes the box's top, y 95, at x
    // 111.67 and leaves the column at x 112 when y is 105, still above the bottom. The last case
    // is the same segment with its ends swapped.
    const Case cases[] = {
        {"collision_point", {111.5, 100}},
        {"collision_point", {100, 106.5}},
        {"collision_rectangle", {111.5, 100, 130, 101}},
        {"collision_rectangle", {100, 106.5, 101, 120}},
        {"collision_ellipse", {111.5, 98, 131.5, 102}},
        // A steep segment that enters the last column below the box's top.
        {"collision_line", {111.5, 90, 112.5, 120}},
        {"collision_line", {112.5, 120, 111.5, 90}},
    };
    for (const Case& c : cases)
        for (int32_t target : {int32_t{TARGET_ALL}, int32_t{SHIP}}) {
            std::vector<RValue> args;
            for (double v : c.shape) args.push_back(Num(v));
            // Target, then prec and notme, both off.
            for (double v : {static_cast<double>(target), 0.0, 0.0}) args.push_back(Num(v));
            RValue r = CallBuiltin(c.name, std::move(args));
            // A hit comes back as an instance reference; a miss would be the number for noone and
            // fail on the kind.
            EXPECT_EQ(RValue_GetKind(&r), VALUE_REF) << c.name << " " << c.shape[0] << "," << c.shape[1] << " target "
                                                     << target;
            EXPECT_EQ(static_cast<int32_t>(r.v64 & 0xFFFFFFFF), i->m_id);
            RValue_Release(&r);
        }
}

// A struct running a method has no id or box: with notme set, the shape
// queries leave nothing out for it and read nothing of it.
TEST_F(CollisionBrute, StructSelfWithNotmeLeavesNothingOut)
{
    CInstance* a = Create(SHIP, 100, 100);
    a->SetSpriteIndex(0);
    RValue vars;
    // The struct is passed where an instance pointer is expected, so the queries have to tell the
    // two apart before they read any instance field. It belongs to vars, which must outlive the
    // calls below.
    auto* self = reinterpret_cast<CInstance*>(RValue_SetNewStruct(&vars));
    const struct {
        const char* name;
        std::vector<double> shape;
    } cases[] = {
        {"collision_point", {100, 100}},
        {"collision_rectangle", {90, 90, 110, 110}},
        {"collision_ellipse", {90, 90, 110, 110}},
        {"collision_line", {90, 100, 110, 100}},
        {"collision_circle", {100, 100, 5}},
    };
    // The instance is asked for as part of all, by object and by its own id, and has to be found
    // in each case although notme is 1.
    for (const auto& c : cases)
        for (int32_t target : {int32_t{TARGET_ALL}, int32_t{SHIP}, a->m_id}) {
            std::vector<RValue> args;
            for (double v : c.shape) args.push_back(Num(v));
            for (double v : {static_cast<double>(target), 0.0, 1.0}) args.push_back(Num(v));
            RValue r = CallBuiltin(c.name, std::move(args), self);
            EXPECT_EQ(RValue_GetKind(&r), VALUE_REF) << c.name << " target " << target;
            EXPECT_EQ(static_cast<int32_t>(r.v64 & 0xFFFFFFFF), a->m_id) << c.name << " target " << target;
            RValue_Release(&r);
        }
    RValue_Release(&vars);
}
