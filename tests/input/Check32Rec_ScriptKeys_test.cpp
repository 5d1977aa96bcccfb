// Keys a script synthesises with keyboard_key_press and keyboard_key_release,
// the extra mouse buttons and the wheel, and a recording that plays back the
// random numbers the game drew, as a game sees them through the built-ins.
#include <cstdint>
#include <vector>

#include "Builtins.h"
#include "RecorderFolderTest.h"
#include "TestValues.h"
#include "input/IO_Recorder.h"
#include "input/IO_State.h"
#include "platform/Random.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kCheck32RecShift = 0x10, kCheck32RecControl = 0x11, kCheck32RecAlt = 0x12;

struct Check32RecScriptKeys : RecorderFolderTest {
    Check32RecScriptKeys() : RecorderFolderTest("ostrel_check32rec_") {}
    static double Held(int32_t key) { return Call("keyboard_check", {Num(key)}); }
};

// A synthesised modifier is held both as the generic key and as its side key,
// and nothing else; its release leaves no key held.
TEST_F(Check32RecScriptKeys, ModifiersPressedByTheScriptHoldTheirGenericAndSideKeys)
{
    struct Case {
        int32_t pressed, generic, side;
    };
    const Case cases[] = {
        {kCheck32RecShift, kCheck32RecShift, 0xA0},
        {0xA0, kCheck32RecShift, 0xA0},
        {0xA1, kCheck32RecShift, 0xA1},
        {kCheck32RecControl, kCheck32RecControl, 0xA2},
        {0xA2, kCheck32RecControl, 0xA2},
        {0xA3, kCheck32RecControl, 0xA3},
        {kCheck32RecAlt, kCheck32RecAlt, 0xA4},
        {0xA4, kCheck32RecAlt, 0xA4},
        {0xA5, kCheck32RecAlt, 0xA5},
    };
    const int32_t modifiers[] = {kCheck32RecShift, 0xA0, 0xA1, kCheck32RecControl, 0xA2, 0xA3,
                                 kCheck32RecAlt,   0xA4, 0xA5};
    for (const Case& c : cases) {
        Call("keyboard_key_press", {Num(c.pressed)});
        Step();
        EXPECT_EQ(Call("keyboard_check_pressed", {Num(c.pressed)}), 1) << c.pressed;
        for (int32_t key : modifiers)
            EXPECT_EQ(Held(key), key == c.generic || key == c.side ? 1 : 0)
                << "pressed " << c.pressed << ", key " << key;
        Call("keyboard_key_release", {Num(c.pressed)});
        Step();
        EXPECT_EQ(Call("keyboard_check_released", {Num(c.pressed)}), 1) << c.pressed;
        EXPECT_EQ(Held(1), 0) << c.pressed;
        Step();
    }
}

// Codes no key has are refused quietly; pressed and released by the script
// in one frame, a key shows both edges and is not held.
TEST_F(Check32RecScriptKeys, BadCodesPressNothingAndAPressWithItsReleaseShowsBothEdges)
{
    for (double code : {-5.0, 0.0, 300.0, 1e12, -1e12}) Call("keyboard_key_press", {Num(code)});
    Step();
    EXPECT_EQ(Held(1), 0);
    EXPECT_EQ(Held(0), 1);

    Call("keyboard_key_press", {Num('B')});
    Call("keyboard_key_release", {Num('B')});
    Step();
    EXPECT_EQ(Call("keyboard_check_pressed", {Num('B')}), 1);
    EXPECT_EQ(Call("keyboard_check_released", {Num('B')}), 1);
    EXPECT_EQ(Held('B'), 0);
}

// The random numbers drawn after a recording starts come again, frame by
// frame with the keys, after its playback is loaded under another seed.
TEST_F(Check32RecScriptKeys, APlaybackDrawsTheRandomNumbersOfTheRecording)
{
    Random_SetSeed(1234);
    Call("vtk_record_input_playback", {Num(IORECORDER_MOUSE | IORECORDER_KEYBOARD)});
    std::vector<double> recorded;
    for (int32_t frame = 0; frame < 4; ++frame) {
        if (frame == 1) Call("keyboard_key_press", {Num('F')});
        if (frame == 2) Call("keyboard_key_release", {Num('F')});
        Step();
        recorded.push_back(static_cast<double>(Random_Next()));
        recorded.push_back(Held('F'));
    }
    Call("vtk_save_input_playback", {Str("random.bin")});

    Random_SetSeed(99);
    Input_ResetAll();
    Call("vtk_input_playback", {Str("random.bin")});
    std::vector<double> played;
    for (int32_t frame = 0; frame < 4; ++frame) {
        Step();
        played.push_back(static_cast<double>(Random_Next()));
        played.push_back(Held('F'));
    }
    EXPECT_EQ(played, recorded);
    Step();
    EXPECT_FALSE(IORecorder_IsPlaying());
    EXPECT_EQ(Held(1), 0);
}

// The extra buttons through the window: each is a button of its own for the
// checks, counts for "any button" and not for "no button", and is the last
// button; the wheel gives one edge a step in its direction.
TEST_F(Check32RecScriptKeys, ExtraButtonsAndTheWheelThroughTheWindow)
{
    struct Case {
        uint8_t sdlButton;
        int32_t button;
    };
    for (const Case c : {Case{SDL_BUTTON_X1, 4}, Case{SDL_BUTTON_X2, 5}}) {
        Push(Button(true, c.sdlButton, 10, 10));
        Step();
        for (int32_t b = 1; b <= 5; ++b)
            EXPECT_EQ(Call("mouse_check_button", {Num(b)}), b == c.button ? 1 : 0) << c.button << " " << b;
        EXPECT_EQ(Call("mouse_check_button_pressed", {Num(c.button)}), 1) << c.button;
        EXPECT_EQ(Call("mouse_check_button", {Num(-1)}), 1) << c.button;
        EXPECT_EQ(Call("mouse_check_button", {Num(0)}), 0) << c.button;
        EXPECT_EQ(Call("mouse_check_button", {Num(6)}), 0) << c.button;
        EXPECT_EQ(IO_GetLastMouseButton(0), c.button);
        EXPECT_EQ(IO_GetMouseButton(0), c.button);
        Push(Button(false, c.sdlButton, 10, 10));
        Step();
        EXPECT_EQ(Call("mouse_check_button_released", {Num(c.button)}), 1) << c.button;
        EXPECT_EQ(Call("mouse_check_button_released", {Num(-1)}), 1) << c.button;
        EXPECT_EQ(Call("mouse_check_button", {Num(0)}), 1) << c.button;
        EXPECT_EQ(IO_GetLastMouseButton(0), c.button);
        EXPECT_EQ(IO_GetMouseButton(0), 0);
    }

    for (const int32_t turn : {1, -1, 0}) {
        SDL_Event wheel{};
        wheel.type = SDL_MOUSEWHEEL;
        wheel.wheel.windowID = WindowId();
        wheel.wheel.y = turn;
        Push(wheel);
        Step();
        EXPECT_EQ(Call("mouse_wheel_up"), turn > 0 ? 1 : 0) << turn;
        EXPECT_EQ(Call("mouse_wheel_down"), turn < 0 ? 1 : 0) << turn;
        Step();
        EXPECT_EQ(Call("mouse_wheel_up") + Call("mouse_wheel_down"), 0) << turn;
    }
}

}  // namespace
