// keyboard_clear of a key still held down: the press it consumed does not
// come back at the next step, for the side Shift keys as for any other key.
#include <SDL.h>

#include <utility>
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"

namespace {

using testval::Num;

struct Check25Inp_ClearHeld : InputBuiltinsWindow {
    static double Check(const char* name, int32_t key)
    {
        RValue r = CallBuiltin(name, {Num(key)});
        const double v = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : -1.0;
        RValue_Release(&r);
        return v;
    }
    // Pressed, held, released of the key this frame.
    static std::vector<double> Seen(int32_t key)
    {
        return {Check("keyboard_check_pressed", key), Check("keyboard_check", key),
                Check("keyboard_check_released", key)};
    }
};

TEST_F(Check25Inp_ClearHeld, AClearedKeyHeldDownIsNotPressedAgain)
{
    constexpr int32_t kLeftShift = 0xA0, kRightShift = 0xA1;
    const struct {
        SDL_Scancode scancode;
        int32_t key;
    } cases[] = {{SDL_SCANCODE_A, 'A'}, {SDL_SCANCODE_LSHIFT, kLeftShift}, {SDL_SCANCODE_RSHIFT, kRightShift}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        Push(Key(true, c.scancode));
        Step();
        EXPECT_EQ(Seen(c.key), (std::vector<double>{1, 1, 0}));
        Check("keyboard_clear", c.key);  // the press is consumed
        EXPECT_EQ(Seen(c.key), (std::vector<double>{0, 0, 0}));
        for (int frame = 0; frame < 3; ++frame) {
            Step();
            EXPECT_EQ(Check("keyboard_check_pressed", c.key), 0) << "frame " << frame;
            EXPECT_EQ(Check("keyboard_check_released", c.key), 0) << "frame " << frame;
        }
        // Let go and pressed again: a new press.
        Push(Key(false, c.scancode));
        Step();
        Push(Key(true, c.scancode));
        Step();
        EXPECT_EQ(Seen(c.key), (std::vector<double>{1, 1, 0}));
        Push(Key(false, c.scancode));
        Step();
        EXPECT_EQ(Seen(c.key), (std::vector<double>{0, 0, 1}));
    }
}

// The generic Shift cleared while a side key stays down: the side key is not
// pressed again either.
TEST_F(Check25Inp_ClearHeld, ClearingShiftDoesNotPressTheSideKeyAgain)
{
    constexpr int32_t kShift = 0x10, kLeftShift = 0xA0;
    Push(Key(true, SDL_SCANCODE_LSHIFT));
    Step();
    ASSERT_EQ(Seen(kLeftShift), (std::vector<double>{1, 1, 0}));
    Check("keyboard_clear", kShift);
    Step();
    // The key's auto-repeat brings Shift back as held, without a press.
    Push(Key(true, SDL_SCANCODE_LSHIFT, true));
    Step();
    EXPECT_EQ(Check("keyboard_check_pressed", kShift), 0);
    EXPECT_EQ(Check("keyboard_check_pressed", kLeftShift), 0);
    EXPECT_EQ(Check("keyboard_check", kShift), 1);
}

}  // namespace
