// GPU textures: mip chains by mip mode, the size limit, pages decoded on first use,
// surface copies with border texels, region uploads, clipped reads and writes, and the
// refusal to sample the texture being drawn into. Frames are also written as PNG files
// under the build folder ("frames/") to look at.
#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "GraphicsTestEnv.h"
#include "ImageFixtures.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureStages.h"
#include "render/Render_State.h"

namespace {

std::vector<uint32_t> TextureGpu_ReadAll(GRTexture* t)
{
    std::vector<uint32_t> out(size_t(t->width) * size_t(t->height));
    uint8_t* block = GR_Texture_ReadPixels(t, 0, 0, t->width, t->height);
    if (block) {
        memcpy(out.data(), block, out.size() * 4);
        MEM_FREE(block);
    }
    return out;
}

}  // namespace

TEST(Mips, LevelCountsAndTheBoxFilter)
{
    const int32_t counts[][4] = {{1, 256, 0, 9}, {300, 200, 0, 9}, {300, 200, 2, 3}, {1, 1, 0, 1}, {64, 64, 1, 2}, {5, 3, 0, 3}};
    for (const auto& c : counts)
        EXPECT_EQ(GR_Mip_LevelCount(c[0], c[1], c[2]), c[3]) << c[0] << "x" << c[1] << " limit " << c[2];
    // 4 x 1: each texel of level 1 is the truncated mean of two; level 2 of those two.
    const uint8_t row[16] = {0, 10, 255, 1, 3, 20, 255, 2, 100, 0, 0, 0, 201, 0, 0, 0};
    ASSERT_EQ(GR_Mip_ChainBytes(4, 1, 3), 12u);
    uint8_t chain[12] = {};
    GR_Mip_Build(row, 4, 1, 3, chain);
    const uint8_t expected[12] = {1, 15, 255, 1, 150, 0, 0, 0, 75, 7, 127, 0};
    EXPECT_EQ(memcmp(chain, expected, 12), 0);
    // 2 x 2 to 1 x 1: the mean of four, truncated.
    const uint8_t square[16] = {0, 0, 0, 0, 255, 255, 255, 255, 255, 0, 0, 1, 0, 0, 0, 2};
    uint8_t one[4] = {};
    GR_Mip_Build(square, 2, 2, 2, one);
    EXPECT_EQ(one[0], 127);
    EXPECT_EQ(one[3], 64);
}

TEST_F(RenderTest, CheckerboardAtAnEighthOfItsSizeReadsTheAveragedGreyWithMips)
{
    GRTexture* board = MakeTexture(64, 64, 0);
    uint32_t* p = reinterpret_cast<uint32_t*>(board->pixels);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            p[y * 64 + x] = (x + y) % 2 ? RGBA(255, 255, 255) : RGBA(0, 0, 0);
    // Point sampling within and between levels: without mips an eighth-size quad shows
    // single texels, black or white.
    TestStates_SetSampler(0, 0, 0);
    TestStates_SetSampler(0, 1, 0);
    TestStates_SetSampler(0, 4, 0);
    const uint32_t savedMode = g_RenderStateManager.applied.sampler[9];
    for (int32_t mode : {0, 1}) {
        SCOPED_TRACE(mode);
        g_RenderStateManager.applied.sampler[9] = uint32_t(mode);  // stage 0's mip mode
        GR_Texture_SetStage(0, nullptr);
        GR_Clear(RGBA(0, 0, 255), 1.0f, 1);
        DrawTexturedRect(board, 8, 8, 16, 16, RGBA(255, 255, 255));
        GR_Batch_Flush();
        ASSERT_NE(board->gpu, nullptr);
        EXPECT_EQ(board->gpu->desc.mipLevels, mode == 1 ? 7u : 1u);
        const uint32_t grey = Pixel(11, 11) & 0xFF;
        if (mode == 1) {
            EXPECT_NEAR(double(grey), 127.0, 2.0);
            SaveFramePNG("checkerboard_mips", Read(target), W, H);
        } else {
            EXPECT_TRUE(grey == 0 || grey == 255) << grey;
        }
    }
    g_RenderStateManager.applied.sampler[9] = savedMode;
    // Marked-only mode: only textures asking for mips get them.
    ASSERT_TRUE(GR_Texture_EnsureGPU(board, true, 2));
    EXPECT_EQ(board->gpu->desc.mipLevels, 1u);
    board->flags |= 0x10;
    ASSERT_TRUE(GR_Texture_EnsureGPU(board, true, 2));
    EXPECT_EQ(board->gpu->desc.mipLevels, 7u);
    board->mipLimit = 2;
    ASSERT_TRUE(GR_Texture_EnsureGPU(board, true, 0));
    ASSERT_TRUE(GR_Texture_EnsureGPU(board, true, 1));
    EXPECT_EQ(board->gpu->desc.mipLevels, 3u);
    ASSERT_TRUE(GR_Texture_EnsureGPU(board, true, -1));  // as it is
    EXPECT_EQ(board->gpu->desc.mipLevels, 3u);
}

