// The game window through its built-ins, on a real SDL window (offscreen
// driver) with graphics started: sizes, full screen, position, border, cursor,
// the display-reset countdown, monitors, screen saves and the clipboard.
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../window/WindowDisplayTest.h"
#include "Builtins.h"
#include "Device_Support.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Builtin_Names.h"
#include "input/IO_Main.h"
#include "platform/LoadSave.h"
#include "platform/Timing.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Texture.h"
#include "render/Render_State.h"
#include "window/Display.h"
#include "window/Graphics.h"
#include "window/Graphics_Display.h"
#include "window/Graphics_Window.h"
#include "window/Graphics_WindowState.h"

namespace {

// Drives a real window through the script built-ins and checks the window, the shared runner block
// and the render state afterwards. A size or full-screen request sets DisplayChangeCountdown;
// Window_StepDisplayChange lowers it once a frame, and only when it runs out does the back buffer
// follow. RunCountdown plays those frames, so the tests can look at the state before and after the
// change. Monitor choice is also checked directly, on invented monitor records. Settings such as
// the sleep margin, vsync and the save folder are global, and the tests that change them set them
// back.
double WinReal(const RValue& v) { return v.val; }

using testval::Num;
using testval::Str;

// Takes over the value: the text is copied into a std::string before the release, which may free
// it. Another kind gives a marker text, so the comparison fails with a readable message.
std::string WinText(RValue v)
{
    std::string s = KindOf(&v) == VALUE_STRING ? ZBGetString(&v, 0) : "<not a string>";
    RValue_Release(&v);
    return s;
}

class WindowTest : public WindowDisplayTest {
protected:
    void SetUp() override
    {
        WindowDisplayTest::SetUp();
        if (Function_FindBuiltin("clipboard_get_text") < 0)
            EnterBuiltinArea(BUILTIN_AREA_MISC);
    }
    void TearDown() override
    {
        // The wish for full screen is kept in a global block, so it is dropped here before it can
        // reach the next test.
        g_SharedRunnerBlock.fullscreenWanted = 0;
        WindowDisplayTest::TearDown();
    }

    // Runs the frame loop's countdown until the pending change is applied.
    int32_t RunCountdown(int32_t limit = 20)
    {
        // Returns how many frames were stepped, 0 when nothing was pending. The limit keeps a
        // countdown that never falls from hanging the test.
        int32_t frames = 0;
        while (DisplayChangeCountdown > 0 && frames < limit) {
            Window_StepDisplayChange();
            ++frames;
        }
        return frames;
    }

