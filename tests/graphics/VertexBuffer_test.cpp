// Script vertex buffers through the built-in table: the table and its
// handles, the validating writers and their refusals, the fast writers,
// buffers made from standard-library buffers, submitting in pieces and from a
// frozen copy, and what they draw.
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "BuiltinCalls.h"
#include "GraphicsTestEnv.h"
#include "TestValues.h"
#include "VertexBufferTest.h"
#include "core/IBuffer.h"
#include "data/Header.h"
#include "library/Buffer_Manager.h"
#include "render/Function_Vertex.h"
#include "render/Graphics_Batch.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_VertexBuffer.h"
#include "render/Graphics_VertexFormat.h"
#include "render/Render_State.h"

namespace {

using testval::Num;
using testval::Ptr;

// Handles index a table that doubles when it is full. The handle numbers checked here count from
// 0, so the test needs an empty table at the start, which the fixture's VertexBuffer_FreeAll
// leaves behind after every test.
TEST_F(VertexBufferTest, SizesTheTableAndHandleReuse)
{
    // A small request is raised to a floor (100 becomes 256), a larger one is kept as given
    // (1000), and the plain call gets 32768. These three buffers stay alive and take handles 0 to
    // 2.
    EXPECT_EQ(Call("vertex_get_buffer_size", {Call("vertex_create_buffer_ext", {100})}), 256.0);
    EXPECT_EQ(Call("vertex_get_buffer_size", {Call("vertex_create_buffer_ext", {1000})}), 1000.0);
    EXPECT_EQ(Call("vertex_get_buffer_size", {Call("vertex_create_buffer", {})}), 32768.0);
    EXPECT_EQ(Call("vertex_create_buffer", {1}), -1.0);
    EXPECT_TRUE(Reported("vertex_create_buffer: Illegal argument count"));
    EXPECT_EQ(VertexBuffer_TableSize(), 32);
    // Starting at 3 also shows that the refused create above used up no slot. Handles 3 to 31 fill
    // the table exactly, so its size must still be 32 after the loop.
    for (int i = 3; i < 32; ++i) EXPECT_EQ(Call("vertex_create_buffer_ext", {16}), double(i));
    EXPECT_EQ(VertexBuffer_TableSize(), 32);
    EXPECT_EQ(Call("vertex_create_buffer_ext", {16}), 32.0);  // the 33rd live buffer
    EXPECT_EQ(VertexBuffer_TableSize(), 64);
    // Deleting returns -1 even when it succeeds, so the null lookup on the next line is the real
    // proof. The freed slot 3 is then handed out again before the unused slots from 33 up.
    EXPECT_EQ(Call("vertex_delete_buffer", {3}), -1.0);
    EXPECT_EQ(VertexBuffer_Get(3), nullptr);
    EXPECT_EQ(Call("vertex_create_buffer_ext", {16}), 3.0);

    struct Refusal {
        const char* name;
        double handle;
        const char* text;
    };
    // Handle 70 lies past the 64 slots the table has grown to and -1 lies below it, so both ends
    // of the range check are covered.
    const Refusal refusals[] = {
        {"vertex_delete_buffer", 70, "vertex_delete_buffer: Invalid vertex buffer specified"},
        {"vertex_delete_buffer", -1, "vertex_delete_buffer: Invalid vertex buffer specified"},
        {"vertex_get_number", 70, "vertex_get_number: specified vertex buffer doesn't exists"},
        {"vertex_get_buffer_size", 70, "Vertex Buffer index is out of range"},
        {"vertex_begin", 70, "Illegal vertex buffer specified"},
        {"vertex_end", 70, "Illegal vertex buffer specified."},
    };
    for (const Refusal& r : refusals) {
        std::vector<double> args = {r.handle};
        // vertex_begin also takes a format. It gets a valid one, so that the bad handle is the
        // only thing left to refuse.
        if (std::string(r.name) == "vertex_begin") args.push_back(Format());
        Call(r.name, args);
        // Only the message is checked, because a successful delete returns -1 as well and the
        // result could not tell the two apart.
        EXPECT_TRUE(Reported(r.text)) << r.name;
    }
}

// The validating writers look for an unwritten element of matching usage and type and store at
// that element's own offset, not at the next free byte. With this format the position is at byte
// 0, the colour at 8 and the texture coordinate at 12, whatever order the calls come in.
TEST_F(VertexBufferTest, ValidatingWritersFindElementsByUsageAndType)
{
    const int32_t format = Format();
    const double vb = Call("vertex_create_buffer_ext", {16});
    Call("vertex_begin", {vb, double(format)});
    // The texture coordinate first: two warnings (position and colour unwritten), still stored.
    Call("vertex_texcoord", {vb, 0.25, 0.75});
    // Counts every occurrence of the warning. Stepping one past each hit makes the next search
    // find a new one instead of the same text for ever.
    size_t at = 0, warnings = 0;
    const std::string warning = "warning - vertex_texcoord - vertex buffer is being filled out of order";
    while ((at = capture.release.m_text.find(warning, at)) != std::string::npos) ++warnings, ++at;
    EXPECT_EQ(warnings, 2u);
    // The two expected warnings are dropped here because the release log is checked for being
    // empty further down, once the remaining elements have been written.
    capture.release.m_text.clear();
    Call("vertex_texcoord", {vb, 1, 1});
    EXPECT_TRUE(Reported("VERTEX BUILDER: element already written, must write the whole vertex first\n\n"));
    Call("vertex_normal", {vb, 0, 0, 1});
    EXPECT_TRUE(Reported("VERTEX BUILDER: Vertex format does not contain selected type.\n\n"));
    // The texture coordinate is a float2 too but is already written, so the search settles on the
    // position. Nothing before it is unwritten, so no order warning comes out, and the colour that
    // follows is in order as well.
    Call("vertex_float2", {vb, 10, 20});  // the first unwritten float2: the position
    Call("vertex_colour", {vb, double(0x123456), 1});
    EXPECT_EQ(capture.release.m_text, "");
    // The colour was the third and last element to be filled, so the vertex is complete and
    // counted, and the write offset has moved on by a whole 20 bytes.
    EXPECT_EQ(Call("vertex_get_number", {vb}), 1.0);
    const Buffer_Vertex* b = VertexBuffer_Get(int32_t(vb));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->writeOffset, 20u);
    EXPECT_GE(b->capacity, 20u);  // grown from 16
    float f[2];
    memcpy(f, b->data, 8);
    EXPECT_EQ(f[0], 10.0f);
    EXPECT_EQ(f[1], 20.0f);
    // The colour word keeps the 24 colour bits as passed and carries the alpha in its top byte:
    // alpha 1 becomes 0xFF above 0x123456.
    EXPECT_EQ(Word(b, 8), 0xFF123456u);
    memcpy(f, b->data + 12, 8);
    EXPECT_EQ(f[0], 0.25f);
    EXPECT_EQ(f[1], 0.75f);

