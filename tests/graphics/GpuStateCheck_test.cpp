// The gpu_* state as the pixels show it, drawn through script vertex buffers:
// alpha test, depth test and write, culling, blend factors, the colour mask,
// fog, the state stack; and vertex buffers misused as game code may misuse them.
#include <cmath>
#include <string>
#include <vector>

#include "VertexBufferTest.h"
#include "library/Buffer_Manager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_VertexFormat.h"
#include "core/Builtin_Names.h"
#include "runner/Run_Modules.h"
#include "scene/Graphics_Camera.h"

namespace {

using builtincalls::NumArray;
using testval::Num;

class GpuStateCheckTest : public VertexBufferTest {
protected:
    // A format of 3d position and colour.
    static int32_t PositionColourFormat()
    {
        Call("vertex_format_begin", {});
        Call("vertex_format_add_position_3d", {});
        Call("vertex_format_add_colour", {});
        return int32_t(Call("vertex_format_end", {}));
    }
    struct V {
        double x, y, z;
    };
    // A closed buffer of the given vertices, all of one colour and alpha.
    int32_t Triangles(const std::vector<V>& vertices, uint32_t colour, double alpha = 1.0)
    {
        if (format < 0) format = PositionColourFormat();
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, double(format)});
        for (const V& v : vertices) {
            Call("vertex_position_3d", {vb, v.x, v.y, v.z});
            Call("vertex_colour", {vb, double(colour), alpha});
        }
        Call("vertex_end", {vb});
        return int32_t(vb);
    }
    // The whole target covered at depth z, as two triangles wound clockwise on screen.
    int32_t Cover(uint32_t colour, double z = 0.5, double alpha = 1.0)
    {
        return Triangles({{0, 0, z}, {W, 0, z}, {W, H, z}, {W, H, z}, {0, H, z}, {0, 0, z}}, colour, alpha);
    }
    void Submit(int32_t vb, double kind = 4)
    {
        Call("vertex_submit", {double(vb), kind, -1});
        GR_Batch_Flush();
    }
    void DrawCover(uint32_t colour, double z = 0.5, double alpha = 1.0) { Submit(Cover(colour, z, alpha)); }
    int32_t format = -1;
};

TEST_F(GpuStateCheckTest, AlphaTestDiscardsWhatIsNotAboveTheReference)
{
    GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 3);
    Call("gpu_set_alphatestenable", {1});
    Call("gpu_set_alphatestref", {128});
    // 100/255 is not above 128/255: nothing drawn; 200/255 is.
    DrawCover(0x0000FF, 0.5, 100.0 / 255.0);
    EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, 0u);
    DrawCover(0x00FF00, 0.5, 1.0);
    EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, RGBA(0, 255, 0) & 0xFFFFFF);
    Call("gpu_set_alphatestenable", {0});
    Call("gpu_set_blendenable", {0});
    DrawCover(0x0000FF, 0.5, 100.0 / 255.0);
    EXPECT_EQ(Pixel(5, 5) & 0xFFFFFF, RGBA(255, 0, 0) & 0xFFFFFF);
}

TEST_F(GpuStateCheckTest, DepthTestAndDepthWriteAsDrawn)
{
    GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 3);
    Call("gpu_set_ztestenable", {1});
    Call("gpu_set_zwriteenable", {1});
    Call("gpu_set_zfunc", {4});  // less or equal
    DrawCover(0x0000FF, 0.3);
    DrawCover(0x00FF00, 0.6);  // behind: hidden
    EXPECT_EQ(Pixel(3, 3) & 0xFFFFFF, RGBA(255, 0, 0) & 0xFFFFFF);
    DrawCover(0xFF0000, 0.2);  // in front
    EXPECT_EQ(Pixel(3, 3) & 0xFFFFFF, RGBA(0, 0, 255) & 0xFFFFFF);
    // Greater: only what is behind the stored depth is drawn.
    Call("gpu_set_zfunc", {5});
    DrawCover(0x00FF00, 0.1);
    EXPECT_EQ(Pixel(3, 3) & 0xFFFFFF, RGBA(0, 0, 255) & 0xFFFFFF);
    DrawCover(0x00FF00, 0.9);
    EXPECT_EQ(Pixel(3, 3) & 0xFFFFFF, RGBA(0, 255, 0) & 0xFFFFFF);

    // Without depth writes the stored depth stays and a later nearer-than-stored
    // draw still passes.
    GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 3);
    Call("gpu_set_zfunc", {4});
    Call("gpu_set_zwriteenable", {0});
    DrawCover(0x0000FF, 0.3);
    DrawCover(0x00FF00, 0.6);
    EXPECT_EQ(Pixel(3, 3) & 0xFFFFFF, RGBA(0, 255, 0) & 0xFFFFFF);
    // With the depth test off everything is drawn.
    Call("gpu_set_zwriteenable", {1});
    DrawCover(0x0000FF, 0.1);
    Call("gpu_set_ztestenable", {0});
    DrawCover(0xFF0000, 0.9);
    EXPECT_EQ(Pixel(3, 3) & 0xFFFFFF, RGBA(0, 0, 255) & 0xFFFFFF);
}

