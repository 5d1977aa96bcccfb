// One font: its glyph table sorted by character, the texture the glyphs live
// on (a texture-page entry of the data file, an entry the font owns, or a
// texture of its own), metrics and scale, signed-distance-field settings and
// text effects. Fonts come from the "FONT" chunk, from sprites whose frames
// are the glyphs, from font files through FreeType, and the two built-in
// default fonts of the text module.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/TexturePages.h"

struct RValue;
struct GlyphCacheCell;
struct FontFreeType;

// One glyph record as the data file holds it.
struct FontGlyph {
    uint16_t character;
    int16_t x, y, w, h;  // sprite fonts: w is the frame index
    int16_t shift, offset;
    int16_t kerningCount;
};

// A kerning pair: applies when its glyph follows character.
struct FontKerningPair {
    int16_t character, amount;
};

// SDF text effects; the ranges are the clamps SetEffects applies.
struct FontEffects {
    float thickness = 0;
    uint32_t coreColour = 0xFFFFFFFF;
    float coreAlpha = 1;
    bool glowEnable = false;
    float glowStart = 0, glowEnd = 32;
    uint32_t glowColour = 0xFFFFFFFF;
    float glowAlpha = 1;
    bool outlineEnable = false;
    float outlineDistance = 1;
    uint32_t outlineColour = 0xFFFFFFFF;
    float outlineAlpha = 1;
    bool dropShadowEnable = false;
    float dropShadowSoftness = 0, dropShadowOffsetX = 0, dropShadowOffsetY = 0;
    uint32_t dropShadowColour = 0xFF000000;
    float dropShadowAlpha = 1;
};

class CFontTX {
public:
    CFontTX();
    virtual ~CFontTX();
    CFontTX(const CFontTX&) = delete;
    CFontTX& operator=(const CFontTX&) = delete;

    // Back to the reset values: glyphs, names, own texture and FreeType data released.
    void Clear();

    // Fills the font from its "FONT" record (absolute offset); false, with a
    // line on the error console, for a record that does not lie whole in the file.
    bool LoadFromChunk(uint32_t recordOffset);
    // A font whose glyphs are the sprite's frames, one per character of the
    // UTF-8 text (a space is added when missing); false, leaving the font
    // invalid, for a missing sprite or one without page entries.
    bool ConstructFromSprite(int32_t spriteIndex, const char* characters, bool proportional, int32_t separation);
    // A font rasterised from a font file on demand; false (invalid) when the
    // file cannot be found or read by FreeType.
    bool ConstructFromFile(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last);
    // The built-in fonts: the debug font over a 256 x 128 texture (4 bytes
    // x, y, w, h per glyph) and the embedded font over its atlas texture.
    void ConstructDebug(const uint8_t* table, int32_t first, int32_t last, int32_t textureId);
    void ConstructEmbedded(const char* faceName, float size, int32_t textureId, const FontGlyph* glyphs, int32_t count);

    // The glyph record n (read from the file for data-file fonts); false outside the table.
    bool GetGlyph(int32_t n, FontGlyph* out) const;
    // The glyph of ch, else the U+25AF glyph, else null. FreeType glyphs are
    // rasterised into the glyph cache on their first lookup.
    const FontGlyph* FindGlyph(uint32_t ch) const;
    // The pair of glyph for a preceding character, or null.
    const FontKerningPair* FindKerning(const FontGlyph* glyph, uint32_t ch) const;
    int32_t GetShift(uint32_t ch) const;
    // trunc(line height x scale y).
    int32_t GetLineHeight() const;
    // Width of a zero-terminated line: per character trunc(w + shift x scale x),
    // between characters trunc(w + spacing); kerning is not counted.
    int32_t GetLineWidth(const uint32_t* line, float spacing) const;
    // Sum of shift x scale x over count code points, plus spacing after each
    // one whose following code point is not 0.
    float GetRunWidth(const uint32_t* codePoints, int32_t count, float spacing) const;
    // Unscaled advance for text layout.
    static int32_t ShiftOf(const void* font, uint32_t ch);
    // Rebuilds the table from unsorted glyphs (no kerning); first, last and line height follow.
    void SetGlyphs(std::vector<FontGlyph> glyphs);

