// Text from outside, through the built-ins as game code calls them, read back
// from the target: the soft edge of a distance-field drop shadow spans the
// softness it is given, and a shadow softer than the field is wide leaves the
// rest of each glyph's quad clear; a font file's glyphs draw alike wherever
// its glyph cache puts them.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "render/Graphics_Batch.h"
#include "render/Render_State.h"
#include "text/Font_GlyphCache.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr int kCheck30W = 160, kCheck30H = 64;

class Check30FontChecks : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kCheck30W, kCheck30H);
        headlessWas = g_ErrorDisplay.headless;
        g_ErrorDisplay.headless = true;
    }
    void TearDown() override
    {
        StopTextBuiltins();
        g_ErrorAbortRequested = false;
        g_ErrorDisplay.headless = headlessWas;
        RenderTest::TearDown();
    }
    bool headlessWas = false;

    std::vector<uint32_t> Frame(const char* name)
    {
        GR_Batch_Flush();
        std::vector<uint32_t> p = Read(target);
        SaveFramePNG(name, p, kCheck30W, kCheck30H);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        return p;
    }
    // The first and last column of row y whose red is above threshold; -1, -1 for none.
    // The SDF font of DejaVu Sans at 40 points with the given spread, selected;
    // the index.
    RValue Check30Face(int spread)
    {
        const RValue font =
            CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(40), Bool(0), Bool(0), Num(32), Num(127)});
        EXPECT_GE(int32_t(uint32_t(font.bits)), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
        CallBuiltin("draw_set_font", {font});
        CallBuiltin("font_enable_sdf", {font, Bool(1)});
        CallBuiltin("font_sdf_spread", {font, Num(spread)});
        return font;
    }
    // The effects of a white drop shadow of that softness under no offset and
    // a transparent core: the shadow drawn alone.
    static void Check30ShadowOnly(const RValue& font, double softness)
    {
        RValue settings;
        ZBObjectBase* s = RValue_SetNewStruct(&settings);
        s->AddBool("dropShadowEnable", true, PROP_DEFAULT);
        s->AddReal("dropShadowSoftness", softness, PROP_DEFAULT);
        s->AddReal("dropShadowColour", 0xFFFFFF, PROP_DEFAULT);
        s->AddReal("coreAlpha", 0, PROP_DEFAULT);
        CallBuiltin("font_enable_effects", {font, Bool(1), settings});
    }
    static std::pair<int, int> Check30Span(const std::vector<uint32_t>& p, int y, int threshold)
    {
        int first = -1, last = -1;
        for (int x = 0; x < kCheck30W; ++x)
            if (int(p[size_t(y) * kCheck30W + x] & 0xFF) > threshold) {
                if (first < 0) first = x;
                last = x;
            }
        return {first, last};
    }
};

// A drop shadow of softness s fades from half of s outside the glyph's edge
// to half of it inside, so over s pixels in all. The shadow of an "l" is
// drawn alone (its core is transparent, the shadow white and not offset) and
// measured across the stem.
TEST_F(Check30FontChecks, DropShadowSoftnessIsTheWidthOfItsEdge)
{
    const RValue font = Check30Face(32);
    CallBuiltin("draw_text", {Num(70), Num(0), Str("l")});
    const std::vector<uint32_t> plain = Frame("check30_stem");
    int top = -1, bottom = -1;
    for (int y = 0; y < kCheck30H; ++y)
        if (Check30Span(plain, y, 128).first >= 0) {
            if (top < 0) top = y;
            bottom = y;
        }
    ASSERT_GE(top, 0);
    const int row = (top + bottom) / 2;
    const std::pair<int, int> stem = Check30Span(plain, row, 128);
    ASSERT_GE(stem.first, 0);

    struct Case {
        double softness;
        int least, most;  // how far past each side of the stem the shadow shows
    };
    // A ramp of s pixels shows (above 2% of white) for nearly s / 2 outside.
    for (const Case& c : {Case{8, 2, 5}, Case{16, 5, 9}}) {
        SCOPED_TRACE(testing::Message() << "softness " << c.softness);
        Check30ShadowOnly(font, c.softness);
        CallBuiltin("draw_text", {Num(70), Num(0), Str("l")});
        const std::pair<int, int> shadow = Check30Span(Frame("check30_shadow"), row, 5);
        EXPECT_GE(stem.first - shadow.first, c.least);
        EXPECT_LE(stem.first - shadow.first, c.most);
        EXPECT_GE(shadow.second - stem.second, c.least);
        EXPECT_LE(shadow.second - stem.second, c.most);
    }
}

