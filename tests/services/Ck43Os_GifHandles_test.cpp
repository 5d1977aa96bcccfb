// The GIF built-ins given numbers no int32 holds: an animation handle, a
// surface id, a size, an offset, a quality or a delay past 2^32 names what it
// says (nothing, or the farthest there is), never what its low 32 bits say.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "GifServicesTest.h"
#include "TestValues.h"
#include "library/Buffer_Manager.h"
#include "render/Graphics_Frame.h"
#include "render/Graphics_Surface.h"
#include "services/Function_Gif.h"

using testval::Num;
using testval::Str;

namespace Ck43OsGifHandles {

constexpr double kCk43OsTwo32 = 4294967296.0;
constexpr int kCk43OsSide = 32;  // 1,024 pixels: enough for the quantiser to sample
constexpr int kCk43OsRedIndex = 224;  // red 255 in the fixed palette

double Ck43OsReal(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    const double value = r.kind == VALUE_NUMBER ? r.val : -100;
    RValue_Release(&r);
    return value;
}

struct Ck43OsGifReader {
    const uint8_t* bytes;
    size_t size, at = 0;
};

int Ck43OsGifRead(GifFileType* gif, GifByteType* out, int count)
{
    auto* r = static_cast<Ck43OsGifReader*>(gif->UserData);
    const size_t n = std::min(static_cast<size_t>(count), r->size - r->at);
    memcpy(out, r->bytes + r->at, n);
    r->at += n;
    return static_cast<int>(n);
}

struct Ck43OsGif : DisplayTest {
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (Function_FindBuiltin("surface_create") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        services_test::GifServices_EnterBuiltins();
        Gif_Reset();
        Buffer_FreeAll();
    }
    void TearDown() override
    {
        Gif_Reset();
        Buffer_FreeAll();
        Surface_FreeAll();
        DisplayTest::TearDown();
    }
    // A side x side surface filled with pure red.
    double RedSurface()
    {
        const int n = kCk43OsSide * kCk43OsSide;
        const double s = Ck43OsReal("surface_create", {Num(kCk43OsSide), Num(kCk43OsSide)});
        const double b = Ck43OsReal("buffer_create", {Num(n * 4), Num(buffer_fixed), Num(1)});
        IBuffer* buf = Buffer_Get(int32_t(b));
        for (int i = 0; i < n; ++i) {
            const uint32_t p = 0xFF0000FFu;
            memcpy(buf->Data() + i * 4, &p, 4);
        }
        Ck43OsReal("buffer_set_surface", {Num(b), Num(s), Num(0)});
        Ck43OsReal("buffer_delete", {Num(b)});
        return s;
    }
    struct Closer {
        void operator()(GifFileType* d) const
        {
            int error = 0;
            DGifCloseFile(d, &error);
        }
    };
    using Decoded = std::unique_ptr<GifFileType, Closer>;
    // The animation closed into a buffer and decoded.
    static Decoded Decode(double gif)
    {
        const double buffer = Ck43OsReal("gif_save_buffer", {Num(gif)});
        IBuffer* b = Buffer_Get(int32_t(buffer));
        if (b == nullptr) return nullptr;
        Ck43OsGifReader reader{b->Data(), static_cast<size_t>(b->UsedSize())};
        int error = 0;
        GifFileType* d = DGifOpen(&reader, Ck43OsGifRead, &error);
        Decoded decoded(d);
        if (d != nullptr && DGifSlurp(d) != GIF_OK) decoded.reset();
        return decoded;
    }
};

// A size past 2^32 is no small size: refused as any size a GIF cannot have.
TEST_F(Ck43OsGif, SizesPastTwoToThe32AreRefused)
{
    EXPECT_EQ(Ck43OsReal("gif_open", {Num(kCk43OsTwo32 + 8), Num(8)}), -1);
    EXPECT_EQ(Ck43OsReal("gif_open", {Num(8), Num(kCk43OsTwo32 + 8)}), -1);
    // Nothing was opened: the first animation still takes the first slot.
    EXPECT_EQ(Ck43OsReal("gif_open", {Num(8), Num(8)}), 0);
}

// A handle or a surface id past 2^32 names no animation and no surface, as
// surface_exists says of the same id; the animation stays without a frame.
TEST_F(Ck43OsGif, HandlesPastTwoToThe32NameNothing)
{
    ASSERT_TRUE(Start_Frame());
    const double s = RedSurface();
    const double gif = Ck43OsReal("gif_open", {Num(kCk43OsSide), Num(kCk43OsSide)});
    ASSERT_EQ(gif, 0);
    ASSERT_EQ(Ck43OsReal("surface_exists", {Num(s + kCk43OsTwo32)}), 0);
    EXPECT_EQ(Ck43OsReal("gif_add_surface", {Num(gif), Num(s + kCk43OsTwo32), Num(5)}), -1);
    EXPECT_EQ(Ck43OsReal("gif_add_surface", {Num(gif + kCk43OsTwo32), Num(s), Num(5)}), -1);
    EXPECT_EQ(Ck43OsReal("gif_save", {Num(gif + kCk43OsTwo32), Str("wrapped.gif")}), -1);
    EXPECT_EQ(Ck43OsReal("gif_save_buffer", {Num(gif + kCk43OsTwo32)}), -1);
    // Still open, and without a frame: the screen, its palette and the trailer.
    const double buffer = Ck43OsReal("gif_save_buffer", {Num(gif)});
    IBuffer* b = Buffer_Get(int32_t(buffer));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->UsedSize(), 6 + 7 + 256 * 3 + 1);
}

