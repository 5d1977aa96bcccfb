// The drawing built-ins called as game code calls them: arguments of the wrong
// kind, and what the shapes and sprite draws leave on the target.
#include <string>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "DrawReport.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "objects/Room.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureHandle.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"

namespace {

using testval::Num;

class DrawBuiltinsTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_rectangle") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Sprite_Init();
        Draw_SetAlpha(1);
        Draw_SetColour(0xFFFFFF);
        Draw_InitCircleTable();
        g_Render.draw.cullingDisabled = true;
    }
    void TearDown() override
    {
        Sprite_Init();
        Draw_SetAlpha(1);
        Draw_SetColour(0);
        Draw_InitCircleTable();
        g_Render.draw.cullingDisabled = false;
        g_RunRoom = nullptr;
        delete room;
        RenderTest::TearDown();
    }
    // A sprite of one white 4 x 4 frame, origin (0, 0).
    int32_t MakeSprite()
    {
        std::vector<SpriteBitmap> bitmaps;
        bitmaps.emplace_back(4, 4, RGBA(255, 255, 255));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        return Sprite_Add(s);
    }
    std::vector<uint32_t> Frame(const char* name)
    {
        std::vector<uint32_t> p = Read(target);
        SaveFramePNG(name, p, W, H);
        return p;
    }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * W + x]; }
    CRoom* room = nullptr;
};

// With two arguments of a wrong kind, the report names the first one the
// script passed.
TEST_F(DrawBuiltinsTest, TheFirstBadArgumentIsReported)
{
    const double spr = MakeSprite();
    room = new CRoom();
    g_RunRoom = room;  // the tiled draws need a running room
    struct Case {
        const char* name;
        int32_t count;
        int32_t firstBad;  // from 0; the last argument is bad too
        bool sprite;       // argument 0 is the sprite
    };
    const Case cases[] = {
        {"draw_point", 2, 0, false},
        {"draw_point_colour", 3, 0, false},
        {"draw_line", 4, 0, false},
        {"draw_line_colour", 6, 0, false},
        {"draw_line_width", 5, 0, false},
        {"draw_line_width_colour", 7, 1, false},
        {"draw_rectangle", 5, 0, false},
        {"draw_rectangle_colour", 9, 2, false},
        {"draw_roundrect", 5, 0, false},
        {"draw_roundrect_ext", 7, 0, false},
        {"draw_roundrect_colour", 7, 0, false},
        {"draw_roundrect_colour_ext", 9, 0, false},
        {"draw_triangle", 7, 0, false},
        {"draw_triangle_colour", 10, 0, false},
        {"draw_circle", 4, 0, false},
        {"draw_circle_colour", 6, 0, false},
        {"draw_ellipse", 5, 0, false},
        {"draw_ellipse_colour", 7, 0, false},
        {"draw_arrow", 5, 0, false},
        {"draw_button", 5, 0, false},
        {"draw_healthbar", 11, 0, false},
        {"draw_vertex", 2, 0, false},
        {"draw_vertex_colour", 4, 0, false},
        {"draw_vertex_texture", 4, 0, false},
        {"draw_vertex_texture_colour", 6, 0, false},
        {"make_colour_rgb", 3, 0, false},
        {"make_colour_hsv", 3, 0, false},
        {"merge_colour", 3, 0, false},
        {"draw_clear_alpha", 2, 0, false},
        {"draw_sprite", 4, 2, true},
        {"draw_sprite_ext", 9, 2, true},
        {"draw_sprite_general", 16, 2, true},
        {"draw_sprite_part", 8, 2, true},
        {"draw_sprite_part_ext", 12, 2, true},
        {"draw_sprite_pos", 11, 2, true},
        {"draw_sprite_stretched", 6, 2, true},
        {"draw_sprite_stretched_ext", 8, 2, true},
        {"draw_sprite_tiled", 4, 2, true},
        {"draw_sprite_tiled_ext", 8, 2, true},
    };
    for (const Case& c : cases) {
        const std::string report = DrawReportOf([&] {
            std::vector<RValue> args;
            for (int32_t i = 0; i < c.count; ++i) args.push_back(Num(i == 0 && c.sprite ? spr : 1));
            args[c.firstBad] = testval::Str("first");
            args[c.count - 1] = testval::Str("last");
            CallBuiltin(c.name, std::move(args));
        });
        const std::string expected =
            std::string(c.name) + " argument " + std::to_string(c.firstBad + 1) + " incorrect type (string)";
        EXPECT_EQ(report.rfind(expected, 0), 0u) << report;
    }
}

