// The 2D shapes through the built-in table: the vertices each shape adds to the
// batch, the circle precision, the user primitive and its texture check, the
// colour built-ins, and shapes read back under the offscreen driver.
#include <cstring>

#include "Builtins.h"
#include "DrawReport.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "data/TexturePages.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Colour.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureHandle.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"

namespace {

using testval::Num;

class PrimitiveTest : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("draw_rectangle") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Draw_SetAlpha(1);
        Draw_SetColour(0);
        Draw_InitCircleTable();
    }
    void TearDown() override
    {
        Draw_SetAlpha(1);
        Draw_SetColour(0);
        Draw_InitCircleTable();
        g_Render.draw.cornerId = false;
        TextureHandle_ForgetAll();
        RenderTest::TearDown();
    }
    // The batch after one built-in call on an empty batch.
    GR_BatchInfo After(const char* name, std::vector<RValue> args)
    {
        GR_Batch_EndFrame();
        CallBuiltin(name, std::move(args));
        return GR_Batch_GetInfo();
    }
    std::vector<uint32_t> Frame(const char* name)
    {
        std::vector<uint32_t> p = Read(target);
        SaveFramePNG(name, p, W, H);
        return p;
    }
    static uint32_t At(const std::vector<uint32_t>& p, int x, int y) { return p[size_t(y) * W + x]; }
    static int Channel(uint32_t c, int shift) { return static_cast<int>((c >> shift) & 0xFF); }
};

TEST_F(PrimitiveTest, ShapesAddTheirVertexCounts)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        int32_t kind, count;
    };
    const Case cases[] = {
        {"draw_circle", {16, 16, 8, 0}, PR_TRIANGLELIST, 72},
        {"draw_circle", {16, 16, 8, 1}, PR_LINESTRIP, 25},
        {"draw_ellipse", {2, 2, 20, 10, 0}, PR_TRIANGLELIST, 72},
        {"draw_roundrect", {2, 2, 20, 20, 0}, PR_TRIANGLEFAN, 30},
        {"draw_roundrect_ext", {2, 2, 20, 20, 6, 4, 0.4}, PR_LINESTRIP, 30},  // outline read as a float
        {"draw_rectangle", {0, 0, 10, 10, 0.4}, PR_TRIANGLEFAN, 5},           // 0.4 is not above 0.5: filled
        {"draw_rectangle", {0, 0, 10, 10, 1}, PR_POINTLIST, 4},               // the strip, then the corners
        {"draw_triangle", {0, 0, 10, 0, 0, 10, 0.4}, PR_LINESTRIP, 4},        // 0.4 is above 0: outline
        {"draw_triangle", {0, 0, 10, 0, 0, 10, 0}, PR_TRIANGLELIST, 3},
        {"draw_line_width", {0, 0, 10, 10, 3}, PR_TRIANGLEFAN, 4},
        {"draw_arrow", {0, 0, 10, 10, 4}, PR_TRIANGLELIST, 3},
        {"draw_point", {3, 3}, PR_POINTLIST, 1},
        {"draw_line", {0, 0, 5, 5}, PR_LINELIST, 2},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        const GR_BatchInfo info = After(c.name, std::move(args));
        EXPECT_EQ(info.kind, c.kind) << c.name;
        EXPECT_EQ(info.count, c.count) << c.name;
    }
    // Zero-length lines of a width and arrows add nothing.
    EXPECT_EQ(After("draw_line_width", {Num(5), Num(5), Num(5), Num(5), Num(2)}).count, 0);
    EXPECT_EQ(After("draw_arrow", {Num(5), Num(5), Num(5), Num(5), Num(2)}).count, 0);
}

TEST_F(PrimitiveTest, CirclePrecisionTable)
{
    const struct {
        double asked;
        int32_t kept;
    } cases[] = {{5, 4}, {63, 60}, {100, 64}, {1, 4}, {3, 4}, {30, 28}, {64, 64}, {-7, 4}};
    for (const auto& c : cases) {
        CallBuiltin("draw_set_circle_precision", {Num(c.asked)});
        EXPECT_EQ(CallBuiltin("draw_get_circle_precision", {}).val, c.kept) << c.asked;
    }
    CallBuiltin("draw_set_circle_precision", {Num(8)});
    EXPECT_EQ(After("draw_circle", {Num(16), Num(16), Num(4), Num(0)}).count, 24);
    EXPECT_EQ(After("draw_roundrect", {Num(2), Num(2), Num(20), Num(20), Num(1)}).count, 14);
}

