// The font asset table read from "FONT", with a parallel table of names.
// Fonts here carry what their record holds (face, size, range, page entry,
// metrics and the glyph records inside the loaded file); glyph rendering
// belongs to the text module.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/TexturePages.h"
#include "core/Wad.h"

// One glyph record as the data file holds it.
struct FontGlyph {
    uint16_t character;
    int16_t x, y, w, h;
    int16_t shift, offset;
    int16_t kerningCount;
};

// A kerning pair: applies when its glyph follows character.
struct FontKerningPair {
    int16_t character, amount;
};

class CFontTX {
public:
    // Fills the font from its "FONT" record (absolute offset); false, with a
    // line on the error console, for a record that does not lie whole in the file.
    bool LoadFromChunk(uint32_t recordOffset);
    // A font whose glyphs are the sprite's frames, one per character of the
    // UTF-8 text (a space is added when missing); false, leaving the font
    // invalid, for a missing sprite or one without page entries.
    bool ConstructFromSprite(int32_t spriteIndex, const char* characters, bool proportional, int32_t separation);

    const char* m_name = nullptr;  // face name, inside the loaded file
    float m_size = 12;
    bool m_bold = false, m_italic = false;
    int32_t m_first = 32, m_last = 128;
    int32_t m_charset = 0, m_antialias = 0;
    bool m_hasPageEntry = false;
    TPageEntry m_pageEntry{};
    float m_scaleX = 1, m_scaleY = 1;
    int32_t m_ascenderOffset = 0, m_ascender = 0;
    int32_t m_sdfSpread = 8;
    bool m_sdfEnabled = false;
    int32_t m_lineHeight = 0;
    std::vector<uint32_t> m_glyphOffsets;  // absolute offsets of the glyph records
    bool m_valid = true;

    // The glyph record n (copied out of the file); false outside the table.
    bool GetGlyph(int32_t n, FontGlyph* out) const;

    // Glyphs sorted by character with their kerning pairs, copied in at load
    // (bounds-checked once there) or built by the other constructors.
    std::vector<FontGlyph> m_glyphs;
    std::vector<uint32_t> m_kerningFirst;  // parallel to m_glyphs: first pair
    std::vector<FontKerningPair> m_kerningPairs;
    int32_t m_spriteIndex = -1;
    std::string m_ownedName;  // the name of fonts not read from the file

    // The glyph of ch, else the U+25AF glyph, else null.
    const FontGlyph* FindGlyph(uint32_t ch) const;
    // The pair of glyph for a preceding character, or null.
    const FontKerningPair* FindKerning(const FontGlyph* glyph, uint32_t ch) const;
    int32_t GetShift(uint32_t ch) const;
    int32_t GetLineHeight() const;
    // Width of a zero-terminated line: per character trunc(w + shift x scale x),
    // between characters trunc(w + spacing); kerning is not counted.
    int32_t GetLineWidth(const uint32_t* line, float spacing) const;
    // Unscaled advance for text layout.
    static int32_t ShiftOf(const void* font, uint32_t ch);
    // Rebuilds the table from unsorted glyphs (no kerning); first and line height follow.
    void SetGlyphs(std::vector<FontGlyph> glyphs);
};

// The spread that SDF fonts default to.
extern int32_t g_FontDefaultSDFSpread;

void Font_InitAll();
void Font_FreeAll();
// The "FONT" reader: u32 count, then count record offsets (0 = empty slot).
bool Font_LoadChunk(const WadChunk& chunk);
void Font_RegisterChunkLoader();

CFontTX* Font_Get(int32_t index);
bool Font_Exists(int32_t index);
int32_t Font_Count();
int32_t Font_CountInUse();
const char* Font_GetName(int32_t index);
int32_t Font_Find(const char* name);
bool Font_Delete(int32_t index);
