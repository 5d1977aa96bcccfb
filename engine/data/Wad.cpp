#include "data/Wad.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "platform/Console.h"

WadFile g_WadFile;

namespace {

struct WadRewritten {
    const uint8_t* data = nullptr;  // the file the range is of
    uint32_t size = 0;
    uint32_t offset = 0, length = 0;
};
WadRewritten s_rewritten;

struct WadImageChunk {
    const uint8_t* data = nullptr;  // the file the range is of
    uint32_t size = 0;
    uint32_t offset = 0, length = 0;
    std::vector<std::pair<uint32_t, uint32_t>> texts;  // records handed out there: first, end
};
WadImageChunk s_imageChunk;

// Notes a text record [first, end) that meets the texture-page chunk.
void Wad_NoteTextInImageChunk(uint32_t first, uint64_t end)
{
    WadImageChunk& c = s_imageChunk;
    if (c.length == 0 || c.data != g_WadFile.data || c.size != g_WadFile.size) return;
    if (first < static_cast<uint64_t>(c.offset) + c.length && c.offset < end)
        c.texts.push_back({first, static_cast<uint32_t>(end)});
}

// Whether bytes [first, end) of the loaded file meet the rewritten range.
bool Wad_MeetsRewritten(uint64_t first, uint64_t end)
{
    const WadRewritten& r = s_rewritten;
    if (r.length == 0 || r.data != g_WadFile.data || r.size != g_WadFile.size) return false;
    return first < static_cast<uint64_t>(r.offset) + r.length && r.offset < end;
}

}  // namespace

void Wad_SetRewrittenRange(uint32_t offset, uint32_t length)
{
    s_rewritten = length == 0 ? WadRewritten() : WadRewritten{g_WadFile.data, g_WadFile.size, offset, length};
}

void Wad_SetImageChunkRange(uint32_t offset, uint32_t length)
{
    s_imageChunk = length == 0 ? WadImageChunk() : WadImageChunk{g_WadFile.data, g_WadFile.size, offset, length, {}};
}

std::vector<std::pair<uint32_t, uint32_t>> Wad_TextsInImageChunk()
{
    const WadImageChunk& c = s_imageChunk;
    if (c.length == 0 || c.data != g_WadFile.data || c.size != g_WadFile.size) return {};
    std::vector<std::pair<uint32_t, uint32_t>> texts = c.texts, merged;
    std::sort(texts.begin(), texts.end());
    for (const auto& t : texts) {
        if (!merged.empty() && t.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, t.second);
        else
            merged.push_back(t);
    }
    return merged;
}

uint32_t Wad_Tag(const char* text)
{
    uint32_t tag = 0;
    memcpy(&tag, text, 4);
    return tag;
}

std::string Wad_TagText(uint32_t tag)
{
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i) {
        char c = static_cast<char>(tag >> (8 * i));
        if (c >= 32 && c < 127) text[i] = c;
    }
    return text;
}

bool Wad_String(uint32_t reference, const char*& text)
{
    text = nullptr;
    if (reference == 0) return true;
    uint32_t length = 0;
    WadSpan file = Wad_FileSpan();
    if (reference < 4 || !file.Read(reference - 4, length)) return false;
    if (!file.Has(reference, static_cast<uint64_t>(length) + 1) || file.data[reference + length] != 0) return false;
    if (Wad_MeetsRewritten(reference - 4, static_cast<uint64_t>(reference) + length + 1)) {
        ErrorConsole_Output("Game data: the text at offset %u lies in the code chunk, whose words the load "
                            "rewrites\n",
                            reference);
        return false;
    }
    Wad_NoteTextInImageChunk(reference - 4, static_cast<uint64_t>(reference) + length + 1);
    text = reinterpret_cast<const char*>(file.data + reference);
    return true;
}

bool Wad_ChunkError(const WadChunk& chunk, const char* format, ...)
{
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    ErrorConsole_Output("Bad %s chunk: %s\n", Wad_TagText(chunk.tag).c_str(), message);
    return false;
}

bool Wad_ReadCount(const WadChunk& chunk, const WadSpan& span, uint32_t at, uint32_t itemSize, uint32_t& count,
                   const char* what)
{
    if (!span.Read(at, count)) return Wad_ChunkError(chunk, "no room for the %s count at %u", what, at);
    if (!span.Has(static_cast<uint64_t>(at) + 4, static_cast<uint64_t>(count) * itemSize))
        return Wad_ChunkError(chunk, "%u %s do not fit in %u bytes", count, what, span.size);
    return true;
}
