// A gradient line of a game-data font drawn at a scale whose advances are not
// whole pixels: the line's total width is truncated after every glyph, so the
// glyphs' positions along it run past the total. The colours at the right end
// must stay those of the right-hand corners, not wrap round to a dark colour.
#include <cstdint>
#include <cstring>
#include <vector>

#include "Builtins.h"
#include "FontDataFile.h"
#include "TestValues.h"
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
// Past the file's one font record: its one glyph.
constexpr uint32_t kA32GradGlyph = 168;
constexpr int32_t kA32GradPage = 64;

class Check32FontGradientEnds : public FontDataFileTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        BeginFontFile(kA32GradW, kA32GradH, kA32GradPage, kA32GradPage, 200);
        // Scale 0.75: the advance of 15 is 11.25 pixels.
        PutEntryAndRecord(
            {0, 0, kA32GradPage, kA32GradPage, 0, 0, kA32GradPage, kA32GradPage, kA32GradPage, kA32GradPage}, 12, 65,
            65, 0.75f, 0.75f);
        Put32(kFontFileRecord + 56, 1);
        Put32(kFontFileRecord + 60, kA32GradGlyph);
        // 'A': a solid 14 x 20 block at (2, 2) of the white page.
        const int16_t glyph[8] = {65, 2, 2, 14, 20, 15, 0, 0};
        std::memcpy(&bytes[kA32GradGlyph], glyph, sizeof glyph);
        ASSERT_NO_FATAL_FAILURE(LoadFontFile());
    }
    std::vector<uint32_t> Frame()
    {
        GR_Batch_Flush();
        std::vector<uint32_t> p = Read(target);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        return p;
    }
};

// Eight glyphs of 11.25 pixels: the total is 88 where the glyphs reach 90, so
// the last glyph's right side lies at 90 / 88 of the gradient. The red rises
// from 128 on the left to 255 on the right, and never falls on the way (a
// wrapped colour would drop it to a few units at the end). Both gradient forms.
TEST_F(Check32FontGradientEnds, RightEndKeepsTheRightCornersColour)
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
