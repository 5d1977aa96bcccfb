#include "text/Graphics_Text.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>

#include "data/Header.h"
#include "objects/Geometry.h"
#include "render/Graphics_EmbeddedImages.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_TextLayout.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "text/Font_Class.h"
#include "text/Font_GlyphCache.h"
#include "text/Font_Table.h"

namespace {

int32_t s_textFont = -1;
int32_t s_textHAlign = 0, s_textVAlign = 0;
std::unique_ptr<CFontTX> s_textDefaultFont;
// The lines of the text draw_text lays out, kept so that its buffers stay
// allocated from one draw to the next (the layout empties them first).
TStringList s_textDrawLines;

// The built-in fonts are drawn from the debug font sheet by its glyph table.
CFontTX* Text_MakeDebugFont()
{
    GRTexture* image = GR_EmbeddedImage_Load(DEBUG_FONT_SHEET_IMAGE);
    const int32_t id = GR_Texture_Register(image, 256, 128);
    auto* font = new CFontTX();
    font->ConstructDebug(&g_DebugFontGlyphs[0][0], DEBUG_FONT_FIRST, DEBUG_FONT_LAST, id);
    font->m_ownTexture = id;  // freed with the font
    return font;
}

CFontTX* Text_MakeEmbeddedFont()
{
    constexpr int32_t last = 127;
    const uint8_t* image = nullptr;
    uint32_t size = 0;
    const int32_t id =
        EmbeddedImage_Get(DEBUG_FONT_SHEET_IMAGE, &image, &size) ? GR_Texture_CreateFromImage(image, size) : -1;
    std::vector<FontGlyph> glyphs;
    for (int32_t c = DEBUG_FONT_FIRST; c <= last; ++c) {
        const uint8_t* g = g_DebugFontGlyphs[c - DEBUG_FONT_FIRST];  // x, y, w (the advance), h
        const int16_t w = g[2];
        glyphs.push_back(FontGlyph{uint16_t(c), int16_t(g[0]), int16_t(g[1]), w, int16_t(g[3]), w, 0, 0});
    }
    auto* font = new CFontTX();
    font->ConstructEmbedded("Ostrel Mono", 11, id, glyphs.data(), static_cast<int32_t>(glyphs.size()));
    return font;
}

// The lines of text laid out with the font.
void Text_LayoutWith(const CFontTX* font, const char* text, int32_t width, TStringList* list)
{
    Text_Layout(text, width, list, CFontTX::ShiftOf, font);
}

// Runs draw(pass, dx, dy) for the drop-shadow pass (when the font's effects ask
// for one) and the main pass, inside the SDF shaders for SDF fonts.
template <class Draw>
void Text_Passes(const CFontTX* font, Draw draw)
{
    for (int32_t pass = Font_HasSDFEffects(font, nullptr) ? 0 : 1; pass < 2; ++pass) {
        if (font->m_sdfEnabled) Font_BeginSDFDraw(font, pass == 0, nullptr);
        const float dx = pass == 0 ? font->m_effects.dropShadowOffsetX : 0;
        const float dy = pass == 0 ? font->m_effects.dropShadowOffsetY : 0;
        draw(pass, dx, dy);
        if (font->m_sdfEnabled) Font_EndSDFDraw();
    }
}

// The horizontal offset of a line by the alignment (integer halving toward
// zero), in 64 bits so that any int32 width can be negated.
int64_t Text_AlignX(int32_t lineWidth)
{
    if (s_textHAlign == 1) return -(int64_t(lineWidth) / 2);
    if (s_textHAlign == 2) return -int64_t(lineWidth);
    return 0;
}

}  // namespace

int32_t Text_GetFont() { return s_textFont; }

void Text_SetFont(int32_t index)
{
    if (Font_Exists(index)) {
        s_textFont = index;
        return;
    }
    Text_EnsureDefaultFont();
    s_textFont = -1;
}

int32_t Text_GetHAlign() { return s_textHAlign; }
void Text_SetHAlign(int32_t value) { s_textHAlign = value == 1 || value == 2 ? value : 0; }
int32_t Text_GetVAlign() { return s_textVAlign; }
void Text_SetVAlign(int32_t value) { s_textVAlign = value == 1 || value == 2 ? value : 0; }

void Text_ResetState()
{
    s_textFont = -1;
    s_textHAlign = s_textVAlign = 0;
    Draw_SetColour(Draw_GetDefaultColour());
    Draw_SetAlpha(1);
}

void Text_Shutdown()
{
    s_textDefaultFont.reset();
    s_textDrawLines = TStringList{};
    // Back to black as at process start: a game prepared later in this
    // process chooses its own default.
    Draw_SetDefaultColour(0);
    Text_ResetState();
}

