// Background elements as the player sees them: a room run by the runner on
// the off-screen driver, the elements made and edited through the built-in
// table, and the frame read back after a step. Position at the layer's
// offset, tiling on one axis or both, scale, stretch over the room,
// visibility, the frame the image index picks, and the blend and alpha.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_FreeTextures.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Render_State.h"
#include "rooms/Layer.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "ScreenPixel.h"

namespace {

using namespace runnerroom;
using testval::Num;

constexpr uint32_t kBackdropRed = 0xFF0000FFu;    // red in the low byte, opaque
constexpr uint32_t kBackdropGreen = 0xFF00FF00u;
constexpr uint32_t kBackdropWhite = 0xFFFFFFFFu;

struct BackdropDraw : RunnerRoomGameTest {
    BackdropDraw() { projectName = "Backdrop"; }
    int32_t layer = -1;

    void SetUp() override
    {
        // Tests that draw without the runner may leave texture entries
        // behind; the runner's start makes a fresh render record and would
        // drop them unfreed.
        if (g_Render.textures.count > 0) GR_Texture_FreeAll();
        RunnerRoomGameTest::SetUp();
        if (HasFatalFailure()) return;
        for (int32_t i = 0; i < 2; ++i) Run_Step();  // the application surface is made
        layer = static_cast<int32_t>(Real("layer_create", {Num(100), testval::Str("Backdrop")}));
    }
    static double Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = r.val;
        RValue_Release(&r);
        return v;
    }
    // A sprite of w x h pixels, one frame per colour, origin at its centre
    // (a background draws it from its corner all the same).
    static int32_t Sprite(int32_t w, int32_t h, std::vector<uint32_t> colours)
    {
        std::vector<SpriteBitmap> frames;
        for (uint32_t c : colours) frames.emplace_back(w, h, c);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), w / 2, h / 2);
        return Sprite_Add(s);
    }
    // A still background of the sprite on the layer.
    double Background(int32_t sprite)
    {
        const double id = Real("layer_background_create", {Num(layer), Num(sprite)});
        Real("layer_background_speed", {Num(id), Num(0)});
        return id;
    }
    // The frame's pixel as 0xBBGGRR.
    static uint32_t At(int32_t x, int32_t y)
    {
        return ScreenPixelAt(x, y);
    }
    struct Spot {
        int32_t x, y;
        uint32_t colour;
    };
    static void Expect(const std::vector<Spot>& spots, const char* what)
    {
        for (const Spot& s : spots)
            EXPECT_EQ(At(s.x, s.y), s.colour) << what << " at " << s.x << ", " << s.y << std::hex << " got 0x"
                                              << At(s.x, s.y);
    }
};

TEST_F(BackdropDraw, PlacedAtTheLayerOffsetTiledOnTheAxesAsked)
{
    const int32_t red = Sprite(8, 4, {kBackdropRed});
    const double id = Background(red);
    Real("layer_x", {Num(layer), Num(10)});
    Real("layer_y", {Num(layer), Num(20)});
    Run_Step();
    Expect({{10, 20, 0x0000FF}, {17, 23, 0x0000FF}, {9, 20, kRoomColour}, {18, 20, kRoomColour},
            {10, 24, kRoomColour}, {10, 19, kRoomColour}},
           "untiled");

    Real("layer_background_htiled", {Num(id), Num(1)});
    Run_Step();
    Expect({{0, 20, 0x0000FF}, {2, 23, 0x0000FF}, {300, 21, 0x0000FF}, {319, 23, 0x0000FF}, {40, 24, kRoomColour},
            {40, 19, kRoomColour}},
           "tiled across");

    Real("layer_background_htiled", {Num(id), Num(0)});
    Real("layer_background_vtiled", {Num(id), Num(1)});
    Run_Step();
    Expect({{10, 0, 0x0000FF}, {17, 239, 0x0000FF}, {9, 100, kRoomColour}, {18, 100, kRoomColour}}, "tiled down");

    Real("layer_background_visible", {Num(id), Num(0)});
    Run_Step();
    Expect({{10, 20, kRoomColour}, {17, 100, kRoomColour}}, "hidden");
}

