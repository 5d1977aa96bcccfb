#include "runner/Run_AssetTags.h"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "audio/Audio_State.h"
#include "core/Assets.h"
#include "data/Wad.h"
#include "platform/Console.h"

namespace {

struct TagNameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};

// The canonical names: set elements never move, so their texts serve as the
// canonical pointers.
std::unordered_set<std::string, TagNameHash, std::equal_to<>> s_tagNames;
// Per asset key, its tags; walked in key order.
std::map<int32_t, std::vector<const char*>> s_assetTags;

const char* Tags_Intern(const char* name, bool add)
{
    if (name == nullptr) return nullptr;
    auto it = s_tagNames.find(std::string_view(name));
    if (it != s_tagNames.end()) return it->c_str();
    if (!add || *name == '\0') return nullptr;
    return s_tagNames.emplace(name).first->c_str();
}

bool Tags_Contains(const std::vector<const char*>& tags, const char* tag)
{
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

// A negative index names no asset: its low 24 bits would name the last ones.
std::vector<const char*>* Tags_Entry(int32_t index, int32_t kind)
{
    if (index < 0) return nullptr;
    auto it = s_assetTags.find(Tags_AssetKey(index, kind));
    return it == s_assetTags.end() ? nullptr : &it->second;
}

// Visits every asset that carries any of the canonical names.
template <typename F>
void Tags_ForEachCarrier(const std::vector<const char*>& names, F f)
{
    for (const auto& [key, tags] : s_assetTags)
        for (const char* n : names)
            if (Tags_Contains(tags, n)) {
                f(key);
                break;
            }
}

}  // namespace

void Tags_Clear()
{
    s_assetTags.clear();
    s_tagNames.clear();
}

bool Tags_LoadChunk(const WadChunk& chunk)
{
    Tags_Clear();
    const WadSpan body = Wad_BodySpan(chunk);
    uint32_t version = 0;
    if (!body.Read(0, version)) return Wad_ChunkError(chunk, "no version");
    if (version != 1) {
        ReleaseConsole_Output("unknown TAGS_VERSION:%d expected:%d\n", static_cast<int32_t>(version), 1);
        return true;
    }
    uint32_t tagCount = 0;
    if (!Wad_ReadCount(chunk, body, 4, 4, tagCount, "tags")) return false;
    // The canonical name of each text reference met so far: a text named by
    // many references (a damaged file) is measured and hashed once, not once
    // per reference, which for one long text would take its square in time.
    std::unordered_map<uint32_t, const char*> tagOfRef;
    auto tag = [&](uint32_t ref, const char*& out) {
        if (const auto it = tagOfRef.find(ref); it != tagOfRef.end()) {
            out = it->second;
            return true;
        }
        const char* text = nullptr;
        if (!Wad_String(ref, text) || text == nullptr)
            return Wad_ChunkError(chunk, "tag name reference %u is bad", ref);
        out = Tags_Intern(text, true);
        tagOfRef.emplace(ref, out);
        return true;
    };
    for (uint32_t i = 0; i < tagCount; ++i) {
        uint32_t ref = 0;
        const char* canonical = nullptr;
        body.Read(8 + 4ull * i, ref);
        if (!tag(ref, canonical)) return false;
    }
    const uint32_t at = 8 + 4 * tagCount;
    uint32_t assetCount = 0;
    if (!Wad_ReadCount(chunk, body, at, 4, assetCount, "tagged assets")) return false;
    const WadSpan file = Wad_FileSpan();
    // Per asset key, the tags it holds so far: a repeated tag is found in
    // constant time, so a record with a great many tags loads in linear time.
    std::unordered_map<int32_t, std::unordered_set<const char*>> held;
    // A writer gives each tagged asset a record of its own, its tag list
    // words of the file that no other record reads. Records listed twice, or
    // laid over one another, would each read one long list again: a file of
    // a few MB could ask for its square in time. A record listed twice is
    // refused, as the asset tables refuse it, and so are lists that together
    // hold more words than the file.
    std::unordered_map<uint32_t, uint32_t> assetOfRecord;
    const uint64_t fileWords = file.size / 4;
    uint64_t listed = 0;
    for (uint32_t i = 0; i < assetCount; ++i) {
        uint32_t record = 0, n = 0;
        int32_t key = 0;
        body.Read(at + 4 + 4ull * i, record);
        if (const auto [seen, added] = assetOfRecord.emplace(record, i); !added)
            return Wad_ChunkError(chunk, "tagged asset %u names the record of tagged asset %u", i, seen->second);
        if (!file.Read(record, key) || !file.Read(record + 4ull, n) || !file.Has(record + 8ull, 4ull * n))
            return Wad_ChunkError(chunk, "tagged asset %u: record at %u lies outside the file", i, record);
        listed += n;
        if (listed > fileWords)
            return Wad_ChunkError(chunk, "tagged asset %u: the records list more tags than the file has words", i);
        std::vector<const char*>& tags = s_assetTags[key];
        std::unordered_set<const char*>& has = held[key];
        for (uint32_t k = 0; k < n; ++k) {
            uint32_t ref = 0;
            const char* canonical = nullptr;
            file.Read(record + 8ull + 4ull * k, ref);
            if (!tag(ref, canonical)) return false;
            if (canonical && has.insert(canonical).second) tags.push_back(canonical);
        }
    }
    return true;
}