TEST_F(RenderTest, TexturesLargerThanTheLimitAreRefused)
{
    ConsoleCapture capture;
    GRTexture* t = MakeTexture(16, 16, RGBA(1, 2, 3));
    std::vector<uint32_t> wide(size_t(16385) * 16, RGBA(9, 9, 9));
    GR_Texture_UploadPixels(t, wide.data(), 16385, 16);
    EXPECT_EQ(t->gpu, nullptr);
    EXPECT_NE(capture.error.m_text.find("Attempting to create a texture of size 16 x 16 in SetupD3DTexture, this is bigger than "
                                        "the maximum allowable dimension (16384)"),
              std::string::npos);
    GR_Texture_UploadPixels(t, wide.data(), 16384, 16);
    ASSERT_NE(t->gpu, nullptr);
    EXPECT_EQ(t->gpu->desc.width, 16384u);
}

// A GPU texture the device refuses is reported with the call text, line and module
// name that report has always shown, and the texture is left without a GPU copy.
TEST_F(RenderTest, RefusedTexturesReportTheirFixedCallTextLineAndModule)
{
    struct Case {
        const char* what;
        uint32_t format, flags;
        const char* report;
    };
    const Case cases[] = {
        {"pixels in a format the device has not", 7, 0, "Call: GR_D3D_Device->CreateTexture2D at line 522 in file TexturesM"},
        {"a render target in a compressed format", 1, 0x2, "Call: GR_D3D_Device->CreateTexture2D at line 680 in file TexturesM"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ConsoleCapture capture;
        GRTexture* t = GR_Texture_CreateNative(8, 8, 0, c.flags, c.format);
        textures.push_back(t);
        GR_Texture_EnsureGPU(t, true, -1);
        EXPECT_TRUE(t->gpu == nullptr || t->gpu->texture == nullptr);
        EXPECT_NE(capture.error.m_text.find(std::string("Win32 function failed: HRESULT: 0x80070057\n\n") + c.report),
                  std::string::npos)
            << capture.error.m_text;
    }
}

TEST_F(RenderTest, PagesDecodeWhenFirstDrawnAndDropTheirPixels)
{
    const std::vector<uint8_t> png = MakePNG(4, 4, std::vector<uint32_t>(16, RGBA(0, 200, 0)));
    int32_t w = 0, h = 0;
    GRTexture* page = GR_Texture_CreateFromBlob(png.data(), png.size(), &w, &h);
    ASSERT_NE(page, nullptr);
    textures.push_back(page);
    EXPECT_EQ(w, 4);
    EXPECT_EQ(page->gpu, nullptr);
    EXPECT_EQ(page->pixels, nullptr);
    DrawTexturedRect(page, 0, 0, 8, 8, RGBA(255, 255, 255));
    GR_Batch_Flush();
    ASSERT_NE(page->gpu, nullptr);
    EXPECT_EQ(page->pixels, nullptr);  // decoded for the upload only
    EXPECT_EQ(Pixel(4, 4), RGBA(0, 200, 0));
    // Flushed, it decodes again from the blob it kept.
    GR_Texture_Flush(page);
    EXPECT_EQ(page->gpu, nullptr);
    GR_Texture_Prefetch(page);
    ASSERT_NE(page->gpu, nullptr);
    EXPECT_EQ(TextureGpu_ReadAll(page)[5], RGBA(0, 200, 0));
    // Under a texture scale of 2 the GPU copy is halved; the texture keeps the image's size.
    g_Render.textures.globalScale = 2;
    GR_Texture_Flush(page);
    GR_Texture_Prefetch(page);
    g_Render.textures.globalScale = 1;
    ASSERT_NE(page->gpu, nullptr);
    EXPECT_EQ(page->gpu->desc.width, 2u);
    EXPECT_EQ(page->width, 4);
}

// The account grows by what each new texture holds: a CPU copy, an encoded image
// it owns, a GPU image (with its mips) once drawn, and a render target.
TEST_F(RenderTest, TheTextureAccountCountsWhatEachTextureHolds)
{
    const GR_TextureAccount before = GR_Texture_Account();
    GRTexture* copy = GR_Texture_CreateFromPixels(std::vector<uint8_t>(8 * 4 * 4, 7).data(), 8 * 4 * 4, 8, 4, 6);
    textures.push_back(copy);
    const std::vector<uint8_t> png = MakePNG(4, 4, std::vector<uint32_t>(16, RGBA(0, 200, 0)));
    GRTexture* page = GR_Texture_CreateFromBlob(png.data(), png.size(), nullptr, nullptr);
    ASSERT_NE(page, nullptr);
    textures.push_back(page);
    GRTexture* target = GR_Texture_CreateNative(16, 8, 0, 0x2, 6);
    textures.push_back(target);
    GR_Texture_Prefetch(page);
    ASSERT_TRUE(GR_Texture_EnsureGPU(target, false, -1));
    ASSERT_NE(page->gpu, nullptr);
    const uint32_t levels = page->gpu->desc.mipLevels;
    const GR_TextureAccount after = GR_Texture_Account();
    EXPECT_EQ(after.textures - before.textures, 3);
    EXPECT_EQ(after.cpuCopyBytes - before.cpuCopyBytes, 8u * 4 * 4);
    EXPECT_EQ(after.ownedBlobBytes - before.ownedBlobBytes, png.size());
    EXPECT_EQ(after.imageGpuBytes - before.imageGpuBytes, 4u * 4 * 4 + GR_Mip_ChainBytes(4, 4, int32_t(levels)));
    EXPECT_EQ(after.targets - before.targets, 1);
    EXPECT_EQ(after.targetGpuBytes - before.targetGpuBytes, 16u * 8 * 4);
}

TEST_F(RenderTest, SurfaceCopiesRepeatTheirLastColumnAndRowIntoTheBorder)
{
    ConsoleCapture capture;
    GRTexture* t = MakeTexture(4, 4, RGBA(9, 9, 9));
    ASSERT_TRUE(GR_Texture_EnsureGPU(t, true, -1));
    const uint32_t src[4] = {RGBA(10, 0, 0), RGBA(20, 0, 0), RGBA(30, 0, 0), RGBA(40, 0, 0)};
    ASSERT_TRUE(GR_Texture_CopySurface(t, 2, 2, src, sizeof src, 6));
    const std::vector<uint32_t> px = TextureGpu_ReadAll(t);  // the GPU copy follows the CPU one
    EXPECT_EQ(px[1], RGBA(20, 0, 0));
    EXPECT_EQ(px[2], RGBA(20, 0, 0));          // column 2 repeats column 1
    EXPECT_EQ(px[4 + 2], RGBA(40, 0, 0));
    EXPECT_EQ(px[8 + 0], RGBA(30, 0, 0));      // row 2 repeats row 1
    EXPECT_EQ(px[8 + 2], RGBA(40, 0, 0));      // and the corner the last texel
    EXPECT_EQ(px[3], RGBA(9, 9, 9));           // beyond the border: untouched
    EXPECT_EQ(px[12], RGBA(9, 9, 9));
    EXPECT_FALSE(GR_Texture_CopySurface(t, 2, 2, src, sizeof src, 11));
    EXPECT_NE(capture.error.m_text.find("does not match format"), std::string::npos);
    EXPECT_FALSE(GR_Texture_CopySurface(t, 2, 2, src, 12, 6));
    EXPECT_NE(capture.error.m_text.find("does not have enough data"), std::string::npos);
    EXPECT_TRUE(GR_Texture_CopySurface(t, 0, 2, src, 0, 6));  // nothing to copy
}

TEST_F(RenderTest, RegionUploadsAreClippedToTheTexture)
{
    GRTexture* t = MakeTexture(8, 8, RGBA(1, 1, 1));
    EXPECT_TRUE(GR_Texture_UploadRegion(t, 0, 0, 8, 8));  // no GPU object yet: nothing to do
    ASSERT_TRUE(GR_Texture_EnsureGPU(t, true, -1));
    uint32_t* p = reinterpret_cast<uint32_t*>(t->pixels);
    for (int i = 0; i < 64; ++i)
        p[i] = RGBA(200, 0, 0);
    ASSERT_TRUE(GR_Texture_UploadRegion(t, -2, -1, 4, 3));  // covers (0, 0)-(2, 2)
    const std::vector<uint32_t> px = TextureGpu_ReadAll(t);
    EXPECT_EQ(px[0], RGBA(200, 0, 0));
    EXPECT_EQ(px[8 + 1], RGBA(200, 0, 0));
    EXPECT_EQ(px[2], RGBA(1, 1, 1));
    EXPECT_EQ(px[16], RGBA(1, 1, 1));
    EXPECT_TRUE(GR_Texture_UploadRegion(t, 8, 0, 4, 4));  // empty after clipping
    GRTexture* noCopy = GR_Texture_CreateNative(8, 8, 0, 0x2, 6);
    EXPECT_FALSE(GR_Texture_UploadRegion(noCopy, 0, 0, 1, 1));
    GR_Texture_FreeNative(noCopy);
}

TEST_F(RenderTest, ReadsAndWritesPartlyOutsideKeepToTheTexture)
{
    GRTexture* t = MakeTexture(4, 2, RGBA(50, 60, 70));
    uint8_t* block = GR_Texture_ReadPixels(t, -2, 1, 4, 2);
    ASSERT_NE(block, nullptr);
    uint32_t px[8];
    memcpy(px, block, sizeof px);
    MEM_FREE(block);
    EXPECT_EQ(px[0], 0u);  // left of the texture
    EXPECT_EQ(px[1], 0u);
    EXPECT_EQ(px[2], RGBA(50, 60, 70));
    EXPECT_EQ(px[3], RGBA(50, 60, 70));
    EXPECT_EQ(px[4 + 2], 0u);  // below it
    EXPECT_EQ(GR_Texture_ReadPixels(t, 4, 0, 2, 2), nullptr);
    EXPECT_EQ(GR_Texture_ReadPixels(t, 0, -2, 2, 2), nullptr);

    const uint32_t two[4] = {RGBA(1, 0, 0), RGBA(2, 0, 0), RGBA(3, 0, 0), RGBA(4, 0, 0)};
    GR_Texture_WritePixels(two, t, 3, -1, 2, 2);  // only (1, 1) of the source lands, at (3, 0)
    const std::vector<uint32_t> all = TextureGpu_ReadAll(t);
    EXPECT_EQ(all[3], RGBA(3, 0, 0));
    EXPECT_EQ(all[2], RGBA(50, 60, 70));
    EXPECT_EQ(all[4 + 3], RGBA(50, 60, 70));

    // One texture rectangle drawn 1:1 into the current target.
    GR_Clear(RGBA(0, 0, 0), 1.0f, 1);
    GR_Texture_CopyRect(target, 5, 6, t, 2, 0, 2, 1);
    EXPECT_EQ(Pixel(5, 6), RGBA(50, 60, 70));
    EXPECT_EQ(Pixel(6, 6), RGBA(3, 0, 0));
    EXPECT_EQ(Pixel(7, 6), RGBA(0, 0, 0));
    EXPECT_EQ(Pixel(5, 7), RGBA(0, 0, 0));
    EXPECT_TRUE(GR_SurfaceFormatSupported(6));
}

TEST_F(RenderTest, TheTextureBeingDrawnIntoIsNotSampled)
{
    ConsoleCapture capture;
    GRTexture* surface = GR_Texture_CreateNative(8, 8, 0, 0x2, 6);
    textures.push_back(surface);
    ASSERT_TRUE(GR_Target_Push());
    ASSERT_TRUE(GR_Target_Set(0, surface));
    GR_Texture_SetStage(1, surface);
    EXPECT_EQ(GR_Texture_GetStage(1), nullptr);
    EXPECT_NE(capture.error.m_text.find("Trying to set texture that is also bound as surface - bailing...\n"), std::string::npos);
    ASSERT_TRUE(GR_Target_Pop());
    GR_Texture_SetStage(1, surface);
    EXPECT_EQ(GR_Texture_GetStage(1), surface);
    GR_Texture_SetStage(1, nullptr);
}
