// A vertex buffer whose format lacks position or colour cannot be drawn by the
// built-in shaders: with no game shader set it is refused with the same line
// whether it is frozen or not (frozen, it was read with the 36-byte built-in
// layout, past the end of its GPU copy), and nothing is drawn. Frozen buffers
// the built-in shaders can read, and any format under a game shader, draw.
#include <string>
#include <vector>

#include "VertexShaderTest.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"

namespace Ck47BatchFrozenLayout {

using builtincalls::Real;
using testval::Num;

constexpr const char* kCk47BatchRefusal =
    "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need position and "
    "colour)";

// A game shader that reads the position alone and draws green.
PackShader Ck47BatchPositionShader()
{
    PackShader s;
    s.name = "sh_position_only";
    s.vertexSource = "#version 330 core\n"
                     "#pragma gpu_cbuffer(Matrices, 0)\n"
                     "layout(std140) uniform Matrices {\n"
                     "  mat4 tx_Matrices[5];\n"
                     "} m;\n"
                     "in vec3 POSITION0;\n"
                     "void main() { gl_Position = m.tx_Matrices[4] * vec4(POSITION0, 1.0); }\n";
    s.pixelSource = "#version 330 core\n"
                    "out vec4 SV_Target0;\n"
                    "void main() { SV_Target0 = vec4(0.0, 1.0, 0.0, 1.0); }\n";
    return s;
}

enum Ck47BatchElements { CK47BATCH_POSITION, CK47BATCH_POSITION_TEXCOORD, CK47BATCH_POSITION_COLOUR };

class Ck47BatchFrozenLayout : public VertexShaderTest {
protected:
    // A closed triangle list of two triangles covering (0, 0)-(16, 16), in a
    // format of position and the elements asked for, frozen when asked.
    static double Square(Ck47BatchElements elements, bool frozen, double* format)
    {
        Call("vertex_format_begin", {});
        Call("vertex_format_add_position", {});
        if (elements == CK47BATCH_POSITION_COLOUR) Call("vertex_format_add_colour", {});
        if (elements == CK47BATCH_POSITION_TEXCOORD) Call("vertex_format_add_texcoord", {});
        *format = Call("vertex_format_end", {});
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, *format});
        const double corners[][2] = {{0, 0}, {16, 0}, {0, 16}, {16, 0}, {16, 16}, {0, 16}};
        for (const auto& p : corners) {
            Call("vertex_position", {vb, p[0], p[1]});
            if (elements == CK47BATCH_POSITION_COLOUR) Call("vertex_colour", {vb, double(0x0000FF), 1});
            if (elements == CK47BATCH_POSITION_TEXCOORD) Call("vertex_texcoord", {vb, 1, 1});
        }
        Call("vertex_end", {vb});
        if (frozen) {
            EXPECT_EQ(Call("vertex_freeze", {vb}), 0.0);
        }
        return vb;
    }
    std::vector<uint8_t> file;
};

TEST_F(Ck47BatchFrozenLayout, AFormatTheBuiltInShadersCannotReadIsRefusedFrozenOrNot)
{
    ASSERT_TRUE(ShaderPackTest_Load(file, {Ck47BatchPositionShader()}));
    ASSERT_EQ(Real("shader_is_compiled", {Num(0)}), 1.0);
    const struct {
        const char* what;
        Ck47BatchElements elements;
        bool frozen;
        bool shader;
        uint32_t expected;  // at (4, 4); black when nothing is drawn
    } cases[] = {
        {"position only, frozen", CK47BATCH_POSITION, true, false, RGBA(0, 0, 0)},
        {"position only, from the block", CK47BATCH_POSITION, false, false, RGBA(0, 0, 0)},
        {"position and texture coordinate, frozen", CK47BATCH_POSITION_TEXCOORD, true, false, RGBA(0, 0, 0)},
        {"position and texture coordinate, from the block", CK47BATCH_POSITION_TEXCOORD, false, false,
         RGBA(0, 0, 0)},
        {"position and colour, frozen", CK47BATCH_POSITION_COLOUR, true, false, RGBA(255, 0, 0)},
        {"position and colour, from the block", CK47BATCH_POSITION_COLOUR, false, false, RGBA(255, 0, 0)},
        {"position only under a game shader, frozen", CK47BATCH_POSITION, true, true, RGBA(0, 255, 0)},
        {"position only under a game shader, from the block", CK47BATCH_POSITION, false, true, RGBA(0, 255, 0)},
    };
    for (const bool validating : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (validating ? "" : ", fast bodies"));
            double format = -1;
            const double vb = Square(c.elements, c.frozen, &format);
            capture.error.m_text.clear();
            capture.release.m_text.clear();
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            if (c.shader) CallBuiltin("shader_set", {Num(0)});
            Vertex_SetReleaseMode(validating);
            Call("vertex_submit", {vb, double(PR_TRIANGLELIST), -1});
            Vertex_SetReleaseMode(true);
            GR_Batch_Flush();
            if (c.shader) CallBuiltin("shader_reset", {});
            const bool refused = c.expected == RGBA(0, 0, 0);
            const std::string lines = capture.error.m_text + capture.release.m_text;
            EXPECT_EQ(Reported(kCk47BatchRefusal), refused) << lines;
            if (!refused) {
                EXPECT_TRUE(lines.empty()) << lines;
            }
            EXPECT_EQ(Pixel(4, 4), c.expected);
            EXPECT_EQ(Pixel(12, 12), c.expected);
            EXPECT_EQ(Pixel(20, 20), RGBA(0, 0, 0));
            Call("vertex_delete_buffer", {vb});
            Call("vertex_format_delete", {format});
        }
    }
}

}  // namespace Ck47BatchFrozenLayout