TEST_F(GpuStateCheckTest, CullModesRemoveOneWindingEach)
{
    // Top-left, top-right, bottom-left: clockwise on a y-down screen; its mirror counter-clockwise.
    const int32_t clockwise = Triangles({{0, 0, 0.5}, {W, 0, 0.5}, {0, H, 0.5}}, 0x0000FF);
    const int32_t anticlockwise = Triangles({{0, 0, 0.5}, {0, H, 0.5}, {W, 0, 0.5}}, 0x00FF00);
    struct Case {
        double mode;
        bool clockwiseDrawn, anticlockwiseDrawn;
    };
    for (const Case c : {Case{0, true, true}, Case{1, false, true}, Case{2, true, false}, Case{3, true, true}}) {
        Call("gpu_set_cullmode", {c.mode});
        GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 3);
        Submit(clockwise);
        EXPECT_EQ((Pixel(3, 3) & 0xFFFFFF) != 0, c.clockwiseDrawn) << c.mode;
        GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 3);
        Submit(anticlockwise);
        EXPECT_EQ((Pixel(3, 3) & 0xFFFFFF) != 0, c.anticlockwiseDrawn) << c.mode;
    }
}

TEST_F(GpuStateCheckTest, BlendFactorsAndTheColourMaskAsDrawn)
{
    struct Case {
        std::vector<double> factors;
        uint32_t expected;
    };
    // Destination (100, 50, 20), source (50, 60, 70) opaque.
    const Case cases[] = {
        {{2, 2}, RGBA(150, 110, 90)},    // one, one
        {{1, 2}, RGBA(100, 50, 20)},     // zero, one
        {{2, 1}, RGBA(50, 60, 70)},      // one, zero
        {{12, 2}, RGBA(100, 50, 20)},    // 12 acts as zero
        {{5, 6}, RGBA(50, 60, 70)},      // normal
        {{7, 1}, RGBA(50, 60, 70)},      // destination alpha (1)
        {{8, 2}, RGBA(100, 50, 20)},     // inverse destination alpha (0), one
    };
    for (const Case& c : cases) {
        GR_Clear(RGBA(100, 50, 20, 255), 1.0f, 3);
        Call("gpu_set_blendmode_ext", c.factors);
        DrawCover(RGBA(50, 60, 70) & 0xFFFFFF);
        EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, c.expected & 0xFFFFFF) << c.factors[0] << "," << c.factors[1];
    }
    Call("gpu_set_blendmode", {0});
    // The mask keeps the channels it leaves out, the alpha one too.
    GR_Clear(RGBA(10, 20, 30, 40), 1.0f, 3);
    Call("gpu_set_blendenable", {0});
    Call("gpu_set_colourwriteenable", {0, 1, 0, 0});
    DrawCover(0xC8C8C8);
    EXPECT_EQ(Pixel(4, 4), RGBA(10, 200, 30, 40));
    Call("gpu_set_colourwriteenable", {0, 0, 0, 1});
    DrawCover(0xC8C8C8);
    EXPECT_EQ(Pixel(4, 4), RGBA(10, 200, 30, 255));
}

TEST_F(GpuStateCheckTest, FogBlendsTowardsItsColourWithDepth)
{
    GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 3);
    Call("gpu_set_fog", {1, double(0x0000FF), 0, 1});
    DrawCover(0x00FF00, 0.5);
    const uint32_t p = Pixel(4, 4);
    EXPECT_NEAR(double(p & 0xFF), 127.5, 2.0);
    EXPECT_NEAR(double((p >> 8) & 0xFF), 127.5, 2.0);
    // Off again: the plain colour, the fog colour kept.
    Call("gpu_set_fog", {0, 0, 0, 0});
    DrawCover(0x00FF00, 0.5);
    EXPECT_EQ(Pixel(4, 4) & 0xFFFFFF, RGBA(0, 255, 0) & 0xFFFFFF);
    EXPECT_EQ(g_RenderStateManager.GetRenderState(15), 0xFF0000FFu);
}

