// CFontTX: construction from "FONT" records, sprites and the built-in tables,
// glyph search with its fallback, kerning, metrics and the effect settings.
#include "text/Font_Class.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/Code_Function.h"
#include "core/Struct.h"
#include "core/VM_Trunc.h"
#include "core/ZBObjectBase.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "library/Utf8.h"
#include "platform/Console.h"
#include "render/Graphics_TextureTable.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_GlyphCache.h"

// Builds a font's glyph list from a data-file record, sprite frames, a byte table or a ready
// array, then answers metric and kerning queries from it. Glyph lookups are binary searches, so
// the list must stay ascending by character; a parallel list gives each glyph's first entry in a
// shared pool of kerning pairs. Fonts from the data file also keep the offset of each glyph's
// record and look up their texture-page entry lazily, while table and array fonts carry their own
// entry. Widths are sums of per-character shifts times the horizontal scale. Effect settings are
// kept apart from the glyphs and travel to and from script structs.
int32_t g_FontDefaultSDFSpread = 8;
bool g_FontAddAntialias = true;

namespace {

// Eight 16-bit fields. A glyph's kerning pairs follow directly after these 16 bytes, so the same
// size also locates the first pair.
constexpr uint32_t FONTCLASS_GLYPH_RECORD_SIZE = 16;

// A glyph metric truncated and held within the record's 16 bits (the
// separation comes from game code and may be anything).
int16_t FontClass_ToInt16(float v)
{
    // The bounds are applied before the cast because converting a float outside the int16_t range
    // is undefined: 40000.7 becomes 32767, and -3.9 becomes -3.
    return static_cast<int16_t>(std::clamp(std::trunc(v), -32768.0f, 32767.0f));
}

}  // namespace

CFontTX::CFontTX() { m_sdfSpread = g_FontDefaultSDFSpread; }

CFontTX::~CFontTX() { Clear(); }

// Returns the font to an empty one that can be filled again; the destructor uses it too, so
// whatever the font owns must be released here. It leaves m_sdfSpread alone, which is why
// LoadFromChunk sets that again after calling it.
void CFontTX::Clear()
{
    m_freeType.reset();  // closes the face and frees the cache cells
    m_cells.clear();
    FreeTexture();
    // The name may point into m_ownedName's buffer, so the pointer is dropped before the buffer
    // changes.
    m_name = nullptr;
    m_ownedName.clear();
    m_glyphs.clear();
    m_kerningFirst.clear();
    m_kerningPairs.clear();
    m_glyphOffsets.clear();
    m_pageEntryOffset = 0;
    m_ownsPageEntry = false;
    m_resolvedEntry = nullptr;
    m_resolvedFrom = 0;
    m_scaleX = m_scaleY = 1;
    m_edgePad = 0;
    m_size = 12;
    m_ascenderOffset = m_ascender = 0;
    m_bold = m_italic = false;
    m_first = 32;
    m_last = 128;
    // Undoes the mark that a failed ConstructFromSprite leaves, so the object can be used for
    // another attempt.
    m_valid = true;
    m_spriteIndex = -1;
    m_lineHeight = 0;
}

void CFontTX::FreeTexture()
{
    // A negative id means the font owns no texture. Resetting it below keeps a second call, such
    // as Clear followed by the destructor, from freeing the texture twice.
    if (m_ownTexture >= 0) GR_Texture_Free(m_ownTexture);
    m_ownTexture = -1;
}

// An owned entry wins, then the file's entry by its offset; null means the font has neither. A
// pointer to a file entry holds only until the entry table changes, so callers should ask again
// rather than keep it.
TPageEntry* CFontTX::GetPageEntry() const
{
    if (m_ownsPageEntry) return const_cast<TPageEntry*>(&m_ownedEntry);
    if (m_pageEntryOffset == 0) return nullptr;
    // The file's entries are looked up again whenever the entry table changes.
    if (m_resolvedFrom != TexturePages_EntriesGeneration()) {
        TPageEntryRecord* r = TexturePages_FindEntry(m_pageEntryOffset);
        // A failed lookup is remembered as well: null is returned without another search until the
        // table's generation moves on.
        m_resolvedEntry = r ? &r->entry : nullptr;
        m_resolvedFrom = TexturePages_EntriesGeneration();
    }
    return m_resolvedEntry;
}

