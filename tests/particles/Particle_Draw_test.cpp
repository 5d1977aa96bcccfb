// Particle systems drawn under the offscreen driver and read back: the draw
// order, global against local space under a moving element, runs of additive
// particles with the blend put back, sprite frames as particle images, a
// shape without a texture, and a star field from a packer-written asset
// drifting down over frames. Frames are written under frames/ to look at.
#include "particles/Particle_Draw.h"
#include "data/Form.h"
#include "../graphics/GraphicsTestEnv.h"
#include "ParticleDrawTest.h"
#include "ParticleGame.h"
#include "particles/Function_Particle.h"
#include "render/Graphics_EmbeddedImages.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"

namespace {

using particletest::kBlack;

class ParticleDrawTest : public particletest::DrawTest {
protected:
    ParticleDrawTest() : DrawTest(7) {}
    // A type of the opaque square shape, `pixels` wide, that stays put.
    static int32_t Square(float pixels)
    {
        const int32_t t = ParticleType_Create();
        ParticleType_SetShape(t, 2);
        ParticleType_SetSize(t, pixels / 64.0f / 0.9f, pixels / 64.0f / 0.9f, 0, 0);
        return t;
    }
    std::vector<uint32_t> Frame(const char* name)
    {
        std::vector<uint32_t> p = Read(target);
        SaveFramePNG(name, p, W, H);
        return p;
    }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * W + x]; }
};

TEST_F(ParticleDrawTest, DrawOrderOldToNewOrNewToOld)
{
    const int32_t t = Square(8);
    const int32_t ps = ParticleSystem_NewInstance(false);
    ParticleSystem_CreateParticlesColour(ps, 16, 16, t, 0x0000FF, 1);  // red, older
    ParticleSystem_CreateParticlesColour(ps, 16, 16, t, 0x00FF00, 1);  // green, newer
    ParticleSystem_Draw(ps, 0xFFFFFF, 1);
    EXPECT_EQ(At(Frame("order_old_to_new"), 16, 16), RGBA(0, 255, 0));
    GR_Clear(kBlack, 1.0f, 3);
    ParticleSystem_SetDrawOrder(ps, false);
    ParticleSystem_Draw(ps, 0xFFFFFF, 1);
    const auto p = Frame("order_new_to_old");
    EXPECT_EQ(At(p, 16, 16), RGBA(255, 0, 0));
    EXPECT_EQ(At(p, 2, 2), kBlack);
    // The system's and the caller's colours and alphas multiply in.
    GR_Clear(kBlack, 1.0f, 3);
    ParticleSystem_SetColour(ps, 0x00FFFF, 1);  // red and green kept
    ParticleSystem_Draw(ps, 0x0000FF, 0.5f);    // red kept, half strength
    const uint32_t c = At(Frame("order_tinted"), 16, 16);
    EXPECT_NEAR(static_cast<int>(c & 0xFF), 127, 2);
    EXPECT_EQ(c & 0xFFFF00, 0u);
}

