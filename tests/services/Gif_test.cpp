// The GIF encoder: handles, size checks, the background index, frames mapped
// to the fixed 3-3-2 palette and frames quantised by NeuQuant, each decoded
// back with giflib.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "HugeSizeCap.h"
#include "GifServicesTest.h"
#include "ServicesTestUtil.h"
#include "core/Code_Function.h"
#include "data/Header.h"
#include "library/Buffer_Manager.h"
#include "services/Function_Gif.h"

using namespace services_test;

namespace {

struct GifTest : GifServicesTest {
};

struct Reader {
    const uint8_t* bytes;
    size_t size, at = 0;
};

int ReadGif(GifFileType* gif, GifByteType* out, int count)
{
    auto* r = static_cast<Reader*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(count), r->size - r->at);
    memcpy(out, r->bytes + r->at, n);
    r->at += n;
    return static_cast<int>(n);
}

// Closes the animation into a buffer and decodes it (the caller closes it).
GifFileType* Decode(int32_t gif)
{
    const int32_t buffer = static_cast<int32_t>(Call("gif_save_buffer", {V(gif)}).Num());
    EXPECT_GE(buffer, 0);
    IBuffer* b = Buffer_Get(buffer);
    if (b == nullptr) return nullptr;
    Reader reader{b->Data(), static_cast<size_t>(b->UsedSize())};
    int error = 0;
    GifFileType* decoded = DGifOpen(&reader, ReadGif, &error);
    EXPECT_NE(decoded, nullptr);
    if (decoded == nullptr) return nullptr;
    EXPECT_EQ(DGifSlurp(decoded), GIF_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->Data()), 6), "GIF89a");
    EXPECT_EQ(b->Data()[b->UsedSize() - 1], 0x3B);
    return decoded;
}

uint32_t Rgb(int r, int g, int b) { return static_cast<uint32_t>(r | g << 8 | b << 16 | 0xFF << 24); }

TEST_F(GifTest, HandlesAndSizeChecks)
{
    EXPECT_EQ(Call("gif_open", {V(100), V(50)}).Num(), 0);
    EXPECT_EQ(Call("gif_open", {V(10), V(10)}).Num(), 1);
    EXPECT_GE(Call("gif_save_buffer", {V(0)}).Num(), 0);
    EXPECT_EQ(Call("gif_open", {V(8), V(8)}).Num(), 0);  // the freed slot is taken again
    EXPECT_EQ(Call("gif_save_buffer", {V(7)}).Num(), -1);
    EXPECT_EQ(Call("gif_save", {V(-1), V("x.gif")}).Num(), -1);
    EXPECT_EQ(ReportOf([] { Call("gif_open", {V(10)}); }), "gif_open: must specify dimensions for gif");
    for (auto size : {std::pair{-4, 4}, std::pair{4, 0}, std::pair{70000, 2}, std::pair{2, -2147483647 - 1}})
        EXPECT_EQ(Call("gif_open", {V(size.first), V(size.second)}).Num(), -1) << size.first << " x " << size.second;
}

// A background argument of the wrong kind is refused before an encoder or its
// buffer is made: nothing is left behind (the leak check sees the encoder).
TEST_F(GifTest, ABadBackgroundArgumentLeavesNoEncoder)
{
    int32_t buffersBefore = 0;
    for (int32_t i = 0; i < 64; ++i) buffersBefore += Buffer_Get(i) != nullptr;
    EXPECT_NE(ReportOf([] { Call("gif_open", {V(4), V(4), V("red")}); }), "");
    int32_t buffersAfter = 0;
    for (int32_t i = 0; i < 64; ++i) buffersAfter += Buffer_Get(i) != nullptr;
    EXPECT_EQ(buffersAfter, buffersBefore);
    EXPECT_EQ(Call("gif_open", {V(4), V(4)}).Num(), 0);
}

// gif_add_surface is entered for any count: without the gif, the surface and
// the delay it is refused before it reads an argument it was not given.
TEST_F(GifTest, AddSurfaceWithoutItsThreeArgumentsIsRefused)
{
    const V gif = Call("gif_open", {V(4), V(4)});
    for (size_t n = 0; n < 3; ++n) {
        std::vector<V> args = {gif, V(0), V(1)};
        args.resize(n);
        // The row itself, with exactly the values given, and through the table.
        EXPECT_EQ(ReportOf([&] { CallRow("gif_add_surface", args); }), "gif_add_surface() - wrong number of arguments")
            << n;
        EXPECT_EQ(ReportOf([&] { Call("gif_add_surface", args); }), "gif_add_surface() - wrong number of arguments")
            << n;
        g_ErrorSuppress = true;
        EXPECT_EQ(Call("gif_add_surface", args).Num(), -1) << n;
        g_ErrorSuppress = false;
    }
}