// A font made from a sprite has neither a page entry nor a texture of its own, so it gives -1.
int32_t CFontTX::GetTextureId() const
{
    const TPageEntry* e = GetPageEntry();
    return e != nullptr ? e->texturePage : m_ownTexture;
}

// Fonts loaded from the data file read the record afresh from the file, the others copy from
// m_glyphs; a filled m_glyphOffsets decides which. LoadFromChunk uses the file path to fill
// m_glyphs in the first place.
bool CFontTX::GetGlyph(int32_t n, FontGlyph* out) const
{
    if (n < 0 || n >= static_cast<int32_t>(m_glyphs.size())) return false;
    if (n < static_cast<int32_t>(m_glyphOffsets.size())) {
        const WadSpan file = Wad_FileSpan();
        const uint32_t at = m_glyphOffsets[static_cast<size_t>(n)];
        // The chain stops at the first read that fails, so after a false return the output may be
        // partly filled.
        return file.Read(at, out->character) && file.Read(at + 2ull, out->x) && file.Read(at + 4ull, out->y) &&
               file.Read(at + 6ull, out->w) && file.Read(at + 8ull, out->h) && file.Read(at + 10ull, out->shift) &&
               file.Read(at + 12ull, out->offset) && file.Read(at + 14ull, out->kerningCount);
    }
    *out = m_glyphs[static_cast<size_t>(n)];
    return true;
}