TEST_F(GpuStateCheckTest, PushedStateReturnsToThePixelsOnPop)
{
    GR_Clear(RGBA(100, 50, 20, 255), 1.0f, 3);
    Call("gpu_push_state", {});
    Call("gpu_set_blendmode", {1});
    Call("gpu_set_colourwriteenable", {1, 0, 0, 1});
    DrawCover(RGBA(50, 60, 70) & 0xFFFFFF);
    EXPECT_EQ(Pixel(2, 2), RGBA(150, 50, 20));
    Call("gpu_pop_state", {});
    DrawCover(RGBA(50, 60, 70) & 0xFFFFFF);
    EXPECT_EQ(Pixel(2, 2), RGBA(50, 60, 70));
    EXPECT_EQ(Call("gpu_get_blendmode", {}), 0);
    EXPECT_EQ(builtincalls::Array("gpu_get_colourwriteenable"), (std::vector<double>{1, 1, 1, 1}));
}

}  // namespace

namespace {

TEST_F(GpuStateCheckTest, FrozenBuffersWithoutVerticesOrFormatDrawNothing)
{
    const int32_t fmt = PositionColourFormat();
    format = fmt;
    // An empty closed buffer, frozen: nothing to draw, for every kind a frozen buffer takes.
    const double empty = Call("vertex_create_buffer", {});
    Call("vertex_begin", {empty, double(fmt)});
    Call("vertex_end", {empty});
    EXPECT_EQ(Call("vertex_freeze", {empty}), 0.0);
    // A frozen triangle whose format is then deleted.
    const int32_t orphan = Triangles({{0, 0, 0.5}, {W, 0, 0.5}, {0, H, 0.5}}, 0x0000FF);
    EXPECT_EQ(Call("vertex_freeze", {double(orphan)}), 0.0);
    // A frozen buffer never begun.
    const double never = Call("vertex_create_buffer", {});
    EXPECT_EQ(Call("vertex_freeze", {never}), 0.0);
    Call("vertex_format_delete", {double(fmt)});
    GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 3);
    for (double kind = 1; kind <= 5; ++kind) {
        Call("vertex_submit", {empty, kind, -1});
        Call("vertex_submit", {double(orphan), kind, -1});
        Call("vertex_submit", {never, kind, -1});
        GR_Batch_Flush();
    }
    EXPECT_EQ(Pixel(3, 3), RGBA(0, 0, 0, 255));
    EXPECT_TRUE(Reported("vertex_submit: Must finish with vertex_end() before submitting."));
    for (double vb : {empty, double(orphan), never}) EXPECT_EQ(Call("vertex_delete_buffer", {vb}), -1.0);
}

TEST_F(GpuStateCheckTest, FastSubmitWithABadKindOrBufferIsPassedOver)
{
    const int32_t vb = Cover(0x0000FF);
    const int32_t frozen = Cover(0x00FF00);
    Call("vertex_freeze", {double(frozen)});
    const int32_t deleted = Cover(0xFF0000);
    Call("vertex_delete_buffer", {double(deleted)});
    Vertex_SetReleaseMode(false);
    GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 3);
    for (double kind : {-1.0, 0.0, 7.0, 1000.0, 2147483647.0}) {
        Call("vertex_submit", {double(vb), kind, -1});
        Call("vertex_submit", {double(frozen), kind, -1});
        Call("vertex_submit", {double(deleted), kind, -1});
        GR_Batch_Flush();
    }
    // Kind 6 is no direct kind: a frozen buffer has no vertices left to copy.
    Call("vertex_submit", {double(frozen), 6, -1});
    GR_Batch_Flush();
    EXPECT_EQ(Pixel(3, 3), RGBA(0, 0, 0, 255));
    Vertex_SetReleaseMode(true);
}

