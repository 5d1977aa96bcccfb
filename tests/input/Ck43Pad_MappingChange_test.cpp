// A script that tries or removes a mapping while a device is bound and a
// button is held: the frame of the change shows no edges that the player did
// not make (the previous values were read in the other layout), and edges
// come as usual from the next frame on.
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>
#include <vector>

#include "VirtualPads.h"
#include "input/IO_Gamepad.h"

namespace Ck43Pad {

using testval::Num;
using testval::Str;

constexpr int32_t kCk43PadSlot = 4;
const std::string kCk43PadFaceLine = "03000000341200007856000000000000,Ck43 Face,a:b0,b:b2,x:b1,y:b3,platform:Windows,";
const std::string kCk43PadSwapLine = "03000000341200007856000000000000,Ck43 Swap,a:b1,b:b0,platform:Windows,";

struct Ck43PadMappingChange : padtest::PadFixture {
    void SetUp() override
    {
        prefix = "ostrel-ck43pad-";
        PadFixture::SetUp();
        Start();
    }
    // "held/pressed/released" of buttons 0-3 of the slot, as "100 000 000 000".
    static std::string Buttons()
    {
        std::string out;
        for (int32_t b = 0; b < 4; ++b) {
            if (b) out += ' ';
            for (const char* name :
                 {"gamepad_button_check", "gamepad_button_check_pressed", "gamepad_button_check_released"})
                out += Real(name, {Num(kCk43PadSlot), Num(b)}) != 0 ? '1' : '0';
        }
        return out;
    }
};

TEST_F(Ck43PadMappingChange, TheFrameOfAChangedLayoutHasNoEdgesOfTheOldOne)
{
    padtest::VirtualPad stick(padtest::PlainDesc());
    ASSERT_NE(stick.joystick, nullptr) << SDL_GetError();
    Gamepad_Update();
    ASSERT_EQ(Text("gamepad_get_mapping", {Num(kCk43PadSlot)}), "no mapping");
    // Device button 1 held for a while: raw button 1 held, no edge.
    SDL_JoystickSetVirtualButton(stick.joystick, 1, 1);
    Gamepad_Update();
    Gamepad_Update();
    EXPECT_EQ(Buttons(), "000 100 000 000");

    struct Change {
        const char* what;
        std::string line;  // empty: remove the mapping
        const char* after;
    };
    const std::vector<Change> changes = {
        // Device button 1 is "x" (button 2): held, "b" (button 1) was never held.
        {"tried", kCk43PadFaceLine, "000 000 100 000"},
        // Now it is "a": held, and "x" is not released.
        {"replaced", kCk43PadSwapLine, "100 000 000 000"},
        // Raw again: button 1 held all along, not pressed again.
        {"removed", "", "000 100 000 000"},
    };
    for (const Change& c : changes) {
        if (c.line.empty()) CallBuiltin("gamepad_remove_mapping", {Num(kCk43PadSlot)});
        else CallBuiltin("gamepad_test_mapping", {Num(kCk43PadSlot), Str(c.line.c_str())});
        Gamepad_Update();
        EXPECT_EQ(Buttons(), c.after) << c.what;
        Gamepad_Update();
        EXPECT_EQ(Buttons(), c.after) << c.what << ", a frame later";
    }

    // Edges go on in the layout now read: released, then pressed again.
    SDL_JoystickSetVirtualButton(stick.joystick, 1, 0);
    Gamepad_Update();
    EXPECT_EQ(Buttons(), "000 001 000 000");
    CallBuiltin("gamepad_test_mapping", {Num(kCk43PadSlot), Str(kCk43PadFaceLine.c_str())});
    Gamepad_Update();
    SDL_JoystickSetVirtualButton(stick.joystick, 1, 1);
    Gamepad_Update();
    EXPECT_EQ(Buttons(), "000 000 110 000");
}

}  // namespace Ck43Pad
