// Particle and debug drawing through the hooks the runner fills, drawn under
// the offscreen driver and read back: the particles' sprite quads in their
// own colour and in one colour scaled and turned, the world's debug shapes in
// Box2D's colours, and a body's outline in the draw colour.
#include "../graphics/GraphicsTestEnv.h"
#include "PhysicsGame.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureDraw.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using namespace phytest;
using objtest::LoadGame;
using objtest::ObjectDef;

struct PhysicsDrawPixels : PhysicsTest {
    // The off-screen target, driven by the renderer tests' own fixture.
    struct Screen final : RenderTest {
        static constexpr int Width = W;
        void TestBody() override {}
        void Up() { SetUp(); }
        void Down() { TearDown(); }
        std::vector<uint32_t> Pixels(const char* name)
        {
            std::vector<uint32_t> p = Read(target);
            SaveFramePNG(name, p, W, H);
            return p;
        }
    };
    static constexpr int W = Screen::Width;
    static constexpr uint32_t kBlack = RGBA(0, 0, 0);
    std::unique_ptr<Screen> screen;

    void SetUp() override
    {
        PhysicsTest::SetUp();
        screen = std::make_unique<Screen>();
        screen->Up();
        Sprite_Init();
        Draw_SetAlpha(1);
    }
    void TearDown() override
    {
        Sprite_Init();
        Draw_SetColour(0);
        screen->Down();
        PhysicsTest::TearDown();
    }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * W + x]; }
    static void Clear() { GR_Clear(kBlack, 1.0f, 3); }
    // A sprite of one white w x h frame with its origin at (xo, yo).
    static int32_t WhiteSprite(int32_t w, int32_t h, int32_t xo, int32_t yo)
    {
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(w, h, 0xFFFFFFFFu);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), xo, yo);
        return Sprite_Add(s);
    }
};

TEST_F(PhysicsDrawPixels, ParticlesShowTheSpriteFrameInTheirColours)
{
    MakeWorld();
    constexpr int32_t w = 4, h = 4, xo = 2, yo = 1;
    const int32_t sprite = WhiteSprite(w, h, xo, yo);
    struct Dot {
        float x, y;
        int32_t colour;
        uint32_t pixel;
    };
    const Dot dots[] = {{8, 8, 0x0000FF, RGBA(255, 0, 0)}, {22, 20, 0xFF0000, RGBA(0, 0, 255)}};
    for (const Dot& d : dots)
        Call("physics_particle_create", {Num(0), Num(d.x), Num(d.y), Num(0), Num(0), Num(d.colour), Num(1), Num(0)});

    // Each particle: the frame's w x h pixels from its position less the origin.
    Clear();
    Call("physics_particle_draw", {Num(0), Num(0), Num(sprite), Num(0)});
    auto p = screen->Pixels("physics_particles");
    for (const Dot& d : dots) {
        const int x0 = int(d.x) - xo, y0 = int(d.y) - yo;
        for (int y = y0 - 1; y <= y0 + h; ++y)
            for (int x = x0 - 1; x <= x0 + w; ++x) {
                const bool inside = x >= x0 && x < x0 + w && y >= y0 && y < y0 + h;
                EXPECT_EQ(At(p, x, y), inside ? d.pixel : kBlack) << x << "," << y;
            }
    }
    // A sprite that does not exist draws nothing.
    Clear();
    Call("physics_particle_draw", {Num(0), Num(0), Num(sprite + 1), Num(0)});
    EXPECT_EQ(At(screen->Pixels("physics_particles_none"), int(dots[0].x), int(dots[0].y)), kBlack);

    // One colour, twice as wide: x from -(xo * 2) over w * 2.
    const int32_t green = 0x00FF00;
    Clear();
    Call("physics_particle_draw_ext", {Num(0), Num(0), Num(sprite), Num(0), Num(2), Num(1), Num(0), Num(green), Num(1)});
    p = screen->Pixels("physics_particles_ext");
    const int px = int(dots[0].x), py = int(dots[0].y);
    for (int x = px - 2 * xo - 1; x <= px - 2 * xo + 2 * w; ++x) {
        const bool inside = x >= px - 2 * xo && x < px - 2 * xo + 2 * w;
        EXPECT_EQ(At(p, x, py), inside ? RGBA(0, 255, 0) : kBlack) << x;
    }
    // A quarter turn counter-clockwise: the corner (cx, cy) goes to (cy, -cx),
    // so the wide quad stands upright, x over [-yo, h - yo), y over (-(2w - 2xo), 2xo].
    Clear();
    Call("physics_particle_draw_ext", {Num(0), Num(0), Num(sprite), Num(0), Num(2), Num(1), Num(90), Num(green), Num(1)});
    p = screen->Pixels("physics_particles_ext_turned");
    for (int y = py - (2 * w - 2 * xo) - 1; y <= py + 2 * xo; ++y) {
        const bool inside = y >= py - (2 * w - 2 * xo) && y < py + 2 * xo;
        EXPECT_EQ(At(p, px - yo + 1, y), inside ? RGBA(0, 255, 0) : kBlack) << y;
    }
    EXPECT_EQ(At(p, px - yo - 1, py), kBlack);
    EXPECT_EQ(At(p, px - yo + h, py), kBlack);
}

