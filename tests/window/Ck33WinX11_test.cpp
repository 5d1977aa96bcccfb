// The clipboard, the window's place and its frame on a player's X server. The offscreen
// video driver keeps the clipboard's text in SDL itself and places windows
// anywhere, so the checks run this program again as a child on its own Xvfb
// screen with SDL's X11 driver: a text longer than one request to the server
// can carry is not sent (the server would refuse it, and Xlib would end the
// game), while one just short of that is set and read back whole; a place past
// the 16 bits the server keeps it in does not wrap round to the other side;
// under a window manager (openbox), the frame taken away or given back
// leaves the client area where it was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "XServerChild.h"
#include "core/Builtin_Names.h"
#include "sys/window/SysWindow_X11.h"
#include "window/Graphics_Window.h"

namespace {

using testval::Num;
using testval::Str;

constexpr const char* kCk33WinX11ChildVar = "OSTREL_CK33WIN_X11_CHILD";

class Ck33WinX11Child : public DisplayTest {
protected:
    void SetUp() override
    {
        if (!getenv(kCk33WinX11ChildVar)) GTEST_SKIP() << "run by Ck33WinX11.ChecksOnAnXServer";
        DisplayTest::SetUp();
        DisplayChangeCountdown = 0;
        if (Function_FindBuiltin("clipboard_set_text") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
        if (Function_FindBuiltin("window_set_position") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }
    void TearDown() override
    {
        if (getenv(kCk33WinX11ChildVar)) DisplayTest::TearDown();
    }
    static std::string Ck33WinClipText()
    {
        RValue r = CallBuiltin("clipboard_get_text", {});
        std::string text = r.pRefString && r.pRefString->text ? r.pRefString->text : "";
        RValue_Free(&r);
        return text;
    }
};

TEST_F(Ck33WinX11Child, DISABLED_LongClipboardTexts)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    const size_t limit = SysX11_MaxPropertyBytes(SysWindow_Handle());
    ASSERT_GT(limit, size_t(65536));

    // As long as one request carries: the whole text, both ways.
    const std::string longest(limit, 'a');
    CallBuiltin("clipboard_set_text", {Str(longest.c_str())});
    EXPECT_EQ(CallBuiltinResult("clipboard_has_text", {}), 1);
    EXPECT_EQ(Ck33WinClipText().size(), limit);

    // One byte more: not sent, said, and the clipboard keeps its text.
    CallBuiltin("clipboard_set_text", {Str("kept")});
    const std::string tooLong(limit + 1, 'b');
    CallBuiltin("clipboard_set_text", {Str(tooLong.c_str())});
    ProcessMessages();
    EXPECT_EQ(Ck33WinClipText(), "kept");
    EXPECT_NE(capture.error.m_text.find("Clipboard text of " + std::to_string(limit + 1) + " bytes not set"),
              std::string::npos)
        << capture.error.m_text;

    // The clipboard still works afterwards.
    CallBuiltin("clipboard_set_text", {Str("caf\xc3\xa9")});
    EXPECT_EQ(Ck33WinClipText(), "caf\xc3\xa9");
}

// A place far off every screen stays on its side of them: the next display
// change brings the window back onto the monitor's nearest edge.
TEST_F(Ck33WinX11Child, DISABLED_PlacesPastTheProtocolsRange)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    SysRect m;
    ASSERT_TRUE(SysWindow_GetMonitorRect(0, &m));
    struct Ck33WinPlace {
        double x, y;
        bool lowX, lowY;  // beyond the left, the top
    };
    const Ck33WinPlace places[] = {
        {-100000, -100000, true, true}, {100000, 100000, false, false}, {-40000, 70000, true, false}};
    for (const Ck33WinPlace& p : places) {
        SCOPED_TRACE(p.x);
        CallBuiltin("window_set_position", {Num(p.x), Num(p.y)});
        ProcessMessages();
        const double x = CallBuiltinResult("window_get_x", {}), y = CallBuiltinResult("window_get_y", {});
        EXPECT_TRUE(p.lowX ? x < m.left - kWidth : x > m.right) << x;
        EXPECT_TRUE(p.lowY ? y < m.top - kHeight : y > m.bottom) << y;
        CallBuiltin("display_reset", {Num(0), Num(0)});
        for (int32_t i = 0; i < 20 && DisplayChangeCountdown > 0; ++i) {
            ProcessMessages();
            Window_StepDisplayChange();
        }
        ProcessMessages();
        EXPECT_EQ(CallBuiltinResult("window_get_x", {}), p.lowX ? m.left : m.right - kWidth);
        EXPECT_EQ(CallBuiltinResult("window_get_y", {}), p.lowY ? m.top : m.bottom - kHeight);
    }
}

// The window manager's child: the same window, framed by openbox.
class Ck33WinX11ManagedChild : public Ck33WinX11Child {
protected:
    void SetUp() override
    {
        Ck33WinX11Child::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The manager may still be starting: it frames the window once it runs.
        SysWindow_Show();
        for (int32_t i = 0; i < 500 && !SysX11_IsManaged(SysWindow_Handle()); ++i) SDL_Delay(10);
        ASSERT_TRUE(SysX11_IsManaged(SysWindow_Handle())) << "no window manager came";
        for (int32_t i = 0; i < 100 && !Ck33WinFramed(); ++i) {
            ProcessMessages();
            SDL_Delay(10);
        }
        ASSERT_TRUE(Ck33WinFramed()) << "the window manager gave the window no frame";
    }
    static bool Ck33WinFramed()
    {
        int32_t top = 0, left = 0, bottom = 0, right = 0;
        SysWindow_GetBorders(&top, &left, &bottom, &right);
        return top > 0;
    }
};

// Taking the frame away and giving it back keeps the client area where it
// is, under a manager that puts the frame where the window stood.
TEST_F(Ck33WinX11ManagedChild, DISABLED_BorderKeepsTheClientAreaInPlace)
{
    CallBuiltin("window_set_position", {Num(100), Num(120)});
    ProcessMessages();
    ASSERT_EQ(CallBuiltinResult("window_get_x", {}), 100);
    ASSERT_EQ(CallBuiltinResult("window_get_y", {}), 120);
    for (const bool show : {false, true, false, true}) {
        SCOPED_TRACE(show ? "frame given back" : "frame taken away");
        CallBuiltin("window_set_showborder", {Num(show ? 1 : 0)});
        for (int32_t i = 0; i < 20 && DisplayChangeCountdown > 0; ++i) {
            ProcessMessages();
            SDL_Delay(5);
            Window_StepDisplayChange();
        }
        ProcessMessages();
        EXPECT_EQ(Ck33WinFramed(), show);
        EXPECT_EQ(CallBuiltinResult("window_get_x", {}), 100);
        EXPECT_EQ(CallBuiltinResult("window_get_y", {}), 120);
        EXPECT_EQ(CallBuiltinResult("window_get_width", {}), kWidth);
        EXPECT_EQ(CallBuiltinResult("window_get_height", {}), kHeight);
    }
}

TEST(Ck33WinX11, ChecksOnAnXServer)
{
    if (XServerChild_OnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    int status = -1;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(XServerChild_Run("Ck33WinX11Child.*", kCk33WinX11ChildVar, false, &status, &output));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 2 tests"), std::string::npos) << output;
}

TEST(Ck33WinX11, ChecksUnderAWindowManager)
{
    if (XServerChild_OnPath("Xvfb").empty() || XServerChild_OnPath("openbox").empty())
        GTEST_SKIP() << "Xvfb or openbox is not installed";
    int status = -1;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(
        XServerChild_Run("Ck33WinX11ManagedChild.*", kCk33WinX11ChildVar, true, &status, &output));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace
