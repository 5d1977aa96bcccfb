// The text and font built-ins through the table, as compiled code calls them:
// the game's font made by font_add_sprite_ext and measured, the font
// reference of draw_get_font, separations rounded against truncated, the SDF
// spread range, the FreeType-only refusals, font_get_info's kerning arrays and
// the defaults of the font getters, and sprite glyphs kept whole at sub-pixel
// positions.
#include <algorithm>
#include <cmath>
#include <string>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Array.h"
#include "core/Builtin_Names.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Class.h"
#include "text/Font_Table.h"
#include "text/Function_Text.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr int BW = 128, BH = 32;
constexpr uint32_t kFontRef = 0x1000007;

class TextBuiltins : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(BW, BH);
        roomSwitchWas = g_RoomSwitchCode;
        headlessWas = g_ErrorDisplay.headless;
        g_ErrorDisplay.headless = true;
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        // Errors shown outside a running game ask for the game to end: forget that.
        g_ErrorAbortRequested = false;
        g_RoomSwitchCode = roomSwitchWas;
        g_ErrorDisplay.headless = headlessWas;
        RenderTest::TearDown();
    }
    int32_t roomSwitchWas = -1;
    bool headlessWas = false;
    // 59 frames of 8 x 8; frame f is grey f x 4 + 16.
    int32_t GameSprite()
    {
        std::vector<SpriteBitmap> bitmaps;
        for (uint32_t f = 0; f < 59; ++f) bitmaps.emplace_back(8, 8, RGBA(f * 4 + 16, f * 4 + 16, f * 4 + 16));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(bitmaps), 0, 0);
        return Sprite_Add(s);
    }
    static double Real(const RValue& v) { return v.val; }
    template <class F>
    static std::string Reported(F call)
    {
        return ReportedScriptError(call);
    }
    static double Member(const RValue& s, const char* name)
    {
        RValue v;
        EXPECT_TRUE(JS_GetIndexedProperty(&s, name, &v)) << name;
        const double d = RValue_AsReal(&v);
        RValue_Release(&v);
        return d;
    }
};

TEST_F(TextBuiltins, GameFontIsMadeMeasuredAndSelected)
{
    std::string glyphs;
    for (char c = ' '; c <= 'Z'; ++c) glyphs += c;
    RValue font = CallBuiltin("font_add_sprite_ext", {Num(GameSprite()), Str(glyphs.c_str()), Bool(0), Num(0)});
    ASSERT_EQ(font.kind & KIND_MASK, uint32_t(VALUE_REF));
    EXPECT_EQ(uint32_t(font.bits >> 32), kFontRef);
    const int32_t index = int32_t(uint32_t(font.bits));
    EXPECT_EQ(index, 0);
    CallBuiltin("draw_set_font", {font});
    EXPECT_EQ(Real(CallBuiltin("string_width", {Str("CONTINUE [3] ?")})), 96);
    EXPECT_EQ(Real(CallBuiltin("string_height", {Str("1UP")})), 8);
    EXPECT_EQ(Real(CallBuiltin("font_get_first", {Num(index)})), 32);
    EXPECT_EQ(Real(CallBuiltin("font_get_last", {Num(index)})), 32 + 59);  // first + glyph count
    EXPECT_EQ(Real(CallBuiltin("font_exists", {Num(index)})), 1);
    RValue current = CallBuiltin("draw_get_font", {});
    EXPECT_EQ(current.bits, font.bits);
    // An index without a font selects the built-in font, -1.
    CallBuiltin("draw_set_font", {Num(7)});
    current = CallBuiltin("draw_get_font", {});
    EXPECT_EQ(current.bits, (uint64_t(kFontRef) << 32) | 0xFFFFFFFFull);
    // Halign and valign keep 0, 1, 2 and take anything else as 0.
    CallBuiltin("draw_set_halign", {Num(2)});
    EXPECT_EQ(Real(CallBuiltin("draw_get_halign", {})), 2);
    CallBuiltin("draw_set_valign", {Num(5)});
    EXPECT_EQ(Real(CallBuiltin("draw_get_valign", {})), 0);
    // The entry points compiled code calls directly: the same rules.
    Draw_SetFont(index);
    EXPECT_EQ(Text_GetFont(), index);
    Draw_SetFont(7);
    EXPECT_EQ(Text_GetFont(), -1);
    Draw_SetHAlign(1);
    EXPECT_EQ(Real(CallBuiltin("draw_get_halign", {})), 1);
    Draw_SetHAlign(9);
    EXPECT_EQ(Real(CallBuiltin("draw_get_halign", {})), 0);
    EXPECT_EQ(Real(CallBuiltin("font_delete", {Num(index)})), 1);
    EXPECT_EQ(Real(CallBuiltin("font_exists", {Num(index)})), 0);
    EXPECT_NE(Reported([&] { CallBuiltin("font_delete", {Num(index)}); }).find("Trying to delete non-existing font."), std::string::npos);
}

