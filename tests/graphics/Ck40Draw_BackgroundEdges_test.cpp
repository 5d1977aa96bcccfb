// A tiled background element drawn with values at the edges of what the
// layer and background built-ins take (offsets and scales of 1e30, NaN,
// infinities, -0, image indices past the int range): each draw ends, shows
// only the sprite's own frames (or nothing), gives the sprite its origin
// back, and the next ordinary draw covers the view again.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "LayerDrawTest.h"

namespace Ck40Draw {

using namespace drawtest;
using testval::Num;

constexpr uint32_t kBlack = RGBA(0, 0, 0), kGreen = RGBA(0, 255, 0), kBlue = RGBA(0, 0, 255);

TEST_F(LayerDrawTest, Ck40DrawTiledBackgroundAtEdgeValuesStillDrawsItsFrames)
{
    StartGame({});
    room->m_width = room->m_height = 64;
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(8, 8, kGreen);
    frames.emplace_back(8, 8, kBlue);
    auto* s = new CSprite();
    s->SetBitmapFrames(std::move(frames), 3, 2);
    const int32_t sprite = Sprite_Add(s);
    CLayer* layer = Layer_Create(room, 0, "Back");
    const double bg = CallBuiltin("layer_background_create", {Num(layer->m_id), Num(sprite)}).val;
    CallBuiltin("layer_background_htiled", {Num(bg), Num(1)});
    CallBuiltin("layer_background_vtiled", {Num(bg), Num(1)});

    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    // What, whom (layer or element), the value, the value that undoes it.
    const struct {
        const char* fn;
        bool onLayer;
        double value, normal;
    } cases[] = {
        {"layer_x", true, 1e30, 0},   {"layer_x", true, -1e30, 0},   {"layer_x", true, nan, 0},
        {"layer_x", true, inf, 0},    {"layer_x", true, -0.0, 0},    {"layer_y", true, 3e9, 0},
        {"layer_y", true, -inf, 0},   {"layer_y", true, 1e-30, 0},   {"layer_background_xscale", false, 1e30, 1},
        {"layer_background_xscale", false, -1e30, 1}, {"layer_background_xscale", false, nan, 1},
        {"layer_background_xscale", false, -0.0, 1},  {"layer_background_yscale", false, inf, 1},
        {"layer_background_yscale", false, 1e-30, 1}, {"layer_background_index", false, 1e30, 0},
        {"layer_background_index", false, nan, 0},    {"layer_background_index", false, -inf, 0},
        {"layer_background_index", false, 3e9, 0},    {"layer_background_index", false, -3e9, 0},
    };
    for (const auto& c : cases) {
        const std::string what = std::string(c.fn) + " " + std::to_string(c.value);
        const double whom = c.onLayer ? layer->m_id : bg;
        CallBuiltin(c.fn, {Num(whom), Num(c.value)});
        ClearTo(kBlack);
        Room_DrawLayers(View(0, 0));
        for (uint32_t p : Read(target)) {
            ASSERT_TRUE(p == kBlack || p == kGreen || p == kBlue) << what << ": " << std::hex << p;
        }
        EXPECT_EQ(s->m_xOrigin, 3) << what;
        EXPECT_EQ(s->m_yOrigin, 2) << what;

        CallBuiltin(c.fn, {Num(whom), Num(c.normal)});
        ClearTo(kBlack);
        Room_DrawLayers(View(0, 0));
        const auto p = Read(target);
        EXPECT_EQ(std::count(p.begin(), p.end(), kGreen), static_cast<long>(p.size())) << "after " << what;
    }
}

}  // namespace Ck40Draw
