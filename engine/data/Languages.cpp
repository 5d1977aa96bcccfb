/*
 * Loads the language table and answers lookups by index. Loading clears the old table, builds a
 * new one locally and moves it into s_languageTable only once every string has resolved, so a
 * failed load leaves an empty table. The getters check their indices against that table and hand
 * out its stored pointers without copying the text.
 */
#include "data/Languages.h"

#include <vector>

#include "data/Wad.h"

namespace {

struct Language {
    const char* name = nullptr;
    const char* region = nullptr;
    std::vector<const char*> texts;
};

struct LanguageTable {
    // Stays -1 after a clear or a failed load too, not only for an empty chunk.
    int32_t state = -1;
    std::vector<const char*> entries;
    std::vector<Language> languages;
} s_languageTable;

}  // namespace

void Language_Clear() { s_languageTable = LanguageTable(); }

bool Language_LoadChunk(const WadChunk& chunk)
{
    Language_Clear();
    const WadSpan body = Wad_BodySpan(chunk);
    uint32_t languages = 0, entries = 0;
    // Reading the word at offset 8 shows that the body has at least 12 bytes, so the subtraction
    // of 12 below cannot wrap.
    if (!body.Read(4, languages) || !body.Read(8, entries)) return Wad_ChunkError(chunk, "the counts do not fit");
    if (languages == 0 || entries == 0) return true;
    // Every string reference the counts announce must stand inside the chunk:
    // E names, then L languages of 2 + E references each. Compared by division,
    // since the product of two counts read from the file can pass 64 bits.
    const uint64_t words = (chunk.length - 12) / 4;
    // The first test keeps words - entries from going below zero. A length of 52 gives 10 words; 2
    // entries leave 8, and each language takes 4, so 2 languages pass and 3 are refused.
    if (entries > words || languages > (words - entries) / (2ull + entries))
        return Wad_ChunkError(chunk, "%u languages of %u entries do not fit in %u bytes", languages, entries,
                              chunk.length);
    LanguageTable t;
    uint64_t at = 12;
    // Each call takes the next reference and moves on by 4, so the calls must follow the order of
    // the chunk.
    auto text = [&](const char*& out) {
        uint32_t ref = 0;
        body.Read(at, ref);
        at += 4;
        return Wad_String(ref, out) ? true : Wad_ChunkError(chunk, "string reference %u is bad", ref);
    };
    t.entries.resize(entries);
    for (const char*& e : t.entries)
        if (!text(e)) return false;
    t.languages.resize(languages);
    for (Language& l : t.languages) {
        if (!text(l.name) || !text(l.region)) return false;
        l.texts.resize(entries);
        for (const char*& s : l.texts)
            if (!text(s)) return false;
    }
    t.state = 0;
    s_languageTable = std::move(t);
    return true;
}

int32_t Language_State() { return s_languageTable.state; }
int32_t Language_Count() { return static_cast<int32_t>(s_languageTable.languages.size()); }
int32_t Language_EntryCount() { return static_cast<int32_t>(s_languageTable.entries.size()); }

const char* Language_EntryName(int32_t entry)
{
    return (entry < 0 || entry >= Language_EntryCount()) ? nullptr : s_languageTable.entries[entry];
}

static const Language* Language_At(int32_t language)
{
    return (language < 0 || language >= Language_Count()) ? nullptr : &s_languageTable.languages[language];
}

const char* Language_Name(int32_t language)
{
    const Language* l = Language_At(language);
    return l ? l->name : nullptr;
}

const char* Language_Region(int32_t language)
{
    const Language* l = Language_At(language);
    return l ? l->region : nullptr;
}

const char* Language_Text(int32_t language, int32_t entry)
{
    const Language* l = Language_At(language);
    // Checking against the shared entry count is enough, because loading gives each language
    // exactly that many texts.
    return (l == nullptr || entry < 0 || entry >= Language_EntryCount()) ? nullptr : l->texts[entry];
}