// Reads the record at file offset "at": header, page entry, glyphs with their kerning, then
// sorting if needed. Counts and offsets are checked against the file before they are used. A false
// return leaves the font partly filled, until the next Clear.
bool CFontTX::LoadFromChunk(uint32_t at)
{
    Clear();
    m_sdfSpread = g_FontDefaultSDFSpread;
    const WadSpan file = Wad_FileSpan();
    // From bytecode version 17 on, the size is a float and the header has four more fields, so the
    // glyph table starts at byte 60 instead of 44.
    const bool modern = g_GameHeader.bytecodeVersion >= 17;
    uint32_t face = 0, bold = 0, italic = 0, range = 0, last = 0, page = 0, count = 0;
    float scaleX = 1, scaleY = 1;
    // The ull offsets make the sums 64-bit, so a record offset near 4 GB cannot wrap round to the
    // start of the file.
    bool ok = file.Read(at + 4ull, face) && file.Read(at + 12ull, bold) && file.Read(at + 16ull, italic) &&
              file.Read(at + 20ull, range) && file.Read(at + 24ull, last) && file.Read(at + 28ull, page) &&
              file.Read(at + 32ull, scaleX) && file.Read(at + 36ull, scaleY);
    uint64_t glyphTable = 0;
    if (ok && modern) {
        float size = 0;
        int32_t spread = 0, lineHeight = 0;
        ok = file.Read(at + 8ull, size) && file.Read(at + 40ull, m_ascenderOffset) && file.Read(at + 44ull, m_ascender) &&
             file.Read(at + 48ull, spread) && file.Read(at + 52ull, lineHeight) && file.Read(at + 56ull, count);
        // The stored size may be negative; only its magnitude is kept.
        m_size = std::fabs(size);
        // A positive spread both turns distance-field drawing on and sets its width; zero keeps
        // the default taken above.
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
    // The product is 64-bit: a count of 0x40000000 times 4 would be 0 in 32 bits and pass the
    // check. Passing it also limits the count to what the file can hold before anything is resized
    // to it.
    if (!ok || !file.Has(glyphTable, uint64_t(count) * 4) || !Wad_String(face, faceName)) {
        ErrorConsole_Output("Font record at %u is truncated\n", at);
        return false;
    }
    m_name = faceName;
    m_bold = bold != 0;
    m_italic = italic != 0;
    // One word packs three values: the first character in the low 16 bits, then the charset, then
    // the antialias level plus one. For example, 0x02010020 gives first character 32, charset 1
    // and antialias 1. A zero charset or antialias byte leaves that field unchanged.
    m_first = static_cast<int32_t>(range & 0xFFFF);
    if (const uint32_t charset = (range >> 16) & 0xFF) m_charset = static_cast<int32_t>(charset);
    if (const uint32_t aa = (range >> 24) & 0xFF) m_antialias = static_cast<int32_t>(aa) - 1;
    m_last = static_cast<int32_t>(last);
    m_scaleX = scaleX;
    m_scaleY = scaleY;
    if (page != 0) {
        // The entry is only checked for lying inside the file here; GetPageEntry looks it up when
        // it is first wanted.
        if (!file.Has(page, 22)) {
            ErrorConsole_Output("Font record at %u: texture-page entry lies outside the file\n", at);
            return false;
        }
        m_pageEntryOffset = page;
    }
    // Must be sized before the loop, since GetGlyph reads from the file only for indexes that
    // m_glyphOffsets covers.
    m_glyphOffsets.resize(count);
    m_glyphs.resize(count);
    int32_t tallest = 0;
    std::unordered_map<uint32_t, uint32_t> pairsOfRecord;  // glyph record offset -> its first pair
    for (uint32_t i = 0; i < count; ++i) {
        // The result can be ignored: the whole offset table was checked against the file above.
        file.Read(glyphTable + 4ull * i, m_glyphOffsets[i]);
        FontGlyph& g = m_glyphs[i];
        if (!file.Has(m_glyphOffsets[i], FONTCLASS_GLYPH_RECORD_SIZE) || !GetGlyph(static_cast<int32_t>(i), &g)) {
            ErrorConsole_Output("Font record at %u: glyph %u lies outside the file\n", at, i);
            return false;
        }
        // The kerning pairs must lie whole in the file as well.
        if (g.kerningCount < 0 ||
            !file.Has(m_glyphOffsets[i] + uint64_t(FONTCLASS_GLYPH_RECORD_SIZE), uint64_t(g.kerningCount) * 4)) {
            ErrorConsole_Output("Font record at %u: kerning of glyph %u lies outside the file\n", at, i);
            return false;
        }
        if (g.h > tallest) tallest = g.h;
        // Glyphs naming one record share its pairs; pairs copied beyond what
        // the file holds come from records that overlap, whose copies would
        // take gigabytes from a file of kilobytes.
        if (const auto seen = pairsOfRecord.find(m_glyphOffsets[i]); seen != pairsOfRecord.end()) {
            // Each path that goes on to the next glyph pushes exactly one entry, which keeps
            // m_kerningFirst parallel to m_glyphs.
            m_kerningFirst.push_back(seen->second);
            continue;
        }
        // A pair takes 4 bytes, so a file of 4000 bytes can hold at most 1000 of them; a larger
        // total means that records overlap.
        if (m_kerningPairs.size() + static_cast<size_t>(g.kerningCount) > file.size / 4) {
            ErrorConsole_Output("Font record at %u: kerning of glyph %u overlaps the pairs of other glyphs\n", at, i);
            return false;
        }
        pairsOfRecord.emplace(m_glyphOffsets[i], static_cast<uint32_t>(m_kerningPairs.size()));
        m_kerningFirst.push_back(static_cast<uint32_t>(m_kerningPairs.size()));
        for (int32_t k = 0; k < g.kerningCount; ++k) {
            FontKerningPair pair{};
            // Pair k lies 16 + 4k bytes into the glyph record, its character first and its amount
            // 2 bytes later: pair 2 has its character at byte 24 and its amount at 26.
            const uint64_t pairAt = m_glyphOffsets[i] + uint64_t(FONTCLASS_GLYPH_RECORD_SIZE) + 4ull * static_cast<uint64_t>(k);
            file.Read(pairAt, pair.character);
            file.Read(pairAt + 2, pair.amount);
            m_kerningPairs.push_back(pair);
        }
    }
    // Older records carry no line height and newer ones may hold 0; both take the height of the
    // tallest glyph.
    if (m_lineHeight == 0) m_lineHeight = tallest;
    // Glyph searches rely on ascending characters: a record that is out of
    // order is sorted rather than searched wrongly.
    std::vector<size_t> order(count);
    // Sorts indexes instead of glyphs, so that one permutation serves all three parallel lists.
    // Characters 66, 65, 67 give the order 1, 0, 2. Because the sort is stable, a list already in
    // order, duplicates included, leaves the indexes ascending and the copying below is skipped.
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [this](size_t a, size_t b) { return m_glyphs[a].character < m_glyphs[b].character; });
    if (!std::is_sorted(order.begin(), order.end())) {
        std::vector<FontGlyph> glyphs(count);
        std::vector<uint32_t> offsets(count), kerning(count);
        for (size_t i = 0; i < order.size(); ++i) {
            glyphs[i] = m_glyphs[order[i]];
            offsets[i] = m_glyphOffsets[order[i]];
            // The pairs themselves stay where they are: m_kerningFirst holds positions in the
            // whole pool, so moving the position along with its glyph is enough.
            kerning[i] = m_kerningFirst[order[i]];
        }
        m_glyphs.swap(glyphs);
        m_glyphOffsets.swap(offsets);
        m_kerningFirst.swap(kerning);
    }
    return true;
}

