// A vertex buffer submitted with the texture of a surface that has been freed:
// the submit is refused as for any value that names no texture, and nothing is
// drawn, from the block and from a frozen copy, by the validating and the fast
// body alike; while the surface lives its texture is drawn.
#include "VertexBufferTest.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Surface.h"

namespace {

class Ck35VertexFreedTexture : public VertexBufferTest {
protected:
    // A closed buffer holding one white quad over the whole target.
    static double Ck35VertexQuad(int32_t format)
    {
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, double(format)});
        const double corners[6][4] = {{0, 0, 0, 0}, {W, 0, 1, 0}, {0, H, 0, 1},
                                      {W, 0, 1, 0}, {W, H, 1, 1}, {0, H, 0, 1}};
        for (const auto& c : corners) Vertex(vb, c[0], c[1], 0xFFFFFF, c[2], c[3]);
        Call("vertex_end", {vb});
        return vb;
    }
    int32_t Ck35VertexLit()
    {
        int32_t n = 0;
        for (uint32_t p : Read(target)) n += p != RGBA(0, 0, 0);
        return n;
    }
};

TEST_F(Ck35VertexFreedTexture, AFreedSurfacesTextureIsRefusedAndDrawsNothing)
{
    const int32_t format = Format();
    for (const bool fast : {false, true}) {
        for (const bool frozen : {false, true}) {
            SCOPED_TRACE(std::string(fast ? "fast" : "validating") + (frozen ? ", frozen" : ", from the block"));
            const int32_t surface = Surface_Create(8, 8, -1, 6);
            ASSERT_GE(surface, 0);
            const int32_t texture = Surface_GetTextureId(surface);
            ASSERT_GE(texture, 0);
            const double vb = Ck35VertexQuad(format);
            if (frozen) {
                ASSERT_EQ(Call("vertex_freeze", {vb}), 0.0);
            }
            Vertex_SetReleaseMode(!fast);
            // Alive, the surface's texture is drawn (cleared to transparent black
            // here, so the quad blends to nothing): the value is a texture.
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            Call("vertex_submit", {vb, 4, double(texture)});
            GR_Batch_Flush();
            EXPECT_FALSE(Reported("Illegal texture supplied."));
            Surface_Free(surface, false);
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            Call("vertex_submit", {vb, 4, double(texture)});
            GR_Batch_Flush();
            EXPECT_TRUE(Reported("Illegal texture supplied."));
            EXPECT_EQ(Ck35VertexLit(), 0);  // not the quad in its vertex colour
            // With no texture it is drawn in its vertex colour.
            Call("vertex_submit", {vb, 4, -1});
            GR_Batch_Flush();
            EXPECT_EQ(Ck35VertexLit(), W * H);
            Vertex_SetReleaseMode(true);
            Call("vertex_delete_buffer", {vb});
        }
    }
}

}  // namespace