    struct Refusal {
        const char* name;
        std::vector<double> args;
        const char* text;
    };
    const Refusal refusals[] = {
        {"vertex_position", {vb, 1}, "VERTEX BUILDER: Illegal argument count"},
        {"vertex_position", {70, 1, 2}, "VERTEX BUILDER: Illegal vertex buffer specified."},
    };
    for (const Refusal& r : refusals) {
        Call(r.name, r.args);
        EXPECT_TRUE(Reported(r.text)) << r.name;
    }
    // The vertex is whole, so this end succeeds and closes the buffer. The same writer that worked
    // before must then ask for vertex_begin.
    Call("vertex_end", {vb});
    Call("vertex_position", {vb, 1, 2});
    EXPECT_TRUE(Reported("VERTEX BUILDER: Must use vertex_begin() before writing to buffer"));
}

// Alpha is scaled by 255, cut down to a whole number and held within 0 to 255: 0.5 gives 127.5 and
// so 127, 2.0 gives 255 and -1.0 gives 0.
TEST_F(VertexBufferTest, ColourAlphaIsTruncatedAndClamped)
{
    const int32_t format = Format();
    const double vb = Call("vertex_create_buffer", {});
    const struct {
        double alpha;
        uint32_t byte;
    } cases[] = {{2.0, 255}, {-1.0, 0}, {0.5, 127}, {1.0, 255}, {0.0, 0}};
    for (const auto& c : cases) {
        // The buffer is begun again each round without an end. Beginning restarts the writing at
        // byte 0, so the word at byte 8 is always the colour of this round's first vertex.
        Call("vertex_begin", {vb, double(format)});
        Call("vertex_position", {vb, 0, 0});
        Call("vertex_colour", {vb, double(0xABCDEF), c.alpha});
        Call("vertex_texcoord", {vb, 0, 0});
        EXPECT_EQ(Word(VertexBuffer_Get(int32_t(vb)), 8), (c.byte << 24) | 0xABCDEFu) << c.alpha;
    }
    Call("vertex_begin", {vb, double(format)});
    Call("vertex_position", {vb, 0, 0});
    // vertex_argb takes the whole word at once, so the 0x80 alpha is stored untouched, with no
    // scaling or clamping. The value does not fit a signed 32-bit integer, hence the unsigned
    // literal.
    Call("vertex_argb", {vb, double(0x80112233u)});
    EXPECT_EQ(Word(VertexBuffer_Get(int32_t(vb)), 8), 0x80112233u);
}

