// Animation curves as scripts use them: channels looked up by name and by
// index (through a curve struct or an asset reference), channels evaluated at
// and past their ends for each interpolation type, and curves assembled at
// run time from structs, with the writes that must be refused.
#include <gtest/gtest.h>

#include "SeqDataCheck.h"
#include "core/GC.h"
#include "core/Struct.h"

namespace timecheck_curve {

using ds_test::V;

// Passed to V::Ref together with a table slot, so that the lookups below get an asset reference
// instead of a plain number.
constexpr uint32_t kAnimCurveRef = 0x100000C;

struct TimeCheckCurveTest : seqdatacheck::SeqDataCheckTest {
    static double Eval(const V& channel, double x) { return Call("animcurve_channel_evaluate", {channel, x}).Num(); }
    // The table slot of the most recently made curve.
    static int32_t LastSlot()
    {
        // Keeps the highest occupied slot of the first 16, or -1 when all are empty. That is the
        // newest curve only while it sits above every other live one and below slot 16.
        int32_t slot = -1;
        for (int32_t i = 0; i < 16; ++i)
            if (AnimCurve_Get(i)) slot = i;
        return slot;
    }
};

// The wanted values pin two rules for x. It is held to 0..1 first: the rising line gives 0 at -3,
// not -30, and 10 at 7, not 70. Inside that range a line reaches past its first point: from (0.2,
// 1) to (1, 3) the slope is 2.5, so x = 0 gives 1 - 0.2 * 2.5 = 0.5. Where two points share a
// posx, the later one's value counts.
TEST_F(TimeCheckCurveTest, ChannelsEvaluateAtAndPastTheirEndsForEachType)
{
    using Points = std::vector<std::pair<double, double>>;
    const Points rising{{0, 0}, {1, 10}};
    // Both ends lie below zero, so a result cut off at zero would show.
    const Points negative{{0, -5}, {1, -3}};
    // Equal values at uneven distances: a smooth curve through them may not swing away from 7
    // between the points.
    const Points flat{{0, 7}, {0.3, 7}, {1, 7}};
    struct Case {
        int32_t type;
        Points points;
        double x, want;
    } cases[] = {
        {ANIMCURVE_LINEAR, rising, 0.25, 2.5},
        {ANIMCURVE_LINEAR, rising, -3, 0},
        {ANIMCURVE_LINEAR, rising, 7, 10},
        {ANIMCURVE_LINEAR, {{0.2, 1}, {1, 3}}, 0, 0.5},  // the first segment extended
        {ANIMCURVE_LINEAR, {{0, 0}, {0.5, 4}, {0.5, 8}, {1, 8}}, 0.5, 8},
        {7, rising, 0.25, 2.5},  // an unknown type is built as linear
        {ANIMCURVE_SMOOTH, rising, 0, 0},
        {ANIMCURVE_SMOOTH, rising, 1, 10},
        {ANIMCURVE_SMOOTH, rising, 5, 10},
        {ANIMCURVE_SMOOTH, rising, -5, 0},
        {ANIMCURVE_SMOOTH, flat, 0.6, 7},
        {ANIMCURVE_SMOOTH, negative, 0, -5},
        {ANIMCURVE_SMOOTH, negative, 1, -3},
        {ANIMCURVE_BEZIER, rising, 0, 0},
        {ANIMCURVE_BEZIER, rising, 1, 10},
        {ANIMCURVE_BEZIER, rising, 3, 10},
        {ANIMCURVE_BEZIER, rising, -3, 0},
    };
    for (const Case& c : cases) {
        // Each row builds its own curve, so no row sees a polyline left by another.
        V channel = Get(Curve(c.points, c.type), "channels", 0);
        EXPECT_NEAR(Eval(channel, c.x), c.want, 1e-5) << "type " << c.type << " at " << c.x;
    }
}

// A channel follows its points through every kind of change a script makes.
TEST_F(TimeCheckCurveTest, AChannelFollowsItsPointsTypeAndIterations)
{
    V channel = Call("animcurve_channel_new");
    EXPECT_EQ(Get(channel, "type").Num(), 0);
    EXPECT_EQ(Get(channel, "iterations").Num(), 16);
    V p0 = Call("animcurve_point_new");
    V p1 = Call("animcurve_point_new");
    Set(p1, "posx", 1);
    Set(p1, "value", 4);
    Set(channel, "points", Array({p0, p1}));
    // p0 was never written and counts as (0, 0), so halfway to (1, 4) is 2.
    EXPECT_NEAR(Eval(channel, 0.5), 2, 1e-6);
    // The point is written after the channel took it; a polyline kept from the last evaluation
    // would still answer 2 here instead of 4.
    Set(p1, "value", 8);
    EXPECT_NEAR(Eval(channel, 0.5), 4, 1e-6);
    Set(channel, "type", ANIMCURVE_BEZIER);
    // Checked at an end point, where the curve meets the point's value whatever its shape in
    // between.
    EXPECT_NEAR(Eval(channel, 1), 8, 1e-6);
    Set(p1, "value", 6);
    EXPECT_NEAR(Eval(channel, 1), 6, 1e-6);
    Set(channel, "type", ANIMCURVE_SMOOTH);
    Set(p0, "value", 2);
    EXPECT_NEAR(Eval(channel, 0), 2, 1e-6);
    EXPECT_NEAR(Eval(channel, 1), 6, 1e-6);
}

TEST_F(TimeCheckCurveTest, ChannelsAreFoundByNameAndIndexAndBadWritesChangeNothing)
{
    V curve = Call("animcurve_create");
    // Read before anything else can make a curve, since the helper only finds the newest one.
    const int32_t slot = LastSlot();
    V x = Call("animcurve_channel_new");
    V y = Call("animcurve_channel_new");
    Set(x, "name", "x");
    Set(y, "name", "y");
    Set(curve, "channels", Array({x, y}));
    Set(curve, "name", "made");
    EXPECT_EQ(AnimCurve_FindByName("made"), slot);
    EXPECT_EQ(AnimCurve_FindByName("MADE"), -1);

    // The curve as its struct, its slot or an asset reference.
    for (const V& c : {curve, V(slot), V::Ref(kAnimCurveRef, slot)}) {
        // Comparing object pointers shows that a lookup hands back the very struct that was
        // assigned, not a new one around the same channel.
        EXPECT_EQ(Call("animcurve_get_channel", {c, "y"}).v.pObj, y.v.pObj);
        EXPECT_EQ(Call("animcurve_get_channel", {c, 0}).v.pObj, x.v.pObj);
        EXPECT_EQ(Call("animcurve_get_channel_index", {c, "y"}).Num(), 1);
    }
    // A name that is not found quietly gives -1, while an index out of range, in the first row
    // below, is an error.
    EXPECT_EQ(ReportOf([&] { EXPECT_EQ(Call("animcurve_get_channel", {curve, "z"}).Num(), -1); }), "");

    const struct {
        std::function<void()> call;
        const char* report;
    } refused[] = {
        {[&] {
             Call("animcurve_get_channel", {curve, 2});
         },
         "animcurve_get_channel() - specified channel index out of range"},
        {[&] {
             Call("animcurve_get_channel", {x, 0});
         },
         "animcurve_get_channel() - invalid object specified as curve object (either null or wrong type)"},
        {[&] {
             Call("animcurve_get_channel_index", {curve, 3});
         },
         "animcurve_get_channel_index() - channel name must be a string"},
        {[&] {
             Call("animcurve_get_channel_index", {V(77), "x"});
         },
         "animcurve_get_channel_index() - specified curve not valid"},
        {[&] {
             Call("animcurve_channel_evaluate", {curve, 0.5});
         },
         "animcurvechannel_evaluate() - first parameter is not valid animation curve channel"},
        {[&] {
             // The first entry is valid and only the second is not: the write must fail as a
             // whole, or the curve would be left with one channel instead of two.
             Set(curve, "channels", Array({x, V(3)}));
         },
         "Entry 1 in array passed to channels property is not an animation curve channel"},
        {[&] {
             // A struct, but not a channel: being an object is not enough to be accepted.
             V plain;
             JS_NewObject(&plain.v);
             Set(curve, "channels", Array({plain}));
         },
         "Entry 0 in array passed to channels property is not an animation curve channel"},
        {[&] { Set(x, "points", Array({y})); }, "Entry 0 in array passed to points property is not a point"},
        {[&] { Set(curve, "channels", Array({x}), 0); },
         "Can't currently set an individual element of the channels property"},
        {[&] { Set(x, "points", Array({}), 0); }, "Can't currently set an individual element of the points property"},
        {[&] { Get(curve, "channels", 5); }, "Trying to access entry 5 in an array with 2 elements"},
        {[&] { Get(x, "name", 0); }, "trying to index a property which is not an array"},
        {[&] { Set(x, "type", 1, 0); }, "trying to index a property which is not an array"},
        {[&] { Set(curve, "channels", V(5)); }, ""},  // not an array: ignored
    };
    // All rows share one curve and its channels, so the checks after the loop cover every refused
    // write at once.
    for (const auto& r : refused) EXPECT_EQ(ReportOf(r.call), r.report);
    EXPECT_EQ(Numbers(Get(curve, "channels")).size(), 2u);
    EXPECT_EQ(Get(Call("animcurve_get_channel", {curve, 0}), "name").Text(), "x");
    EXPECT_EQ(Get(x, "type").Num(), 0);
    EXPECT_EQ(Numbers(Get(x, "points")).size(), 0u);
}

// Channels and points are shared objects: a list may name one twice, and
// they live on in the curve when the script's structs are collected, and in
// the script's struct when the curve leaves the table.
TEST_F(TimeCheckCurveTest, SharedChannelsAndPointsOutliveTheirStructs)
{
    V curve = Call("animcurve_create");
    {
        V channel = Call("animcurve_channel_new");
        Set(channel, "name", "only");
        V p = Call("animcurve_point_new");
        Set(p, "posx", 0.5);
        Set(p, "value", 3);
        V q = Call("animcurve_point_new");
        Set(q, "posx", 1);
        Set(q, "value", 5);
        // The points are out of order as well as repeated: posx runs 0.5, 1, 0.5.
        Set(channel, "points", Array({p, q, p}));
        Set(curve, "channels", Array({channel, channel}));
    }
    GC_AddRoot(curve.v.pObj);  // as a script variable holds it
    GC_Collect();
    GC_Collect();
    V channel = Call("animcurve_get_channel", {curve, "only"});
    ASSERT_EQ(channel.Kind(), static_cast<uint32_t>(VALUE_STRUCT));
    // Rooted before the curve is destroyed, so that the channel no longer depends on the curve to
    // survive the next collection.
    GC_AddRoot(channel.v.pObj);
    EXPECT_EQ(Numbers(Get(channel, "points")).size(), 3u);
    EXPECT_EQ(Call("animcurve_get_channel", {curve, 1}).v.pObj, channel.v.pObj);
    // Halfway between (0.5, 3) and (1, 5), so 4; the repeated point does not disturb it.
    EXPECT_NEAR(Eval(channel, 0.75), 4, 1e-6);

    Call("animcurve_destroy", {curve});
    GC_Collect();
    // The curve's struct is still rooted here, so it can be passed on although its curve has left
    // the table.
    EXPECT_EQ(Call("animcurve_exists", {curve}).Num(), 0);
    EXPECT_NEAR(Eval(channel, 0.75), 4, 1e-6);
    GC_RemoveRoot(channel.v.pObj);
    GC_RemoveRoot(curve.v.pObj);
}

}  // namespace timecheck_curve
