// Window faults found from outside: size limits set in an order where a new
// one crosses an old one (a minimum above the old maximum, then the maximum
// raised) all hold.
#include <gtest/gtest.h>

#include <iterator>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "GLDriver.h"
#include "TestValues.h"
#include "WindowTestSupport.h"
#include "window/Graphics_Window.h"

namespace {

using testval::Num;

struct WinAudit15LimitCase {
    const char* what;
    std::vector<std::pair<const char*, double>> limits;  // in the order the script sets them
    int32_t ask[2];
    int32_t got[2];
};

const WinAudit15LimitCase kWinAudit15LimitCases[] = {
    {"a minimum above the old maximum, then the maximum raised",
     {{"window_set_max_width", 300}, {"window_set_min_width", 400}, {"window_set_max_width", 800}},
     {200, 100},
     {400, 100}},
    {"the same with the maximum raised above the size asked for",
     {{"window_set_max_width", 300}, {"window_set_min_width", 400}, {"window_set_max_width", 800}},
     {900, 100},
     {800, 100}},
    {"a minimum height above the maximum, which is then lifted",
     {{"window_set_max_height", 50}, {"window_set_min_height", 150}, {"window_set_max_height", 0}},
     {200, 100},
     {200, 150}},
    {"a minimum width above the maximum width keeps the height's minimum",
     {{"window_set_min_height", 120}, {"window_set_max_width", 100}, {"window_set_min_width", 150}},
     {200, 100},
     {150, 120}},
};

class WinAudit15Limits : public GLTest, public testing::WithParamInterface<size_t> {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        ResetWindowAndInput();
        g_WindowSettings.openGL = false;
        if (Function_FindBuiltin("window_set_size") < 0)
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        ASSERT_TRUE(Window_Create(128, 64)) << m_consoles.error.Text();
    }
    void TearDown() override
    {
        Window_Destroy();
        ProcessMessages();  // take the quit the destroy posted
        ResetWindowAndInput();
    }

    ConsoleCapture m_consoles;
};

// A minimum above the maximum on the same side wins over it.
TEST_P(WinAudit15Limits, EveryLimitSetHoldsWhateverTheOrder)
{
    const WinAudit15LimitCase& c = kWinAudit15LimitCases[GetParam()];
    SCOPED_TRACE(c.what);
    for (const auto& [name, value] : c.limits)
        CallBuiltin(name, {Num(value)});
    CallBuiltin("window_set_size", {Num(c.ask[0]), Num(c.ask[1])});
    EXPECT_EQ(CallBuiltin("window_get_width", {}).val, c.got[0]);
    EXPECT_EQ(CallBuiltin("window_get_height", {}).val, c.got[1]);
}

INSTANTIATE_TEST_SUITE_P(Orders, WinAudit15Limits, testing::Range<size_t>(0, std::size(kWinAudit15LimitCases)));

}  // namespace
