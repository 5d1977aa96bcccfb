/*
 * Ties the asset tables to the asset registry and to the game's built-in functions.
 * Resource_RegisterBuiltins gives the registry a pair of lookups for each kind registered here,
 * name to index and index to name, then attaches this file's rows and has the other asset families
 * register theirs. asset_get_index and asset_get_type search by name through that registry, so
 * they depend on the pairs being registered first.
 */
#include "runner/Function_Asset.h"

#include "animation/TimeLine.h"
#include "audio/Audio_Interface.h"
#include "audio/Audio_Sound.h"
#include "core/Assets.h"
#include "core/Code_Function.h"
#include "core/Function_Script.h"
#include "core/RValue.h"
#include "core/Script.h"
#include "core/TextureDebug.h"
#include "objects/Function_ObjectAssets.h"
#include "objects/Function_PathAssets.h"
#include "objects/Object_Class.h"
#include "objects/Path.h"
#include "particles/Particle_Data.h"
#include "rooms/Background.h"
#include "runner/Function_AssetTags.h"
#include "runner/Function_Room.h"
#include "runner/Run_RoomTable.h"
#include "sprites/Function_SpriteAsset.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Table.h"

namespace {

// Returns null when no object type has this index. Most of the name lookups below keep the same
// rule by testing that the index exists before they ask the table for its name.
const char* Resource_ObjectName(int32_t index)
{
    CObjectType* t = Object_FindByIndex(index);
    return t ? t->m_name : nullptr;
}
const char* Resource_RoomName(int32_t index) { return Room_Exists(index) ? Room_GetName(index) : nullptr; }
const char* Resource_SpriteName(int32_t index) { return Sprite_Exists(index) ? Sprite_GetName(index) : nullptr; }
// No existence test here: the answer for an unknown index is whatever Audio_SoundName gives.
const char* Resource_SoundName(int32_t index) { return Audio_SoundName(index); }
const char* Resource_BackgroundName(int32_t index)
{
    return Background_Exists(index) ? Background_GetName(index) : nullptr;
}
const char* Resource_PathName(int32_t index) { return Path_Exists(index) ? Path_GetName(index) : nullptr; }
const char* Resource_ScriptName(int32_t id) { return Script_Exists(id) ? Script_GetName(id) : nullptr; }
const char* Resource_FontName(int32_t index) { return Font_Exists(index) ? Font_GetName(index) : nullptr; }
const char* Resource_TimeLineName(int32_t index) { return TimeLine_Exists(index) ? TimeLine_GetName(index) : nullptr; }

// Particle system assets by exact name, the first index first.
int32_t Resource_ParticleSystemFind(const char* name)
{
    for (int32_t i = 0; i < ParticleSystemAsset_Count(); ++i) {
        const CParticleSystemAsset* a = ParticleSystemAsset_Get(i);
        // Empty slots and assets without a name are passed over, so a search cannot match them. If
        // indices 2 and 5 share a name, 2 is returned.
        if (a != nullptr && a->hasName && a->name == name) return i;
    }
    return -1;
}
const char* Resource_ParticleSystemName(int32_t index)
{
    const CParticleSystemAsset* a = ParticleSystemAsset_Get(index);
    return a ? a->name.c_str() : nullptr;
}

void F_AssetGetIndex(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Asset_GetIndexRef(ZBGetString(args, 0), &result);
}

void F_AssetGetType(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    // The index found is dropped and only the kind is returned. It starts at -1, which stays the
    // answer if the lookup writes no kind.
    int32_t kind = -1;
    Asset_FindByName(ZBGetString(args, 0), &kind);
    RValue_SetReal(&result, kind);
}

void F_TextureDebugMessages(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    g_TextureDebugLevel = ZBGetInt32(args, 0);
    // The result is -1 whatever level was set; the previous level is not returned.
    RValue_SetReal(&result, -1);
}

// Cache sizes and the texture-page entry are not kept apart here: the rows
// answer 0.
void F_ResourceStubZero(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(&result, 0); }

// Each row gives the name game code calls, the body and the argument count. The stub reads none of
// its arguments, so one body can serve rows of two and of three.
const BuiltinFunctionRow kResourceFunctions[] = {
    {"sprite_set_cache_size", F_ResourceStubZero, 2},
    {"sprite_set_cache_size_ext", F_ResourceStubZero, 3},
    {"font_set_cache_size", F_ResourceStubZero, 2},
    {"sprite_get_tpe", F_ResourceStubZero, 2},
    {"texture_debug_messages", F_TextureDebugMessages, 1},
    {"asset_get_index", F_AssetGetIndex, 1},
    {"asset_get_type", F_AssetGetType, 1},
};

}  // namespace

void Resource_RegisterBuiltins()
{
    // The constant and both lookups must belong to the same table. The pairs share one shape, so a
    // mismatch would still compile and would resolve names of one kind to indices of another.
    Asset_RegisterKind(ASSET_OBJECT, {Object_FindByName, Resource_ObjectName});
    Asset_RegisterKind(ASSET_ROOM, {Room_Find, Resource_RoomName});
    Asset_RegisterKind(ASSET_SPRITE, {Sprite_Find, Resource_SpriteName});
    Asset_RegisterKind(ASSET_SOUND, {Audio_FindByName, Resource_SoundName});
    Asset_RegisterKind(ASSET_BACKGROUND, {Background_Find, Resource_BackgroundName});
    Asset_RegisterKind(ASSET_PATH, {Path_FindByName, Resource_PathName});
    Asset_RegisterKind(ASSET_SCRIPT, {Script_FindWithPrefix, Resource_ScriptName});
    Asset_RegisterKind(ASSET_FONT, {Font_Find, Resource_FontName});
    Asset_RegisterKind(ASSET_TIMELINE, {TimeLine_FindByName, Resource_TimeLineName});
    Asset_RegisterKind(ASSET_PARTICLE_SYSTEM, {Resource_ParticleSystemFind, Resource_ParticleSystemName});
    Function_Attach(kResourceFunctions);
    SpriteAssets_RegisterBuiltins();
    Script_RegisterBuiltins();
    ObjectAssets_RegisterBuiltins();
    PathAssets_RegisterBuiltins();
    RoomAssets_RegisterBuiltins();
    Tags_RegisterBuiltins();
}
