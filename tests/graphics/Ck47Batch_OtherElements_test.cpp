// A vertex buffer whose format holds position and colour beside elements the
// built-in shaders have no pair for (a normal without a texture coordinate,
// say) is drawn with no game shader in its own vertex colour, from the block
// and frozen: the colour is read where the format has it, where it was read at
// the 36-byte layout's offset (a normal's bytes, or past the last vertex).
#include <string>
#include <vector>

#include "VertexBufferTest.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"

namespace Ck47BatchOtherElements {

class Ck47BatchOtherElements : public VertexBufferTest {};

TEST_F(Ck47BatchOtherElements, TheColourIsReadWhereTheFormatHasIt)
{
    const struct {
        const char* what;
        bool position3d;
        bool normalFirst;  // the normal declared before the colour
    } cases[] = {
        {"2d position, colour, normal (24 bytes)", false, false},
        {"3d position, colour, normal (28 bytes)", true, false},
        {"3d position, normal, colour (28 bytes)", true, true},
    };
    for (const auto& c : cases) {
        for (const bool frozen : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (frozen ? ", frozen" : ", from the block"));
            Call("vertex_format_begin", {});
            Call(c.position3d ? "vertex_format_add_position_3d" : "vertex_format_add_position", {});
            Call(c.normalFirst ? "vertex_format_add_normal" : "vertex_format_add_colour", {});
            Call(c.normalFirst ? "vertex_format_add_colour" : "vertex_format_add_normal", {});
            const double format = Call("vertex_format_end", {});
            const double vb = Call("vertex_create_buffer", {});
            Call("vertex_begin", {vb, format});
            const double corners[][2] = {{0, 0}, {16, 0}, {0, 16}, {16, 0}, {16, 16}, {0, 16}};
            for (const auto& p : corners) {
                if (c.position3d)
                    Call("vertex_position_3d", {vb, p[0], p[1], 0.5});
                else
                    Call("vertex_position", {vb, p[0], p[1]});
                if (c.normalFirst) Call("vertex_normal", {vb, 0, 0, 1});
                Call("vertex_colour", {vb, double(0x0000FF), 1});
                if (!c.normalFirst) Call("vertex_normal", {vb, 0, 0, 1});
            }
            Call("vertex_end", {vb});
            if (frozen) {
                ASSERT_EQ(Call("vertex_freeze", {vb}), 0.0);
            }
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            Call("vertex_submit", {vb, double(PR_TRIANGLELIST), -1});
            GR_Batch_Flush();
            EXPECT_EQ(Pixel(4, 4), RGBA(255, 0, 0));
            EXPECT_EQ(Pixel(12, 12), RGBA(255, 0, 0));
            EXPECT_EQ(Pixel(20, 20), RGBA(0, 0, 0));
            Call("vertex_delete_buffer", {vb});
            Call("vertex_format_delete", {format});
        }
    }
    EXPECT_TRUE(capture.error.m_text.empty()) << capture.error.m_text;
}

}  // namespace Ck47BatchOtherElements