TEST_F(GpuStateCheckTest, BuffersFromShortStandardLibraryBuffers)
{
    if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    const int32_t fmt = PositionColourFormat();  // 16 bytes
    struct Case {
        double size, type, used;  // used < 0: as created
        double offset, count;
    };
    const Case cases[] = {
        {1, 1, -1, 0, 4},     {1, 2, -1, 5, 4},     {10, 1, 0, 0, 2},       {10, 1, 3, 8, 2},
        {40, 0, -1, 1000, 3}, {40, 2, -1, 1000, 3}, {40, 1, -1, 39, 100},   {16, 1, -1, 0, 0},
    };
    for (const Case& c : cases) {
        const double source = Call("buffer_create", {c.size, c.type, 1});
        ASSERT_GE(source, 0.0);
        if (c.used >= 0) Call("buffer_set_used_size", {source, c.used});
        const double whole = Call("vertex_create_buffer_from_buffer", {source, double(fmt)});
        const Buffer_Vertex* w = VertexBuffer_Get(int32_t(whole));
        ASSERT_NE(w, nullptr) << c.size;
        EXPECT_GE(w->capacity, w->writeOffset);
        EXPECT_LE(uint64_t(w->vertexCount) * 16, w->writeOffset);
        const double part = Call("vertex_create_buffer_from_buffer_ext", {source, double(fmt), c.offset, c.count});
        const Buffer_Vertex* p = VertexBuffer_Get(int32_t(part));
        ASSERT_NE(p, nullptr) << c.size << " " << c.offset;
        EXPECT_EQ(p->vertexCount, int32_t(c.count));
        EXPECT_EQ(p->writeOffset, uint32_t(c.count) * 16);
        Call("vertex_submit", {whole, 4, -1});
        Call("vertex_submit", {part, 4, -1});
        GR_Batch_Flush();
        Call("vertex_delete_buffer", {whole});
        Call("vertex_delete_buffer", {part});
        Call("buffer_delete", {source});
    }
}

}  // namespace

namespace {

// A quad over the target whose texture coordinates run 0..u across.
void TexturedCover(GRTexture* texture, float u)
{
    GR_TexturedVertex* v = GR_Batch_AllocTextured(PR_TRIANGLELIST, texture, 6);
    const uint32_t white = 0xFFFFFFFFu;
    const float w = 32, h = 32;  // the test target
    v[0] = {0, 0, white, 0, 0, 0.5f};
    v[1] = {u, 0, white, w, 0, 0.5f};
    v[2] = {u, 1, white, w, h, 0.5f};
    v[3] = {u, 1, white, w, h, 0.5f};
    v[4] = {0, 1, white, 0, h, 0.5f};
    v[5] = {0, 0, white, 0, 0, 0.5f};
    GR_Batch_Flush();
}

TEST_F(GpuStateCheckTest, TextureFilterAndRepeatAsSampled)
{
    // Two texels: red on the left, blue on the right.
    GRTexture* texture = MakeTexture(2, 1, RGBA(255, 0, 0));
    reinterpret_cast<uint32_t*>(texture->pixels)[1] = RGBA(0, 0, 255);
    Call("gpu_set_blendenable", {0});
    Call("gpu_set_tex_mip_filter", {0});
    // Point sampling: no mixed texel anywhere.
    Call("gpu_set_tex_filter", {0});
    TexturedCover(texture, 1);
    EXPECT_EQ(Pixel(15, 4), RGBA(255, 0, 0));
    EXPECT_EQ(Pixel(16, 4), RGBA(0, 0, 255));
    // Linear: the middle mixes the two.
    Call("gpu_set_tex_filter", {1});
    TexturedCover(texture, 1);
    const uint32_t mid = Pixel(16, 4);
    EXPECT_GT(mid & 0xFF, 60u);
    EXPECT_GT((mid >> 16) & 0xFF, 60u);
    // Only stage 0 matters for this draw: another stage's filter changes nothing.
    Call("gpu_set_tex_filter", {1});
    Call("gpu_set_tex_filter_ext", {1, 0});
    TexturedCover(texture, 1);
    EXPECT_EQ(Pixel(16, 4), mid);
    Call("gpu_set_tex_filter_ext", {0, 0});
    TexturedCover(texture, 1);
    EXPECT_EQ(Pixel(16, 4), RGBA(0, 0, 255));

    // u from 0 to 2: repeated, the right half shows the texture again; clamped,
    // it shows the right edge texel.
    Call("gpu_set_tex_repeat", {1});
    TexturedCover(texture, 2);
    EXPECT_EQ(Pixel(17, 4), RGBA(255, 0, 0));
    Call("gpu_set_tex_repeat_ext", {0, 0});
    TexturedCover(texture, 2);
    EXPECT_EQ(Pixel(17, 4), RGBA(0, 0, 255));
    EXPECT_EQ(Pixel(31, 4), RGBA(0, 0, 255));
}

}  // namespace

