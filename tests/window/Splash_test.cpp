/*
 * Checks the splash image from its geometry up to its life on screen. The SplashFit tests work out
 * rectangles and vertices from plain numbers. The Splash tests put a splash.png beside a pretend
 * game file and install FakeRenderer, whose counters show what Splash_Draw did with it.
 * Splash_Draw takes a step number: 0 and 1 draw, and -1 releases the texture. The folder, renderer
 * and window size are process-wide, so the fixture sets them before a test and clears them after
 * it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "platform/Paths.h"
#include "render/Graphics_Splash.h"

namespace {

TEST(SplashFit, MarginsKeepTheImageAspect) {
    struct FitCase {
        int32_t W, H, w, h;
        float left, top, right, bottom;
    };
    // The last four numbers are edges, not margins or sizes. For 100x100 in 1000x500 the scale is
    // 5, so the image is 500 wide, and it runs from 250 to 750.
    const FitCase cases[] = {
        {1280, 720, 1024, 768, 160, 0, 1120, 720},   // wider window: 960 wide, 160 either side
        {1024, 768, 1280, 720, 0, 96, 1024, 672},    // taller window: 576 high, 96 above and below
        {800, 600, 400, 300, 0, 0, 800, 600},        // same aspect: the whole window
        {1000, 500, 100, 100, 250, 0, 750, 500},
        {0, 600, 400, 300, 0, 0, 0, 600},            // no window size: no margins
        {800, 600, 0, 300, 0, 0, 800, 600},          // no image size: the whole window
    };
    for (const FitCase& c : cases) {
        const SplashRect r = Splash_FitRect(c.W, c.H, c.w, c.h);
        EXPECT_FLOAT_EQ(r.left, c.left) << c.W << "x" << c.H << " " << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.top, c.top) << c.W << "x" << c.H << " " << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.right, c.right) << c.W << "x" << c.H << " " << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.bottom, c.bottom) << c.W << "x" << c.H << " " << c.w << "x" << c.h;
    }
}

TEST(SplashFit, FanIsCentredForTheProjection) {
    SplashVertex v[4];
    Splash_BuildVertices(1280, 720, 1024, 768, v);
    // The fitted rectangle moved so that the window's centre is the origin: left is 160 - 640 =
    // -480 and top is 0 - 360 = -360. The corners go round the rectangle in order, as a fan needs;
    // swapping two would make the triangles overlap.
    const float expected[4][4] = {{-480, -360, 0, 0}, {480, -360, 1, 0}, {480, 360, 1, 1}, {-480, 360, 0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(v[i].u, expected[i][2]) << i;
        EXPECT_FLOAT_EQ(v[i].v, expected[i][3]) << i;
        EXPECT_FLOAT_EQ(v[i].z, 1.0f);
        EXPECT_EQ(v[i].colour, 0xFFFFFFFFu);
    }
    static_assert(sizeof(SplashVertex) == 24, "the renderer's textured vertex is 24 bytes");
}

// A fake renderer that records what it was given.
struct FakeRenderer {
    // The renderer's callbacks are plain functions with no object passed along, so what they
    // record has to be static. Reset clears it between tests.
    static inline int created = 0, freed = 0, drawn = 0;
    static inline bool decodable = true;
    static inline std::vector<uint8_t> bytes;
    static inline SplashVertex last[4];
    static inline int32_t lastW = 0, lastH = 0;
    static void* Create(const uint8_t* data, size_t size, int32_t* w, int32_t* h) {
        // Counted before the decodable check, so a failed attempt counts as well. The undecodable
        // test relies on that.
        ++created;
        bytes.assign(data, data + size);
        if (!decodable) return nullptr;
        *w = 1024;
        *h = 768;
        // Any non-null address will do as the texture, because Free and Draw here ignore it.
        return &created;
    }
    static void Free(void*) { ++freed; }
    static void Draw(void*, const SplashVertex v[4], int32_t W, int32_t H) {
        ++drawn;
        // Copies the vertices, since the caller's array need not outlive the call. A later frame
        // overwrites an earlier one.
        for (int i = 0; i < 4; ++i) last[i] = v[i];
        lastW = W;
        lastH = H;
    }
    // The last vertices and size are left alone, so they mean something only after a draw in the
    // same test.
    static void Reset() {
        created = freed = drawn = 0;
        decodable = true;
        bytes.clear();
    }
};

struct Splash : testing::Test {
    std::string folder;
    void SetUp() override {
        char dir[] = "/tmp/ostrel_splash_XXXXXX";
        ASSERT_NE(mkdtemp(dir), nullptr);
        folder = dir;
        // The game file itself is not created: its path alone decides the folder in which the
        // splash is looked for.
        Paths_SetGameFile((folder + "/data.win").c_str());
        FakeRenderer::Reset();
        SplashRenderer r;
        r.createTexture = FakeRenderer::Create;
        r.freeTexture = FakeRenderer::Free;
        r.draw = FakeRenderer::Draw;
        Splash_SetRenderer(&r);
        // Together with the 1024x768 that Create reports, this gives the first fit case, so the
        // drawn corners can be checked against -480 and 480.
        g_SharedRunnerBlock.clientWidth = 1280;
        g_SharedRunnerBlock.clientHeight = 720;
    }
    void TearDown() override {
        // Must come before the renderer is taken away, so that a texture still held is released
        // through the fake that made it.
        Splash_Draw(-1);
        Splash_SetRenderer(nullptr);
        // In a test that wrote no splash this fails without harm. It has to precede rmdir, which
        // removes only an empty folder.
        unlink((folder + "/splash.png").c_str());
        rmdir(folder.c_str());
        Paths_SetGameFile(nullptr);
        g_SharedRunnerBlock = SharedRunnerBlock{};
    }
    void WriteSplash(const std::string& bytes) {
        FILE* f = std::fopen((folder + "/splash.png").c_str(), "wb");
        // A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
};

TEST_F(Splash, NoFileDrawsNothing) {
    EXPECT_FALSE(Splash_Available());
    Splash_Draw(0);
    EXPECT_EQ(FakeRenderer::created, 0);
    EXPECT_EQ(FakeRenderer::drawn, 0);
}

// A splash.png in the folder the game was started from, not the game's own,
// is not the game's splash: nothing is shown (it was, for two seconds).
TEST_F(Splash, AnImageInTheWorkingFolderIsNotTheGames) {
    char dir[] = "/tmp/ostrel_splash_cwd_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string cwd = dir;
    char before[4096];
    ASSERT_NE(getcwd(before, sizeof before), nullptr);
    FILE* f = std::fopen((cwd + "/splash.png").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("\x89PNG stray", f);
    std::fclose(f);
    ASSERT_EQ(chdir(dir), 0);
    // The results are gathered first and judged after the old working folder is back and the stray
    // file is gone, so a failed check leaves neither behind.
    const bool available = Splash_Available();
    Splash_Draw(0);
    EXPECT_EQ(chdir(before), 0);
    unlink((cwd + "/splash.png").c_str());
    rmdir(dir);
    EXPECT_FALSE(available);
    EXPECT_EQ(FakeRenderer::drawn, 0);
}

TEST_F(Splash, FileIsReadOnceAndDrawnFitted) {
    WriteSplash("\x89PNG fake image bytes");
    EXPECT_TRUE(Splash_Available());
    EXPECT_EQ(std::string(Splash_Path()), folder + "/splash.png");
    // The fixture does not reset this count, so the test compares the difference and not the
    // total.
    const int32_t before = Splash_FramesDrawn();
    Splash_Draw(0);
    Splash_Draw(1);  // waits half a second before the second frame
    EXPECT_EQ(FakeRenderer::created, 1);
    EXPECT_EQ(FakeRenderer::drawn, 2);
    EXPECT_EQ(Splash_FramesDrawn(), before + 2);
    EXPECT_EQ(std::string(FakeRenderer::bytes.begin(), FakeRenderer::bytes.end()), "\x89PNG fake image bytes");
    EXPECT_EQ(FakeRenderer::lastW, 1280);
    // Corners 0 and 2 lie opposite each other, so together they show the full fitted width of 960.
    EXPECT_FLOAT_EQ(FakeRenderer::last[0].x, -480.0f);
    EXPECT_FLOAT_EQ(FakeRenderer::last[2].x, 480.0f);

    Splash_Draw(-1);
    EXPECT_EQ(FakeRenderer::freed, 1);
    Splash_Draw(-1);  // releasing twice is harmless
    EXPECT_EQ(FakeRenderer::freed, 1);
}

TEST_F(Splash, UndecodableImageDrawsNothing) {
    WriteSplash("not an image");
    FakeRenderer::decodable = false;
    // The first step hands the bytes to the renderer and gets null. The failure is remembered, so
    // the second step neither decodes again nor draws.
    Splash_Draw(0);
    Splash_Draw(1);
    EXPECT_EQ(FakeRenderer::created, 1);  // tried once
    EXPECT_EQ(FakeRenderer::drawn, 0);
}

TEST_F(Splash, EmptyFileDrawsNothing) {
    WriteSplash("");
    Splash_Draw(0);
    // Unlike the undecodable image, an empty file does not even reach the renderer.
    EXPECT_EQ(FakeRenderer::created, 0);
    EXPECT_EQ(FakeRenderer::drawn, 0);
}

}  // namespace
