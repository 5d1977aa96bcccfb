// A size limit the window is outside of when a script sets it changes
// nothing until the window is next resized: the game reads the size it had,
// and its frame keeps that size. The windowing layer resized the window to
// the limit at once, so window_get_width read the limit straight away while
// the frame still had the old size, and a display change followed. A size
// asked for afterwards is still held within the limits.
#include <gtest/gtest.h>

#include <iterator>

#include "TestValues.h"
#include "WindowDisplayTest.h"
#include "render/Render_State.h"
#include "window/Graphics_Window.h"
#include "window/Window_Messages.h"

namespace Ck46WindowSizeLimits {

using testval::Num;

struct Ck46WindowSizeLimitsCase {
    const char* what;
    const char* limit[2];
    int32_t value[2];
    int32_t asked[2];  // window_set_size afterwards
    int32_t got[2];    // the size that leaves it
};

// The window starts at 128 x 64.
const Ck46WindowSizeLimitsCase kCk46WindowSizeLimitsCases[] = {
    {"minimums above the size", {"window_set_min_width", "window_set_min_height"}, {300, 200}, {200, 100}, {300, 200}},
    {"maximums below the size", {"window_set_max_width", "window_set_max_height"}, {100, 50}, {400, 300}, {100, 50}},
};

class Ck46WindowSizeLimits : public WindowDisplayTest, public testing::WithParamInterface<size_t> {
protected:
    void TearDown() override
    {
        ClearTrackLimits();
        WindowDisplayTest::TearDown();
    }
    static double Ck46Get(const char* name) { return CallBuiltin(name, {}).val; }
    static void Ck46Settle()
    {
        ProcessMessages();
        for (int32_t i = 0; i < 20 && DisplayChangeCountdown > 0; ++i)
            Window_StepDisplayChange();
    }
};

TEST_P(Ck46WindowSizeLimits, ALimitWaitsForTheNextResize)
{
    const Ck46WindowSizeLimitsCase& c = kCk46WindowSizeLimitsCases[GetParam()];
    SCOPED_TRACE(c.what);
    CallBuiltin(c.limit[0], {Num(c.value[0])});
    CallBuiltin(c.limit[1], {Num(c.value[1])});
    EXPECT_EQ(Ck46Get("window_get_width"), kWidth);
    EXPECT_EQ(Ck46Get("window_get_height"), kHeight);
    Ck46Settle();
    EXPECT_EQ(DisplayChangeCountdown, 0);
    EXPECT_EQ(Ck46Get("window_get_width"), kWidth);
    EXPECT_EQ(Ck46Get("window_get_height"), kHeight);
    EXPECT_EQ(g_SharedRunnerBlock.clientWidth, kWidth);
    EXPECT_EQ(g_Render.display.backBufferWidth, kWidth);
    EXPECT_EQ(g_Render.display.backBufferHeight, kHeight);

    CallBuiltin("window_set_size", {Num(c.asked[0]), Num(c.asked[1])});
    Ck46Settle();
    EXPECT_EQ(Ck46Get("window_get_width"), c.got[0]);
    EXPECT_EQ(Ck46Get("window_get_height"), c.got[1]);
    EXPECT_EQ(g_Render.display.backBufferWidth, c.got[0]);
    EXPECT_EQ(g_Render.display.backBufferHeight, c.got[1]);
}

INSTANTIATE_TEST_SUITE_P(Limits, Ck46WindowSizeLimits,
                         testing::Range<size_t>(0, std::size(kCk46WindowSizeLimitsCases)));

}  // namespace Ck46WindowSizeLimits
