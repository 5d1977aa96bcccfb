// A place asked for while full screen is asked for but has not come: the
// window is still a window, and when full screen is taken back before it
// comes, it stands where the game put it.
#include <gtest/gtest.h>

#include <utility>

#include "TestValues.h"
#include "WindowDisplayTest.h"
#include "render/Render_State.h"
#include "sys/window/SysWindow.h"
#include "window/Graphics_Window.h"

namespace Ck41Win {

using testval::Num;

class Ck41WinPlaceOnTheWay : public WindowDisplayTest {
protected:
    static void RunCountdown()
    {
        for (int32_t frames = 0; DisplayChangeCountdown > 0 && frames < 30; ++frames)
            Window_StepDisplayChange();
    }
    static std::pair<double, double> Place()
    {
        return {CallBuiltinResult("window_get_x", {}), CallBuiltinResult("window_get_y", {})};
    }
    static void Fullscreen(bool on) { CallBuiltin("window_set_fullscreen", {Num(on ? 1 : 0)}); }
};

TEST_F(Ck41WinPlaceOnTheWay, PlaceAskedForBeforeFullScreenIsTakenBackHolds)
{
    CallBuiltin("window_set_position", {Num(40), Num(30)});
    ASSERT_EQ(Place(), std::make_pair(40.0, 30.0));

    Fullscreen(true);
    CallBuiltin("window_set_position", {Num(70), Num(50)});
    Fullscreen(false);
    RunCountdown();
    EXPECT_FALSE(SysWindow_IsFullscreen());
    EXPECT_EQ(Place(), std::make_pair(70.0, 50.0));

    Fullscreen(true);
    CallBuiltin("window_set_rectangle", {Num(90), Num(60), Num(200), Num(100)});
    Fullscreen(false);
    RunCountdown();
    EXPECT_EQ(Place(), std::make_pair(90.0, 60.0));
    EXPECT_EQ(CallBuiltinResult("window_get_width", {}), 200);
    EXPECT_EQ(CallBuiltinResult("window_get_height", {}), 100);

    // In full screen itself a place is still no request.
    Fullscreen(true);
    RunCountdown();
    ASSERT_TRUE(SysWindow_IsFullscreen());
    const auto full = Place();
    CallBuiltin("window_set_position", {Num(full.first + 13), Num(full.second + 7)});
    EXPECT_EQ(Place(), full);
    Fullscreen(false);
    RunCountdown();
}

}  // namespace Ck41Win
