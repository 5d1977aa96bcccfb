// Background layer elements read back from the target: a sprite of distinct
// texels (its origin ignored) drawn at the layer's offset with scales,
// stretched over the room, tiled along one axis only, blended and faded.
// Every pixel whose centre the drawn frames cover shows the texel their
// geometry maps it to, tinted and faded; every other pixel keeps the clear.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "LayerDrawTest.h"
#include "TexelModel.h"
#include "render/Graphics_Primitive.h"

using namespace drawtest;

namespace {

// Both sides are also the wrap period for tiled axes and the bounds of the inside test in Check.
constexpr int32_t kCheck30TexBackW = 4, kCheck30TexBackH = 4;

// Red steps by 60 per column and green by 70 per row, so all 16 texels differ; the largest values,
// 220 and 240, still fit a byte.
uint32_t Check30TexBackTexel(int32_t u, int32_t v) { return RGBA(40 + 60 * u, 30 + 70 * v, 200); }

// One row of the table. The scales set on the element and the scales drawn are kept apart because
// stretching replaces them: the stretched row sets 1 and expects 8.
struct Check30TexBackCase {
    float layerX, layerY;
    double xs, ys;
    bool htiled, vtiled, stretch;
    double blend, alpha;
    // What is drawn: the frame's scale on screen.
    double sx, sy;
};

class Check30TexBackgroundDraws : public LayerDrawTest {
protected:
    void SetUp() override
    {
        LayerDrawTest::SetUp();
        StartGame({});
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        // Point-sampled, so each pixel shows one texel.
        TestStates_SetSampler(0, 0, 0);
        TestStates_SetSampler(0, 1, 0);
        Draw_SetAlpha(1);
        // The stretched row depends on this size, since its drawn scale of 8 is the room's side
        // over the sprite's 4 texels.
        room->m_width = W;
        room->m_height = H;
    }
    // Passes every argument as a number and gives 0 when the result is not one. The value is read
    // before the result is released.
    static double Call(const char* name, std::vector<double> args)
    {
        std::vector<RValue> values;
        for (double v : args) values.push_back(testval::Num(v));
        RValue r = CallBuiltin(name, std::move(values));
        const double v = KindOf(&r) == VALUE_NUMBER ? r.val : 0;
        RValue_Release(&r);
        return v;
    }
    static int32_t TexelSprite()
    {
        SpriteBitmap image(kCheck30TexBackW, kCheck30TexBackH);
        for (int32_t v = 0; v < kCheck30TexBackH; ++v)
            for (int32_t u = 0; u < kCheck30TexBackW; ++u)
                image.pixels[size_t(v) * kCheck30TexBackW + u] = Check30TexBackTexel(u, v);
        std::vector<SpriteBitmap> frames;
        frames.push_back(image);
        auto* s = new CSprite();
        // The origin (3, 1) is not the top-left corner, so a draw that applied it would shift the
        // picture away from what Check expects.
        s->SetBitmapFrames(std::move(frames), 3, 1);
        return Sprite_Add(s);
    }
    // Works backwards from each pixel to the texel it should show, and returns an empty string
    // when nothing differs.
    static std::string Check(const std::vector<uint32_t>& p, const Check30TexBackCase& c)
    {
        TexelModelFaults faults;
        for (int32_t j = 0; j < H; ++j)
            for (int32_t i = 0; i < W; ++i) {
                // Inverts the draw at the pixel's centre. With layerX 20 and scale -2, pixel 15
                // gives (15.5 - 20) / -2 = 2.25, so texel column 2, while pixel 20 gives -0.25,
                // outside the sprite.
                const double u = (i + 0.5 - c.layerX) / c.sx, v = (j + 0.5 - c.layerY) / c.sy;
                const double su =
                    c.htiled ? std::fmod(std::fmod(u, kCheck30TexBackW) + kCheck30TexBackW, kCheck30TexBackW) : u;
                // fmod keeps the sign of its dividend, hence the second pass. With layerY 3 and
                // scale 0.75, row 0 gives -3.33, which wraps to 0.67.
                const double sv =
                    c.vtiled ? std::fmod(std::fmod(v, kCheck30TexBackH) + kCheck30TexBackH, kCheck30TexBackH) : v;
                // The margin is 0.02 of a pixel, turned into texels by the scale. In the last row,
                // column 2 maps to 7.5 / 1.5 = 5, exactly on a texel edge, where either neighbour
                // may be drawn.
                if (TexelModel_NearEdge(su, 0.02 / std::fabs(c.sx)) || TexelModel_NearEdge(sv, 0.02 / std::fabs(c.sy)))
                    continue;
                // A tiled axis has already been wrapped into range, so only an untiled one can
                // fail here.
                const bool inside = su > 0 && su < kCheck30TexBackW && sv > 0 && sv < kCheck30TexBackH;
                const uint32_t want =
                    inside ? TexelModel_Tinted(Check30TexBackTexel(int32_t(std::floor(su)), int32_t(std::floor(sv))),
                                               uint32_t(c.blend), c.alpha)
                           : 0;
                faults.Compare(i, j, At(p, i, j), want);
            }
        return faults.Text();
    }
};

TEST_F(Check30TexBackgroundDraws, EveryPixelShowsTheTexelItsGeometryMapsTo)
{
    const int32_t sprite = TexelSprite();
    CLayer* layer = Layer_Create(room, 0, "Back");
    const double id = Call("layer_background_create", {double(layer->m_id), double(sprite)});
    // layer x, y; scales; htiled, vtiled, stretch; blend, alpha; the drawn scale
    const Check30TexBackCase cases[] = {
        {3, 5, 1, 1, false, false, false, 0xFFFFFF, 1, 1, 1},
        {3, 5, 2, 3, false, false, false, 0x80C0FF, 1, 2, 3},
        {20, 5, -2, 1.5, false, false, false, 0xFFFFFF, 0.5, -2, 1.5},
        {0, 0, 1, 1, false, false, true, 0xFFFFFF, 1, 8, 8},
        {-3, 7, 2, 1, true, false, false, 0xFFFFFF, 1, 2, 1},
        {6, -2, 1, 2.5, false, true, false, 0x80C0FF, 0.5, 1, 2.5},
        {-5, 3, 1.5, 0.75, true, true, false, 0xFFFFFF, 1, 1.5, 0.75},
    };
    // One element serves all the rows and keeps its settings between them, so each row must set
    // every property, or the previous row's value would carry over.
    for (const Check30TexBackCase& c : cases) {
        std::ostringstream label;
        label << "layer (" << c.layerX << ", " << c.layerY << ") scale (" << c.xs << ", " << c.ys << ") tiled "
              << c.htiled << c.vtiled << " stretch " << c.stretch << " blend 0x" << std::hex << uint32_t(c.blend)
              << std::dec << " alpha " << c.alpha;
        Call("layer_background_xscale", {id, c.xs});
        Call("layer_background_yscale", {id, c.ys});
        Call("layer_background_htiled", {id, double(c.htiled)});
        Call("layer_background_vtiled", {id, double(c.vtiled)});
        Call("layer_background_stretch", {id, double(c.stretch)});
        Call("layer_background_blend", {id, c.blend});
        Call("layer_background_alpha", {id, c.alpha});
        Call("layer_x", {double(layer->m_id), c.layerX});
        Call("layer_y", {double(layer->m_id), c.layerY});
        // Clearing after the previous row's draw removes its pixels, which would otherwise count
        // as faults outside the new picture.
        ClearTo(RGBA(0, 0, 0));
        Room_DrawLayers(View(0, 0));
        EXPECT_EQ(Check(Read(target), c), "") << label.str();
    }
}

}  // namespace
