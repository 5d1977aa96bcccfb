// Glyph search, kerning and metrics of CFontTX, and fonts made from sprites.
#include <algorithm>
#include <cmath>

#include "library/Utf8.h"
#include "runner/Runner_Fonts.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

// The glyph drawn for characters the font lacks.
constexpr uint32_t FONTGLYPH_FALLBACK = 0x25AF;

}  // namespace

// Binary search, so m_glyphs must be in ascending character order. A miss searches once more for
// the fallback, and a miss on that returns null, so the recursion is one level deep. The result
// points into m_glyphs and dies when the table is rebuilt.
const FontGlyph* CFontTX::FindGlyph(uint32_t ch) const
{
    int32_t lo = 0, hi = static_cast<int32_t>(m_glyphs.size()) - 1;
    while (lo <= hi) {
        const int32_t mid = lo + (hi - lo) / 2;
        const uint32_t c = m_glyphs[static_cast<size_t>(mid)].character;
        if (c == ch) return &m_glyphs[static_cast<size_t>(mid)];
        if (ch < c) hi = mid - 1;
        else lo = mid + 1;
    }
    return ch == FONTGLYPH_FALLBACK ? nullptr : FindGlyph(FONTGLYPH_FALLBACK);
}

// Takes a glyph that FindGlyph of this same font returned: its position in m_glyphs selects its
// run of pairs, so a copied glyph or one from another font yields null.
const FontKerningPair* CFontTX::FindKerning(const FontGlyph* glyph, uint32_t ch) const
{
    if (glyph == nullptr || glyph < m_glyphs.data() || glyph >= m_glyphs.data() + m_glyphs.size()) return nullptr;
    const size_t index = static_cast<size_t>(glyph - m_glyphs.data());
    if (index >= m_kerningFirst.size()) return nullptr;
    // Pairs store the character as int16_t, so the key is narrowed the same way: 0xFF21 becomes
    // -223 on both sides. The run must therefore ascend in signed order.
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

int32_t CFontTX::GetShift(uint32_t ch) const
{
    const FontGlyph* g = FindGlyph(ch);
    return g != nullptr ? g->shift : 0;
}

int32_t CFontTX::ShiftOf(const void* font, uint32_t ch) { return static_cast<const CFontTX*>(font)->GetShift(ch); }

int32_t CFontTX::GetLineHeight() const { return static_cast<int32_t>(static_cast<float>(m_lineHeight) * m_scaleY); }

int32_t CFontTX::GetLineWidth(const uint32_t* line, float spacing) const
{
    if (line == nullptr) return 0;
    float w = 0;
    for (const uint32_t* p = line; *p != 0; ++p) {
        // Truncating at each step makes rounding part of the result: two characters of shift 7 at
        // scale 1.5 and no spacing give 10, then trunc(20.5) = 20, where one final truncation
        // would give 21.
        w = std::trunc(w + static_cast<float>(GetShift(*p)) * m_scaleX);
        if (p[1] != 0) w = std::trunc(w + spacing);
    }
    return static_cast<int32_t>(w);
}

void CFontTX::SetGlyphs(std::vector<FontGlyph> glyphs)
{
    std::stable_sort(glyphs.begin(), glyphs.end(),
                     [](const FontGlyph& a, const FontGlyph& b) { return a.character < b.character; });
    m_glyphs = std::move(glyphs);
    m_kerningFirst.assign(m_glyphs.size(), 0);
    m_kerningPairs.clear();
    m_lineHeight = 0;
    for (FontGlyph& g : m_glyphs) {
        // A count carried in by the caller would point FindKerning at pairs that were just
        // cleared.
        g.kerningCount = 0;
        m_lineHeight = std::max<int32_t>(m_lineHeight, g.h);
    }
    if (!m_glyphs.empty()) m_first = m_glyphs.front().character;
    // The last character is first + glyph count, whatever the largest character.
    m_last = m_first + static_cast<int32_t>(m_glyphs.size());
}

bool CFontTX::ConstructFromSprite(int32_t spriteIndex, const char* characters, bool proportional, int32_t separation)
{
    *this = CFontTX();
    m_sdfSpread = g_FontDefaultSDFSpread;
    CSprite* sprite = Sprite_Exists(spriteIndex) ? Sprite_Data(spriteIndex) : nullptr;
    if (sprite == nullptr || !sprite->HasPageEntries() || sprite->GetPageEntry(0) == nullptr) {
        m_valid = false;
        return false;
    }
    m_ownedName = sprite->m_name != nullptr ? sprite->m_name : "";
    m_spriteIndex = spriteIndex;

    std::vector<uint16_t> chars;
    for (const char* p = characters != nullptr ? characters : ""; *p != 0;)
        chars.push_back(static_cast<uint16_t>(UTF8_DecodeChar(&p)));
    // Surplus characters or frames are dropped: "ABCD" on a three-frame sprite gives n = 3, with
    // the added space at index 3. A negative frame count becomes 0 before the unsigned cast.
    size_t n = std::min<size_t>(chars.size(), static_cast<size_t>(std::max(sprite->m_frameCount, 0)));
    const bool addSpace = std::find(chars.begin(), chars.end(), uint16_t(' ')) == chars.end();
    std::vector<FontGlyph> glyphs(n + (addSpace ? 1 : 0));
    for (size_t j = 0; j < glyphs.size(); ++j) {
        FontGlyph& g = glyphs[j];
        g = FontGlyph{};
        g.character = j < n ? chars[j] : uint16_t(' ');
        // Holds the frame number, not a width, so the glyph still names its frame after SetGlyphs
        // sorts the table.
        g.w = static_cast<int16_t>(j);
        g.h = static_cast<int16_t>(sprite->m_height);
        float left = 0, right = static_cast<float>(sprite->m_width);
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
        // With targetX 3, targetWidth 10 and separation 2, left is 3 and right 13, so the shift is
        // 12 and the offset -3, which cancels the empty left margin.
        g.shift = static_cast<int16_t>(std::trunc(right - left + static_cast<float>(separation)));
        g.offset = static_cast<int16_t>(std::trunc(-left));
    }
    // The added space takes the widest shift among the other glyphs, replacing the one computed
    // above. This has to happen before SetGlyphs, since sorting can move the space away from index
    // n.
    if (addSpace) {
        int32_t widest = -999;
        for (size_t j = 0; j < n; ++j) widest = std::max<int32_t>(widest, glyphs[j].shift);
        glyphs[n].shift = static_cast<int16_t>(widest);
    }
    SetGlyphs(std::move(glyphs));
    m_name = m_ownedName.c_str();
    return true;
}
