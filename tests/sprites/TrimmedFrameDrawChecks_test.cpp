// A data-file sprite whose frames the packer trimmed to their content, drawn
// through every sprite draw built-in next to a sprite of the same whole
// frames: both must leave the same pixels, with negative and fractional
// scales, rotations, parts that start before or reach past the content,
// frames past the count and negative ones.
#include <string>
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "LoaderFixture.h"
#include "Pack_TexturePlacement.h"
#include "TestValues.h"
#include "objects/Room.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using testval::Num;

// Draws the same two frames from two sprites and compares the pixels. FramePixels is the one
// source of both: SetUp packs its frames into a data file and loads that for the trimmed sprite,
// then copies them into bitmaps for the whole one. Drawn clears the target, calls one built-in and
// reads the target back, so each table row gives two images that must match exactly. The render
// state set at the end of SetUp is shared by both draws and put back in TearDown.
constexpr int kTrimFrame = 8;

// Frame f: a red block from (3 - f, 2) to (6 - f, 6) with a green top-left
// and a blue bottom-right texel, so a mirrored or shifted draw shows.
std::vector<uint32_t> FramePixels(int f)
{
    // Texels left at 0 are the empty border that the packer can trim away.
    std::vector<uint32_t> p(size_t(kTrimFrame) * kTrimFrame, 0);
    for (int y = 2; y <= 6; ++y)
        for (int x = 3 - f; x <= 6 - f; ++x) p[size_t(y) * kTrimFrame + x] = RGBA(255, 0, 0);
    // The corners go in after the red fill, which would overwrite them. For f = 1 the block covers
    // columns 2 to 5, with green at (2, 2) and blue at (5, 6); f above 3 would make the column
    // negative.
    p[size_t(2) * kTrimFrame + 3 - f] = RGBA(0, 255, 0);
    p[size_t(6) * kTrimFrame + 6 - f] = RGBA(0, 0, 255);
    return p;
}

class Check28Draw_TrimmedFrames : public RenderTest {
protected:
    ConsoleCapture capture;
    CRoom room;
    int32_t trimmed = -1, whole = -1;

