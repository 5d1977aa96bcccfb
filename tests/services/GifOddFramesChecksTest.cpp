// Frames of odd sizes and of many colours, quantised or on the fixed palette,
// decoded back with giflib: every frame keeps the animation's size, each pixel
// decodes close to its colour, and frames too small to sample still decode.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GifServicesTest.h"
#include "ServicesTestUtil.h"
#include "library/Buffer_Manager.h"
#include "services/Function_Gif.h"

using namespace services_test;

namespace {

struct Check27GifOddFrames : GifServicesTest {
};

struct OddReader {
    const uint8_t* bytes;
    size_t size, at = 0;
};

int OddRead(GifFileType* gif, GifByteType* out, int count)
{
    auto* r = static_cast<OddReader*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(count), r->size - r->at);
    memcpy(out, r->bytes + r->at, n);
    r->at += n;
    return static_cast<int>(n);
}

// Closes the animation into a buffer, decodes it whole and frees the buffer.
GifFileType* OddDecode(int32_t gif)
{
    const int32_t buffer = static_cast<int32_t>(Call("gif_save_buffer", {V(gif)}).Num());
    EXPECT_GE(buffer, 0);
    IBuffer* b = Buffer_Get(buffer);
    if (b == nullptr) return nullptr;
    OddReader reader{b->Data(), static_cast<size_t>(b->UsedSize())};
    int error = 0;
    GifFileType* decoded = DGifOpen(&reader, OddRead, &error);
    EXPECT_NE(decoded, nullptr);
    if (decoded && DGifSlurp(decoded) != GIF_OK) {
        ADD_FAILURE() << "giflib could not read the file back: " << decoded->Error;
        DGifCloseFile(decoded, &error);
        decoded = nullptr;
    }
    Buffer_Free(buffer);
    return decoded;
}

uint32_t OddRgb(int r, int g, int b) { return static_cast<uint32_t>(r | g << 8 | b << 16) | 0xFF000000u; }

int Distance(const GifColorType& got, uint32_t want)
{
    return std::abs(got.Red - static_cast<int>(want & 255)) + std::abs(got.Green - static_cast<int>((want >> 8) & 255)) +
           std::abs(got.Blue - static_cast<int>((want >> 16) & 255));
}

TEST_F(Check27GifOddFrames, OddSizesDecodeAtTheAnimationsSize)
{
    struct Case {
        int w, h;
        bool quantise;
    };
    const Case cases[] = {{1, 1, true},   {1, 1, false},  {2, 1, true},    {1, 600, true}, {503, 1, true},
                          {499, 2, true}, {17, 29, true}, {17, 29, false}, {997, 3, true}, {3, 491, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + (c.quantise ? " quantised" : " fixed"));
        const int32_t gif = static_cast<int32_t>(Call("gif_open", {V(c.w), V(c.h)}).Num());
        ASSERT_GE(gif, 0);
        // Two colours split down the middle, a frame at each of two delays.
        std::vector<uint32_t> pixels(static_cast<size_t>(c.w) * c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                pixels[static_cast<size_t>(y) * c.w + x] = (x + y) % 2 ? OddRgb(255, 255, 255) : OddRgb(0, 0, 0);
        bool small = false;
        ASSERT_EQ(Gif_AddPixels(gif, pixels.data(), c.w, c.h, 0, 0, 3, c.quantise, &small), 0);
        ASSERT_EQ(Gif_AddPixels(gif, pixels.data(), c.w, c.h, 0, 0, 9, c.quantise, &small), 0);
        GifFileType* d = OddDecode(gif);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->SWidth, c.w);
        EXPECT_EQ(d->SHeight, c.h);
        ASSERT_EQ(d->ImageCount, 2);
        for (int f = 0; f < 2; ++f) {
            const SavedImage& frame = d->SavedImages[f];
            EXPECT_EQ(frame.ImageDesc.Width, c.w);
            EXPECT_EQ(frame.ImageDesc.Height, c.h);
            ASSERT_NE(frame.ImageDesc.ColorMap, nullptr);
            GraphicsControlBlock gcb;
            ASSERT_EQ(DGifSavedExtensionToGCB(d, f, &gcb), GIF_OK);
            EXPECT_EQ(gcb.DelayTime, f == 0 ? 3 : 9);
            for (size_t i = 0; i < pixels.size(); ++i) {
                const int got = Distance(frame.ImageDesc.ColorMap->Colors[frame.RasterBits[i]], pixels[i]);
                if (got > (c.quantise ? 30 : 70)) {  // the fixed palette's black is (15, 15, 31)
                    ADD_FAILURE() << "frame " << f << " pixel " << i << " is " << got << " off";
                    break;
                }
            }
        }
        int error = 0;
        DGifCloseFile(d, &error);
    }
}

// A frame of thousands of colours, sampled sparsely by the quantiser: no pixel
// decodes far from where it came from, quantised or on the fixed palette.
TEST_F(Check27GifOddFrames, ManyColoursQuantiseClose)
{
    const int w = 200, h = 100;
    std::vector<uint32_t> pixels(w * h);
    for (int i = 0; i < w * h; ++i) pixels[i] = OddRgb((i * 37) % 256, (i * 11) / 4 % 256, 255 - (i * 5) % 256);
    for (int q = 0; q < 2; ++q) {
        const int32_t gif = static_cast<int32_t>(Call("gif_open", {V(w), V(h)}).Num());
        bool small = false;
        ASSERT_EQ(Gif_AddPixels(gif, pixels.data(), w, h, 0, 0, 1, q == 1, &small), 0);
        GifFileType* d = OddDecode(gif);
        ASSERT_NE(d, nullptr);
        const SavedImage& f = d->SavedImages[0];
        for (int i = 0; i < w * h; ++i) {
            const int got = Distance(f.ImageDesc.ColorMap->Colors[f.RasterBits[i]], pixels[i]);
            EXPECT_LE(got, q ? 150 : 100) << (q ? "quantised" : "fixed") << " pixel " << i;
        }
        int error = 0;
        DGifCloseFile(d, &error);
    }
}

}  // namespace