    double Get(const char* name) { return WinReal(CallBuiltin(name, {})); }
};

TEST_F(WindowTest, SizeZeroAndSameSizeChangeNothing)
{
    // One side that is zero or negative is enough to have the whole request ignored, even when the
    // other side is valid.
    CallBuiltin("window_set_size", {Num(0), Num(480)});
    CallBuiltin("window_set_size", {Num(640), Num(-1)});
    EXPECT_EQ(DisplayChangeCountdown, 0);
    EXPECT_EQ(Get("window_get_width"), kWidth);
    EXPECT_EQ(Get("window_get_height"), kHeight);

    CallBuiltin("window_set_size", {Num(kWidth), Num(kHeight)});
    EXPECT_EQ(DisplayChangeCountdown, 0);
    EXPECT_EQ(g_Render.display.backBufferWidth, kWidth);
}

TEST_F(WindowTest, TheFiveGameSizesAreSetAndReadBack)
{
    // Each size differs from the one before it. That matters because asking for the current size
    // starts no countdown, and the check for 10 would fail.
    const int32_t sizes[][2] = {{640, 360}, {854, 480}, {960, 540}, {1024, 576}, {1280, 720}};
    for (const auto& s : sizes) {
        SCOPED_TRACE(s[0]);
        CallBuiltin("window_set_size", {Num(s[0]), Num(s[1])});
        CallBuiltin("window_center", {});
        // The window takes the size at once; the display follows when the countdown runs out.
        EXPECT_EQ(DisplayChangeCountdown, 10);
        EXPECT_EQ(Get("window_get_width"), s[0]);
        EXPECT_EQ(Get("window_get_height"), s[1]);
        // The game asks again every frame: the countdown goes on undisturbed.
        Window_StepDisplayChange();
        CallBuiltin("window_set_size", {Num(s[0]), Num(s[1])});
        // The step took the countdown from 10 to 9, and repeating the same size must not raise it
        // again. Otherwise a game that asks every frame would never see its change applied.
        EXPECT_EQ(DisplayChangeCountdown, 9);
        EXPECT_EQ(RunCountdown(), 9);
        EXPECT_EQ(g_Render.display.backBufferWidth, s[0]);
        EXPECT_EQ(g_Render.display.backBufferHeight, s[1]);
        EXPECT_EQ(Window_GetWindowedWidth(), s[0]);
        EXPECT_EQ(Window_GetWindowedHeight(), s[1]);
        EXPECT_EQ(g_Render.display.frameTexture->width, s[0]);
        EXPECT_EQ(Get("window_get_width"), s[0]);
        EXPECT_EQ(Get("window_get_height"), s[1]);
        // Draws a whole frame at the new size, to show that the rebuilt targets can be used.
        ASSERT_TRUE(Start_Frame());
        ASSERT_TRUE(End_Frame(true));
    }
}

TEST_F(WindowTest, SizeRequestDuringCountdownKeepsItsPhase)
{
    // A countdown above 10 is left alone, and one about to apply (1) stays at 1.
    DisplayChangeCountdown = 12;
    // The calls in this test each ask for a new size, because a repeated one would be ignored
    // whatever the countdown's value.
    CallBuiltin("window_set_size", {Num(200), Num(100)});
    EXPECT_EQ(DisplayChangeCountdown, 12);
    DisplayChangeCountdown = 1;
    CallBuiltin("window_set_size", {Num(210), Num(110)});
    EXPECT_EQ(DisplayChangeCountdown, 1);
    // Between those two cases a new size starts the wait over: 4 goes back up to 10.
    DisplayChangeCountdown = 4;
    CallBuiltin("window_set_size", {Num(220), Num(120)});
    EXPECT_EQ(DisplayChangeCountdown, 10);
}

TEST_F(WindowTest, FullScreenTogglesAndRepeatedRequestsStartNoNewChange)
{
    SysRect monitor;
    ASSERT_TRUE(SysWindow_GetMonitorRect(0, &monitor));
    CallBuiltin("window_set_size", {Num(640), Num(360)});
    // Lets the windowed size settle first, so that the countdown checked below comes from the
    // full-screen request alone.
    RunCountdown();

    CallBuiltin("window_set_fullscreen", {Num(1)});
    // The getter follows the wish at once, although the window changes only when the countdown has
    // run out.
    EXPECT_EQ(Get("window_get_fullscreen"), 1);
    EXPECT_EQ(DisplayChangeCountdown, 10);
    // Called every frame with the same wish, as the game does.
    for (int i = 0; i < 5; ++i) {
        Window_StepDisplayChange();
        CallBuiltin("window_set_fullscreen", {Num(1)});
    }
    // Five steps from 10 leave 5, so the repeated requests did not restart the wait.
    EXPECT_EQ(DisplayChangeCountdown, 5);
    RunCountdown();
    EXPECT_TRUE(SysWindow_IsFullscreen());
    EXPECT_EQ(g_SharedRunnerBlock.fullscreenActive, 1);
    EXPECT_EQ(g_Render.display.backBufferWidth, monitor.right - monitor.left);
    EXPECT_EQ(g_Render.display.backBufferHeight, monitor.bottom - monitor.top);

    // In full screen a position is ignored and a size only remembered.
    const double x = Get("window_get_x"), y = Get("window_get_y");
    // The offsets of 13 and 7 make sure that a move, if it happened, would show in the position.
    CallBuiltin("window_set_position", {Num(x + 13), Num(y + 7)});
    EXPECT_EQ(Get("window_get_x"), x);
    EXPECT_EQ(Get("window_get_y"), y);
    CallBuiltin("window_set_size", {Num(854), Num(480)});
    EXPECT_EQ(DisplayChangeCountdown, 0);
    CallBuiltin("window_set_fullscreen", {Num(1)});
    EXPECT_EQ(DisplayChangeCountdown, 0);

    // Leaving full screen takes the size asked for meanwhile.
    CallBuiltin("window_set_fullscreen", {Num(0)});
    EXPECT_EQ(Get("window_get_fullscreen"), 0);
    RunCountdown();
    EXPECT_FALSE(SysWindow_IsFullscreen());
    EXPECT_EQ(g_SharedRunnerBlock.fullscreenActive, 0);
    // This is the size asked for while in full screen, not the 640 x 360 the window had before it.
    EXPECT_EQ(Get("window_get_width"), 854);
    EXPECT_EQ(Get("window_get_height"), 480);
    EXPECT_EQ(g_Render.display.backBufferWidth, 854);

    // Full screen and back without a size keeps the windowed size.
    CallBuiltin("window_set_fullscreen", {Num(1)});
    RunCountdown();
    CallBuiltin("window_set_fullscreen", {Num(0)});
    RunCountdown();
    EXPECT_EQ(Get("window_get_width"), 854);
    EXPECT_EQ(Get("window_get_height"), 480);
}

TEST_F(WindowTest, PositionCentreBorderAndRectangle)
{
    CallBuiltin("window_set_position", {Num(40), Num(30)});
    EXPECT_EQ(Get("window_get_x"), 40);
    EXPECT_EQ(Get("window_get_y"), 30);

    SysRect monitor;
    ASSERT_TRUE(SysWindow_GetMonitorRect(0, &monitor));
    CallBuiltin("window_center", {});
    const int32_t dw = Display_GetWidth() > 0 ? Display_GetWidth() : monitor.right - monitor.left;
    const int32_t dh = Display_GetHeight() > 0 ? Display_GetHeight() : monitor.bottom - monitor.top;
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    SysWindow_GetBorders(&top, &left, &bottom, &right);
    // The outer window is centred, borders included, while window_get_x gives the left edge of the
    // client area, hence the border added at the end. With a display 1000 wide, a client width of
    // 640 and borders of 5, that is (1000 - 650) / 2 + 5 = 180.
    EXPECT_EQ(Get("window_get_x"), (dw - kWidth - left - right) / 2 + left);
    EXPECT_EQ(Get("window_get_y"), (dh - kHeight - top - bottom) / 2 + top);

    EXPECT_EQ(Get("window_get_showborder"), 1);
    CallBuiltin("window_set_showborder", {Num(0)});
    EXPECT_EQ(Get("window_get_showborder"), 0);
    EXPECT_EQ(DisplayChangeCountdown, 10);
    EXPECT_EQ(Get("window_get_width"), kWidth);
    // Drops the pending change by hand, so the check below shows whether the repeated call starts
    // a new one.
    DisplayChangeCountdown = 0;
    CallBuiltin("window_set_showborder", {Num(0)});
    EXPECT_EQ(DisplayChangeCountdown, 0);  // already borderless

    CallBuiltin("window_set_rectangle", {Num(10), Num(20), Num(300), Num(200)});
    EXPECT_EQ(Get("window_get_x"), 10);
    EXPECT_EQ(Get("window_get_y"), 20);
    EXPECT_EQ(Get("window_get_width"), 300);
    EXPECT_EQ(Get("window_get_height"), 200);
}

TEST_F(WindowTest, CaptionColourCursorAndLock)
{
    // The dash and the accented letters take several bytes each in UTF-8, so this also shows that
    // the text reaches the window title unaltered.
    CallBuiltin("window_set_caption", {Str("Ostrel – ação")});
    EXPECT_EQ(WinText(CallBuiltin("window_get_caption", {})), "Ostrel – ação");
    EXPECT_STREQ(SysWindow_GetTitle(), "Ostrel – ação");

    CallBuiltin("window_set_colour", {Num(0x123456)});
    EXPECT_EQ(Get("window_get_colour"), 0x123456);
    EXPECT_EQ(Get("window_get_color"), 0x123456);

    // Kinds without a cursor are stored all the same.
    CallBuiltin("window_set_cursor", {Num(-20)});
    EXPECT_EQ(Get("window_get_cursor"), -20);
    // Several kinds can share a slot, as 0 and -2 share slot 0 and -12 and -21 share slot 10. A
    // kind without a cursor, such as -20 or 3, gives -1.
    struct {
        int32_t kind, slot;
    } const table[] = {{0, 0}, {-2, 0}, {-1, 1}, {-5, 1}, {-3, 2}, {-4, 3}, {-9, 7}, {-12, 10},
                       {-21, 10}, {-13, 11}, {-18, 11}, {-19, 12}, {-22, 14}, {-20, -1}, {3, -1}};
    for (const auto& c : table)
        EXPECT_EQ(Window_CursorSlot(c.kind), c.slot) << c.kind;

    CallBuiltin("window_set_cursor", {Num(-3)});
    RValue locked = CallBuiltin("window_mouse_get_locked", {});
    // The lock state comes back as a bool, unlike the plain numbers most getters here return, so
    // its kind is checked as well as its value.
    EXPECT_EQ(KindOf(&locked), VALUE_BOOL);
    EXPECT_EQ(locked.val, 0);
    CallBuiltin("window_mouse_set_locked", {Num(1)});
    EXPECT_EQ(WinReal(CallBuiltin("window_mouse_get_locked", {})), 1);
    EXPECT_TRUE(IO_Frame().mouseLocked);
    EXPECT_EQ(IO_Frame().lockSkip, 10);
    // SDL_QUERY asks for the cursor's state without changing it.
    EXPECT_EQ(SDL_ShowCursor(SDL_QUERY), SDL_DISABLE);  // hidden while locked
    CallBuiltin("window_mouse_set_locked", {Num(0)});
    // Locking hides the cursor but must not forget its kind: the -3 set before the lock is still
    // there after it.
    EXPECT_EQ(Get("window_get_cursor"), -3);
    EXPECT_FALSE(IO_Frame().mouseLocked);
}

TEST_F(WindowTest, StubsAndDisplayQueries)
{
    CallBuiltin("window_set_visible", {Num(0)});
    // Hiding the window is accepted and has no effect, so it still reads as visible.
    EXPECT_EQ(Get("window_get_visible"), 1);
    EXPECT_EQ(Get("window_get_stayontop"), 0);
    EXPECT_EQ(Get("display_get_orientation"), 0);
    SysRect monitor;
    ASSERT_TRUE(SysWindow_GetMonitorRect(SysWindow_GetWindowMonitor(), &monitor));
    EXPECT_GT(Get("display_get_width"), 0);
    EXPECT_GT(Get("display_get_height"), 0);

    EXPECT_EQ(Get("display_get_timing_method"), g_GR_Window.pacing.sleepTiming ? 0 : 1);
    CallBuiltin("display_set_timing_method", {Num(0)});
    EXPECT_EQ(Get("display_get_timing_method"), 0);
    // 2 is not an accepted method and must leave the setting alone. Method 0 was set just before,
    // so a change would show.
    CallBuiltin("display_set_timing_method", {Num(2)});
    EXPECT_EQ(Get("display_get_timing_method"), 0);
    CallBuiltin("display_set_timing_method", {Num(1)});
    EXPECT_EQ(Get("display_get_timing_method"), 1);

    const int saved = g_SleepMargin;
    CallBuiltin("display_set_sleep_margin", {Num(4)});
    EXPECT_EQ(Get("display_get_sleep_margin"), 4);
    g_SleepMargin = saved;

    // The reset is only scheduled: the next frame's countdown applies it.
    CallBuiltin("display_reset", {Num(0), Num(1)});
    // A reset starts the countdown at 1 instead of 10, so a single step applies it. The vsync
    // choice is stored straight away.
    EXPECT_EQ(DisplayChangeCountdown, 1);
    EXPECT_TRUE(g_GR_Window.pacing.vsyncEnabled);
    EXPECT_EQ(RunCountdown(), 1);
    EXPECT_EQ(DisplayChangeCountdown, 0);
    // Vsync is a global setting that later tests would inherit.
    g_GR_Window.pacing.vsyncEnabled = false;

    RValue handle = CallBuiltin("window_handle", {});
    EXPECT_EQ(KindOf(&handle), VALUE_PTR);
    EXPECT_EQ(handle.ptr, static_cast<void*>(SysWindow_Handle()));
    RValue device = CallBuiltin("window_device", {});
    EXPECT_EQ(device.ptr, static_cast<void*>(g_Render.device.gpu));
}

TEST_F(WindowTest, VisibleRectsOfTheMonitors)
{
    SysRect m;
    ASSERT_TRUE(SysWindow_GetMonitorRect(0, &m));
    RValue a = CallBuiltin("window_get_visible_rects", {Num(m.left - 10), Num(m.top + 5), Num(m.left + 50), Num(m.top + 60)});
    ASSERT_EQ(KindOf(&a), VALUE_ARRAY);
    // Each monitor gives eight numbers: the visible part of the rectangle as left, top, right and
    // bottom, then the monitor's own edges in the same order.
    ASSERT_EQ(Array_Length(a.pRefArray), 8 * SysWindow_GetMonitorCount());
    // Only the left edge is clipped, as the rectangle starts 10 pixels outside the monitor. On a
    // monitor at (0, 0), the request (-10, 5, 50, 60) gives (0, 5, 50, 60).
    const double expected[8] = {double(m.left), double(m.top + 5), double(m.left + 50), double(m.top + 60),
                                double(m.left), double(m.top), double(m.right), double(m.bottom)};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Array_ItemPtr(a.pRefArray, i)->val, expected[i]) << i;
    // The array belongs to the caller, so it is released once its items have been read.
    RValue_Release(&a);

