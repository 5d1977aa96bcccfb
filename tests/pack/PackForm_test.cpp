/*
 * Checks the bytes PackForm writes and the way it reports trouble. A form is built by opening
 * chunks and adding numbers, string references or labels, and Finish then hands over the bytes,
 * which the tests read at worked-out offsets. Those offsets rest on an 8-byte FORM header and an
 * 8-byte header before each chunk, so the first chunk's body starts at 16. A mistake made while
 * building shows when Finish fails with a message and no bytes. The last test covers telling image
 * kinds apart.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PackForm.h"
#include "Pack_Strings.h"
#include "Pack_Textures.h"

namespace {

// Copies instead of casting, since a file offset need not be aligned for a uint32_t. The caller
// must keep at + 4 within the buffer.
uint32_t U32At(const std::vector<uint8_t>& b, uint32_t at)
{
    uint32_t v;
    memcpy(&v, b.data() + at, 4);
    return v;
}

}  // namespace

TEST(PackForm, ContainerAndChunkLengthsAreExact)
{
    PackForm form;
    form.BeginChunk("TEST");
    form.U32(0xAABBCCDD);
    form.U16(0x1122);
    form.EndChunk();
    form.WriteEmptyChunk("NONE");
    std::vector<uint8_t> out;
    ASSERT_TRUE(form.Finish(out));
    // 22 counts what follows the FORM header: 8 + 6 for TEST and 8 + 0 for NONE. The next tag
    // follows the 6-byte body at once, with no padding.
    const std::vector<uint8_t> expected = {'F', 'O', 'R', 'M', 22, 0, 0, 0, 'T', 'E', 'S', 'T', 6, 0, 0, 0,
                                           0xDD, 0xCC, 0xBB, 0xAA, 0x22, 0x11, 'N', 'O', 'N', 'E', 0, 0, 0, 0};
    EXPECT_EQ(out, expected);
}

TEST(PackForm, StringReferencesPointAtTheTextAfterItsLength)
{
    PackForm form;
    form.BeginChunk("USER");
    form.StringRef("beta");
    form.StringRef("alpha");
    form.StringRef("beta");  // pooled once
    form.U32(0);
    form.EndChunk();
    Pack_WriteSTRG(form, {"alpha"});
    std::vector<uint8_t> out;
    ASSERT_TRUE(form.Finish(out));

    // USER's body starts at 16 with one word a reference, so the third, at 24, repeats beta's
    // offset.
    const uint32_t refBeta = U32At(out, 16), refAlpha = U32At(out, 20);
    EXPECT_EQ(U32At(out, 24), refBeta);
    EXPECT_EQ(U32At(out, refBeta - 4), 4u);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.data() + refBeta), "beta");
    EXPECT_EQ(U32At(out, refAlpha - 4), 5u);
    EXPECT_STREQ(reinterpret_cast<const char*>(out.data() + refAlpha), "alpha");

    // The table lists record offsets: the constant first, then the pooled rest.
    const uint32_t strgBody = 16 + 16 + 8;
    // The body is at 16 + 16 + 8 = 40: what precedes USER's body, its four words, then STRG's own
    // header, whose tag is at 32.
    ASSERT_EQ(memcmp(out.data() + strgBody - 8, "STRG", 4), 0);
    EXPECT_EQ(U32At(out, strgBody), 2u);
    EXPECT_EQ(U32At(out, strgBody + 4), refAlpha - 4);
    EXPECT_EQ(U32At(out, strgBody + 8), refBeta - 4);
}

TEST(PackForm, LabelsResolveForwardAndRelative)
{
    PackForm form;
    PackLabel later = form.NamedLabel("later");
    form.BeginChunk("LBLS");
    form.LabelRef(later, 2);          // at 16
    form.RelativeLabelRef(later);     // at 20
    form.PlaceLabel(form.NamedLabel("later"));  // at 24
    form.U32(7);
    form.EndChunk();
    std::vector<uint8_t> out;
    ASSERT_TRUE(form.Finish(out));
    // The label stands at 24. The absolute reference adds 2 and gives 26; the relative one counts
    // from its own word at 20, giving 4.
    EXPECT_EQ(U32At(out, 16), 26u);
    EXPECT_EQ(static_cast<int32_t>(U32At(out, 20)), 4);
}

TEST(PackForm, UnfinishableFilesSayWhy)
{
    struct Case {
        const char* expect;
        void (*build)(PackForm&);
    } cases[] = {
        {"string \"late\" is referenced but not written in STRG",
         [](PackForm& f) {
             // STRG is closed before the text is first referenced, so there is no record for the
             // reference to point at.
             Pack_WriteSTRG(f);
             f.BeginChunk("LATE");
             f.StringRef("late");
             f.EndChunk();
         }},
        {"never placed",
         [](PackForm& f) {
             f.BeginChunk("LBLS");
             f.LabelRef(f.NewLabel());
             f.EndChunk();
         }},
        {"left open", [](PackForm& f) { f.BeginChunk("OPEN"); }},
        {"not four characters", [](PackForm& f) { f.WriteEmptyChunk("LONGER"); }},
        {"not of the declared kind",
         [](PackForm& f) {
             PackTexturePage page;
             page.kind = PackImageKind::Png;
             page.image = {'G', 'I', 'F', '8', 0};
             Pack_WriteTXTR(f, {page});
         }},
    };
    for (const Case& c : cases) {
        PackForm form;
        c.build(form);
        std::vector<uint8_t> out;
        std::string error;
        EXPECT_FALSE(form.Finish(out, &error)) << c.expect;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        EXPECT_TRUE(out.empty());
    }
}

TEST(PackTextures, ImageKindsFollowTheFirstFourBytes)
{
    const std::vector<uint8_t> raw = Pack_RawImage(2, 1, 0, std::vector<uint8_t>(8, 0xFF));
    // A 16-byte header, then two pixels of four bytes each.
    ASSERT_EQ(raw.size(), 16u + 8u);
    EXPECT_EQ(U32At(raw, 4), 2u);
    EXPECT_EQ(U32At(raw, 8), 1u);
    EXPECT_EQ(U32At(raw, 12), 0u);
    struct Case {
        std::vector<uint8_t> bytes;
        PackImageKind kind;
    } cases[] = {
        {raw, PackImageKind::Raw},
        {{'G', 'I', 'F', '8', '9', 'a'}, PackImageKind::Gif},
        {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, PackImageKind::Png},
        {{'f', 'i', 'o', 'q', 1, 0, 1, 0}, PackImageKind::Qoi},
        {{'2', 'z', 'o', 'q', 1, 0, 1, 0}, PackImageKind::QoiBzip2},
        {{0xFF, 0xD8, 0xFF, 0xE0}, PackImageKind::Jpeg},
        {{'G', 'I', 'F'}, PackImageKind::Jpeg},  // too short for a tag
    };
    for (const Case& c : cases) EXPECT_EQ(Pack_ImageKindOf(c.bytes), c.kind);
}
