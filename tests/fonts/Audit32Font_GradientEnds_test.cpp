// A gradient line of a game-data font drawn at a scale whose advances are not
// whole pixels: the line's total width is truncated after every glyph, so the
// glyphs' positions along it run past the total. The colours at the right end
// must stay those of the right-hand corners, not wrap round to a dark colour.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "data/Header.h"
#include "data/TexturePages.h"
#include "data/Wad.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_TextureTable.h"
#include "text/Font_Class.h"
#include "text/Font_Table.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int kA32GradW = 200, kA32GradH = 40;
// File layout: the face name, one texture-page entry, one font record and one glyph.
constexpr uint32_t kA32GradName = 20, kA32GradEntries = 32, kA32GradEntry = 48, kA32GradFonts = 80, kA32GradRecord = 96,
                   kA32GradGlyph = 168;
constexpr int32_t kA32GradPage = 64;

class Audit32FontGradientEnds : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kA32GradW, kA32GradH);
        versionWas = g_GameHeader.bytecodeVersion;
        g_GameHeader.bytecodeVersion = 17;
        std::vector<uint32_t> pixels(size_t(kA32GradPage) * kA32GradPage, 0xFFFFFFFFu);
        page = GR_Texture_Create(kA32GradPage, kA32GradPage, pixels.data(), pixels.size() * 4, 6);
        bytes.assign(200, 0);
        Put32(kA32GradName - 4, 4);
        std::memcpy(&bytes[kA32GradName], "Face", 5);
        Put32(kA32GradEntries, 1);
        Put32(kA32GradEntries + 4, kA32GradEntry);
        const int16_t entry[11] = {0,
                                   0,
                                   kA32GradPage,
                                   kA32GradPage,
                                   0,
                                   0,
                                   kA32GradPage,
                                   kA32GradPage,
                                   kA32GradPage,
                                   kA32GradPage,
                                   int16_t(page)};
        std::memcpy(&bytes[kA32GradEntry], entry, sizeof entry);
        Put32(kA32GradFonts, 1);
        Put32(kA32GradFonts + 4, kA32GradRecord);
        Put32(kA32GradRecord, kA32GradName);
        Put32(kA32GradRecord + 4, kA32GradName);
        // Scale 0.75: the advance of 15 is 11.25 pixels.
        const float size = 12, scale = 0.75f;
        std::memcpy(&bytes[kA32GradRecord + 8], &size, 4);
        Put32(kA32GradRecord + 20, 65);
        Put32(kA32GradRecord + 24, 65);
        Put32(kA32GradRecord + 28, kA32GradEntry);
        std::memcpy(&bytes[kA32GradRecord + 32], &scale, 4);
        std::memcpy(&bytes[kA32GradRecord + 36], &scale, 4);
        Put32(kA32GradRecord + 56, 1);
        Put32(kA32GradRecord + 60, kA32GradGlyph);
        // 'A': a solid 14 x 20 block at (2, 2) of the white page.
        const int16_t glyph[8] = {65, 2, 2, 14, 20, 15, 0, 0};
        std::memcpy(&bytes[kA32GradGlyph], glyph, sizeof glyph);
        g_WadFile.data = bytes.data();
        g_WadFile.size = uint32_t(bytes.size());
        ASSERT_TRUE(TPAG_Load(Chunk("TPAG", kA32GradEntries, 8)));
        ASSERT_TRUE(Font_LoadChunk(Chunk("FONT", kA32GradFonts, 8)));
    }
    void TearDown() override
    {
        StopTextBuiltins();
        TexturePages_Clear();
        GR_Texture_Free(page);
        g_WadFile = WadFile{};
        g_GameHeader.bytecodeVersion = versionWas;
        RenderTest::TearDown();
    }
    WadChunk Chunk(const char* tag, uint32_t at, uint32_t length)
    {
        return WadChunk{Wad_Tag(tag), at, length, bytes.data() + at};
    }
    void Put32(uint32_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    std::vector<uint32_t> Frame()
    {
        GR_Batch_Flush();
        std::vector<uint32_t> p = Read(target);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        return p;
    }

    std::vector<uint8_t> bytes;
    int32_t page = -1;
    decltype(g_GameHeader.bytecodeVersion) versionWas{};
};

// Eight glyphs of 11.25 pixels: the total is 88 where the glyphs reach 90, so
// the last glyph's right side lies at 90 / 88 of the gradient. The red rises
// from 128 on the left to 255 on the right, and never falls on the way (a
// wrapped colour would drop it to a few units at the end). Both gradient forms.
TEST_F(Audit32FontGradientEnds, RightEndKeepsTheRightCornersColour)
{
    CallBuiltin("draw_set_font", {Num(0)});
    const uint32_t left = 0x000080, right = 0x0000FF;
    for (int form = 0; form < 2; ++form) {
        SCOPED_TRACE(form == 0 ? "draw_text_colour" : "draw_text_transformed_colour");
        if (form == 0)
            CallBuiltin("draw_text_colour",
                        {Num(10), Num(10), Str("AAAAAAAA"), Num(left), Num(right), Num(right), Num(left), Num(1)});
        else
            CallBuiltin("draw_text_transformed_colour", {Num(10), Num(10), Str("AAAAAAAA"), Num(1), Num(1), Num(0),
                                                         Num(left), Num(right), Num(right), Num(left), Num(1)});
        const std::vector<uint32_t> p = Frame();
        const int y = 20;
        int first = -1, last = -1, lowest = 255, falls = 0, previous = 0;
        for (int x = 0; x < kA32GradW; ++x) {
            const int red = int(p[size_t(y) * kA32GradW + x] & 0xFF);
            if (red == 0) continue;
            if (first < 0) first = x;
            last = x;
            lowest = std::min(lowest, red);
            falls += red + 2 < previous;
            previous = red;
        }
        ASSERT_GE(first, 0);
        EXPECT_GT(last - first, 80);
        EXPECT_GE(lowest, 120);
        EXPECT_EQ(falls, 0);
        EXPECT_GE(int(p[size_t(y) * kA32GradW + last] & 0xFF), 245);
    }
}

}  // namespace