TEST_F(PrimitiveTest, UserPrimitiveKeepsAThousandAndOneVerticesAndChecksItsTexture)
{
    CallBuiltin("draw_primitive_begin", {Num(4)});
    for (int i = 0; i < 1002; ++i) CallBuiltin("draw_vertex", {Num(i % 32), Num(i % 7)});
    EXPECT_EQ(Draw_PrimitiveVertexCount(), 1001);  // the 1002nd is dropped
    GR_Batch_EndFrame();
    CallBuiltin("draw_primitive_end", {});
    EXPECT_EQ(GR_Batch_GetInfo().count, 999);  // the 333 whole triangles

    // Kinds outside 1..6 and too few vertices draw nothing.
    CallBuiltin("draw_primitive_begin", {Num(9)});
    CallBuiltin("draw_vertex", {Num(1), Num(1)});
    EXPECT_EQ(After("draw_primitive_end", {}).count, 0);
    CallBuiltin("draw_primitive_begin", {Num(PR_TRIANGLESTRIP)});
    CallBuiltin("draw_vertex", {Num(1), Num(1)});
    CallBuiltin("draw_vertex", {Num(2), Num(1)});
    EXPECT_EQ(After("draw_primitive_end", {}).count, 0);

    // A stray number as a texture is refused and never read as an address.
    EXPECT_TRUE(DrawReported(
        [] {
            CallBuiltin("draw_primitive_begin_texture", {Num(4), testval::Ptr(0x12345678)});
        },
        "Illegal texture supplied."));
    EXPECT_TRUE(DrawReported(
        [] {
            CallBuiltin("draw_primitive_begin_texture", {Num(4), Num(16000)});
        },
        "Illegal texture supplied."));
    EXPECT_EQ(DrawReportOf([] { CallBuiltin("draw_primitive_begin_texture", {Num(4), Num(-1)}); }), "");

    // A handed-out page entry maps u and v into its part of the page.
    const uint32_t pixels[16] = {};
    const int32_t id = GR_Texture_Create(4, 4, pixels, sizeof pixels, 6);
    ASSERT_GE(id, 0);
    EXPECT_EQ(DrawReportOf([&] { CallBuiltin("draw_primitive_begin_texture", {Num(4), Num(id)}); }), "");
    TPageEntry entry{};
    entry.sourceX = 2;
    entry.sourceWidth = entry.targetWidth = 2;
    entry.sourceHeight = entry.targetHeight = 4;
    entry.texturePage = static_cast<int16_t>(id);
    const int64_t handle = TextureHandle_FromEntry(&entry);
    EXPECT_EQ(DrawReportOf([&] { CallBuiltin("draw_primitive_begin_texture", {Num(4), testval::Ptr(handle)}); }), "");
    CallBuiltin("draw_vertex_texture", {Num(0), Num(0), Num(0), Num(0)});
    CallBuiltin("draw_vertex_texture_colour", {Num(8), Num(0), Num(1), Num(1), Num(255), Num(0.5)});
    CallBuiltin("draw_vertex", {Num(0), Num(8)});
    EXPECT_EQ(Draw_PrimitiveVertexCount(), 3);
    CallBuiltin("draw_primitive_end", {});
    TextureHandle_Forget(&entry);
    EXPECT_TRUE(DrawReported(
        [&] {
            CallBuiltin("draw_primitive_begin_texture", {Num(4), testval::Ptr(handle)});
        },
        "Illegal texture supplied."));
    GR_Batch_EndFrame();
    GR_Texture_Free(id);

    // A sprite's own entries stop being valid handles when the sprite goes.
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(2, 2, RGBA(255, 255, 255));
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    const int64_t spriteHandle = TextureHandle_FromEntry(sprite->GetPageEntry(0));
    EXPECT_EQ(DrawReportOf([&] {
                  CallBuiltin("draw_primitive_begin_texture", {Num(4), testval::Ptr(spriteHandle)});
              }),
              "");
    delete sprite;
    EXPECT_EQ(DrawReportOf([&] {
                  CallBuiltin("draw_primitive_begin_texture", {Num(4), testval::Ptr(spriteHandle)});
              }),
              "Illegal texture supplied.");
}