namespace {

using testval::Str;
using testval::Undef;

// Arguments of the wrong kind, where game code slips: each call reports or
// carries on, and nothing reads outside its arguments.
TEST_F(GpuStateCheckTest, ArgumentsOfTheWrongKind)
{
    const int32_t vb = Cover(0x0000FF);
    auto strings = [] { return NumArray({}); };
    struct Case {
        const char* name;
        std::vector<RValue> args;
    };
    Case cases[] = {
        {"gpu_set_blendmode_ext", {NumArray({})}},
        {"gpu_set_blendmode_ext", {Str("5"), Undef()}},
        {"gpu_set_blendmode_ext_sepalpha", {strings()}},
        {"gpu_set_colourwriteenable", {Undef()}},
        {"gpu_set_fog", {Str("x")}},
        {"gpu_set_state", {Str("map")}},
        {"gpu_set_state", {Num(-1)}},
        {"gpu_set_tex_filter_ext", {Undef(), Undef()}},
        {"gpu_get_tex_max_aniso_ext", {Num(1e12)}},
        {"gpu_get_tex_mip_bias_ext", {Num(-1e12)}},
        {"matrix_multiply", {NumArray({}), NumArray({})}},
        {"matrix_set", {Num(1), NumArray({})}},
        {"matrix_stack_push", {NumArray({})}},
        {"matrix_stack_set", {NumArray({})}},
        {"matrix_transform_vertex", {NumArray({1, 2}), Num(1), Num(2), Num(3)}},
        {"draw_light_get", {Num(1e12)}},
        {"draw_light_enable", {Num(4294967296.0 + 3), Num(1)}},
        {"vertex_submit", {Num(vb), Str("tri"), Num(-1)}},
        {"vertex_submit", {Num(vb), Num(4), Str("tex")}},
        {"vertex_submit", {Num(vb), Num(4), Undef()}},
        {"vertex_submit", {Num(1e12), Num(4), Num(-1)}},
        {"vertex_begin", {Num(vb), Str("fmt")}},
        {"vertex_end", {Num(-5)}},
        {"vertex_get_number", {Num(1e12)}},
        {"vertex_get_buffer_size", {Num(-1e12)}},
        {"vertex_delete_buffer", {Num(4294967295.0)}},
        {"vertex_freeze", {Num(2147483648.0)}},
        {"vertex_create_buffer_from_buffer", {Num(-1), Num(-1)}},
        {"vertex_create_buffer_from_buffer_ext", {Num(0), Num(0), Num(0), Num(0)}},
        {"vertex_format_delete", {Num(-1)}},
        {"vertex_format_add_custom", {Num(1e12), Num(-1e12)}},
    };
    for (Case& c : cases) {
        RValue r = CallBuiltin(c.name, std::move(c.args));
        RValue_Release(&r);
        capture.error.m_text.clear();
        capture.release.m_text.clear();
        g_ErrorAbortRequested = false;
    }
    GR_Batch_Flush();
    // The buffer and the state are still usable.
    Call("gpu_set_blendmode", {0});
    Call("gpu_set_colourwriteenable", {1, 1, 1, 1});
    GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 3);
    Submit(vb);
    EXPECT_EQ(Pixel(3, 3), RGBA(255, 0, 0));
}

}  // namespace

namespace {

// A state changed between two draws of one frame applies to the second only,
// with no flush in between.
TEST_F(GpuStateCheckTest, StateChangesBetweenBatchedDrawsApplyToTheLaterOnly)
{
    const int32_t left = Triangles({{0, 0, 0.5}, {16, 0, 0.5}, {16, 32, 0.5}, {16, 32, 0.5}, {0, 32, 0.5}, {0, 0, 0.5}},
                                   RGBA(50, 60, 70) & 0xFFFFFF);
    const int32_t right = Triangles(
        {{16, 0, 0.5}, {32, 0, 0.5}, {32, 32, 0.5}, {32, 32, 0.5}, {16, 32, 0.5}, {16, 0, 0.5}}, RGBA(50, 60, 70) & 0xFFFFFF);
    GR_Clear(RGBA(100, 50, 20, 255), 1.0f, 3);
    Call("vertex_submit", {double(left), 4, -1});
    Call("gpu_set_blendmode", {1});
    Call("gpu_set_colourwriteenable", {1, 0, 0, 1});
    Call("vertex_submit", {double(right), 4, -1});
    Call("gpu_push_state", {});
    Call("gpu_set_blendmode", {3});
    Call("gpu_pop_state", {});
    GR_Batch_Flush();
    EXPECT_EQ(Pixel(4, 4), RGBA(50, 60, 70));
    EXPECT_EQ(Pixel(24, 4), RGBA(150, 50, 20));
}

}  // namespace

