#include "data/Wad_Back.h"

#include <utility>
#include <vector>

#include "platform/Console.h"

namespace {

struct WadBackState {
    uint8_t* block = nullptr;
    uint64_t size = 0;
    std::string path;
    RegularFileStamp stamp;
    std::vector<std::pair<uint64_t, uint64_t>> givenBack;  // offsets in the block: first, end
    uint64_t givenBackBytes = 0;
    bool unreadable = false;  // a read again failed (reported once): the later ones fail at once
};
WadBackState s_wadBack;

bool WadBack_Inside(const uint8_t* at, uint64_t length)
{
    const WadBackState& s = s_wadBack;
    return s.block && at >= s.block && static_cast<uint64_t>(at - s.block) <= s.size &&
           length <= s.size - static_cast<uint64_t>(at - s.block);
}

}  // namespace

void WadBack_Begin(uint8_t* block, uint64_t size, const std::string& path, const RegularFileStamp& stamp)
{
    s_wadBack = WadBackState();
    s_wadBack.block = block;
    s_wadBack.size = size;
    s_wadBack.path = path;
    s_wadBack.stamp = stamp;
}

void WadBack_End() { s_wadBack = WadBackState(); }

uint64_t WadBack_GiveBack(const uint8_t* at, uint64_t length)
{
    if (length <= WADBACK_KEPT_BYTES || !WadBack_Inside(at, length)) return 0;
    WadBackState& s = s_wadBack;
    const uint64_t first = static_cast<uint64_t>(at - s.block) + WADBACK_KEPT_BYTES;
    const uint64_t end = static_cast<uint64_t>(at - s.block) + length;
    const uint64_t given = RegularFile_GiveBackPages(s.block + first, end - first);
    if (given == 0) return 0;
    s.givenBack.push_back({first, end});
    s.givenBackBytes += given;
    return given;
}

uint64_t WadBack_GivenBackBytes() { return s_wadBack.givenBackBytes; }

WadBackBytes WadBack_Bytes(const uint8_t* at, uint64_t length)
{
    WadBackBytes out{at, nullptr, length};
    if (!WadBack_Inside(at, length)) return out;
    const WadBackState& s = s_wadBack;
    const uint64_t first = static_cast<uint64_t>(at - s.block), end = first + length;
    bool touched = false;
    for (const auto& [a, b] : s.givenBack) touched = touched || (a < end && first < b);
    if (!touched) return out;
    out.data = nullptr;
    if (s.unreadable) return out;
    std::string reason;
    out.copy = RegularFile_ReadRange(s.path.c_str(), s.stamp, first, length, reason);
    out.data = out.copy;
    s_wadBack.unreadable = !out.copy;
    if (!out.copy)
        ErrorConsole_Output("Cannot read %llu bytes at %llu of the data file %s again: %s\n",
                            static_cast<unsigned long long>(length), static_cast<unsigned long long>(first),
                            s.path.c_str(), reason.c_str());
    return out;
}

void WadBack_Free(WadBackBytes& bytes)
{
    RegularFile_FreeRange(bytes.copy, bytes.length);
    bytes = WadBackBytes();
}
