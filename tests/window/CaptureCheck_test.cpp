// Screen saves through the built-in table, on a real window with graphics
// started: the written PNG is read back and compared with what was drawn, the
// target read is the one being drawn into, and the file stays in the save area.
#include <gmock/gmock.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "../graphics/Device_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "platform/LoadSave.h"
#include "render/Graphics_Frame.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Surface.h"
#include "window/Graphics_Window.h"

namespace {

using testval::Num;
using testval::Str;

// Holds a PNG decoded back into memory. When ok is false the pixels can't be relied on: a file
// that won't open leaves the size at 0 and the vector empty, so the tests assert ok before they
// call At.
struct SavedImage {
    bool ok = false;
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> pixels;  // RGBA, rows from the top

    uint32_t At(uint32_t x, uint32_t y) const
    {
        // Rows are packed with no padding, 4 bytes a pixel. In a 20 wide image, At(2, 1) starts at
        // byte (1 * 20 + 2) * 4 = 88. Both coordinates must lie inside the image.
        const uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
        return PackRGBA(p[0], p[1], p[2], p[3]);
    }
};

SavedImage ReadSavedPNG(const std::string& path)
{
    SavedImage d;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return d;
    png_image image{};
    // libpng's simplified reader wants the version set and the other fields zero before the read
    // begins.
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_stdio(&image, f)) {
        // Set after the header is read, because that step fills in the file's own format. Asking
        // for RGBA here makes libpng convert, and PNG_IMAGE_SIZE below counts 4 bytes a pixel to
        // match.
        image.format = PNG_FORMAT_RGBA;
        d.pixels.resize(PNG_IMAGE_SIZE(image));
        // A row stride of 0 means tightly packed rows from the top down, the layout At relies on.
        d.ok = png_image_finish_read(&image, nullptr, d.pixels.data(), 0, nullptr) != 0;
        d.width = image.width;
        d.height = image.height;
    }
    png_image_free(&image);
    // libpng doesn't close a stream it was handed, so it is closed here whether or not the read
    // worked.
    std::fclose(f);
    return d;
}

// Gives each test its own temporary directory with the save area as a folder inside it. A file
// that gets out of the save area by one level still lands in m_dir, where a test can look for it
// and TearDown removes it.
class CaptureCheck : public DisplayTest {
protected:
    void SetUp() override
    {
        DisplayTest::SetUp();
        if (Function_FindBuiltin("screen_save") < 0)
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char dir[] = "/tmp/ostrel_capture_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        m_dir = dir;
        std::filesystem::create_directory(m_dir + "/save");
        LoadSave_SetSaveFolder((m_dir + "/save").c_str());
    }
    void TearDown() override
    {
        LoadSave_SetSaveFolder(nullptr);
        // The error_code overload reports failure without throwing, so a failed clean-up doesn't
        // fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
        DisplayTest::TearDown();
    }
    std::string Saved(const char* name) const { return m_dir + "/save/" + name; }

    std::string m_dir;
};

constexpr uint32_t kBackTranslucent = PackRGBA(20, 40, 60, 70);
// The same colour as kBackTranslucent but with alpha 255: the tests clear to the translucent one
// and expect this one in the file, since a save comes out opaque.
constexpr uint32_t kBack = PackRGBA(20, 40, 60, 255);
constexpr uint32_t kMark = PackRGBA(250, 10, 130, 255);

// Both ways a frame is drawn: straight into the back buffer, or into the frame texture.
class CaptureFrames : public CaptureCheck, public testing::WithParamInterface<bool> {};