// Binary search by character, falling back to FONT_FALLBACK_GLYPH and then to null. The result
// points into the font's glyph list, so it must not be kept across a call that refills the font.
const FontGlyph* CFontTX::FindGlyph(uint32_t ch) const
{
    // Signed bounds let an empty font start with hi at -1, so the loop never runs.
    int32_t lo = 0, hi = static_cast<int32_t>(m_glyphs.size()) - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const uint32_t c = m_glyphs[static_cast<size_t>(mid)].character;
        if (c == ch) {
            // Fonts with a FreeType face go through the glyph cache, which is told of each use and
            // supplies the glyph returned.
            if (m_freeType) return GlyphCache_Touch(this, mid);
            return &m_glyphs[static_cast<size_t>(mid)];
        }
        if (ch < c) hi = mid - 1;
        else lo = mid + 1;
    }
    // The recursion goes one level deep at most, since a missing fallback glyph ends it with null.
    return ch == FONT_FALLBACK_GLYPH ? nullptr : FindGlyph(FONT_FALLBACK_GLYPH);
}

// Finds the kerning between this glyph and the character ch. The glyph must be an element of this
// font's own list, because its index comes from pointer subtraction; any other pointer gives null.
const FontKerningPair* CFontTX::FindKerning(const FontGlyph* glyph, uint32_t ch) const
{
    if (glyph == nullptr || glyph < m_glyphs.data() || glyph >= m_glyphs.data() + m_glyphs.size()) return nullptr;
    const size_t index = static_cast<size_t>(glyph - m_glyphs.data());
    if (index >= m_kerningFirst.size() || glyph->kerningCount <= 0) return nullptr;
    // Also catches glyphs that carry a kerning count in a font whose pair pool is empty, as can
    // happen with those copied by ConstructEmbedded.
    if (m_kerningFirst[index] + static_cast<size_t>(glyph->kerningCount) > m_kerningPairs.size()) return nullptr;
    // Pair characters are compared as signed 16-bit values, so 0xFF21 is looked for as -223, and
    // the pairs of a glyph must ascend in that signed order.
    const int16_t key = static_cast<int16_t>(ch);
    int32_t lo = 0, hi = glyph->kerningCount - 1;
    const FontKerningPair* pairs = m_kerningPairs.data() + m_kerningFirst[index];
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (pairs[mid].character == key) return &pairs[mid];
        if (key < pairs[mid].character) hi = mid - 1;
        else lo = mid + 1;
    }
    return nullptr;
}

// The shift is unscaled; a character without a glyph gets the fallback's shift, or 0 if that is
// missing too.
int32_t CFontTX::GetShift(uint32_t ch) const
{
    const FontGlyph* g = FindGlyph(ch);
    return g != nullptr ? g->shift : 0;
}

// Lets code that holds the font as an untyped pointer ask for a shift. The cast is unchecked, so
// the pointer must be to a CFontTX.
int32_t CFontTX::ShiftOf(const void* font, uint32_t ch) { return static_cast<const CFontTX*>(font)->GetShift(ch); }

int32_t CFontTX::GetLineHeight() const
{
    // Held within int32 (NaN as 0): the line height and scale come from the data file.
    return VM_TruncHeld32(static_cast<double>(static_cast<float>(m_lineHeight) * m_scaleY));
}

