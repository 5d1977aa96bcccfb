// Sizes from game code that no GIF frame can have are refused by gif_open
// with a console line, before any frame memory is asked for; the calls run
// under an address-space cap so that a wrong multi-gigabyte request fails
// instead of being served.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ConsoleCapture.h"
#include "HugeSizeCap.h"
#include "ServicesTestUtil.h"
#include "core/Code_Function.h"
#include "data/Header.h"
#include "library/Buffer_Manager.h"
#include "services/Function_Gif.h"

using namespace services_test;

namespace {

struct HugeSizeGifTest : ServicesTest {
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("gif_open") < 0) {
            const bool saved = g_GameHeader.version2;
            g_GameHeader.version2 = true;
            static const char* const kNames[] = {"gif_add_surface", "gif_save", "gif_save_buffer", "gif_open"};
            Function_AddNames(kNames, 4);
            g_GameHeader.version2 = saved;
        }
        Gif_Reset();
        Buffer_FreeAll();
    }
    void TearDown() override
    {
        Gif_Reset();
        Buffer_FreeAll();
        ServicesTest::TearDown();
    }
};

TEST_F(HugeSizeGifTest, OpenRefusesFramesBeyondWhatTheEncoderCanHold)
{
    struct Case {
        double width, height;
        const char* line;  // null: opened
    };
    const char* const kArea = "is more pixels than a gif frame can hold";
    const char* const kSide = "is not a size a gif can have";
    const Case cases[] = {
        {65535, 65535, kArea},  // 16-bit sides, but 4.3 G pixels
        {46341, 46341, kArea},  // just past 2^31 - 1 pixels
        {65535, 32769, kArea},
        {2147483648.0, 4, kSide},  // 2^31
        {1e12, 4, kSide},
        {std::nan(""), 4, kSide},
        {-1, 4, kSide},
        {65535, 32768, nullptr},  // the largest area whose rows fit: opened, no frame asked for
        {65535, 1, nullptr},
    };
    HugeSizeCap cap;
    ASSERT_TRUE(cap.Active());
    double strip = -1;  // the 65535 x 1 animation
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        ConsoleCapture capture;
        const double gif = Call("gif_open", {V(c.width), V(c.height)}).Num();
        if (c.line) {
            EXPECT_EQ(gif, -1.0);
            EXPECT_NE(capture.error.m_text.find(c.line), std::string::npos) << capture.error.m_text;
        } else {
            EXPECT_GE(gif, 0.0);
            EXPECT_EQ(capture.error.m_text, "");
            if (c.height == 1) strip = gif;
        }
    }
    // A 65535 x 1 frame is a legitimate size: it is taken and written.
    const uint32_t pixels[4] = {0xFFFFFFFF, 0xFF000000, 0xFF0000FF, 0xFF00FF00};
    bool small = false;
    ASSERT_GE(strip, 0.0);
    EXPECT_EQ(Gif_AddPixels(int32_t(strip), pixels, 4, 1, 0, 0, 0, false, &small), 0);
    EXPECT_GE(Call("gif_save_buffer", {V(strip)}).Num(), 0);
}

}  // namespace