namespace {

// Setting the view or the projection the renderer already has leaves the
// draw region where the 2D view put it.
TEST_F(GpuStateCheckTest, MatrixSetOfTheCurrentMatricesKeepsTheDrawRegion)
{
    for (const float angle : {0.0f, 30.0f, 90.0f, 200.0f}) {
        GR_SetView2D(100, 50, 320, 240, angle);
        const GR_ViewState before = g_Render.view;
        for (double kind : {0.0, 1.0}) {
            RValue m = CallBuiltin("matrix_get", {Num(kind)});
            RValue r = CallBuiltin("matrix_set", {Num(kind), m});
            RValue_Release(&r);
            RValue_Release(&m);
            EXPECT_NEAR(g_Render.view.x, before.x, 0.05f) << angle << " " << kind;
            EXPECT_NEAR(g_Render.view.y, before.y, 0.05f) << angle << " " << kind;
            EXPECT_NEAR(g_Render.view.w, before.w, 0.05f) << angle << " " << kind;
            EXPECT_NEAR(g_Render.view.h, before.h, 0.05f) << angle << " " << kind;
            EXPECT_NEAR(g_Render.view.angle, before.angle, 0.05f) << angle << " " << kind;
            for (int i = 0; i < 4; ++i) EXPECT_NEAR(g_Render.view.bounds[i], before.bounds[i], 0.05f) << i;
        }
    }
    SetPixelProjection();
}

// A camera applied puts the draw region on its view rectangle, turned by its angle.
TEST_F(GpuStateCheckTest, AnAppliedCameraSetsItsOwnDrawRegion)
{
    if (Function_FindBuiltin("camera_create_view") < 0) {
        Run_AttachBuiltins();
        Function_AddNames(g_CameraBuiltinNames, g_CameraBuiltinNameCount);
    }
    for (const float angle : {0.0f, 30.0f, 90.0f, 200.0f}) {
        const double id = Call("camera_create_view", {100, 50, 320, 240, angle});
        Call("camera_apply", {id});
        const GR_ViewState applied = g_Render.view;
        GR_ComputeViewBounds(100, 50, 320, 240, angle);
        EXPECT_NEAR(applied.x, 100, 0.05f) << angle;
        EXPECT_NEAR(applied.y, 50, 0.05f) << angle;
        EXPECT_NEAR(applied.w, 320, 0.05f) << angle;
        EXPECT_NEAR(applied.h, 240, 0.05f) << angle;
        EXPECT_NEAR(applied.angle, angle, 0.05f) << angle;
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(applied.bounds[i], g_Render.view.bounds[i], 0.05f) << angle << " " << i;
        Call("camera_destroy", {id});
    }
    g_CameraManager.Clear();
    SetPixelProjection();
}

}  // namespace

namespace {

// The alpha channel blends by the alpha factors; a colour factor given for
// alpha stands for its alpha counterpart.
TEST_F(GpuStateCheckTest, SeparateAlphaFactorsAsDrawn)
{
    struct Case {
        std::vector<double> factors;
        uint32_t alpha;  // source alpha 128 over destination alpha 40
    };
    const Case cases[] = {
        {{2, 1, 2, 1}, 128},   // one, zero
        {{2, 1, 1, 2}, 40},    // zero, one
        {{2, 1, 3, 1}, 64},    // source colour acts as source alpha: 128 x 128 / 255
        {{2, 1, 2, 2}, 168},   // one, one
        {{2, 1, 12, 2}, 40},   // 12 acts as zero
    };
    for (const Case& c : cases) {
        GR_Clear(RGBA(10, 20, 30, 40), 1.0f, 3);
        Call("gpu_set_blendmode_ext_sepalpha", c.factors);
        DrawCover(RGBA(50, 60, 70) & 0xFFFFFF, 0.5, 128.0 / 255.0);
        const uint32_t p = Pixel(4, 4);
        EXPECT_EQ(p & 0xFFFFFF, RGBA(50, 60, 70) & 0xFFFFFF) << c.factors[2] << "," << c.factors[3];
        EXPECT_NEAR(double(p >> 24), double(c.alpha), 1.0) << c.factors[2] << "," << c.factors[3];
    }
}

}  // namespace