// Width of a zero-terminated line, without kerning. The running sum is cut to whole pixels at each
// step, so two characters of shift 7 at scale 1.5 measure 20 here (10.5 to 10, 20.5 to 20), but 21
// in GetRunWidth.
int32_t CFontTX::GetLineWidth(const uint32_t* line, float spacing) const
{
    if (line == nullptr) return 0;
    // In double: a float sum of a line wider than 2^24 pixels (a million
    // characters) loses whole pixels at every step and drifts by percents.
    double w = 0;
    for (const uint32_t* p = line; *p != 0; ++p) {
        w = std::trunc(w + static_cast<double>(static_cast<float>(GetShift(*p)) * m_scaleX));
        // Spacing goes between characters only, so none follows the last one.
        if (p[1] != 0) w = std::trunc(w + static_cast<double>(spacing));
    }
    return VM_TruncHeld32(w);  // any amount of text
}

// Width of at most count characters, with fractions kept.
float CFontTX::GetRunWidth(const uint32_t* cp, int32_t count, float spacing) const
{
    float w = 0;
    for (int32_t i = 0; i < count && cp[i] != 0; ++i) {
        w += static_cast<float>(GetShift(cp[i])) * m_scaleX;
        // Looks one element past the current one, even at the end of the run, so cp must be
        // readable at index count. If the text goes on there, the spacing after the last character
        // counts too: 2 characters out of 3 with spacing 1 add 2.
        if (cp[i + 1] != 0) w += spacing;
    }
    return w;
}

// Replaces the glyph list and drops all kerning. Emptying m_glyphOffsets matters as well: GetGlyph
// then serves the new glyphs instead of reading old records from the file.
void CFontTX::SetGlyphs(std::vector<FontGlyph> glyphs)
{
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const FontGlyph& a, const FontGlyph& b) { return a.character < b.character; });
    m_glyphs = std::move(glyphs);
    m_glyphOffsets.clear();
    m_kerningFirst.assign(m_glyphs.size(), 0);
    m_kerningPairs.clear();
    m_lineHeight = 0;
    for (FontGlyph& g : m_glyphs) {
        g.kerningCount = 0;
        m_lineHeight = std::max<int32_t>(m_lineHeight, g.h);
    }
    // The list is sorted by now, so its front is the smallest character. Ten glyphs from 48 to 57
    // give first 48 and last 58.
    if (!m_glyphs.empty()) m_first = m_glyphs.front().character;
    // The last character is first + glyph count, whatever the largest character.
    m_last = m_first + static_cast<int32_t>(m_glyphs.size());
}

// Pairs the characters with the sprite's frames in order: the j-th character is drawn with frame
// j. On failure the font is left empty with m_valid false.
bool CFontTX::ConstructFromSprite(int32_t spriteIndex, const char* characters, bool proportional, int32_t separation)
{
    Clear();
    CSprite* sprite = Sprite_Exists(spriteIndex) ? Sprite_Data(spriteIndex) : nullptr;
    if (sprite == nullptr || !sprite->HasPageEntries() || sprite->GetPageEntry(0) == nullptr) {
        // A missing sprite is the caller's to report; one that exists names
        // why no font comes of it (a vector or skeleton sprite, no frames).
        if (sprite != nullptr)
            ErrorConsole_Output("Font from sprite %s: the sprite has no texture page entries to take glyphs from\n",
                                sprite->m_name != nullptr ? sprite->m_name : "");
        m_valid = false;
        return false;
    }
    m_ownedName = sprite->m_name != nullptr ? sprite->m_name : "";
    m_spriteIndex = spriteIndex;

    std::vector<uint16_t> chars;
    for (const char* p = characters != nullptr ? characters : ""; *p != 0;)
        chars.push_back(static_cast<uint16_t>(UTF8_DecodeChar(&p)));
    // Characters beyond the last frame make no glyph: 10 characters over 8 frames give 8.
    size_t n = std::min<size_t>(chars.size(), static_cast<size_t>(std::max(sprite->m_frameCount, 0)));
    // Among the characters that become glyphs: a space listed past the last
    // frame makes none, and without one a text's words would run together.
    const auto glyphChars = chars.begin() + static_cast<std::ptrdiff_t>(n);
    const bool addSpace = std::find(chars.begin(), glyphChars, uint16_t(' ')) == glyphChars;
    std::vector<FontGlyph> glyphs(n + (addSpace ? 1 : 0));
    for (size_t j = 0; j < glyphs.size(); ++j) {
        FontGlyph& g = glyphs[j];
        g = FontGlyph{};
        g.character = j < n ? chars[j] : uint16_t(' ');
        // Holds the frame number, not a width. It keeps the link to the frame when SetGlyphs
        // reorders the glyphs by character.
        g.w = static_cast<int16_t>(j);
        g.h = static_cast<int16_t>(sprite->m_height);
        float left = 0, right = static_cast<float>(sprite->m_width);
        // The added space has index n, which can lie just past the last frame, so the frame count
        // is tested here again.
        if (proportional && j < static_cast<size_t>(sprite->m_frameCount)) {
            const TPageEntry* e = sprite->m_kind == SPRITE_KIND_BITMAP ? sprite->GetPageEntry(static_cast<int32_t>(j)) : nullptr;
            if (e != nullptr) {
                left = e->targetX;
                right = static_cast<float>(e->targetX + e->targetWidth);
            } else {
                const SpriteRect box = sprite->GetFrameBBox(static_cast<int32_t>(j));
                left = static_cast<float>(box.left);
                right = static_cast<float>(box.right);
            }
        }
        // For a page entry with targetX 3 and targetWidth 10 and a separation of 2, the shift is
        // 13 - 3 + 2 = 12 and the offset -3, which pulls the picture left so that it starts at the
        // pen position.
        g.shift = FontClass_ToInt16(right - left + static_cast<float>(separation));
        g.offset = FontClass_ToInt16(-left);
    }
    // The added space advances as far as the widest glyph. This must come before SetGlyphs, whose
    // sorting means index n need no longer be the space.
    if (addSpace) {
        int32_t widest = -999;
        for (size_t j = 0; j < n; ++j) widest = std::max<int32_t>(widest, glyphs[j].shift);
        glyphs[n].shift = static_cast<int16_t>(widest);
    }
    SetGlyphs(std::move(glyphs));
    m_name = m_ownedName.c_str();
    return true;
}