TEST_F(BackdropDraw, ScaledAndStretchedOverTheRoom)
{
    const int32_t green = Sprite(8, 4, {kBackdropGreen});
    const double id = Background(green);
    Real("layer_background_xscale", {Num(id), Num(2)});
    Real("layer_background_yscale", {Num(id), Num(3)});
    Run_Step();
    Expect({{0, 0, 0x00FF00}, {15, 11, 0x00FF00}, {16, 0, kRoomColour}, {0, 12, kRoomColour}}, "scaled");

    // Stretched: the sprite covers the room whatever the scales say.
    Real("layer_background_stretch", {Num(id), Num(1)});
    Run_Step();
    Expect({{0, 0, 0x00FF00}, {160, 120, 0x00FF00}, {319, 239, 0x00FF00}}, "stretched");
}

TEST_F(BackdropDraw, IndexPicksTheFrameBlendAndAlphaTintIt)
{
    const int32_t sprite = Sprite(4, 4, {kBackdropWhite, kBackdropGreen, kBackdropRed});
    const double id = Background(sprite);
    Run_Step();
    Expect({{1, 1, 0xFFFFFF}}, "frame 0");
    Real("layer_background_index", {Num(id), Num(2.75)});
    Run_Step();
    Expect({{1, 1, 0x0000FF}}, "frame 2 of 2.75");
    Real("layer_background_index", {Num(id), Num(4)});  // 4 mod 3
    Run_Step();
    Expect({{1, 1, 0x00FF00}}, "frame 1 of 4");

    Real("layer_background_index", {Num(id), Num(0)});
    Real("layer_background_blend", {Num(id), Num(0x00FFFF)});  // yellow
    Run_Step();
    Expect({{1, 1, 0x00FFFF}, {5, 5, kRoomColour}}, "blended");
    Real("layer_background_alpha", {Num(id), Num(0)});
    Run_Step();
    Expect({{1, 1, kRoomColour}}, "transparent");
}

}  // namespace

namespace {

// The room update moves the index by the speed (frames per second unless the
// speed type says per step) and wraps it into the sprite's frames.
TEST_F(BackdropDraw, TheStepAnimatesTheIndexAndWrapsIt)
{
    const int32_t sprite = Sprite(4, 4, {kBackdropWhite, kBackdropGreen, kBackdropRed});
    const double id = Background(sprite);
    ASSERT_GT(g_RunRoom->m_speed, 0);
    const double perStep = 30.0 / g_RunRoom->m_speed;
    Real("layer_background_speed", {Num(id), Num(30)});
    Real("layer_background_index", {Num(id), Num(2.5)});
    Run_Step();
    const double once = 2.5 + perStep;
    EXPECT_FLOAT_EQ(Real("layer_background_get_index", {Num(id)}), once >= 3 ? once - 3 : once);
    Real("layer_background_index", {Num(id), Num(1)});
    Run_Step();
    Expect({{1, 1, 0x00FF00}}, "frame 1 drawn after the step");
}

// Mirrored tiles still cover the whole row; a mirrored untiled image lies
// to the left of the offset.
TEST_F(BackdropDraw, MirroredScalesTileAndPlace)
{
    const int32_t red = Sprite(8, 4, {kBackdropRed});
    const double id = Background(red);
    Real("layer_x", {Num(layer), Num(40)});
    Real("layer_background_xscale", {Num(id), Num(-1)});
    Run_Step();
    Expect({{32, 0, 0x0000FF}, {39, 3, 0x0000FF}, {40, 0, kRoomColour}, {31, 0, kRoomColour}}, "mirrored");
    Real("layer_background_htiled", {Num(id), Num(1)});
    Run_Step();
    Expect({{0, 0, 0x0000FF}, {45, 2, 0x0000FF}, {319, 3, 0x0000FF}, {100, 4, kRoomColour}}, "mirrored and tiled");
}

}  // namespace