// The draw alpha is kept as its byte (alpha x 255, truncated): draw_get_alpha
// gives that byte / 255 back.
TEST_F(DrawBuiltinsTest, DrawAlphaReadsBackAsItsByte)
{
    const struct {
        double set, read;
    } cases[] = {{0.5, 127 / 255.0}, {0.25, 63 / 255.0}, {0.999, 254 / 255.0}, {1, 1}, {3, 1}, {-1, 0}, {0, 0}};
    for (const auto& c : cases) {
        CallBuiltin("draw_set_alpha", {Num(c.set)});
        EXPECT_FLOAT_EQ(CallBuiltin("draw_get_alpha", {}).val, c.read) << c.set;
    }
}

// A user primitive of a list kind that ends with an unfinished line or
// triangle hands on only its whole ones: the shape drawn after it, which
// goes on in the same batch, keeps its own corners.
TEST_F(DrawBuiltinsTest, UnfinishedListPrimitiveLeavesTheNextShapeWhole)
{
    const struct {
        int32_t kind;
        std::vector<double> xy;
    } cases[] = {
        {PR_TRIANGLELIST, {0, 0, 8, 0, 0, 8, 30, 30}},
        {PR_TRIANGLELIST, {0, 0, 8, 0, 0, 8, 30, 30, 31, 31}},
    };
    for (const auto& c : cases) {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin("draw_primitive_begin", {Num(c.kind)});
        for (size_t i = 0; i + 1 < c.xy.size(); i += 2) CallBuiltin("draw_vertex", {Num(c.xy[i]), Num(c.xy[i + 1])});
        CallBuiltin("draw_primitive_end", {});
        // Filled: the corners (13, 13), (29, 13), (13, 29) after the offset.
        CallBuiltin("draw_triangle", {Num(12), Num(12), Num(28), Num(12), Num(12), Num(28), Num(0)});
        const auto p = Frame("unfinished_list_primitive");
        EXPECT_EQ(At(p, 14, 20), RGBA(255, 255, 255)) << c.kind << " " << c.xy.size();
        EXPECT_EQ(At(p, 14, 26), RGBA(255, 255, 255)) << c.kind << " " << c.xy.size();
        EXPECT_EQ(At(p, 26, 20), RGBA(0, 0, 0)) << c.kind << " " << c.xy.size();
        EXPECT_EQ(At(p, 28, 28), RGBA(0, 0, 0)) << c.kind << " " << c.xy.size();
    }
    // Lines: the stray third vertex is not paired with the next list's first.
    GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
    for (const std::vector<double>& xy : {std::vector<double>{0, 0.5, 8, 0.5, 30, 30}, {12, 20.5, 28, 20.5}}) {
        CallBuiltin("draw_primitive_begin", {Num(PR_LINELIST)});
        for (size_t i = 0; i + 1 < xy.size(); i += 2) CallBuiltin("draw_vertex", {Num(xy[i]), Num(xy[i + 1])});
        CallBuiltin("draw_primitive_end", {});
    }
    const auto p = Frame("unfinished_line_list");
    EXPECT_EQ(At(p, 20, 20), RGBA(255, 255, 255));
    EXPECT_EQ(At(p, 21, 25), RGBA(0, 0, 0));
}