// An offset past 2^32 takes the frame from beyond the surface (all
// background), a quality past 2^32 is not zero (the frame is quantised, with
// its own palette), and a delay past 2^32 is the longest a frame can say.
TEST_F(Ck43OsGif, OffsetsQualityAndDelayPastTwoToThe32)
{
    ASSERT_TRUE(Start_Frame());
    const double s = RedSurface();
    const double gif = Ck43OsReal("gif_open", {Num(kCk43OsSide), Num(kCk43OsSide)});
    ASSERT_EQ(gif, 0);
    // Fixed palette (quality 0), taken from x = 2^32.
    ASSERT_EQ(Ck43OsReal("gif_add_surface", {Num(gif), Num(s), Num(4), Num(kCk43OsTwo32), Num(0), Num(0)}), 0);
    // At the origin, quality 2^32.
    ASSERT_EQ(Ck43OsReal("gif_add_surface", {Num(gif), Num(s), Num(4), Num(0), Num(0), Num(kCk43OsTwo32)}), 0);
    // Delay 2^32 + 5.
    ASSERT_EQ(Ck43OsReal("gif_add_surface", {Num(gif), Num(s), Num(kCk43OsTwo32 + 5), Num(0), Num(0), Num(0)}), 0);
    const Decoded d = Decode(gif);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->ImageCount, 3);
    const int area = kCk43OsSide * kCk43OsSide;

    const SavedImage& offset = d->SavedImages[0];
    for (int i = 0; i < area; ++i) ASSERT_EQ(offset.RasterBits[i], 0) << "pixel " << i << " of the offset frame";

    // A quantised frame's palette is not the fixed one: its red is exact.
    const SavedImage& quantised = d->SavedImages[1];
    ASSERT_NE(quantised.ImageDesc.ColorMap, nullptr);
    const GifColorType red = quantised.ImageDesc.ColorMap->Colors[quantised.RasterBits[0]];
    EXPECT_EQ(red.Red, 255);
    EXPECT_EQ(red.Green, 0);
    EXPECT_EQ(red.Blue, 0);
    EXPECT_NE(quantised.RasterBits[0], kCk43OsRedIndex);

    GraphicsControlBlock gcb{};
    ASSERT_EQ(DGifSavedExtensionToGCB(d.get(), 2, &gcb), GIF_OK);
    EXPECT_EQ(gcb.DelayTime, 65535);
    EXPECT_EQ(d->SavedImages[2].RasterBits[0], kCk43OsRedIndex);
}

}  // namespace Ck43OsGifHandles
