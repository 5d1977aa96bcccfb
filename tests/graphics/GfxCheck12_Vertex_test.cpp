// Script vertex buffers written and drawn in combinations earlier checks left
// out: the writers' two bodies swapped (txs_release_mode) in the middle of a vertex.
#include <cstring>
#include <string>
#include <vector>

#include "VertexBufferTest.h"

namespace {

class GfxCheck12VertexTest : public VertexBufferTest {};

// The fast writers move the write offset without the validating writers'
// element mask: the elements a validating writer adds to a vertex begun
// before the swap land inside the block, however far the offset moved.
TEST_F(GfxCheck12VertexTest, ValidatingWritesAfterFastOnesMidVertexStayInsideTheBlock)
{
    const int32_t format = Format();  // 20 bytes: position at 0, colour at 8, texture coordinate at 12
    const double vb = Call("vertex_create_buffer_ext", {256});
    Call("vertex_begin", {vb, double(format)});
    Call("vertex_position", {vb, 1, 1});  // a vertex begun by the validating writers
    Vertex_SetReleaseMode(false);
    for (int i = 0; i < 60; ++i) Call("vertex_float1", {vb, 0});  // 240 bytes in call order
    Vertex_SetReleaseMode(true);
    const Buffer_Vertex* b = VertexBuffer_Get(int32_t(vb));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->writeOffset, 240u);
    Call("vertex_colour", {vb, double(0x123456), 1});
    Call("vertex_texcoord", {vb, 0.5, 0.25});
    ASSERT_GE(b->capacity, b->writeOffset + 20u);
    EXPECT_EQ(Word(b, 248), 0xFF123456u);
    float uv[2];
    memcpy(uv, b->data + 252, 8);
    EXPECT_EQ(uv[0], 0.5f);
    EXPECT_EQ(uv[1], 0.25f);
    // The vertex is whole: the buffer closes and draws its whole vertices.
    Call("vertex_end", {vb});
    EXPECT_FALSE(Reported("Must finish writing vertex before end."));
    Call("vertex_submit", {vb, 4, -1});
    EXPECT_EQ(capture.error.m_text, "");
}

}  // namespace
