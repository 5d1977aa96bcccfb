// Window built-ins given numbers that no int32 holds, on a real window
// (offscreen driver): a size past the range is no size, a position, limit,
// cursor kind, view or timing method past it is held at the range's end,
// never the value of its low word. A screen part past it is clipped as any
// rectangle reaching off the window is.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <iterator>
#include <utility>
#include <vector>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "GLDriver.h"
#include "TestValues.h"
#include "WindowTestSupport.h"
#include "input/IO_State.h"
#include "platform/LoadSave.h"
#include "render/Render_State.h"
#include "window/Graphics_ViewMapping.h"
#include "window/Graphics_Window.h"

namespace Ck41Win {

using testval::Num;

// A double holds this exactly, so kWrap + 200 is out of int32 range while its low 32 bits read
// 200. A built-in that wrapped would act on that ordinary number and the checks would see it.
constexpr double kWrap = 4294967296.0;  // 2^32: adds nothing to the low word
constexpr int32_t kStartW = 128, kStartH = 64;

// Gives each test a fresh window of the start size, and puts back the view ports, display size and
// sleep timing afterwards, since these are globals that outlive the window.
class Ck41WinRangeEdge : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ResetWindowAndInput();
        m_displayWas[0] = g_Render.view.displayWidth;
        m_displayWas[1] = g_Render.view.displayHeight;
        m_sleepTimingWas = g_GR_Window.pacing.sleepTiming;
        g_WindowSettings.openGL = false;
        // A negative index means the graphic built-ins are not registered yet; the area is entered
        // only then.
        if (Function_FindBuiltin("window_set_size") < 0)
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(Window_Create(kStartW, kStartH)) << m_consoles.error.Text();
    }
    void TearDown() override
    {
        // ViewPastTheRangeIsNoView sets port 0, which would otherwise still map the mouse in later
        // tests.
        for (int32_t v = 0; v < VIEW_TABLE_SIZE; ++v)
            View_ClearPort(v);
        g_GR_Window.pacing.sleepTiming = m_sleepTimingWas;
        Window_Destroy();
        ProcessMessages();  // take the quit the destroy posted
        ResetWindowAndInput();
        g_Render.view.displayWidth = m_displayWas[0];
        g_Render.view.displayHeight = m_displayWas[1];
    }
    // For built-ins that return a number: the value is copied out before the result is released.
    static double Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = r.val;
        RValue_Release(&r);
        return v;
    }
    static std::pair<double, double> ClientSize() { return {Call("window_get_width"), Call("window_get_height")}; }

    ConsoleCapture m_consoles;
    int32_t m_displayWas[2] = {};
    bool m_sleepTimingWas = false;
};

struct Ck41WinSizeCase {
    const char* what;
    const char* name;
    std::vector<double> args;
};

// Each row has one bad side and one good one, so it also shows that the good side is not applied
// alone. The finite bad sides have low words of 200 or 100, which differ from the 128 by 64 start.
const Ck41WinSizeCase kCk41WinSizeCases[] = {
    {"a width past the range", "window_set_size", {kWrap + 200, 100}},
    {"a height below the range", "window_set_size", {200, -kWrap + 100}},
    {"an infinite width", "window_set_size", {1.0 / 0.0, 100}},
    {"a rectangle's width past the range", "window_set_rectangle", {0, 0, kWrap + 200, 100}},
    {"a rectangle's height past the range", "window_set_rectangle", {0, 0, 200, kWrap + 100}},
};

TEST_F(Ck41WinRangeEdge, SizeNoInt32HoldsChangesNothing)
{
    for (const Ck41WinSizeCase& c : kCk41WinSizeCases) {
        SCOPED_TRACE(c.what);
        // Back to the start size, so that a row that fails does not spoil the next.
        CallBuiltin("window_set_size", {Num(kStartW), Num(kStartH)});
        ASSERT_EQ(ClientSize(), std::make_pair(double(kStartW), double(kStartH)));
        std::vector<RValue> args;
        for (double a : c.args)
            args.push_back(Num(a));
        CallBuiltin(c.name, std::move(args));
        EXPECT_EQ(ClientSize(), std::make_pair(double(kStartW), double(kStartH)));
    }
}

TEST_F(Ck41WinRangeEdge, SizeLimitsPastTheRangeAreHeldAtItsEnds)
{
    // A minimum below the range is none (as any negative one); a maximum past
    // it holds no window of an ordinary size back.
    CallBuiltin("window_set_min_width", {Num(-kWrap + 300)});
    // The low words are 300 and 150, both above the 200 by 100 asked for next, so a wrapped
    // minimum would enlarge the window.
    CallBuiltin("window_set_min_height", {Num(-kWrap + 150)});
    CallBuiltin("window_set_size", {Num(200), Num(100)});
    EXPECT_EQ(ClientSize(), std::make_pair(200.0, 100.0));
    // Here the low words are 100 and 50, below the next size. That size is 220 by 110, not 200 by
    // 100 again, so a request that did nothing fails too.
    CallBuiltin("window_set_max_width", {Num(kWrap + 100)});
    CallBuiltin("window_set_max_height", {Num(kWrap + 50)});
    CallBuiltin("window_set_size", {Num(220), Num(110)});
    EXPECT_EQ(ClientSize(), std::make_pair(220.0, 110.0));
}

