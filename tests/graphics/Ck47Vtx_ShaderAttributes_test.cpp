// Script vertex buffers drawn through a game shader that reads an element
// beyond position and colour: every element type added with
// vertex_format_add_custom (and a second texture coordinate, and a blend
// weight, which is entered as the next texture coordinate) reaches the
// shader input of its semantic, from the block and from the frozen copy, and
// the value written with its writer shows in the pixels.
#include <string>
#include <vector>

#include "HitFlashShader.h"
#include "VertexShaderTest.h"
#include "core/Builtin_Names.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"

namespace Ck47VtxShaderAttributes {

using builtincalls::Real;
using testval::Num;

struct Ck47VtxAttributeCase {
    const char* what;
    std::vector<double> elements;  // (type, usage) pairs added after position and colour
    const char* input;             // the shader's declaration of the element it reads
    const char* colour;            // the colour the shader draws, made from that input
    const char* writer;            // the writer of the element read, called last in each vertex
    std::vector<double> values;
    uint32_t expected;
};

class Ck47VtxShaderAttributes : public VertexShaderTest {
protected:
    // The sprite shader's vertex stage drawing `colour` from `input`.
    static PackShader Ck47VtxShader(size_t index, const Ck47VtxAttributeCase& c)
    {
        PackShader s = HitFlashShader();
        s.name = "sh_attribute_" + std::to_string(index);
        s.vertexSource = std::string("#version 330 core\n"
                                     "#pragma gpu_cbuffer(Matrices, 0)\n"
                                     "layout(std140) uniform Matrices {\n"
                                     "  mat4 tx_Matrices[5];\n"
                                     "} m;\n"
                                     "in vec3 POSITION0;\n"
                                     "in vec4 COLOR0;\n") +
                         c.input +
                         "\n"
                         "out vec4 v_colour;\n"
                         "out vec2 v_uv;\n"
                         "void main() {\n"
                         "  gl_Position = m.tx_Matrices[4] * vec4(POSITION0, 1.0);\n"
                         "  v_colour = " +
                         c.colour +
                         ";\n"
                         "  v_uv = vec2(0.0);\n"
                         "}\n";
        s.pixelSource = "#version 330 core\n"
                        "in vec4 v_colour;\n"
                        "in vec2 v_uv;\n"
                        "out vec4 SV_Target0;\n"
                        "void main() { SV_Target0 = v_colour; }\n";
        return s;
    }
    std::vector<uint8_t> file;
};

TEST_F(Ck47VtxShaderAttributes, EveryElementKindReachesItsShaderInput)
{
    const Ck47VtxAttributeCase cases[] = {
        {"float1", {1, 4}, "in float TEXCOORD0;", "vec4(TEXCOORD0, 0.0, 0.0, 1.0)", "vertex_float1", {1},
         RGBA(255, 0, 0)},
        {"float2", {2, 4}, "in vec2 TEXCOORD0;", "vec4(TEXCOORD0, 0.0, 1.0)", "vertex_float2", {0, 1}, RGBA(0, 255, 0)},
        {"float3 normal", {3, 3}, "in vec3 NORMAL0;", "vec4(NORMAL0, 1.0)", "vertex_float3", {0, 0, 1},
         RGBA(0, 0, 255)},
        {"float4", {4, 4}, "in vec4 TEXCOORD0;", "TEXCOORD0", "vertex_float4", {1, 0, 1, 1}, RGBA(255, 0, 255)},
        {"second colour", {5, 2}, "in vec4 COLOR1;", "COLOR1", "vertex_colour", {double(0x00FFFF), 1},
         RGBA(255, 255, 0)},
        {"ubyte4 unsigned", {6, 4}, "in uvec4 TEXCOORD0;", "vec4(TEXCOORD0) / 255.0", "vertex_ubyte4",
         {255, 0, 255, 255}, RGBA(255, 0, 255)},
        {"ubyte4 signed", {6, 4}, "in ivec4 TEXCOORD0;", "vec4(TEXCOORD0) / 255.0", "vertex_ubyte4", {0, 255, 0, 255},
         RGBA(0, 255, 0)},
        {"second texture coordinate", {2, 4, 2, 4}, "in vec2 TEXCOORD1;", "vec4(TEXCOORD1, 1.0, 1.0)", "vertex_float2",
         {1, 0}, RGBA(255, 0, 255)},
        {"blend weight after a texture coordinate", {2, 4, 4, 5}, "in vec4 TEXCOORD1;", "TEXCOORD1", "vertex_float4",
         {0, 1, 1, 1}, RGBA(0, 255, 255)},
    };
    std::vector<PackShader> shaders;
    for (const Ck47VtxAttributeCase& c : cases) shaders.push_back(Ck47VtxShader(shaders.size(), c));
    ASSERT_TRUE(ShaderPackTest_Load(file, shaders));
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const Ck47VtxAttributeCase& c = cases[i];
        SCOPED_TRACE(c.what);
        ASSERT_EQ(Real("shader_is_compiled", {Num(double(i))}), 1.0);
        Call("vertex_format_begin", {});
        Call("vertex_format_add_position", {});
        Call("vertex_format_add_colour", {});
        for (size_t e = 0; e + 1 < c.elements.size(); e += 2)
            Call("vertex_format_add_custom", {c.elements[e], c.elements[e + 1]});
        const double format = Call("vertex_format_end", {});
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, format});
        const double corners[][2] = {{0, 0}, {16, 0}, {0, 16}};
        for (const auto& p : corners) {
            Call("vertex_position", {vb, p[0], p[1]});
            Call("vertex_colour", {vb, 0x808080, 1});
            // An element before the one read is written with zeros.
            if (c.elements.size() > 2) Call("vertex_float2", {vb, 0, 0});
            std::vector<double> args{vb};
            args.insert(args.end(), c.values.begin(), c.values.end());
            Call(c.writer, args);
        }
        Call("vertex_end", {vb});
        ASSERT_EQ(Call("vertex_get_number", {vb}), 3.0);
        for (const bool frozen : {false, true}) {
            SCOPED_TRACE(frozen ? "frozen" : "from the block");
            if (frozen) {
                ASSERT_EQ(Call("vertex_freeze", {vb}), 0.0);
            }
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            CallBuiltin("shader_set", {Num(double(i))});
            Call("vertex_submit", {vb, 4, -1});
            CallBuiltin("shader_reset", {});
            EXPECT_EQ(Pixel(2, 2), c.expected);
            EXPECT_EQ(Pixel(12, 12), RGBA(0, 0, 0));
        }
        Call("vertex_delete_buffer", {vb});
        Call("vertex_format_delete", {format});
    }
    EXPECT_TRUE(capture.error.m_text.empty()) << capture.error.m_text;
}

}  // namespace Ck47VtxShaderAttributes
