// Outside checks of the pads and gestures: touches fed as the frame's held
// devices, built-ins called through the table.
#include <gtest/gtest.h>

#include <cmath>

#include "GestureGame.h"

using namespace gesturetest;

namespace {

struct Audit17PadGestures : GestureGame {};

TEST_F(Audit17PadGestures, APinchWhoseFingersMeetGoesOnWhenTheyPartAgain)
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

}  // namespace
