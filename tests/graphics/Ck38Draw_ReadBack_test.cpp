// Shapes and sprite draws through the built-in table onto a surface, read
// back with surface_getpixel_ext: the draw alpha and blend modes each shape
// draws with, the health bar's amounts past both ends, and every sprite draw's
// frame wrap, place about the origin, mirrored scales, alphas outside 0..1,
// colour -1 and a deleted sprite.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "objects/Instance.h"
#include "render/Graphics_Primitive.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"

namespace Ck38Draw {

using testval::Num;

constexpr double kCk38DrawNaN = std::numeric_limits<double>::quiet_NaN();
constexpr uint32_t kCk38DrawBlack = RGBA(0, 0, 0), kCk38DrawWhite = RGBA(255, 255, 255);
constexpr uint32_t kCk38DrawRed = RGBA(255, 0, 0), kCk38DrawGreen = RGBA(0, 255, 0), kCk38DrawBlue = RGBA(0, 0, 255);

struct Ck38DrawCall {
    const char* name;
    std::vector<double> args;
};

struct Ck38DrawPixel {
    int x, y;
    uint32_t colour;
};

class Ck38DrawReadBack : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        Sprite_Init();
        Draw_SetAlpha(1);
        Draw_SetColour(0xFFFFFF);
        Draw_InitCircleTable();
        surface = Val("surface_create", {32, 32});
    }
    void TearDown() override
    {
        Sprite_Init();
        Draw_SetAlpha(1);
        Draw_SetColour(0);
        g_DrawCurrentInstance = nullptr;
        SurfaceBuiltinTest::TearDown();
    }
    void Call(const char* name, const std::vector<double>& a, CInstance* self = nullptr)
    {
        std::vector<RValue> args;
        for (double v : a) args.push_back(Num(v));
        RValue r = CallBuiltin(name, std::move(args), self);
        RValue_Release(&r);
    }
    double Val(const char* name, const std::vector<double>& a)
    {
        std::vector<RValue> args;
        for (double v : a) args.push_back(Num(v));
        RValue r = CallBuiltin(name, std::move(args));
        const double d = RValue_AsReal(&r);
        RValue_Release(&r);
        return d;
    }
    // Runs the calls on the surface cleared to opaque black, then checks the pixels.
    void Expect(const std::string& what, const std::vector<Ck38DrawCall>& calls,
                const std::vector<Ck38DrawPixel>& pixels, CInstance* self = nullptr)
    {
        Call("surface_set_target", {surface});
        Call("draw_clear_alpha", {0, 1});
        for (const Ck38DrawCall& c : calls) Call(c.name, c.args, self);
        Call("surface_reset_target", {});
        for (const Ck38DrawPixel& p : pixels)
            EXPECT_EQ(PackedPixel(surface, p.x, p.y), p.colour) << what << " at " << p.x << "," << p.y;
    }
    double surface = -1;
};

