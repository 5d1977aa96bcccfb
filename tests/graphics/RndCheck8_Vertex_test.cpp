// Vertex buffers drawn after their vertex format was deleted: an unfrozen one
// is refused with a report, a frozen one draws nothing as before but is no
// longer drawn with no format (a stride of one byte and the largest built-in
// layout, which reads past its GPU copy; the batch then logs the bad format).
#include <string>

#include "VertexBufferTest.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderTarget.h"

namespace {

class RndCheck8VertexTest : public VertexBufferTest {};

TEST_F(RndCheck8VertexTest, SubmitOfABufferWhoseFormatWasDeletedDrawsNothing)
{
    for (const bool frozen : {false, true}) {
        SCOPED_TRACE(frozen ? "frozen" : "not frozen");
        const int32_t format = Format();
        const double vb = Call("vertex_create_buffer", {});
        Call("vertex_begin", {vb, double(format)});
        const double corners[6][2] = {{0, 0}, {W, 0}, {0, H}, {W, 0}, {W, H}, {0, H}};
        for (const auto& c : corners) Vertex(vb, c[0], c[1], 0xFFFFFF);
        Call("vertex_end", {vb});
        if (frozen) {
            EXPECT_EQ(Call("vertex_freeze", {vb}), 0);
        }
        Call("vertex_format_delete", {double(format)});
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        EXPECT_EQ(Call("vertex_submit", {vb, 4, -1}), -1);
        GR_Batch_Flush();
        const std::string text = capture.error.m_text + capture.release.m_text;
        EXPECT_EQ(text.find("Invalid vertex format"), std::string::npos);  // no draw without the format
        EXPECT_EQ(Reported("vertex_submit: vertex format invalid"), !frozen);
        int32_t drawn = 0;
        for (uint32_t p : Read(target)) drawn += (p & 0xFFFFFFu) != 0;
        EXPECT_EQ(drawn, 0);
        Call("vertex_delete_buffer", {vb});
    }
}

}  // namespace
