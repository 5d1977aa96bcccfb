// Sprite drawing read back under the offscreen driver: frame choice (floor
// against trunc, wrapping), mirroring, the unrotated path for tiny angles, a
// zero target width, the draw alpha of simple draws, culling, the part,
// general, stretched and tiled draws and the numbered error lines. Each
// frame is also written as a PNG under sprite_pixels/ to look at.
#include <filesystem>

#include "../graphics/GraphicsTestEnv.h"
#include "LoaderFixture.h"
#include "Pack_TexturePlacement.h"
#include "core/Error.h"
#include "objects/Instance.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/PNG_Write.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"

namespace {

// One opaque colour per frame, so a single pixel read back tells which frame was drawn. RGBA puts
// red in the lowest byte, which the alpha tests rely on when they mask with 0xFF.
constexpr uint32_t kFrameColours[4] = {RGBA(255, 0, 0), RGBA(0, 255, 0), RGBA(0, 0, 255), RGBA(255, 255, 0)};

// Each test builds a sprite with Make, draws it into the offscreen target and checks single pixels
// of the copy that Frame returns. Tests that check several pictures call Clear between them,
// because the target keeps earlier draws.
class SpriteDrawTest : public RenderTest {
protected:
    void TearDown() override
    {
        // Draw alpha and the culling switch are globals that tests change and leave changed, so
        // they are put back here for the next test.
        Sprite_Init();
        Draw_SetAlpha(1);
        g_Render.draw.cullingDisabled = false;
        RenderTest::TearDown();
    }
    // A sprite of `frames` w x h frames, frame f all kFrameColours[f], origin (xo, yo).
    CSprite* Make(int32_t w, int32_t h, int32_t frames, int32_t xo = 0, int32_t yo = 0)
    {
        std::vector<SpriteBitmap> bitmaps;
        for (int32_t f = 0; f < frames; ++f) bitmaps.emplace_back(w, h, kFrameColours[f % 4]);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), xo, yo);
        // The index Sprite_Add returns is dropped; tests work through the pointer and none of them
        // deletes it.
        Sprite_Add(s);
        return s;
    }
    // The target's pixels, saved as sprite_pixels/<name>.png.
    std::vector<uint32_t> Frame(const char* name)
    {
        // The pixels are copied, so a later Clear or draw does not alter a frame already taken.
        // Using a name twice overwrites the earlier PNG.
        std::vector<uint32_t> p = Read(target);
        std::filesystem::create_directories("sprite_pixels");
        PNG_WriteFile((std::string("sprite_pixels/") + name + ".png").c_str(),
                      reinterpret_cast<const uint8_t*>(p.data()), W, H);
        return p;
    }
    // Black is the background that the "nothing drawn here" checks compare against.
    void Clear() { GR_Clear(RGBA(0, 0, 0), 1.0f, 3); }
    // Rows follow one another, W pixels each. There is no bounds check: an x of W would read the
    // start of the next row.
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * W + x]; }
};

TEST_F(SpriteDrawTest, FrameChoiceFloorAgainstTrunc)
{
    CSprite* s = Make(4, 4, 4);
    struct Case {
        float frame;
        uint32_t drawn, simple;
    };
    // Draw floors: -0.5 becomes -1, which wraps to frame 3 of 4. DrawSimple truncates: -0.5
    // becomes 0. The other cases agree in both: 9 wraps to 1, and 2.9 drops to 2.
    const Case cases[] = {{-0.5f, kFrameColours[3], kFrameColours[0]},
                          {9, kFrameColours[1], kFrameColours[1]},
                          {2.9f, kFrameColours[2], kFrameColours[2]}};
    for (const Case& c : cases) {
        Clear();
        s->Draw(c.frame, 2, 2, 1, 1, 0, 0xFFFFFF, 1);
        s->DrawSimple(c.frame, 20, 20);
        const auto p = Frame(("frame_" + std::to_string(c.frame)).c_str());
        EXPECT_EQ(At(p, 3, 3), c.drawn) << c.frame;
        EXPECT_EQ(At(p, 21, 21), c.simple) << c.frame;
        // This pixel lies between the two 4 x 4 squares at (2, 2) and (20, 20), so it must stay
        // background.
        EXPECT_EQ(At(p, 10, 10), RGBA(0, 0, 0));
    }
}

