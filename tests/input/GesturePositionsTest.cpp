// Where gesture maps put a finger once the view the gesture started under
// has gone (hidden, or a room without it): the room's own mapping, not 0.
#include <gtest/gtest.h>

#include "GestureGame.h"
#include "input/IO_GestureTypes.h"
#include "input/IO_Mapping.h"
#include "window/Graphics_WindowState.h"
#include "window/Input_WindowMapping.h"

using namespace gesturetest;

namespace {

constexpr int32_t kView = 1;

// View 1 covers the window's left 400 pixels and shows the room from x 1000;
// without views the room maps one to one, 5 pixels down.
struct Check24Pad_GesturePositions : GestureGame {
    void SetUp() override
    {
        GestureGame::SetUp();
        WindowState_ResetState();
        // Legacy views: the view rectangle over its port, no camera.
        cameras = g_ViewCameraHooks;
        g_ViewCameraHooks = ViewCameraHooks{};
        CViewEntry& v = g_GR_Window.views.table[kView];
        v.visible = true;
        v.viewX = 1000;
        v.viewW = v.viewH = v.portW = v.portH = 400;
        g_GR_Window.views.visibleCount = 1;
        g_IOMappingHooks.windowToView = Input_WindowToViewCoords;
        g_IOMappingHooks.viewAtPoint = [](int32_t wx, int32_t wy) {
            return g_GR_Window.views.table[kView].visible && wx < 400 && wy < 400 ? kView : -1;
        };
        g_IOMappingHooks.windowToRoom = [](int32_t wx, int32_t wy, int32_t* rx, int32_t* ry) {
            *rx = wx;
            *ry = wy + 5;
        };
    }
    void TearDown() override
    {
        g_ViewCameraHooks = cameras;
        WindowState_ResetState();
        GestureGame::TearDown();
    }
    ViewCameraHooks cameras;
};

TEST_F(Check24Pad_GesturePositions, ADragWhoseViewGoesReadsThroughTheRoom)
{
    for (int32_t i = 0; i < 12; ++i) Frame({{0, 100, 100}});
    Frame({{0, 120, 100}});
    g_GR_Window.views.table[kView].visible = false;
    Frame({{0, 140, 100}});
    Frame({});
    const auto drags = Of(GESTURE_DRAGGING);
    ASSERT_EQ(drags.size(), 2u);
    // Through the view while it is there.
    EXPECT_EQ(drags[0]->values.at("posX"), 1120);
    EXPECT_EQ(drags[0]->values.at("posY"), 100);
    // Gone: the room's mapping of the finger, its start and the step.
    EXPECT_EQ(drags[1]->values.at("posX"), 140);
    EXPECT_EQ(drags[1]->values.at("posY"), 105);
    EXPECT_EQ(drags[1]->values.at("viewstartposX"), 100);
    EXPECT_EQ(drags[1]->values.at("diffX"), 20);
    const auto ends = Of(GESTURE_DRAG_END);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0]->values.at("posX"), 140);
}

// The two-finger maps take the same rule for both fingers and the midpoint.
TEST_F(Check24Pad_GesturePositions, APinchWhoseViewGoesReadsThroughTheRoom)
{
    Frame({{1, 100, 100}, {2, 300, 100}});
    for (int32_t x : {290, 280, 270}) Frame({{1, 100, 100}, {2, x, 100}});
    g_GR_Window.views.table[kView].visible = false;
    Frame({{1, 100, 100}, {2, 250, 100}});
    const auto pinches = Of(GESTURE_PINCH_IN + GESTURE_GLOBAL_OFFSET);
    ASSERT_FALSE(pinches.empty());
    const auto& v = pinches.back()->values;
    EXPECT_EQ(v.at("posX1"), 100);
    EXPECT_EQ(v.at("posY1"), 105);
    EXPECT_EQ(v.at("posX2"), 250);
    EXPECT_EQ(v.at("midpointY"), 105);
}

}  // namespace