void Tags_DropMissingAssets()
{
    size_t dropped = 0;
    int32_t firstIndex = 0, firstKind = 0;
    for (auto it = s_assetTags.begin(); it != s_assetTags.end();) {
        const uint32_t key = static_cast<uint32_t>(it->first);
        const int32_t index = static_cast<int32_t>(key & 0xFFFFFFu), kind = static_cast<int32_t>(key >> 24);
        // With the sound off the sound chunk is not read: its assets are unknown, not missing.
        if (Asset_GetName(index, kind) != nullptr || (kind == ASSET_SOUND && Audio_IsOff())) {
            ++it;
            continue;
        }
        if (dropped++ == 0) {
            firstIndex = index;
            firstKind = kind;
        }
        it = s_assetTags.erase(it);
    }
    if (dropped)
        ErrorConsole_Output(
            "Bad TAGS chunk: %zu tagged assets are not in the file (the first: asset %d of type %d); "
            "their tags are dropped\n",
            dropped, firstIndex, firstKind);
}

int32_t Tags_Canonicalise(std::vector<const char*>& names, bool add)
{
    size_t n = 0;
    for (const char* name : names)
        if (const char* tag = Tags_Intern(name, add)) names[n++] = tag;
    names.resize(n);
    return static_cast<int32_t>(n);
}

bool Tags_Add(int32_t index, int32_t kind, std::vector<const char*> names)
{
    if (index < 0) return false;
    std::vector<const char*>& tags = s_assetTags[Tags_AssetKey(index, kind)];
    Tags_Canonicalise(names, true);
    bool added = false;
    for (const char* tag : names)
        if (!Tags_Contains(tags, tag)) {
            tags.push_back(tag);
            added = true;
        }
    return added;
}

bool Tags_Has(int32_t index, int32_t kind, std::vector<const char*> names, bool all)
{
    const std::vector<const char*>* tags = Tags_Entry(index, kind);
    if (tags == nullptr) return false;
    const size_t given = names.size();
    const int32_t n = Tags_Canonicalise(names, false);
    if (all && static_cast<size_t>(n) < given) return false;
    if (n == 0) return all;
    for (const char* tag : names) {
        const bool has = Tags_Contains(*tags, tag);
        if (all && !has) return false;
        if (!all && has) return true;
    }
    return all;
}

const std::vector<const char*>* Tags_Get(int32_t index, int32_t kind) { return Tags_Entry(index, kind); }

bool Tags_ClearAsset(int32_t index, int32_t kind)
{
    std::vector<const char*>* tags = Tags_Entry(index, kind);
    if (tags == nullptr) return false;
    tags->clear();
    return true;
}

void Tags_CloseGap(int32_t index, int32_t kind)
{
    if (index < 0) return;
    // Keys of one kind follow each other in index order: each later asset's
    // record moves down one place, over the one below it.
    auto it = s_assetTags.upper_bound(Tags_AssetKey(index, kind));
    const auto end = s_assetTags.lower_bound(Tags_AssetKey(0, kind + 1));
    while (it != end) {
        const int32_t at = static_cast<int32_t>(static_cast<uint32_t>(it->first) & 0xFFFFFFu);
        s_assetTags[Tags_AssetKey(at - 1, kind)] = std::move(it->second);
        it = s_assetTags.erase(it);
    }
}

bool Tags_Remove(int32_t index, int32_t kind, std::vector<const char*> names)
{
    std::vector<const char*>* tags = Tags_Entry(index, kind);
    if (tags == nullptr) return false;
    Tags_Canonicalise(names, false);
    bool removed = false;
    for (const char* tag : names) {
        auto it = std::find(tags->begin(), tags->end(), tag);
        if (it == tags->end()) continue;
        // The last tag takes the removed one's place.
        *it = tags->back();
        tags->pop_back();
        removed = true;
    }
    return removed;
}

std::vector<const char*> Tags_GetAssets(std::vector<const char*> names)
{
    std::vector<const char*> out;
    if (Tags_Canonicalise(names, false) == 0) return out;
    Tags_ForEachCarrier(names, [&](int32_t key) {
        const uint32_t k = static_cast<uint32_t>(key);
        if (const char* name = Asset_GetName(static_cast<int32_t>(k & 0xFFFFFFu), static_cast<int32_t>(k >> 24)))
            out.push_back(name);
    });
    return out;
}

std::vector<std::pair<int32_t, int32_t>> Tags_GetAssetIds(std::vector<const char*> names, int32_t kind)
{
    std::vector<std::pair<int32_t, int32_t>> out;
    if (Tags_Canonicalise(names, false) == 0) return out;
    Tags_ForEachCarrier(names, [&](int32_t key) {
        const uint32_t k = static_cast<uint32_t>(key);
        const int32_t assetKind = static_cast<int32_t>(k >> 24);
        if (kind == -1 || assetKind == kind) out.emplace_back(assetKind, static_cast<int32_t>(k & 0xFFFFFFu));
    });
    return out;
}