TEST_F(SpriteDrawTest, MirrorTinyAngleAndZeroTargetWidth)
{
    CSprite* s = Make(4, 4, 1);
    Clear();
    s->Draw(0, 10, 2, -1, 1, 0, 0xFFFFFF, 1);  // columns 6..9
    auto p = Frame("mirror");
    EXPECT_EQ(At(p, 5, 3), RGBA(0, 0, 0));
    EXPECT_EQ(At(p, 6, 3), kFrameColours[0]);
    EXPECT_EQ(At(p, 9, 3), kFrameColours[0]);
    EXPECT_EQ(At(p, 10, 3), RGBA(0, 0, 0));

    Clear();
    s->Draw(0, 8, 8, 2, 2, 0, 0xFFFFFF, 1);
    const auto straight = Frame("angle_0");
    Clear();
    // 0.05 degrees is about 0.00087 radians. The whole frames are compared, so even one edge pixel
    // moved by a rotation would fail the test.
    s->Draw(0, 8, 8, 2, 2, 0.05f, 0xFFFFFF, 1);  // under 0.001 radians: the same corners
    EXPECT_EQ(Frame("angle_0_05"), straight);

    Clear();
    // A zero target width must still paint one column: 4 is coloured and 5 is not. The change
    // stays in the sprite's page entry, so this step comes last.
    s->GetPageEntry(0)->targetWidth = 0;
    s->Draw(0, 4, 4, 1, 1, 0, 0xFFFFFF, 1);
    p = Frame("target_width_0");
    EXPECT_EQ(At(p, 4, 5), kFrameColours[0]);
    EXPECT_EQ(At(p, 5, 5), RGBA(0, 0, 0));
}

TEST_F(SpriteDrawTest, SimpleDrawUsesTheDrawAlpha)
{
    CSprite* s = Make(4, 4, 1);
    Clear();
    Draw_SetAlpha(0.5f);
    s->DrawSimple(0, 4, 4);
    s->Draw(0, 12, 4, 1, 1, 0, 0xFFFFFF, 1);  // its own alpha
    const auto p = Frame("draw_alpha");
    const uint32_t half = At(p, 5, 5);
    // Red at half alpha over black gives 255 * 0.5 = 127.5; the tolerance of 2 allows for rounding
    // in the blend.
    EXPECT_NEAR(static_cast<int>(half & 0xFF), 127, 2);
    EXPECT_EQ(half & 0xFF00, 0u);
    EXPECT_EQ(At(p, 13, 5), kFrameColours[0]);
}

TEST_F(SpriteDrawTest, InstancesDrawWithTheirOwnTransformOrTheSimpleWay)
{
    CSprite* s = Make(4, 4, 4, 2, 2);
    auto* inst = new CInstance(6, 6, 1, -1, false);
    inst->m_imageIndex = -1;  // the last frame
    // With origin 2 and scale 2 the left edge is 6 - 2 * 2 = 2 and the right edge 2 + 8 = 10, so
    // column 9 is the last one painted.
    inst->m_imageXScale = 2;
    inst->m_imageAlpha = 1;
    Clear();
    Draw_SetAlpha(0.5f);
    s->DrawInstance(inst);  // 8 x 4 from (2, 4), frame 3, its own alpha
    inst->m_x = 24;
    inst->m_imageIndex = 1.7f;
    // The x scale of 2 is still set on the instance, but the simple way ignores it: the left edge
    // is 24 - 2 = 22.
    s->DrawInstanceSimple(inst);  // 4 x 4 from (22, 4), frame 1, the draw alpha
    const auto p = Frame("instances");
    EXPECT_EQ(At(p, 2, 4), kFrameColours[3]);
    EXPECT_EQ(At(p, 9, 7), kFrameColours[3]);
    EXPECT_EQ(At(p, 10, 7), RGBA(0, 0, 0));
    EXPECT_NEAR(static_cast<int>((At(p, 23, 5) >> 8) & 0xFF), 127, 2);
    EXPECT_EQ(At(p, 23, 5) & 0xFF, 0u);
    delete inst;
}

TEST_F(SpriteDrawTest, CullingRejectsBeforeAnyVertex)
{
    CSprite* s = Make(4, 4, 1);
    // Flushing first keeps vertices still waiting from earlier work out of the count taken next.
    GR_Batch_Flush();
    const int32_t before = g_Render.stats.batches;
    s->Draw(0, 5000, 5000, 1, 1, 0, 0xFFFFFF, 1);
    GR_Batch_Flush();
    EXPECT_EQ(g_Render.stats.batches, before);
    g_Render.draw.cullingDisabled = true;
    s->Draw(0, 5000, 5000, 1, 1, 0, 0xFFFFFF, 1);
    GR_Batch_Flush();
    // The same draw with culling off adds exactly one batch, which shows that the unchanged count
    // above came from culling and not from a counter that never moves.
    EXPECT_EQ(g_Render.stats.batches, before + 1);
}