TEST_F(Ck41WinRangeEdge, PositionPastTheRangeIsItsEnd)
{
    // The place reached at the exact int32 ends is read back and used as the reference, so the
    // test assumes no coordinates for it.
    CallBuiltin("window_set_position", {Num(2147483647.0), Num(-2147483648.0)});
    const double endX = Call("window_get_x"), endY = Call("window_get_y");
    CallBuiltin("window_set_position", {Num(40), Num(30)});
    CallBuiltin("window_set_position", {Num(kWrap + 40), Num(-kWrap + 30)});
    EXPECT_EQ(Call("window_get_x"), endX);
    EXPECT_EQ(Call("window_get_y"), endY);
    // Moves the window off the end again; otherwise a rectangle that was ignored would pass. The
    // size below is in range, because a bad one would make the whole call change nothing.
    CallBuiltin("window_set_position", {Num(40), Num(30)});
    CallBuiltin("window_set_rectangle", {Num(kWrap + 40), Num(-kWrap + 30), Num(kStartW), Num(kStartH)});
    EXPECT_EQ(Call("window_get_x"), endX);
    EXPECT_EQ(Call("window_get_y"), endY);
}

TEST_F(Ck41WinRangeEdge, CursorKindPastTheRangeIsNoKind)
{
    // 2^32 - 3 has the low word -3, yet the kind reads back as the largest int32.
    CallBuiltin("window_set_cursor", {Num(kWrap - 3)});  // low word: the cross
    EXPECT_EQ(Call("window_get_cursor"), 2147483647.0);
    CallBuiltin("window_set_cursor", {Num(-kWrap - 1)});
    EXPECT_EQ(Call("window_get_cursor"), -2147483648.0);
}

TEST_F(Ck41WinRangeEdge, ViewPastTheRangeIsNoView)
{
    IO_Frame().deviceX[0] = 10;
    IO_Frame().deviceY[0] = 20;
    View_SetPort(0, 0, 0, kStartW, kStartH, 1000, 2000, kStartW, kStartH, 0, -1, -1);
    // Shows that view 0 really shifts the mouse. Both kWrap and -kWrap have the low word 0, so a
    // wrapped index would give this shifted place and not the plain device position 10, 20.
    ASSERT_NE(Call("window_view_mouse_get_x", {Num(0)}), 10.0);
    EXPECT_EQ(Call("window_view_mouse_get_x", {Num(kWrap)}), 10.0);
    EXPECT_EQ(Call("window_view_mouse_get_y", {Num(kWrap)}), 20.0);
    EXPECT_EQ(Call("window_view_mouse_get_x", {Num(-kWrap)}), 10.0);
}

TEST_F(Ck41WinRangeEdge, TimingMethodPastTheRangeIsIgnored)
{
    // Method 1 is set first so that a wrap to 0 would show; the second half swaps the two.
    CallBuiltin("display_set_timing_method", {Num(1)});
    CallBuiltin("display_set_timing_method", {Num(kWrap)});  // low word: method 0
    EXPECT_EQ(Call("display_get_timing_method"), 1.0);
    CallBuiltin("display_set_timing_method", {Num(0)});
    CallBuiltin("display_set_timing_method", {Num(kWrap + 1)});
    EXPECT_EQ(Call("display_get_timing_method"), 0.0);
}

class Ck41WinScreenPart : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (Function_FindBuiltin("screen_save_part") < 0)
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        // mkdtemp writes the unique name over the Xs, so this must be a writable array and not a
        // pointer to a literal.
        char dir[] = "/tmp/ostrel_ck41win_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        LoadSave_SetSaveFolder(m_dir.c_str());
    }
    void TearDown() override
    {
        LoadSave_SetSaveFolder(nullptr);
        // With an error code, a failed removal does not throw out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        DisplayTest::TearDown();
    }
    // The saved file's width and height; (0, 0) when there is none.
    std::pair<uint32_t, uint32_t> SavedSize(const std::string& name) const
    {
        png_image image{};
        // libpng refuses an image whose version is not set, and the other fields must start at
        // zero.
        image.version = PNG_IMAGE_VERSION;
        std::pair<uint32_t, uint32_t> size{0, 0};
        if (png_image_begin_read_from_file(&image, (m_dir + "/" + name).c_str()))
            size = {image.width, image.height};
        // Only the header is read, never the pixels, so the read is still open and has to be
        // released here.
        png_image_free(&image);
        return size;
    }

    std::string m_dir;
};

TEST_F(Ck41WinScreenPart, RectanglePastTheRangeIsClippedToTheWindow)
{
    // Traced by row: "left.png" starts near -2^32 and is 10 wide, so it ends before column 0 and
    // nothing is saved, though its low word 5 would give a 10 by 10 part. "wide.png" starts at 0
    // and is cut at the window's width, where its low word would give 10.
    const struct {
        const char* file;
        double x, y, w, h;
        uint32_t width, height;  // 0 x 0: nothing saved
    } parts[] = {
        {"right.png", kWrap, 0, 10, 10, 0, 0},
        {"below.png", 0, kWrap + 2, 10, 10, 0, 0},
        {"left.png", -kWrap + 5, 0, 10, 10, 0, 0},
        {"wide.png", 0, 0, kWrap + 10, 10, uint32_t(kWidth), 10},
        {"tall.png", 4, 0, 10, kWrap + 10, 10, uint32_t(kHeight)},
        {"thin.png", 0, 0, -kWrap + 10, 10, 0, 0},
    };
    ASSERT_TRUE(Start_Frame());
    for (const auto& p : parts) {
        SCOPED_TRACE(p.file);
        CallBuiltin("screen_save_part", {testval::Str(p.file), Num(p.x), Num(p.y), Num(p.w), Num(p.h)});
        // Every row has its own file name, so a size found here cannot come from an earlier row.
        EXPECT_EQ(SavedSize(p.file), std::make_pair(p.width, p.height));
    }
    End_Frame(false);
}

}  // namespace Ck41Win
