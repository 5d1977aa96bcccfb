// Vertex formats: ids, element offsets and strides, semantic indices, refusals.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/Graphics_VertexFormat.h"

namespace {

// Builds vertex formats through the C++ functions and checks their ids, byte offsets, masks and
// input elements, as well as the refusals. The module reports a refusal through a callback, and
// the fixture's callback appends the text to this list; it is a global because the lambda captures
// nothing. Make runs begin, the adds and end in the order needed and returns the id, which the
// tests look up with VertexFormat_Find. Tear-down frees the formats and takes the callback out
// again.
std::vector<std::string> g_reports;

class VertexFormatTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_reports.clear();
        VertexFormat_SetReporter([](const char* text) { g_reports.push_back(text); });
    }
    void TearDown() override
    {
        VertexFormat_FreeAll();
        VertexFormat_SetReporter(nullptr);
    }
    // Builds a finished format from fixed elements, whose order decides their offsets. It uses
    // EXPECT because googletest's ASSERT macros only work in functions returning void; after a
    // refusal it therefore goes on and still returns what end gives.
    int32_t Make(std::initializer_list<VertexFormatFixedAdd> adds)
    {
        EXPECT_TRUE(VertexFormat_Begin(0));
        for (auto a : adds)
            EXPECT_TRUE(VertexFormat_AddFixed(a));
        return VertexFormat_End();
    }
};

TEST_F(VertexFormatTest, IdsCountUpAndAreNeverReused)
{
    // One process-wide counter: this is the first format of the test program.
    int32_t first = Make({VFA_POSITION});
    int32_t second = Make({VFA_POSITION});
    // Clears the low 24 bits, where the count runs, and leaves the top byte, which is 1 in an
    // issued id.
    EXPECT_EQ(first & 0xFF000000, 0x1000000);
    EXPECT_EQ(second, first + 1);
    VertexFormat_Delete(uint32_t(second));
    EXPECT_EQ(VertexFormat_Find(second), nullptr);
    // Deleting the newest format must not free its number: the next format gets second + 1, not
    // second again.
    EXPECT_EQ(Make({VFA_COLOUR}), second + 1);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(VertexFormatTest, OffsetsStridesAndMasks)
{
    int32_t id = Make({VFA_POSITION, VFA_COLOUR, VFA_TEXCOORD});
    VertexFormat* f = VertexFormat_Find(id);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->elementCount, 3);
    // Each offset is the sum of the sizes before it: the position's 8 bytes put the colour at 8,
    // and its 4 bytes put the texture coordinate at 12. Another 8 bytes bring the stride to 20.
    EXPECT_EQ(f->elements[0].offset, 0u);
    EXPECT_EQ(f->elements[1].offset, 8u);
    EXPECT_EQ(f->elements[2].offset, 12u);
    EXPECT_EQ(f->stride, 20u);
    // One bit per element position, so three elements give binary 111, while usageMask has one bit
    // per kind of usage.
    EXPECT_EQ(f->elementMask, 7u);
    EXPECT_EQ(f->usageMask, (1u << VU_POSITION) | (1u << VU_COLOR) | (1u << VU_TEXCOORD));
    EXPECT_EQ(f->inputElements[1].format, GPU_FORMAT_R8G8B8A8_UNORM);

    int32_t withNormal = Make({VFA_POSITION, VFA_COLOUR, VFA_TEXCOORD, VFA_NORMAL});
    f = VertexFormat_Find(withNormal);
    // The normal starts where the three-element format ended, at 20, and its three floats bring
    // the stride to 32.
    EXPECT_EQ(f->elements[3].offset, 20u);
    EXPECT_EQ(f->stride, 32u);

    // A format ended without an add is still registered and can be found; its stride and masks
    // stay zero.
    int32_t empty = Make({});
    f = VertexFormat_Find(empty);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->stride, 0u);
    EXPECT_EQ(f->elementMask, 0u);
    EXPECT_EQ(f->usageMask, 0u);
}

TEST_F(VertexFormatTest, ThirtyTwoElementsAtMost)
{
    ASSERT_TRUE(VertexFormat_Begin(0));
    for (int i = 0; i < 32; ++i)
        ASSERT_TRUE(VertexFormat_AddFixed(VFA_POSITION));
    EXPECT_FALSE(VertexFormat_AddFixed(VFA_POSITION));
    EXPECT_FALSE(VertexFormat_AddCustom(VET_FLOAT1, VU_FOG));
    // One report for each refused add, fixed or custom, since both kinds count against the same
    // limit.
    ASSERT_EQ(g_reports.size(), 2u);
    EXPECT_EQ(g_reports[0], "vertex_format_add_position(): Too many elements");
    int32_t id = VertexFormat_End();
    EXPECT_EQ(VertexFormat_Find(id)->elementCount, 32);
    // All 32 bits are in use here. This is the edge case for the mask, as shifting a 32-bit value
    // by 32 is undefined in C++.
    EXPECT_EQ(VertexFormat_Find(id)->elementMask, 0xFFFFFFFFu);
}