TEST_F(SpriteDrawTest, PartGeneralStretchedAndTiled)
{
    CSprite* s = Make(4, 4, 1, 2, 2);
    Clear();
    s->DrawPart(0, 1, 1, 2, 2, 2, 2, 1, 1, 0xFFFFFF, 1);  // 2 x 2 at (2, 2)
    s->DrawStretched(0, 10, 2, 8, 2, 0xFFFFFF, 1);        // 8 x 2 at (10, 2), origin ignored
    s->DrawGeneral(0, 0, 0, 4, 4, 2, 10, 1, 1, 0, 0x0000FF, 0x0000FF, 0x0000FF, 0x0000FF, 1);
    s->DrawStretched(0, 20, 20, 0, 5, 0xFFFFFF, 1);  // width 0: nothing
    auto p = Frame("part_general_stretched");
    EXPECT_EQ(At(p, 2, 2), kFrameColours[0]);
    EXPECT_EQ(At(p, 3, 3), kFrameColours[0]);
    EXPECT_EQ(At(p, 4, 4), RGBA(0, 0, 0));
    EXPECT_EQ(At(p, 10, 2), kFrameColours[0]);
    EXPECT_EQ(At(p, 17, 3), kFrameColours[0]);
    EXPECT_EQ(At(p, 18, 3), RGBA(0, 0, 0));
    // The last pixel of a 4 x 4 square at (2, 10). Had the origin (2, 2) been subtracted, the
    // square would end at (3, 11) and this pixel would be black.
    EXPECT_EQ(At(p, 5, 13), RGBA(255, 0, 0));
    EXPECT_EQ(At(p, 21, 21), RGBA(0, 0, 0));

    // Tiled across the view horizontally from x = 1: every 4th column starts a tile.
    g_Render.view.bounds[0] = 0;
    // The bounds are set to the whole target so that the tiling has to fill every column from 0 to
    // W - 1.
    g_Render.view.bounds[1] = 0;
    g_Render.view.bounds[2] = W;
    g_Render.view.bounds[3] = H;
    Clear();
    CSprite* stripe = Make(4, 1, 1);
    stripe->m_bitmaps[0].At(0, 0) = RGBA(0, 255, 0);
    // The pixel was changed after Make had built the frame, so the texture and then its page
    // entries are made again; the draw reads those, not the bitmap.
    stripe->InitTextures();
    stripe->InitTPEs();
    stripe->DrawTiled(0, 1, 5, 1, 1, true, false, 0, 0, 0, 0, 0xFFFFFF, 1);
    p = Frame("tiled");
    // Column 0 must be red: it is the last pixel of a tile starting at x = -3, so tiling also runs
    // left of the given x.
    for (int x = 0; x < W; ++x) EXPECT_EQ(At(p, x, 5), (x % 4 == 1) ? RGBA(0, 255, 0) : RGBA(255, 0, 0)) << x;
    EXPECT_EQ(At(p, 5, 6), RGBA(0, 0, 0));
}

TEST_F(SpriteDrawTest, NineSliceRefusalsAndErrorLines)
{
    ErrorCapture errors;
    CSprite* s = Make(4, 4, 1);
    s->m_name = "spr_test";
    s->m_textures[0] = -1;
    s->m_ownedEntries[0].texturePage = -1;  // its page cannot be had
    s->Draw(0, 4, 4, 1, 1, 0, 0xFFFFFF, 1);
    s->DrawSimple(0, 4, 4);
    s->DrawPart(0, 0, 0, 4, 4, 4, 4, 1, 1, 0xFFFFFF, 1);
    // The searches only ask that each line occurs somewhere in the captured text, not in which
    // order.
    EXPECT_NE(errors.Text().find("Error attempting to draw sprite spr_test\n"), std::string::npos) << errors.Text();
    EXPECT_NE(errors.Text().find("Error attempting to draw sprite (7) spr_test\n"), std::string::npos);
    EXPECT_NE(errors.Text().find("Error attempting to draw sprite (12) spr_test\n"), std::string::npos);

    auto nine = std::make_unique<CNineSliceData>();
    nine->enabled = true;
    s->SetNineSlice(std::move(nine));
    g_ErrorSuppress = true;
    // The failed draws above may have set the flag, so it is cleared before it serves as the only
    // sign of a refusal.
    g_ErrorFlag = false;
    // Out of view the general draw neither draws nor reports; in view it is refused.
    s->DrawGeneral(0, 0, 0, 4, 4, 5000, 5000, 1, 1, 0, 0, 0, 0, 0, 1);
    EXPECT_FALSE(g_ErrorFlag);
    s->DrawGeneral(0, 0, 0, 4, 4, 4, 4, 1, 1, 0, 0, 0, 0, 0, 1);
    EXPECT_TRUE(g_ErrorFlag);
    g_ErrorFlag = false;
    // TearDown does not reset these two globals, so the test does it itself.
    g_ErrorSuppress = false;
}

