// Format ids stay unique over a long run: a game that makes and deletes a
// format every frame passes 2^24 formats in a few days, and the formats made
// then must not take the ids of the formats it still holds.
#include "VertexBufferTest.h"
#include "render/Graphics_VertexFormat.h"

namespace Ck45VertexFormatIds {

class Ck45VertexFormatIdsRun : public VertexBufferTest {};

TEST_F(Ck45VertexFormatIdsRun, FormatsPastTwoToTheTwentyFourKeepTheirOwnIds)
{
    // The format the game keeps: position and colour, 12 bytes a vertex.
    Call("vertex_format_begin", {});
    Call("vertex_format_add_position", {});
    Call("vertex_format_add_colour", {});
    const double kept = Call("vertex_format_end", {});
    ASSERT_EQ(uint32_t(kept) & VERTEX_FORMAT_ID_BIT, VERTEX_FORMAT_ID_BIT);

    // 2^24 - 1 formats made and deleted again (the cores of the built-ins,
    // for speed); the next one is the 2^24th after the kept one.
    for (uint32_t i = 1; i < (1u << 24); ++i) {
        ASSERT_TRUE(VertexFormat_Begin(0));
        const int32_t id = VertexFormat_End();
        VertexFormat_Delete(uint32_t(id));
    }
    Call("vertex_format_begin", {});
    Call("vertex_format_add_position_3d", {});
    Call("vertex_format_add_colour", {});
    Call("vertex_format_add_texcoord", {});
    const double later = Call("vertex_format_end", {});
    EXPECT_NE(later, kept);
    EXPECT_EQ(uint32_t(later) & VERTEX_FORMAT_ID_BIT, VERTEX_FORMAT_ID_BIT);

    // Deleting the later format leaves the kept one as it was: a vertex of
    // position and colour fills one 12-byte vertex in it.
    Call("vertex_format_delete", {later});
    const double vb = Call("vertex_create_buffer", {});
    Call("vertex_begin", {vb, kept});
    Call("vertex_position", {vb, 3, 4});
    Call("vertex_colour", {vb, 0x0000FF, 1});
    Call("vertex_end", {vb});
    EXPECT_FALSE(Reported("VERTEX BUILDER"));
    EXPECT_FALSE(Reported("Illegal vertex format specified"));
    EXPECT_EQ(Call("vertex_get_number", {vb}), 1);
    const Buffer_Vertex* b = VertexBuffer_Get(int32_t(vb));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->writeOffset, 12u);
    EXPECT_EQ(Word(b, 8), 0xFF0000FFu);
    Call("vertex_format_delete", {kept});
}

}  // namespace Ck45VertexFormatIds