TEST_F(ParticleDrawTest, GlobalParticlesStayWhereTheyWereEmittedLocalOnesMoveWithTheElement)
{
    const int32_t t = Square(4);
    float moved[16];
    Matrix_Identity(moved);
    moved[12] = 10;  // the element at x 10 when they were emitted
    int32_t systems[2];
    for (int32_t k = 0; k < 2; ++k) {
        systems[k] = ParticleSystem_NewInstance(false);
        ParticleSystem_SetGlobalSpace(systems[k], k == 0);
        ParticleSystem_SetMatrix(systems[k], moved);
        const int32_t e = ParticleEmitter_Create(systems[k]);
        const float y = k == 0 ? 8.0f : 20.0f;
        ParticleEmitter_SetRegion(systems[k], e, 4, 4, y, y, 0, 0);
        ParticleEmitter_EmitStream(systems[k], e, t, 1);
    }
    // The element went back to x 0 before the draw.
    for (int32_t id : systems) ParticleSystem_DrawElement(id, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    auto p = Frame("space_element_at_0");
    EXPECT_EQ(At(p, 14, 8), RGBA(255, 255, 255));  // global: where it was emitted
    EXPECT_EQ(At(p, 4, 8), kBlack);
    EXPECT_EQ(At(p, 4, 20), RGBA(255, 255, 255));  // local: with the element
    EXPECT_EQ(At(p, 14, 20), kBlack);
    // The element moves right by 10: only the local particle follows.
    GR_Clear(kBlack, 1.0f, 3);
    for (int32_t id : systems) ParticleSystem_DrawElement(id, 10, 0, 1, 1, 0, 0xFFFFFF, 1);
    p = Frame("space_element_at_10");
    EXPECT_EQ(At(p, 14, 8), RGBA(255, 255, 255));
    EXPECT_EQ(At(p, 14, 20), RGBA(255, 255, 255));
    EXPECT_EQ(At(p, 4, 20), kBlack);
    // Without automatic drawing the element draws nothing.
    GR_Clear(kBlack, 1.0f, 3);
    ParticleSystem_SetAutoDraw(systems[1], false);
    ParticleSystem_DrawElement(systems[1], 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    EXPECT_EQ(At(Frame("space_no_auto_draw"), 4, 20), kBlack);
}

TEST_F(ParticleDrawTest, AdditiveRunsSwitchTheBlendOnAndOff)
{
    const int32_t normal = Square(6), additive = Square(6);
    ParticleType_SetBlend(additive, true);
    const int32_t ps = ParticleSystem_NewInstance(false);
    // normal green, additive red over it, then normal blue elsewhere.
    ParticleSystem_CreateParticlesColour(ps, 8, 8, normal, 0x008000, 1);
    ParticleSystem_CreateParticlesColour(ps, 8, 8, additive, 0x000080, 1);
    ParticleSystem_CreateParticlesColour(ps, 24, 8, additive, 0x000080, 1);
    ParticleSystem_CreateParticlesColour(ps, 24, 8, normal, 0xFF0000, 1);
    const uint32_t src = g_RenderStateManager.GetRenderState(6), dest = g_RenderStateManager.GetRenderState(7);
    ParticleSystem_Draw(ps, 0xFFFFFF, 1);
    const auto p = Frame("additive_runs");
    const uint32_t mixed = At(p, 8, 8);
    EXPECT_NEAR(static_cast<int>(mixed & 0xFF), 128, 2);
    EXPECT_NEAR(static_cast<int>((mixed >> 8) & 0xFF), 128, 2);
    EXPECT_EQ(At(p, 24, 8), RGBA(0, 0, 255));  // drawn normally over the red
    EXPECT_EQ(g_RenderStateManager.GetRenderState(6), src);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(7), dest);
}

TEST_F(ParticleDrawTest, SpriteFramesAndShapesWithoutAnImage)
{
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(4, 4, RGBA(255, 0, 0));
    frames.emplace_back(4, 4, RGBA(0, 255, 0));
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 2, 2);
    const int32_t index = Sprite_Add(sprite);
    const int32_t t = ParticleType_Create();
    ParticleType_SetSprite(t, index, true, false, false);
    const int32_t ps = ParticleSystem_NewInstance(false);
    ParticleSystem_CreateParticles(ps, 8, 8, t, 1);
    ParticleSystem_Draw(ps, 0xFFFFFF, 1);
    EXPECT_EQ(At(Frame("sprite_frame_0"), 8, 8), RGBA(255, 0, 0));
    ParticleSystem_Update(ps, 16666);  // animated: one frame a step
    GR_Clear(kBlack, 1.0f, 3);
    ParticleSystem_Draw(ps, 0xFFFFFF, 1);
    EXPECT_EQ(At(Frame("sprite_frame_1"), 8, 8), RGBA(0, 255, 0));

    // A shape outside the 14 ends the emitter's drawing; a shape whose
    // texture could not be made is skipped.
    GR_Clear(kBlack, 1.0f, 3);
    const int32_t bad = Square(6);
    ParticleType_SetShape(bad, 20);
    const int32_t other = ParticleSystem_NewInstance(false);
    ParticleSystem_CreateParticles(other, 8, 8, bad, 1);
    ParticleSystem_CreateParticles(other, 24, 24, Square(6), 1);
    ParticleSystem_Draw(other, 0xFFFFFF, 1);
    const auto p = Frame("bad_shape");
    EXPECT_EQ(At(p, 8, 8), kBlack);
    EXPECT_EQ(At(p, 24, 24), kBlack);
    Particle_FreeShapeTextures();
    EXPECT_FALSE(Particle_ShapeDrawable(2));
    ParticleSystem_Draw(ps, 0xFFFFFF, 1);
    ParticleType_SetShape(bad, 2);
    ParticleSystem_Draw(other, 0xFFFFFF, 1);
    EXPECT_EQ(At(Frame("no_texture"), 24, 24), kBlack);
}

// With the corner-id switch on, a shape's quad carries the corner numbers in
// bit 0 of red and blue, as every other textured quad does: a black square
// reads back 1 in those channels towards its corners.
TEST_F(ParticleDrawTest, ShapeQuadsCarryCornerIds)
{
    const int32_t t = ParticleType_Create();
    ParticleType_SetShape(t, 2);
    ParticleType_SetSize(t, 0.4f, 0.4f, 0, 0);  // 25.6 pixels across, centred
    const int32_t ps = ParticleSystem_NewInstance(false);
    ParticleSystem_CreateParticlesColour(ps, 16, 16, t, 0x000000, 1);
    g_Render.draw.cornerId = true;
    ParticleSystem_Draw(ps, 0xFFFFFF, 1);
    g_Render.draw.cornerId = false;
    const auto p = Frame("corner_ids");
    EXPECT_EQ(At(p, 6, 6), RGBA(0, 0, 0));    // top-left: 0
    EXPECT_EQ(At(p, 26, 6), RGBA(1, 0, 0));   // top-right: red
    EXPECT_EQ(At(p, 26, 25), RGBA(0, 0, 1));  // bottom-right: blue
    EXPECT_EQ(At(p, 6, 26), RGBA(1, 0, 1));   // bottom-left: both
    // Off, the square is plain black.
    GR_Clear(RGBA(0, 255, 0), 1.0f, 3);
    ParticleSystem_Draw(ps, 0xFFFFFF, 1);
    EXPECT_EQ(At(Frame("corner_ids_off"), 26, 6), kBlack);
}

