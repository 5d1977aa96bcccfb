/*
 * Turns the records of the "FONT" chunk into a table of fonts and offers lookup, counting and
 * deletion by index. Once registered, the reader runs during the second chunk pass and clears the
 * table before filling it. Each record is checked against the loaded file while its glyphs and
 * kerning pairs are copied out, so searches need no file access. The face name and GetGlyph still
 * depend on the file, so the table must be emptied before the file is released.
 */
#include "runner/Runner_Fonts.h"

#include <cmath>
#include <string>

#include "core/AssetTable.h"
#include "core/Form.h"
#include "core/Header.h"
#include "core/Wad.h"
#include "platform/Console.h"

int32_t g_FontDefaultSDFSpread = 8;

namespace {

AssetTable<CFontTX> s_fonts;
int32_t s_capacity = 0;

// Eight two-byte fields; a glyph's kerning pairs follow directly after them.
constexpr uint32_t GLYPH_RECORD_SIZE = 16;

}  // namespace

bool CFontTX::GetGlyph(int32_t n, FontGlyph* out) const
{
    if (n < 0 || n >= static_cast<int32_t>(m_glyphOffsets.size())) return false;
    const WadSpan file = Wad_FileSpan();
    const uint32_t at = m_glyphOffsets[n];
    return file.Read(at, out->character) && file.Read(at + 2ull, out->x) && file.Read(at + 4ull, out->y) &&
           file.Read(at + 6ull, out->w) && file.Read(at + 8ull, out->h) && file.Read(at + 10ull, out->shift) &&
           file.Read(at + 12ull, out->offset) && file.Read(at + 14ull, out->kerningCount);
}

