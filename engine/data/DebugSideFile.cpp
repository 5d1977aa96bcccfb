#include "data/DebugSideFile.h"

#include <algorithm>
#include <cstring>

#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/RegularFile.h"

DebugSideFile g_DebugSideFile;

namespace {

uint32_t s_DebugSideFileGeneration = 0;

uint32_t SideWord(const std::vector<uint8_t>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// "DBGI": u32 n, n indices, u32 m, m offsets (each 0 or inside the file).
bool ReadInfoChunk(DebugSideFile& f, size_t body, size_t length)
{
    const std::vector<uint8_t>& b = f.bytes;
    if (length < 8) return false;
    const uint64_t n = SideWord(b, body);
    if ((n + 2) * 4 > length) return false;
    const uint64_t m = SideWord(b, body + 4 + n * 4);
    if ((n + m + 2) * 4 > length) return false;
    std::vector<uint32_t> entries(n), offsets(m);
    for (uint64_t i = 0; i < n; ++i) entries[i] = SideWord(b, body + 4 + i * 4);
    for (uint64_t i = 0; i < m; ++i) {
        offsets[i] = SideWord(b, body + 8 + n * 4 + i * 4);
        if (offsets[i] >= b.size()) return false;
    }
    f.entryInfo = std::move(entries);
    f.infoOffsets = std::move(offsets);
    return true;
}

// "INST": u32 count, then per instance the absolute offset of its name (a
// zero-terminated text inside the file). The writer gives each name a text
// of its own, so the names together are no longer than the file: names
// that are (offsets naming one text, or into one text) are refused before
// they are copied, as a few megabytes of them could ask for terabytes.
bool ReadInstanceChunk(DebugSideFile& f, size_t body, size_t length)
{
    const std::vector<uint8_t>& b = f.bytes;
    if (length < 4) return false;
    const uint64_t n = SideWord(b, body);
    if ((n + 1) * 4 > length) return false;
    std::vector<std::string> names;
    uint64_t left = b.size();  // bytes the names' texts, zeros included, may still take
    for (uint64_t i = 0; i < n; ++i) {
        const uint32_t at = SideWord(b, body + 4 + i * 4);
        if (at >= b.size()) return false;
        const void* end = memchr(b.data() + at, 0, std::min<uint64_t>(b.size() - at, left));
        if (end == nullptr) return false;
        left -= static_cast<const uint8_t*>(end) - (b.data() + at) + 1;
        names.emplace_back(reinterpret_cast<const char*>(b.data() + at));
    }
    f.instanceNames = std::move(names);
    return true;
}

}  // namespace

std::string DebugSideFile_PathFor(const std::string& gamePath)
{
    const size_t dot = gamePath.find_last_of('.');
    const size_t slash = gamePath.find_last_of('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return gamePath.substr(0, dot) + ".zbdebug";
}

bool DebugSideFile_Parse(std::vector<uint8_t> bytes)
{
    DebugSideFile_Free();
    DebugSideFile& f = g_DebugSideFile;
    f.bytes = std::move(bytes);
    const std::vector<uint8_t>& b = f.bytes;
    if (b.size() < 8 || memcmp(b.data(), "FORM", 4) != 0 || static_cast<uint64_t>(SideWord(b, 4)) + 8 != b.size())
        return true;  // kept, not walked
    f.walked = true;
    for (size_t at = 8; at + 8 <= b.size();) {
        char tag[5] = {};
        memcpy(tag, b.data() + at, 4);
        const uint64_t length = SideWord(b, at + 4);
        const size_t body = at + 8;
        if (length > b.size() - body) {
            ErrorConsole_Output("Debug side file: chunk %s runs past the end of the file\n", tag);
            break;
        }
        DebugConsole_Output("Process Chunk: %s   %d\n", tag, static_cast<int32_t>(length));
        bool ok = true;
        if (memcmp(tag, "DBGI", 4) == 0) ok = ReadInfoChunk(f, body, length);
        else if (memcmp(tag, "SCPT", 4) == 0) f.scriptsBody = static_cast<uint32_t>(body + 4);
        else if (memcmp(tag, "INST", 4) == 0) ok = ReadInstanceChunk(f, body, length);
        if (!ok) ErrorConsole_Output("Debug side file: chunk %s is malformed and was dropped\n", tag);
        at = body + length;
    }
    return true;
}

bool DebugSideFile_Read(const std::string& gamePath)
{
    // An earlier game's side file is not this game's.
    DebugSideFile_Free();
    const std::string path = DebugSideFile_PathFor(gamePath);
    if (path.empty()) return false;
    uint32_t length = 0;
    std::string reason;
    uint8_t* data = RegularFile_Read(path.c_str(), length, reason);
    if (data == nullptr) {
        if (reason != REGULARFILE_NOT_FOUND) ErrorConsole_Output("Debug side file %s: %s\n", path.c_str(), reason.c_str());
        return false;
    }
    std::vector<uint8_t> bytes(data, data + length);
    MEM_FREE(data);
    return DebugSideFile_Parse(std::move(bytes));
}

void DebugSideFile_Free()
{
    g_DebugSideFile = DebugSideFile{};
    ++s_DebugSideFileGeneration;
}

uint32_t DebugSideFile_Generation() { return s_DebugSideFileGeneration; }

const uint8_t* Code_GetEntryData(int32_t i)
{
    const DebugSideFile& f = g_DebugSideFile;
    if (i < 0 || static_cast<size_t>(i) >= f.entryInfo.size()) return nullptr;
    const uint32_t j = f.entryInfo[static_cast<size_t>(i)];
    if (j >= f.infoOffsets.size() || f.infoOffsets[j] == 0) return nullptr;
    return f.bytes.data() + f.infoOffsets[j];
}