// An end in the middle of a vertex is refused and leaves the buffer open with its contents intact,
// so the caller can supply the missing elements and end again.
TEST_F(VertexBufferTest, EndMidVertexAndEndTwice)
{
    const int32_t format = Format();
    const double vb = Call("vertex_create_buffer", {});
    Call("vertex_begin", {vb, double(format)});
    Vertex(vb, 0, 0);
    Call("vertex_position", {vb, 1, 1});
    Call("vertex_end", {vb});
    EXPECT_TRUE(Reported("Must finish writing vertex before end."));
    // These two calls fill the rest of the second vertex. They only work because the refused end
    // did not close the buffer, and the count of 2 below confirms that nothing was lost.
    Call("vertex_colour", {vb, 0, 1});
    Call("vertex_texcoord", {vb, 0, 0});
    Call("vertex_end", {vb});
    EXPECT_EQ(VertexBuffer_Get(int32_t(vb))->formatId, format);
    EXPECT_EQ(Call("vertex_get_number", {vb}), 2.0);
    Call("vertex_end", {vb});  // not open: the contents lose their format
    EXPECT_EQ(VertexBuffer_Get(int32_t(vb))->formatId, -1);
    // Submitting relies on the format recorded in the buffer. With formatId at -1 the two stored
    // vertices cannot be interpreted, so the buffer counts as unfinished.
    EXPECT_EQ(Call("vertex_submit", {vb, 4, -1}), -1.0);
    EXPECT_TRUE(Reported("vertex_submit: Must finish with vertex_end() before submitting."));
}

TEST_F(VertexBufferTest, SubmitRefusals)
{
    const int32_t format = Format();
    Call("vertex_format_begin", {});
    Call("vertex_format_add_position", {});
    Call("vertex_format_add_texcoord", {});
    const double noColour = Call("vertex_format_end", {});
    const double vb = Call("vertex_create_buffer", {}), bare = Call("vertex_create_buffer", {});
    Call("vertex_begin", {vb, double(format)});
    for (int i = 0; i < 3; ++i) Vertex(vb, i, i);
    Call("vertex_end", {vb});
    // This buffer gets three complete vertices and a proper end, so when it is submitted the
    // missing colour is the only reason left to refuse it.
    Call("vertex_begin", {bare, noColour});
    for (int i = 0; i < 3; ++i) {
        Call("vertex_position", {bare, 0, 0});
        Call("vertex_texcoord", {bare, 0, 0});
    }
    Call("vertex_end", {bare});

    struct Refusal {
        // The arguments are RValues rather than doubles because one row passes a pointer as the
        // texture, which the numeric Call helper cannot express.
        std::vector<RValue> args;
        const char* text;
    };
    // Each row spoils one thing in an otherwise good call: the argument count, the handle, the
    // primitive type, the texture or the vertex format. Primitive type 4 and texture -1 are the
    // accepted values elsewhere in these tests.
    Refusal refusals[] = {
        {{Num(vb), Num(4)}, "vertex_submit: Illegal argument count"},
        {{Num(70), Num(4), Num(-1)}, "vertex_submit: Illegal vertex buffer specified."},
        {{Num(vb), Num(7), Num(-1)}, "vertex_submit: Primitive type error."},
        {{Num(vb), Num(0), Num(-1)}, "vertex_submit: Primitive type error."},
        {{Num(vb), Num(4), Ptr(0x12345678)}, "Illegal texture supplied."},
        {{Num(vb), Num(4), Num(123456)}, "Illegal texture supplied."},
        {{Num(bare), Num(4), Num(-1)},
         "vertex_submit: vertex format not supported by fixed function emulation (at a minimum you need position and "
         "colour)"},
    };
    for (Refusal& r : refusals) {
        g_Render.stats.batches = 0;
        // Moving the arguments out empties the row, so the table is not const and each row can be
        // used only once.
        CallBuiltin("vertex_submit", std::move(r.args));
        // A submit may leave its vertices in an open batch that is not counted yet. Flushing
        // before the check makes sure that a wrongly accepted call would show up as a batch.
        GR_Batch_Flush();
        EXPECT_TRUE(Reported(r.text)) << r.text;
        EXPECT_EQ(g_Render.stats.batches, 0) << r.text;
    }
    // Freezing returns 0 on success. The frozen buffer must still check the primitive type, here
    // with type 6.
    EXPECT_EQ(Call("vertex_freeze", {vb}), 0.0);
    Call("vertex_submit", {vb, 6, -1});
    EXPECT_TRUE(Reported("vertex_submit: Primitive type error."));
}

// A list too long for one batch is split, and the piece size of 16,383 is a multiple of 3, so no
// triangle is cut in two: 3 x 16,383 + 10,851 = 60,000. A strip has triangles that share vertices
// across any cut, so an oversized one is refused whole.
TEST_F(VertexBufferTest, LargeBuffersGoInPiecesAndStripsAreRefused)
{
    const int32_t format = Format();
    const double vb = Call("vertex_create_buffer", {});
    Call("vertex_begin", {vb, double(format)});
    for (int i = 0; i < 60000; ++i) Vertex(vb, i % 7, i % 5);
    Call("vertex_end", {vb});
    EXPECT_EQ(Call("vertex_get_number", {vb}), 60000.0);
    // Anything still open from before is pushed out first, so that the counter, once zeroed,
    // covers only the pieces of this submit.
    GR_Batch_Flush();
    g_Render.stats.batches = 0;
    Call("vertex_submit", {vb, 4, -1});
    // Three pieces of 16,383 drawn, the last of 10,851 still open.
    EXPECT_EQ(g_Render.stats.batches, 3);
    EXPECT_EQ(GR_Batch_GetInfo().count, 10851);
    GR_Batch_Flush();
    EXPECT_EQ(g_Render.stats.batches, 4);

    const double strip = Call("vertex_create_buffer", {});
    Call("vertex_begin", {strip, double(format)});
    // 20,000 vertices are more than the 16,383 that one piece holds, so this strip could not be
    // drawn without splitting it.
    for (int i = 0; i < 20000; ++i) Vertex(strip, i % 7, i % 5);
    Call("vertex_end", {strip});
    g_Render.stats.batches = 0;
    Call("vertex_submit", {strip, 5, -1});
    GR_Batch_Flush();
    EXPECT_EQ(g_Render.stats.batches, 0);
    EXPECT_NE(capture.error.m_text.find("vertex_submit()::size exceeds maximum allowable size\n"), std::string::npos);
}

