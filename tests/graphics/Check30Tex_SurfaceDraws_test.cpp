// The draw_surface family read back from a canvas surface: a 4 x 4 surface of
// distinct texels drawn with positions, scales (negative ones among them),
// angles, parts that start before or end past the surface, colours and
// alpha, stretched and tiled over the room. Every pixel whose centre the
// drawn quad covers shows the texel the geometry of the Parts maps it to,
// tinted and faded; every other pixel keeps the canvas clear. A part whose
// side is not a number draws nothing.
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "SurfaceBuiltinTest.h"
#include "TestValues.h"
#include "TexelModel.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_TextureTable.h"

namespace {

using builtincalls::Real;
using testval::Num;

constexpr int32_t kCheck30TexSide = 4, kCheck30TexCanvas = 32;

uint32_t Check30TexTexel(int32_t u, int32_t v) { return RGBA(40 + 60 * u, 30 + 70 * v, 200); }

// Where a canvas point lands in the source, and the source rectangle drawn.
struct Check30TexMap {
    double x, y;        // the drawn position
    double xs, ys;      // scales
    double angle;       // degrees, counter-clockwise on screen
    double left, top;   // the source point drawn at (x, y)
    double l, t, r, b;  // the source rectangle drawn
    bool tiled;         // the source repeats on both axes
    uint32_t colour;    // 0xBBGGRR
    double alpha;
};

struct Check30TexCase {
    const char* name;
    std::vector<double> args;  // after the surface
    Check30TexMap map;
};

class Check30TexSurfaceDraws : public SurfaceBuiltinTest {
protected:
    void SetUp() override
    {
        SurfaceBuiltinTest::SetUp();
        Draw_SetAlpha(1);
        // Point-sampled, so each pixel shows one texel.
        Call("gpu_set_texfilter", {Num(0)});
        room.m_width = kCheck30TexCanvas;
        room.m_height = kCheck30TexCanvas;
        g_RunRoom = &room;
        source = Real("surface_create", {Num(kCheck30TexSide), Num(kCheck30TexSide)});
        canvas = Real("surface_create", {Num(kCheck30TexCanvas), Num(kCheck30TexCanvas)});
        std::vector<uint32_t> texels;
        for (int32_t v = 0; v < kCheck30TexSide; ++v)
            for (int32_t u = 0; u < kCheck30TexSide; ++u) texels.push_back(Check30TexTexel(u, v));
        GR_Texture_WritePixels(texels.data(), GR_Texture_GetNative(Surface_GetTextureId(int32_t(source))), 0, 0,
                               kCheck30TexSide, kCheck30TexSide);
    }
    void TearDown() override
    {
        g_RunRoom = nullptr;
        SurfaceBuiltinTest::TearDown();
    }
    static void Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // The canvas after one draw onto it cleared to black.
    std::vector<uint32_t> Drawn(const char* name, const std::vector<double>& rest)
    {
        EXPECT_EQ(Real("surface_set_target", {Num(canvas)}), 1);
        Call("draw_clear_alpha", {Num(0), Num(1)});
        std::vector<RValue> args = {Num(source)};
        for (double v : rest) args.push_back(Num(v));
        Call(name, std::move(args));
        EXPECT_EQ(Real("surface_reset_target", {}), 1);
        uint8_t* p = Surface_ReadPixels(int32_t(canvas), 0, 0, kCheck30TexCanvas, kCheck30TexCanvas);
        std::vector<uint32_t> out(size_t(kCheck30TexCanvas) * kCheck30TexCanvas);
        if (p) memcpy(out.data(), p, out.size() * 4);
        MEM_FREE(p);
        return out;
    }
    // The first faults of the canvas against the map; empty when none.
    static std::string Check(const std::vector<uint32_t>& p, const Check30TexMap& m)
    {
        TexelModelFaults faults;
        const double a = m.angle * M_PI / 180, cs = std::cos(a), sn = std::sin(a);
        for (int32_t j = 0; j < kCheck30TexCanvas; ++j)
            for (int32_t i = 0; i < kCheck30TexCanvas; ++i) {
                // The pixel's centre turned back into the quad's frame, then into the source.
                const double dx = i + 0.5 - m.x, dy = j + 0.5 - m.y;
                const double u = m.left + (cs * dx - sn * dy) / m.xs, v = m.top + (sn * dx + cs * dy) / m.ys;
                double su = u, sv = v;
                if (m.tiled) {
                    su = std::fmod(std::fmod(u, kCheck30TexSide) + kCheck30TexSide, kCheck30TexSide);
                    sv = std::fmod(std::fmod(v, kCheck30TexSide) + kCheck30TexSide, kCheck30TexSide);
                }
                // A centre a hair from an edge of a texel or of the quad may go either way.
                const double eu = 0.02 / std::fabs(m.xs), ev = 0.02 / std::fabs(m.ys);
                if (TexelModel_NearEdge(su, eu) || TexelModel_NearEdge(sv, ev)) continue;
                const bool inside = m.tiled || (u > m.l && u < m.r && v > m.t && v < m.b);
                const uint32_t want =
                    inside ? TexelModel_Tinted(Check30TexTexel(int32_t(std::floor(su)), int32_t(std::floor(sv))),
                                               m.colour, m.alpha)
                           : 0;
                faults.Compare(i, j, p[size_t(j) * kCheck30TexCanvas + i], want);
            }
        return faults.Text();
    }