CFontTX* Text_EnsureDefaultFont()
{
    if (!s_textDefaultFont)
        s_textDefaultFont.reset(g_GameHeader.version2 ? Text_MakeEmbeddedFont() : Text_MakeDebugFont());
    return s_textDefaultFont.get();
}

CFontTX* Text_SelectFont()
{
    if (CFontTX* f = Font_Get(s_textFont)) return f;
    return Text_EnsureDefaultFont();
}

int32_t GR_Text_Width(const char* text, int32_t width)
{
    if (text == nullptr) return 0;
    const CFontTX* font = Text_SelectFont();
    TStringList list;
    Text_LayoutWith(font, text, width, &list);
    int32_t widest = 0;
    for (int32_t i = 0; i < list.Count(); ++i) widest = std::max(widest, font->GetLineWidth(list.Line(i), 0));
    return widest;
}

int32_t GR_Text_Height(const char* text, int32_t separation, int32_t width)
{
    if (text == nullptr) return 0;
    const CFontTX* font = Text_SelectFont();
    TStringList list;
    Text_LayoutWith(font, text, width, &list);
    const int32_t h = font->GetLineHeight();
    if (separation < 0) separation = h;
    if (list.Count() == 0) return 0;
    // In 64 bits: the separation comes from game code and may be anything.
    const int64_t height = h + int64_t(list.Count() - 1) * separation;
    return static_cast<int32_t>(std::clamp<int64_t>(height, INT32_MIN, INT32_MAX));
}

void (*g_TextDrawnHook)(const char* text) = nullptr;

void GR_Text_Draw(float x, float y, const char* text, int32_t separation, int32_t width)
{
    if (text == nullptr) return;
    if (g_TextDrawnHook) g_TextDrawnHook(text);
    const CFontTX* font = Text_SelectFont();
    TStringList& list = s_textDrawLines;
    Text_LayoutWith(font, text, width, &list);
    const int32_t n = list.Count(), h = font->GetLineHeight();
    const int64_t sep = separation < 0 ? h : separation;  // 64 bits: line steps of any separation
    if (s_textVAlign == 1) y -= static_cast<float>(h / 2 + ((n - 1) * sep) / 2);
    else if (s_textVAlign == 2) y -= static_cast<float>(h + (n - 1) * sep);
    const uint32_t colour = Draw_GetColour();
    const float alpha = Draw_GetAlpha();
    Text_Passes(font, [&](int32_t, float dx, float dy) {
        for (int32_t j = 0; j < n; ++j) {
            const uint32_t* line = list.Line(j);
            if (*line == 0) continue;
            const double lx = double(x) + dx + static_cast<double>(Text_AlignX(font->GetLineWidth(line, 0)));
            font->DrawGlyphs(lx, y + dy + static_cast<float>(j * sep), line, colour, alpha);
        }
    });
}

void GR_Text_DrawColour(float x, float y, const char* text, int32_t separation, int32_t width, uint32_t c1, uint32_t c2,
                        uint32_t c3, uint32_t c4, float alpha)
{
    if (text == nullptr) return;
    if (g_TextDrawnHook) g_TextDrawnHook(text);
    const CFontTX* font = Text_SelectFont();
    TStringList list;
    Text_LayoutWith(font, text, width, &list);
    const int32_t n = list.Count(), h = font->GetLineHeight();
    const int64_t sep = separation < 0 ? h : separation;  // 64 bits: line steps of any separation
    if (s_textVAlign == 1) y -= static_cast<float>((n * sep) / 2);
    else if (s_textVAlign == 2) y -= static_cast<float>(n * sep);
    Text_Passes(font, [&](int32_t, float dx, float dy) {
        for (int32_t j = 0; j < n; ++j) {
            const uint32_t* line = list.Line(j);
            if (*line == 0) continue;
            const double lx = double(x) + dx + static_cast<double>(Text_AlignX(font->GetLineWidth(line, 0)));
            font->DrawGlyphsColour(lx, y + dy + static_cast<float>(j * sep), line, c1, c2, c3, c4, alpha);
        }
    });
}