    std::vector<double> records;
    // A rectangle that misses the monitor still gets a record, with its first four numbers zero,
    // so records stay in step with monitor indices.
    ASSERT_GE(Display_GetVisibleRects(m.right + 100, m.bottom + 100, m.right + 200, m.bottom + 200, records), 1);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(records[i], 0.0);
}

// Two side-by-side monitors, 1920 wide each, the second 1080 high and 200 lower.
TEST(DisplayChoice, LargestOverlapThenNearest)
{
    // Same layout as the visible rectangles, eight numbers per monitor. The first four are left at
    // zero, so the choice has to come from the monitor edges in the last four.
    const double records[16] = {0, 0, 0, 0, 0, 0, 1920, 1080, 0, 0, 0, 0, 1920, 200, 3840, 1280};
    // At x 1800 the window has 120 columns on the first monitor and 520 on the second, so the
    // second wins. At x 1600 each monitor holds 320 columns and the first is chosen. A window off
    // both gives -1 unless nearest is set.
    struct {
        double x, y, w, h;
        bool nearest;
        int32_t expected;
    } const cases[] = {
        {100, 100, 640, 360, false, 0},      // inside the first
        {1800, 300, 640, 360, false, 1},     // mostly on the second
        {1600, 300, 640, 360, false, 0},     // mostly on the first
        {5000, 300, 640, 360, false, -1},    // off both
        {5000, 300, 640, 360, true, 1},      // nearest: the second
        {-900, -700, 640, 360, true, 0},     // nearest: the first
        {100, 1500, 640, 360, true, 0},      // below the first, 420 down; the second is 1240 away
    };
    for (const auto& c : cases)
        EXPECT_EQ(Display_ChooseForRect(c.x, c.y, c.w, c.h, 2, records, c.nearest), c.expected) << c.x << "," << c.y;
    // With no monitors there is nothing to choose, so the result is -1 even when the nearest is
    // asked for.
    EXPECT_EQ(Display_ChooseForRect(0, 0, 10, 10, 0, records, true), -1);
}