// Freezing moves the vertices to a GPU copy and drops the CPU block. After that the buffer can be
// queried, submitted and deleted, but no longer begun, written or frozen again.
TEST_F(VertexBufferTest, FreezeOnceThenDrawFromTheCopy)
{
    const int32_t format = Format();
    const double vb = Call("vertex_create_buffer_ext", {1000});
    Call("vertex_begin", {vb, double(format)});
    Vertex(vb, 0, 0);
    Call("vertex_freeze", {vb});
    EXPECT_TRUE(Reported("vertex_freeze: must end the vertex builder first"));
    // The refused freeze left the buffer open, so these two vertices join the first one to make
    // the triangle (0,0), (W,0), (0,H).
    Vertex(vb, W, 0);
    Vertex(vb, 0, H);
    Call("vertex_end", {vb});
    EXPECT_EQ(Call("vertex_freeze", {vb}), 0.0);
    EXPECT_EQ(Call("vertex_freeze", {vb}), -1.0);
    EXPECT_TRUE(Reported("vertex_freeze: Illegal vertex buffer specified."));
    const Buffer_Vertex* b = VertexBuffer_Get(int32_t(vb));
    EXPECT_EQ(b->data, nullptr);
    EXPECT_NE(b->gpu, nullptr);
    // The CPU block is gone, yet the size and the vertex count still report what they were before
    // the freeze.
    EXPECT_EQ(Call("vertex_get_buffer_size", {vb}), 1000.0);
    EXPECT_EQ(Call("vertex_get_number", {vb}), 3.0);
    Call("vertex_begin", {vb, double(format)});
    EXPECT_TRUE(Reported("Illegal vertex buffer specified"));
    Call("vertex_position", {vb, 0, 0});
    EXPECT_TRUE(Reported("VERTEX BUILDER: Illegal vertex buffer specified."));

    // A white texture page tinted by the vertex colour, drawn from the GPU copy.
    GRTexture* texture = MakeTexture(2, 2, RGBA(0, 255, 0, 255));
    const int32_t id = GR_Texture_Register(texture, 2, 2);
    ASSERT_GE(id, 0);
    GR_Batch_Flush();
    g_Render.stats.batches = 0;
    // The result is -1 for a successful submit too, so the batch count and the pixels below are
    // what show that it drew.
    EXPECT_EQ(Call("vertex_submit", {vb, 4, double(id)}), -1.0);
    EXPECT_EQ(g_Render.stats.batches, 1);  // drawn at once, not batched
    EXPECT_EQ(Pixel(4, 4), RGBA(0, 255, 0, 255));
    EXPECT_EQ(Pixel(28, 28), RGBA(0, 0, 0, 255));  // outside the triangle
    g_Render.textures.table[id]->borrowed = true;  // the test environment frees the texture itself
    GR_Texture_Free(id);
    EXPECT_EQ(Call("vertex_delete_buffer", {vb}), -1.0);
    EXPECT_EQ(VertexBuffer_Get(int32_t(vb)), nullptr);
}

// Additive blending sums source and destination per channel: 100 + 50 = 150, 50 + 60 = 110 and 20
// + 70 = 90.
TEST_F(VertexBufferTest, AnAdditiveRectangleOverAColour)
{
    GR_Clear(RGBA(100, 50, 20, 255), 1.0f, 1);
    const int32_t format = Format();
    const double vb = Call("vertex_create_buffer", {});
    Call("vertex_begin", {vb, double(format)});
    // Two triangles that share the diagonal from (W,0) to (0,H). The pixels checked below lie one
    // in each triangle, so a missing half would be noticed.
    const double corners[6][2] = {{0, 0}, {W, 0}, {0, H}, {W, 0}, {W, H}, {0, H}};
    // The mask removes the alpha byte, because vertex_colour takes the 24-bit colour and the alpha
    // as separate arguments.
    for (const auto& c : corners) Vertex(vb, c[0], c[1], RGBA(50, 60, 70, 0) & 0xFFFFFF);
    Call("vertex_end", {vb});
    Call("gpu_set_blendmode", {1});
    Call("vertex_submit", {vb, 4, -1});
    EXPECT_EQ(Pixel(4, 4), RGBA(150, 110, 90, 255));
    EXPECT_EQ(Pixel(31, 31), RGBA(150, 110, 90, 255));
    Call("gpu_set_blendmode", {0});
}

