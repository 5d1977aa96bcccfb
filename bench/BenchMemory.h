// What holds a game process's memory: the resident set as the kernel counts it
// and splits it by mapping, beside what the engine's own tables say they hold
// (texture pages and their CPU copies, render targets, decoded sounds, the
// engine's pools and large blocks, the data file and its page images given
// back) and what the C heap keeps.
#pragma once

#include <malloc.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "audio/Audio_Sound.h"
#include "data/Wad.h"
#include "data/Wad_Back.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Texture.h"

// The process's resident set in KiB.
inline long BenchMemory_RssKb()
{
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return 0;
}

// A field of /proc/self/smaps_rollup ("Anonymous:", "Rss:", ...) in KiB.
inline long BenchMemory_RollupKb(const char* key)
{
    std::ifstream rollup("/proc/self/smaps_rollup");
    for (std::string l; std::getline(rollup, l);)
        if (l.rfind(key, 0) == 0) return std::atol(l.c_str() + strlen(key));
    return 0;
}

// The C heap as glibc counts it, in bytes: blocks in use (arena and mapped),
// the arenas' size and the free bytes they keep.
struct BenchHeap {
    uint64_t inUse = 0, arena = 0, arenaFree = 0, mapped = 0;
};

inline BenchHeap BenchMemory_Heap()
{
    const struct mallinfo2 m = mallinfo2();
    return {uint64_t(m.uordblks + m.hblkhd), uint64_t(m.arena), uint64_t(m.fordblks), uint64_t(m.hblkhd)};
}

// The resident set by owner, one "account <owner> <KiB>" line each: the
// engine's tables, the heap, then the kernel's split and the largest mappings.
inline std::string BenchMemory_Account()
{
    std::string out;
    char line[256];
    auto add = [&](const char* name, double bytes) {
        snprintf(line, sizeof line, "account %-44s %9.0f\n", name, bytes / 1024.0);
        out += line;
    };
    auto label = [](const char* format, int32_t a, int32_t b) {
        char text[128];
        snprintf(text, sizeof text, format, a, b);
        return std::string(text);
    };
    const GR_TextureAccount t = GR_Texture_Account();
    const AudioSoundAccount a = Audio_SoundAccount();
    const std::pair<std::string, uint64_t> rows[] = {
        {label("texture images on the GPU (%d of %d textures)", t.imagesOnGpu, t.textures), t.imageGpuBytes},
        {label("render targets (%d)", t.targets, 0), t.targetGpuBytes},
        {"texture CPU pixel copies", t.cpuCopyBytes},
        {"encoded images owned by textures", t.ownedBlobBytes},
        // WAV samples play where they lie in the data file: counted there too.
        {label("sounds in AL buffers (%d of %d)", a.decoded, a.sounds), a.decodedBytes},
        {label("Ogg data decoded while playing (%d)", a.decodedWhilePlaying, 0), a.encodedBytes},
    };
    for (const auto& [name, bytes] : rows) add(name.c_str(), double(bytes));
    add("data file held in memory", double(g_WadFile.size - std::min<uint64_t>(g_WadFile.size, WadBack_GivenBackBytes())));
    add("data file page images given back until read", double(WadBack_GivenBackBytes()));
    uint64_t used = 0, freeBytes = 0, peak = 0;
    MemoryManager::GetHeapUsage(&used, &freeBytes, &peak);
    add("C heap in use by the whole process", double(used));
    add("engine pools' free elements", double(freeBytes));
    add("engine large blocks", double(MemoryManager::LargeBlockBytes()));
    const BenchHeap heap = BenchMemory_Heap();
    add("C heap arenas", double(heap.arena));
    add("C heap arenas' free bytes (kept, not returned)", double(heap.arenaFree));
    add("C heap mapped blocks", double(heap.mapped));
    // The kernel's split, then the mappings that hold the most.
    for (const char* key : {"Rss:", "Anonymous:", "Shared_Clean:", "Private_Clean:"})
        add((std::string("resident: ") + key).c_str(), double(BenchMemory_RollupKb(key)) * 1024);
    std::ifstream smaps("/proc/self/smaps");
    std::map<std::string, double> byName;
    std::string name;
    for (std::string l; std::getline(smaps, l);) {
        if (!l.empty() && std::isxdigit(static_cast<unsigned char>(l[0])) && l.find('-') < 17) {
            std::istringstream w(l);
            std::string range, perms, offset, dev, inode;
            w >> range >> perms >> offset >> dev >> inode;
            std::getline(w, name);
            name.erase(0, name.find_first_not_of(' '));
            if (name.empty()) name = "[anonymous]";
            name = name.substr(name.find_last_of('/') + 1);
        } else if (l.rfind("Rss:", 0) == 0) {
            byName[name] += std::atof(l.c_str() + 4) * 1024;
        }
    }
    std::vector<std::pair<double, std::string>> largest;
    for (const auto& [n, b] : byName) largest.push_back({b, n});
    std::sort(largest.rbegin(), largest.rend());
    for (size_t i = 0; i < largest.size() && i < 8; ++i) add(("mapping " + largest[i].second).c_str(), largest[i].first);
    return out;
}
