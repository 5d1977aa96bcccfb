// The buffer built-ins that copy a script vertex buffer into a new buffer,
// called with the buffer types game code may pass: only the types
// buffer_create takes make a buffer.
#include <string>

#include "VertexBufferTest.h"
#include "core/Builtin_Names.h"

namespace {

class Check16DrawBufferFromVerticesTest : public VertexBufferTest {
protected:
    void SetUp() override
    {
        VertexBufferTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    }
};

// An unknown type is refused with buffer_create's text and makes no buffer
// (it was taken as it was: a buffer whose type no buffer code knows, which
// buffer_get_type then gave back); the five known types each make a buffer
// of their type holding the vertex bytes.
TEST_F(Check16DrawBufferFromVerticesTest, OnlyAKnownBufferTypeMakesABuffer)
{
    const int32_t format = Format();  // 20 bytes a vertex
    const double vb = Call("vertex_create_buffer", {});
    Call("vertex_begin", {vb, double(format)});
    Vertex(vb, 0, 0);
    Vertex(vb, 1, 1);
    Call("vertex_end", {vb});
    const std::string unknown =
        "Unknown buffer type, should be one of buffer_fixed, buffer_grow, buffer_wrap, buffer_fast, buffer_vbuffer";
    const double free = Call("buffer_create", {1, 0, 1});
    Call("buffer_delete", {free});
    for (const bool ext : {false, true}) {
        const char* name = ext ? "buffer_create_from_vertex_buffer_ext" : "buffer_create_from_vertex_buffer";
        for (const double type : {5.0, 7.0, -1.0, 4294967296.0 + 9, -2147483648.0}) {
            SCOPED_TRACE(testing::Message() << name << " type " << type);
            const double b = ext ? Call(name, {vb, type, 1, 0, 2}) : Call(name, {vb, type, 1});
            EXPECT_EQ(b, -1);
            EXPECT_TRUE(Reported(std::string(name) + ": " + unknown));
            // No slot was taken: the next buffer gets the lowest free one.
            const double next = Call("buffer_create", {1, 0, 1});
            EXPECT_EQ(next, free);
            Call("buffer_delete", {next});
        }
        for (const double type : {0.0, 1.0, 2.0, 3.0, 4.0}) {
            SCOPED_TRACE(testing::Message() << name << " type " << type);
            const double b = ext ? Call(name, {vb, type, 1, 1, 1}) : Call(name, {vb, type, 1});
            ASSERT_GE(b, 0);
            EXPECT_EQ(capture.error.m_text, "");
            EXPECT_EQ(Call("buffer_get_type", {b}), type);
            EXPECT_EQ(Call("buffer_get_size", {b}), ext ? 20 : 40);
            Call("buffer_delete", {b});
        }
    }
}

}  // namespace