namespace {

// An owned entry covering the whole w x h texture.
TPageEntry FontClass_WholeEntry(int32_t w, int32_t h, int32_t textureId)
{
    // The offsets stay 0 and the source, target and bounding sizes are equal, so glyph positions
    // are plain texture pixels. Sizes and the texture id have to fit in 16 bits.
    TPageEntry e{};
    e.sourceWidth = e.targetWidth = e.boundingWidth = static_cast<int16_t>(w);
    e.sourceHeight = e.targetHeight = e.boundingHeight = static_cast<int16_t>(h);
    e.texturePage = static_cast<int16_t>(textureId);
    return e;
}

}  // namespace

// Builds the font from a table of 4 bytes per character (x, y, width, height) for first to last
// inclusive. It does not call Clear, so it expects a font that holds nothing yet.
void CFontTX::ConstructDebug(const uint8_t* table, int32_t first, int32_t last, int32_t textureId)
{
    m_ownedName = "debug";
    m_name = m_ownedName.c_str();
    m_size = 10;
    m_first = first;
    m_last = last;
    m_charset = 0;
    m_antialias = 3;
    m_sdfSpread = g_FontDefaultSDFSpread;
    m_edgePad = 0.5f;
    m_scaleX = m_scaleY = 1;
    m_glyphs.clear();
    m_lineHeight = 0;
    for (int32_t c = first; c <= last; ++c) {
        // With first at 32, character 65 is found at byte 4 * 33 = 132. Its width also serves as
        // its shift.
        const uint8_t* t = table + 4 * (c - first);
        FontGlyph g{static_cast<uint16_t>(c), t[0], t[1], t[2], t[3], t[2], 0, 0};
        m_glyphs.push_back(g);
        m_lineHeight = std::max<int32_t>(m_lineHeight, g.h);
    }
    m_kerningFirst.assign(m_glyphs.size(), 0);
    m_ownsPageEntry = true;
    // The texture is only referred to: m_ownTexture is not set, so this font does not free it.
    m_ownedEntry = FontClass_WholeEntry(256, 128, textureId);
}