TEST_F(Ck38DrawReadBack, ShapesDrawWithTheDrawAlphaAndBlendMode)
{
    const uint32_t k = kCk38DrawBlack;
    // Alpha 0.5 is the byte 127: 255 * 127 / 255 over black, and the target's
    // alpha 127 * 127 / 255 + 255 * 128 / 255 = 191.
    const uint32_t halfBlue = RGBA(0, 0, 127, 191);
    // The health bar at 60 is 1/5 of the way from the middle colour (red and
    // green merged: 128, 128) to green: 102.4 and 153.4.
    const uint32_t bar60 = RGBA(102, 153, 0);
    struct Case {
        const char* what;
        std::vector<Ck38DrawCall> calls;
        std::vector<Ck38DrawPixel> pixels;
    };
    const Case cases[] = {
        {"rectangle at half alpha",
         {{"draw_set_alpha", {0.5}}, {"draw_set_colour", {0xFF0000}}, {"draw_rectangle", {2, 2, 9, 9, 0}}},
         {{2, 2, halfBlue}, {9, 9, halfBlue}, {10, 9, k}}},
        {"circle and thick line at half alpha",
         {{"draw_set_alpha", {0.5}},
          {"draw_set_colour", {0xFF0000}},
          {"draw_circle", {10, 10, 5, 0}},
          {"draw_line_width", {0, 25, 30, 25, 3}}},
         {{11, 11, halfBlue}, {10, 25, halfBlue}, {10, 22, k}}},
        {"added shapes",
         {{"draw_set_colour", {255}},
          {"draw_rectangle", {0, 0, 9, 9, 0}},
          {"gpu_set_blendmode", {1}},
          {"draw_set_colour", {0xFF00}},
          {"draw_rectangle", {5, 0, 14, 9, 0}},
          {"draw_circle", {5, 5, 3, 0}},
          {"gpu_set_blendmode", {0}}},
         {{2, 2, kCk38DrawRed}, {5, 5, RGBA(255, 255, 0)}, {7, 2, RGBA(255, 255, 0)}, {12, 2, kCk38DrawGreen}}},
        {"subtracted shape",
         {{"gpu_set_blendmode", {3}}, {"draw_rectangle", {0, 0, 9, 9, 0}}, {"gpu_set_blendmode", {0}}},
         {{4, 4, RGBA(0, 0, 0, 0)}, {12, 4, k}}},
        // A width of 0 covers nothing; a negative width the same as its size.
        {"line widths",
         {{"draw_line_width", {2, 2, 20, 2, 0}}, {"draw_line_width", {2, 10, 20, 10, -4}}},
         {{10, 3, k}, {10, 9, kCk38DrawWhite}, {10, 12, kCk38DrawWhite}, {10, 14, k}}},
        {"health bar at 60",
         {{"draw_healthbar", {2, 2, 21, 11, 60, 0xFF0000, 0xFF, 0xFF00, 0, 1, 0}}},
         {{3, 5, bar60}, {13, 5, bar60}, {16, 5, kCk38DrawBlue}}},
        {"health bar past full",
         {{"draw_healthbar", {2, 2, 21, 11, 150, 0xFF0000, 0xFF, 0xFF00, 1, 1, 0}}},
         {{2, 5, kCk38DrawGreen}, {21, 5, kCk38DrawGreen}}},
        {"health bar below empty",
         {{"draw_healthbar", {2, 2, 21, 11, -10, 0xFF0000, 0xFF, 0xFF00, 2, 1, 0}}},
         {{2, 2, kCk38DrawBlue}, {21, 11, kCk38DrawBlue}}},
        {"health bar of no amount",
         {{"draw_healthbar", {2, 2, 21, 11, kCk38DrawNaN, 0xFF0000, 0xFF, 0xFF00, 3, 1, 0}}},
         {{2, 2, kCk38DrawBlue}, {21, 11, kCk38DrawBlue}}},
        {"health bar from the bottom",
         {{"draw_healthbar", {2, 2, 21, 11, 50, 0xFF0000, 0xFF, 0xFF00, 3, 0, 0}}},
         {{5, 4, k}, {5, 8, RGBA(128, 128, 0)}, {5, 11, RGBA(128, 128, 0)}}},
    };
    for (const Case& c : cases) {
        Draw_SetAlpha(1);
        Draw_SetColour(0xFFFFFF);
        Expect(c.what, c.calls, c.pixels);
    }
}

class Ck38DrawSprites : public Ck38DrawReadBack {
protected:
    // Three 4 x 4 frames, origin (2, 1): frame 0 red on its left half and
    // green on its right, frame 1 white, frame 2 blue.
    double MakeSprite()
    {
        std::vector<SpriteBitmap> bitmaps;
        SpriteBitmap first(4, 4, kCk38DrawRed);
        for (int y = 0; y < 4; ++y)
            for (int x = 2; x < 4; ++x) first.At(x, y) = kCk38DrawGreen;
        bitmaps.push_back(first);
        bitmaps.emplace_back(4, 4, kCk38DrawWhite);
        bitmaps.emplace_back(4, 4, kCk38DrawBlue);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 2, 1);
        return Sprite_Add(s);
    }
};

