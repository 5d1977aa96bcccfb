// Vertex buffers whose vertex count does not fit their primitive list: a
// buffer of four triangle-list vertices draws its one triangle, and the next
// buffer submitted with the same kind, format and texture (which the batch
// takes into the same draw) still draws its own primitives where they are.
// And vertex built-ins given an argument whose conversion deletes the buffer,
// format or source they work on: a struct's valueOf runs script code.
#include <string>
#include <utility>
#include <vector>

#include "NativeMember.h"
#include "VertexBufferTest.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"

namespace {

// What the valueOf below calls (a built-in of one argument) and the number it gives.
const char* g_SurfEdgeDoomCall = nullptr;
double g_SurfEdgeDoomArg = -1, g_SurfEdgeDoomValue = 0;

void F_SurfEdgeDoomValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_SurfEdgeDoomCall) {
        RValue done = CallBuiltin(g_SurfEdgeDoomCall, {testval::Num(g_SurfEdgeDoomArg)});
        RValue_Release(&done);
    }
    RValue_SetReal(&r, g_SurfEdgeDoomValue);
}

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

// Each built-in reads all its arguments before it looks up what they name,
// so the one deleted by an argument's conversion is refused as missing.
TEST_F(SurfEdgeVertexTest, ArgumentsThatDeleteWhatTheBuiltinWorksOn)
{
    if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    auto doomed = [](const char* call, double arg, double value) {
        g_SurfEdgeDoomCall = call;
        g_SurfEdgeDoomArg = arg;
        g_SurfEdgeDoomValue = value;
        RValue element;
        ZBObjectBase* o = RValue_SetNewStruct(&element);
        TestStruct_PutNative(o, "valueOf", F_SurfEdgeDoomValueOf);
        return element;
    };
    auto call = [](const char* name, std::vector<RValue> args) {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    };
    using testval::Num;
    const int32_t format = PositionColour();
    // A closed buffer of three vertices, its standard-library copy and a buffer to copy into.
    auto vertices = [&] { return Points(format, {{0, 0}, {1, 0}, {0, 1}}, 0xFF); };

    double vb = vertices();
    Call("vertex_begin", {vb, double(format)});
    call("vertex_position", {Num(vb), doomed("vertex_delete_buffer", vb, 1), Num(2)});
    EXPECT_TRUE(Reported("VERTEX BUILDER: Illegal vertex buffer specified.")) << "vertex_position";

    vb = vertices();
    Call("vertex_begin", {vb, double(format)});
    Vertex_SetReleaseMode(false);
    call("vertex_position", {Num(vb), doomed("vertex_delete_buffer", vb, 1), Num(2)});
    vb = vertices();
    Call("vertex_begin", {vb, double(format)});
    call("vertex_colour", {Num(vb), doomed("vertex_delete_buffer", vb, 0xFF), Num(1)});
    Vertex_SetReleaseMode(true);
    EXPECT_EQ(VertexBuffer_Get(int32_t(vb)), nullptr) << "fast writers";

    vb = vertices();
    call("vertex_begin", {Num(vb), doomed("vertex_delete_buffer", vb, format)});
    EXPECT_TRUE(Reported("Illegal vertex buffer specified")) << "vertex_begin";

    vb = vertices();
    call("vertex_submit", {Num(vb), doomed("vertex_delete_buffer", vb, 4), Num(-1)});
    EXPECT_TRUE(Reported("vertex_submit: Illegal vertex buffer specified.")) << "vertex_submit";

    double source = Call("buffer_create", {64, 1, 1});
    call("vertex_create_buffer_from_buffer_ext", {Num(source), Num(format), Num(0), doomed("buffer_delete", source, 1)});
    EXPECT_TRUE(Reported("vertex_create_buffer_from_buffer_ext: specified buffer doesn't exists"))
        << "vertex_create_buffer_from_buffer_ext";
    const int32_t other = PositionColour();
    source = Call("buffer_create", {64, 1, 1});
    call("vertex_create_buffer_from_buffer", {Num(source), doomed("vertex_format_delete", other, other)});
    EXPECT_TRUE(Reported("vertex_create_buffer_from_buffer: specified vertex format doesn't exist"))
        << "vertex_create_buffer_from_buffer";
    Call("buffer_delete", {source});

    vb = vertices();
    call("buffer_create_from_vertex_buffer_ext", {Num(vb), Num(1), Num(1), Num(0), doomed("vertex_delete_buffer", vb, 1)});
    EXPECT_TRUE(Reported("buffer_create_from_vertex_buffer_ext: Specified vertex buffer doesn't exist."))
        << "buffer_create_from_vertex_buffer_ext";
    vb = vertices();
    const double dest = Call("buffer_create", {64, 1, 1});
    call("buffer_copy_from_vertex_buffer",
         {Num(vb), Num(0), Num(1), Num(dest), doomed("vertex_delete_buffer", vb, 0)});
    EXPECT_TRUE(Reported("buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index"))
        << "buffer_copy_from_vertex_buffer";
    Call("buffer_delete", {dest});
    g_SurfEdgeDoomCall = nullptr;
}

}  // namespace