TEST_F(ParticleDrawTest, AStarFieldFromAPackedAssetDriftsDown)
{
    ASSERT_TRUE(parttest::LoadParticleGame(parttest::StarGame()));
    const int32_t ps = ParticleSystem_CreateFromAsset(0, false);
    ASSERT_GE(ps, 0);
    ParticleSystem_SetPosition(ps, 16, 0);
    // The lowest lit row after n updates: the oldest star, one pixel a step.
    auto lowest = [&](int32_t updates, const char* name) {
        for (int32_t k = 0; k < updates; ++k) ParticleSystem_UpdateAll(16666);
        GR_Clear(kBlack, 1.0f, 3);
        ParticleSystem_Draw(ps, 0xFFFFFF, 1);
        const auto p = Frame(name);
        int32_t row = -1;
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x)
                if (At(p, x, y) != kBlack) row = y;
        return row;
    };
    const int32_t a = lowest(5, "stars_5"), b = lowest(5, "stars_10"), c = lowest(10, "stars_20");
    EXPECT_GE(a, 5);
    EXPECT_NEAR(b - a, 5, 1);
    EXPECT_NEAR(c - b, 10, 1);
    EXPECT_EQ(ParticleSystem_CountParticles(ps), 20);
    Object_FreeTable();
    RunnerUnloadGame();
    Form_ResetChunkLoaders();
}

}  // namespace

namespace {

// Appends an "EMBI" chunk of images with the names; image k's page entry has
// a source width of 10 (k + 1), to tell them apart.
void AppendEmbeddedImages(std::vector<uint8_t>& file, const std::vector<std::string>& names)
{
    const uint32_t bodyAt = static_cast<uint32_t>(file.size()) + 8;
    const uint32_t count = static_cast<uint32_t>(names.size());
    std::vector<uint8_t> body(8 + 8 * count, 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&body[at], &v, 4); };
    put(0, 1);
    put(4, count);
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t size = static_cast<uint32_t>(names[k].size());  // a text is led by its length
        body.insert(body.end(), reinterpret_cast<const uint8_t*>(&size), reinterpret_cast<const uint8_t*>(&size) + 4);
        put(8 + 8 * k, bodyAt + static_cast<uint32_t>(body.size()));
        body.insert(body.end(), names[k].begin(), names[k].end());
        body.push_back(0);
        put(12 + 8 * k, bodyAt + static_cast<uint32_t>(body.size()));
        const size_t entry = body.size();
        body.resize(entry + 22, 0);
        const int16_t width = static_cast<int16_t>(10 * (k + 1));
        std::memcpy(&body[entry + 4], &width, 2);
    }
    file.insert(file.end(), {'E', 'M', 'B', 'I'});
    const uint32_t length = static_cast<uint32_t>(body.size());
    file.insert(file.end(), reinterpret_cast<const uint8_t*>(&length), reinterpret_cast<const uint8_t*>(&length) + 4);
    file.insert(file.end(), body.begin(), body.end());
    const uint32_t formLength = static_cast<uint32_t>(file.size()) - 8;
    std::memcpy(&file[4], &formLength, 4);
}

TEST(ParticleShapes, AnEmbeddedImageWhoseNameHoldsTheShapesNameReplacesIt)
{
    std::vector<uint8_t> file;
    ASSERT_TRUE(Pack_WriteDataFile(parttest::StarGame(), file));
    AppendEmbeddedImages(file, {"glow", "big_pt_shape_star_2", "pt_shape_star", "pt_shape_snow"});
    RunnerUnloadGame();
    Form_ResetChunkLoaders();
    Form_RegisterChunkLoader("EMBI", EmbeddedImage_LoadChunk);
    ASSERT_TRUE(Code_Load(file.data(), static_cast<uint32_t>(file.size())) &&
                LoadGameChunks(file.data(), static_cast<uint32_t>(file.size())));
    Particle_LoadShapeTextures();
    ASSERT_NE(Particle_ShapeImage(4), nullptr);
    EXPECT_EQ(Particle_ShapeImage(4)->sourceWidth, 20);  // the first whose name holds it
    EXPECT_EQ(Particle_ShapeImage(13)->sourceWidth, 40);
    EXPECT_EQ(Particle_ShapeImage(0), nullptr);
    EXPECT_EQ(Particle_ShapeImage(14), nullptr);
    EXPECT_TRUE(Particle_ShapeDrawable(4));
    Particle_FreeShapeTextures();
    EXPECT_EQ(Particle_ShapeImage(4), nullptr);
    RunnerUnloadGame();
    Form_ResetChunkLoaders();
}

}  // namespace
