// What the player sees of a font file's text when its glyph cache has a
// single cell: every glyph of a line evicts the one before it while that
// glyph's quad still waits in the batch. The gradient and turned draws place
// their glyphs through other paths than draw_text (the texture's general
// draw, the turned quad), and each must draw the same pixels as from a cache
// with room for every glyph, plain and as distance fields, in each alignment.
#include <cstdint>
#include <functional>
#include <string>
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

constexpr int kCheck17W = 160, kCheck17H = 64;
constexpr const char* kCheck17Text = "AVJ gq\nWxyz";

class Check17TextCacheDrawForms : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(kCheck17W, kCheck17H);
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
    RValue Check17Font(int64_t pageSize)
    {
        g_FontTexturePageSize = pageSize;
        return CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(12), Bool(0), Bool(0), Num(32), Num(127)});
    }
    std::vector<uint32_t> Check17Drawn(const RValue& font, const std::function<void()>& draw)
    {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin("draw_set_font", {font});
        draw();
        GR_Batch_Flush();
        return Read(target);
    }
};

// Pixels whose channels differ by more than the blending's rounding between
// one batch and many (a glyph from the one cell is drawn in a flush of its own).
int Check17Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
{
    int n = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        bool off = false;
        for (int shift = 0; shift < 32; shift += 8) {
            const int ca = int((a[i] >> shift) & 0xFF), cb = int((b[i] >> shift) & 0xFF);
            off = off || ca - cb > 2 || cb - ca > 2;
        }
        n += off;
    }
    return n + static_cast<int>(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

int Check17Lit(const std::vector<uint32_t>& pixels)
{
    int n = 0;
    for (const uint32_t v : pixels) n += (v & 0xFFFFFF) != 0;
    return n;
}

TEST_F(Check17TextCacheDrawForms, EachDrawFormFromOneCellDrawsAsFromARoomyCache)
{
    const RValue roomy = Check17Font(1024);
    const RValue single = Check17Font(40);
    ASSERT_NE(Font_Get(roomy.v32), nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
    ASSERT_NE(Font_Get(single.v32), nullptr);
    const double x = 80, y = 32;
    const struct {
        const char* name;
        std::function<void()> draw;
    } forms[] = {
        {"draw_text_ext_colour",
         [&] {
             CallBuiltin("draw_text_ext_colour", {Num(x), Num(y), Str(kCheck17Text), Num(-1), Num(60), Num(0x0000FF),
                                                  Num(0x00FF00), Num(0xFF0000), Num(0xFFFFFF), Num(1)});
         }},
        {"draw_text_ext_transformed",
         [&] {
             CallBuiltin("draw_text_ext_transformed",
                         {Num(x), Num(y), Str(kCheck17Text), Num(-1), Num(-1), Num(1.5), Num(1), Num(20)});
         }},
        {"draw_text_transformed_colour",
         [&] {
             CallBuiltin("draw_text_transformed_colour", {Num(x), Num(y), Str(kCheck17Text), Num(1), Num(1), Num(-30),
                                                          Num(0xFFFFFF), Num(0x00FFFF), Num(0xFF00FF), Num(0xFFFF00), Num(1)});
         }},
        {"draw_text_transformed unturned",
         [&] { CallBuiltin("draw_text_transformed", {Num(x), Num(y), Str(kCheck17Text), Num(2), Num(1), Num(0)}); }},
    };
    for (const bool sdf : {false, true}) {
        CallBuiltin("font_enable_sdf", {roomy, Bool(sdf)});
        CallBuiltin("font_enable_sdf", {single, Bool(sdf)});
        for (int align = 0; align < 3; ++align) {
            CallBuiltin("draw_set_halign", {Num(align)});
            CallBuiltin("draw_set_valign", {Num(align)});
            for (const auto& form : forms) {
                SCOPED_TRACE(std::string(form.name) + (sdf ? " sdf" : "") + " align " + std::to_string(align));
                const std::vector<uint32_t> expected = Check17Drawn(roomy, form.draw);
                const std::vector<uint32_t> drawn = Check17Drawn(single, form.draw);
                ASSERT_GT(Check17Lit(expected), 100);
                EXPECT_EQ(Check17Differing(drawn, expected), 0);
            }
        }
    }
    EXPECT_EQ(Font_Get(single.v32)->m_freeType->cache.cellCount, 1);
    EXPECT_GT(Font_Get(roomy.v32)->m_freeType->cache.cellCount, 40);
}

}  // namespace