    void SetUp() override
    {
        RenderTest::SetUp();
        // What an earlier test loaded and registered goes first, so that only the texture and
        // sprite readers registered here see the new file.
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        GR_Texture_RegisterChunkReaders();
        Sprite_RegisterChunkLoader();
        PackGame g;
        std::vector<PackFrameImage> frames;
        for (int f = 0; f < 2; ++f) frames.push_back(PackFrameImage{kTrimFrame, kTrimFrame, FramePixels(f)});
        g.sprites.push_back(Pack_SpriteFromFrames(g, "spr_trimmed", frames, 2, 3));
        // One entry for each frame, though both trim to the same 4 x 5 picture: the frames differ
        // only in where that picture sits.
        ASSERT_EQ(g.texturePageEntries.size(), 2u);
        ASSERT_GT(g.texturePageEntries[0].targetX, 0);  // the packer did trim
        std::vector<uint8_t> file;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        // Kept in a member so that the file's bytes outlive SetUp and are still there while the
        // test draws.
        bytes = std::move(file);
        ASSERT_TRUE(Code_Load(bytes.data(), uint32_t(bytes.size())) &&
                    LoadGameChunks(bytes.data(), uint32_t(bytes.size())));
        if (Function_FindBuiltin("draw_sprite_general") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        trimmed = Sprite_Find("spr_trimmed");
        ASSERT_GE(trimmed, 0);
        std::vector<SpriteBitmap> bitmaps;
        for (int f = 0; f < 2; ++f) {
            SpriteBitmap b(kTrimFrame, kTrimFrame, 0);
            const std::vector<uint32_t> p = FramePixels(f);
            for (int y = 0; y < kTrimFrame; ++y)
                for (int x = 0; x < kTrimFrame; ++x) b.At(x, y) = p[size_t(y) * kTrimFrame + x];
            bitmaps.push_back(std::move(b));
        }
        auto* s = new CSprite();
        // The origin (2, 3) must equal the one given to the packer above, or every draw would
        // differ by the offset.
        s->SetBitmapFrames(std::move(bitmaps), 2, 3);
        whole = Sprite_Add(s);
        // Point sampling: filtering at the content's edge reads the texels
        // beside it, which differ between a packed page and a whole frame.
        GR_RenderState_InstallHooks();
        g_RenderStateManager.InitDefaults();
        GR_ResetRenderState();
        GR_Sampler_SetInterpolationAll(false);
        SetPixelProjection();
        Draw_SetAlpha(1);
        // A negative scale on one axis reverses the winding of a quad, so with culling on a
        // mirrored draw could vanish.
        g_Render.draw.cullingDisabled = true;
        room.m_width = W;
        room.m_height = H;
        g_RunRoom = &room;
    }
    void TearDown() override
    {
        // The global points at this fixture's own member and must not outlive it.
        g_RunRoom = nullptr;
        Sprite_Init();
        LoaderFixture::UnloadGame();
        Form_ResetChunkLoaders();
        g_Render.draw.cullingDisabled = false;
        GR_Sampler_SetInterpolationAll(true);
        RenderTest::TearDown();
    }
    // Puts the sprite before the other arguments, as the built-ins expect. CallBuiltin releases
    // the arguments, so only the result is released here.
    std::vector<uint32_t> Drawn(const char* name, int32_t sprite, const std::vector<double>& rest)
    {
        // Without the clear, the second sprite would be drawn over the first one's pixels and a
        // missing part could go unseen.
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        std::vector<RValue> args{Num(sprite)};
        for (double v : rest) args.push_back(Num(v));
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
        return Read(target);
    }
    std::vector<uint8_t> bytes;
};

TEST_F(Check28Draw_TrimmedFrames, EveryDrawShowsTheFrameAsAWholeFrameDoes)
{
    constexpr double kWhite = 0xFFFFFF;
    // The first argument is the frame; 5, -3 and -7 lie outside the two frames, and both sprites
    // must pick the same one. With the origin at (2, 3), frame 0 drawn at (12, 12) has its corner
    // at (10, 9), so its green texel lands on (13, 11). The part at (4, 3) of size 2 x 3 lies
    // inside the content, while the one at (1, 1) of size 3 x 3 meets it only in column 3, rows 2
    // and 3.
    const struct {
        const char* name;
        std::vector<double> args;  // after the sprite
    } draws[] = {
        {"draw_sprite", {0, 12, 12}},
        {"draw_sprite", {5, 12, 12}},
        {"draw_sprite", {-3, 12, 12}},
        {"draw_sprite_ext", {0, 16, 16, 2, 2, 0, kWhite, 1}},
        {"draw_sprite_ext", {0, 16, 16, -2, 2, 0, kWhite, 1}},
        {"draw_sprite_ext", {1, 16, 16, 2, -3, 0, kWhite, 1}},
        {"draw_sprite_ext", {0, 16.3, 16.3, -1.5, -2.5, 0, kWhite, 1}},
        {"draw_sprite_ext", {0, 16, 16, 2, 2, 90, kWhite, 1}},
        {"draw_sprite_ext", {0, 16, 16, -2, 2, 270, kWhite, 1}},
        {"draw_sprite_ext", {-7, 16, 16, 2, 2, 180, kWhite, 1}},
        {"draw_sprite_stretched", {0, 4.3, 4.3, 24, 20}},
        {"draw_sprite_stretched", {3, 4.3, 4.3, 12, 20}},
        {"draw_sprite_stretched_ext", {0, 4.3, 4.3, 20, 24, kWhite, 1}},
        {"draw_sprite_part", {0, 0, 0, 8, 8, 10, 10}},
        {"draw_sprite_part", {0, 4, 3, 2, 3, 10, 10}},
        {"draw_sprite_part", {1, -4, -4, 20, 20, 10, 10}},
        {"draw_sprite_part", {0, 1, 1, 3, 3, 10, 10}},
        {"draw_sprite_part_ext", {0, 0, 0, 8, 8, 20, 20, -2, -2, kWhite, 1}},
        {"draw_sprite_part_ext", {0, 4, 3, 4, 4, 4, 4, 3, 2, kWhite, 1}},
        {"draw_sprite_general", {0, 0, 0, 8, 8, 16, 16, 2, 2, 0, kWhite, kWhite, kWhite, kWhite, 1}},
        {"draw_sprite_general", {0, 2, 2, 5, 5, 16, 16, -2, 2, 0, kWhite, kWhite, kWhite, kWhite, 1}},
        {"draw_sprite_general", {1, 0, 0, 8, 8, 16, 16, 2, 2, 90, kWhite, kWhite, kWhite, kWhite, 1}},
        {"draw_sprite_general", {0, -3, -3, 30, 30, 16, 16, 2, -2, 180, kWhite, kWhite, kWhite, kWhite, 1}},
        {"draw_sprite_tiled", {0, 3, 5}},
        {"draw_sprite_tiled", {7, -2, 9}},
        {"draw_sprite_tiled_ext", {0, 3, 5, -2, 1, kWhite, 1}},
        {"draw_sprite_tiled_ext", {1, 3.3, 5, 1.5, -2, kWhite, 1}},
    };
    for (const auto& d : draws) {
        std::string what = d.name;
        for (double v : d.args) what += " " + std::to_string(v);
        SCOPED_TRACE(what);
        const std::vector<uint32_t> a = Drawn(d.name, trimmed, d.args);
        const std::vector<uint32_t> b = Drawn(d.name, whole, d.args);
        int lit = 0, differ = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            // Counts pixels of the whole sprite's image that are not black, with alpha masked off.
            // Two blank images would also be equal, so at least one lit pixel is required.
            lit += (b[i] & 0xFFFFFF) != 0;
            // Compares all 32 bits, alpha included, with no tolerance.
            differ += a[i] != b[i];
        }
        EXPECT_GT(lit, 0);
        EXPECT_EQ(differ, 0);
        if (differ) {
            // The row's position in the table numbers the pictures; this works because d is a
            // reference into draws, not a copy.
            SaveFramePNG(("trimmed_" + std::to_string(&d - draws)).c_str(), a, W, H);
            SaveFramePNG(("whole_" + std::to_string(&d - draws)).c_str(), b, W, H);
        }
    }
    // The capture is a member, so this covers errors printed during loading in SetUp as well as
    // those from the draws.
    EXPECT_EQ(std::string(capture.error.Text()), "");
}

}  // namespace
