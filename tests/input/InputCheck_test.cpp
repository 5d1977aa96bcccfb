// Input faults seen from outside: window events fed through the window
// layer and the buffer recorder driven by its built-ins.
#include <string>

#include "InputTestSupport.h"

namespace {

using InputCheck = InputWindow;

SDL_Event Wheel(uint32_t window, int32_t y, int32_t x = 0)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window;
    e.wheel.x = x;
    e.wheel.y = y;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    return e;
}

// A wheel event reports only its direction, however far it turned in one go.
TEST_F(InputCheck, WheelDirectionHoldsForLargeTurns)
{
    struct Case {
        int32_t y;
        bool up, down;
    };
    const Case cases[] = {
        {1, true, false},      {-1, false, true},      {273, true, false},        {274, true, false},
        {-275, false, true},   {600, true, false},     {40000000, true, false},   {-40000000, false, true},
        {INT32_MAX, true, false}, {INT32_MIN, false, true}, {0, false, false},
    };
    for (const Case& c : cases) {
        Push(Wheel(WindowId(), c.y));
        Step();
        EXPECT_EQ(IO_WheelUp(0), c.up) << c.y;
        EXPECT_EQ(IO_WheelDown(0), c.down) << c.y;
    }
}

}  // namespace
