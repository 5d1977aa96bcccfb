// The renderer's matrices replaced through matrix_set as game code does, read
// back from the target: a sprite drawn under a world matrix lands where the
// matrix puts its corners (culling on, so the visibility test follows the
// world matrix too), views and projections built by the matrix built-ins
// show the room where their formulas say, and matrix_set takes only arrays
// of sixteen elements.
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "data/Header.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using builtincalls::Array;
using builtincalls::NumArray;
using testval::Num;

// The pixels a draw lit, as the smallest box holding them (inclusive).
struct Check31MatBox {
    int left, top, right, bottom;
    bool operator==(const Check31MatBox&) const = default;
};

std::string Check31MatBoxText(const Check31MatBox& b)
{
    return "(" + std::to_string(b.left) + ", " + std::to_string(b.top) + ") - (" + std::to_string(b.right) + ", " +
           std::to_string(b.bottom) + ")";
}

class Check31MatWorldDraws : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        if (Function_FindBuiltin("matrix_set") < 0) EnterBuiltinArea(BUILTIN_AREA_3D);
        if (Function_FindBuiltin("draw_sprite") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Sprite_Init();
        Draw_SetAlpha(1);
        Draw_SetColour(0xFFFFFF);
        g_Render.draw.cullingDisabled = false;
        // A white 4 x 4 frame with its origin at the top-left corner.
        std::vector<SpriteBitmap> bitmaps;
        bitmaps.emplace_back(4, 4, RGBA(255, 255, 255));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        m_sprite = Sprite_Add(s);
        g_ErrorAbortRequested = false;
    }
    void TearDown() override
    {
        SetWorld(Array("matrix_build_identity"));
        Sprite_Init();
        Draw_SetColour(0);
        g_ErrorAbortRequested = false;
        g_GameHeader.version2 = m_version2;
        RenderTest::TearDown();
    }
    static std::vector<RValue> Nums(const std::vector<double>& v)
    {
        std::vector<RValue> out;
        for (double d : v) out.push_back(Num(d));
        return out;
    }
    static void SetWorld(const std::vector<double>& m) { CallBuiltin("matrix_set", {Num(2), NumArray(m)}); }
    static void SetBuilt(int kind, const char* builder, const std::vector<double>& args)
    {
        CallBuiltin("matrix_set", {Num(kind), NumArray(Array(builder, Nums(args)))});
    }
    // Clears, draws the sprite at (x, y) and returns the box of what it lit;
    // left > right when nothing was drawn.
    Check31MatBox DrawSpriteAt(double x, double y)
    {
        GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 1);
        CallBuiltin("draw_sprite", Nums({double(m_sprite), 0, x, y}));
        GR_Batch_Flush();
        const std::vector<uint32_t> pixels = Read(target);
        Check31MatBox box{W, H, -1, -1};
        for (int py = 0; py < H; ++py)
            for (int px = 0; px < W; ++px)
                if (pixels[size_t(py) * W + size_t(px)] & 0xFFFFFF) {
                    box.left = std::min(box.left, px);
                    box.top = std::min(box.top, py);
                    box.right = std::max(box.right, px);
                    box.bottom = std::max(box.bottom, py);
                }
        return box;
    }
    bool Reported(const std::string& text) { return builtincalls::Reported(capture, text); }
    ConsoleCapture capture;
    int32_t m_sprite = -1;
    bool m_version2 = false;
};

// matrix_build rotates, scales along the rotated axes and then translates;
// with row vectors a point (x, y) goes to (x m0 + y m4 + m12, x m1 + y m5 + m13).
TEST_F(Check31MatWorldDraws, ASpriteLandsWhereTheWorldMatrixPutsItsCorners)
{
    struct Case {
        const char* what;
        std::vector<double> build;  // the nine arguments of matrix_build
        double x, y;                // where the sprite is drawn
        Check31MatBox want;
    };
    const Case cases[] = {
        {"moved by (10, 5)", {10, 5, 0, 0, 0, 0, 1, 1, 1}, 0, 0, {10, 5, 13, 8}},
        // Far outside the view until the world matrix brings it back in.
        {"brought in from (1000, 1000)", {-990, -990, 0, 0, 0, 0, 1, 1, 1}, 1000, 1000, {10, 10, 13, 13}},
        // (x, y) -> (16 + y, 16 - x): the corners (4..8, 4..8) cover x 20..24, y 8..12.
        {"turned 90 degrees about (16, 16)", {16, 16, 0, 0, 0, 90, 1, 1, 1}, 4, 4, {20, 8, 23, 11}},
        // (x, y) -> (16 - y, 16 + x): x 8..12, y 20..24.
        {"turned -90 degrees about (16, 16)", {16, 16, 0, 0, 0, -90, 1, 1, 1}, 4, 4, {8, 20, 11, 23}},
        // (x, y) -> (2x + 2, 3y + 2): x 4..12, y 5..17.
        {"scaled 2 by 3", {2, 2, 0, 0, 0, 0, 2, 3, 1}, 1, 1, {4, 5, 11, 16}},
        // (x, y) -> (20 - x, y): x 12..16.
        {"mirrored in x", {20, 0, 0, 0, 0, 0, -1, 1, 1}, 4, 4, {12, 4, 15, 7}},
    };
    for (const Case& c : cases) {
        SetBuilt(2, "matrix_build", c.build);
        const Check31MatBox got = DrawSpriteAt(c.x, c.y);
        EXPECT_EQ(got, c.want) << c.what << ": drawn over " << Check31MatBoxText(got);
    }
}

