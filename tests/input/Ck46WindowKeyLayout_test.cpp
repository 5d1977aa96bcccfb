// keyboard_key_press and keyboard_key_release of a letter press the key of
// that letter whatever the keyboard layout: the virtual-key code of a letter
// is its upper-case character code on every layout. On a German layout the
// key where a US keyboard has Z types "y", and pressing "Z" by its position
// gave the game a Y. The offscreen video driver has only the US layout, so
// the check runs this program again as a child on its own Xvfb screen, with
// the German layout set before the window is made.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../window/XServerChild.h"
#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "input/IO_State.h"

// The two calls of the X library this file makes, declared as its header
// declares them: the header's macros (AnyKey, None, Bool...) would reach the
// files batched after this one.
extern "C" {
struct _XDisplay;
_XDisplay* XOpenDisplay(const char* name);
int XCloseDisplay(_XDisplay* display);
}

namespace Ck46WindowKeyLayout {

using testval::Num;

constexpr const char* kCk46WindowKeyLayoutChildVar = "OSTREL_CK46WINDOW_KEYLAYOUT_CHILD";

class Ck46WindowKeyLayoutChild : public InputBuiltinsWindow {
protected:
    void SetUp() override
    {
        if (!getenv(kCk46WindowKeyLayoutChildVar)) GTEST_SKIP() << "run by Ck46WindowKeyLayout.*";
        // Xvfb goes back to its own layout when its last client leaves: a
        // connection is held open from before the layout is set.
        m_layoutHolder = XOpenDisplay(nullptr);
        ASSERT_NE(m_layoutHolder, nullptr);
        // Before the video system starts, so SDL reads this layout.
        ASSERT_EQ(std::system("setxkbmap de"), 0);
        InputBuiltinsWindow::SetUp();
        SDL_SetModState(KMOD_NONE);
        IO_SetKeyboardString("");
    }
    void TearDown() override
    {
        if (getenv(kCk46WindowKeyLayoutChildVar)) InputBuiltinsWindow::TearDown();
        if (m_layoutHolder) XCloseDisplay(m_layoutHolder);
    }
    _XDisplay* m_layoutHolder = nullptr;
    static double Ck46Check(const char* name, int32_t key) { return CallBuiltin(name, {Num(key)}).val; }
};

TEST_F(Ck46WindowKeyLayoutChild, DISABLED_ScriptPressedLettersAreThoseLetters)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    // The layout took: the US Z key types y here.
    ASSERT_EQ(SDL_GetKeyFromScancode(SDL_SCANCODE_Z), SDLK_y);
    for (int32_t key = 'A'; key <= 'Z'; ++key) {
        SCOPED_TRACE(std::string(1, char(key)));
        CallBuiltin("keyboard_key_press", {Num(key)});
        Step();
        EXPECT_EQ(Ck46Check("keyboard_check_pressed", key), 1);
        EXPECT_EQ(Ck46Check("keyboard_check", key), 1);
        EXPECT_EQ(Ck46Check("keyboard_check_direct", key), 1);
        EXPECT_EQ(IO_GetLastKey(), key);
        CallBuiltin("keyboard_key_release", {Num(key)});
        Step();
        EXPECT_EQ(Ck46Check("keyboard_check_released", key), 1);
        EXPECT_EQ(Ck46Check("keyboard_check", 1), 0);
        EXPECT_EQ(Ck46Check("keyboard_check_direct", key), 0);
    }
    // Each press typed its own letter.
    EXPECT_STREQ(IO_GetKeyboardString(), "abcdefghijklmnopqrstuvwxyz");
}

TEST(Ck46WindowKeyLayout, ScriptPressedLettersOnAGermanLayout)
{
    if (XServerChild_OnPath("Xvfb").empty() || XServerChild_OnPath("setxkbmap").empty())
        GTEST_SKIP() << "Xvfb or setxkbmap is not installed";
    int status = -1;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(
        XServerChild_Run("Ck46WindowKeyLayoutChild.*", kCk46WindowKeyLayoutChildVar, false, &status, &output));
    const std::string end = output.substr(output.size() > 6000 ? output.size() - 6000 : 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << end;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << end;
}

}  // namespace Ck46WindowKeyLayout

