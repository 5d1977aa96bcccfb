// Vertex formats whose elements come in any order (colour before position,
// texture coordinates first, a normal among them, a second colour or
// texture coordinate), filled through the validating writers in declaration
// order: a quad over the whole target draws in the first colour element's
// colour, from the block and from the frozen copy alike, without a line.
#include <string>

#include "VertexBufferTest.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"

namespace Ck39TexVertex {

class Ck39TexVertexElementOrders : public VertexBufferTest {};

TEST_F(Ck39TexVertexElementOrders, EveryOrderDrawsTheFirstColour)
{
    // p position, P 3d position, c colour, t texture coordinate, n normal.
    const char* const orders[] = {"pc", "cp", "tcp", "Pc", "pcc", "ptc", "ctp", "Pctt", "Pnct", "nPtc", "cpt", "tPnc"};
    const double corners[6][2] = {{0, 0}, {W, 0}, {0, H}, {W, 0}, {W, H}, {0, H}};
    for (const char* order : orders) {
        for (const bool frozen : {false, true}) {
            SCOPED_TRACE(std::string(order) + (frozen ? ", frozen" : ", from the block"));
            Call("vertex_format_begin", {});
            for (const char* o = order; *o; ++o) {
                const char* add = *o == 'p'   ? "vertex_format_add_position"
                                  : *o == 'P' ? "vertex_format_add_position_3d"
                                  : *o == 'c' ? "vertex_format_add_colour"
                                  : *o == 't' ? "vertex_format_add_texcoord"
                                              : "vertex_format_add_normal";
                Call(add, {});
            }
            const double format = Call("vertex_format_end", {});
            const double vb = Call("vertex_create_buffer", {});
            Call("vertex_begin", {vb, format});
            for (const auto& c : corners) {
                bool coloured = false;
                for (const char* o = order; *o; ++o) {
                    switch (*o) {
                    case 'p': Call("vertex_position", {vb, c[0], c[1]}); break;
                    case 'P': Call("vertex_position_3d", {vb, c[0], c[1], 0}); break;
                    case 'c':
                        Call("vertex_colour", {vb, coloured ? 255.0 : 65280.0, 1});
                        coloured = true;
                        break;
                    case 't': Call("vertex_texcoord", {vb, 0, 0}); break;
                    default: Call("vertex_normal", {vb, 0, 0, 1}); break;
                    }
                }
            }
            Call("vertex_end", {vb});
            ASSERT_EQ(Call("vertex_get_number", {vb}), 6.0);
            if (frozen) {
                ASSERT_EQ(Call("vertex_freeze", {vb}), 0.0);
            }
            SetPixelProjection();
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            EXPECT_EQ(Call("vertex_submit", {vb, 4, -1}), -1.0);
            GR_Batch_Flush();
            EXPECT_EQ(Pixel(2, 2), RGBA(0, 255, 0));
            EXPECT_EQ(Pixel(W - 3, H - 3), RGBA(0, 255, 0));
            EXPECT_TRUE(capture.error.m_text.empty()) << capture.error.m_text;
            EXPECT_TRUE(capture.release.m_text.empty()) << capture.release.m_text;
            capture.error.m_text.clear();
            capture.release.m_text.clear();
            Call("vertex_delete_buffer", {vb});
            Call("vertex_format_delete", {format});
        }
    }
}

}  // namespace Ck39TexVertex