// Copies the glyphs in the order given, without sorting, so the array must already ascend by
// character for FindGlyph to work. The caller's array and face name need not outlive the call.
void CFontTX::ConstructEmbedded(const char* faceName, float size, int32_t textureId, const FontGlyph* glyphs, int32_t count)
{
    Clear();
    m_ownedName = faceName;
    m_name = m_ownedName.c_str();
    m_size = size;
    m_bold = true;
    m_first = 32;
    m_last = 127;
    m_charset = 1;
    m_antialias = 1;
    m_glyphs.assign(glyphs, glyphs + count);
    m_kerningFirst.assign(m_glyphs.size(), 0);
    for (const FontGlyph& g : m_glyphs) m_lineHeight = std::max<int32_t>(m_lineHeight, g.h);
    const CTexture* t = GR_Texture_Get(textureId);
    // The font takes the texture over: Clear and the destructor free it.
    m_ownTexture = textureId;
    m_ownsPageEntry = true;
    // A texture id that cannot be found gives an entry of size 0 by 0.
    m_ownedEntry = FontClass_WholeEntry(t != nullptr ? t->width : 0, t != nullptr ? t->height : 0, textureId);
}

namespace {

bool FontClass_IsNumber(const RValue* v)
{
    const uint32_t k = v->kind & KIND_MASK;
    return k == VALUE_NUMBER || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_BOOL;
}

// A member's copy, released however its read ends: converting it may raise a
// script error (a text that is no number), which unwinds through the read and
// would otherwise keep the copy's reference for ever.
struct FontClassMember {
    RValue value;
    FontClassMember() { RValue_InitUndefined(&value); }
    ~FontClassMember() { RValue_Release(&value); }
    // A copy would release the same reference a second time.
    FontClassMember(const FontClassMember&) = delete;
    FontClassMember& operator=(const FontClassMember&) = delete;
};

// The member named key of the settings struct into m; false when it has none.
bool FontClass_Member(const RValue* s, const char* key, FontClassMember& m)
{
    // Releasing the old value first lets one holder serve several lookups, as FontClass_ReadColour
    // does with its two spellings.
    RValue_Release(&m.value);
    RValue_InitUndefined(&m.value);
    return JS_GetIndexedProperty(s, key, &m.value) && (m.value.kind & KIND_MASK) != VALUE_UNSET;
}

// An absent member keeps the current value, and others are held between low and high. For the
// thickness, 40 gives 32, -40 gives -32, and even the text "5" gives 32, because it is not of a
// number kind.
float FontClass_ReadFloat(const RValue* s, const char* key, float current, float low, float high)
{
    FontClassMember m;
    if (!FontClass_Member(s, key, m)) return current;
    float f = high;  // a value that is not a number takes the upper bound
    if (FontClass_IsNumber(&m.value)) f = static_cast<float>(RValue_AsReal(&m.value));
    // NaN is tested first because clamp would pass it through.
    return std::isnan(f) ? high : std::clamp(f, low, high);
}

// Unlike FontClass_ReadFloat, this sets no bounds and converts values of any kind, so a text that
// is no number can raise a script error here.
float FontClass_ReadOffset(const RValue* s, const char* key, float current)
{
    FontClassMember m;
    if (!FontClass_Member(s, key, m)) return current;
    return static_cast<float>(RValue_AsReal(&m.value));
}

uint32_t FontClass_ReadColour(const RValue* s, const char* key, const char* otherKey, uint32_t current)
{
    FontClassMember m;
    // The second spelling is looked up only when the first is absent, so the first wins if a
    // struct has both.
    if (!FontClass_Member(s, key, m) && !FontClass_Member(s, otherKey, m)) return current;
    // Through the checked truncation: a NaN or a number beyond int64 must not
    // reach a plain cast.
    return static_cast<uint32_t>(static_cast<uint64_t>(VM_Trunc64(RValue_AsReal(&m.value))));
}

// As a built-in reads a flag: undefined is off, a struct or pointer is on, a
// text or an array is reported.
bool FontClass_ReadFlag(const RValue* s, const char* key, bool current)
{
    FontClassMember m;
    if (!FontClass_Member(s, key, m)) return current;
    return ZBGetBool(&m.value, 0);
}

}  // namespace

// The new settings are assigned only once the whole struct has been read, so a script error
// halfway leaves the old ones intact.
void CFontTX::SetEffects(const RValue* s) { m_effects = Font_ReadEffects(s, m_effects); }