TEST_F(PhysicsDrawPixels, DebugDrawingShowsShapesAxesAndOutlines)
{
    ASSERT_TRUE(LoadGame({ObjectDef("obj_box")}));
    MakeWorld();
    // A 9 x 9 pixel box centred on a pixel's centre, awake and dynamic.
    constexpr float cx = 16.5f, cy = 16.5f, half = 4.5f;
    CInstance* a = Create(0, cx, cy);
    Call("physics_fixture_bind", {Num(Box(half, half, 1)), Num(-1)}, a);
    const uint32_t drawColour = 0x123456;
    Draw_SetColour(drawColour);

    // Shapes: filled in Box2D's colour for an awake body, (0.9, 0.7, 0.7),
    // each channel times 256 and truncated, one pixel right and down as every
    // filled shape is drawn; the draw colour comes back.
    const auto byte = [](float f) { return uint32_t(int32_t(f * 256.0f) & 0xFF); };
    const uint32_t awake = RGBA(byte(0.9f), byte(0.7f), byte(0.7f));
    Clear();
    Call("physics_world_draw_debug", {Num(1)});
    auto p = screen->Pixels("physics_debug_shapes");
    for (int x = int(cx - half) - 1; x <= int(cx + half) + 1; ++x) {
        const bool inside = x + 0.5f > cx - half + 1 && x + 0.5f < cx + half + 1;
        EXPECT_EQ(At(p, x, int(cy)), inside ? awake : kBlack) << x;
    }
    EXPECT_EQ(Draw_GetColour(), drawColour);

    // Centre of mass: the x axis red, the y axis blue, 0.4 m long.
    Clear();
    Call("physics_world_draw_debug", {Num(4)});
    p = screen->Pixels("physics_debug_axes");
    const int axis = int(0.4f / 0.1f);
    EXPECT_EQ(At(p, int(cx) + axis / 2, int(cy)), RGBA(255, 0, 0));
    EXPECT_EQ(At(p, int(cx), int(cy) + axis / 2), RGBA(0, 0, 255));
    EXPECT_EQ(At(p, int(cx) + axis + 2, int(cy)), kBlack);
    EXPECT_EQ(At(p, int(cx) - 2, int(cy) - 2), kBlack);

    // The instance's own outline, in the draw colour; the inside stays empty.
    Clear();
    Call("physics_draw_debug", {}, a);
    p = screen->Pixels("physics_debug_outline");
    // The edges lie on pixel borders: the line takes the pixel on either side.
    const uint32_t outline = RGBA(0x56, 0x34, 0x12);
    const auto edge = [&](int x, int y, int dx, int dy) {
        return At(p, x, y) == outline || At(p, x - dx, y - dy) == outline;
    };
    EXPECT_TRUE(edge(int(cx - half), int(cy), 1, 0));
    EXPECT_TRUE(edge(int(cx + half), int(cy), 1, 0));
    EXPECT_TRUE(edge(int(cx), int(cy - half), 0, 1));
    EXPECT_TRUE(edge(int(cx), int(cy + half), 0, 1));
    EXPECT_EQ(At(p, int(cx), int(cy)), kBlack);
    EXPECT_EQ(Draw_GetColour(), drawColour);
}

}  // namespace
