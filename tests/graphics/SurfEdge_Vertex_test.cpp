// Vertex buffers whose vertex count does not fit their primitive list: a
// buffer of four triangle-list vertices draws its one triangle, and the next
// buffer submitted with the same kind, format and texture (which the batch
// takes into the same draw) still draws its own primitives where they are.
#include <utility>
#include <vector>

#include "VertexBufferTest.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"

namespace {

class SurfEdgeVertexTest : public VertexBufferTest {
protected:
    // A format of 2d position and colour.
    static int32_t PositionColour()
    {
        Call("vertex_format_begin", {});
        Call("vertex_format_add_position", {});
        Call("vertex_format_add_colour", {});
        return int32_t(Call("vertex_format_end", {}));
    }
    // A closed buffer of the points, all of one colour.
    static double Points(int32_t format, const std::vector<std::pair<double, double>>& points, uint32_t colour)
    {
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, double(format)});
        for (const auto& [x, y] : points) {
            Call("vertex_position", {vb, x, y});
            Call("vertex_colour", {vb, double(colour), 1});
        }
        Call("vertex_end", {vb});
        return vb;
    }
};

TEST_F(SurfEdgeVertexTest, ListsDrawWholePrimitivesAndTheNextBufferItsOwn)
{
    const uint32_t blue = 0xFF0000, green = 0x00FF00;
    struct Case {
        const char* what;
        double kind;
        std::vector<std::pair<double, double>> first, second;
        int32_t firstX, firstY, secondX, secondY;  // a pixel of each buffer's drawing
    };
    const Case cases[] = {
        // A triangle on the left and one stray vertex, then a triangle on the right.
        {"triangle list", 4, {{0, 0}, {16, 0}, {0, 32}, {5, 5}}, {{16, 0}, {32, 0}, {32, 32}}, 3, 3, 30, 3},
        // A line along row 2 and one stray vertex, then a line along row 10.
        {"line list", 2, {{0, 2.5}, {32, 2.5}, {0, 20.5}}, {{0, 10.5}, {32, 10.5}}, 16, 2, 16, 10},
    };
    const int32_t format = PositionColour();
    SetPixelProjection();
    for (const Case& c : cases) {
        GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 3);
        const double a = Points(format, c.first, blue), b = Points(format, c.second, green);
        Call("vertex_submit", {a, c.kind, -1});
        Call("vertex_submit", {b, c.kind, -1});
        GR_Batch_Flush();
        EXPECT_EQ(Pixel(c.firstX, c.firstY), RGBA(0, 0, 255)) << c.what;
        EXPECT_EQ(Pixel(c.secondX, c.secondY), RGBA(0, 255, 0)) << c.what;
        // Still four (three) vertices: only the draw leaves the stray one out.
        EXPECT_EQ(Call("vertex_get_number", {a}), double(c.first.size())) << c.what;
    }
}

}  // namespace