TEST_F(WindowTest, WindowOffEveryMonitorComesBackAfterADisplayChange)
{
    SysRect m;
    ASSERT_TRUE(SysWindow_GetMonitorRect(0, &m));
    // Moves the window past the monitor's bottom right corner, where none of it is on that
    // monitor.
    SysWindow_SetPosition(m.right + 500, m.bottom + 400);
    ASSERT_TRUE(Graphics_ApplyDisplayChange());
    const int32_t x = Window_GetX(), y = Window_GetY();
    // The whole width has to fit: x + kWidth may reach the monitor's right edge but not pass it,
    // and the same goes for the height.
    EXPECT_LE(x, m.right - kWidth);
    EXPECT_LE(y, m.bottom - kHeight);
    EXPECT_EQ(Window_GetClientWidth(), kWidth);
}

struct DecodedScreen {
    bool ok = false;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // RGBA
};

// Decodes a PNG with libpng's simplified interface. ok stays false when the file cannot be opened
// or decoded, so callers check it before they use the pixels.
DecodedScreen ReadScreenPNG(const std::string& path)
{
    DecodedScreen d;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return d;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_stdio(&image, f)) {
        // The format must be set before the buffer is sized, since PNG_IMAGE_SIZE depends on it.
        // Asking for RGBA gives four bytes per pixel whatever the file holds, which puts alpha at
        // every fourth byte from index 3.
        image.format = PNG_FORMAT_RGBA;
        d.pixels.resize(PNG_IMAGE_SIZE(image));
        d.ok = png_image_finish_read(&image, nullptr, d.pixels.data(), 0, nullptr) != 0;
        d.width = image.width;
        d.height = image.height;
    }
    // Needed for the path where reading the header failed; libpng does not close the FILE, so that
    // is done separately.
    png_image_free(&image);
    std::fclose(f);
    return d;
}

