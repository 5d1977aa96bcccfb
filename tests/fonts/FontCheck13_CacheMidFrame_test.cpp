// What the player sees of a distance-field font whose glyph cache fills up
// inside one draw: a line of more distinct glyphs than the cache has cells
// evicts glyphs whose quads still wait in the batch under the SDF shader, and
// must draw the same pixels as the line from a cache with room for all of
// them, left-aligned and centred (the centring measures the line first,
// which fills the cache before the draw). Fonts added or refused between a
// draw and the batch's flush leave what was drawn as it was.
#include <cstdint>
#include <functional>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "render/Graphics_Batch.h"
#include "render/Render_State.h"
#include "text/Font_Class.h"
#include "text/Font_GlyphCache.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr int kCheck13W = 256, kCheck13H = 24;
constexpr const char* kCheck13Text = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefgh";

class FontCheck13CacheMidFrame : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kCheck13W, kCheck13H);
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        g_FontTexturePageSize = 1024;
        RenderTest::TearDown();
    }
    // DejaVu Sans at 12 points over a cache texture of the given side.
    RValue Check13Font(int64_t pageSize)
    {
        g_FontTexturePageSize = pageSize;
        return CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(12), Bool(0), Bool(0), Num(32), Num(127)});
    }
    // The target after draw() with the font set, then between() before the flush.
    std::vector<uint32_t> Check13Drawn(const RValue& font, const std::function<void()>& draw,
                                       const std::function<void()>& between = [] {})
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin("draw_set_font", {font});
        draw();
        between();
        GR_Batch_Flush();
        return Read(target);
    }
};

// Pixels that differ between two pictures of the target.
int Check13Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
    return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

int Check13Lit(const std::vector<uint32_t>& pixels)
{
    int n = 0;
    for (const uint32_t v : pixels) n += (v & 0xFFFFFF) != 0;
    return n;
}

TEST_F(FontCheck13CacheMidFrame, AnSDFLineOfMoreGlyphsThanCellsDrawsAsFromARoomyCache)
{
    const RValue roomy = Check13Font(1024), tight = Check13Font(40);
    ASSERT_GE(int32_t(uint32_t(roomy.bits)), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
    const struct {
        const char* name;
        std::function<void(double x)> draw;
    } draws[] = {
        {"draw_text", [](double x) { CallBuiltin("draw_text", {Num(x), Num(2), Str(kCheck13Text)}); }},
        {"draw_text_colour",
         [](double x) {
             CallBuiltin("draw_text_colour", {Num(x), Num(2), Str(kCheck13Text), Num(0xFF), Num(0xFF00), Num(0xFF0000),
                                              Num(0xFFFFFF), Num(1)});
         }},
        {"draw_text_transformed",
         [](double x) { CallBuiltin("draw_text_transformed", {Num(x), Num(2), Str(kCheck13Text), Num(1), Num(1), Num(0)}); }},
    };
    CallBuiltin("font_enable_sdf", {roomy, Bool(true)});
    CallBuiltin("font_enable_sdf", {tight, Bool(true)});
    for (const int halign : {0, 1}) {
        CallBuiltin("draw_set_halign", {Num(halign)});
        const double x = halign == 1 ? kCheck13W / 2 : 0;
        for (const auto& d : draws) {
            SCOPED_TRACE(testing::Message() << d.name << " halign " << halign);
            const std::vector<uint32_t> want = Check13Drawn(roomy, [&] { d.draw(x); });
            const std::vector<uint32_t> got = Check13Drawn(tight, [&] { d.draw(x); });
            ASSERT_GT(Check13Lit(want), 300);
            const GlyphCache& cache = Font_Get(int32_t(uint32_t(tight.bits)))->m_freeType->cache;
            ASSERT_LT(cache.cellCount, 26) << "the cache must be too small for the line";
            EXPECT_EQ(Check13Differing(got, want), 0);
        }
    }
}

TEST_F(FontCheck13CacheMidFrame, FontsAddedBeforeTheFlushLeaveTheDrawnTextAlone)
{
    const RValue font = Check13Font(40);
    ASSERT_GE(int32_t(uint32_t(font.bits)), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
    const auto draw = [] { CallBuiltin("draw_text", {Num(0), Num(2), Str(kCheck13Text)}); };
    const std::vector<uint32_t> want = Check13Drawn(font, draw);
    ASSERT_GT(Check13Lit(want), 300);
    EXPECT_EQ(Check13Differing(Check13Drawn(font, draw,
                                            [] {
                                                CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(20), Bool(0),
                                                                         Bool(0), Num(32), Num(127)});
                                            }),
                               want),
              0)
        << "a font added";
    EXPECT_EQ(Check13Differing(Check13Drawn(font, draw,
                                            [] {
                                                CallBuiltin("font_add", {Str("FontCheck13_none.ttf"), Num(20), Bool(0),
                                                                         Bool(0), Num(32), Num(127)});
                                            }),
                               want),
              0)
        << "a font file that is not there";
}

}  // namespace