// Starts from the given settings and replaces only what the struct names, so a struct with just
// glowEnable changes nothing else.
FontEffects Font_ReadEffects(const RValue* s, const FontEffects& from)
{
    FontEffects e = from;
    e.thickness = FontClass_ReadFloat(s, "thickness", e.thickness, -32, 32);
    e.coreColour = FontClass_ReadColour(s, "coreColour", "coreColor", e.coreColour);
    e.coreAlpha = FontClass_ReadFloat(s, "coreAlpha", e.coreAlpha, 0, 1);
    e.glowEnable = FontClass_ReadFlag(s, "glowEnable", e.glowEnable);
    e.glowStart = FontClass_ReadFloat(s, "glowStart", e.glowStart, 0, 64);
    e.glowEnd = FontClass_ReadFloat(s, "glowEnd", e.glowEnd, 0, 64);
    e.glowColour = FontClass_ReadColour(s, "glowColour", "glowColor", e.glowColour);
    e.glowAlpha = FontClass_ReadFloat(s, "glowAlpha", e.glowAlpha, 0, 1);
    e.outlineEnable = FontClass_ReadFlag(s, "outlineEnable", e.outlineEnable);
    e.outlineDistance = FontClass_ReadFloat(s, "outlineDistance", e.outlineDistance, 0, 64);
    e.outlineColour = FontClass_ReadColour(s, "outlineColour", "outlineColor", e.outlineColour);
    e.outlineAlpha = FontClass_ReadFloat(s, "outlineAlpha", e.outlineAlpha, 0, 1);
    e.dropShadowEnable = FontClass_ReadFlag(s, "dropShadowEnable", e.dropShadowEnable);
    e.dropShadowSoftness = FontClass_ReadFloat(s, "dropShadowSoftness", e.dropShadowSoftness, 0, 64);
    e.dropShadowOffsetX = FontClass_ReadOffset(s, "dropShadowOffsetX", e.dropShadowOffsetX);
    e.dropShadowOffsetY = FontClass_ReadOffset(s, "dropShadowOffsetY", e.dropShadowOffsetY);
    e.dropShadowColour = FontClass_ReadColour(s, "dropShadowColour", "dropShadowColor", e.dropShadowColour);
    e.dropShadowAlpha = FontClass_ReadFloat(s, "dropShadowAlpha", e.dropShadowAlpha, 0, 1);
    return e;
}

// Uses the member names that Font_ReadEffects looks for first, so the struct can be changed and
// handed back to SetEffects.
void CFontTX::GetEffectsInfo(RValue* result) const
{
    const FontEffects& e = m_effects;
    ZBObjectBase* s = RValue_SetNewStruct(result);
    s->AddReal("thickness", e.thickness, PROP_DEFAULT);
    s->AddReal("coreColour", e.coreColour, PROP_DEFAULT);
    s->AddReal("coreAlpha", e.coreAlpha, PROP_DEFAULT);
    s->AddBool("glowEnable", e.glowEnable, PROP_DEFAULT);
    s->AddReal("glowStart", e.glowStart, PROP_DEFAULT);
    s->AddReal("glowEnd", e.glowEnd, PROP_DEFAULT);
    s->AddReal("glowColour", e.glowColour, PROP_DEFAULT);
    s->AddReal("glowAlpha", e.glowAlpha, PROP_DEFAULT);
    s->AddBool("outlineEnable", e.outlineEnable, PROP_DEFAULT);
    s->AddReal("outlineDistance", e.outlineDistance, PROP_DEFAULT);
    s->AddReal("outlineColour", e.outlineColour, PROP_DEFAULT);
    s->AddReal("outlineAlpha", e.outlineAlpha, PROP_DEFAULT);
    s->AddBool("dropShadowEnable", e.dropShadowEnable, PROP_DEFAULT);
    s->AddReal("dropShadowSoftness", e.dropShadowSoftness, PROP_DEFAULT);
    s->AddReal("dropShadowOffsetX", e.dropShadowOffsetX, PROP_DEFAULT);
    s->AddReal("dropShadowOffsetY", e.dropShadowOffsetY, PROP_DEFAULT);
    s->AddReal("dropShadowColour", e.dropShadowColour, PROP_DEFAULT);
    s->AddReal("dropShadowAlpha", e.dropShadowAlpha, PROP_DEFAULT);
}
