// A caption that is no well-formed UTF-8 (a stray byte, a cut-off sequence)
// is shown with U+FFFD in place of each malformed sequence, as a conversion
// to the system's text leaves it. The X server takes the window's UTF-8
// title only when it is well-formed: passed on as it is, the window kept
// showing the caption before it. The game reads its caption back as it set
// it. The offscreen video driver keeps no title on a server, so the check
// runs this program again as a child on its own Xvfb screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "XServerChild.h"
#include "core/Builtin_Names.h"
#include "sys/window/SysWindow.h"

// Last: the X11 headers' macros (Bool, None...) would clash with names above;
// they are undefined again at the end, for the files batched after this one.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace Ck45WinCaption {

using testval::Str;

constexpr const char* kCk45WinCaptionChildVar = "OSTREL_CK45WIN_CAPTION_CHILD";

// The game window's title as the window manager reads it (_NET_WM_NAME).
std::string Ck45WinShownTitle()
{
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(SysWindow_Handle(), &info) || info.subsystem != SDL_SYSWM_X11) return "<no X11 window>";
    Display* display = info.info.x11.display;
    const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display, info.info.x11.window, name, 0, 1024, False, AnyPropertyType, &type, &format,
                           &items, &left, &data) == Success &&
        data && format == 8)
        title.assign(reinterpret_cast<const char*>(data), items);
    if (data) XFree(data);
    return title;
}

class Ck45WinCaptionChild : public DisplayTest {
protected:
    void SetUp() override
    {
        if (!getenv(kCk45WinCaptionChildVar)) GTEST_SKIP() << "run by Ck45WinCaption.*";
        DisplayTest::SetUp();
        if (Function_FindBuiltin("window_set_caption") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }
    void TearDown() override
    {
        if (getenv(kCk45WinCaptionChildVar)) DisplayTest::TearDown();
    }
};

TEST_F(Ck45WinCaptionChild, DISABLED_MalformedCaptionIsShownWithReplacements)
{
    ASSERT_STREQ(SDL_GetCurrentVideoDriver(), "x11");
    const struct {
        const char* set;
        const char* shown;
    } captions[] = {
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"bad\xFF" "end", "bad\xEF\xBF\xBD" "end"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    for (const auto& c : captions) {
        SCOPED_TRACE(c.set);
        CallBuiltin("window_set_caption", {Str(c.set)});
        EXPECT_EQ(Ck45WinShownTitle(), c.shown);
        RValue r = CallBuiltin("window_get_caption", {});
        EXPECT_EQ(std::string(RValue_GetText(&r)), c.set);
        RValue_Release(&r);
    }
}

TEST(Ck45WinCaption, MalformedCaptionOnAnXServer)
{
    if (XServerChild_OnPath("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    int status = -1;
    std::string output;
    ASSERT_NO_FATAL_FAILURE(XServerChild_Run("Ck45WinCaptionChild.*", kCk45WinCaptionChildVar, false, &status, &output));
    const std::string end = output.substr(output.size() > 4000 ? output.size() - 4000 : 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << end;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << end;
}

}  // namespace Ck45WinCaption

#undef Bool
#undef Status
#undef True
#undef False
#undef None
#undef Success
#undef Always
