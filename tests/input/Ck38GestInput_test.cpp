// The frame state seen through the built-ins after window events: several
// edges of one button or wheel between two steps, and the device checks and
// positions for devices past the table.
#include <string>
#include <vector>

#include "InputTestSupport.h"
#include "TestValues.h"

namespace Ck38Gest {

using testval::Num;

struct Ck38GestInput : InputBuiltinsWindow {
    // A built-in's number, or -1 for anything else (undefined).
    static double Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : -1.0;
        RValue_Release(&r);
        return v;
    }
    static SDL_Event Wheel(int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = WindowId();
        e.wheel.y = y;
        e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
        return e;
    }
    // held, pressed, released of the left button of device d, as "101".
    static std::string Left(int32_t d)
    {
        std::string s;
        for (const char* f :
             {"device_mouse_check_button", "device_mouse_check_button_pressed", "device_mouse_check_button_released"})
            s += Call(f, {Num(d), Num(1)}) == 1.0 ? '1' : '0';
        return s;
    }
};

// Between two steps a button that goes down, up and down again is held,
// pressed and released in the next frame; one that goes up, down and up again
// only released (its press is taken back by the up after it). Turns of the
// wheel both ways in one frame give each flag once, and the next frame none.
TEST_F(Ck38GestInput, SeveralEdgesOfOneButtonOrWheelBetweenTwoSteps)
{
    Push(Button(true, SDL_BUTTON_LEFT, 10, 10));
    Push(Button(false, SDL_BUTTON_LEFT, 10, 10));
    Push(Button(true, SDL_BUTTON_LEFT, 10, 10));
    Step();
    EXPECT_EQ(Left(0), "111");
    EXPECT_EQ(IO_GetMouseButton(0), 1);
    Push(Button(false, SDL_BUTTON_LEFT, 10, 10));
    Push(Button(true, SDL_BUTTON_LEFT, 10, 10));
    Push(Button(false, SDL_BUTTON_LEFT, 10, 10));
    Step();
    EXPECT_EQ(Left(0), "001");
    EXPECT_EQ(IO_GetMouseButton(0), 0);
    EXPECT_EQ(IO_GetLastMouseButton(0), 1);
    Step();
    EXPECT_EQ(Left(0), "000");

    for (int y : {1, 3, -2, 1}) Push(Wheel(y));
    Step();
    EXPECT_EQ(Call("mouse_wheel_up"), 1.0);
    EXPECT_EQ(Call("mouse_wheel_down"), 1.0);
    Push(Wheel(0));
    Step();
    EXPECT_EQ(Call("mouse_wheel_up"), 0.0);
    EXPECT_EQ(Call("mouse_wheel_down"), 0.0);
}

// The mouse and two fingers held: devices 0-2 report their button and place,
// every device past 9 (and below 0) none, whatever the button asked for.
TEST_F(Ck38GestInput, DevicesPastTheTableReadAsNothing)
{
    Push(Motion(40, 30));
    Push(Button(true, SDL_BUTTON_LEFT, 40, 30));
    Push(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
    Push(Finger(SDL_FINGERDOWN, 8, 0.25f, 0.75f));
    Step();
    std::string held;
    for (int32_t d = -1; d <= 11; ++d) held += Call("device_mouse_check_button", {Num(d), Num(-1)}) == 1.0 ? '1' : '0';
    // The window layer puts the first finger into slot 1 (slot 0 is the mouse's).
    EXPECT_EQ(held, "0111000000000");
    EXPECT_EQ(Left(1), "110");
    EXPECT_EQ(Call("device_mouse_raw_x", {Num(0)}), 40.0);
    EXPECT_EQ(Call("device_mouse_raw_x", {Num(1)}), 160.0);
    EXPECT_EQ(Call("device_mouse_raw_y", {Num(2)}), 180.0);
    for (double d : {-1.0, 10.0, 11.0, 4294967297.0}) {
        EXPECT_EQ(Call("device_mouse_check_button", {Num(d), Num(0)}), 0.0) << d;
        EXPECT_EQ(Call("device_mouse_check_button_released", {Num(d), Num(-1)}), 0.0) << d;
        EXPECT_EQ(Call("device_mouse_raw_x", {Num(d)}), 0.0) << d;
        EXPECT_EQ(Call("device_mouse_x", {Num(d)}), 0.0) << d;
        EXPECT_EQ(Call("device_mouse_x_to_gui", {Num(d)}), -1.0) << d;
    }

    // Both fingers lifted and put down again between two steps: their devices
    // see no edge at all; the mouse's click in the same frame is only released.
    Push(Finger(SDL_FINGERUP, 7, 0.5f, 0.5f));
    Push(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
    Push(Button(false, SDL_BUTTON_LEFT, 40, 30));
    Step();
    EXPECT_EQ(Left(0), "001");
    EXPECT_EQ(Left(1), "100");
}

}  // namespace Ck38Gest
