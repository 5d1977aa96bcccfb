#include "runner/Function_AssetTags.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/Array.h"
#include "core/Assets.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "platform/Console.h"
#include "runner/Run_AssetTags.h"

namespace {

// The largest asset index a tag key holds (its low 24 bits).
constexpr int32_t TAGFN_KEY_INDEX_MAX = 0xFFFFFF;
// What an index or asset type that no int32 holds (NaN, 2^32 + 1) reads as:
// no asset (as a name no asset has) and no type (neither objects nor -1,
// every type). Read as other numbers are, NaN named object 0.
constexpr int32_t TAGFN_NO_ASSET = -1;
constexpr int32_t TAGFN_NO_KIND = INT32_MIN;

// False (after a line) for an asset index or type that the tag key cannot
// hold: the key would name another asset. A negative index (no such asset)
// goes on to the tag manager, which answers none.
bool TagFn_KeyHolds(const char* name, int32_t index, int32_t kind)
{
    if (index < 0 || (index <= TAGFN_KEY_INDEX_MAX && kind >= 0 && kind < ASSET_KIND_COUNT)) return true;
    ErrorConsole_Output("%s() - asset %d of type %d is out of range\n", name, index, kind);
    return false;
}

// The asset of argument 0, given by name, by a number and the asset-type
// argument at `typeArg`, or by a reference. False (after the report) when
// the asset type is needed and missing.
bool TagFn_ReadAsset(RValue* args, int32_t argc, int32_t typeArg, const char* name, int32_t& index, int32_t& kind)
{
    RValue* v = &args[0];
    if (KindOf(v) == VALUE_STRING) {
        index = Asset_FindByName(RValue_GetText(v), &kind);
        return true;
    }
    if (argc <= typeArg) {
        // A reference carries its own kind; anything else needs the argument.
        const uint32_t type = static_cast<uint32_t>(static_cast<uint64_t>(v->v64) >> 32);
        if (KindOf(v) == VALUE_REF && type >= 0x1000000u && type < 0x1000000u + ASSET_KIND_COUNT) {
            index = static_cast<int32_t>(v->v32);
            kind = static_cast<int32_t>(type - 0x1000000u);
            return TagFn_KeyHolds(name, index, kind);
        }
        Error_Report("%s() - asset type argument is required", name);
        return false;
    }
    index = ZBGetIdHeld(args, 0, TAGFN_NO_ASSET);
    kind = ZBGetIdHeld(args, typeArg, TAGFN_NO_KIND);
    return TagFn_KeyHolds(name, index, kind);
}

// A tag list argument, its texts copied: a later argument's conversion runs
// game code (a struct's valueOf) that may change or free the array the texts
// were read from.
struct TagFn_List {
    std::vector<std::string> texts;
    std::vector<const char*> names;
};

bool TagFn_ReadList(RValue* args, int32_t arg, const char* name, TagFn_List& list)
{
    std::vector<const char*> read;
    if (!Resource_GetStringList(args, arg, name, read)) return false;
    // A string without text names no tag, as an empty one.
    list.texts.clear();
    for (const char* text : read) list.texts.emplace_back(text ? text : "");
    list.names.clear();
    for (const std::string& text : list.texts) list.names.push_back(text.c_str());
    return true;
}

bool TagFn_CountIs(int32_t argc, int32_t least, int32_t most, const char* name)
{
    if (argc >= least && argc <= most) return true;
    Error_Report("%s() - wrong number of arguments", name);
    return false;
}

RefArray* TagFn_NewArray(RValue& result, int32_t length)
{
    RValue_Release(&result);
    RefArray* a = RValue_InitArray(&result);
    Array_Resize(a, length);
    return a;
}

// The shared body of the built-ins that take an asset and a tag list; the
// list reader's lines name `listName` (both tag tests share one name there).
template <typename Op>
void TagFn_AssetAndList(RValue& result, int32_t argc, RValue* args, const char* name, Op op,
                        const char* listName = nullptr)
{
    RValue_SetReal(&result, 0);
    if (!TagFn_CountIs(argc, 2, 3, name)) return;
    int32_t index = -1, kind = -1;
    if (!TagFn_ReadAsset(args, argc, 2, name, index, kind)) return;
    TagFn_List tags;
    if (!TagFn_ReadList(args, 1, listName ? listName : name, tags)) return;
    RValue_SetReal(&result, op(index, kind, tags.names) ? 1 : 0);
}

void F_AssetAddTags(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    TagFn_AssetAndList(result, argc, args, "asset_add_tags", Tags_Add);
}

void F_AssetRemoveTags(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    TagFn_AssetAndList(result, argc, args, "asset_remove_tags", Tags_Remove);
}

void F_AssetHasTags(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    TagFn_AssetAndList(result, argc, args, "asset_has_tag",
                       [](int32_t i, int32_t k, std::vector<const char*> t) { return Tags_Has(i, k, t, true); });
}

void F_AssetHasAnyTag(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    TagFn_AssetAndList(
        result, argc, args, "asset_has_any_tag",
        [](int32_t i, int32_t k, std::vector<const char*> t) { return Tags_Has(i, k, t, false); }, "asset_has_tag");
}

void F_AssetClearTags(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_SetReal(&result, 0);
    if (!TagFn_CountIs(argc, 1, 2, "asset_clear_tags")) return;
    int32_t index = -1, kind = -1;
    if (!TagFn_ReadAsset(args, argc, 1, "asset_clear_tags", index, kind)) return;
    RValue_SetReal(&result, Tags_ClearAsset(index, kind) ? 1 : 0);
}

void F_AssetGetTags(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    TagFn_NewArray(result, 0);
    if (!TagFn_CountIs(argc, 1, 2, "asset_get_tags")) return;
    int32_t index = -1, kind = -1;
    if (!TagFn_ReadAsset(args, argc, 1, "asset_get_tags", index, kind)) return;
    const std::vector<const char*>* tags = Tags_Get(index, kind);
    if (tags == nullptr) return;
    RefArray* a = TagFn_NewArray(result, static_cast<int32_t>(tags->size()));
    for (size_t i = 0; i < tags->size(); ++i) RValue_SetString(Array_ItemPtr(a, static_cast<int32_t>(i)), (*tags)[i]);
}

void F_TagGetAssets(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    TagFn_NewArray(result, 0);
    if (!TagFn_CountIs(argc, 1, 1, "tag_get_assets")) return;
    TagFn_List tags;
    if (!TagFn_ReadList(args, 0, "tag_get_assets", tags)) return;
    const std::vector<const char*> names = Tags_GetAssets(tags.names);
    RefArray* a = TagFn_NewArray(result, static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) RValue_SetString(Array_ItemPtr(a, static_cast<int32_t>(i)), names[i]);
}

void F_TagGetAssetIds(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    TagFn_NewArray(result, 0);
    if (!TagFn_CountIs(argc, 2, 2, "tag_get_asset_ids")) return;
    TagFn_List tags;
    if (!TagFn_ReadList(args, 0, "tag_get_asset_ids", tags)) return;
    const int32_t kind = ZBGetIdHeld(args, 1, TAGFN_NO_KIND);
    const auto ids = Tags_GetAssetIds(tags.names, kind);
    RefArray* a = TagFn_NewArray(result, static_cast<int32_t>(ids.size()));
    // With kind -1 each reference takes its own asset's kind.
    for (size_t i = 0; i < ids.size(); ++i)
        RValue_InitRef(Array_ItemPtr(a, static_cast<int32_t>(i)), 0x1000000u + static_cast<uint32_t>(ids[i].first),
                       ids[i].second);
}

// Each body checks its own count: too few arguments still give its starting
// result (0 or an empty array) after the report.
const BuiltinFunctionRow kTagFunctions[] = {
    {"tag_get_asset_ids", F_TagGetAssetIds, 2, true},  {"tag_get_assets", F_TagGetAssets, 1, true},
    {"asset_get_tags", F_AssetGetTags, 1, true},       {"asset_add_tags", F_AssetAddTags, 2, true},
    {"asset_remove_tags", F_AssetRemoveTags, 2, true}, {"asset_has_tags", F_AssetHasTags, 2, true},
    {"asset_has_any_tag", F_AssetHasAnyTag, 2, true},  {"asset_clear_tags", F_AssetClearTags, 1, true},
};

}  // namespace

void Tags_RegisterBuiltins()
{
    Function_Attach(kTagFunctions);
    Asset_SetForgetTags([](int32_t index, int32_t kind) { Tags_ClearAsset(index, kind); });
    Asset_SetCloseTagGap(Tags_CloseGap);
}
