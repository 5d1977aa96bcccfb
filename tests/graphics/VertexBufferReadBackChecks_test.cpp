// The buffer built-ins that read a vertex buffer back, on buffers they cannot
// read: one whose format was deleted after it was ended, and one filled by the
// fast writers with calls shorter than its format's elements, which count more
// vertices than the block holds. Each makes nothing and says why.
#include <string>
#include <vector>

#include "VertexBufferTest.h"
#include "library/Buffer_Manager.h"

namespace {

class Check24Vbuf_ReadBack : public VertexBufferTest {
protected:
    void SetUp() override
    {
        VertexBufferTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    }
    struct Read {
        const char* name;
        std::vector<double> args;
        const char* text;
    };
    // Each read gives -1 (the copy: leaves the destination as it was) with its line.
    void ExpectRefused(const std::vector<Read>& reads, double dest)
    {
        for (const Read& r : reads) {
            const double before = Call("buffer_get_size", {dest});
            const double got = Call(r.name, r.args);
            if (std::string(r.name) != "buffer_copy_from_vertex_buffer") {
                EXPECT_EQ(got, -1.0) << r.name;
            }
            EXPECT_TRUE(Reported(r.text)) << r.name;
            EXPECT_EQ(Call("buffer_get_size", {dest}), before) << r.name;
        }
    }
};

TEST_F(Check24Vbuf_ReadBack, AFormatDeletedAfterTheEndIsReported)
{
    const int32_t format = Format();
    const double vb = Call("vertex_create_buffer", {});
    Call("vertex_begin", {vb, double(format)});
    for (int i = 0; i < 3; ++i) Vertex(vb, i, i);
    Call("vertex_end", {vb});
    Call("vertex_format_delete", {double(format)});
    const double dest = Call("buffer_create", {4, 1, 1});
    ExpectRefused(
        {
            {"buffer_create_from_vertex_buffer", {vb, 1, 1}, "buffer_create_from_vertex_buffer: vertex format is invalid."},
            {"buffer_create_from_vertex_buffer_ext", {vb, 1, 1, 0, 3},
             "buffer_create_from_vertex_buffer_ext: vertex format is invalid."},
            {"buffer_copy_from_vertex_buffer", {vb, 0, 3, dest, 0},
             "buffer_copy_from_vertex_buffer: vertex format is invalid."},
        },
        dest);
    Buffer_Free(int32_t(dest));
}

TEST_F(Check24Vbuf_ReadBack, VerticesCountedPastTheWrittenBytesAreReported)
{
    const int32_t format = Format();  // 20 bytes and three elements a vertex
    const double vb = Call("vertex_create_buffer_ext", {256});
    Call("vertex_begin", {vb, double(format)});
    Vertex_SetReleaseMode(false);
    // Three 4-byte calls count one vertex: 40 vertices in 480 bytes.
    for (int i = 0; i < 40; ++i)
        for (int k = 0; k < 3; ++k) Call("vertex_float1", {vb, double(i)});
    Vertex_SetReleaseMode(true);
    Call("vertex_end", {vb});
    const Buffer_Vertex* b = VertexBuffer_Get(int32_t(vb));
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->vertexCount, 40);
    ASSERT_LT(b->capacity, 40u * 20u);
    const double dest = Call("buffer_create", {4, 1, 1});
    const char* tail = "vertex buffer holds fewer bytes than its vertices need";
    const std::string create = std::string("buffer_create_from_vertex_buffer: ") + tail,
                      ext = std::string("buffer_create_from_vertex_buffer_ext: ") + tail,
                      copy = std::string("buffer_copy_from_vertex_buffer: ") + tail;
    ExpectRefused(
        {
            {"buffer_create_from_vertex_buffer", {vb, 1, 1}, create.c_str()},
            {"buffer_create_from_vertex_buffer_ext", {vb, 1, 1, 30, 10}, ext.c_str()},
            {"buffer_copy_from_vertex_buffer", {vb, 0, 1, dest, 0}, copy.c_str()},
        },
        dest);
    // A range inside the block is still read.
    const double part = Call("buffer_create_from_vertex_buffer_ext", {vb, 1, 1, 0, 2});
    EXPECT_EQ(Call("buffer_get_size", {part}), 40.0);
    Buffer_Free(int32_t(part));
    Buffer_Free(int32_t(dest));
}

}  // namespace