TEST_F(Ck38DrawSprites, EveryDrawWrapsItsFrameAndPlacesItAboutTheOrigin)
{
    const double spr = MakeSprite();
    const uint32_t k = kCk38DrawBlack, w = kCk38DrawWhite, r = kCk38DrawRed, g = kCk38DrawGreen;
    auto* inst = new CInstance(0, 0, 1, -1, false);
    inst->m_imageIndex = 2.5f;
    struct Case {
        const char* what;
        Ck38DrawCall call;
        std::vector<Ck38DrawPixel> pixels;
    };
    const Case cases[] = {
        // (10, 10) less the origin: 8..11 across, 9..12 down.
        {"draw_sprite",
         {"draw_sprite", {spr, 0, 10, 10}},
         {{8, 9, r}, {11, 12, g}, {7, 9, k}, {12, 9, k}, {8, 8, k}, {8, 13, k}}},
        {"draw_sprite of frame -2", {"draw_sprite", {spr, -2, 10, 10}}, {{8, 9, w}, {11, 12, w}}},
        {"draw_sprite of frame 5", {"draw_sprite", {spr, 5, 10, 10}}, {{8, 9, kCk38DrawBlue}}},
        {"draw_sprite of no frame number", {"draw_sprite", {spr, kCk38DrawNaN, 10, 10}}, {{8, 9, r}, {11, 9, g}}},
        {"draw_sprite of the instance's frame", {"draw_sprite", {spr, -1, 10, 10}}, {{8, 9, kCk38DrawBlue}}},
        {"draw_sprite_ext mirrored across",
         {"draw_sprite_ext", {spr, 0, 10, 10, -1, 1, 0, -1, 1}},
         {{8, 9, g}, {11, 9, r}, {7, 9, k}, {12, 9, k}}},
        // Mirrored down about the origin's row: 7..10.
        {"draw_sprite_ext mirrored down",
         {"draw_sprite_ext", {spr, 0, 10, 10, 1, -1, 0, -1, 1}},
         {{8, 7, r}, {11, 10, g}, {8, 6, k}, {8, 11, k}}},
        {"draw_sprite_ext of scale 0", {"draw_sprite_ext", {spr, 1, 10, 10, 0, 1, 0, -1, 1}}, {{8, 9, k}, {10, 10, k}}},
        {"draw_sprite_ext of frame -4 at alpha 2",
         {"draw_sprite_ext", {spr, -4, 10, 10, 1, 1, 0, -1, 2}},
         {{8, 9, kCk38DrawBlue}}},
        {"draw_sprite_ext at alpha -1", {"draw_sprite_ext", {spr, 1, 10, 10, 1, 1, 0, -1, -1}}, {{8, 9, k}}},
        {"draw_sprite_ext at no alpha", {"draw_sprite_ext", {spr, 1, 10, 10, 1, 1, 0, -1, kCk38DrawNaN}}, {{8, 9, k}}},
        // The parts take no origin: the part's corner is at (x, y).
        {"draw_sprite_part of frame -2 (white)",
         {"draw_sprite_part", {spr, -2, 1, 1, 2, 2, 4, 4}},
         {{4, 4, w}, {5, 5, w}, {6, 4, k}, {4, 6, k}, {3, 4, k}}},
        {"draw_sprite_part of the instance's frame floored (blue)",
         {"draw_sprite_part", {spr, -1, 0, 0, 4, 4, 4, 4}},
         {{4, 4, kCk38DrawBlue}}},
        {"draw_sprite_part starting before the frame",
         {"draw_sprite_part", {spr, 0, -1, -1, 3, 3, 10, 4}},
         {{10, 4, k}, {11, 5, r}, {12, 6, r}, {13, 6, k}}},
        {"draw_sprite_part_ext mirrored",
         {"draw_sprite_part_ext", {spr, 0, 0, 0, 4, 4, 24, 4, -1, 1, -1, 1}},
         {{20, 4, g}, {23, 4, r}, {24, 4, k}}},
        {"draw_sprite_general turned a quarter",
         {"draw_sprite_general", {spr, 3, 0, 0, 4, 4, 24, 12, 1, 1, 90, -1, -1, -1, -1, 1}},
         {{24, 8, g}, {27, 8, g}, {24, 11, r}, {27, 11, r}, {23, 10, k}, {24, 12, k}}},
        {"draw_sprite_stretched of frame -2",
         {"draw_sprite_stretched", {spr, -2, 4, 4, 8, 4}},
         {{4, 4, w}, {11, 7, w}, {12, 4, k}, {4, 8, k}}},
        // draw_sprite_pos hands -1 on: the last frame.
        {"draw_sprite_pos of frame -1 at alpha 2",
         {"draw_sprite_pos", {spr, -1, 4, 4, 12, 4, 12, 12, 4, 12, 2}},
         {{4, 4, kCk38DrawBlue}, {11, 11, kCk38DrawBlue}, {12, 4, k}}},
        {"draw_sprite_pos at alpha -1", {"draw_sprite_pos", {spr, 0, 4, 4, 12, 4, 12, 12, 4, 12, -1}}, {{4, 4, k}}},
    };
    for (const Case& c : cases) Expect(c.what, {c.call}, c.pixels, inst);

    // A deleted sprite draws nothing in any form.
    Sprite_Delete(static_cast<int32_t>(spr));
    g_ErrorSuppress = true;
    for (const Case& c : cases)
        Expect(std::string("deleted: ") + c.what, {c.call}, {{4, 4, k}, {8, 9, k}, {24, 8, k}}, inst);
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    delete inst;
}

}  // namespace Ck38Draw
