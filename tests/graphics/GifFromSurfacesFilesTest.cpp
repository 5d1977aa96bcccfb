// Animations recorded from real surfaces and written as files, decoded again
// with giflib: the frame pixels, the source offset, surfaces freed before the
// save, handles used after it, and names that cannot be written.
#include <gif_lib.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "library/Buffer_Manager.h"
#include "platform/LoadSave.h"
#include "services/Function_Gif.h"

namespace {

using builtincalls::Real;
using testval::Num;
using testval::Str;

class Check24GifFilesTest : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        if (Function_FindBuiltin("gif_open") < 0) {
            static const char* const kNames[] = {"gif_add_surface", "gif_save", "gif_save_buffer", "gif_open"};
            Function_AddNames(kNames, 4);
        }
        Gif_Reset();
        char dir[] = "/tmp/ostrel_gif_files_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        LoadSave_SetSaveFolder(dir);
    }
    void TearDown() override
    {
        Gif_Reset();
        LoadSave_SetSaveFolder(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        SurfaceBuiltinTest::TearDown();
    }
    static void Call(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    int32_t Filled(int32_t w, int32_t h, uint32_t colour)
    {
        const int32_t id = int32_t(Real("surface_create", {Num(w), Num(h)}));
        EXPECT_EQ(Real("surface_set_target", {Num(id)}), 1);
        Call("draw_clear_alpha", {Num(colour & 0xFFFFFF), Num(1)});
        EXPECT_EQ(Real("surface_reset_target", {}), 1);
        return id;
    }
    std::string Path(const char* name) const { return m_dir + "/" + name; }
    std::string m_dir;
};

int FixedIndex(int r, int g, int b) { return (r * 8 / 256) * 32 + (g * 8 / 256) * 4 + (b * 4 / 256); }

TEST_F(Check24GifFilesTest, FramesFromSurfacesDecodeFromTheSavedFile)
{
    const int32_t red = Filled(6, 4, 0x0000FF), blue = Filled(3, 3, 0xFF0000);
    const int32_t gif = int32_t(Real("gif_open", {Num(5), Num(4), Num(0x00FF00)}));
    ASSERT_EQ(gif, 0);
    EXPECT_EQ(Real("gif_add_surface", {Num(gif), Num(red), Num(12), Num(0), Num(0), Num(0)}), 0);
    // A source offset: only the part of the 3 x 3 surface from (1, 1) on is covered.
    EXPECT_EQ(Real("gif_add_surface", {Num(gif), Num(blue), Num(3), Num(1), Num(1), Num(0)}), 0);
    // The frames are taken: freeing the surfaces before the save loses nothing.
    Call("surface_free", {Num(red)});
    Call("surface_free", {Num(blue)});
    EXPECT_EQ(Real("gif_save", {Num(gif), Str("rec/anim.gif")}), 0);
    // The handle is spent.
    EXPECT_EQ(Real("gif_save", {Num(gif), Str("again.gif")}), -1);
    EXPECT_EQ(Real("gif_save_buffer", {Num(gif)}), -1);
    EXPECT_FALSE(std::filesystem::exists(Path("again.gif")));

    int error = 0;
    GifFileType* d = DGifOpenFileName(Path("rec/anim.gif").c_str(), &error);
    ASSERT_NE(d, nullptr) << error;
    ASSERT_EQ(DGifSlurp(d), GIF_OK);
    EXPECT_EQ(d->SWidth, 5);
    EXPECT_EQ(d->SHeight, 4);
    EXPECT_EQ(d->SBackGroundColor, FixedIndex(0, 255, 0));
    ASSERT_EQ(d->ImageCount, 2);
    const SavedImage& a = d->SavedImages[0];
    for (int i = 0; i < 20; ++i) EXPECT_EQ(a.RasterBits[i], FixedIndex(255, 0, 0)) << i;
    const SavedImage& b = d->SavedImages[1];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 5; ++c)
            EXPECT_EQ(b.RasterBits[r * 5 + c], r < 2 && c < 2 ? FixedIndex(0, 0, 255) : FixedIndex(0, 255, 0))
                << c << "," << r;
    GraphicsControlBlock gcb;
    ASSERT_EQ(DGifSavedExtensionToGCB(d, 0, &gcb), GIF_OK);
    EXPECT_EQ(gcb.DelayTime, 12);
    ASSERT_EQ(DGifSavedExtensionToGCB(d, 1, &gcb), GIF_OK);
    EXPECT_EQ(gcb.DelayTime, 3);
    DGifCloseFile(d, &error);
}