TEST_F(TextBuiltins, SeparationRoundedForMeasuringTruncatedForDrawing)
{
    RValue font = CallBuiltin("font_add_sprite_ext", {Num(GameSprite()), Str(" AB"), Bool(0), Num(0)});
    CallBuiltin("draw_set_font", {font});
    EXPECT_EQ(Real(CallBuiltin("string_height_ext", {Str("A\nB"), Num(2.5), Num(-1)})), 8 + 3);
    EXPECT_EQ(Real(CallBuiltin("string_height_ext", {Str("A\nB"), Num(-2.5), Num(-1)})), 8 + 8);  // -3: the line height
    EXPECT_EQ(Real(CallBuiltin("string_width_ext", {Str("AB AB"), Num(0), Num(20)})), 16);
    CallBuiltin("draw_text_ext", {Num(4), Num(4), Str("A\nB"), Num(2.5), Num(-1)});
    const auto p = Read(target);
    SaveFramePNG("separation", p, BW, BH);
    const uint32_t b = RGBA(2 * 4 + 16, 2 * 4 + 16, 2 * 4 + 16);
    EXPECT_EQ(p[size_t(4 + 9) * BW + 5], b);  // the second line from 4 + 2 to 4 + 9
    EXPECT_EQ(p[size_t(4 + 10) * BW + 5], RGBA(0, 0, 0));
}

