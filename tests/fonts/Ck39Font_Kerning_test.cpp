// Kerning of a font file's glyphs, read back from the target: the pairs are
// recorded only between characters of the font's range, and every draw form
// moves a kerned glyph by its pair's amount.
#include <algorithm>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Array.h"
#include "core/Struct.h"
#include "render/Graphics_Batch.h"
#include "render/Render_State.h"

namespace Ck39FontKerning {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr int kW = 200, kH = 64;

class Ck39FontKerning : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kW, kH);
    }
    void TearDown() override
    {
        StopTextBuiltins();
        RenderTest::TearDown();
    }
    // DejaVu Sans at 40 points over the character range first..last.
    static RValue Face(double first, double last)
    {
        const RValue font =
            CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(40), Bool(0), Bool(0), Num(first), Num(last)});
        EXPECT_GE(int32_t(uint32_t(font.bits)), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
        return font;
    }
    // The rightmost lit column of the frame drawn, which is then cleared.
    int RightEdge()
    {
        GR_Batch_Flush();
        const std::vector<uint32_t> p = Read(target);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        int right = -1;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if ((p[size_t(y) * kW + x] & 0xFF) > 128) right = std::max(right, x);
        return right;
    }
    // The kerning member of the glyph of character name in font_get_info, as
    // numbers (empty when the glyph has none).
    static std::vector<double> KerningOf(const RValue& font, const char* name)
    {
        std::vector<double> out;
        RValue info = CallBuiltin("font_get_info", {font});
        RValue glyphs, glyph, kerning;
        if (JS_GetIndexedProperty(&info, "glyphs", &glyphs) && JS_GetIndexedProperty(&glyphs, name, &glyph) &&
            JS_GetIndexedProperty(&glyph, "kerning", &kerning) && (kerning.kind & KIND_MASK) == VALUE_ARRAY) {
            for (int32_t i = 0; i < Array_Length(kerning.pRefArray); ++i)
                out.push_back(kerning.pRefArray->items[i].val);
        }
        RValue_Release(&kerning);
        RValue_Release(&glyph);
        RValue_Release(&glyphs);
        RValue_Release(&info);
        return out;
    }
};

TEST_F(Ck39FontKerning, PairsWithinTheRangeMoveTheGlyphInEveryDrawForm)
{
    const RValue kerned = Face(32, 127);
    const RValue plain = Face(32, 64);  // A and V lie outside the range
    // The V of the full range has a pair for a preceding A; that of the short
    // range has no pairs at all.
    const std::vector<double> pairs = KerningOf(kerned, "V");
    double amount = 0;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] == 'A') amount = pairs[i + 1];
    ASSERT_LT(amount, 0) << "DejaVu Sans kerns A V";
    EXPECT_TRUE(KerningOf(plain, "V").empty());

    // The four forms, each given fresh arguments (a call releases its own).
    const auto draw = [](int form) {
        const auto white = [] { return Num(0xFFFFFF); };
        switch (form) {
        case 0: CallBuiltin("draw_text", {Num(10), Num(4), Str("AV")}); break;
        case 1:
            CallBuiltin("draw_text_colour", {Num(10), Num(4), Str("AV"), white(), white(), white(), white(), Num(1)});
            break;
        case 2: CallBuiltin("draw_text_transformed", {Num(10), Num(4), Str("AV"), Num(1), Num(1), Num(0)}); break;
        default:
            CallBuiltin("draw_text_transformed_colour", {Num(10), Num(4), Str("AV"), Num(1), Num(1), Num(0), white(),
                                                         white(), white(), white(), Num(1)});
        }
    };
    for (int form = 0; form < 4; ++form) {
        CallBuiltin("draw_set_font", {plain});
        draw(form);
        const int unkerned = RightEdge();
        CallBuiltin("draw_set_font", {kerned});
        draw(form);
        const int moved = RightEdge();
        ASSERT_GT(unkerned, 40) << form;
        EXPECT_EQ(moved, unkerned + int(amount)) << form;
    }
    // Measuring leaves kerning out.
    CallBuiltin("draw_set_font", {kerned});
    EXPECT_EQ(CallBuiltin("string_width", {Str("AV")}).val,
              CallBuiltin("string_width", {Str("A")}).val + CallBuiltin("string_width", {Str("V")}).val);
}

}  // namespace Ck39FontKerning