TEST_P(CaptureFrames, SavedPixelsAreThoseDrawnAtTheirPlaces)
{
    ASSERT_TRUE(Start_Frame());
    if (GetParam())
        GR_Frame_UseTexture();
    GR_Clear(kBackTranslucent, 1.0f, 1);
    DisplayTest_DrawRect(10, 5, 20, 15, kMark);

    CallBuiltin("screen_save", {Str(Saved("whole.png").c_str())});
    const SavedImage whole = ReadSavedPNG(Saved("whole.png"));
    ASSERT_TRUE(whole.ok);
    ASSERT_EQ(whole.width, uint32_t(kWidth));
    ASSERT_EQ(whole.height, uint32_t(kHeight));
    // The rectangle's right and bottom edges are exclusive: drawn from (10, 5) to (20, 15), it
    // covers x 10 to 19 and y 5 to 14. The points just inside and just outside would show a shift
    // of one pixel or a flipped image.
    EXPECT_EQ(whole.At(10, 5), kMark);
    EXPECT_EQ(whole.At(19, 14), kMark);
    EXPECT_EQ(whole.At(9, 5), kBack);
    EXPECT_EQ(whole.At(10, 15), kBack);
    EXPECT_EQ(whole.At(kWidth - 1, kHeight - 1), kBack);

    // Parts: the rectangle's own origin, and a negative x cut off at the left edge.
    struct {
        const char* name;
        int32_t x, y, w, h;
        // The size expected after clipping, and a point to sample inside the saved part. For
        // left.png, x -10 with width 25 leaves screen columns 0 to 14, so 15 wide.
        uint32_t width, height, markX, markY;
    } const parts[] = {
        {"part.png", 8, 4, 20, 30, 20, 30, 2, 1},
        {"left.png", -10, 0, 25, 10, 15, 10, 10, 5},
        {"corner.png", 100, 40, 200, 200, uint32_t(kWidth - 100), uint32_t(kHeight - 40), 0, 0},
    };
    for (const auto& p : parts) {
        SCOPED_TRACE(p.name);
        CallBuiltin("screen_save_part", {Str(Saved(p.name).c_str()), Num(p.x), Num(p.y), Num(p.w), Num(p.h)});
        const SavedImage d = ReadSavedPNG(Saved(p.name));
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.width, p.width);
        EXPECT_EQ(d.height, p.height);
        // Turns the sample point back into screen coordinates, with a negative origin clamped to
        // 0. For part.png that is 8 + 2 = 10 and 4 + 1 = 5, the mark's first pixel; for corner.png
        // it is (100, 40), off the mark, so the background is expected.
        const int32_t screenX = std::max(p.x, 0) + int32_t(p.markX), screenY = std::max(p.y, 0) + int32_t(p.markY);
        const bool onMark = screenX >= 10 && screenX < 20 && screenY >= 5 && screenY < 15;
        EXPECT_EQ(d.At(p.markX, p.markY), onMark ? kMark : kBack);
        EXPECT_EQ(d.At(0, 0), kBack);
    }
    End_Frame(false);
}

// Runs the suite with false and true. gtest pairs values with tests at start-up, so the
// CaptureFrames test defined further down is covered too.
INSTANTIATE_TEST_SUITE_P(Frames, CaptureFrames, testing::Bool());

TEST_F(CaptureCheck, SurfaceSetAsTargetIsTheOneSaved)
{
    ASSERT_TRUE(Start_Frame());
    GR_Clear(kBack, 1.0f, 1);
    const int32_t surface = Surface_Create(32, 16, -1, 6);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    // Differs from the back buffer's colour, so a save that read the wrong target would show
    // kBack. The alpha of 30 again has to come out as 255.
    GR_Clear(PackRGBA(0, 200, 0, 30), 1.0f, 1);

    CallBuiltin("screen_save_part", {Str(Saved("target.png").c_str()), Num(0), Num(0), Num(8), Num(8)});
    const SavedImage d = ReadSavedPNG(Saved("target.png"));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 8u);
    EXPECT_EQ(d.At(0, 0), PackRGBA(0, 200, 0, 255));
    EXPECT_EQ(d.At(7, 7), PackRGBA(0, 200, 0, 255));
    // The target is reset first so that the surface isn't still being drawn into when it is freed.
    Surface_ResetTarget();
    Surface_Free(surface, false);
    End_Frame(false);
}

TEST_F(CaptureCheck, TargetOfAnotherFormatIsNamedAndNothingIsWritten)
{
    constexpr int32_t kSurfaceR8 = 12;
    ASSERT_TRUE(Start_Frame());
    const int32_t surface = Surface_Create(32, 16, -1, kSurfaceR8);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_Clear(PackRGBA(255, 0, 0, 255), 1.0f, 1);

    // A script error that names the format; nothing is written.
    EXPECT_THAT(ReportedScriptError([&] { CallBuiltin("screen_save", {Str(Saved("whole.png").c_str())}); }),
                testing::HasSubstr("screen_save() trying to save screen from surface with unsupported format surface_r8unorm"));
    EXPECT_THAT(ReportedScriptError([&] {
                    CallBuiltin("screen_save_part", {Str(Saved("part.png").c_str()), Num(0), Num(0), Num(8), Num(8)});
                }),
                testing::HasSubstr("screen_save_part() trying to save screen from surface with unsupported format surface_r8unorm"));
    EXPECT_FALSE(std::filesystem::exists(Saved("whole.png")));
    EXPECT_FALSE(std::filesystem::exists(Saved("part.png")));
    Surface_ResetTarget();
    Surface_Free(surface, false);
    End_Frame(false);
}

