// collision_line with an end at infinity, searched in the collision tree: the
// segment was taken as its left end and an extent, and the other end came
// back as infinity minus infinity, no number, so a segment running upright
// to infinity (or through the whole plane) met no instance.
#include <cmath>

#include "ObjCheckBoxes.h"
#include "TestValues.h"

using namespace objcheck;
using namespace objtest;
using testval::Num;

namespace {

struct Audit25Coll_LineEnds : BoxGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadBoxGame({ObjectDef{"asker"}, ObjectDef{"target"}}));
    }
};

}  // namespace

TEST_F(Audit25Coll_LineEnds, SegmentsToInfinityMeetWhatTheyCross)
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
