// The GIF built-ins at the edges a game meets: a surface of another format,
// frames that outlive their surface, a frame too small to sample, saving a
// second time and an animation saved with no frame, each read back with the
// engine's own GIF decoder and with giflib.
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "../graphics/Device_Support.h"
#include "../platform/Services_TestUtil.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "GifServicesTest.h"
#include "ServicesTestUtil.h"
#include "TestValues.h"
#include "library/Buffer_Manager.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Frame.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureDecode.h"
#include "services/Function_Gif.h"

using testval::Num;
using testval::Str;

namespace {

constexpr int32_t kCk33GDFormatR8 = 12;  // surface_r8unorm

double Ck33GDReal(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    const double value = r.kind == VALUE_NUMBER ? r.val : -100;
    RValue_Release(&r);
    return value;
}

struct Ck33GifEdges : DisplayTest {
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
    // A w x h surface whose pixel (c, r) is colour(c, r), red in the low byte.
    template <typename F>
    double SurfaceOf(int w, int h, F colour)
    {
        const double s = Ck33GDReal("surface_create", {Num(w), Num(h)});
        const double b = Ck33GDReal("buffer_create", {Num(w * h * 4), Num(buffer_fixed), Num(1)});
        IBuffer* buf = Buffer_Get(int32_t(b));
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const uint32_t p = colour(c, r) | 0xFF000000u;
                memcpy(buf->Data() + (r * w + c) * 4, &p, 4);
            }
        Ck33GDReal("buffer_set_surface", {Num(b), Num(s), Num(0)});
        Ck33GDReal("buffer_delete", {Num(b)});
        return s;
    }
    std::string SavedBytes(const char* name) const
    {
        std::ifstream in(save.path + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
};

int Ck33GDFixedIndex(uint32_t p)
{
    return int((p & 255) >> 5) * 32 + int(((p >> 8) & 255) >> 5) * 4 + int(((p >> 16) & 255) >> 6);
}

// Only 32-bit RGBA surfaces give frames: another format is refused with the
// console line that names both formats, and the animation stays as it was.
TEST_F(Ck33GifEdges, ASurfaceOfAnotherFormatIsRefusedWithItsLine)
{
    ASSERT_TRUE(Start_Frame());
    const double gif = Ck33GDReal("gif_open", {Num(4), Num(4)});
    const double r8 = Ck33GDReal("surface_create", {Num(4), Num(4), Num(kCk33GDFormatR8)});
    ASSERT_EQ(Ck33GDReal("surface_get_format", {Num(r8)}), kCk33GDFormatR8);
    {
        ConsoleCapture capture;
        EXPECT_EQ(Ck33GDReal("gif_add_surface", {Num(gif), Num(r8), Num(5)}), -1);
        EXPECT_NE(capture.error.m_text.find("gif_add_surface - can't add surface with format surface_r8unorm, must be "
                                            "surface_rgba8unorm"),
                  std::string::npos)
            << capture.error.m_text;
    }
    const double buffer = Ck33GDReal("gif_save_buffer", {Num(gif)});
    ASSERT_GE(buffer, 0);
    IBuffer* b = Buffer_Get(int32_t(buffer));
    ASSERT_NE(b, nullptr);
    // No frame: the screen, its palette and the trailer, nothing else.
    EXPECT_EQ(b->UsedSize(), 6 + 7 + 256 * 3 + 1);
    EXPECT_EQ(b->Data()[b->UsedSize() - 1], 0x3B);
}

// Frames are the surface's pixels when they were added: the surface freed
// afterwards leaves them whole, each with its own delay, and a frame too small
// to sample is reported and still kept. Saved once; a second save of the same
// handle is refused and leaves the file alone.
TEST_F(Ck33GifEdges, FramesOutliveTheirSurfaceAndASecondSaveIsRefused)
{
    ASSERT_TRUE(Start_Frame());
    auto colour = [](int c, int r) { return uint32_t(c * 36) | uint32_t(r * 36) << 8 | uint32_t((c ^ r) * 30) << 16; };
    const double s = SurfaceOf(8, 8, colour);
    const double gif = Ck33GDReal("gif_open", {Num(8), Num(8)});
    EXPECT_EQ(Ck33GDReal("gif_add_surface", {Num(gif), Num(s), Num(12), Num(0), Num(0), Num(0)}), 0);
    // 64 pixels are fewer than the quantiser samples from: reported, kept.
    EXPECT_NE(ReportedScriptError([&] {
                  Ck33GDReal("gif_add_surface", {Num(gif), Num(s), Num(3)});
              }).find("Gif too small"),
              std::string::npos);
    Ck33GDReal("surface_free", {Num(s)});
    EXPECT_EQ(Ck33GDReal("gif_add_surface", {Num(gif), Num(s), Num(1)}), -1);
    EXPECT_EQ(Ck33GDReal("gif_save", {Num(gif), Str("edges.gif")}), 0);
    const std::string bytes = SavedBytes("edges.gif");
    EXPECT_EQ(Ck33GDReal("gif_save", {Num(gif), Str("edges.gif")}), -1);
    EXPECT_EQ(Ck33GDReal("gif_save_buffer", {Num(gif)}), -1);
    EXPECT_EQ(SavedBytes("edges.gif"), bytes);

    // The engine's decoder gives the first frame's colours from its table.
    int32_t w = 0, h = 0;
    uint8_t* pixels = ReadGIF(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &w, &h, false);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(w, 8);
    ASSERT_EQ(h, 8);
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            const int index = Ck33GDFixedIndex(colour(c, r));
            const uint8_t* p = pixels + (r * 8 + c) * 4;
            EXPECT_EQ(p[0], ((index >> 5) * 2 + 1) * 255 / 16) << c << "," << r;
            EXPECT_EQ(p[1], (((index >> 2) & 7) * 2 + 1) * 255 / 16) << c << "," << r;
            EXPECT_EQ(p[2], ((index & 3) * 2 + 1) * 255 / 8) << c << "," << r;
            EXPECT_EQ(p[3], 255);
        }
    MEM_FREE(pixels);

    int error = 0;
    GifFileType* d = DGifOpenFileName((save.path + "/edges.gif").c_str(), &error);
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(DGifSlurp(d), GIF_OK);
    ASSERT_EQ(d->ImageCount, 2);
    const int delays[2] = {12, 3};
    for (int f = 0; f < 2; ++f) {
        GraphicsControlBlock gcb{};
        ASSERT_EQ(DGifSavedExtensionToGCB(d, f, &gcb), GIF_OK);
        EXPECT_EQ(gcb.DelayTime, delays[f]);
        EXPECT_EQ(gcb.TransparentColor, NO_TRANSPARENT_COLOR);
        EXPECT_EQ(d->SavedImages[f].ImageDesc.Width, 8);
        ASSERT_NE(d->SavedImages[f].ImageDesc.ColorMap, nullptr);
        EXPECT_EQ(d->SavedImages[f].ImageDesc.ColorMap->ColorCount, 256);
    }
    DGifCloseFile(d, &error);
}

}  // namespace
