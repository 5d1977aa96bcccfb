// The asset kinds shared by asset references (reference type 0x1000000 plus
// the kind), the lookup of any asset by name and the name of an asset by
// index and kind. Each asset table registers its two lookups here when its
// module registers; a kind whose table is not registered answers none.
#pragma once

#include <cstdint>
#include <vector>

struct RValue;

enum AssetKind : int32_t {
    ASSET_OBJECT = 0,
    ASSET_SPRITE = 1,
    ASSET_SOUND = 2,
    ASSET_ROOM = 3,
    ASSET_BACKGROUND = 4,  // in data that is not version-2 data
    ASSET_PATH = 5,
    ASSET_SCRIPT = 6,  // the index is the script id (script index + 100000)
    ASSET_FONT = 7,
    ASSET_TIMELINE = 8,
    ASSET_TILESET = 9,  // a background asset in version-2 data
    ASSET_SHADER = 10,
    ASSET_SEQUENCE = 11,
    ASSET_ANIMCURVE = 12,
    ASSET_PARTICLE_SYSTEM = 13,
    ASSET_KIND_COUNT
};

struct AssetKindLookup {
    // The index of the asset with exactly that name, else -1. Expected to be
    // hashed: scripts look names up every step.
    int32_t (*find)(const char* name) = nullptr;
    // The asset's name, or null when the index holds no asset of the kind.
    const char* (*getName)(int32_t index) = nullptr;
};

// Tile sets are registered as backgrounds (kind 4).
void Asset_RegisterKind(AssetKind kind, AssetKindLookup lookup);
void Asset_ClearKinds();

// The index of the asset with exactly that name and its kind (both -1 when
// none). Kinds are asked in the order object, sprite, sound, background,
// path, font, timeline, script, room, shader, sequence, animation curve,
// particle system: a name used twice resolves to the earlier kind.
int32_t Asset_FindByName(const char* name, int32_t* outKind);
// Null for an unknown kind or an index without an asset of that kind.
const char* Asset_GetName(int32_t index, int32_t kind);
// The result becomes a reference to the named asset, else the number -1;
// whether the name was found.
bool Asset_GetIndexRef(const char* name, RValue* result);

// The tags of the asset in a slot are forgotten: a script-made asset that is
// destroyed takes its tags with it, and one made in a freed slot starts
// without those of the asset before it. The tag store sets the function;
// without it nothing is kept to forget.
void Asset_SetForgetTags(void (*forget)(int32_t index, int32_t kind));
void Asset_ForgetTags(int32_t index, AssetKind kind);
// A table that closes the gap a deleted asset leaves (every later asset of
// the kind moves down one place) moves their tags with them, after the
// deleted one's are forgotten. The tag store sets the function.
void Asset_SetCloseTagGap(void (*close)(int32_t index, int32_t kind));
void Asset_CloseTagGap(int32_t index, AssetKind kind);

// The body of the *_delete built-ins: the number 1 or 0 for whether remove
// deleted the asset (whose tags it takes with it); without an asset, the
// report `missing` and 0. Without a kind, for a table whose delete moves the
// tags itself (one that closes the gap).
void Asset_DeleteBuiltin(RValue& result, int32_t index, AssetKind kind, bool (*exists)(int32_t),
                         bool (*remove)(int32_t), const char* missing);
void Asset_DeleteBuiltin(RValue& result, int32_t index, bool (*exists)(int32_t), bool (*remove)(int32_t),
                         const char* missing);

// Reads argument `arg`, a string or an array of strings, into a list of the
// texts (owned by the values; valid while the arguments are). An array's
// elements of other kinds are skipped. False, with no list, for an array of
// length 0, and (after a line on the error console naming the built-in) for
// an array without storage or a value of another kind.
bool Resource_GetStringList(RValue* args, int32_t arg, const char* builtinName, std::vector<const char*>& out);
