// Frame delays that a GIF's 16-bit field cannot hold: a negative delay is
// none and a huge one the longest there is, never the wrapped low bits.
#include <gtest/gtest.h>
#include <gif_lib.h>

#include <algorithm>
#include <cstring>

#include "GifServicesTest.h"

using namespace services_test;

namespace {

struct Check16HttpGif : GifServicesTest {};

struct Check16GifReader {
    const uint8_t* bytes;
    size_t size, at = 0;
};

int Check16GifRead(GifFileType* gif, GifByteType* out, int count)
{
    auto* r = static_cast<Check16GifReader*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(count), r->size - r->at);
    memcpy(out, r->bytes + r->at, n);
    r->at += n;
    return static_cast<int>(n);
}

}  // namespace

TEST_F(Check16HttpGif, DelaysOutsideSixteenBitsAreClampedNotWrapped)
{
    const struct {
        double delay;
        int expected;
    } cases[] = {{7, 7}, {-1, 0}, {-100000, 0}, {65535, 65535}, {65536, 65535}, {70000, 65535}, {1e6, 65535}};
    const int32_t gif = static_cast<int32_t>(Call("gif_open", {V(2), V(2)}).Num());
    ASSERT_GE(gif, 0);
    const uint32_t pixels[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFF0000FFu, 0xFF00FF00u};
    for (const auto& c : cases) {
        bool small = false;
        // The built-in's int32 reading of the delay argument, then the frame.
        RValue delay;
        RValue_InitReal(&delay, c.delay);
        ASSERT_EQ(Gif_AddPixels(gif, pixels, 2, 2, 0, 0, ZBGetInt32(&delay, 0), false, &small), 0) << c.delay;
    }
    const int32_t buffer = static_cast<int32_t>(Call("gif_save_buffer", {V(gif)}).Num());
    IBuffer* b = Buffer_Get(buffer);
    ASSERT_NE(b, nullptr);
    Check16GifReader reader{b->Data(), static_cast<size_t>(b->UsedSize())};
    int error = 0;
    GifFileType* d = DGifOpen(&reader, Check16GifRead, &error);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(DGifSlurp(d), GIF_OK);
    ASSERT_EQ(d->ImageCount, static_cast<int>(std::size(cases)));
    for (int i = 0; i < d->ImageCount; ++i) {
        GraphicsControlBlock gcb;
        ASSERT_EQ(DGifSavedExtensionToGCB(d, i, &gcb), GIF_OK);
        EXPECT_EQ(gcb.DelayTime, cases[i].expected) << "asked " << cases[i].delay;
    }
    DGifCloseFile(d, &error);
}
