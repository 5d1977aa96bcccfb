// buffer_copy_from_vertex_buffer into a grow buffer that something reads in
// place (a sound playing from it, a zip built from it on a worker): the
// buffer keeps its block and the copy is refused with a report, as the other
// built-ins that would grow such a buffer do; a copy that fits still lands.
#include "VertexBufferTest.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"

namespace {

class Ck34BufVertexCopyHeld : public VertexBufferTest {
protected:
    void SetUp() override
    {
        VertexBufferTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    }
};

TEST_F(Ck34BufVertexCopyHeld, AHeldGrowBufferKeepsItsBlock)
{
    const int32_t format = Format();  // 20 bytes a vertex
    const double vb = Call("vertex_create_buffer", {});
    Call("vertex_begin", {vb, double(format)});
    for (int i = 0; i < 3; ++i) Vertex(vb, i, i);
    Call("vertex_end", {vb});

    const double dest = Call("buffer_create", {40, 1, 1});
    IBuffer* held = Buffer_Get(int32_t(dest));
    ASSERT_NE(held, nullptr);
    ++held->m_pendingOperations;  // read in place, as a buffer sound does
    const uint8_t* block = held->m_data;

    Call("buffer_copy_from_vertex_buffer", {vb, 0, 3, dest, 0});
    EXPECT_TRUE(Reported("buffer_copy_from_vertex_buffer: Cannot grow buffer, it's in use by 1 others"));
    EXPECT_EQ(Call("buffer_get_size", {dest}), 40.0);
    EXPECT_EQ(held->m_data, block);

    // Two vertices fit: they are copied into the block as it is.
    Call("buffer_copy_from_vertex_buffer", {vb, 1, 2, dest, 0});
    EXPECT_EQ(held->m_data, block);
    EXPECT_EQ(Call("buffer_get_size", {dest}), 40.0);
    EXPECT_EQ(Call("buffer_peek", {dest, 0, 8}), 1.0);  // vertex 1's x

    // Let go, the same copy grows the buffer.
    --held->m_pendingOperations;
    Call("buffer_copy_from_vertex_buffer", {vb, 0, 3, dest, 0});
    EXPECT_EQ(Call("buffer_get_size", {dest}), 60.0);
    Buffer_Free(int32_t(dest));
}

}  // namespace
