// Window faults found from outside: size limits set in an order where a new
// one crosses an old one (a minimum above the old maximum, then the maximum
// raised) all hold; a size or a minimum wider than any texture asked of a
// window with graphics started still leaves frames that are drawn.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "../graphics/Device_Support.h"
#include "WindowDisplayTest.h"
#include "Builtins.h"
#include "GLDriver.h"
#include "TestValues.h"
#include "WindowTestSupport.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Texture.h"
#include "window/Graphics_Window.h"

namespace {

using testval::Num;

struct WinCheck15LimitCase {
    const char* what;
    std::vector<std::pair<const char*, double>> limits;  // in the order the script sets them
    int32_t ask[2];
    int32_t got[2];
};

const WinCheck15LimitCase kWinCheck15LimitCases[] = {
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

class WinCheck15Limits : public GLTest, public testing::WithParamInterface<size_t> {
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
TEST_P(WinCheck15Limits, EveryLimitSetHoldsWhateverTheOrder)
{
    const WinCheck15LimitCase& c = kWinCheck15LimitCases[GetParam()];
    SCOPED_TRACE(c.what);
    for (const auto& [name, value] : c.limits)
        CallBuiltin(name, {Num(value)});
    CallBuiltin("window_set_size", {Num(c.ask[0]), Num(c.ask[1])});
    EXPECT_EQ(CallBuiltin("window_get_width", {}).val, c.got[0]);
    EXPECT_EQ(CallBuiltin("window_get_height", {}).val, c.got[1]);
}

INSTANTIATE_TEST_SUITE_P(Orders, WinCheck15Limits, testing::Range<size_t>(0, std::size(kWinCheck15LimitCases)));

class WinCheck15Display : public WindowDisplayTest {
protected:
    void TearDown() override
    {
        ClearTrackLimits();
        WindowDisplayTest::TearDown();
    }
};

// The frame is drawn into a texture of the client size: asked for a side
// past the largest a texture may have (by a size or by a minimum), the window
// takes that largest, and the frame is made and drawn into (no frame refused
// at each start).
TEST_F(WinCheck15Display, ASidePastTheLargestTextureLeavesAFrameToDrawInto)
{
    const int32_t limit = g_Render.textures.sizeLimit;
    const double past = double(limit) + 3616;
    struct Call {
        const char* name;
        std::vector<double> args;
    };
    const std::vector<Call> asks[] = {{{"window_set_size", {past, kHeight}}},
                                      {{"window_set_min_width", {past}}, {"window_set_size", {2 * kWidth, kHeight}}}};
    for (const std::vector<Call>& calls : asks) {
        SCOPED_TRACE(calls[0].name);
        for (const Call& call : calls) {
            std::vector<RValue> args;
            for (double a : call.args) args.push_back(Num(a));
            CallBuiltin(call.name, args);
        }
        for (int32_t i = 0; i < 20 && DisplayChangeCountdown > 0; ++i)
            Window_StepDisplayChange();
        ASSERT_EQ(DisplayChangeCountdown, 0);
        EXPECT_EQ(CallBuiltin("window_get_width", {}).val, limit);
        ASSERT_NE(g_Render.display.frameTexture, nullptr);
        EXPECT_EQ(g_Render.display.frameTexture->width, limit);

        ASSERT_TRUE(Start_Frame());
        GR_Clear(PackRGBA(200, 10, 20), 1.0f, 1);
        int32_t format = -1;
        uint8_t* pixel = GR_Screen_ReadPixels(limit - 1, 0, 1, 1, &format);
        End_Frame(false);
        ASSERT_NE(pixel, nullptr);
        EXPECT_EQ(pixel[0], 200);
        EXPECT_EQ(pixel[1], 10);
        MEM_FREE(pixel);
        EXPECT_EQ(std::string(capture.error.Text()).find("bigger than the maximum"), std::string::npos)
            << capture.error.Text();
        CallBuiltin("window_set_min_width", {Num(0)});
        CallBuiltin("window_set_size", {Num(kWidth), Num(kHeight)});
        for (int32_t i = 0; i < 20 && DisplayChangeCountdown > 0; ++i)
            Window_StepDisplayChange();
    }
}

}  // namespace
