// Working bitmaps asked for sizes whose byte count passes the int32 range.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "render/Graphics_Bitmap.h"
#include "render/Graphics_BitmapLoader.h"

namespace Ck45ImageBitmaps {

// A resize to a size whose byte count no int32 holds leaves the bitmap as it
// was, with a line; a size within it still resizes.
TEST(Ck45ImageBitmaps, AResizePastTheByteCountKeepsTheBitmap)
{
    ConsoleCapture capture;
    CBitmap32 b;
    b.ConstructFilled(4, 3, 0x00332211);
    ASSERT_TRUE(b.IsValid());
    const std::vector<uint32_t> before(b.Pixels(), b.Pixels() + 12);
    const int32_t sizes[][2] = {{1 << 20, 1 << 20}, {INT32_MAX, 1}, {1, INT32_MAX}, {23171, 23171}};
    for (const auto& s : sizes) {
        b.Resize(s[0], s[1]);
        EXPECT_TRUE(b.IsValid()) << s[0] << " x " << s[1];
        EXPECT_EQ(b.GetWidth(), 4) << s[0] << " x " << s[1];
        EXPECT_EQ(b.GetHeight(), 3) << s[0] << " x " << s[1];
        int32_t bytes = 0;
        const uint32_t* pixels = b.GetPixelBlock(&bytes);
        EXPECT_EQ(bytes, 48);
        ASSERT_NE(pixels, nullptr);
        EXPECT_EQ(memcmp(pixels, before.data(), 48), 0);
    }
    EXPECT_NE(capture.error.m_text.find("cannot resize to 1048576 x 1048576"), std::string::npos) << capture.error.m_text;
    b.Resize(8, 6);
    EXPECT_EQ(b.GetWidth(), 8);
    int32_t bytes = 0;
    b.GetPixelBlock(&bytes);
    EXPECT_EQ(bytes, 8 * 6 * 4);
    EXPECT_EQ(b.Pixels()[47], before[11]);
}

// A raw bitmap whose rows pass the int32 byte count gets no block: Lock
// answers null and the bitmap reads as one without pixels.
TEST(Ck45ImageBitmaps, ARawBitmapPastTheByteCountGetsNoBlock)
{
    const struct {
        int32_t format, width, height;
    } cases[] = {{7, INT32_MAX, 1}, {7, 1 << 29, 2}, {6, INT32_MAX / 2, 1}, {5, INT32_MAX, 1}, {7, 40000, 40000}};
    for (const auto& c : cases) {
        TBitmap b;
        b.SetFormat(c.format);
        b.SetWidth(c.width);
        b.SetHeight(c.height);
        uint8_t* row = reinterpret_cast<uint8_t*>(1);
        EXPECT_EQ(b.Lock(0, &row, nullptr), nullptr) << c.format << ": " << c.width << " x " << c.height;
        EXPECT_EQ(row, nullptr);
        EXPECT_EQ(b.Pixels(), nullptr);
        EXPECT_EQ(b.Block(), nullptr);
    }
    TBitmap small;
    small.SetWidth(3);
    small.SetHeight(2);
    uint8_t* row = nullptr;
    int32_t pitch = 0;
    ASSERT_NE(small.Lock(1, &row, &pitch), nullptr);
    EXPECT_EQ(pitch, 12);
    EXPECT_EQ(row, small.Pixels() + 12);
}

// Bitmaps made at a size whose byte count passes the int32 range are
// refused whole: no pixels, no loader, nothing allocated for them.
TEST(Ck45ImageBitmaps, BitmapsMadePastTheByteCountAreRefused)
{
    const int32_t sizes[][2] = {{46341, 46341}, {INT32_MAX, 2}, {1 << 16, 1 << 15}, {23171, 23171}};
    for (const auto& s : sizes) {
        CBitmap32 filled;
        filled.ConstructFilled(s[0], s[1], 0xFFFFFF);
        EXPECT_FALSE(filled.IsValid()) << s[0] << " x " << s[1];
        int32_t bytes = -1;
        EXPECT_EQ(filled.GetPixelBlock(&bytes), nullptr);
        EXPECT_EQ(bytes, 0);
        EXPECT_EQ(filled.ToTBitmap(), nullptr);
        EXPECT_EQ(BitmapLoader_Create(nullptr, s[0], s[1]), nullptr) << s[0] << " x " << s[1];
    }
}

}  // namespace Ck45ImageBitmaps
