// The built-in default fonts, for data files of both formats, drawn from the
// embedded font sheet: each character advances by the width of its glyph on
// the sheet, so a word's letters sit side by side as in the sheet's own
// monospace font, and what string_width measures is what is drawn.
#include <utility>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "data/Header.h"
#include "render/Graphics_Batch.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int kCk34DefaultW = 160, kCk34DefaultH = 24;

class Ck34FontDefaultFont : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kCk34DefaultW, kCk34DefaultH);
        version2Was = g_GameHeader.version2;
    }
    void TearDown() override
    {
        g_GameHeader.version2 = version2Was;
        StopTextBuiltins();
        RenderTest::TearDown();
    }
    bool version2Was = false;

    // The runs [first, last] of columns with any lit pixel, left to right.
    std::vector<std::pair<int, int>> Ck34LitRuns()
    {
        GR_Batch_Flush();
        const std::vector<uint32_t> p = Read(target);
        std::vector<std::pair<int, int>> runs;
        for (int x = 0; x < kCk34DefaultW; ++x) {
            bool lit = false;
            for (int y = 0; y < kCk34DefaultH && !lit; ++y)
                lit = (p[size_t(y) * kCk34DefaultW + size_t(x)] & 0xFF) > 128;
            if (!lit) continue;
            if (!runs.empty() && runs.back().second == x - 1) runs.back().second = x;
            else runs.emplace_back(x, x);
        }
        return runs;
    }
};

// "HHHH" in the default font: four letters, each starting one measured
// advance after the one before, with less space between two letters than a
// letter is wide. The font took every glyph as 14 pixels wide while the
// sheet's glyphs are 7, so words were drawn and measured at twice their width
// with wide gaps between the letters.
TEST_F(Ck34FontDefaultFont, LettersAdvanceByTheirGlyphsOnTheSheet)
{
    for (const bool version2 : {false, true}) {
        SCOPED_TRACE(version2 ? "new-format data" : "old-format data");
        Text_Shutdown();
        UseWideTarget(kCk34DefaultW, kCk34DefaultH);
        g_GameHeader.version2 = version2;
        const int advance = int(CallBuiltin("string_width", {Str("H")}).val);
        EXPECT_EQ(CallBuiltin("string_width", {Str("HHHH")}).val, 4 * advance);
        EXPECT_EQ(CallBuiltin("string_width", {Str("i")}).val, advance);  // monospace

        CallBuiltin("draw_text", {Num(10), Num(4), Str("HHHH")});
        const std::vector<std::pair<int, int>> runs = Ck34LitRuns();
        ASSERT_EQ(runs.size(), 4u);
        for (size_t k = 1; k < runs.size(); ++k) {
            EXPECT_EQ(runs[k].first - runs[k - 1].first, advance) << k;
            const int ink = runs[k].second - runs[k].first + 1, gap = runs[k].first - runs[k - 1].second - 1;
            EXPECT_LT(gap, ink) << k;
        }
        // The text ends within the width measured for it.
        EXPECT_LE(runs.back().second, 10 + 4 * advance);
    }
    Text_Shutdown();
}

}  // namespace
