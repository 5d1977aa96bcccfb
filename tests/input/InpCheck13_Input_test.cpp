// Input faults found from outside through the built-ins game code calls, the
// events driven into the window layer and one input step per frame.
#include <string>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "core/Code_Function.h"

namespace {

using testval::Num;

constexpr int32_t kInpCheck13Shift = 0x10, kInpCheck13LeftShift = 0xA0;

struct InpCheck13Input : InputWindow {
    void SetUp() override
    {
        InputWindow::SetUp();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        Function_AddArea(BUILTIN_AREA_ZABRO);
    }
    void TearDown() override
    {
        Function_Free();
        InputWindow::TearDown();
    }
    static double InpCheck13_Call(const char* name, double arg) { return CallBuiltin(name, {Num(arg)}).val; }
    static double InpCheck13_Call(const char* name) { return CallBuiltin(name, {}).val; }
};

// The physical left Shift stays down while the generic Shift is no longer
// held for the game (keyboard_clear of it, io_clear, or a map that sends
// Shift elsewhere): the side key is not held, and it is not released every
// frame either, which would run its key-release event each step.
TEST_F(InpCheck13Input, AHeldSideShiftTheGameNoLongerSeesIsNotReleasedEachFrame)
{
    struct Case {
        const char* what;
        void (*drop)();
    };
    const Case cases[] = {
        {"keyboard_clear(vk_shift)", [] { InpCheck13_Call("keyboard_clear", kInpCheck13Shift); }},
        {"io_clear()", [] { InpCheck13_Call("io_clear"); }},
        {"keyboard_set_map(vk_shift, 300) before the press", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Input_ResetAll();
        if (!c.drop) CallBuiltin("keyboard_set_map", {Num(kInpCheck13Shift), Num(300)});
        Push(Key(true, SDL_SCANCODE_LSHIFT));
        Step();
        if (c.drop) {
            ASSERT_EQ(InpCheck13_Call("keyboard_check", kInpCheck13LeftShift), 1.0);
            c.drop();
            Step();
        }
        for (int32_t frame = 0; frame < 3; ++frame) {
            Step();
            EXPECT_EQ(InpCheck13_Call("keyboard_check", kInpCheck13LeftShift), 0.0) << "frame " << frame;
            EXPECT_EQ(InpCheck13_Call("keyboard_check_released", kInpCheck13LeftShift), 0.0) << "frame " << frame;
            EXPECT_EQ(InpCheck13_Call("keyboard_check_released", 1), 0.0) << "frame " << frame;
        }
        // A real release later is no edge either: the game never saw it held.
        Push(Key(false, SDL_SCANCODE_LSHIFT));
        Step();
        EXPECT_EQ(InpCheck13_Call("keyboard_check_released", kInpCheck13LeftShift), 0.0);
        CallBuiltin("keyboard_unset_map", {});
    }
}

// A key the map sends to a side Shift key arrives under that code, as a key
// mapped to any other code does (the left Control key, say): held, pressed
// and released with the key, also when tapped between two steps.
TEST_F(InpCheck13Input, AKeyMappedToASideShiftIsSeenAsIt)
{
    for (const int32_t code : {kInpCheck13LeftShift, 0xA1, 0xA2}) {
        SCOPED_TRACE(code);
        Input_ResetAll();
        CallBuiltin("keyboard_set_map", {Num('Z'), Num(code)});
        Push(Key(true, SDL_SCANCODE_Z));
        Step();
        EXPECT_EQ(InpCheck13_Call("keyboard_check", code), 1.0);
        EXPECT_EQ(InpCheck13_Call("keyboard_check_pressed", code), 1.0);
        Step();
        EXPECT_EQ(InpCheck13_Call("keyboard_check", code), 1.0);
        EXPECT_EQ(InpCheck13_Call("keyboard_check_pressed", code), 0.0);
        Push(Key(false, SDL_SCANCODE_Z));
        Step();
        EXPECT_EQ(InpCheck13_Call("keyboard_check", code), 0.0);
        EXPECT_EQ(InpCheck13_Call("keyboard_check_released", code), 1.0);
        Step();
        EXPECT_EQ(InpCheck13_Call("keyboard_check_released", code), 0.0);

        Push(Key(true, SDL_SCANCODE_Z));
        Push(Key(false, SDL_SCANCODE_Z));
        Step();
        EXPECT_EQ(InpCheck13_Call("keyboard_check", code), 0.0);
        EXPECT_EQ(InpCheck13_Call("keyboard_check_pressed", code), 1.0);
        EXPECT_EQ(InpCheck13_Call("keyboard_check_released", code), 1.0);
        CallBuiltin("keyboard_unset_map", {});
    }
}

}  // namespace
