// Animation curves: channel evaluation for each interpolation type, the
// polyline's shape, and the curve table.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "animation/AnimCurve.h"

namespace {

// Fills the points directly and builds no polyline, so a test that reads the polyline calls
// Rebuild first, while Evaluate needs no such call.
std::shared_ptr<CAnimCurveChannel> MakeChannel(int32_t type, std::vector<std::pair<float, float>> pts,
                                               int32_t iterations = 16)
{
    auto ch = std::make_shared<CAnimCurveChannel>();
    ch->type = type;
    ch->iterations = iterations;
    for (auto [x, y] : pts) {
        auto p = std::make_shared<CCurvePoint>();
        p->posx = x;
        p->value = y;
        ch->points.push_back(p);
    }
    return ch;
}

// The curve table is global, so it is emptied on both sides of a test; the slot numbers 0 and 1
// expected below depend on that.
struct CurveTableTest : ::testing::Test {
    void SetUp() override { AnimCurve_FreeAll(); }
    void TearDown() override { AnimCurve_FreeAll(); }
};

}  // namespace

TEST(AnimCurveChannel, LinearChannelsFollowTheirPolyline)
{
    // In the fourth case the slope is 2 / 0.8 = 2.5, so x = 0 gives 1 - 0.2 * 2.5 = 0.5. In the
    // second, -3 gives 0 and not -30: x is held to 0..1 first. Where two points share x = 0.5, the
    // later one's value counts.
    struct Case {
        std::vector<std::pair<float, float>> points;
        float x, expected;
    } cases[] = {
        {{{0, 0}, {1, 10}}, 0.25f, 2.5f},
        {{{0, 0}, {1, 10}}, -3.0f, 0.0f},
        {{{0, 0}, {1, 10}}, 7.0f, 10.0f},
        {{{0.2f, 1}, {1, 3}}, 0.0f, 0.5f},  // the first segment extended
        {{{0, 0}, {0.5f, 4}, {0.5f, 8}, {1, 8}}, 0.5f, 8.0f},
        {{{0.4f, 7}}, 0.9f, 7.0f},  // one point: its value everywhere
        {{}, 0.5f, 0.0f},           // no point: 0
    };
    for (const Case& c : cases) {
        auto ch = MakeChannel(ANIMCURVE_LINEAR, c.points);
        EXPECT_FLOAT_EQ(ch->Evaluate(c.x), c.expected) << "x = " << c.x << ", " << c.points.size() << " points";
    }
}

TEST(AnimCurveChannel, BezierAndSmoothPolylinesHaveTheirSampleCounts)
{
    auto bezier = MakeChannel(ANIMCURVE_BEZIER, {{0, 0}, {1, 1}}, 16);
    bezier->Rebuild();
    // One segment at 16 iterations: 2 * 16 + 1 samples.
    EXPECT_EQ(bezier->polyline.size(), 33u);
    EXPECT_FLOAT_EQ(bezier->polyline.back().x, 1.0f);

    auto smooth = MakeChannel(ANIMCURVE_SMOOTH, {{0, 0}, {0.5f, 3}, {1, 1}}, 4);
    smooth->Rebuild();
    // Two segments of 4 samples plus the end point. The assertion stops the test here, since the
    // code below indexes the polyline and calls back().
    ASSERT_EQ(smooth->polyline.size(), 9u);
    for (size_t i = 1; i < smooth->polyline.size(); ++i)
        EXPECT_GE(smooth->polyline[i].x, smooth->polyline[i - 1].x) << i;
    // The first four samples belong to the first segment, so they stay between its end points, 0
    // and 0.5.
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_GE(smooth->polyline[i].x, 0.0f);
        EXPECT_LE(smooth->polyline[i].x, 0.5f);
    }
    EXPECT_FLOAT_EQ(smooth->polyline.back().x, 1.0f);
    EXPECT_FLOAT_EQ(smooth->polyline.back().y, 1.0f);

    // Equal values stay flat; negative values keep their range and offset.
    auto flat = MakeChannel(ANIMCURVE_SMOOTH, {{0, 4}, {0.3f, 4}, {1, 4}});
    // The value range is 0 here, so scaling by it must not divide by zero.
    for (float x : {0.0f, 0.2f, 0.6f, 1.0f}) EXPECT_NEAR(flat->Evaluate(x), 4.0f, 1e-5f) << x;
    auto negative = MakeChannel(ANIMCURVE_SMOOTH, {{0, -5}, {1, -3}});
    EXPECT_NEAR(negative->Evaluate(0.0f), -5.0f, 1e-5f);
    EXPECT_NEAR(negative->Evaluate(1.0f), -3.0f, 1e-5f);
}

TEST(AnimCurveChannel, TooFewPointsForASplineLeaveTheChannelEvaluable)
{
    for (int32_t type : {ANIMCURVE_SMOOTH, ANIMCURVE_BEZIER}) {
        auto one = MakeChannel(type, {{0.5f, 2}});
        // Unlike a linear channel, a spline with one point yields 0 even at that point's own x,
        // not its value 2.
        EXPECT_FLOAT_EQ(one->Evaluate(0.5f), 0.0f) << type;
        EXPECT_TRUE(one->polyline.empty());
    }
}

TEST(AnimCurveChannel, AMovedPointRebuildsThePolyline)
{
    auto ch = MakeChannel(ANIMCURVE_LINEAR, {{0, 0}, {1, 10}});
    // This first call builds the polyline, so a stale one would show below as 5 instead of 10.
    EXPECT_FLOAT_EQ(ch->Evaluate(0.5f), 5.0f);
    ch->points[1]->value = 20;
    // The change is reported on the point, not on the channel.
    ch->points[1]->MarkChanged();
    EXPECT_FLOAT_EQ(ch->Evaluate(0.5f), 10.0f);
    ch->type = ANIMCURVE_BEZIER;
    // The type is written straight to the field, so the old polyline has to be dropped by hand;
    // the next Evaluate builds the new one.
    ch->Invalidate();
    EXPECT_EQ(ch->polyline.size(), 0u);
    EXPECT_NEAR(ch->Evaluate(1.0f), 20.0f, 1e-4f);
}

TEST_F(CurveTableTest, SlotsAreReusedAndNamesMatchExactly)
{
    auto a = AnimCurve_Create();
    auto b = AnimCurve_Create();
    a->name = "Ease";
    a->hasName = true;
    // The name fields were set directly, so the table is told before any lookup by name.
    AnimCurve_NameChanged();
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(b->index, 1);
    EXPECT_EQ(AnimCurve_FindByName("Ease"), 0);
    EXPECT_EQ(AnimCurve_FindByName("ease"), -1);
    // The local pointer still owns the curve, so a.get() stays valid for the second call.
    AnimCurve_Destroy(a.get());
    AnimCurve_Destroy(a.get());  // a second destroy finds nothing and changes nothing
    // Counts live curves, not slots: b remains at index 1.
    EXPECT_EQ(AnimCurve_Count(), 1);
    EXPECT_FALSE(AnimCurve_Exists(0));
    EXPECT_EQ(AnimCurve_FindByName("Ease"), -1);
    auto c = AnimCurve_Create();
    // The freed slot 0 is filled before the table grows.
    EXPECT_EQ(c->index, 0);
    EXPECT_EQ(AnimCurve_Count(), 2);
    EXPECT_EQ(AnimCurve_GetName(1), nullptr);
}
