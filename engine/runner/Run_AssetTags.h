// The tag manager: the tags that the "TAGS" chunk and scripts attach to
// assets. Every tag name is kept once (tags compare by their canonical
// pointer); each asset, keyed by (kind << 24) | (index & 0xFFFFFF), has its
// list of tags.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

struct WadChunk;

// "TAGS": u32 version (1), u32 tag count, tag name strings, u32 asset count,
// asset record offsets; a record is {i32 asset key, u32 n, n tag name strings}.
bool Tags_LoadChunk(const WadChunk& chunk);
// Once every chunk is read: the tagged assets of the file that it does not
// have are reported in one line and their tags dropped (tag_get_asset_ids
// would name them, and an asset made later at that index would take them).
// Sounds are kept while the sound is off: their chunk was not read then.
void Tags_DropMissingAssets();
void Tags_Clear();

inline int32_t Tags_AssetKey(int32_t index, int32_t kind)
{
    return static_cast<int32_t>((static_cast<uint32_t>(kind) << 24) | (static_cast<uint32_t>(index) & 0xFFFFFFu));
}

// Replaces the names by their canonical pointers in place, dropping unknown
// ones (with add: entering new non-empty names instead); the new count.
int32_t Tags_Canonicalise(std::vector<const char*>& names, bool add);
// True when at least one tag new to the asset was added.
bool Tags_Add(int32_t index, int32_t kind, std::vector<const char*> names);
// all: every name is a tag of the asset; else any. A name that is no tag at
// all fails `all`; an empty list answers `all`.
bool Tags_Has(int32_t index, int32_t kind, std::vector<const char*> names, bool all);
// The asset's tags in their order, or null when it has no tag record.
const std::vector<const char*>* Tags_Get(int32_t index, int32_t kind);
bool Tags_ClearAsset(int32_t index, int32_t kind);
// The asset at index of the kind is gone and every later one moved down one
// place: their tags move with them (the last place keeps none).
void Tags_CloseGap(int32_t index, int32_t kind);
bool Tags_Remove(int32_t index, int32_t kind, std::vector<const char*> names);
// The names of the assets that carry any of the tags.
std::vector<const char*> Tags_GetAssets(std::vector<const char*> names);
// {kind, index} of the assets of that kind (-1: any) that carry any of the tags.
std::vector<std::pair<int32_t, int32_t>> Tags_GetAssetIds(std::vector<const char*> names, int32_t kind);
