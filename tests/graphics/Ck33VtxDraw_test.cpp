// Script vertex buffers as they are drawn, read back from the target: a quad
// textured through a texture id, through a texture-page handle and with no
// texture, from the block and from a frozen copy; every primitive kind drawn
// the same from the block and frozen; a world matrix from matrix_build
// turning a submitted buffer; and the view region that matrix_set gives a
// script camera.
#include <vector>

#include "BuiltinCalls.h"
#include "VertexBufferTest.h"
#include "data/TexturePages.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureHandle.h"
#include "render/Graphics_TextureObject.h"
#include "render/Graphics_TextureTable.h"

namespace {

using testval::Num;

class Ck33VtxDraw : public VertexBufferTest {
protected:
    // A closed buffer of the position, colour, texture coordinate format.
    struct Ck33VtxCorner {
        double x, y, u, v;
    };
    static double Ck33VtxBuffer(int32_t format, const std::vector<Ck33VtxCorner>& corners, uint32_t colour = 0xFFFFFF)
    {
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, double(format)});
        for (const Ck33VtxCorner& c : corners) Vertex(vb, c.x, c.y, colour, c.u, c.v);
        Call("vertex_end", {vb});
        return vb;
    }
    static void Ck33VtxSubmit(double vb, double kind, RValue texture)
    {
        RValue r = CallBuiltin("vertex_submit", {Num(vb), Num(kind), texture});
        RValue_Release(&r);
        GR_Batch_Flush();
    }
    static RValue Ck33VtxNumbers(const char* name, const std::vector<double>& args)
    {
        std::vector<RValue> values;
        for (double d : args) values.push_back(Num(d));
        return CallBuiltin(name, std::move(values));
    }
};

// Texel (0, 0) lands at the top left, (1, 0) at the top right and so on,
// whichever way the texture is named and whether the buffer is frozen; the
// half-transparent texel blends over the clear colour; -1 draws the vertex colour.
TEST_F(Ck33VtxDraw, ATexturedQuadMapsItsTexelsTheSameWayEveryTextureIsNamed)
{
    GRTexture* texture = MakeTexture(2, 2, 0);
    uint32_t* texels = reinterpret_cast<uint32_t*>(texture->pixels);
    texels[0] = RGBA(255, 0, 0);
    texels[1] = RGBA(0, 255, 0);
    texels[2] = RGBA(0, 0, 255);
    texels[3] = RGBA(255, 255, 255, 128);
    const int32_t id = GR_Texture_Register(texture, 2, 2);
    ASSERT_GE(id, 0);
    TPageEntry entry{0, 0, 2, 2, 0, 0, 2, 2, 2, 2, int16_t(id)};
    const int64_t handle = TextureHandle_FromEntry(&entry);
    const int32_t format = Format();
    const std::vector<Ck33VtxCorner> quad = {{0, 0, 0, 0}, {W, 0, 1, 0}, {0, H, 0, 1},
                                             {W, 0, 1, 0}, {W, H, 1, 1}, {0, H, 0, 1}};
    struct Named {
        const char* what;
        RValue value;
        uint32_t vertexColour;
        uint32_t corners[4];  // top left, top right, bottom left, bottom right
    };
    const Named names[] = {
        {"texture id",
         Num(id),
         0xFFFFFF,
         {RGBA(255, 0, 0), RGBA(0, 255, 0), RGBA(0, 0, 255), RGBA(128, 128, 128, 191)}},
        {"page handle",
         testval::Ptr(handle),
         0xFFFFFF,
         {RGBA(255, 0, 0), RGBA(0, 255, 0), RGBA(0, 0, 255), RGBA(128, 128, 128, 191)}},
        {"no texture", Num(-1), 0x00FFFF, {RGBA(255, 255, 0), RGBA(255, 255, 0), RGBA(255, 255, 0), RGBA(255, 255, 0)}},
    };
    for (const bool frozen : {false, true}) {
        for (const Named& n : names) {
            SCOPED_TRACE(std::string(n.what) + (frozen ? ", frozen" : ", from the block"));
            const double vb = Ck33VtxBuffer(format, quad, n.vertexColour);
            if (frozen) {
                ASSERT_EQ(Call("vertex_freeze", {vb}), 0.0);
            }
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            Ck33VtxSubmit(vb, 4, n.value);
            EXPECT_EQ(Pixel(4, 4), n.corners[0]);
            EXPECT_EQ(Pixel(28, 4), n.corners[1]);
            EXPECT_EQ(Pixel(4, 28), n.corners[2]);
            EXPECT_EQ(Pixel(28, 28), n.corners[3]);
            EXPECT_TRUE(capture.error.m_text.empty()) << capture.error.m_text;
            Call("vertex_delete_buffer", {vb});
        }
    }
    TextureHandle_Forget(&entry);
    g_Render.textures.table[id]->borrowed = true;  // the test environment frees the texture itself
    GR_Texture_Free(id);
}