// Views and projections made by the matrix built-ins and set through
// matrix_set. The orthographic and perspective projections are left-handed
// with y up: a room y that grows downwards on screen takes a negative height.
TEST_F(Check31MatWorldDraws, ViewsAndProjectionsFromTheBuiltinsShowTheRoomWhereTheirFormulasSay)
{
    struct Case {
        const char* what;
        std::vector<double> lookat;
        const char* projection;
        std::vector<double> projectionArgs;
        double x, y;
        Check31MatBox want;
    };
    const Case cases[] = {
        // One room unit a pixel, (100, 100) at the centre, y down.
        {"ortho, y down",
         {100, 100, -16000, 100, 100, 0, 0, 1, 0},
         "matrix_build_projection_ortho",
         {32, -32, 1, 32000},
         100,
         100,
         {16, 16, 19, 19}},
        {"ortho, y down, top-left corner",
         {100, 100, -16000, 100, 100, 0, 0, 1, 0},
         "matrix_build_projection_ortho",
         {32, -32, 1, 32000},
         84,
         84,
         {0, 0, 3, 3}},
        // y up: the sprite below the centre in the room shows above it.
        {"ortho, y up",
         {100, 100, -16000, 100, 100, 0, 0, 1, 0},
         "matrix_build_projection_ortho",
         {32, 32, 1, 32000},
         100,
         100,
         {16, 12, 19, 15}},
        // 90 degrees at a distance of 16: one unit a pixel on the sprite's plane.
        {"perspective fov",
         {0, 0, -16, 0, 0, 0, 0, 1, 0},
         "matrix_build_projection_perspective_fov",
         {90, 1, 1, 1000},
         4,
         4,
         {20, 8, 23, 11}},
        // A 2 x 2 window at the near distance of 1 shows 32 x 32 at 16.
        {"perspective",
         {0, 0, -16, 0, 0, 0, 0, 1, 0},
         "matrix_build_projection_perspective",
         {2, 2, 1, 1000},
         4,
         4,
         {20, 8, 23, 11}},
    };
    for (const Case& c : cases) {
        SetBuilt(0, "matrix_build_lookat", c.lookat);
        SetBuilt(1, c.projection, c.projectionArgs);
        const Check31MatBox got = DrawSpriteAt(c.x, c.y);
        EXPECT_EQ(got, c.want) << c.what << ": drawn over " << Check31MatBoxText(got);
    }
}

// An array of any length but 16 is no matrix: matrix_set refuses it as
// matrix_multiply and the stack built-ins do, and the matrix stays.
TEST_F(Check31MatWorldDraws, SetRefusesArraysThatAreNotSixteenLong)
{
    const std::vector<double> world = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 0, 1};
    SetWorld(world);
    ASSERT_EQ(Array("matrix_get", {Num(2)}), world);
    for (const size_t length : {size_t(0), size_t(15), size_t(17), size_t(32)}) {
        for (const int kind : {0, 1, 2}) {
            const std::vector<double> before = Array("matrix_get", {Num(kind)});
            CallBuiltin("matrix_set", {Num(kind), NumArray(std::vector<double>(length, 2.0))});
            EXPECT_TRUE(Reported("Illegal matrix")) << length << " elements, kind " << kind;
            EXPECT_EQ(Array("matrix_get", {Num(kind)}), before) << length << " elements, kind " << kind;
        }
    }
    EXPECT_EQ(DrawSpriteAt(0, 0), (Check31MatBox{3, 4, 6, 7}));
}

}  // namespace
