// Background elements seen through views: a tiled background covers a view
// to its edges wherever the camera stands (fractional, negative or far
// positions) at fractional, mirrored and stretched scales, both for a sprite
// on a texture page of the data file and for one with textures of its own;
// a background without a sprite fills only the port of the view being drawn.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Check31LayGame.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace Ck37Lyr {

using check31lay::Check31LayGame;
using testval::Num;
using testval::Str;

constexpr uint32_t kCk37LyrYellow = 0x00FFFFu;

double Ck37Lyr_Call(const char* name, std::vector<RValue> args)
{
    return Check31LayGame::Check31Lay_Call(name, std::move(args));
}

// A red sprite of w x h pixels with textures of its own.
int32_t Ck37Lyr_OwnRedSprite(int32_t w, int32_t h)
{
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(w, h, 0xFF0000FFu);
    auto* s = new CSprite();
    s->SetBitmapFrames(std::move(frames), w / 2, h / 2);
    return Sprite_Add(s);
}

// The room of the two-room game seen through the given views.
struct Ck37LyrViews : Check31LayGame {
    std::vector<PackRoomView> views;
    void AdjustGame(PackGame& g) override
    {
        Check31LayGame::AdjustGame(g);
        g.rooms[0]->flags = 1;
        g.rooms[0]->views = views;
    }
    static PackRoomView View(int32_t x, int32_t w, int32_t h, int32_t portX, int32_t portW, int32_t portH)
    {
        PackRoomView v;
        v.x = x;
        v.y = 0;
        v.width = w;
        v.height = h;
        v.portX = portX;
        v.portY = 0;
        v.portWidth = portW;
        v.portHeight = portH;
        return v;
    }
};

// One view of 160 x 120 shown at twice its size over the whole window.
struct Ck37LyrZoomed : Ck37LyrViews {
    Ck37LyrZoomed() { views = {View(0, 160, 120, 0, 320, 240)}; }
};

// Two views side by side, each on half of the window.
struct Ck37LyrSideBySide : Ck37LyrViews {
    Ck37LyrSideBySide() { views = {View(0, 160, 240, 0, 160, 240), View(100, 160, 240, 160, 160, 240)}; }
};

}  // namespace Ck37Lyr

using namespace Ck37Lyr;