namespace {

// The transformed draws: line steps along the turned text, the drop-shadow
// origin scaled and turned with it; emit draws one line at (x, y).
template <class Emit>
void Text_DrawTurned(float x, float y, const char* text, int32_t separation, int32_t width, float xScale, float yScale,
                     float angle, Emit emit)
{
    if (text == nullptr) return;
    if (g_TextDrawnHook) g_TextDrawnHook(text);
    const CFontTX* font = Text_SelectFont();
    TStringList list;
    Text_LayoutWith(font, text, width, &list);
    const int32_t n = list.Count(), h = font->GetLineHeight();
    const float sep = static_cast<float>(separation < 0 ? h : separation);
    const float a = angle * 3.1415927f / 180.0f, s = std::sin(a), c = std::cos(a);
    const float stepX = s * yScale * sep, stepY = c * yScale * sep;
    // The origins in doubles: a line's start may lie millions of pixels
    // along the text (a long right-aligned line), where a float pen drifts.
    double ax = x, ay = y;
    if (s_textVAlign == 1) {
        ax -= n * static_cast<double>(stepX) * 0.5;
        ay -= n * static_cast<double>(stepY) * 0.5;
    } else if (s_textVAlign == 2) {
        ax -= n * static_cast<double>(stepX);
        ay -= n * static_cast<double>(stepY);
    }
    const float gx = xScale * font->m_scaleX, gy = yScale * font->m_scaleY;
    Text_Passes(font, [&](int32_t pass, float, float) {
        double ox = ax, oy = ay;
        if (pass == 0) {
            const float dx = gx * font->m_effects.dropShadowOffsetX, dy = gy * font->m_effects.dropShadowOffsetY;
            ox += dx * c + dy * s;
            oy += -dx * s + dy * c;
        }
        for (int32_t j = 0; j < n; ++j, ox += stepX, oy += stepY) {
            const uint32_t* line = list.Line(j);
            if (*line == 0) continue;
            const double k = font->GetLineWidth(line, 0);
            const double d = s_textHAlign == 1 ? -(k * xScale * 0.5) : s_textHAlign == 2 ? -(k * xScale) : 0;
            emit(font, ox + d * c, oy - d * s, line, gx, gy);
        }
    });
}

}  // namespace

void GR_Text_DrawTransformed(float x, float y, const char* text, int32_t separation, int32_t width, float xScale,
                             float yScale, float angle)
{
    const uint32_t colour = Draw_GetColour();
    const float alpha = Draw_GetAlpha();
    angle = Geometry_FoldedDegrees(angle);  // the lines and their glyphs turn alike
    Text_DrawTurned(x, y, text, separation, width, xScale, yScale, angle,
                    [&](const CFontTX* font, double lx, double ly, const uint32_t* line, float gx, float gy) {
                        font->DrawGlyphsTransformed(lx, ly, line, gx, gy, angle, colour, alpha);
                    });
}

void GR_Text_DrawTransformedColour(float x, float y, const char* text, int32_t separation, int32_t width, float xScale,
                                   float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                   float alpha)
{
    angle = Geometry_FoldedDegrees(angle);  // the lines and their glyphs turn alike
    Text_DrawTurned(x, y, text, separation, width, xScale, yScale, angle,
                    [&](const CFontTX* font, double lx, double ly, const uint32_t* line, float gx, float gy) {
                        font->DrawGlyphsTransformedColour(lx, ly, line, gx, gy, angle, c1, c2, c3, c4, alpha);
                    });
}

namespace {

constexpr uint32_t TEXTELEMENT_CR = 13, TEXTELEMENT_LF = 10, TEXTELEMENT_SPACE = 0x20;

struct TextElementState {
    TextElementList* list;
    const CFontTX* font;
    float y = 0, maxWidth = 0, lineStep = 0;
};

void TextElement_Append(TextElementState& st, uint32_t start, float width, int32_t words)
{
    TextElementLine line;
    line.start = start;
    line.yOffset = st.y;
    line.width = width;
    line.wordCount = words;
    st.list->lines.push_back(line);
    st.maxWidth = std::max(st.maxWidth, width);
    st.y += st.lineStep;
}

// One paragraph [begin, end) with wrapping. Runs of spaces after a word
// collapse into one: each word moves left to its place as it is met, and the
// paragraph's end moves left by what was removed (moving the whole rest of the
// paragraph at every run took minutes for a long text).
void TextElement_WrapParagraph(TextElementState& st, uint32_t begin, uint32_t end, int32_t boxWidth, float charSpacing,
                               float spaceStep)
{
    std::vector<uint32_t>& b = st.list->buffer;
    uint32_t read = begin;
    while (read < end && b[read] == TEXTELEMENT_SPACE) ++read;
    uint32_t lineStart = read, write = read;
    float u = 0;
    int32_t k = 0;
    while (read < end) {
        uint32_t r = read;
        while (r < end && b[r] != TEXTELEMENT_SPACE) ++r;
        // The word [read, r) goes to [i, j), followed by one space or the end.
        const uint32_t i = write, j = write + (r - read);
        if (i != read) std::copy(b.begin() + read, b.begin() + r, b.begin() + i);
        const bool spaced = r < end;
        b[j] = spaced ? TEXTELEMENT_SPACE : 0;
        read = r;
        while (read < end && b[read] == TEXTELEMENT_SPACE) ++read;
        const float word = st.font->GetRunWidth(&b[i], static_cast<int32_t>(j - i), charSpacing);
        if (static_cast<float>(boxWidth) < u + word) {
            if (k > 0) {
                b[i - 1] = 0;  // the line ends after the previous word
                TextElement_Append(st, lineStart, u, k);
                lineStart = i;
                u = word;
                k = 1;
            } else {
                if (spaced) b[j] = 0;
                TextElement_Append(st, i, word, 1);
                lineStart = j + 1;
                u = 0;
                k = 0;
            }
        } else {
            u = k == 0 ? word : u + spaceStep + word;
            ++k;
        }
        write = spaced ? j + 1 : j;
    }
    // What the collapsed runs freed at the end of the paragraph.
    std::fill(b.begin() + write, b.begin() + end, 0u);
    end = write;
    if (lineStart < end)
        TextElement_Append(st, lineStart,
                           st.font->GetRunWidth(&b[lineStart], static_cast<int32_t>(end - lineStart), charSpacing), k);
}

}  // namespace