// A range past the source's written bytes is copied up to the buffer's end
// (zero after it), and a wrap buffer continues from its start.
TEST_F(VertexBufferTest, BufferRangesClampOrWrapAtTheSourceEnd)
{
    if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    const int32_t format = Format(true);  // 24 bytes
    // Three vertices of 24 bytes make a copy of 72 bytes, numbered 0 to 71. A limit of 72 is
    // therefore never reached and means that the case has no such byte.
    struct Case {
        double type;
        double offset;
        int32_t firstEmpty;  // first byte of the copy left zero, or 72
        int32_t wrapFrom;    // first byte taken from the source's start, or 72
    };
    // From offset 180 only 20 of the source's 200 bytes remain, so the copy is cut or wraps at its
    // byte 20. From offset 40 the range ends at 112, inside the buffer, and is copied in full.
    const Case cases[] = {
        {1, 40, 72, 72},   // within the buffer but past its 100 used bytes
        {1, 180, 20, 72},  // cut at the buffer's end
        {2, 180, 72, 20},  // wrap buffer: on from byte 0
    };
    for (const Case& c : cases) {
        const double source = Call("buffer_create", {200, c.type, 1});
        IBuffer* buffer = Buffer_Get(int32_t(source));
        ASSERT_NE(buffer, nullptr);
        // The bytes run from 1 to 200, so none of them is zero and a zero in the copy can only be
        // padding.
        for (int i = 0; i < 200; ++i) buffer->Data()[i] = uint8_t(i + 1);
        Call("buffer_set_used_size", {source, 100});
        const double vb = Call("vertex_create_buffer_from_buffer_ext", {source, double(format), c.offset, 3});
        const Buffer_Vertex* b = VertexBuffer_Get(int32_t(vb));
        ASSERT_NE(b, nullptr) << c.type << " " << c.offset;
        EXPECT_EQ(b->vertexCount, 3);
        EXPECT_EQ(b->writeOffset, 72u);
        for (int32_t i = 0; i < 72; ++i) {
            // For the wrap case, byte 25 of the copy is 25 - 20 + 1 = 6, the value at source byte
            // 5. For offset 40, byte 0 is 40 + 0 + 1 = 41.
            const int expected = i >= c.firstEmpty ? 0
                                 : i >= c.wrapFrom ? i - c.wrapFrom + 1
                                                   : int(c.offset) + i + 1;
            ASSERT_EQ(b->data[i], expected) << c.type << " " << c.offset << " byte " << i;
        }
        Call("vertex_delete_buffer", {vb});
        Call("buffer_delete", {source});
    }
}

TEST_F(VertexBufferTest, BuffersMadeFromStandardLibraryBuffers)
{
    if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    const int32_t format = Format(true);  // 24 bytes
    const double source = Call("buffer_create", {200, 1, 1});
    ASSERT_GE(source, 0.0);
    IBuffer* buffer = Buffer_Get(int32_t(source));
    ASSERT_NE(buffer, nullptr);
    for (int i = 0; i < 200; ++i) buffer->Data()[i] = uint8_t(i);
    Call("buffer_set_used_size", {source, 100});
    const double vb = Call("vertex_create_buffer_from_buffer", {source, double(format)});
    const Buffer_Vertex* b = VertexBuffer_Get(int32_t(vb));
    ASSERT_NE(b, nullptr);
    // The plain call takes the 100 used bytes, not all 200: that is four whole vertices (96 bytes)
    // with 4 bytes over. The write offset keeps the full 100, while the block is raised to 256.
    EXPECT_EQ(b->vertexCount, 4);
    EXPECT_EQ(b->writeOffset, 100u);
    EXPECT_EQ(b->capacity, 256u);
    EXPECT_EQ(b->formatId, format);
    EXPECT_EQ(b->data[99], 99);
    // The source holds the value 100 at this byte, so a zero here shows that the copy stopped at
    // the used size.
    EXPECT_EQ(b->data[100], 0);

    const double ext = Call("vertex_create_buffer_from_buffer_ext", {source, double(format), 24, 3});
    const Buffer_Vertex* e = VertexBuffer_Get(int32_t(ext));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->vertexCount, 3);
    // The ranged call allocates exactly 3 x 24 = 72 bytes, without the 256 floor seen above. Its
    // last byte comes from source byte 24 + 71 = 95.
    EXPECT_EQ(e->capacity, 72u);
    EXPECT_EQ(e->data[0], 24);
    EXPECT_EQ(e->data[71], 95);

    // A format ended with nothing added still gets an id, so the refusal for having no elements
    // differs from the one for an unknown format.
    Call("vertex_format_begin", {});
    const double empty = Call("vertex_format_end", {});
    struct Refusal {
        const char* name;
        std::vector<double> args;
        const char* text;
    };
    const Refusal refusals[] = {
        {"vertex_create_buffer_from_buffer", {source}, "vertex_create_buffer_from_buffer: Illegal argument count"},
        {"vertex_create_buffer_from_buffer", {99, double(format)},
         "vertex_create_buffer_from_buffer: specified buffer doesn't exists"},
        {"vertex_create_buffer_from_buffer", {source, 5},
         "vertex_create_buffer_from_buffer: specified vertex format doesn't exist"},
        {"vertex_create_buffer_from_buffer", {source, empty}, "vertex_create_buffer_from_buffer: vertex format has no elements"},
        {"vertex_create_buffer_from_buffer_ext", {source, double(format), 0},
         "vertex_create_buffer_from_buffer_ext: Illegal argument count"},
        {"vertex_create_buffer_from_buffer_ext", {source, double(format), -1, 1},
         "vertex_create_buffer_from_buffer_ext: range outside the buffer's data"},
    };
    for (const Refusal& r : refusals) {
        EXPECT_EQ(Call(r.name, r.args), -1.0) << r.text;
        EXPECT_TRUE(Reported(r.text)) << r.text;
    }
    Buffer_Free(int32_t(source));
}