TEST_F(PrimitiveTest, ColourTables)
{
    struct Case {
        const char* name;
        std::vector<double> args;
        double expected;
    };
    const Case cases[] = {
        {"make_colour_hsv", {0, 0, 255}, 16777215},
        {"make_color_hsv", {0, 255, 255}, 255},
        {"make_colour_hsv", {255, 255, 255}, 255},  // hue 255 is hue 0
        {"make_colour_hsv", {-5, 300, 255}, 255},   // each part clamped
        {"colour_get_hue", {65280}, 85},
        {"color_get_saturation", {0x808080}, 0},
        {"colour_get_value", {0x808080}, 128},
        {"colour_get_saturation", {255}, 255},
        {"merge_colour", {0, 16777215, 0.5}, 8421504},
        {"merge_color", {255, 0xFF0000, 0.25}, 191 + (64 << 16)},
        {"make_colour_rgb", {256, 0, 0}, 256},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        EXPECT_DOUBLE_EQ(CallBuiltin(c.name, std::move(args)).val, c.expected) << c.name << " " << c.args[0];
    }
    CallBuiltin("draw_set_swf_aa_level", {Num(2)});
    EXPECT_EQ(CallBuiltin("draw_get_swf_aa_level", {}).val, 1);
    CallBuiltin("draw_set_colour", {Num(0x1FFFFFF)});
    EXPECT_EQ(CallBuiltin("draw_get_colour", {}).val, 0xFFFFFF);  // only the colour bits
    CallBuiltin("draw_set_alpha", {Num(3)});
    EXPECT_EQ(CallBuiltin("draw_get_alpha", {}).val, 1);

    // Corner ids: bit 0 of red and bit 0 of blue number the corners.
    uint32_t corners[4];
    GR_PackCornerColours(0x123457, 1.0f, corners);
    EXPECT_EQ(corners[0], 0xFF123457u);
    CallBuiltin("shader_enable_corner_id", {Num(1)});
    GR_PackCornerColours(0x123457, 1.0f, corners);
    const uint32_t expected[4] = {0xFF123456u, 0xFF123457u, 0xFF133456u, 0xFF133457u};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(corners[k], expected[k]) << k;
    GR_PackCornerColours(0xFFFFFF, 0.5f, corners);  // white sets follow the alpha
    EXPECT_EQ(corners[0], 0x7FFEFFFEu);
    EXPECT_EQ(corners[3], 0x7FFFFFFFu);
    CallBuiltin("shader_enable_corner_id", {Num(0)});
    GR_PackCornerColours(0xFFFFFF, 0.5f, corners);
    EXPECT_EQ(corners[1], 0x7FFFFFFFu);
}

