// The splash image drawn through the display into the frame texture, fitted into
// the window with its aspect ratio kept.
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "Device_Support.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Splash.h"
#include "render/PNG_Write.h"

namespace {

// Draws a splash.png from the current directory through a whole display frame and checks the
// pixels read back, once with a valid image and once with a broken one. Each test creates a
// temporary folder, puts the file there and changes into it before drawing. The folder object
// returns to the earlier directory and deletes its contents when the test ends, even when a fatal
// assertion leaves the test early.
struct TempFolder {
    std::string path, previous;
    TempFolder()
    {
        char name[] = "/tmp/ostrel_splash_XXXXXX";
        // mkdtemp writes the final name over the X characters, so name has to be a writable array.
        // On failure path stays empty, which the tests check before using it.
        path = mkdtemp(name) ? name : "";
        char cwd[PATH_MAX];
        previous = getcwd(cwd, sizeof cwd) ? cwd : "";
    }
    ~TempFolder()
    {
        if (!previous.empty() && chdir(previous.c_str()) != 0)
            ADD_FAILURE() << "could not return to " << previous;
        // rmdir removes only an empty directory, so the image has to go first.
        unlink((path + "/splash.png").c_str());
        rmdir(path.c_str());
    }
};

// Draws one splash frame the way the start-up does and returns the frame texture.
std::vector<uint32_t> DrawSplashFrame(DisplayTest* test, int32_t width, int32_t height)
{
    // The interpolation setting is global, so it is kept here and put back after the frame.
    const bool interpolate = GR_Sampler_GetInterpolation();
    GR_Sampler_SetInterpolationAll(true);
    EXPECT_TRUE(Start_Frame());
    GR_Batch_Flush();
    GR_Clear(0xFF000000u, 1.0f, 3);
    Splash_Draw(0);
    GR_D3D_FrameEnd();
    std::vector<uint32_t> pixels(size_t(width) * height);
    EXPECT_TRUE(GR_FrameTexture_Read(pixels.data(), width, height));
    EXPECT_TRUE(End_Frame(true));
    GR_Sampler_SetInterpolationAll(interpolate);
    // The caller expects the frame counter to rise by one over both Splash_Draw calls, so this one
    // must not count as a frame.
    Splash_Draw(-1);
    (void)test;
    return pixels;
}

class SplashDisplayTest : public DisplayTest {};

TEST_F(SplashDisplayTest, SplashFillsTheHeightWithEqualMarginsLeftAndRight)
{
    // A 32 x 32 image (red above, green below) in a 128 x 64 window: 64 wide, 32 either side.
    std::vector<uint32_t> image(32 * 32);
    // Rows 0 to 15 are red; at double size the seam falls at window row 32.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            image[size_t(y) * 32 + x] = y < 16 ? PackRGBA(255, 0, 0) : PackRGBA(0, 255, 0);
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    ASSERT_TRUE(PNG_WriteFile((folder.path + "/splash.png").c_str(), reinterpret_cast<const uint8_t*>(image.data()), 32, 32));
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    ASSERT_TRUE(Splash_Available());

    const int32_t framesBefore = Splash_FramesDrawn();
    const std::vector<uint32_t> frame = DrawSplashFrame(this, kWidth, kHeight);
    EXPECT_EQ(Splash_FramesDrawn(), framesBefore + 1);
    auto px = [&](int x, int y) { return frame[size_t(y) * kWidth + x]; };
    const uint32_t black = PackRGBA(0, 0, 0);
    // The scale is the smaller of 128 / 32 and 64 / 32, so 2: the image fills columns 32 to 95,
    // and 31 and 96 are the nearest black ones.
    for (int y : {1, 20, 44, 62}) {
        EXPECT_EQ(px(0, y), black) << y;
        EXPECT_EQ(px(31, y), black) << y;
        EXPECT_EQ(px(96, y), black) << y;
        EXPECT_EQ(px(127, y), black) << y;
    }
    // Rows 20 and 44 keep away from the seam, where interpolation may mix red and green.
    for (int x : {32, 64, 95}) {
        EXPECT_EQ(px(x, 0), PackRGBA(255, 0, 0)) << x;
        EXPECT_EQ(px(x, 20), PackRGBA(255, 0, 0)) << x;
        EXPECT_EQ(px(x, 44), PackRGBA(0, 255, 0)) << x;
        EXPECT_EQ(px(x, 63), PackRGBA(0, 255, 0)) << x;
    }
    EXPECT_EQ(capture.error.m_text.find("Win32 function failed"), std::string::npos) << capture.error.m_text;
}

TEST_F(SplashDisplayTest, UndecodableSplashDrawsNothing)
{
    TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    FILE* f = fopen((folder.path + "/splash.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The first four bytes match the PNG signature and the rest do not, so the file opens but
    // cannot be decoded.
    fputs("\x89PNG not really", f);
    fclose(f);
    ASSERT_EQ(chdir(folder.path.c_str()), 0);
    const std::vector<uint32_t> frame = DrawSplashFrame(this, kWidth, kHeight);
    for (uint32_t p : {frame[0], frame[size_t(32) * kWidth + 64], frame.back()})
        EXPECT_EQ(p, PackRGBA(0, 0, 0));
    EXPECT_NE(capture.error.m_text.find("ReadPNG :: a PNG error occured"), std::string::npos);
}

}  // namespace
