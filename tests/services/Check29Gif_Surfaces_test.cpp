// GIF frames recorded from surfaces of distinct pixels, decoded again with
// giflib.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GifServicesTest.h"
#include "../graphics/Device_Support.h"
#include "../library/DsTestUtil.h"
#include "../platform/Services_TestUtil.h"
#include "Builtins.h"
#include "TestValues.h"
#include "data/Header.h"
#include "library/Buffer_Manager.h"
#include "platform/LoadSave.h"
#include "render/Graphics_Frame.h"
#include "render/Graphics_Surface.h"
#include "services/Function_Gif.h"

using testval::Num;
using testval::Str;

namespace {

// Drives the gif builtins by name, as game code would, and checks the saved file through giflib. A
// test fills a surface by way of a buffer, adds frames from it to a gif, saves that into a
// temporary folder and compares the decoded palette indices with those worked out from the source
// colours. This helper releases the builtin's result after reading its number; a result of another
// kind becomes -100, which fails a check for 0.
double Check29GifReal(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    const double value = r.kind == VALUE_NUMBER ? r.val : -100;
    RValue_Release(&r);
    return value;
}

struct Check29GifSurfaces : DisplayTest {
    svc_test::TempDir save;
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (Function_FindBuiltin("surface_create") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        services_test::GifServices_EnterBuiltins();
        LoadSave_SetSaveFolder(save.path.c_str());
        Gif_Reset();
        Buffer_FreeAll();
    }
    void TearDown() override
    {
        Gif_Reset();
        Buffer_FreeAll();
        Surface_FreeAll();
        LoadSave_SetSaveFolder(nullptr);
        DisplayTest::TearDown();
    }
    // A surface of w x h whose pixel (c, r) is colour(c, r), red in the low byte.
    template <typename F>
    double SurfaceOf(int w, int h, F colour)
    {
        const double s = Check29GifReal("surface_create", {Num(w), Num(h)});
        const double b = Check29GifReal("buffer_create", {Num(w * h * 4), Num(buffer_fixed), Num(1)});
        IBuffer* buf = Buffer_Get(int32_t(b));
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                // Alpha is forced to full, so colour supplies only the three colour bytes. In a
                // surface 6 wide, pixel (2, 1) lands at byte (1 * 6 + 2) * 4 = 32.
                const uint32_t p = colour(c, r) | 0xFF000000u;
                memcpy(buf->Data() + (r * w + c) * 4, &p, 4);
            }
        Check29GifReal("buffer_set_surface", {Num(b), Num(s), Num(0)});
        Check29GifReal("buffer_delete", {Num(b)});
        return s;
    }
};

// The index packs three bits of red, three of green and two of blue: red 80, green 60 and blue 60
// give 2 * 32 + 1 * 4 + 0 = 68.
int Check29GifFixed(uint32_t p)
{
    return int((p & 255) * 8 / 256) * 32 + int(((p >> 8) & 255) * 8 / 256) * 4 + int(((p >> 16) & 255) * 4 / 256);
}

}  // namespace

// Frames taken from surfaces of distinct pixels at offsets past either edge:
// each decoded pixel is its source pixel's fixed palette index, or the
// background where the offset leaves the surface.
TEST_F(Check29GifSurfaces, FramesAtOffsetsKeepEachSourcePixel)
{
    ASSERT_TRUE(Start_Frame());
    // On the 6 x 4 surface the channels peak at 200, 180 and 160, so none spills into the next,
    // and the 24 pixels get 24 different indices: a shifted or flipped frame shows up.
    auto colour = [](int c, int r) { return uint32_t(c * 40) | uint32_t(r * 60) << 8 | uint32_t((c + r) * 20) << 16; };
    const double s = SurfaceOf(6, 4, colour);
    const double gif = Check29GifReal("gif_open", {Num(5), Num(5), Num(0xFF)});
    EXPECT_EQ(Check29GifReal("gif_add_surface", {Num(gif), Num(s), Num(4), Num(1), Num(1), Num(0)}), 0);
    EXPECT_EQ(Check29GifReal("gif_add_surface", {Num(gif), Num(s), Num(9), Num(-1), Num(-2), Num(0)}), 0);
    EXPECT_EQ(Check29GifReal("gif_save", {Num(gif), Str("g.gif")}), 0);
    int error = 0;
    GifFileType* d = DGifOpenFileName((save.path + "/g.gif").c_str(), &error);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(DGifSlurp(d), GIF_OK);
    ASSERT_EQ(d->ImageCount, 2);
    const int offs[2][2] = {{1, 1}, {-1, -2}};
    for (int f = 0; f < 2; ++f)
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) {
                const int sx = c + offs[f][0], sy = r + offs[f][1];
                // In frame 0, canvas pixel (0, 3) maps to source (1, 4), below the surface, and
                // takes 224, the index of the background 0xFF (7 * 32). In frame 1, pixel (1, 2)
                // maps to source (0, 0).
                const int want = sx >= 0 && sy >= 0 && sx < 6 && sy < 4 ? Check29GifFixed(colour(sx, sy)) : 224;
                EXPECT_EQ(d->SavedImages[f].RasterBits[r * 5 + c], want) << f << " " << c << "," << r;
            }
    DGifCloseFile(d, &error);
}

// A frame taken while the game still draws on the surface holds what was
// drawn so far, the right way up.
TEST_F(Check29GifSurfaces, AFrameTakenMidDrawHoldsWhatWasDrawn)
{
    ASSERT_TRUE(Start_Frame());
    const double s = SurfaceOf(8, 8, [](int, int) { return 0u; });
    const double gif = Check29GifReal("gif_open", {Num(8), Num(8)});
    Check29GifReal("surface_set_target", {Num(s)});
    Check29GifReal("draw_set_colour", {Num(0x0000FF)});
    // The last 0 asks for a filled rectangle and both corners count, which gives the 4 x 4 block
    // checked below.
    Check29GifReal("draw_rectangle", {Num(0), Num(0), Num(3), Num(3), Num(0)});
    // The surface is still the draw target here, so the rectangle must already be in the pixels
    // read; the second frame, added after the reset, has to match.
    EXPECT_EQ(Check29GifReal("gif_add_surface", {Num(gif), Num(s), Num(4), Num(0), Num(0), Num(0)}), 0);
    Check29GifReal("surface_reset_target", {});
    EXPECT_EQ(Check29GifReal("gif_add_surface", {Num(gif), Num(s), Num(4), Num(0), Num(0), Num(0)}), 0);
    EXPECT_EQ(Check29GifReal("gif_save", {Num(gif), Str("b.gif")}), 0);
    int error = 0;
    GifFileType* d = DGifOpenFileName((save.path + "/b.gif").c_str(), &error);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(DGifSlurp(d), GIF_OK);
    ASSERT_EQ(d->ImageCount, 2);
    // Red fills only the top left quarter, so a frame read upside down would show it in rows 4 to
    // 7.
    for (int f = 0; f < 2; ++f)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                EXPECT_EQ(d->SavedImages[f].RasterBits[r * 8 + c], r < 4 && c < 4 ? 224 : 0)
                    << f << " " << c << "," << r;
    DGifCloseFile(d, &error);
}