// With a spread of 8 a shadow of softness 32 or 64 reaches no farther than
// the field does: the pixels of the glyph's quad beyond the spread, where the
// field is empty, stay black instead of showing the quad as a grey box.
TEST_F(Check30FontChecks, ShadowSofterThanTheFieldLeavesTheQuadClear)
{
    constexpr int spread = 8;
    const RValue font = Check30Face(spread);
    CallBuiltin("draw_text", {Num(70), Num(0), Str("l")});
    const std::vector<uint32_t> plain = Frame("check30_glyph");
    std::vector<std::pair<int, int>> glyph;
    for (int y = 0; y < kCheck30H; ++y)
        for (int x = 0; x < kCheck30W; ++x)
            if ((plain[size_t(y) * kCheck30W + x] & 0xFF) > 128) glyph.emplace_back(x, y);
    ASSERT_FALSE(glyph.empty());
    for (double softness : {32.0, 64.0}) {
        SCOPED_TRACE(testing::Message() << "softness " << softness);
        Check30ShadowOnly(font, softness);
        CallBuiltin("draw_text", {Num(70), Num(0), Str("l")});
        const std::vector<uint32_t> shadow = Frame("check30_soft_shadow");
        int lit = 0, far = 0;
        for (int y = 0; y < kCheck30H; ++y)
            for (int x = 0; x < kCheck30W; ++x) {
                if ((shadow[size_t(y) * kCheck30W + x] & 0xFF) <= 5) continue;
                ++lit;
                int nearest = 1 << 30;
                for (const auto& g : glyph)
                    nearest = std::min(nearest, (g.first - x) * (g.first - x) + (g.second - y) * (g.second - y));
                far += nearest > (spread + 2) * (spread + 2);
            }
        EXPECT_GT(lit, 0);
        EXPECT_EQ(far, 0);
    }
}

// The glyph cache lays out cells of the widest glyph plus a padding of two
// texels each side. DejaVu Sans Mono at 8 points has glyphs up to 7 pixels
// wide, so cells step by 11 over a texture of 64: five whole cells a row, and
// 9 texels left over. A glyph put in those 9 texels lies at the texture's
// right edge with its border column outside; clamped sampling then repeated
// its last column there, one column too wide. The same text drawn from a
// roomy cache must give the same pixels.
TEST_F(Check30FontChecks, GlyphsAtTheCacheTexturesEdgeDrawAsElsewhere)
{
    const char* text = "HNMUWAXKZB";
    std::vector<uint32_t> frames[2];
    for (int k = 0; k < 2; ++k) {
        g_FontTexturePageSize = k == 0 ? 64 : 1024;
        const RValue font =
            CallBuiltin("font_add", {Str("DejaVuSansMono.ttf"), Num(8), Bool(0), Bool(0), Num(32), Num(127)});
        g_FontTexturePageSize = 1024;
        ASSERT_GE(int32_t(uint32_t(font.bits)), 0) << "DejaVu Sans Mono (fonts-dejavu-core) is needed";
        CallBuiltin("draw_set_font", {font});
        CallBuiltin("draw_text", {Num(4), Num(4), Str(text)});
        frames[k] = Frame(k == 0 ? "check30_small_cache" : "check30_roomy_cache");
    }
    int lit = 0, differ = 0;
    for (size_t i = 0; i < frames[0].size(); ++i) {
        lit += (frames[1][i] & 0xFF) > 64;
        differ += frames[0][i] != frames[1][i];
    }
    EXPECT_GT(lit, 50);
    EXPECT_EQ(differ, 0);
}

}  // namespace