void Text_LayoutElement(const char* text, TextElementList* list, int32_t boxWidth, int32_t boxHeight, int32_t align,
                        bool wrap, float charSpacing, float lineSpacing, float paragraphSpacing, float* outMaxWidth,
                        float* outHeight)
{
    if (text == nullptr || list == nullptr) return;
    const CFontTX* font = Text_SelectFont();
    list->lines.clear();
    std::vector<uint32_t>& b = list->buffer;
    const int32_t n = Text_DecodeCodePoints(text, &b);

    // Paragraphs: split at CR, LF and the pairs CR LF / LF CR.
    std::vector<std::pair<uint32_t, uint32_t>> paragraphs;
    uint32_t start = 0;
    for (uint32_t i = 0; i < static_cast<uint32_t>(n); ++i) {
        if (b[i] != TEXTELEMENT_CR && b[i] != TEXTELEMENT_LF) continue;
        const uint32_t other = b[i] == TEXTELEMENT_CR ? TEXTELEMENT_LF : TEXTELEMENT_CR;
        b[i] = 0;
        paragraphs.emplace_back(start, i);
        if (i + 1 < static_cast<uint32_t>(n) && b[i + 1] == other) b[++i] = 0;
        start = i + 1;
    }
    if (start < static_cast<uint32_t>(n)) paragraphs.emplace_back(start, static_cast<uint32_t>(n));

    TextElementState st{list, font};
    st.lineStep = static_cast<float>(font->m_lineHeight) + lineSpacing;
    const float spaceStep = static_cast<float>(font->GetShift(' ')) + charSpacing;
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        const size_t before = list->lines.size();
        if (!wrap) {
            TextElement_Append(st, paragraphs[p].first,
                               static_cast<float>(font->GetLineWidth(&b[paragraphs[p].first], charSpacing)), 0);
        } else {
            TextElement_WrapParagraph(st, paragraphs[p].first, paragraphs[p].second, boxWidth, charSpacing, spaceStep);
            if (list->lines.size() == before) {
                st.y += st.lineStep + paragraphSpacing;  // an empty paragraph still takes its place
                continue;
            }
        }
        if (wrap || p + 1 == paragraphs.size()) {
            list->lines.back().lastOfParagraph = true;
            st.y += paragraphSpacing;
        }
    }
    const float height = st.y - lineSpacing - paragraphSpacing;
    if (wrap) {
        const int32_t vertical = align >> 8;
        const float extra = static_cast<float>(boxHeight) - height;
        const float shift = vertical == 1 ? extra * 0.5f : vertical == 2 ? extra : 0;
        if (shift != 0)
            for (TextElementLine& l : list->lines) l.yOffset += shift;
    }
    const int32_t horizontal = align & 0xFF;
    if (horizontal != 0) {
        for (TextElementLine& l : list->lines) {
            const float room = (wrap ? static_cast<float>(boxWidth) : st.maxWidth) - l.width;
            if (horizontal == 2) l.xOffset = room;
            else if (horizontal == 1) l.xOffset = room * 0.5f;
            else if (horizontal == 3 && !l.lastOfParagraph && l.wordCount > 1)
                l.justifyGap = room / static_cast<float>(l.wordCount - 1);
        }
    }
    if (outMaxWidth != nullptr) *outMaxWidth = st.maxWidth;
    if (outHeight != nullptr) *outHeight = height;
}

void GR_Text_DrawElement(float x, float y, const TextElementList* list, float charSpacing)
{
    if (list == nullptr) return;
    const CFontTX* font = Text_SelectFont();
    const uint32_t colour = Draw_GetColour();
    const float alpha = Draw_GetAlpha();
    Text_Passes(font, [&](int32_t, float dx, float dy) {
        for (const TextElementLine& l : list->lines) {
            const uint32_t* line = list->buffer.data() + l.start;
            if (*line == 0) continue;
            font->DrawGlyphsElement(x + dx + l.xOffset, y + dy + l.yOffset, line, colour, alpha, charSpacing,
                                    l.justifyGap);
        }
    });
}