// A quantised frame handed over in a buffer, saved by the game with
// buffer_save: what the surface does not cover is black, the rest its colour.
TEST_F(Check24GifFilesTest, AQuantisedFrameInAHandedOverBufferSavedByTheGame)
{
    if (Function_FindBuiltin("buffer_save") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    const int32_t blue = Filled(30, 20, 0xFF0000);
    const int32_t gif = int32_t(Real("gif_open", {Num(40), Num(30)}));
    ASSERT_GE(gif, 0);
    EXPECT_EQ(Real("gif_add_surface", {Num(gif), Num(blue), Num(NAN)}), 0);
    Call("surface_free", {Num(blue)});
    const double buffer = Real("gif_save_buffer", {Num(gif)});
    ASSERT_GE(buffer, 0);
    Call("buffer_save", {Num(buffer), Str("handed.gif")});
    Call("buffer_delete", {Num(buffer)});
    int error = 0;
    GifFileType* d = DGifOpenFileName(Path("handed.gif").c_str(), &error);
    ASSERT_NE(d, nullptr) << error;
    ASSERT_EQ(DGifSlurp(d), GIF_OK);
    ASSERT_EQ(d->ImageCount, 1);
    const SavedImage& q = d->SavedImages[0];
    for (int r = 0; r < 30; r += 3)
        for (int c = 0; c < 40; c += 3) {
            const GifColorType& got = q.ImageDesc.ColorMap->Colors[q.RasterBits[r * 40 + c]];
            const bool covered = r < 20 && c < 30;
            EXPECT_LE(std::abs(got.Blue - (covered ? 255 : 0)) + got.Red + got.Green, 12) << c << "," << r;
        }
    GraphicsControlBlock gcb;
    ASSERT_EQ(DGifSavedExtensionToGCB(d, 0, &gcb), GIF_OK);
    EXPECT_EQ(gcb.DelayTime, 0);  // a NaN delay
    DGifCloseFile(d, &error);
    const auto size = std::filesystem::file_size(Path("handed.gif"));
    std::FILE* f = std::fopen(Path("handed.gif").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    std::fseek(f, long(size) - 1, SEEK_SET);
    EXPECT_EQ(std::fgetc(f), 0x3B);  // the file ends at the trailer
    std::fclose(f);
}

TEST_F(Check24GifFilesTest, HandlesAfterTheSaveAndUnwritableNames)
{
    const int32_t s = Filled(4, 4, 0xFFFFFF);
    const int32_t gif = int32_t(Real("gif_open", {Num(4), Num(4)}));
    ASSERT_GE(gif, 0);
    EXPECT_EQ(Real("gif_add_surface", {Num(gif), Num(s), Num(1)}), 0);
    // A folder of that name: the file cannot be written.
    std::filesystem::create_directories(Path("taken.gif"));
    capture.error.Clear();
    EXPECT_EQ(Real("gif_save", {Num(gif), Str("taken.gif")}), -1);
    EXPECT_NE(capture.error.m_text.find("gif_save"), std::string::npos) << capture.error.m_text;
    EXPECT_EQ(Real("gif_add_surface", {Num(gif), Num(s), Num(1)}), -1);
    // no output buffer left behind
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(Buffer_Get(i), nullptr) << i;
    // A surface freed before it is added is refused.
    const int32_t next = int32_t(Real("gif_open", {Num(4), Num(4)}));
    Call("surface_free", {Num(s)});
    EXPECT_EQ(Real("gif_add_surface", {Num(next), Num(s), Num(1)}), -1);
    EXPECT_EQ(Real("gif_save", {Num(next), Str("empty.gif")}), 0);
    // Header and trailer of an animation of no frames.
    EXPECT_EQ(std::filesystem::file_size(Path("empty.gif")), 6u + 7u + 768u + 1u);
}

// An output buffer that cannot take the encoder's bytes (standing in for one
// that would pass the 2 GiB a buffer holds, or find no memory to grow) is a
// failed save with a line, never a cut-off file reported as written.
TEST_F(Check24GifFilesTest, AnOutputThatCannotGrowIsAFailedSaveNotACutFile)
{
    constexpr int32_t kSide = 200;  // noise: far more than the first 16 KiB of output
    std::vector<uint32_t> noise(size_t(kSide) * kSide);
    uint32_t seed = 12345;
    for (uint32_t& p : noise) {
        seed = seed * 1103515245u + 12345u;
        p = 0xFF000000u | (seed >> 8);
    }
    for (const char* finish : {"gif_save", "gif_save_buffer"}) {
        SCOPED_TRACE(finish);
        std::vector<bool> before(64);
        for (int32_t i = 0; i < 64; ++i) before[size_t(i)] = Buffer_Get(i) != nullptr;
        const double gif = Real("gif_open", {Num(kSide), Num(kSide)});
        ASSERT_GE(gif, 0);
        IBuffer* output = nullptr;
        for (int32_t i = 0; i < 64 && !output; ++i)
            if (!before[size_t(i)] && Buffer_Get(i)) output = Buffer_Get(i);
        ASSERT_NE(output, nullptr);
        bool small = false;
        ASSERT_EQ(Gif_AddPixels(int32_t(gif), noise.data(), kSide, kSide, 0, 0, 5, false, &small), 0);
        output->m_type = buffer_fixed;
        capture.error.Clear();
        const double result = std::string(finish) == "gif_save" ? Real(finish, {Num(gif), Str("cut.gif")})
                                                                : Real(finish, {Num(gif)});
        EXPECT_EQ(result, -1);
        EXPECT_NE(capture.error.m_text.find(std::string(finish) + ": couldn't"), std::string::npos)
            << capture.error.m_text;
        EXPECT_FALSE(std::filesystem::exists(Path("cut.gif")));
        for (int32_t i = 0; i < 64; ++i) EXPECT_EQ(Buffer_Get(i) != nullptr, bool(before[size_t(i)])) << i;
    }
}

}  // namespace
