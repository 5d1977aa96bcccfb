// The texture residency and texture-group built-ins: whether pages are on the
// GPU, fetching and flushing them, loading and unloading groups, and what a
// group lists.
#include "render/Function_TextureGroup.h"

#include <cstdio>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "objects/Event_Steps.h"
#include "platform/Console.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureStages.h"
#include "render/Graphics_TextureTable.h"
#include "render/Texture_GroupStatus.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"

namespace {

// Gives each built-in below the same signature, so the bodies use result, argc and args without
// declaring them. The two instance parameters are unnamed because no body here needs the calling
// instances.
#define TEXGROUP_BUILTIN(name) void name(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

// Tells the two meanings of argument 0 apart: a string is a group name, anything else is read as
// an id. It reads args[0] unchecked, so a built-in whose row has no fixed count must test argc
// first.
bool TexGroupFn_IsName(RValue* args) { return KindOf(&args[0]) == VALUE_STRING; }

// A texture id or sprite index argument; a number that no int32 holds (2^32
// and past it, NaN, an infinity) names none (-1), not the one of its low word.
int32_t TexGroupFn_Id(RValue* args, int32_t i) { return ZBGetIdHeld(args, i, -1); }

// The group named by argument 0, with a not-found line from the built-in.
TextureGroup* TexGroupFn_Group(RValue* args, const char* builtin, int32_t* index)
{
    const char* name = ZBGetString(args, 0);
    // index may be null when the caller wants only the group. The status and load manager calls
    // take the index, not the pointer, so their callers pass one.
    TextureGroup* g = TextureGroup_FindByName(name, index);
    if (g == nullptr) ErrorConsole_Output("%s(): Texture group %s not found\n", builtin, name);
    return g;
}

// A borrowed entry never counts as ready, so a group that lists one is never ready as a whole.
bool TexGroupFn_Ready(int32_t id)
{
    const CTexture* t = GR_Texture_GetLoaded(id);
    return t && !t->borrowed && t->texture && (t->texture->flags & kGR_TextureResident) != 0;
}

void TexGroupFn_Prefetch(int32_t id)
{
    const CTexture* t = GR_Texture_Get(id);
    if (t == nullptr || t->borrowed) return;
    if (t->texture) GR_Texture_Prefetch(t->texture);
    // The status belongs to the group the page is in, so fetching a single page by id also keeps
    // its group up to date.
    TextureGroup_UpdateStatus(t->group);
}

// A texture kept on flush is left alone, as draw_texture_flush leaves it:
// dropping a surface's GPU copy would wipe what was drawn on it.
void TexGroupFn_Flush(int32_t id)
{
    const CTexture* t = GR_Texture_GetLoaded(id);
    if (t && !t->borrowed && t->texture && !(t->texture->flags & kGR_TextureKeptOnFlush)) GR_Texture_Flush(t->texture);
}

TEXGROUP_BUILTIN(F_TextureIsReady)
{
    // Set first so that every early return below answers "not ready", including an unknown group
    // name.
    RValue_SetReal(&result, 0);
    if (!TexGroupFn_IsName(args)) {
        RValue_SetReal(&result, TexGroupFn_Ready(TexGroupFn_Id(args, 0)) ? 1 : 0);
        return;
    }
    const TextureGroup* g = TexGroupFn_Group(args, "texture_is_ready", nullptr);
    if (g == nullptr) return;
    // The first page that is not ready decides: with three pages and the second not resident, the
    // third is not looked at. A group without textures falls through and answers 1.
    for (int32_t id : g->textures)
        if (!TexGroupFn_Ready(id)) return;
    RValue_SetReal(&result, 1);
}

TEXGROUP_BUILTIN(F_TexturePrefetch)
{
    // Stays -1 on success too; a script learns of an unknown group only from the console line.
    RValue_SetReal(&result, -1);
    if (!TexGroupFn_IsName(args)) {
        TexGroupFn_Prefetch(TexGroupFn_Id(args, 0));
        return;
    }
    int32_t index = -1;
    const TextureGroup* g = TexGroupFn_Group(args, "texture_prefetch", &index);
    if (g == nullptr) return;
    for (int32_t id : g->textures) TexGroupFn_Prefetch(id);
    // Needed besides the update made for each page: an empty list, or one whose entries were all
    // skipped, would otherwise leave this group's status untouched.
    TextureGroup_UpdateStatus(index);
}

TEXGROUP_BUILTIN(F_TextureFlush)
{
    RValue_SetReal(&result, -1);
    if (!TexGroupFn_IsName(args)) {
        const int32_t id = TexGroupFn_Id(args, 0);
        // Queued work is dealt with before the GPU copy, as in the group branch below; a request
        // still waiting could otherwise undo the flush.
        g_TextureLoadManager.CancelPending(id, true);
        TexGroupFn_Flush(id);
        return;
    }
    int32_t index = -1;
    const TextureGroup* g = TexGroupFn_Group(args, "texture_flush", &index);
    if (g == nullptr) return;
    g_TextureLoadManager.FlushQueued(index, true);
    for (int32_t id : g->textures) TexGroupFn_Flush(id);
}

// The group lists as new arrays of numbers; an unknown name gives an empty array.
void TexGroupFn_List(RValue& result, int32_t argc, RValue* args, const char* builtin,
                     const std::vector<int32_t> TextureGroup::*list)
{
    RValue_SetReal(&result, -1);
    if (argc != 1) {
        Error_Report("%s() - needs the name of the texture group", builtin);
        return;
    }
    // Looked up directly rather than through TexGroupFn_Group, so an unknown name prints nothing.
    const TextureGroup* g = TextureGroup_FindByName(ZBGetString(args, 0), nullptr);
    // Made before the group is tested, so -1 is left only for a wrong argument count.
    RValue_InitArray(&result);
    if (g == nullptr) return;
    // The member pointer picks which list of the group is read, which lets four built-ins share
    // this body. Ids 4 and 9 come out as elements 0 and 1, in list order.
    const std::vector<int32_t>& values = g->*list;
    for (size_t i = 0; i < values.size(); ++i) {
        RValue v;
        RValue_InitReal(&v, values[i]);
        Array_SetValueDirect(&result, &v, nullptr, int32_t(i));
    }
}

TEXGROUP_BUILTIN(F_TextureGroupGetTextures)
{
    TexGroupFn_List(result, argc, args, "texturegroup_get_textures", &TextureGroup::textures);
}
TEXGROUP_BUILTIN(F_TextureGroupGetSprites)
{
    TexGroupFn_List(result, argc, args, "texturegroup_get_sprites", &TextureGroup::sprites);
}
TEXGROUP_BUILTIN(F_TextureGroupGetFonts) { TexGroupFn_List(result, argc, args, "texturegroup_get_fonts", &TextureGroup::fonts); }
TEXGROUP_BUILTIN(F_TextureGroupGetTilesets)
{
    TexGroupFn_List(result, argc, args, "texturegroup_get_tilesets", &TextureGroup::tilesets);
}

TEXGROUP_BUILTIN(F_TextureGroupLoad)
{
    RValue_SetReal(&result, -1);
    // A missing or non-string argument gives -1 without a message; ids are not accepted here.
    if (argc < 1 || !TexGroupFn_IsName(args)) return;
    int32_t index = -1;
    if (TexGroupFn_Group(args, "texturegroup_load", &index) == nullptr) return;
    // Leaving out the second argument means true.
    const bool fetch = argc < 2 || ZBGetBool(args, 1);
    const bool ok = g_TextureLoadManager.LoadGroup(index, fetch, g_TextureLoadManager.m_asynchronous);
    // Success is 0 and failure -1, so the result must not be tested as a boolean.
    RValue_SetReal(&result, ok ? 0 : -1);
}

TEXGROUP_BUILTIN(F_TextureGroupUnload)
{
    RValue_SetReal(&result, -1);
    if (argc < 1 || !TexGroupFn_IsName(args)) return;
    int32_t index = -1;
    if (TexGroupFn_Group(args, "texturegroup_unload", &index) == nullptr) return;
    RValue_SetReal(&result, g_TextureLoadManager.UnloadGroup(index) ? 0 : -1);
}

TEXGROUP_BUILTIN(F_TextureGroupGetStatus)
{
    RValue_SetReal(&result, -1);
    if (argc < 1 || !TexGroupFn_IsName(args)) return;
    int32_t index = -1;
    const TextureGroup* g = TexGroupFn_Group(args, "texturegroup_get_status", &index);
    if (g == nullptr) return;
    const int32_t status = TextureGroup_GetStatus(index);
    // -1 is also the answer for an unknown group, so only the console line tells the two cases
    // apart.
    if (status == -1) {
        ErrorConsole_Output("texturegroup_get_status(): Status of texture group %s cannot be determined\n", g->name);
        return;
    }
    RValue_SetReal(&result, status);
}

TEXGROUP_BUILTIN(F_TextureGroupSetMode)
{
    RValue_SetReal(&result, -1);
    // Each argument is optional, and one left out keeps its current setting. The result is -1 in
    // every case.
    TextureLoadManager& m = g_TextureLoadManager;
    // The sense is inverted: passing true turns m_automatic off.
    if (argc >= 1) m.m_automatic = !ZBGetBool(args, 0);
    if (argc >= 2) {
        m.m_debug = ZBGetBool(args, 1);
        // The hook may be unset; the debug flag is stored either way.
        if (g_pTextureGroupDebugWindow) g_pTextureGroupDebugWindow(m.m_debug);
    }
    if (argc >= 3) {
        int32_t sprite = TexGroupFn_Id(args, 2);
        // With no exists hook set, no sprite can be confirmed, so any number given falls back to
        // -1.
        if (!(g_TextureSpriteHooks.exists && g_TextureSpriteHooks.exists(sprite))) {
            ErrorConsole_Output("texturegroup_mode: Specified sprite %d does not exist, switching back to default\n", sprite);
            sprite = -1;
        }
        m.m_fallbackSprite = sprite;
    }
}

// Rows with -1 leave the argument count to the function: the list getters report a wrong count,
// load returns -1 without a name, and set_mode takes what it is given.
const BuiltinFunctionRow kTextureGroupFunctions[] = {
    {"texture_is_ready", F_TextureIsReady, 1},
    {"texture_prefetch", F_TexturePrefetch, 1},
    {"texture_flush", F_TextureFlush, 1},
    {"texturegroup_get_textures", F_TextureGroupGetTextures, -1},
    {"texturegroup_get_sprites", F_TextureGroupGetSprites, -1},
    {"texturegroup_get_fonts", F_TextureGroupGetFonts, -1},
    {"texturegroup_get_tilesets", F_TextureGroupGetTilesets, -1},
    {"texturegroup_load", F_TextureGroupLoad, -1},
    {"texturegroup_unload", F_TextureGroupUnload, 1},
    {"texturegroup_get_status", F_TextureGroupGetStatus, 1},
    {"texturegroup_set_mode", F_TextureGroupSetMode, -1},
};

#undef TEXGROUP_BUILTIN

}  // namespace

void TextureGroup_RegisterBuiltins()
{
    // Comes before the rows are attached, so no script call can reach the load manager before its
    // mutex is made.
    g_TextureLoadManager.CreateMutex();
    Function_Attach(kTextureGroupFunctions);
}