    // The glyph page: the page entry (of the file or owned), else null.
    TPageEntry* GetPageEntry() const;
    // The texture id the glyphs are drawn from: the entry's page, else the own texture (-1 none).
    int32_t GetTextureId() const;
    void FreeTexture();
    bool IsFreeType() const { return m_freeType != nullptr; }

    // Effects and SDF. The last two act only on FreeType fonts.
    void SetEffects(const RValue* settings);
    void GetEffectsInfo(RValue* result) const;
    void EnableSDF(bool on);
    void SetSDFSpread(int32_t spread);

    // Glyph quads along one zero-terminated line (see the text module for
    // where lines go). Colours 0x00BBGGRR; c1..c4 top-left, top-right,
    // bottom-right, bottom-left; angles in degrees. The lines start at a
    // double x (and the turned ones at a double y): a line's start may lie
    // millions of pixels away along it.
    void DrawGlyphs(double x, float y, const uint32_t* line, uint32_t colour, float alpha) const;
    void DrawGlyphsColour(double x, float y, const uint32_t* line, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha) const;
    void DrawGlyphsTransformed(double x, double y, const uint32_t* line, float xScale, float yScale, float angle,
                               uint32_t colour, float alpha) const;
    void DrawGlyphsTransformedColour(double x, double y, const uint32_t* line, float xScale, float yScale, float angle,
                                     uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) const;
    void DrawGlyphsElement(float x, float y, const uint32_t* line, uint32_t colour, float alpha, float charSpacing,
                           float justifyGap) const;

    const char* m_name = nullptr;  // face name: inside the loaded file, or m_ownedName
    std::string m_ownedName;
    float m_size = 12;
    bool m_bold = false, m_italic = false;
    int32_t m_first = 32, m_last = 128;
    int32_t m_charset = 0, m_antialias = 0;
    uint32_t m_pageEntryOffset = 0;  // the file's entry (0: none)
    bool m_ownsPageEntry = false;
    TPageEntry m_ownedEntry{};
    float m_scaleX = 1, m_scaleY = 1;
    float m_edgePad = 0;
    int32_t m_ascenderOffset = 0, m_ascender = 0;
    int32_t m_sdfSpread = 8;
    bool m_sdfEnabled = false;
    bool m_effectsEnabled = false;
    FontEffects m_effects;
    int32_t m_lineHeight = 0;
    int32_t m_ownTexture = -1;
    int32_t m_spriteIndex = -1;
    bool m_valid = true;

    // Glyphs sorted by character with their kerning pairs, copied in at load
    // (bounds-checked there) or built by the other constructors.
    std::vector<FontGlyph> m_glyphs;
    std::vector<uint32_t> m_kerningFirst;  // parallel to m_glyphs: first pair
    std::vector<FontKerningPair> m_kerningPairs;
    std::vector<uint32_t> m_glyphOffsets;  // data-file fonts: absolute offsets of the glyph records
    // FreeType fonts: face, file bytes and glyph cache; the cell of each glyph.
    std::unique_ptr<FontFreeType> m_freeType;
    mutable std::vector<GlyphCacheCell*> m_cells;

private:
    mutable TPageEntry* m_resolvedEntry = nullptr;
    mutable uint64_t m_resolvedFrom = 0;  // the entry table's generation it was resolved in
};

// The effects of a settings struct, each member absent keeping its value in
// `from`. Reading a member may run script code (a struct's valueOf), so the
// result is stored by the caller once the font is found again.
FontEffects Font_ReadEffects(const RValue* settings, const FontEffects& from);

// The spread that SDF fonts start with (FreeType's "bsdf" spread once it is up).
extern int32_t g_FontDefaultSDFSpread;
// font_add_enable_aa: fonts from files are rasterised with antialiasing.
extern bool g_FontAddAntialias;
// The glyph drawn for characters a font lacks.
constexpr uint32_t FONT_FALLBACK_GLYPH = 0x25AF;
