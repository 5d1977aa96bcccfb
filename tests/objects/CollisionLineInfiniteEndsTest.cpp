// collision_line with an end at infinity. Searched in the collision tree,
// the segment was taken as its left end and an extent, and the other end came
// back as infinity minus infinity, no number, so a segment running upright to
// infinity (or through the whole plane) met no instance; cut to a precise
// instance's box, a level one from infinity lost its y.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "ObjCheckBoxes.h"
#include "TestValues.h"

using namespace objcheck;
using namespace objtest;
using testval::Num;

namespace {

struct Check25Coll_LineEnds : BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"asker"}, ObjectDef{"target"}}));
    }
};

}  // namespace

TEST_F(Check25Coll_LineEnds, SegmentsToInfinityMeetWhatTheyCross)
{
    const float inf = INFINITY;
    CInstance* self = Make(0, 500, 500);
    CInstance* t = Make(1, 100, 100);  // box 92 .. 108 on both axes
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        bool meets;
    } cases[] = {
        {"upright, both ends infinite", 100, -inf, 100, inf, true},
        {"upright, down to infinity", 100, 0, 100, inf, true},
        {"upright, up from infinity", 100, -inf, 100, 200, true},
        {"upright, given bottom first", 100, inf, 100, -inf, true},
        {"upright beside the box", 300, -inf, 300, inf, false},
        {"upright, stopping above the box", 100, -inf, 100, 50, false},
        {"level, both ends infinite", -inf, 100, inf, 100, true},
        {"level, to infinity", 0, 100, inf, 100, true},
        {"level below the box", -inf, 300, inf, 300, false},
        {"corner to corner of the plane", -inf, -inf, inf, inf, true},
    };
    for (int32_t sprite : {int32_t{SPRITE_BOX}, int32_t{SPRITE_PRECISE}, int32_t{SPRITE_ROTATED}}) {
        t->SetSpriteIndex(sprite);
        for (bool precise : {false, true})
            for (int32_t target : {int32_t{1}, int32_t{TARGET_ALL}})
                for (const Case& c : cases) {
                    SCOPED_TRACE(testing::Message() << c.what << ", sprite " << sprite << ", precise " << precise
                                                    << ", target " << target);
                    const int32_t hit = Hit("collision_line", {Num(c.x1), Num(c.y1), Num(c.x2), Num(c.y2),
                                                               Num(target), Num(precise), Num(1)},
                                            self);
                    EXPECT_EQ(hit, c.meets ? t->m_id : -4);
                }
    }
}

namespace {

// The sprite module's line test over the checks' mask: the pixels of the
// segment, walked in whole steps along its longer axis.
bool WalkedMaskLine(const MaskPlacement& m, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    constexpr int32_t kFar = 1000000;  // no segment cut to a box reaches that far
    for (int32_t v : {x1, y1, x2, y2})
        if (v < -kFar || v > kFar) return false;
    const int64_t dx = int64_t{x2} - x1, dy = int64_t{y2} - y1;
    const int64_t n = std::max<int64_t>({std::llabs(dx), std::llabs(dy), 1});
    for (int64_t k = 0; k <= n; ++k)
        if (MaskPoint(m, static_cast<int32_t>(x1 + dx * k / n), static_cast<int32_t>(y1 + dy * k / n))) return true;
    return false;
}

}  // namespace

// A level line from infinity through a precise mask: cut at the box's left
// edge, its y became 0 times infinity over infinity, no number, and the mask
// was asked about a segment that was not level.
TEST_F(Check25Coll_LineEnds, ALevelLineFromInfinityMeetsThePreciseMaskItCrosses)
{
    const float inf = INFINITY;
    CInstance* self = Make(0, 500, 500);
    CInstance* t = Make(1, 100, 100);
    t->SetSpriteIndex(SPRITE_PRECISE);
    g_SpriteMaskTests.line = WalkedMaskLine;
    MaskPixel() = [](int32_t fx, int32_t fy) { return fx == 15 && fy == 12; };  // room pixel (107, 104)
    struct Case {
        const char* what;
        float x1, y1, x2, y2;
        bool meets;
    } cases[] = {
        {"from minus infinity", -inf, 104, 200, 104, true},
        {"to infinity", 0, 104, inf, 104, true},
        {"both ends infinite", -inf, 104, inf, 104, true},
        {"over a clear row", -inf, 103, inf, 103, false},
        {"finite", 0, 104, 200, 104, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(t->CollisionLine(c.x1, c.y1, c.x2, c.y2, true), c.meets);
        EXPECT_EQ(t->CollisionLine(c.x2, c.y2, c.x1, c.y1, true), c.meets);
        EXPECT_EQ(Hit("collision_line", {Num(c.x1), Num(c.y1), Num(c.x2), Num(c.y2), Num(1), Num(1), Num(1)}, self),
                  c.meets ? t->m_id : -4);
    }
}