// Release mode off swaps in writers that append bytes in call order and skip the checks. They keep
// silent about bad handles, so the caller must get the element order right.
TEST_F(VertexBufferTest, ReleaseModeSwitchesToTheFastBodiesAndBack)
{
    const int32_t format = Format();
    const double vb = Call("vertex_create_buffer_ext", {16});
    Vertex_SetReleaseMode(false);
    Call("vertex_begin", {vb, double(format)});
    // Written in call order, without the element search or any warning.
    for (int i = 0; i < 3; ++i) Vertex(vb, i, 2 * i, 0x0000FF, 0.5, 0.25);
    Call("vertex_position", {vb, 9, 9});
    Call("vertex_end", {vb});  // mid-vertex, but nothing counts the elements
    EXPECT_EQ(capture.error.m_text, "");
    EXPECT_EQ(capture.release.m_text, "");
    const Buffer_Vertex* b = VertexBuffer_Get(int32_t(vb));
    // Ten element calls at three a vertex count as 3 whole vertices, yet the write offset includes
    // the 8 bytes of the stray position: 3 x 20 + 8 = 68.
    EXPECT_EQ(b->vertexCount, 3);
    EXPECT_EQ(b->writeOffset, 3u * 20u + 8u);
    EXPECT_GE(b->capacity, b->writeOffset);
    float f[2];
    // The third vertex starts at 2 x 20 = 40 and was written as (2, 2 x 2). Its colour follows 8
    // bytes later, at 48.
    memcpy(f, b->data + 40, 8);
    EXPECT_EQ(f[0], 2.0f);
    EXPECT_EQ(f[1], 4.0f);
    EXPECT_EQ(Word(b, 48), 0xFF0000FFu);
    // A deleted or unknown buffer is ignored.
    Call("vertex_position", {70, 1, 1});
    Call("vertex_delete_buffer", {vb});
    Call("vertex_position", {vb, 1, 1});
    Call("vertex_freeze", {vb});
    EXPECT_EQ(capture.error.m_text, "");

    // The same bad handle must be reported again, which shows that the validating bodies are back
    // in the built-in table.
    Vertex_SetReleaseMode(true);
    Call("vertex_position", {70, 1, 1});
    EXPECT_TRUE(Reported("VERTEX BUILDER: Illegal vertex buffer specified."));
}

// The fast writers size the block from the open buffer's format; a format
// deleted while a buffer is open must not be read through.
TEST_F(VertexBufferTest, FastWritersAfterTheOpenFormatIsDeleted)
{
    const int32_t format = Format();
    const double vb = Call("vertex_create_buffer_ext", {16});
    Vertex_SetReleaseMode(false);
    Call("vertex_begin", {vb, double(format)});
    Call("vertex_format_delete", {double(format)});
    // Another format may take the freed memory.
    const int32_t other = Format(true);
    // 40 positions of 8 bytes make 320 bytes, more than even the 256 that a small request is
    // raised to, so the block has to grow while its format no longer exists.
    for (int i = 0; i < 40; ++i) Call("vertex_position", {vb, double(i), double(i)});
    Vertex_SetReleaseMode(true);
    const Buffer_Vertex* b = VertexBuffer_Get(int32_t(vb));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->writeOffset, 40u * 8u);
    EXPECT_GE(b->capacity, b->writeOffset);
    float f[2];
    memcpy(f, b->data + 39 * 8, 8);
    EXPECT_EQ(f[0], 39.0f);
    Call("vertex_delete_buffer", {vb});
    Call("vertex_format_delete", {double(other)});
}

