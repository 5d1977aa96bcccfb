// surface_save and surface_save_part decoded again with libpng: the alpha as
// stored, a 1 x 1 image, folders made for the name, an older file replaced
// whole, and a name that is a folder leaving it as it was.
#include <png.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "platform/LoadSave.h"

namespace {

using builtincalls::Real;
using testval::Num;
using testval::Str;

struct Check24GifPng {
    bool ok = false;
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;  // red in the low byte
};

Check24GifPng Check24GifReadPng(const std::string& path)
{
    Check24GifPng d;
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return d;
    image.format = PNG_FORMAT_RGBA;
    d.width = image.width;
    d.height = image.height;
    d.pixels.resize(size_t(image.width) * image.height);
    d.ok = png_image_finish_read(&image, nullptr, d.pixels.data(), 0, nullptr) != 0;
    return d;
}

class Check24GifSurfacePngTest : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        char dir[] = "/tmp/ostrel_surface_png_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        LoadSave_SetSaveFolder(dir);
    }
    void TearDown() override
    {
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
    int32_t Filled(int32_t w, int32_t h, uint32_t colour, double alpha)
    {
        const int32_t id = int32_t(Real("surface_create", {Num(w), Num(h)}));
        EXPECT_EQ(Real("surface_set_target", {Num(id)}), 1);
        Call("draw_clear_alpha", {Num(colour & 0xFFFFFF), Num(alpha)});
        EXPECT_EQ(Real("surface_reset_target", {}), 1);
        return id;
    }
    std::string Path(const char* name) const { return m_dir + "/" + name; }
    std::string m_dir;
};

TEST_F(Check24GifSurfacePngTest, SavedSurfacesDecodeToTheirPixels)
{
    const int32_t s = Filled(7, 5, 0x3080F0, 0.5);
    const uint32_t stored = uint32_t(Real("surface_getpixel_ext", {Num(s), Num(2), Num(2)}));
    ASSERT_EQ(stored & 0xFFFFFF, 0x3080F0u);
    // A larger image first: the save must replace it whole.
    const int32_t big = Filled(40, 30, 0x00FF00, 1);
    Call("surface_save", {Num(big), Str("shots/deep/a.png")});
    ASSERT_TRUE(Check24GifReadPng(Path("shots/deep/a.png")).ok);
    Call("surface_save", {Num(s), Str("shots/deep/a.png")});
    const Check24GifPng whole = Check24GifReadPng(Path("shots/deep/a.png"));
    ASSERT_TRUE(whole.ok);
    EXPECT_EQ(whole.width, 7u);
    EXPECT_EQ(whole.height, 5u);
    for (uint32_t p : whole.pixels) EXPECT_EQ(p, stored);  // alpha as stored
    Call("surface_save_part", {Num(s), Str("one.png"), Num(6), Num(4), Num(1), Num(1)});
    const Check24GifPng one = Check24GifReadPng(Path("one.png"));
    ASSERT_TRUE(one.ok);
    EXPECT_EQ(one.width, 1u);
    EXPECT_EQ(one.height, 1u);
    ASSERT_EQ(one.pixels.size(), 1u);
    EXPECT_EQ(one.pixels[0], stored);
    // A folder of that name stays a folder; nothing is written beside it.
    std::filesystem::create_directories(Path("dir.png"));
    Call("surface_save", {Num(s), Str("dir.png")});
    EXPECT_TRUE(std::filesystem::is_directory(Path("dir.png")));
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(m_dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);  // one.png
    // Zero and negative sizes write nothing.
    Call("surface_save_part", {Num(s), Str("zero.png"), Num(0), Num(0), Num(0), Num(3)});
    Call("surface_save_part", {Num(s), Str("neg.png"), Num(0), Num(0), Num(3), Num(-3)});
    EXPECT_FALSE(std::filesystem::exists(Path("zero.png")));
    EXPECT_FALSE(std::filesystem::exists(Path("neg.png")));
    g_ErrorAbortRequested = false;
}

}  // namespace
