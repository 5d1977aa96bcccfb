#include "text/Font_Table.h"

#include <cstdio>
#include <string>

#include "data/AssetTable.h"
#include "data/Form.h"
#include "library/Utf8.h"
#include "platform/Console.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Class.h"

namespace {

AssetTable<CFontTX> s_fontTable;
// The slots the "FONT" chunk filled (those after them were added at run time).
int32_t s_fileSlots = 0;

// U+0000 written as its two-byte form, which decodes to 0 but does not end the
// text: a range starting at (or wrapping to) 0 keeps the frames after it.
constexpr char FONTTABLE_ZERO_CHARACTER[] = "\xC0\x80";

// The UTF-8 text of one character per sprite frame, from first on.
std::string FontTable_FrameCharacters(int32_t first, int32_t count)
{
    std::string out;
    for (int32_t i = 0; i < count; ++i) {
        // Unsigned: a first character near the int32 limit wraps instead of overflowing.
        const uint32_t ch = (static_cast<uint32_t>(first) + static_cast<uint32_t>(i)) & 0xFFFF;
        if (ch == 0) {
            out += FONTTABLE_ZERO_CHARACTER;
            continue;
        }
        char bytes[8] = {};
        char* w = bytes;
        UTF8_EncodeChar(&w, ch);
        out.append(bytes, static_cast<size_t>(w - bytes));
    }
    return out;
}

// The frames that can be glyphs: none for a sprite without page entries,
// which makes no font (a skeleton sprite counts 2147483647 frames, and one
// character each would be gigabytes of text).
int32_t FontTable_Frames(int32_t sprite)
{
    CSprite* s = Sprite_Exists(sprite) ? Sprite_Data(sprite) : nullptr;
    if (s == nullptr || !s->HasPageEntries() || s->GetPageEntry(0) == nullptr) return 0;
    return s->m_frameCount;
}

// A valid font goes into a new slot named after it; an invalid one is discarded.
int32_t FontTable_Keep(CFontTX* font)
{
    if (!font->m_valid) {
        delete font;
        return -1;
    }
    char name[32];
    snprintf(name, sizeof name, "__newfont%d", s_fontTable.Count());
    return s_fontTable.Add(font, name);
}

bool FontTable_Replace(int32_t index, CFontTX* font)
{
    if (index < 0 || index >= s_fontTable.Count() || !font->m_valid) {
        delete font;
        return false;
    }
    char name[32];
    snprintf(name, sizeof name, "__newfont%d", index);
    s_fontTable.Replace(index, font, name);
    return true;
}

}  // namespace

void Font_FreeAll()
{
    s_fontTable.Clear();
    s_fileSlots = 0;
}

bool Font_LoadChunk(const WadChunk& chunk)
{
    Font_FreeAll();
    const bool ok =
        s_fontTable.LoadChunk(chunk, "font", "fonts", [](CFontTX& f, uint32_t offset) { return f.LoadFromChunk(offset); });
    s_fileSlots = s_fontTable.Count();
    return ok;
}

void Font_EndLoad()
{
    for (int32_t i = 0; i < s_fileSlots && i < s_fontTable.Count(); ++i) {
        const CFontTX* f = s_fontTable.Get(i);
        if (f == nullptr || f->m_ownsPageEntry || f->m_pageEntryOffset == 0 || f->GetPageEntry() != nullptr) continue;
        ErrorConsole_Output("Font %d (%s): its glyph sheet's texture-page entry at offset %u is no entry of the "
                            "texture-page list; it draws no text\n",
                            i, s_fontTable.GetName(i), f->m_pageEntryOffset);
    }
}

void Font_RegisterChunkLoader() { Form_RegisterChunkLoader("FONT", Font_LoadChunk); }

CFontTX* Font_Get(int32_t index) { return s_fontTable.Get(index); }
bool Font_Exists(int32_t index) { return s_fontTable.Exists(index); }
int32_t Font_Count() { return s_fontTable.Count(); }

int32_t Font_CountInUse()
{
    int32_t n = 0;
    for (CFontTX* f : s_fontTable.Items()) n += f != nullptr;
    return n;
}

const char* Font_GetName(int32_t index) { return s_fontTable.GetName(index); }
int32_t Font_Find(const char* name) { return s_fontTable.Find(name); }
bool Font_Delete(int32_t index) { return s_fontTable.Delete(index); }

int32_t Font_Add(const char* fileName, float size, bool bold, bool italic, int32_t first, int32_t last)
{
    auto* font = new CFontTX();
    font->ConstructFromFile(fileName, size, bold, italic, first, last);
    return FontTable_Keep(font);
}

int32_t Font_AddSprite(int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    return Font_AddSpriteExt(sprite, FontTable_FrameCharacters(first, FontTable_Frames(sprite)).c_str(),
                             proportional, separation);
}

int32_t Font_AddSpriteExt(int32_t sprite, const char* characters, bool proportional, int32_t separation)
{
    auto* font = new CFontTX();
    font->ConstructFromSprite(sprite, characters, proportional, separation);
    return FontTable_Keep(font);
}

bool Font_ReplaceSprite(int32_t index, int32_t sprite, int32_t first, bool proportional, int32_t separation)
{
    return Font_ReplaceSpriteExt(index, sprite, FontTable_FrameCharacters(first, FontTable_Frames(sprite)).c_str(),
                                 proportional, separation);
}

bool Font_ReplaceSpriteExt(int32_t index, int32_t sprite, const char* characters, bool proportional, int32_t separation)
{
    auto* font = new CFontTX();
    font->ConstructFromSprite(sprite, characters, proportional, separation);
    return FontTable_Replace(index, font);
}
