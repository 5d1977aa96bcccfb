// Input faults found from outside: touches fed through the window as SDL
// gives them, one input step per frame, read back through the built-ins.
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "input/Function_Input.h"

namespace {

using testval::Num;

struct Audit16Touch : InputWindow {
    void SetUp() override
    {
        InputWindow::SetUp();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        int32_t count = 0;
        const BuiltinFunctionRow* rows = IO_ZabroRows(&count);
        for (int32_t i = 0; i < count; ++i) Function_Add(rows[i].name, rows[i].fn, rows[i].argc);
    }
    void TearDown() override
    {
        Function_Free();
        InputWindow::TearDown();
    }
    static double Audit16_Real(const char* name, std::vector<RValue> args)
    {
        return CallBuiltin(name, std::move(args)).val;
    }
    // The devices 1-9 whose button 1 is held.
    static std::vector<int32_t> Audit16_HeldDevices()
    {
        std::vector<int32_t> held;
        for (int32_t d = 1; d < IO_DEVICE_COUNT; ++d)
            if (Audit16_Real("device_mouse_check_button", {Num(d), Num(1)}) != 0) held.push_back(d);
        return held;
    }
};

// A finger that goes without its up event, whose id comes down again on a new
// contact: the new contact takes the old one's slot, so its up frees the
// device; a second slot would stay held for ever after it.
TEST_F(Audit16Touch, AFingerIdDownAgainWithoutItsUpTakesItsOwnSlot)
{
    Push(Finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f));  // slot 0, the mouse's device
    Push(Finger(SDL_FINGERDOWN, 2, 0.25f, 0.25f));
    Step();
    ASSERT_EQ(Audit16_HeldDevices(), std::vector<int32_t>{1});
    Push(Finger(SDL_FINGERDOWN, 2, 0.75f, 0.5f));  // its up never came
    Step();
    EXPECT_EQ(Audit16_HeldDevices(), std::vector<int32_t>{1});
    EXPECT_EQ(Audit16_Real("device_mouse_raw_x", {Num(1)}), 240);
    EXPECT_EQ(Audit16_Real("device_mouse_raw_y", {Num(1)}), 120);
    Push(Finger(SDL_FINGERUP, 2, 0.75f, 0.5f));
    Push(Finger(SDL_FINGERUP, 1, 0.1f, 0.1f));
    Step();
    EXPECT_EQ(Audit16_Real("device_mouse_check_button_released", {Num(1), Num(1)}), 1);
    Step();
    EXPECT_TRUE(Audit16_HeldDevices().empty());
}

}  // namespace