// The fast writers count a vertex per element-count calls whatever each call
// wrote: a submit draws only the vertices whose bytes are in the block.
TEST_F(VertexBufferTest, ShortFastVerticesDrawOnlyWhatWasWritten)
{
    const int32_t format = Format();  // 20 bytes, 3 elements
    const double vb = Call("vertex_create_buffer_ext", {256});
    Vertex_SetReleaseMode(false);
    Call("vertex_begin", {vb, double(format)});
    // 180 calls at three a vertex count 60 vertices, which would need 1,200 bytes, but only 180 x
    // 4 = 720 were written. The draw has to stop at 720 / 20 = 36.
    for (int i = 0; i < 180; ++i) Call("vertex_float1", {vb, 1});  // 4 bytes each
    Call("vertex_end", {vb});
    Vertex_SetReleaseMode(true);
    const Buffer_Vertex* b = VertexBuffer_Get(int32_t(vb));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->vertexCount, 60);
    EXPECT_EQ(b->writeOffset, 720u);
    // Flushing first leaves no open batch behind, so the count read after the submit belongs to
    // this buffer alone.
    Call("draw_flush", {});
    Call("vertex_submit", {vb, 4, -1});
    EXPECT_EQ(GR_Batch_GetInfo().count, 36);  // 720 / 20
    Call("draw_flush", {});
    Call("vertex_delete_buffer", {vb});
}

TEST_F(VertexBufferTest, BufferBuiltinsReadAVertexBufferBack)
{
    if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    const int32_t format = Format();  // 20 bytes a vertex
    const double vb = Call("vertex_create_buffer", {});
    Call("vertex_begin", {vb, double(format)});
    for (int i = 0; i < 3; ++i) Vertex(vb, 10 * i, 20 * i, 0x0000FF, 0.5, 0.25);
    Call("vertex_end", {vb});
    const Buffer_Vertex* v = VertexBuffer_Get(int32_t(vb));
    ASSERT_NE(v, nullptr);

    const double whole = Call("buffer_create_from_vertex_buffer", {vb, 1, 1});
    IBuffer* w = Buffer_Get(int32_t(whole));
    ASSERT_NE(w, nullptr);
    // The new buffer holds the three written vertices, 3 x 20 bytes, and not the 32768 bytes that
    // the vertex buffer has allocated.
    EXPECT_EQ(Call("buffer_get_size", {whole}), 60.0);
    EXPECT_EQ(memcmp(w->Data(), v->data, 60), 0);

    // Five vertices from the second on are cut to the two that are left.
    const double part = Call("buffer_create_from_vertex_buffer_ext", {vb, 1, 1, 1, 5});
    IBuffer* p = Buffer_Get(int32_t(part));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Call("buffer_get_size", {part}), 40.0);
    EXPECT_EQ(memcmp(p->Data(), v->data + 20, 40), 0);

    // Copied into a grow buffer at offset 8: it grows to hold the vertex.
    const double dest = Call("buffer_create", {4, 1, 1});
    Call("buffer_copy_from_vertex_buffer", {vb, 2, 1, dest, 8});
    IBuffer* d = Buffer_Get(int32_t(dest));
    ASSERT_NE(d, nullptr);
    // Vertex 2, bytes 40 to 59 of the source, lands at 8 to 27, so at least 28 bytes are needed.
    // Growing may allocate more, hence no exact size.
    EXPECT_GE(Call("buffer_get_size", {dest}), 28.0);
    EXPECT_EQ(memcmp(d->Data() + 8, v->data + 40, 20), 0);

    const double frozen = Call("vertex_create_buffer", {});
    Call("vertex_begin", {frozen, double(format)});
    Vertex(frozen, 0, 0);
    Call("vertex_end", {frozen});
    Call("vertex_freeze", {frozen});
    const double empty = Call("vertex_create_buffer", {});
    struct Refusal {
        const char* name;
        std::vector<double> args;
        const char* text;
    };
    // The vertex buffer holds vertices 0 to 2, so a start of 3 is the first one out of range. The
    // frozen buffer has no CPU block to read, and the empty one was never begun.
    const Refusal refusals[] = {
        {"buffer_create_from_vertex_buffer", {70, 1, 1},
         "buffer_create_from_vertex_buffer: Specified vertex buffer doesn't exist."},
        {"buffer_create_from_vertex_buffer", {frozen, 1, 1},
         "buffer_create_from_vertex_buffer: Can't create buffer from frozen vertex buffer."},
        {"buffer_create_from_vertex_buffer", {empty, 1, 1},
         "buffer_create_from_vertex_buffer: Can't create buffer from empty vertex buffer."},
        {"buffer_create_from_vertex_buffer", {vb, 1, 2000}, "buffer_create_from_vertex_buffer: Illegal alignment size"},
        {"buffer_create_from_vertex_buffer_ext", {vb, 1, 1, 0, 0},
         "buffer_create_from_vertex_buffer_ext: Specified number of verts invalid."},
        {"buffer_create_from_vertex_buffer_ext", {vb, 1, 1, 3, 1},
         "buffer_create_from_vertex_buffer_ext: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer", {70, 0, 1, dest, 0}, "buffer_copy_from_vertex_buffer: Illegal Vertex Buffer Index"},
        {"buffer_copy_from_vertex_buffer", {frozen, 0, 1, dest, 0},
         "buffer_copy_from_vertex_buffer: Can't copy from frozen vertex buffer."},
        {"buffer_copy_from_vertex_buffer", {vb, -1, 1, dest, 0},
         "buffer_copy_from_vertex_buffer: Specified start vertex out of range."},
        {"buffer_copy_from_vertex_buffer", {vb, 0, 1, 99, 0},
         "buffer_copy_from_vertex_buffer: Illegal Destination Buffer Index"},
    };
    for (const Refusal& r : refusals) {
        const double got = Call(r.name, r.args);
        if (std::string(r.name) != "buffer_copy_from_vertex_buffer") {
            EXPECT_EQ(got, -1.0) << r.text;
        }
        EXPECT_TRUE(Reported(r.text)) << r.text;
    }
    for (double b : {whole, part, dest}) Buffer_Free(int32_t(b));
}