// Frames packed by the writer, trimmed to their visible pixels, loaded from
// the file and drawn where they stood in the frame.
TEST_F(SpriteDrawTest, PackedFramesKeepTheirPlaceInTheFrame)
{
    PackGame g;
    std::vector<PackFrameImage> frames(2);
    for (int f = 0; f < 2; ++f) {
        frames[f] = PackFrameImage{8, 8, std::vector<uint32_t>(64, 0)};
        // Frame 0 gets a 3 x 2 block at columns 4..6 and frame 1 the same block at 3..5, both in
        // rows 5..6. The trimmed entries, box and masks below follow from this.
        for (int y = 5; y < 7; ++y)
            for (int x = 4 - f; x < 7 - f; ++x) frames[f].pixels[size_t(y) * 8 + x] = kFrameColours[f];
    }
    g.sprites.push_back(Pack_SpriteFromFrames(g, "spr_packed", frames, 0, 0));
    ASSERT_EQ(g.texturePageEntries.size(), 2u);
    EXPECT_EQ(g.texturePageEntries[0].targetX, 4);
    EXPECT_EQ(g.texturePageEntries[0].targetY, 5);
    EXPECT_EQ(g.texturePageEntries[0].sourceWidth, 3);
    EXPECT_EQ(g.texturePageEntries[0].boundingWidth, 8);
    EXPECT_EQ(g.texturePages.size(), 1u);
    std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;

    LoaderFixture::UnloadGame();
    Form_ResetChunkLoaders();
    // The readers are registered after the reset and before the chunks are loaded, so that loading
    // finds them.
    GR_Texture_RegisterChunkReaders();
    Sprite_RegisterChunkLoader();
    ASSERT_TRUE(Code_Load(file.data(), uint32_t(file.size())) && LoadGameChunks(file.data(), uint32_t(file.size())));
    CSprite* s = Sprite_Data(Sprite_Find("spr_packed"));
    ASSERT_NE(s, nullptr);
    // The box spans both frames: left 3 comes from frame 1, right 6 from frame 0.
    EXPECT_EQ(s->m_bboxLeft, 3);
    EXPECT_EQ(s->m_bboxRight, 6);
    EXPECT_TRUE(s->TestMaskBit(3, 5, s->GetMaskData(1)));
    // Each frame has its own mask: column 3 is set in frame 1 only.
    EXPECT_FALSE(s->TestMaskBit(3, 5, s->GetMaskData(0)));
    // Frame pixels read back from the page, in place in the whole frame.
    const std::unique_ptr<SpriteBitmap> bitmap = s->GenerateBitmapDataForFrame(0);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 8);
    EXPECT_EQ(bitmap->height, 8);
    EXPECT_EQ(bitmap->At(4, 5), kFrameColours[0]);
    EXPECT_EQ(bitmap->At(6, 6), kFrameColours[0]);
    // The trimmed margin comes back as zero pixels.
    EXPECT_EQ(bitmap->At(3, 5), 0u);
    EXPECT_EQ(bitmap->At(7, 6), 0u);
    // The automatic box from those pixels; the bitmaps made for it go again.
    s->m_bboxLeft = s->m_bboxTop = 0;
    // Left and top were zeroed first, so finding 3 and 5 again proves the box was computed anew.
    s->UpdateBBox();
    EXPECT_EQ(s->m_bboxLeft, 3);
    EXPECT_EQ(s->m_bboxTop, 5);
    EXPECT_EQ(s->m_bboxBottom, 6);
    EXPECT_TRUE(s->m_bitmaps.empty());
    Clear();
    s->Draw(0, 2, 2, 1, 1, 0, 0xFFFFFF, 1);
    s->Draw(1, 12, 2, 1, 1, 0, 0xFFFFFF, 1);
    const auto p = Frame("packed_frames");
    EXPECT_EQ(At(p, 5, 6), RGBA(0, 0, 0));
    // Drawn at (2, 2), the block of frame 0 starts at (2 + 4, 2 + 5) = (6, 7) and ends at column
    // 8.
    EXPECT_EQ(At(p, 6, 7), kFrameColours[0]);
    EXPECT_EQ(At(p, 8, 8), kFrameColours[0]);
    EXPECT_EQ(At(p, 9, 8), RGBA(0, 0, 0));
    // Frame 1 starts at 12 + 3 = 15 and ends at column 17.
    EXPECT_EQ(At(p, 15, 7), kFrameColours[1]);
    EXPECT_EQ(At(p, 18, 7), RGBA(0, 0, 0));
    Sprite_Init();
    LoaderFixture::UnloadGame();
    Form_ResetChunkLoaders();
}

}  // namespace