TEST_F(CaptureCheck, FileNamesStayInTheSaveArea)
{
    ASSERT_TRUE(Start_Frame());
    GR_Clear(kBack, 1.0f, 1);
    const std::string outside = m_dir + "/escaped.png";
    // A link inside the save area that leads out of it.
    std::filesystem::create_directory_symlink(m_dir, Saved("out"));
    // Five routes to the same file: a parent step, an absolute path, down and then up twice, and
    // the link by relative and by absolute path. As they all resolve to outside, one existence
    // check serves for each.
    const std::string names[] = {"../escaped.png", outside, "sub/../../escaped.png", "out/escaped.png",
                                 Saved("out/escaped.png")};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        CallBuiltin("screen_save", {Str(name.c_str())});
        CallBuiltin("screen_save_part", {Str(name.c_str()), Num(0), Num(0), Num(4), Num(4)});
        EXPECT_FALSE(std::filesystem::exists(outside));
    }
    // A bare name and a folder below it land in the save area.
    CallBuiltin("screen_save", {Str("shot.png")});
    // Nothing in the test creates the shots folder, so the save has to make it.
    CallBuiltin("screen_save_part", {Str("shots/part.png"), Num(0), Num(0), Num(4), Num(4)});
    EXPECT_TRUE(ReadSavedPNG(Saved("shot.png")).ok);
    const SavedImage part = ReadSavedPNG(Saved("shots/part.png"));
    ASSERT_TRUE(part.ok);
    EXPECT_EQ(part.At(3, 3), kBack);
    End_Frame(false);
}

}  // namespace

namespace {

// Between frames (a Step event) the save holds the frame last shown.
TEST_P(CaptureFrames, BetweenFramesTheLastFrameShownIsSaved)
{
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(Start_Frame());
        if (GetParam())
            GR_Frame_UseTexture();
        // The two frames get different backgrounds, so a save that picked up the earlier frame
        // would fail the kBack checks below.
        GR_Clear(frame == 0 ? PackRGBA(1, 2, 3) : kBackTranslucent, 1.0f, 1);
        DisplayTest_DrawRect(10, 5, 20, 15, kMark);
        ASSERT_TRUE(End_Frame(true));
    }
    CallBuiltin("screen_save", {Str(Saved("shown.png").c_str())});
    const SavedImage d = ReadSavedPNG(Saved("shown.png"));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.At(12, 7), kMark);
    EXPECT_EQ(d.At(0, 0), kBack);
    EXPECT_EQ(d.At(kWidth - 1, kHeight - 1), kBack);
}

}  // namespace

namespace {

// Keeping the aspect, a square application surface is shown in the middle of
// the 128 x 64 window: the save holds that 64 x 64 square of the screen.
TEST_F(CaptureCheck, WholeScreenSaveIsTheApplicationSurfaceArea)
{
    ASSERT_NE(g_pAppSurfacePosition, nullptr);  // the room draw's hook is in
    // g_Render is global, so what the test changes is copied here and put back below.
    const RenderSurfaces savedSurfaces = g_Render.surfaces;
    const bool savedKeep = g_Render.display.keepAspect;
    g_Render.surfaces.appId = Surface_Create(64, 64, -1, 6);
    ASSERT_GE(g_Render.surfaces.appId, 0);
    g_Render.surfaces.app.inUse = true;
    g_Render.surfaces.app.cachedWidth = g_Render.surfaces.app.cachedHeight = 64;
    g_Render.display.keepAspect = true;

    ASSERT_TRUE(Start_Frame());
    GR_Clear(kBackTranslucent, 1.0f, 1);
    // Drawn in window coordinates. The square starts at (128 - 64) / 2 = 32, so columns 40 to 49
    // of the window become 8 to 17 of the saved image, which the checks at x 7, 8, 17 and 18
    // bracket.
    DisplayTest_DrawRect(40, 5, 50, 15, kMark);
    CallBuiltin("screen_save", {Str(Saved("app.png").c_str())});
    End_Frame(false);
    // Freed before the restore, which overwrites appId and would lose the surface's number. Both
    // come before the checks on the file, because a failed ASSERT leaves the test at once.
    Surface_Free(g_Render.surfaces.appId, false);
    g_Render.surfaces = savedSurfaces;
    g_Render.display.keepAspect = savedKeep;

    const SavedImage d = ReadSavedPNG(Saved("app.png"));
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 64u);
    EXPECT_EQ(d.height, 64u);
    EXPECT_EQ(d.At(7, 5), kBack);
    EXPECT_EQ(d.At(8, 5), kMark);
    EXPECT_EQ(d.At(17, 14), kMark);
    EXPECT_EQ(d.At(18, 14), kBack);
}

}  // namespace
