// The frame tables the input step builds from SDL events.
#include "InputTestSupport.h"

namespace {

using Frame = InputWindow;

// Held, pressed and released compared as one value, so a test states the full result of a frame,
// including the flags that must be false. The braces are filled in that order.
struct KeyTriple {
    bool held, pressed, released;
    bool operator==(const KeyTriple&) const = default;
};
KeyTriple KeyState(int32_t k) { return {IO_KeyDown(k), IO_KeyPressed(k), IO_KeyReleased(k)}; }
KeyTriple ButtonState(int32_t b, int32_t d) { return {IO_ButtonDown(b, d), IO_ButtonPressed(b, d), IO_ButtonReleased(b, d)}; }

TEST_F(Frame, KeyEdgesLastOneFrame)
{
    // Pressed and released between two steps: both edges, not held.
    Push(Key(true, SDL_SCANCODE_A));
    Push(Key(false, SDL_SCANCODE_A));
    // Both events are in the raw tables before the one step runs. An edge is recorded apart from
    // the held flag, so the up does not erase the key's press.
    Step();
    EXPECT_EQ(KeyState('A'), (KeyTriple{false, true, true}));
    // No events are queued here, so the step must drop both edges by itself; an edge left in the
    // raw copy would show up a second time.
    Step();
    EXPECT_EQ(KeyState('A'), (KeyTriple{false, false, false}));

    // An auto-repeat keeps the key held without a new press.
    Push(Key(true, SDL_SCANCODE_A));
    Step();
    EXPECT_EQ(KeyState('A'), (KeyTriple{true, true, false}));
    Push(Key(true, SDL_SCANCODE_A, true));
    Step();
    EXPECT_EQ(KeyState('A'), (KeyTriple{true, false, false}));
    Push(Key(false, SDL_SCANCODE_A));
    Step();
    EXPECT_EQ(KeyState('A'), (KeyTriple{false, false, true}));
}

TEST_F(Frame, CurrentKeyFallsBackToTheKeyStillHeld)
{
    Push(Key(true, SDL_SCANCODE_A));
    Push(Key(true, SDL_SCANCODE_B));
    Step();
    EXPECT_EQ(IO_GetKeyboardKey(), 'B');
    // A was current before B and is still down, so B's release hands the current key back to A.
    // The last key stays B, because a release does not change it.
    Push(Key(false, SDL_SCANCODE_B));
    Step();
    EXPECT_EQ(IO_GetKeyboardKey(), 'A');
    EXPECT_EQ(IO_GetLastKey(), 'B');
    Push(Key(false, SDL_SCANCODE_A));
    Step();
    EXPECT_EQ(IO_GetKeyboardKey(), 0);
}

TEST_F(Frame, KeyMapRenamesOrDropsKeys)
{
    IO_SetKeyMap('A', 'B');
    // 300 lies past the 0-255 key codes, so C's press lands in no table entry at all.
    IO_SetKeyMap('C', 300);
    Push(Key(true, SDL_SCANCODE_A));
    Push(Key(true, SDL_SCANCODE_C));
    Step();
    EXPECT_TRUE(IO_KeyDown('B'));
    EXPECT_FALSE(IO_KeyDown('A'));
    EXPECT_FALSE(IO_KeyDown('C'));
    EXPECT_EQ(IO_MapKey('A'), 'B');
    // A code outside the map comes back unchanged instead of being looked up.
    EXPECT_EQ(IO_MapKey(300), 300);
    IO_ResetKeyMap();
    EXPECT_EQ(IO_MapKey('A'), 'A');
}

TEST_F(Frame, SideShiftFollowsTheGenericKey)
{
    Push(Key(true, SDL_SCANCODE_LSHIFT));
    Step();
    // 0x10 is the Windows code for Shift on either side, 0xA0 the left one and 0xA1 the right one.
    // A single left Shift event must set the first two and leave the third alone.
    EXPECT_EQ(KeyState(0x10), (KeyTriple{true, true, false}));
    EXPECT_EQ(KeyState(0xA0), (KeyTriple{true, true, false}));
    EXPECT_EQ(KeyState(0xA1), (KeyTriple{false, false, false}));
    Step();
    EXPECT_EQ(KeyState(0xA0), (KeyTriple{true, false, false}));
    Push(Key(false, SDL_SCANCODE_LSHIFT));
    Step();
    EXPECT_EQ(KeyState(0xA0), (KeyTriple{false, false, true}));
    EXPECT_EQ(KeyState(0x10), (KeyTriple{false, false, true}));
    Step();
    EXPECT_EQ(KeyState(0xA0), (KeyTriple{false, false, false}));
}

TEST_F(Frame, FocusLossClearsKeysAndButtonsButNotTheString)
{
    IO_SetKeyboardString("kept");
    Push(Key(true, SDL_SCANCODE_W));
    Push(Button(true, SDL_BUTTON_LEFT, 5, 5));
    Step();
    // Without these two checks the later ones for "not held" would also pass if the events had
    // never arrived.
    ASSERT_TRUE(IO_KeyDown('W'));
    ASSERT_TRUE(IO_ButtonDown(1, 0));
    Push(Focus(false));
    Step();
    EXPECT_FALSE(IO_KeyDown('W'));
    EXPECT_FALSE(IO_ButtonDown(1, 0));
    EXPECT_EQ(IO_GetLastKey(), 0);
    EXPECT_STREQ(IO_GetKeyboardString(), "kept");
}

TEST_F(Frame, KeyboardStringTypingAndRestart)
{
    // The h is stored, 9 is below 32 and stores nothing, the first 8 removes the h and the second
    // finds the string empty. Only the i and 0x20AC remain, the latter read back as three UTF-8
    // bytes.
    for (uint32_t c : {uint32_t('h'), 9u, 8u, 8u, uint32_t('i'), 0x20ACu}) Window_Proc(WM_CHAR, c, 1);
    Step();
    EXPECT_STREQ(IO_GetKeyboardString(), "i\xE2\x82\xAC");
    EXPECT_EQ(IO_GetLastChar(), 0x20AC);
    IO_SetKeyboardString("");
    for (int i = 0; i < IO_KEYBOARD_STRING_MAX - 1; ++i) Window_Proc(WM_CHAR, 'a' + i % 26, 1);
    Window_Proc(WM_CHAR, 'Z', 1);
    Step();
    // The 1,024th character restarts the string from the last one stored.
    const char last = static_cast<char>('a' + (IO_KEYBOARD_STRING_MAX - 2) % 26);
    // The loop stores 1,023 characters, the last with i = 1022. As 1022 % 26 is 8, that one is
    // 'i', and the text after the restart is "iZ".
    EXPECT_EQ(std::string(IO_GetKeyboardString()), std::string(1, last) + "Z");

    // Assigned text keeps its first 1,024 characters.
    IO_SetKeyboardString(std::string(2000, 'x').c_str());
    // Assignment can fill all 1,024 places, one more than typing reaches. Each x is one byte in
    // UTF-8, so the byte size equals the character count.
    EXPECT_EQ(std::string(IO_GetKeyboardString()).size(), size_t(IO_KEYBOARD_STRING_MAX));
}

TEST_F(Frame, MouseClickBetweenStepsShowsOnlyReleased)
{
    Push(Motion(30, 40));
    Push(Button(true, SDL_BUTTON_LEFT, 30, 40));
    Push(Button(false, SDL_BUTTON_LEFT, 30, 40));
    Step();
    // Unlike a key, a button going up also takes back a press that no step has seen yet, so only
    // the release is left.
    EXPECT_EQ(ButtonState(1, 0), (KeyTriple{false, false, true}));
    EXPECT_EQ(IO_Frame().mouseX, 30);
    EXPECT_EQ(IO_Frame().deviceY[0], 40);
    Push(Button(true, SDL_BUTTON_RIGHT, 30, 40));
    Step();
    // SDL numbers the right button 3, while the input state knows it as 2.
    EXPECT_EQ(ButtonState(2, 0), (KeyTriple{true, true, false}));
    EXPECT_EQ(IO_GetMouseButton(0), 2);
    EXPECT_EQ(IO_GetLastMouseButton(0), 2);
    Push(Button(false, SDL_BUTTON_RIGHT, 30, 40));
    Step();
    EXPECT_EQ(ButtonState(2, 0), (KeyTriple{false, false, true}));
    EXPECT_EQ(IO_GetMouseButton(0), 0);
}

TEST_F(Frame, PointerThreeInSlotTwoDrivesDeviceTwo)
{
    Push(Finger(SDL_FINGERDOWN, 1, 0.1f, 0.1f));
    Push(Finger(SDL_FINGERDOWN, 2, 0.2f, 0.2f));
    // The first two fingers take slots 0 and 1, which leaves slot 2 for this one. Its position is
    // a fraction of the 320 by 240 window: 0.5 * 320 is 160 and 0.25 * 240 is 60.
    Push(Finger(SDL_FINGERDOWN, 3, 0.5f, 0.25f));
    Step();
    EXPECT_EQ(ButtonState(1, 2), (KeyTriple{true, true, false}));
    EXPECT_EQ(IO_Frame().deviceX[2], 160);
    EXPECT_EQ(IO_Frame().deviceY[2], 60);
    EXPECT_EQ(g_IO.pointerCopy[2].flags, IO_POINTER_DOWN);
    Step();
    EXPECT_EQ(ButtonState(1, 2), (KeyTriple{true, false, false}));
    Push(Finger(SDL_FINGERUP, 3, 0.5f, 0.25f));
    Step();
    EXPECT_EQ(ButtonState(1, 2), (KeyTriple{false, false, true}));
}

TEST_F(Frame, MouseLockSkipsThenMeasuresFromTheCentre)
{
    int32_t moved[2] = {-1, -1};
    static int32_t* s_moved;
    // The lambda captures nothing, so it reaches the local array through this static pointer,
    // which has to be set before a step can call the hook.
    s_moved = moved;
    g_IOStepHooks.setMousePosition = [](int32_t x, int32_t y) { s_moved[0] = x, s_moved[1] = y; };
    Push(Focus(true));  // the pointer is put back only while the window has the focus
    // The 2 is the number of steps that report no movement. In both of them the pointer is at
    // (200, 100), well off the centre, and the deltas still read 0.
    IO_SetMouseLock(true, 2);
    for (int i = 0; i < 2; ++i) {
        Push(Motion(200, 100));
        Step();
        EXPECT_EQ(IO_Frame().mouseDeltaX, 0);
        EXPECT_EQ(IO_Frame().mouseDeltaY, 0);
    }
    Push(Motion(170, 125));
    Step();
    // The centre of the window is (160, 120), so the pointer at (170, 125) gives 10 and 5, and the
    // hook is asked to move it back to that centre.
    EXPECT_EQ(IO_Frame().mouseDeltaX, 10);
    EXPECT_EQ(IO_Frame().mouseDeltaY, 5);
    EXPECT_EQ(moved[0], 160);
    EXPECT_EQ(moved[1], 120);
    IO_SetMouseLock(false, 0);
    // 180 - 160 gives 20; counting from the previous motion at 170 would give 10.
    Push(Motion(180, 120));
    Step();
    // Measured from the centre the pointer was put back to.
    EXPECT_EQ(IO_Frame().mouseDeltaX, 20);
    EXPECT_EQ(IO_Frame().mouseDeltaY, 0);
}

TEST_F(Frame, SettersAndClearing)
{
    IO_SetKeyboardKey(65);
    // The setter shows at once, without a step in between.
    EXPECT_EQ(IO_GetKeyboardKey(), 65);
    IO_SetKeyboardKey(300);
    EXPECT_EQ(IO_GetKeyboardKey(), 65);
    IO_SetLastChar(0x1C1);  // low byte, sign-extended
    // The low byte is 0xC1, or 193, and 193 - 256 is -63.
    EXPECT_EQ(IO_GetLastChar(), -63);
    IO_SetMouseButton(0, 0);  // 0 cannot be assigned
    IO_SetMouseButton(3, 4);
    EXPECT_EQ(IO_GetMouseButton(4), 3);
    Step();
    EXPECT_EQ(IO_GetMouseButton(4), 3);  // devices 1-9 keep assigned values
    EXPECT_EQ(IO_GetKeyboardKey(), 0);   // device 0 and the key come back from the messages

    Push(Key(true, SDL_SCANCODE_Q));
    Step();
    IO_ClearKey('Q');
    EXPECT_FALSE(IO_KeyDown('Q'));
    Step();
    EXPECT_FALSE(IO_KeyDown('Q'));  // the raw copy was cleared as well
    // Codes outside the tables read as not held: a negative key, a sixth button where there are
    // five, and device 10 where the last is 9.
    EXPECT_FALSE(IO_KeyDown(-5));
    EXPECT_FALSE(IO_ButtonDown(6, 0));
    EXPECT_FALSE(IO_ButtonDown(1, 10));
}

}  // namespace
