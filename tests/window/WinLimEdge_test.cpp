// The window's size limits set and lifted by scripts, on a real window
// (offscreen driver): 0 or less is no limit, for each of the four on its own.
#include <gtest/gtest.h>

#include <iterator>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "GLDriver.h"
#include "TestValues.h"
#include "WindowTestSupport.h"
#include "render/Render_State.h"
#include "window/Graphics_Window.h"

namespace {

using testval::Num;

// A row is a list of script calls rather than four limit values, so the same limit can appear
// twice: set first and lifted later.
struct WinLimEdgeCase {
    const char* what;
    std::vector<std::pair<const char*, double>> limits;  // in the order the script sets them
    int32_t got[2];  // the client size after window_set_size(200, 100)
};

// The limits run in order, so a later entry for a limit replaces the earlier one. In the third row
// the minimum width goes 300, then 0, and the minimum height stays 150: the 200 x 100 asked for
// keeps its width and comes out 200 x 150.
const WinLimEdgeCase kWinLimEdgeCases[] = {
    {"a maximum width lifted", {{"window_set_max_width", 100}, {"window_set_max_width", 0}}, {200, 100}},
    {"a maximum height lifted", {{"window_set_max_height", 50}, {"window_set_max_height", 0}}, {200, 100}},
    {"a minimum width lifted, the height's kept",
     {{"window_set_min_width", 300}, {"window_set_min_height", 150}, {"window_set_min_width", 0}},
     {200, 150}},
    {"a minimum height lifted, the width's kept",
     {{"window_set_min_width", 300}, {"window_set_min_height", 150}, {"window_set_min_height", 0}},
     {300, 100}},
    {"a negative limit is none", {{"window_set_max_width", 100}, {"window_set_max_width", -5}}, {200, 100}},
    {"a minimum height with no minimum width", {{"window_set_min_height", 150}}, {200, 150}},
    {"a maximum width with no maximum height", {{"window_set_max_width", 150}}, {150, 100}},
    {"the width's maximum kept when the height's is lifted",
     {{"window_set_max_width", 100}, {"window_set_max_height", 50}, {"window_set_max_height", 0}},
     {100, 100}},
};

class WinLimEdge : public GLTest, public testing::WithParamInterface<size_t> {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ResetWindowAndInput();
        m_displayWas[0] = g_Render.view.displayWidth;
        m_displayWas[1] = g_Render.view.displayHeight;
        // Set after ResetWindowAndInput, which puts the settings back to their defaults, and
        // before the window is created.
        g_WindowSettings.openGL = false;
        if (Function_FindBuiltin("window_set_size") < 0)
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        // A failed assertion here skips the test body, but gtest still runs TearDown.
        ASSERT_TRUE(Window_Create(128, 64)) << m_consoles.error.Text();
    }
    void TearDown() override
    {
        // The window goes first, then the pump runs, then the state is reset: a quit left in the
        // queue would make the next test's ProcessMessages return false.
        Window_Destroy();
        ProcessMessages();  // take the quit the destroy posted
        ResetWindowAndInput();
        g_Render.view.displayWidth = m_displayWas[0];
        g_Render.view.displayHeight = m_displayWas[1];
    }

    ConsoleCapture m_consoles;
    int32_t m_displayWas[2] = {};
};

// The size is read straight after window_set_size, with no display change stepped in between, so
// the limits must already hold in the call itself.
TEST_P(WinLimEdge, WindowTakesTheSizeTheLimitsLeaveIt)
{
    const WinLimEdgeCase& c = kWinLimEdgeCases[GetParam()];
    SCOPED_TRACE(c.what);
    for (const auto& [name, value] : c.limits)
        CallBuiltin(name, {Num(value)});
    CallBuiltin("window_set_size", {Num(200), Num(100)});
    EXPECT_EQ(CallBuiltin("window_get_width", {}).val, c.got[0]);
    EXPECT_EQ(CallBuiltin("window_get_height", {}).val, c.got[1]);
}

INSTANTIATE_TEST_SUITE_P(Limits, WinLimEdge, testing::Range<size_t>(0, std::size(kWinLimEdgeCases)));

}  // namespace
