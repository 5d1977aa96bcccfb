// Outside checks of the pads and gestures: touches fed as the frame's held
// devices, built-ins called through the table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "GestureGame.h"

using namespace gesturetest;

namespace {

struct Check17PadGestures : GestureGame {};

TEST_F(Check17PadGestures, APinchWhoseFingersMeetGoesOnWhenTheySeparateAgain)
{
    const int32_t in = GESTURE_PINCH_IN + GESTURE_GLOBAL_OFFSET, out = GESTURE_PINCH_OUT + GESTURE_GLOBAL_OFFSET;
    Frame({{1, 100, 100}, {2, 300, 100}});
    // Device 2 comes all the way onto device 1, then goes back out.
    for (int32_t x : {280, 260, 200, 100}) Frame({{1, 100, 100}, {2, x, 100}});
    ASSERT_FALSE(Of(in).empty());
    EXPECT_EQ(Of(in).back()->values.at("relativescale"), 0);
    for (int32_t x : {150, 200}) Frame({{1, 100, 100}, {2, x, 100}});
    // The first frame apart has no finite scale from zero; the next one does.
    ASSERT_EQ(Of(out).size(), 1u);
    EXPECT_NEAR(Of(out)[0]->values.at("relativescale"), 2.0, 1e-4);
    // The pinch starts once device 2 has come more than 0.1 inch: 160 pixels apart.
    EXPECT_NEAR(Of(out)[0]->values.at("absolutescale"), 100.0 / 160.0, 1e-4);
    for (const GestureSeen& s : s_gesturesSeen)
        for (const auto& [key, value] : s.values) EXPECT_TRUE(std::isfinite(value)) << key;
}

TEST_F(Check17PadGestures, ARotateStartedOnFingersThatMeetTurnsFromWhereTheySeparate)
{
    // Device 2 circles device 1 at 100 pixels, 2 degrees a frame, until a
    // rotate is found; in the next frame it sits on device 1, then goes on.
    const auto at = [](int32_t degrees) {
        const double r = degrees * 3.14159265358979 / 180.0;
        return std::tuple<int32_t, int32_t, int32_t>{2, static_cast<int32_t>(std::lround(200 + 100 * std::sin(r))),
                                                     static_cast<int32_t>(std::lround(200 + 100 * std::cos(r)))};
    };
    const auto found = [] {
        return std::any_of(g_IO.gestures.list.begin(), g_IO.gestures.list.end(),
                           [](const CGesture* g) { return g->m_kind == GESTURE_KIND_ROTATE; });
    };
    int32_t d = 60;
    for (; d <= 140 && !found(); d += 2) Frame({{1, 200, 200}, at(d)});
    ASSERT_TRUE(found());
    Frame({{1, 200, 200}, {2, 200, 200}});
    for (int32_t i = 0; i < 5; ++i, d += 2) Frame({{1, 200, 200}, at(d)});
    const int32_t rotating = GESTURE_ROTATING + GESTURE_GLOBAL_OFFSET;
    ASSERT_FALSE(Of(rotating).empty());
    for (const GestureSeen* s : Of(rotating)) EXPECT_NEAR(s->values.at("relativeangle"), 2.0, 0.7);
}

}  // namespace