// A 4 x 2 surface at four bytes a pixel takes 32 bytes, stored row by row with red first: the
// cleared colour 10, 20, 30, 255 reads back as 0a 14 1e ff.
TEST_F(VertexBufferTest, SurfacePixelsThroughABuffer)
{
    if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
    const int32_t surface = Surface_Create(4, 2, -1, 6);
    ASSERT_GE(surface, 0);
    ASSERT_TRUE(Surface_SetTarget(0, surface));
    GR_Clear(RGBA(10, 20, 30, 255), 1.0f, 1);
    Surface_ResetTarget();

    const double b = Call("buffer_create", {1, 1, 1});  // grows to the 32 pixel bytes
    Call("buffer_get_surface", {b, double(surface), 0});
    IBuffer* buffer = Buffer_Get(int32_t(b));
    ASSERT_NE(buffer, nullptr);
    ASSERT_GE(buffer->m_size, 32);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(memcmp(buffer->Data() + 4 * i, "\x0a\x14\x1e\xff", 4), 0) << i;

    // The last pixel changed and written back.
    memcpy(buffer->Data() + 28, "\x01\x02\x03\xff", 4);
    Call("buffer_set_surface", {b, double(surface), 0});
    uint8_t* pixels = Surface_ReadPixels(surface, 3, 1, 1, 1);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(memcmp(pixels, "\x01\x02\x03\xff", 4), 0);
    // The caller owns the block that Surface_ReadPixels returns and has to free it with MEM_FREE
    // after each read.
    MEM_FREE(pixels);

    // Too few bytes after the offset: nothing is uploaded.
    Call("buffer_set_surface", {b, double(surface), 8});
    pixels = Surface_ReadPixels(surface, 3, 1, 1, 1);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(memcmp(pixels, "\x01\x02\x03\xff", 4), 0);
    MEM_FREE(pixels);

    Call("buffer_get_surface", {b, 999, 0});
    EXPECT_TRUE(Reported("surface does not exist 999"));
    Buffer_Free(int32_t(b));
    Surface_Free(surface, true);
}

// A lit triangle facing its one directional light: the vertex colour scaled by
// the light's colour, plus the ambient colour.
TEST_F(VertexBufferTest, ALitTriangle)
{
    Call("vertex_format_begin", {});
    Call("vertex_format_add_position_3d", {});
    Call("vertex_format_add_normal", {});
    Call("vertex_format_add_colour", {});
    Call("vertex_format_add_texcoord", {});
    const int32_t format = int32_t(Call("vertex_format_end", {}));
    GR_Clear(RGBA(0, 0, 0, 255), 1.0f, 1);
    const double vb = Call("vertex_create_buffer", {});
    Call("vertex_begin", {vb, double(format)});
    // The corners reach twice the target's width and height, so the triangle covers all of it and
    // the sampled pixel is well inside.
    const double corners[3][2] = {{0, 0}, {2 * W, 0}, {0, 2 * H}};
    for (const auto& c : corners) {
        Call("vertex_position_3d", {vb, c[0], c[1], 0});
        // The normal points along -z and the light shines along +z, so they face each other
        // squarely and the light counts at full strength.
        Call("vertex_normal", {vb, 0, 0, -1});
        Call("vertex_colour", {vb, double(0xFFFFFF), 1});
        Call("vertex_texcoord", {vb, 0, 0});
    }
    Call("vertex_end", {vb});
    Call("draw_light_define_ambient", {double(RGBA(20, 30, 40, 0) & 0xFFFFFF)});
    Call("draw_light_define_direction", {0, 0, 0, 1, double(RGBA(100, 60, 20, 0) & 0xFFFFFF)});
    Call("draw_light_enable", {0, 1});
    Call("draw_set_lighting", {1});
    Call("vertex_submit", {vb, 4, -1});
    const uint32_t lit = Pixel(4, 4);
    Call("draw_set_lighting", {0});
    Call("draw_light_enable", {0, 0});
    // White vertices take the light's colour as it is, and the ambient colour is added: 100 + 20 =
    // 120, 60 + 30 = 90 and 20 + 40 = 60. The tolerance of 2 allows for rounding in the lighting
    // sums.
    const int expected[3] = {120, 90, 60};
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(int((lit >> (8 * c)) & 0xFF), expected[c], 2) << c;
}

}  // namespace