TEST_F(PrimitiveTest, RectangleReachesTheSecondCornerAndBlendsAtTheDrawAlpha)
{
    CallBuiltin("draw_clear", {Num(double(0xFF0000))});  // blue
    CallBuiltin("draw_set_colour", {Num(255)});
    CallBuiltin("draw_set_alpha", {Num(0.5)});
    CallBuiltin("draw_rectangle", {Num(4), Num(4), Num(9), Num(9), Num(0)});
    CallBuiltin("draw_set_alpha", {Num(1)});
    CallBuiltin("draw_set_colour", {Num(0x00FF00)});
    CallBuiltin("draw_rectangle", {Num(14), Num(2), Num(20), Num(8), Num(1)});
    const auto p = Frame("draw_rectangle_alpha");
    const uint32_t inside = At(p, 4, 4);
    EXPECT_NEAR(Channel(inside, 0), 127, 2);
    EXPECT_NEAR(Channel(inside, 16), 128, 2);
    EXPECT_EQ(Channel(inside, 8), 0);
    EXPECT_EQ(At(p, 9, 9), inside);            // x2 and y2 are drawn
    EXPECT_EQ(At(p, 10, 9), RGBA(0, 0, 255));  // one past is not
    EXPECT_EQ(At(p, 9, 10), RGBA(0, 0, 255));
    EXPECT_EQ(At(p, 3, 4), RGBA(0, 0, 255));
    // The outline lights each of its four edges (where a line on a pixel
    // boundary lands is the rasteriser's choice) but not its inside.
    auto lit = [&](int x0, int y0, int x1, int y1) {
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (At(p, x, y) == RGBA(0, 255, 0)) return true;
        return false;
    };
    EXPECT_TRUE(lit(17, 1, 17, 2));
    EXPECT_TRUE(lit(17, 8, 17, 9));
    EXPECT_TRUE(lit(13, 5, 14, 5));
    EXPECT_TRUE(lit(20, 5, 21, 5));
    EXPECT_FALSE(lit(16, 4, 18, 6));
    EXPECT_EQ(At(p, 17, 5), RGBA(0, 0, 255));
}

// mp_grid_draw paints each cell: free cells green, blocked cells red.
TEST_F(PrimitiveTest, MotionGridDrawPaintsFreeAndBlockedCells)
{
    if (Function_FindBuiltin("mp_grid_draw") < 0) EnterBuiltinArea(BUILTIN_AREA_GAME);
    CallBuiltin("draw_clear", {Num(double(0xFF0000))});  // blue
    const RValue grid = CallBuiltin("mp_grid_create", {Num(0), Num(0), Num(3), Num(1), Num(4), Num(4)});
    CallBuiltin("mp_grid_add_cell", {grid, Num(1), Num(0)});
    CallBuiltin("mp_grid_draw", {grid});
    const auto p = Frame("mp_grid_draw");
    CallBuiltin("mp_grid_destroy", {grid});
    EXPECT_EQ(At(p, 1, 1), RGBA(0, 128, 0));   // free
    EXPECT_EQ(At(p, 6, 2), RGBA(255, 0, 0));   // blocked
    EXPECT_EQ(At(p, 10, 2), RGBA(0, 128, 0));  // free
    EXPECT_EQ(At(p, 2, 6), RGBA(0, 0, 255));   // below the grid
    EXPECT_EQ(At(p, 14, 1), RGBA(0, 0, 255));  // right of it
}

TEST_F(PrimitiveTest, HealthbarColoursAndAmounts)
{
    CallBuiltin("draw_clear", {Num(0)});
    // Red at empty, green at full; the middle colour is their merge.
    auto bar = [](double y, double amount, double direction, double showBack) {
        CallBuiltin("draw_healthbar", {Num(0), Num(y), Num(19), Num(y + 3), Num(amount), Num(double(0xFF0000)),
                                       Num(255), Num(65280), Num(direction), Num(showBack), Num(0)});
    };
    bar(0, 75, 0, 0);
    bar(5, 25, 1, 0);
    bar(10, 0, 0, 1);    // only the background
    bar(15, 150, 0, 0);  // clamped to 100
    const auto p = Frame("draw_healthbar");
    EXPECT_EQ(At(p, 0, 1), RGBA(64, 192, 0));  // halfway between mid (128, 128, 0) and max
    EXPECT_EQ(At(p, 14, 1), RGBA(64, 192, 0));
    EXPECT_EQ(At(p, 15, 1), RGBA(0, 0, 0));     // 75 % of 0..19 ends at 14.25
    EXPECT_EQ(At(p, 19, 6), RGBA(192, 64, 0));  // from the right, halfway between min and mid
    EXPECT_EQ(At(p, 14, 6), RGBA(192, 64, 0));  // 25 % of 0..19 from the right starts at 14.25
    EXPECT_EQ(At(p, 13, 6), RGBA(0, 0, 0));
    EXPECT_EQ(At(p, 5, 11), RGBA(0, 0, 255));
    EXPECT_EQ(At(p, 19, 16), RGBA(0, 255, 0));
}

}  // namespace