namespace {

// Formats whose extra elements all count as texture coordinates or colours
// (custom sizes, blend indices, a second colour): the built-in shaders find
// their position and colour, with or without a texture.
TEST_F(GpuStateCheckTest, FormatsWithExtraElementsStillDrawPositionAndColour)
{
    GRTexture* texture = MakeTexture(2, 2, RGBA(255, 255, 255));
    const int32_t id = GR_Texture_Register(texture, 2, 2);
    ASSERT_GE(id, 0);
    struct Layout {
        std::vector<std::pair<int, int>> custom;  // type, usage after position and colour
    };
    const Layout layouts[] = {
        {{}},
        {{{1, 4}, {2, 4}, {3, 4}}},  // three texture coordinates of other sizes
        {{{6, 6}, {5, 2}}},          // ubyte4 blend indices, a second colour
    };
    for (const Layout& l : layouts) {
        Call("vertex_format_begin", {});
        Call("vertex_format_add_position", {});
        Call("vertex_format_add_colour", {});
        for (const auto& [type, usage] : l.custom) Call("vertex_format_add_custom", {double(type), double(usage)});
        const double fmt = Call("vertex_format_end", {});
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, fmt});
        const double corners[6][2] = {{0, 0}, {W, 0}, {W, H}, {W, H}, {0, H}, {0, 0}};
        for (const auto& c : corners) {
            Call("vertex_position", {vb, c[0], c[1]});
            Call("vertex_colour", {vb, double(0x00FF00), 1});
            for (const auto& [type, usage] : l.custom) {
                switch (type) {
                case 1: Call("vertex_float1", {vb, 0}); break;
                case 2: Call("vertex_float2", {vb, 0, 0}); break;
                case 3: Call("vertex_float3", {vb, 0, 0, 1}); break;
                case 4: Call("vertex_float4", {vb, 0, 0, 0, 0}); break;
                case 5: Call("vertex_argb", {vb, double(0xFFFFFFFFu)}); break;
                case 6: Call("vertex_ubyte4", {vb, 1, 2, 3, 4}); break;
                }
            }
        }
        Call("vertex_end", {vb});
        ASSERT_EQ(Call("vertex_get_number", {vb}), 6.0) << l.custom.size();
        for (double tex : {-1.0, double(id)}) {
            GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 3);
            Call("vertex_submit", {vb, 4, tex});
            GR_Batch_Flush();
            EXPECT_EQ(Pixel(3, 3), RGBA(0, 255, 0)) << l.custom.size() << " " << tex;
        }
        Call("vertex_delete_buffer", {vb});
        Call("vertex_format_delete", {fmt});
    }
    g_Render.textures.table[id]->borrowed = true;  // the test environment frees the texture itself
    GR_Texture_Free(id);
}

}  // namespace

namespace {

// A frozen buffer is drawn at once: with the state set just before, and
// before the state set just after.
TEST_F(GpuStateCheckTest, FrozenBuffersDrawWithTheStateOfTheirSubmit)
{
    const int32_t vb = Cover(RGBA(50, 60, 70) & 0xFFFFFF);
    ASSERT_EQ(Call("vertex_freeze", {double(vb)}), 0.0);
    GR_Clear(RGBA(100, 50, 20, 255), 1.0f, 3);
    Call("gpu_set_blendmode", {1});
    Call("vertex_submit", {double(vb), 4, -1});
    Call("gpu_set_blendmode", {0});
    Call("gpu_set_colourwriteenable", {0, 0, 0, 0});
    GR_Batch_Flush();
    EXPECT_EQ(Pixel(4, 4), RGBA(150, 110, 90));
    Call("vertex_submit", {double(vb), 4, -1});
    EXPECT_EQ(Pixel(4, 4), RGBA(150, 110, 90));
    Call("gpu_set_colourwriteenable", {1, 1, 1, 1});
    Call("vertex_submit", {double(vb), 5, -1});  // as a strip its first triangle is the upper right half
    EXPECT_EQ(Pixel(24, 4), RGBA(50, 60, 70));
}

}  // namespace