bool CFontTX::LoadFromChunk(uint32_t at)
{
    *this = CFontTX();
    m_sdfSpread = g_FontDefaultSDFSpread;
    const WadSpan file = Wad_FileSpan();
    // From 17 on, the size is a float and the record has extra ascender, spread and line height
    // fields, which move the glyph count from offset 40 to 56.
    const bool modern = g_GameHeader.bytecodeVersion >= 17;
    uint32_t face = 0, bold = 0, italic = 0, range = 0, last = 0, page = 0, count = 0;
    float scaleX = 1, scaleY = 1;
    bool ok = file.Read(at + 4ull, face) && file.Read(at + 12ull, bold) && file.Read(at + 16ull, italic) &&
              file.Read(at + 20ull, range) && file.Read(at + 24ull, last) && file.Read(at + 28ull, page) &&
              file.Read(at + 32ull, scaleX) && file.Read(at + 36ull, scaleY);
    uint64_t glyphTable = 0;
    if (ok && modern) {
        float size = 0;
        int32_t spread = 0, lineHeight = 0;
        ok = file.Read(at + 8ull, size) && file.Read(at + 40ull, m_ascenderOffset) && file.Read(at + 44ull, m_ascender) &&
             file.Read(at + 48ull, spread) && file.Read(at + 52ull, lineHeight) && file.Read(at + 56ull, count);
        m_size = std::fabs(size);
        if (spread > 0) {
            m_sdfEnabled = true;
            m_sdfSpread = spread;
        }
        m_lineHeight = lineHeight;
        glyphTable = at + 60ull;
    } else if (ok) {
        int32_t size = 0;
        ok = file.Read(at + 8ull, size) && file.Read(at + 40ull, count);
        m_size = static_cast<float>(size);
        glyphTable = at + 44ull;
    }
    const char* faceName = nullptr;
    // The product is taken in 64 bits: a count of 0x40000000 times 4 would wrap to 0 in 32 bits
    // and pass. Checking here also keeps a bad count from reaching the resize below.
    if (!ok || !file.Has(glyphTable, uint64_t(count) * 4) || !Wad_String(face, faceName)) {
        ErrorConsole_Output("Font record at %u is truncated\n", at);
        return false;
    }
    m_name = faceName;
    m_bold = bold != 0;
    m_italic = italic != 0;
    // range packs three values: 0x02000020 gives first character 32, charset 0, which keeps the
    // default, and antialias 2 - 1 = 1.
    m_first = static_cast<int32_t>(range & 0xFFFF);
    if (const uint32_t charset = (range >> 16) & 0xFF) m_charset = static_cast<int32_t>(charset);
    if (const uint32_t aa = (range >> 24) & 0xFF) m_antialias = static_cast<int32_t>(aa) - 1;
    m_last = static_cast<int32_t>(last);
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    if (page != 0) {
        if (!file.Read(page, m_pageEntry)) {
            ErrorConsole_Output("Font record at %u: texture-page entry lies outside the file\n", at);
            return false;
        }
        m_hasPageEntry = true;
    }
    m_glyphOffsets.resize(count);
    int32_t tallest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        file.Read(glyphTable + 4ull * i, m_glyphOffsets[i]);
        FontGlyph g;
        if (!file.Has(m_glyphOffsets[i], GLYPH_RECORD_SIZE) || !GetGlyph(static_cast<int32_t>(i), &g)) {
            ErrorConsole_Output("Font record at %u: glyph %u lies outside the file\n", at, i);
            return false;
        }
        // The kerning pairs must lie whole in the file as well.
        if (g.kerningCount < 0 || !file.Has(m_glyphOffsets[i] + uint64_t(GLYPH_RECORD_SIZE), uint64_t(g.kerningCount) * 4)) {
            ErrorConsole_Output("Font record at %u: kerning of glyph %u lies outside the file\n", at, i);
            return false;
        }
        // Recorded before the pairs are appended, so it is the start of this glyph's run: counts
        // 2, 0, 3 give 0, 2, 2.
        m_kerningFirst.push_back(static_cast<uint32_t>(m_kerningPairs.size()));
        for (int32_t k = 0; k < g.kerningCount; ++k) {
            FontKerningPair pair{};
            const uint64_t pairAt = m_glyphOffsets[i] + uint64_t(GLYPH_RECORD_SIZE) + 4ull * static_cast<uint64_t>(k);
            file.Read(pairAt, pair.character);
            file.Read(pairAt + 2, pair.amount);
            m_kerningPairs.push_back(pair);
        }
        m_glyphs.push_back(g);
        if (g.h > tallest) tallest = g.h;
    }
    // Older records carry no line height and leave 0 here; the tallest glyph then stands in.
    if (m_lineHeight == 0) m_lineHeight = tallest;
    return true;
}

void Font_InitAll()
{
    s_fonts.Clear();
    s_capacity = 0;
}

void Font_FreeAll() { Font_InitAll(); }

bool Font_LoadChunk(const WadChunk& chunk)
{
    Font_InitAll();
    const bool ok = s_fonts.LoadChunk(chunk, "font", "fonts", [](CFontTX& f, uint32_t offset) { return f.LoadFromChunk(offset); });
    s_capacity = s_fonts.Count();
    return ok;
}

// Call after any Form_ResetChunkLoaders, which puts FONT back to a tag with no reader, and before
// LoadGameChunks.
void Font_RegisterChunkLoader() { Form_RegisterChunkLoader("FONT", Font_LoadChunk); }

CFontTX* Font_Get(int32_t index) { return s_fonts.Get(index); }
bool Font_Exists(int32_t index) { return s_fonts.Exists(index); }
int32_t Font_Count() { return s_fonts.Count(); }

int32_t Font_CountInUse()
{
    int32_t n = 0;
    // Empty slots are null and add 0, so the result can be lower than Font_Count.
    for (CFontTX* f : s_fonts.Items()) n += f != nullptr;
    return n;
}

const char* Font_GetName(int32_t index) { return s_fonts.GetName(index); }
int32_t Font_Find(const char* name) { return s_fonts.Find(name); }
bool Font_Delete(int32_t index) { return s_fonts.Delete(index); }