// Five vertices drawn as points, lines, a line strip, triangles and a triangle
// strip light the same pixels from the block as from the frozen copy; the fan,
// which only the block can draw, covers the square its rim spans.
TEST_F(Ck33VtxDraw, EveryKindDrawsTheSameFromTheBlockAndFrozen)
{
    const int32_t format = Format();
    const std::vector<Ck33VtxCorner> rim = {
        {2.5, 2.5, 0, 0}, {28.5, 2.5, 0, 0}, {28.5, 28.5, 0, 0}, {2.5, 28.5, 0, 0}, {15.5, 15.5, 0, 0}};
    const struct {
        int32_t kind;
        int32_t lit;
    } kinds[] = {{1, 5}, {2, 52}, {3, 91}, {4, 351}, {5, 507}};
    auto litPixels = [](const std::vector<uint32_t>& pixels) {
        int32_t n = 0;
        for (uint32_t p : pixels) n += p != RGBA(0, 0, 0);
        return n;
    };
    for (const auto& k : kinds) {
        std::vector<uint32_t> pictures[2];
        for (const bool frozen : {false, true}) {
            const double vb = Ck33VtxBuffer(format, rim, 0x00FF00);
            if (frozen) {
                ASSERT_EQ(Call("vertex_freeze", {vb}), 0.0);
            }
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            Ck33VtxSubmit(vb, k.kind, Num(-1));
            pictures[frozen] = Read(target);
            Call("vertex_delete_buffer", {vb});
        }
        EXPECT_EQ(litPixels(pictures[0]), k.lit) << k.kind;
        EXPECT_EQ(pictures[0], pictures[1]) << k.kind;
    }
    const double vb = Ck33VtxBuffer(format, rim, 0x00FF00);
    GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
    Ck33VtxSubmit(vb, 6, Num(-1));
    EXPECT_EQ(litPixels(Read(target)), 26 * 26);
    EXPECT_TRUE(capture.error.m_text.empty()) << capture.error.m_text;
}

// matrix_build's z turn of 90 degrees takes a point right of its origin above
// it on the y-down target, for the block and for the frozen copy alike.
TEST_F(Ck33VtxDraw, AWorldMatrixFromMatrixBuildTurnsASubmittedBuffer)
{
    const int32_t format = Format();
    const double vb = Ck33VtxBuffer(
        format, {{4, -2, 0, 0}, {12, -2, 0, 0}, {4, 2, 0, 0}, {12, -2, 0, 0}, {12, 2, 0, 0}, {4, 2, 0, 0}}, 0x00FF00);
    RValue turn = Ck33VtxNumbers("matrix_build", {16, 16, 0, 0, 0, 90, 1, 1, 1});
    RValue none = Ck33VtxNumbers("matrix_build", {0, 0, 0, 0, 0, 0, 1, 1, 1});
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen" : "from the block");
        if (frozen) {
            ASSERT_EQ(Call("vertex_freeze", {vb}), 0.0);
        }
        RValue r = CallBuiltin("matrix_set", {Num(2), turn});
        RValue_Release(&r);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        Ck33VtxSubmit(vb, 4, Num(-1));
        EXPECT_EQ(Pixel(16, 8), RGBA(0, 255, 0));  // above the origin
        EXPECT_EQ(Pixel(24, 16), RGBA(0, 0, 0));   // where it was, unturned
        EXPECT_EQ(Pixel(16, 24), RGBA(0, 0, 0));   // below: a turn the other way
        r = CallBuiltin("matrix_set", {Num(2), none});
        RValue_Release(&r);
    }
    RValue_Release(&turn);
    RValue_Release(&none);
}

// A script camera (a look-at view and an orthographic projection) gives the
// view region centred on its eye, whichever matrix is set first and whichever
// sign the projection's height has.
TEST_F(Ck33VtxDraw, MatrixSetGivesAScriptCameraItsRegion)
{
    for (const double h : {240.0, -240.0}) {
        for (const bool viewFirst : {false, true}) {
            SCOPED_TRACE(std::to_string(h) + (viewFirst ? " view first" : " projection first"));
            RValue view = Ck33VtxNumbers("matrix_build_lookat", {100, 50, -10, 100, 50, 0, 0, 1, 0});
            RValue projection = Ck33VtxNumbers("matrix_build_projection_ortho", {320, h, 1, 32000});
            const int32_t order[2] = {viewFirst ? 0 : 1, viewFirst ? 1 : 0};
            for (const int32_t kind : order) {
                RValue r = CallBuiltin("matrix_set", {Num(kind), kind == 0 ? view : projection});
                RValue_Release(&r);
            }
            EXPECT_NEAR(g_Render.view.x, -60, 1e-3);
            EXPECT_NEAR(g_Render.view.y, -70, 1e-3);
            EXPECT_NEAR(g_Render.view.w, 320, 1e-3);
            EXPECT_NEAR(g_Render.view.h, 240, 1e-3);
            EXPECT_NEAR(g_Render.view.angle, 0, 1e-3);
            RValue_Release(&view);
            RValue_Release(&projection);
        }
    }
}

}  // namespace
