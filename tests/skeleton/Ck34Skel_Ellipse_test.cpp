// collision_ellipse on a skeletal instance that is scaled, mirrored or
// turned: an ellipse at the middle of its bounding box meets it, as a point
// there does, and one beside the box meets nothing.
#include <gtest/gtest.h>

#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "TestValues.h"
#include "core/Conversions.h"
#include "objects/Geometry.h"

using namespace objtest;

namespace {

// Puts one skeletal instance through eight scale and angle settings and asks the collision
// built-ins about it after each. The query coordinates are worked out from the bounding box just
// computed, so the cases need no expected positions of their own.
TPageEntry g_Ck34SkelEllipsePage{};

using Ck34SkelEllipse = skelgame::OneObjectSkeletonTest;

constexpr double kCk34SkelNoone = -4;

}  // namespace

TEST_F(Ck34SkelEllipse, AnEllipseInsideTheBoxOfATransformedSkeletonMeetsIt)
{
    CInstance* s = Create(0, 100, 50);
    s->SetSpriteIndex(SkelFixture_AddSprite(kSkelFixtureJson, &g_Ck34SkelEllipsePage));
    s->m_imageSpeed = 0;
    const struct {
        float xscale, yscale, angle;
    } cases[] = {{1, 1, 0}, {2, 2, 0}, {-1, 1, 0}, {1, -1, 0}, {1, 1, 1}, {1, 1, 90}, {1, 1, 180}, {1.5f, 0.5f, 30}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xscale << " " << c.yscale << " " << c.angle);
        s->m_imageXScale = c.xscale;
        s->m_imageYScale = c.yscale;
        s->m_imageAngle = c.angle;
        // The box fields are read right below, so they must be recomputed after the scale and
        // angle are written, or they would describe the previous case.
        Compute_BoundingBox(s, false);
        const double cx = (s->m_bboxLeft + s->m_bboxRight) / 2, cy = (s->m_bboxTop + s->m_bboxBottom) / 2;
        // The last argument, notme, is 0 because the caller s is itself the instance to be found.
        const auto ellipse = [this, s](double x1, double y1, double x2, double y2) {
            return Number("collision_ellipse",
                          {testval::Num(x1), testval::Num(y1), testval::Num(x2), testval::Num(y2), testval::Num(0),
                           testval::Num(1), testval::Num(0)},
                          s);
        };
        const double self = double(s->m_id);
        // If a point misses here, the ellipse results say nothing, so the test stops at this case.
        ASSERT_EQ(Number("collision_point",
                         {testval::Num(cx), testval::Num(cy), testval::Num(0), testval::Num(1), testval::Num(0)}, s),
                  self);
        EXPECT_EQ(ellipse(cx - 2, cy - 2, cx + 2, cy + 2), self);
        EXPECT_EQ(ellipse(s->m_bboxRight + 3, cy - 2, s->m_bboxRight + 7, cy + 2), kCk34SkelNoone);
    }
}