TEST_F(VertexFormatTest, Refusals)
{
    // These calls run with no format open, and the rows show the order of the checks in AddCustom:
    // (0, 15) is wrong in both arguments but reports the types, (1, 15) reports the usage, and
    // only the valid pair (1, 1) gets as far as the missing format. End returns an id rather than
    // a bool, so its row compares with -1.
    const struct {
        const char* expected;
        bool (*call)();
    } cases[] = {
        {"vertex_format_add_position(): haven't started a new format.", [] { return VertexFormat_AddFixed(VFA_POSITION); }},
        {"vertex_format_add_position_3d(): haven't started a new format.", [] { return VertexFormat_AddFixed(VFA_POSITION_3D); }},
        {"vertex_format_add_colour(): haven't started a new format.", [] { return VertexFormat_AddFixed(VFA_COLOUR); }},
        {"vertex_format_add_normal(): haven't started a new format.", [] { return VertexFormat_AddFixed(VFA_NORMAL); }},
        {"vertex_format_add_textcoord(): haven't started a new format.", [] { return VertexFormat_AddFixed(VFA_TEXCOORD); }},
        {"vertex_format_end(): Can't end format, you haven't started one yet.", [] { return VertexFormat_End() != -1; }},
        {"vertex_format_begin(): Illegal argument count", [] { return VertexFormat_Begin(1); }},
        {"vertex_format_add_custom(): illegal types", [] { return VertexFormat_AddCustom(7, 1); }},
        {"vertex_format_add_custom(): illegal usage", [] { return VertexFormat_AddCustom(1, 15); }},
        {"vertex_format_add_custom(): illegal types", [] { return VertexFormat_AddCustom(0, 15); }},
        {"vertex_format_add_custom(): haven't started a new format.", [] { return VertexFormat_AddCustom(1, 1); }},
    };
    for (const auto& c : cases) {
        g_reports.clear();
        EXPECT_FALSE(c.call());
        ASSERT_EQ(g_reports.size(), 1u) << c.expected;
        EXPECT_EQ(g_reports[0], c.expected);
    }
    ASSERT_TRUE(VertexFormat_Begin(0));
    g_reports.clear();
    // The refused second begin must leave the open format alone, which is why the end below still
    // gives an id.
    EXPECT_FALSE(VertexFormat_Begin(0));
    EXPECT_EQ(g_reports.at(0), "vertex_format_begin(): Can't start a new format, still creating another one.");
    EXPECT_NE(VertexFormat_End(), -1);
}

TEST_F(VertexFormatTest, CustomBlendUsagesBecomeTextureCoordinates)
{
    ASSERT_TRUE(VertexFormat_Begin(0));
    ASSERT_TRUE(VertexFormat_AddFixed(VFA_TEXCOORD));
    ASSERT_TRUE(VertexFormat_AddCustom(VET_FLOAT4, VU_BLENDWEIGHT));
    ASSERT_TRUE(VertexFormat_AddCustom(VET_UBYTE4, VU_BLENDINDICES));
    int32_t id = VertexFormat_End();
    VertexFormat* f = VertexFormat_Find(id);
    // The semantic index counts the elements that share a semantic name. All three are stored as
    // TEXCOORD here, so they need 0, 1 and 2 to be told apart.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(f->elements[i].usage, uint32_t(VU_TEXCOORD));
        EXPECT_STREQ(VertexFormat_UsageSemanticName(f->inputElements[i].usage), "TEXCOORD");
        EXPECT_EQ(f->inputElements[i].semanticIndex, uint32_t(i));
    }
    EXPECT_EQ(f->inputElements[2].format, GPU_FORMAT_R8G8B8A8_UINT);
    EXPECT_EQ(f->stride, 8u + 16u + 4u);
}

TEST_F(VertexFormatTest, LookupCacheForgetsDeletedFormats)
{
    int32_t a = Make({VFA_POSITION});
    int32_t b = Make({VFA_COLOUR});
    // This lookup has to come before the delete: it puts the format into the cache, so the next
    // lookup would still find it if the delete cleared only the table.
    EXPECT_NE(VertexFormat_Find(a), nullptr);  // now cached
    VertexFormat_Delete(uint32_t(a));
    EXPECT_EQ(VertexFormat_Find(a), nullptr);
    EXPECT_NE(VertexFormat_Find(b), nullptr);
    // The number has the same top byte, 1, as real ids, so it looks like an id and fails only
    // because no format has it.
    VertexFormat_Delete(0x1234567u);  // never issued: nothing happens
    EXPECT_NE(VertexFormat_Find(b), nullptr);
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(VertexFormatTest, FormatsSharingABucketStayApart)
{
    // 129 formats: the first and the last fall into the same bucket.
    std::vector<int32_t> ids;
    for (int i = 0; i < 129; ++i)
        ids.push_back(Make({i % 2 ? VFA_COLOUR : VFA_POSITION}));
    // Ids count up by one, so the first and the 129th differ by 128 and agree in their low seven
    // bits: 5 and 133, for example, both give 5.
    EXPECT_EQ(ids.front() & 127, ids.back() & 127);
    // Removes one of the two formats in the shared bucket; the other must stay reachable, and the
    // id check below makes sure the lookup did not return a neighbour.
    VertexFormat_Delete(uint32_t(ids.front()));
    EXPECT_EQ(VertexFormat_Find(ids.front()), nullptr);
    ASSERT_NE(VertexFormat_Find(ids.back()), nullptr);
    EXPECT_EQ(VertexFormat_Find(ids.back())->id, ids.back());
}

}  // namespace
