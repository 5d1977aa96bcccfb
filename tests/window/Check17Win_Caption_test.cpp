// A caption of any length: the window system gets no more of it than a
// title property an X server takes (past that, Xlib ends the process), cut
// before a character; game code reads back the text it set.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "sys/window/SysWindow.h"

namespace {

using testval::Str;

class Check17WinCaption : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (Function_FindBuiltin("window_set_caption") < 0)
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    }

    static std::string Check17WinReadCaption()
    {
        RValue r = CallBuiltin("window_get_caption", {});
        const std::string text = r.pRefString && r.pRefString->text ? r.pRefString->text : "";
        RValue_Free(&r);
        return text;
    }
};

TEST_F(Check17WinCaption, AHugeCaptionIsCutForTheWindowAndReadBackWhole)
{
    // 300 KB of three-byte characters (an X server ends the game at about
    // 16 MiB; what the window shows is cut far below that).
    std::string text;
    for (int i = 0; i < 100000; ++i)
        text += "\xe2\x82\xac";
    CallBuiltin("window_set_caption", {Str(text.c_str())});
    EXPECT_EQ(Check17WinReadCaption(), text);
    const std::string shown = SysWindow_GetTitle();
    ASSERT_LE(shown.size(), size_t(65536));
    EXPECT_GT(shown.size(), size_t(60000));
    EXPECT_EQ(shown.size() % 3, 0u) << "cut inside a character";
    EXPECT_EQ(text.compare(0, shown.size(), shown), 0);

    // Short texts go to the window whole, each malformed sequence as U+FFFD
    // (the window system takes well-formed UTF-8 only); the game reads back
    // its odd bytes as it set them.
    const char odd[] = "a\xff\xfe\xc3(\xed\xa0\x80z";
    CallBuiltin("window_set_caption", {Str(odd)});
    EXPECT_EQ(std::string(SysWindow_GetTitle()), SysWindow_WellFormedUtf8(odd));
    EXPECT_EQ(Check17WinReadCaption(), odd);
}

}  // namespace
