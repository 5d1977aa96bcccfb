// A vertex buffer filled by the fast writers with calls shorter than its
// elements counts more vertices than its bytes hold. Drawn from the block,
// only the vertices whose bytes were written are drawn; frozen, the GPU copy
// holds only those bytes, and its draw takes no vertex from past them either.
#include "VertexBufferTest.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"

namespace {

class Check30VbufFrozenWritten : public VertexBufferTest {
protected:
    // A strip of three whole green vertices (the upper left half of the
    // target) and a fourth counted from two 4-byte calls: its position
    // (W, H) is written, its colour never is.
    static double ShortStrip(int32_t format)
    {
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, double(format)});
        Vertex_SetReleaseMode(false);
        const double corners[3][2] = {{0, 0}, {W, 0}, {0, H}};
        for (const auto& c : corners) {
            Call("vertex_position", {vb, c[0], c[1]});
            Call("vertex_colour", {vb, double(0x00FF00), 1});
        }
        Call("vertex_float1", {vb, W});
        Call("vertex_float1", {vb, H});
        Vertex_SetReleaseMode(true);
        Call("vertex_end", {vb});
        return vb;
    }
};

TEST_F(Check30VbufFrozenWritten, AStripDrawsOnlyItsWrittenVerticesFrozenOrNot)
{
    Call("vertex_format_begin", {});
    Call("vertex_format_add_position", {});
    Call("vertex_format_add_colour", {});
    const int32_t format = int32_t(Call("vertex_format_end", {}));
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen" : "from the block");
        const double vb = ShortStrip(format);
        ASSERT_EQ(Call("vertex_get_number", {vb}), 4.0);
        if (frozen) {
            ASSERT_EQ(Call("vertex_freeze", {vb}), 0.0);
        }
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        Call("vertex_submit", {vb, 5, -1});
        GR_Batch_Flush();
        EXPECT_EQ(Pixel(4, 4), RGBA(0, 255, 0));  // the first triangle
        // Just past the diagonal the second triangle would show, with the
        // colour of bytes that were never written.
        EXPECT_EQ(Pixel(17, 17), RGBA(0, 0, 0));
        EXPECT_EQ(Pixel(30, 30), RGBA(0, 0, 0));
        Call("vertex_delete_buffer", {vb});
    }
}

}  // namespace