// Quality 0: every pixel by the fixed palette; a source smaller than the
// animation leaves the rest at the background index (red: 224).
TEST_F(GifTest, FixedPaletteFrameAndBackground)
{
    const int32_t gif = static_cast<int32_t>(Call("gif_open", {V(4), V(4), V(255)}).Num());
    const uint32_t pixels[] = {Rgb(255, 255, 255), Rgb(0, 0, 0), Rgb(100, 200, 50), Rgb(31, 32, 64)};
    bool small = false;
    ASSERT_EQ(Gif_AddPixels(gif, pixels, 2, 2, 0, 0, 7, false, &small), 0);
    EXPECT_FALSE(small);
    GifFileType* d = Decode(gif);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->SBackGroundColor, 224);
    ASSERT_EQ(d->ImageCount, 1);
    const SavedImage& f = d->SavedImages[0];
    EXPECT_EQ(f.RasterBits[0], 255);
    EXPECT_EQ(f.RasterBits[1], 0);
    EXPECT_EQ(f.RasterBits[4], (100 * 8 / 256) * 32 + (200 * 8 / 256) * 4 + (50 * 4 / 256));
    EXPECT_EQ(f.RasterBits[5], 0 * 32 + 1 * 4 + 1);
    for (int i : {2, 3, 6, 7, 8, 15}) EXPECT_EQ(f.RasterBits[i], 224) << i;
    // the frame carries the fixed palette as its own table
    ASSERT_NE(f.ImageDesc.ColorMap, nullptr);
    const GifColorType& top = f.ImageDesc.ColorMap->Colors[255];
    EXPECT_EQ(top.Red, 239);
    EXPECT_EQ(top.Green, 239);
    EXPECT_EQ(top.Blue, 223);
    EXPECT_EQ(f.ImageDesc.ColorMap->Colors[0].Red, 15);
    // loop extension and the delay in the graphics control block
    GraphicsControlBlock gcb;
    ASSERT_EQ(DGifSavedExtensionToGCB(d, 0, &gcb), GIF_OK);
    EXPECT_EQ(gcb.DelayTime, 7);
    EXPECT_EQ(gcb.TransparentColor, NO_TRANSPARENT_COLOR);
    bool loops = false;
    for (int i = 0; i + 1 < f.ExtensionBlockCount; ++i)
        loops |= f.ExtensionBlocks[i].Function == APPLICATION_EXT_FUNC_CODE &&
                 memcmp(f.ExtensionBlocks[i].Bytes, "NETSCAPE2.0", 11) == 0 && f.ExtensionBlocks[i + 1].ByteCount == 3 &&
                 f.ExtensionBlocks[i + 1].Bytes[0] == 1;
    EXPECT_TRUE(loops);
    int error = 0;
    DGifCloseFile(d, &error);
}

// 60 x 50 pixels of four colours quantised: each decodes close to where it came from.
TEST_F(GifTest, QuantisedFrameKeepsItsColours)
{
    const int w = 60, h = 50;
    const int32_t gif = static_cast<int32_t>(Call("gif_open", {V(w), V(h)}).Num());
    const uint32_t colours[4] = {Rgb(200, 30, 30), Rgb(20, 180, 40), Rgb(40, 60, 220), Rgb(250, 250, 250)};
    std::vector<uint32_t> pixels(w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[y * w + x] = colours[(x >= w / 2) + 2 * (y >= h / 2)];
    bool small = true;
    ASSERT_EQ(Gif_AddPixels(gif, pixels.data(), w, h, 0, 0, 0, true, &small), 0);
    EXPECT_FALSE(small);
    GifFileType* d = Decode(gif);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->ImageCount, 1);
    const SavedImage& f = d->SavedImages[0];
    for (int i = 0; i < w * h; i += 37) {
        const GifColorType& got = f.ImageDesc.ColorMap->Colors[f.RasterBits[i]];
        const uint32_t want = pixels[i];
        const int error = std::abs(got.Red - static_cast<int>(want & 255)) +
                          std::abs(got.Green - static_cast<int>((want >> 8) & 255)) +
                          std::abs(got.Blue - static_cast<int>((want >> 16) & 255));
        EXPECT_LE(error, 24) << "pixel " << i;
    }
    int error = 0;
    DGifCloseFile(d, &error);

    // a frame under 503 pixels is flagged and still added
    const int32_t tiny = static_cast<int32_t>(Call("gif_open", {V(20), V(20)}).Num());
    ASSERT_EQ(Gif_AddPixels(tiny, pixels.data(), w, h, 3, 3, 0, true, &small), 0);
    EXPECT_TRUE(small);
    GifFileType* t = Decode(tiny);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ImageCount, 1);
    DGifCloseFile(t, &error);
}

// Sizes from game code that no GIF frame can have are refused by gif_open
// with a console line, before any frame memory is asked for; the calls run
// under an address-space cap so that a wrong multi-gigabyte request fails
// instead of being served.
TEST_F(GifTest, OpenRefusesFramesBeyondWhatTheEncoderCanHold)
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