// Shapes where their corners put them: the offset of one pixel, the circle
// precision, radii clamped to the box, the arrow head. Pixels are chosen
// clear of every edge, so the rasteriser's choice on an edge does not count.
TEST_F(DrawBuiltinsTest, ShapesCoverWhatTheirCornersGive)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        int32_t precision;
        std::vector<std::pair<int, int>> lit, unlit;
    };
    const Case cases[] = {
        // A 24-gon, then a diamond of 4 segments (centre 16, 16, radius 8).
        {"draw_circle", {15, 15, 8, 0}, 24, {{16, 16}, {20, 20}, {16, 9}}, {{22, 22}, {16, 25}}},
        {"draw_circle", {15, 15, 8, 0}, 4, {{16, 16}, {16, 9}, {22, 16}}, {{20, 20}, {11, 11}}},
        // Width 4 about y = 11, from x = 5 to 29.
        {"draw_line_width",
         {4, 10, 28, 10, 4},
         24,
         {{16, 9}, {16, 12}, {5, 10}, {28, 10}},
         {{16, 8}, {16, 13}, {4, 10}, {29, 10}}},
        // The box (3, 5) - (31, 13).
        {"draw_ellipse", {2, 4, 30, 12, 0}, 24, {{17, 9}, {5, 9}, {29, 9}}, {{17, 3}, {17, 14}, {3, 5}}},
        // Radii above the box's size are cut to it: a round shape, not the box.
        {"draw_roundrect_ext",
         {4, 4, 27, 27, 100, 100, 0},
         24,
         {{16, 16}, {16, 6}, {6, 16}},
         {{6, 6}, {26, 26}, {6, 26}}},
        // The line to (29, 17) and a head 8 long back along it.
        {"draw_arrow",
         {2, 16, 28, 16, 8},
         24,
         {{10, 16}, {22, 15}, {22, 18}, {27, 16}},
         {{10, 14}, {25, 14}, {20, 20}}},
    };
    for (const Case& c : cases) {
        Draw_SetCirclePrecision(c.precision);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        CallBuiltin(c.name, std::move(args));
        const auto p = Frame(c.name);
        for (const auto& [x, y] : c.lit) EXPECT_EQ(At(p, x, y), RGBA(255, 255, 255)) << c.name << " " << x << "," << y;
        for (const auto& [x, y] : c.unlit) EXPECT_EQ(At(p, x, y), RGBA(0, 0, 0)) << c.name << " " << x << "," << y;
    }
}

// The sprite whose frame a primitive is textured with may go while the
// primitive is built: the vertices still map into the frame's part of the page.
TEST_F(DrawBuiltinsTest, PrimitiveOutlivesTheSpriteOfItsTexture)
{
    std::vector<SpriteBitmap> bitmaps;
    bitmaps.emplace_back(2, 2, RGBA(255, 0, 0));
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(bitmaps), 0, 0);
    const int64_t handle = TextureHandle_FromEntry(sprite->GetPageEntry(0));
    CallBuiltin("draw_primitive_begin_texture", {Num(PR_TRIANGLELIST), testval::Ptr(handle)});
    CallBuiltin("draw_vertex_texture", {Num(0), Num(0), Num(0), Num(0)});
    delete sprite;
    CallBuiltin("draw_vertex_texture", {Num(8), Num(0), Num(1), Num(0)});
    CallBuiltin("draw_vertex_texture", {Num(0), Num(8), Num(0), Num(1)});
    EXPECT_EQ(Draw_PrimitiveVertexCount(), 3);
    CallBuiltin("draw_primitive_end", {});
    GR_Batch_EndFrame();
}


// A tiled draw at a scale that lays millions of tiles over the view is refused
// with a line instead of filling the frame's batches for seconds; a tiling of
// the same view at a plain scale still draws.
TEST_F(DrawBuiltinsTest, ATiledDrawOfMillionsOfTilesIsRefused)
{
    const double spr = MakeSprite();
    room = new CRoom();
    g_RunRoom = room;
    const float saved[4] = {g_Render.view.bounds[0], g_Render.view.bounds[1], g_Render.view.bounds[2],
                            g_Render.view.bounds[3]};
    const float view[4] = {0, 0, 400, 300};
    std::copy(view, view + 4, g_Render.view.bounds);
    GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
    ConsoleCapture consoles;
    // 4-pixel tiles at 0.05: 0.2 pixels each, about 3 million over the view.
    RValue r = CallBuiltin("draw_sprite_tiled_ext", {Num(spr), Num(0), Num(0), Num(0), Num(0.05), Num(0.05),
                                                     Num(0xFFFFFF), Num(1)});
    RValue_Release(&r);
    EXPECT_NE(std::string(consoles.error.Text()).find("A tiled draw of "), std::string::npos) << consoles.error.Text();
    r = CallBuiltin("draw_sprite_tiled_ext", {Num(spr), Num(0), Num(0), Num(0), Num(10), Num(10),
                                              Num(0xFFFFFF), Num(1)});
    RValue_Release(&r);
    const std::vector<uint32_t> p = Frame("tiled_refused");
    EXPECT_EQ(At(p, 5, 5), RGBA(255, 255, 255));
    std::copy(saved, saved + 4, g_Render.view.bounds);
}

}  // namespace