TEST_F(WindowTest, ScreenSavesAreOpaqueAndClippedToTheClientArea)
{
    ASSERT_TRUE(Start_Frame());
    GR_Clear(PackRGBA(200, 40, 10, 60), 1.0f, 1);  // a translucent screen
    // mkdtemp writes the final name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char dir[] = "/tmp/ostrel_screen_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    LoadSave_SetSaveFolder(dir);  // screen saves go into the save area
    const std::string whole = std::string(dir) + "/whole.png", part = std::string(dir) + "/part.png";
    const std::string outside = std::string(dir) + "/outside.png";

    CallBuiltin("screen_save", {Str(whole.c_str())});
    DecodedScreen d = ReadScreenPNG(whole);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, uint32_t(kWidth));
    EXPECT_EQ(d.height, uint32_t(kHeight));
    EXPECT_EQ(d.pixels[0], 200);
    // The screen was cleared with alpha 60, so 255 here shows that the save replaces the alpha and
    // keeps the colour.
    EXPECT_EQ(d.pixels[3], 255);
    EXPECT_EQ(d.pixels.back(), 255);

    CallBuiltin("screen_save_part", {Str(part.c_str()), Num(-10), Num(4), Num(100), Num(500)});
    d = ReadScreenPNG(part);
    ASSERT_TRUE(d.ok);
    // The part starts 10 columns left of the window, so 90 of its 100 columns remain. Its 500 rows
    // from y 4 are cut at the bottom edge, which leaves kHeight - 4.
    EXPECT_EQ(d.width, 90u);
    EXPECT_EQ(d.height, uint32_t(kHeight - 4));
    for (size_t i = 3; i < d.pixels.size(); i += 4)
        ASSERT_EQ(d.pixels[i], 255) << i;

    CallBuiltin("screen_save_part", {Str(outside.c_str()), Num(kWidth + 5), Num(0), Num(10), Num(10)});
    // The part begins right of the client area and has nothing left after clipping, so no file is
    // written and, as checked next, no error is reported.
    EXPECT_NE(access(outside.c_str(), F_OK), 0);
    EXPECT_EQ(capture.error.m_text.find("screen_save"), std::string::npos);
    // The frame is kept open until the saves are done, because they read the screen being drawn.
    End_Frame(false);
    LoadSave_SetSaveFolder(nullptr);
    // The files go first because rmdir removes only an empty directory.
    unlink(whole.c_str());
    unlink(part.c_str());
    rmdir(dir);
}

TEST_F(WindowTest, ClipboardKeepsUTF8Text)
{
    // Probes the driver by setting a text, since a video driver without a clipboard would fail
    // every check below for reasons outside this code.
    if (!SysWindow_SetClipboardText("probe"))
        GTEST_SKIP() << "this video driver has no clipboard: " << SDL_GetError();
    // Mixes characters of two and three bytes in UTF-8, so a conversion to a narrower character
    // set on the way would show.
    const char* text = "Ação, ñandú e 東京 ✓";
    CallBuiltin("clipboard_set_text", {Str(text)});
    EXPECT_EQ(Get("clipboard_has_text"), 1);
    EXPECT_EQ(WinText(CallBuiltin("clipboard_get_text", {})), text);

    // A number goes on as its text, as any string argument reads it.
    CallBuiltin("clipboard_set_text", {Num(5)});
    EXPECT_EQ(WinText(CallBuiltin("clipboard_get_text", {})), "5");

    CallBuiltin("clipboard_set_text", {Str("")});
    EXPECT_EQ(Get("clipboard_has_text"), 0);
    EXPECT_EQ(WinText(CallBuiltin("clipboard_get_text", {})), "");
}

}  // namespace