    CRoom room;
    double source = -1, canvas = -1;
};

TEST_F(Check30TexSurfaceDraws, EveryPixelShowsTheTexelItsGeometryMapsTo)
{
    const double S = kCheck30TexSide;
    const uint32_t white = 0xFFFFFF, tint = 0x80C0FF;
    // x, y, xs, ys, angle, left, top, l, t, r, b, tiled, colour, alpha
    const Check30TexCase cases[] = {
        {"draw_surface", {5, 6}, {5, 6, 1, 1, 0, 0, 0, 0, 0, S, S, false, white, 1}},
        {"draw_surface_ext", {5, 6, 2, 3, 0, white, 1}, {5, 6, 2, 3, 0, 0, 0, 0, 0, S, S, false, white, 1}},
        {"draw_surface_ext", {20, 6, -2, 3, 0, tint, 1}, {20, 6, -2, 3, 0, 0, 0, 0, 0, S, S, false, tint, 1}},
        {"draw_surface_ext", {20, 26, 3, -2, 0, white, 0.5}, {20, 26, 3, -2, 0, 0, 0, 0, 0, S, S, false, white, 0.5}},
        {"draw_surface_ext", {6, 20, 3, 2, 90, white, 1}, {6, 20, 3, 2, 90, 0, 0, 0, 0, S, S, false, white, 1}},
        {"draw_surface_ext", {10, 12, 3, 2.5, 30, tint, 1}, {10, 12, 3, 2.5, 30, 0, 0, 0, 0, S, S, false, tint, 1}},
        {"draw_surface_ext", {16, 16, 2, 2, -135, white, 1}, {16, 16, 2, 2, -135, 0, 0, 0, 0, S, S, false, white, 1}},
        {"draw_surface_stretched", {4, 3, 12, 20}, {4, 3, 3, 5, 0, 0, 0, 0, 0, S, S, false, white, 1}},
        {"draw_surface_stretched_ext", {2, 5, 24, 6, tint, 0.5}, {2, 5, 6, 1.5, 0, 0, 0, 0, 0, S, S, false, tint, 0.5}},
        {"draw_surface_part", {1, 1, 2, 3, 10, 10}, {10, 10, 1, 1, 0, 1, 1, 1, 1, 3, 4, false, white, 1}},
        // A part that starts before the surface is drawn from where the surface starts.
        {"draw_surface_part", {-2, -1, 4, 9, 10, 10}, {10, 10, 1, 1, 0, -2, -1, 0, 0, 2, S, false, white, 1}},
        {"draw_surface_part_ext", {1, 0, 3, 3, 4, 5, 5, 4, tint, 1}, {4, 5, 5, 4, 0, 1, 0, 1, 0, S, 3, false, tint, 1}},
        {"draw_surface_part_ext",
         {-1, 2, 9, 2, 28, 4, -5, 3, white, 0.5},
         {28, 4, -5, 3, 0, -1, 2, 0, 2, S, S, false, white, 0.5}},
        {"draw_surface_general",
         {1, 1, 3, 2, 12, 8, 4, 5, 30, tint, tint, tint, tint, 1},
         {12, 8, 4, 5, 30, 1, 1, 1, 1, S, 3, false, tint, 1}},
        {"draw_surface_general",
         {-1, 0, 3, 9, 16, 16, -3, 2, 200, white, white, white, white, 0.5},
         {16, 16, -3, 2, 200, -1, 0, 0, 0, 2, S, false, white, 0.5}},
        {"draw_surface_tiled", {3, 5}, {3, 5, 1, 1, 0, 0, 0, 0, 0, 0, 0, true, white, 1}},
        {"draw_surface_tiled_ext", {-3, 7, 2, 3, tint, 1}, {-3, 7, 2, 3, 0, 0, 0, 0, 0, 0, 0, true, tint, 1}},
        {"draw_surface_tiled_ext",
         {5, -2, -1, 2.5, white, 0.5},
         {5, -2, -1, 2.5, 0, 0, 0, 0, 0, 0, 0, true, white, 0.5}},
    };
    for (const Check30TexCase& c : cases) {
        std::ostringstream label;
        label << c.name << "(";
        for (double v : c.args) label << " " << v;
        label << " )";
        const std::string faults = Check(Drawn(c.name, c.args), c.map);
        EXPECT_TRUE(faults.empty()) << label.str() << ":" << faults;
    }
    EXPECT_TRUE(capture.error.m_text.empty()) << capture.error.m_text;
}

TEST_F(Check30TexSurfaceDraws, APartWithASideOfNoNumberDrawsNothing)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto lit = [](const std::vector<uint32_t>& p) {
        int32_t n = 0;
        for (uint32_t q : p) n += (q & 0xFFFFFF) != 0;
        return n;
    };
    struct Draw {
        const char* name;
        std::vector<double> after;  // the arguments after the part's four sides
    };
    const Draw draws[] = {
        {"draw_surface_part", {8, 8}},
        {"draw_surface_part_ext", {8, 8, 2, 2, 0xFFFFFF, 1}},
        {"draw_surface_general", {8, 8, 2, 2, 0, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 1}},
    };
    for (const Draw& d : draws) {
        SCOPED_TRACE(d.name);
        auto args = [&](double l, double t, double w, double h) {
            std::vector<double> a = {l, t, w, h};
            a.insert(a.end(), d.after.begin(), d.after.end());
            return a;
        };
        const int32_t whole = lit(Drawn(d.name, args(1, 1, 2, 2)));
        EXPECT_GT(whole, 0);
        EXPECT_EQ(lit(Drawn(d.name, args(nan, 1, 2, 2))), 0) << "left";
        EXPECT_EQ(lit(Drawn(d.name, args(1, nan, 2, 2))), 0) << "top";
        EXPECT_EQ(lit(Drawn(d.name, args(1, 1, nan, 2))), 0) << "width";
        EXPECT_EQ(lit(Drawn(d.name, args(1, 1, 2, nan))), 0) << "height";
    }
    EXPECT_TRUE(capture.error.m_text.empty()) << capture.error.m_text;
}

}  // namespace