TEST_F(Ck37LyrZoomed, TiledBackgroundsCoverTheViewToItsEdgesWhereverTheCameraStands)
{
    Step(2);
    // Nothing but the background is drawn.
    Ck37Lyr_Call("instance_destroy", {Num(check31lay::kCheck31LayRedId)});
    Ck37Lyr_Call("instance_destroy", {Num(check31lay::kCheck31LayGreenId)});
    const double back = Ck37Lyr_Call("layer_get_id", {Str("Back")});
    const double camera = Ck37Lyr_Call("view_get_camera", {Num(0)});
    const struct {
        double viewX, viewY, xscale, yscale, layerX, layerY;
        bool stretch;
    } cases[] = {
        {0, 0, 1, 1, 0, 0, false},
        {-7.3, 13.6, 1, 1, 0, 0, false},
        {-7.3, 13.6, -1.5, 1, 0, 0, false},
        {500, 400, 1, -0.75, 3.3, -2.2, false},
        {-1000, -1000, 0.5, 0.5, 0.4, 0.7, false},
        {33.5, 21.5, 2.5, 2.5, -11.5, 7.25, false},
        {33, 21, 1, 1, 0, 0, true},
        {33, 21, -1, -1, 5.5, -3.5, true},
    };
    // Sprite 0 of the data file (16 x 16 on a texture page) and a sprite of 8 x 4 with its own texture.
    for (const int32_t sprite : {0, Ck37Lyr_OwnRedSprite(8, 4)}) {
        const double bg = Ck37Lyr_Call("layer_background_create", {Num(back), Num(sprite)});
        Ck37Lyr_Call("layer_background_speed", {Num(bg), Num(0)});
        Ck37Lyr_Call("layer_background_htiled", {Num(bg), Num(1)});
        Ck37Lyr_Call("layer_background_vtiled", {Num(bg), Num(1)});
        for (const auto& c : cases) {
            Ck37Lyr_Call("camera_set_view_pos", {Num(camera), Num(c.viewX), Num(c.viewY)});
            Ck37Lyr_Call("layer_background_xscale", {Num(bg), Num(c.xscale)});
            Ck37Lyr_Call("layer_background_yscale", {Num(bg), Num(c.yscale)});
            Ck37Lyr_Call("layer_background_stretch", {Num(bg), Num(c.stretch)});
            Ck37Lyr_Call("layer_x", {Num(back), Num(c.layerX)});
            Ck37Lyr_Call("layer_y", {Num(back), Num(c.layerY)});
            Step(1);
            // The frame's border and a grid inside it.
            int32_t holes = 0, firstX = -1, firstY = -1;
            for (int32_t y = 0; y < runnerroom::kRoomH; ++y)
                for (int32_t x = 0; x < runnerroom::kRoomW; ++x) {
                    const bool border = x < 3 || x >= runnerroom::kRoomW - 3 || y < 3 || y >= runnerroom::kRoomH - 3;
                    if (!border && (x % 7 != 0 || y % 7 != 0)) continue;
                    if (ScreenPixelAt(x, y) == check31lay::kCheck31LayRed) continue;
                    if (holes++ == 0) firstX = x, firstY = y;
                }
            EXPECT_EQ(holes, 0) << "sprite " << sprite << ", view at " << c.viewX << ", " << c.viewY << ", scales "
                                << c.xscale << ", " << c.yscale << ", layer at " << c.layerX << ", " << c.layerY
                                << (c.stretch ? ", stretched" : "") << ": first hole at " << firstX << ", " << firstY;
        }
        Ck37Lyr_Call("layer_background_destroy", {Num(bg)});
    }
}

// Each view's draw fills its own port: the second view's fill leaves the
// instances the first view drew, and a half-transparent fill shows the room's
// colour through it in both ports.
TEST_F(Ck37LyrSideBySide, ABackgroundWithoutASpriteFillsThePortOfEachView)
{
    Step(2);
    ASSERT_EQ(ScreenPixelAt(48, 48), check31lay::kCheck31LayGreen) << "the first view shows the instances";
    const double bg = Ck37Lyr_Call("layer_background_create", {Str("Back"), Num(-1)});
    Ck37Lyr_Call("layer_background_blend", {Num(bg), Num(kCk37LyrYellow)});
    Step(1);
    EXPECT_EQ(ScreenPixelAt(48, 48), check31lay::kCheck31LayGreen) << "left by the second view's fill";
    EXPECT_EQ(ScreenPixelAt(10, 10), kCk37LyrYellow);
    EXPECT_EQ(ScreenPixelAt(170, 10), kCk37LyrYellow);
    EXPECT_EQ(ScreenPixelAt(319, 239), kCk37LyrYellow);

    Ck37Lyr_Call("layer_background_alpha", {Num(bg), Num(0.5)});
    Step(1);
    // Alpha byte 127 of yellow over the room's colour 0x804020.
    const auto mix = [](uint32_t over, uint32_t under, int shift) {
        const uint32_t o = (over >> shift) & 0xFF, u = (under >> shift) & 0xFF;
        return (o * 127 + u * 128) / 255;
    };
    for (const int32_t x : {10, 170}) {
        const uint32_t p = ScreenPixelAt(x, 10);
        for (const int shift : {0, 8, 16}) {
            const int32_t want = static_cast<int32_t>(mix(kCk37LyrYellow, runnerroom::kRoomColour, shift));
            EXPECT_NEAR(static_cast<int32_t>((p >> shift) & 0xFF), want, 2) << "x " << x << " channel " << shift;
        }
    }
    EXPECT_EQ(ScreenPixelAt(48, 48), check31lay::kCheck31LayGreen);
}
