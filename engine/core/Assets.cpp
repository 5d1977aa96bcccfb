/*
 * Keeps one pair of lookup functions per asset kind and answers questions about assets of any kind
 * through them: name to index, index to name, name to reference value. The asset tables fill the
 * pairs by registering; until a kind's pair is set, searches pass over it and its names come back
 * null. Deletion runs through a shared body that checks, removes and reports 1 or 0, after which
 * the tag hooks, two further function pointers set from outside, drop or shift the asset's tags. A
 * separate helper turns a string or array argument into a list of texts.
 */
#include "core/Assets.h"

#include "core/Array.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "data/Header.h"
#include "platform/Console.h"

namespace {

// Indexed by AssetKind. The slot for ASSET_TILESET (9) stays empty, because registration and name
// lookup both turn kind 9 into ASSET_BACKGROUND (4) before they index.
AssetKindLookup s_assetKinds[ASSET_KIND_COUNT];

// The order in which a name is looked up.
constexpr AssetKind kAssetSearchOrder[] = {
    ASSET_OBJECT, ASSET_SPRITE, ASSET_SOUND,  ASSET_BACKGROUND, ASSET_PATH,      ASSET_FONT,           ASSET_TIMELINE,
    ASSET_SCRIPT, ASSET_ROOM,   ASSET_SHADER, ASSET_SEQUENCE,   ASSET_ANIMCURVE, ASSET_PARTICLE_SYSTEM};

}  // namespace

void Asset_RegisterKind(AssetKind kind, AssetKindLookup lookup)
{
    if (kind == ASSET_TILESET) kind = ASSET_BACKGROUND;
    // A kind outside 0 to 13 is dropped without a report. Registering a kind again replaces both
    // of its functions, so a null member in the new pair removes the earlier one.
    if (kind >= 0 && kind < ASSET_KIND_COUNT) s_assetKinds[kind] = lookup;
}

void Asset_ClearKinds()
{
    for (AssetKindLookup& k : s_assetKinds) k = AssetKindLookup();
}

// Asks the tables one after another and stops at the first hit, so the cost grows with the number
// of kinds, not only with the size of a table. A background found in version-2 data is reported as
// kind 9 although it was found through slot 4; Asset_GetName accepts either number.
int32_t Asset_FindByName(const char* name, int32_t* outKind)
{
    *outKind = -1;
    if (name == nullptr || *name == '\0') return -1;
    for (AssetKind kind : kAssetSearchOrder) {
        const AssetKindLookup& k = s_assetKinds[kind];
        if (k.find == nullptr) continue;
        int32_t index = k.find(name);
        // Index 0 is a valid asset; only a negative answer moves the search on to the next kind.
        if (index < 0) continue;
        *outKind = (kind == ASSET_BACKGROUND && g_GameHeader.version2) ? ASSET_TILESET : kind;
        return index;
    }
    return -1;
}

const char* Asset_GetName(int32_t index, int32_t kind)
{
    if (kind == ASSET_TILESET) kind = ASSET_BACKGROUND;
    if (kind < 0 || kind >= ASSET_KIND_COUNT || s_assetKinds[kind].getName == nullptr) return nullptr;
    return s_assetKinds[kind].getName(index);
}

bool Asset_GetIndexRef(const char* name, RValue* result)
{
    RValue_Release(result);
    // The number -1 is written before the search, so the early return already leaves the right
    // result for a name that is not found.
    RValue_InitReal(result, -1);
    int32_t kind = -1;
    int32_t index = Asset_FindByName(name, &kind);
    if (index < 0) return false;
    // The kind travels in the low part of the reference type: a tile set at index 3 in version-2
    // data becomes type 0x1000009 with index 3.
    RValue_InitRef(result, 0x1000000u + static_cast<uint32_t>(kind), index);
    return true;
}

namespace {
void (*s_forgetTags)(int32_t index, int32_t kind) = nullptr;
void (*s_closeTagGap)(int32_t index, int32_t kind) = nullptr;
}

void Asset_SetForgetTags(void (*forget)(int32_t index, int32_t kind)) { s_forgetTags = forget; }

void Asset_ForgetTags(int32_t index, AssetKind kind)
{
    if (s_forgetTags && index >= 0) s_forgetTags(index, kind);
}

void Asset_SetCloseTagGap(void (*close)(int32_t index, int32_t kind)) { s_closeTagGap = close; }

void Asset_CloseTagGap(int32_t index, AssetKind kind)
{
    // Forgetting has to come first. When asset 4 is deleted, asset 5 takes its place; clearing the
    // tags of slot 4 after the move would wipe those of the asset that moved in.
    Asset_ForgetTags(index, kind);
    if (s_closeTagGap && index >= 0) s_closeTagGap(index, kind);
}

namespace {

// The result is 0 from the start and becomes 1 only when remove succeeds, so a missing asset and a
// refused delete both leave 0, but only the missing one is reported. The returned bool lets the
// caller act on a delete that really happened.
bool DeleteAsset(RValue& result, int32_t index, bool (*exists)(int32_t), bool (*remove)(int32_t), const char* missing)
{
    RValue_SetReal(&result, 0);
    if (!exists(index)) {
        // The message goes through "%s", so a percent sign inside it is printed and not read as a
        // format.
        Error_Report("%s", missing);
        return false;
    }
    const bool deleted = remove(index);
    RValue_SetReal(&result, deleted ? 1 : 0);
    return deleted;
}

}  // namespace

void Asset_DeleteBuiltin(RValue& result, int32_t index, bool (*exists)(int32_t), bool (*remove)(int32_t),
                         const char* missing)
{
    DeleteAsset(result, index, exists, remove, missing);
}

void Asset_DeleteBuiltin(RValue& result, int32_t index, AssetKind kind, bool (*exists)(int32_t),
                         bool (*remove)(int32_t), const char* missing)
{
    // Tags are dropped only after a successful delete; an asset that remove refused keeps them.
    if (DeleteAsset(result, index, exists, remove, missing)) Asset_ForgetTags(index, kind);
}

// True does not promise a filled list: an array holding only numbers gives true with no entries.
// The argument position is not checked here, so the caller must pass an index that exists in args.
// Messages count arguments from 1, so arg 0 is reported as parameter 1.
bool Resource_GetStringList(RValue* args, int32_t arg, const char* builtinName, std::vector<const char*>& out)
{
    out.clear();
    RValue* v = &args[arg];
    switch (KindOf(v)) {
    case VALUE_STRING: out.push_back(RValue_GetText(v)); return true;
    case VALUE_ARRAY: {
        RefArray* a = v->pRefArray;
        // Null storage is accepted only together with a length of 0 or less, which the next check
        // answers with false and no message.
        if (a == nullptr || (a->items == nullptr && a->length > 0)) {
            ErrorConsole_Output("%s: array parameter %d invalid\n", builtinName, arg + 1);
            return false;
        }
        if (a->length <= 0) return false;
        for (int32_t i = 0; i < a->length; ++i)
            if (KindOf(&a->items[i]) == VALUE_STRING) out.push_back(RValue_GetText(&a->items[i]));
        return true;
    }
    default:
        ErrorConsole_Output("%s: parameter %d should be string or array of strings\n", builtinName, arg + 1);
        return false;
    }
}
