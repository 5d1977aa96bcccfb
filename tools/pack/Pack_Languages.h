// Writers of the language "LANG" and asset-tag "TAGS" chunks. With nothing
// to write each is an empty chunk, which the loader skips.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PackForm.h"

struct PackLanguage {
    std::string name;
    std::string region;
    std::vector<std::string> texts;  // one per entry, in entry order
};

struct PackLanguages {
    std::vector<std::string> entries;  // the entry names
    std::vector<PackLanguage> languages;
};

struct PackTaggedAsset {
    int32_t kind = 0;  // the asset kind (0 object, 1 sprite, ...)
    int32_t index = 0;
    std::vector<std::string> tags;
};

struct PackTags {
    std::vector<std::string> names;  // every tag name once
    std::vector<PackTaggedAsset> assets;
};

// {u32 0, u32 languages, u32 entries, entry names, per language {name,
// region, texts}}; a language with fewer texts than entries fails the file.
void Pack_WriteLANG(PackForm& form, const PackLanguages& languages = {});
// {u32 version 1, u32 tag count, tag names, u32 asset count, record offsets};
// a record is {i32 (kind << 24) | index, u32 n, n tag names}.
void Pack_WriteTAGS(PackForm& form, const PackTags& tags = {});