TEST_F(TextBuiltins, SDFSpreadAndFreeTypeOnlyRefusals)
{
    RValue sprite = CallBuiltin("font_add_sprite_ext", {Num(GameSprite()), Str("AB"), Bool(0), Num(0)});
    EXPECT_NE(Reported([&] { CallBuiltin("font_enable_sdf", {sprite, Bool(1)}); }).find("font_enable_sdf() - SDF rendering mode can only be dynamically enabled\\disabled for freetype fonts "
              "added using font_add()"), std::string::npos);
    EXPECT_NE(Reported([&] { CallBuiltin("font_sdf_spread", {Num(9), Num(4)}); }).find("font_sdf_spread argument 1 invalid reference to (font)"), std::string::npos);
    RValue file = CallBuiltin("font_add", {Str("DejaVuSans"), Num(12), Bool(0), Bool(0), Num(32), Num(127)});
    ASSERT_GE(int32_t(uint32_t(file.bits)), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
    CFontTX* font = Font_Get(int32_t(uint32_t(file.bits)));
    const int32_t spread = font->m_sdfSpread;
    for (double refused : {1.0, 33.0, -4.0}) {
        ErrorCapture errors;
        CallBuiltin("font_sdf_spread", {file, Num(refused)});
        EXPECT_EQ(font->m_sdfSpread, spread) << refused;
        EXPECT_EQ(errors.Text(), "font_sdf_spread() - specified spread value " + std::to_string(int(refused)) +
                                     " out of range (must be between 2 and 32)\n");
    }
    for (double taken : {2.0, 32.0}) {
        CallBuiltin("font_sdf_spread", {file, Num(taken)});
        EXPECT_EQ(Real(CallBuiltin("font_get_sdf_spread", {file})), taken);
    }
    CallBuiltin("font_enable_sdf", {file, Bool(1)});
    EXPECT_EQ(Real(CallBuiltin("font_get_sdf_enabled", {file})), 1);
    // Text drawn in SDF mode still lights its pixels.
    CallBuiltin("draw_set_font", {file});
    CallBuiltin("draw_text", {Num(2), Num(2), Str("SDF")});
    const auto p = Read(target);
    SaveFramePNG("sdf_text", p, BW, BH);
    // Through the SDF shader the letters stay as sharp as the plain glyphs: no
    // bright pixel strays into the field's spread around them.
    int lit = 0, right = 0, bottom = 0;
    for (int y = 0; y < BH; ++y)
        for (int x = 0; x < BW; ++x)
            if ((p[size_t(y) * BW + x] & 0xFF) > 128) {
                ++lit;
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
    EXPECT_GT(lit, 20);
    EXPECT_LT(right, 2 + GR_Text_Width("SDF", -1) + 2);
    EXPECT_LT(bottom, 2 + 18);
}

TEST_F(TextBuiltins, FontInfoKerningAndEffects)
{
    RValue ref = CallBuiltin("font_add_sprite_ext", {Num(GameSprite()), Str("AVT"), Bool(0), Num(0)});
    CFontTX* font = Font_Get(int32_t(uint32_t(ref.bits)));
    // Made into a texture font whose 'A' kerns after three characters.
    font->m_spriteIndex = -1;
    const FontGlyph* a = font->FindGlyph('A');
    const size_t ai = size_t(a - font->m_glyphs.data());
    font->m_glyphs[ai].kerningCount = 3;
    font->m_kerningFirst.assign(font->m_glyphs.size(), 0);
    font->m_kerningPairs = {{'T', -2}, {'V', -1}, {'W', -3}};
    RValue info = CallBuiltin("font_get_info", {ref});
    ASSERT_EQ(info.kind & KIND_MASK, uint32_t(VALUE_STRUCT));
    EXPECT_EQ(Member(info, "spriteIndex"), -1);
    RValue glyphs, glyph, kerning;
    ASSERT_TRUE(JS_GetIndexedProperty(&info, "glyphs", &glyphs));
    ASSERT_TRUE(JS_GetIndexedProperty(&glyphs, "A", &glyph));
    EXPECT_EQ(Member(glyph, "char"), 'A');
    ASSERT_TRUE(JS_GetIndexedProperty(&glyph, "kerning", &kerning));
    ASSERT_EQ(kerning.kind & KIND_MASK, uint32_t(VALUE_ARRAY));
    ASSERT_EQ(Array_Length(kerning.pRefArray), 6);
    const double want[6] = {'T', -2, 'V', -1, 'W', -3};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(kerning.pRefArray->items[i].val, want[i]) << i;
    RValue_Release(&kerning);
    RValue_Release(&glyph);
    RValue_Release(&glyphs);
    // Effects: two arguments change only the flag; a struct changes what it names, clamped.
    RValue settings;
    ZBObjectBase* s = RValue_SetNewStruct(&settings);
    s->AddReal("glowEnd", 100, PROP_DEFAULT);
    s->AddReal("dropShadowOffsetX", -7, PROP_DEFAULT);
    s->AddReal("coreColor", 0x123456, PROP_DEFAULT);
    CallBuiltin("font_enable_effects", {Num(0), Bool(1), settings});
    EXPECT_TRUE(font->m_effectsEnabled);
    EXPECT_EQ(font->m_effects.glowEnd, 64);
    EXPECT_EQ(font->m_effects.dropShadowOffsetX, -7);
    EXPECT_EQ(font->m_effects.coreColour, 0x123456u);
    EXPECT_EQ(font->m_effects.thickness, 0);
    CallBuiltin("font_enable_effects", {Num(0), Bool(0)});
    EXPECT_FALSE(font->m_effectsEnabled);
    EXPECT_EQ(font->m_effects.glowEnd, 64);
    RValue_Release(&info);
    // No page entry: the whole texture.
    RValue uvs = CallBuiltin("font_get_uvs", {ref, Num(0)});
    ASSERT_EQ(uvs.kind & KIND_MASK, uint32_t(VALUE_ARRAY));
    const double whole[4] = {0, 0, 1, 1};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(uvs.pRefArray->items[i].val, whole[i]);
    RValue_Release(&uvs);
}

// Effect colours are read as unsigned 32-bit numbers: "0x" text gives its
// value, a negative number its two's complement, a value past the range its
// low 32 bits, and a number too large for any integer leaves no undefined cast.
TEST_F(TextBuiltins, EffectColoursReadAsUnsigned)
{
    RValue ref = CallBuiltin("font_add_sprite_ext", {Num(GameSprite()), Str("AB"), Bool(0), Num(0)});
    CFontTX* font = Font_Get(int32_t(uint32_t(ref.bits)));
    ASSERT_NE(font, nullptr);
    RValue settings;
    ZBObjectBase* s = RValue_SetNewStruct(&settings);
    s->AddString("coreColour", "0x00FF80", PROP_DEFAULT);
    s->AddReal("glowColor", -1, PROP_DEFAULT);
    s->AddReal("outlineColour", 4294967296.0 + 5, PROP_DEFAULT);
    s->AddReal("dropShadowColour", 1e30, PROP_DEFAULT);
    CallBuiltin("font_enable_effects", {Num(0), Bool(1), settings});
    EXPECT_EQ(font->m_effects.coreColour, 0x00FF80u);
    EXPECT_EQ(font->m_effects.glowColour, 0xFFFFFFFFu);
    EXPECT_EQ(font->m_effects.outlineColour, 5u);
    EXPECT_EQ(font->m_effects.dropShadowColour, 0u);
    RValue_Release(&settings);
}

TEST_F(TextBuiltins, GetterDefaultsAndMissingSprites)
{
    EXPECT_EQ(Real(CallBuiltin("font_get_first", {Num(3)})), -1);
    EXPECT_EQ(Real(CallBuiltin("font_get_size", {Num(3)})), 0);
    RValue name = CallBuiltin("font_get_name", {Num(3)});
    EXPECT_STREQ(RValue_GetText(&name), "<undefined>");
    RValue_Release(&name);
    RValue result;
    EXPECT_NE(Reported([&] { result = CallBuiltin("font_add_sprite", {Num(12), Num(33), Bool(0), Num(0)}); }).find("Trying to create font from non-existing sprite."), std::string::npos);
    // A sprite font from character 33 over ten frames: eleven glyphs, first 32, last 43.
    std::vector<SpriteBitmap> frames;
    for (int f = 0; f < 10; ++f) frames.emplace_back(4, 4, RGBA(255, 255, 255));
    auto* sp = new CSprite();
    sp->SetBitmapFrames(std::move(frames), 0, 0);
    RValue font = CallBuiltin("font_add_sprite", {Num(Sprite_Add(sp)), Num(33), Bool(0), Num(0)});
    EXPECT_EQ(Real(CallBuiltin("font_get_first", {font})), 32);
    EXPECT_EQ(Real(CallBuiltin("font_get_last", {font})), 43);
    EXPECT_EQ(Font_Get(int32_t(uint32_t(font.bits)))->m_glyphs.size(), 11u);
    RValue aa = CallBuiltin("font_add_get_enable_aa", {});
    EXPECT_EQ(Real(aa), 1);
}

// Glyph texels of their own colour each (red by column, green by row), so a
// row or column drawn twice or skipped shows in the read-back; the page
// around the glyph is magenta, which reads as texel -1 (rows) or 8 (columns).
uint32_t HalfPixelTexel(int32_t col, int32_t row) { return RGBA(uint32_t(40 + 24 * col), uint32_t(40 + 24 * row), 90); }
constexpr int32_t kHalfPixelPage = 32, kHalfPixelGlyphX = 9, kHalfPixelGlyphY = 13;
// The read-back: 10 x 10 cells of 24 pixels, one glyph in each.
constexpr int kHalfPixelCell = 24, kHalfPixelCells = 10, kHalfPixelSize = kHalfPixelCell * kHalfPixelCells;

// What the glyph in one cell shows: "" when its pixels show texels 0..7 in
// order along the middle row and the middle column, each as often as the scale
// gives it (once at 1, once or twice at 1.5, twice at 2), its top-left pixel
// within a pixel of (x, y); else what is wrong.
std::string HalfPixel_Check(const std::vector<uint32_t>& p, int cellX, int cellY, double x, double y, double scale)
{
    int left = -1, top = -1, right = -1, bottom = -1;
    for (int py = cellY; py < cellY + kHalfPixelCell; ++py)
        for (int px = cellX; px < cellX + kHalfPixelCell; ++px) {
            if ((p[size_t(py) * kHalfPixelSize + px] & 0xFFFFFF) == 0) continue;
            if (left < 0 || px < left) left = px;
            if (top < 0) top = py;
            right = std::max(right, px);
            bottom = py;
        }
    if (left < 0) return "nothing drawn";
    auto texel = [](uint32_t channel) { return channel < 40 ? -1 : int(channel - 40) / 24; };
    std::vector<int> rows, cols;
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    for (int py = top; py <= bottom; ++py) rows.push_back(texel(p[size_t(py) * kHalfPixelSize + midX] >> 8 & 0xFF));
    for (int px = left; px <= right; ++px) cols.push_back(texel(p[size_t(midY) * kHalfPixelSize + px] & 0xFF));
    std::string wrong;
    for (const auto& [axis, texels] : {std::pair{"rows", rows}, std::pair{"columns", cols}}) {
        std::vector<int> order;
        bool counts = true;
        for (int t : texels)
            if (order.empty() || order.back() != t) order.push_back(t);
        for (int t = 0; t < 8; ++t) {
            const auto n = std::count(texels.begin(), texels.end(), t);
            counts = counts && n >= std::floor(scale) && n <= std::ceil(scale);
        }
        if (order == std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7} && counts) continue;
        wrong += std::string(" ") + axis + " show texels";
        for (int t : texels) wrong += " " + std::to_string(t);
    }
    if (std::fabs(left - x * scale) > 1 || std::fabs(top - y * scale) > 1)
        wrong += " top-left at (" + std::to_string(left) + ", " + std::to_string(top) + ")";
    return wrong;
}

// A sprite font of one glyph, "E", on a texture page as the data file's
// sprites are; the sampler states reach the device through the render-state
// manager's hooks, as in the running game.
class SpriteGlyphPlacement : public TextBuiltins {
protected:
    void SetUp() override
    {
        TextBuiltins::SetUp();
        UseWideTarget(kHalfPixelSize, kHalfPixelSize);
        g_RenderStateManager.InitDefaults();
        GR_RenderState_InstallHooks();
        std::vector<uint32_t> page(size_t(kHalfPixelPage) * kHalfPixelPage, RGBA(255, 0, 255));
        for (int32_t row = 0; row < 8; ++row)
            for (int32_t col = 0; col < 8; ++col)
                page[size_t(kHalfPixelGlyphY + row) * kHalfPixelPage + kHalfPixelGlyphX + col] =
                    HalfPixelTexel(col, row);
        pageId = GR_Texture_Create(kHalfPixelPage, kHalfPixelPage, page.data(), page.size() * 4, 6);
        auto* s = new CSprite();
        s->m_frameCount = 1;
        s->m_width = s->m_height = 8;
        s->m_ownsPageEntries = true;
        s->m_ownedEntries.assign(
            1, TPageEntry{kHalfPixelGlyphX, kHalfPixelGlyphY, 8, 8, 0, 0, 8, 8, 8, 8, int16_t(pageId)});
        s->m_pageEntries.push_back(&s->m_ownedEntries[0]);
        RValue font = CallBuiltin("font_add_sprite_ext", {Num(Sprite_Add(s)), Str("E"), Bool(0), Num(0)});
        CallBuiltin("draw_set_font", {font});
    }
    void TearDown() override
    {
        GR_Batch_SetRenderStateHooks(nullptr);
        g_RenderStateManager.InitDefaults();
        TextBuiltins::TearDown();
        GR_Texture_Free(pageId);
    }
    int32_t pageId = -1;
};

// The credits roll moves its text by half a pixel a step: a sprite-font glyph
// keeps every texel row and column at any quarter-pixel position, through
// every text built-in that draws a sprite font, with texels sampled nearest
// (as the game does) in views drawn 1, 1.5 and 2 times larger, or interpolated
// in one drawn 1:1, and lands within a pixel of where it was asked for; a
// turn too small for the sprite draw to turn the quad counts as none.
TEST_F(SpriteGlyphPlacement, GlyphsStayWholeAtHalfPixels)
{
    using Draw = void (*)(double x, double y);
    const std::pair<const char*, Draw> draws[] = {
        {"draw_text", [](double x, double y) { CallBuiltin("draw_text", {Num(x), Num(y), Str("E")}); }},
        {"draw_text_ext",
         [](double x, double y) { CallBuiltin("draw_text_ext", {Num(x), Num(y), Str("E"), Num(-1), Num(-1)}); }},
        {"draw_text_transformed",
         [](double x, double y) {
             CallBuiltin("draw_text_transformed", {Num(x), Num(y), Str("E"), Num(1), Num(1), Num(0)});
         }},
        {"draw_text_transformed turned by 0.0011 degrees",
         [](double x, double y) {
             CallBuiltin("draw_text_transformed", {Num(x), Num(y), Str("E"), Num(1), Num(1), Num(0.0011)});
         }},
        {"draw_text_colour",
         [](double x, double y) {
             const double w = 0xFFFFFF;
             CallBuiltin("draw_text_colour", {Num(x), Num(y), Str("E"), Num(w), Num(w), Num(w), Num(w), Num(1)});
         }},
        {"draw_text_transformed_colour",
         [](double x, double y) {
             const double w = 0xFFFFFF;
             CallBuiltin("draw_text_transformed_colour",
                         {Num(x), Num(y), Str("E"), Num(1), Num(1), Num(0), Num(w), Num(w), Num(w), Num(w), Num(1)});
         }},
    };
    const std::pair<bool, double> samplings[] = {{false, 1.0}, {false, 1.5}, {false, 2.0}, {true, 1.0}};
    for (const auto& [interpolate, scale] : samplings) {
        // As the game's "interpolate" option sets it at start-up.
        GR_Sampler_SetInterpolationAll(interpolate);
        // A view of the target's size over scale, drawn onto the whole target.
        float view[16], projection[16], world[16];
        Matrix_Identity(world);
        Matrix_Identity(view);
        view[12] = view[13] = float(-kHalfPixelSize / (2 * scale));
        Matrix_BuildOrtho(projection, float(kHalfPixelSize / scale), -float(kHalfPixelSize / scale), 0.0f, 1.0f);
        GR_Matrix_SetViewProj(world, view, projection);
        for (const auto& [name, draw] : draws) {
            GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
            // Quarter and eighth pixels apart from cell to cell.
            auto at = [&, scale = scale](int i, int j) {
                return std::pair{(kHalfPixelCell * i + 4) / scale + 0.25 * (i % 4) + 0.125 * (j % 2),
                                 (kHalfPixelCell * j + 4) / scale + 0.25 * (j % 4) + 0.125 * (i % 2)};
            };
            for (int j = 0; j < kHalfPixelCells; ++j)
                for (int i = 0; i < kHalfPixelCells; ++i) draw(at(i, j).first, at(i, j).second);
            const std::vector<uint32_t> p = Read(target);
            for (int j = 0; j < kHalfPixelCells; ++j)
                for (int i = 0; i < kHalfPixelCells; ++i) {
                    const auto [x, y] = at(i, j);
                    EXPECT_EQ(HalfPixel_Check(p, kHalfPixelCell * i, kHalfPixelCell * j, x, y, scale), "")
                        << name << " at (" << x << ", " << y << "), view x" << scale
                        << (interpolate ? ", interpolated" : ", nearest");
                }
        }
    }
    SetPixelProjection(kHalfPixelSize, kHalfPixelSize);
}

}  // namespace
