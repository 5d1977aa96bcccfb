// The sprite, texture and tile-set information built-ins: a sprite described
// as a struct, the texture coordinates of frames, entries and tile sets, the
// handles of their texture-page entries, texture sizes, preloading and the
// global texture scale, and the name and description of a tile set.
#include "sprites/Function_TextureInfo.h"

#include <cmath>
#include <cstdio>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/Struct.h"
#include "core/VM_Trunc.h"
#include "core/ZBObjectBase.h"
#include "objects/Instance.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureHandle.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "rooms/Background.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_NineSlice.h"
#include "sprites/Sprite_Skeleton.h"

void (*g_pSpriteSequenceInfo)(int32_t sprite, RValue* messages, RValue* frameInfo) = nullptr;

namespace {

#define TEXINFO_BUILTIN(name) void name(RValue& result, CInstance* self, CInstance*, int32_t argc, RValue* args)

void TexInfo_SetArray(RValue& result, const double* values, int32_t count)
{
    RValue_InitArray(&result);
    for (int32_t i = 0; i < count; ++i) {
        RValue v;
        RValue_InitReal(&v, values[i]);
        Array_SetValueDirect(&result, &v, nullptr, i);
    }
}

// [left, top, right, bottom, x offset, y offset, x ratio, y ratio] of an entry;
// the default array when the entry or its texture is missing.
void TexInfo_UVs(RValue& result, const TPageEntry* e)
{
    double uv[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    const CTexture* t = e ? GR_Texture_Get(e->texturePage) : nullptr;
    if (t != nullptr) {
        const float rw = t->texelWidth, rh = t->texelHeight;
        uv[0] = float(e->sourceX) * rw;
        uv[1] = float(e->sourceY) * rh;
        uv[2] = float(e->sourceX + e->targetWidth) * rw;
        uv[3] = float(e->sourceY + e->targetHeight) * rh;
        uv[4] = e->targetX;
        uv[5] = e->targetY;
        uv[6] = e->boundingWidth != 0 ? double(e->sourceWidth) / e->boundingWidth : 1.0;
        uv[7] = e->boundingHeight != 0 ? double(e->sourceHeight) / e->boundingHeight : 1.0;
    }
    TexInfo_SetArray(result, uv, 8);
}

void TexInfo_SetHandle(RValue& result, TPageEntry* entry, int32_t textureId)
{
    const int64_t handle = entry ? TextureHandle_FromEntry(entry) : textureId;
    RValue_InitPtr(&result, reinterpret_cast<void*>(static_cast<intptr_t>(handle)));
}

// The texture id a handle names (-1 for none or a stray value), with its entry.
int32_t TexInfo_Resolve(RValue* args, int32_t i, TPageEntry** entry)
{
    int32_t id = -1;
    *entry = nullptr;
    switch (TextureHandle_Resolve(TextureHandle_Argument(args, i), &id, entry)) {
    case TEXTURE_HANDLE_ID: return id;
    case TEXTURE_HANDLE_ENTRY: return (*entry)->texturePage;
    default: return -1;
    }
}

int32_t TexInfo_SpriteIndex(RValue* args)
{
    return static_cast<int32_t>(ZBGetRefChecked(args, 0, REFTYPE_SPRITE, Sprite_Exists, false));
}

// The sprite at the index; null with the texture message.
CSprite* TexInfo_Sprite(int32_t index)
{
    CSprite* sprite = Sprite_Data(index);
    if (sprite == nullptr) Error_Report("Trying to get texture from non-existing sprite.");
    return sprite;
}

// The subimage: -1 (any negative) stands for the floor of self's frame. One
// past the 32-bit range is held at its end, as the sprite draws hold it, not
// the frame of its low word (2^32 - 1 is not -1).
int32_t TexInfo_Subimage(CInstance* self, RValue* args, int32_t i)
{
    const int32_t subimage = ZBGetInt32Held(args, i);
    if (subimage >= 0) return subimage;
    CInstance* inst = ZBObject_IsInstance(reinterpret_cast<ZBObjectBase*>(self)) ? self : nullptr;
    return inst ? VM_Trunc32(std::floor(inst->GetImageIndex())) : 0;
}

// Both arguments are read before the sprite is looked up: a struct's valueOf
// run by the reading may delete it.
TEXINFO_BUILTIN(F_SpriteGetUVs)
{
    const int32_t index = TexInfo_SpriteIndex(args);
    const int32_t subimage = TexInfo_Subimage(self, args, 1);
    CSprite* sprite = TexInfo_Sprite(index);
    if (sprite == nullptr) return;
    if (sprite->m_kind != SPRITE_KIND_BITMAP) {
        Error_Report("sprite_get_uvs: not supported for vector sprites");
        return;
    }
    const int32_t frame = sprite->WrapFrame(subimage);
    TexInfo_UVs(result, sprite->HasPageEntries() ? sprite->GetPageEntry(frame) : nullptr);
}

TEXINFO_BUILTIN(F_SpriteGetTexture)
{
    const int32_t index = TexInfo_SpriteIndex(args);
    const int32_t subimage = TexInfo_Subimage(self, args, 1);
    CSprite* sprite = TexInfo_Sprite(index);
    if (sprite == nullptr) return;
    if (sprite->m_kind == SPRITE_KIND_VECTOR || sprite->m_kind == SPRITE_KIND_SKELETON) {
        RValue_SetReal(&result, -1);
        Error_Report(sprite->m_kind == SPRITE_KIND_VECTOR ? "sprite_get_texture: not supported for vector sprites"
                                                          : "sprite_get_texture: not supported for skeleton based sprites");
        return;
    }
    const SpriteFrameTexture tpe = sprite->GetTPE(subimage);
    TexInfo_SetHandle(result, tpe.entry, tpe.textureId);
}

TEXINFO_BUILTIN(F_SpriteGetInfo)
{
    const auto index = static_cast<int32_t>(ZBGetRefChecked(args, 0, REFTYPE_SPRITE, Sprite_Exists, false));
    CSprite* sp = Sprite_Data(index);
    if (sp == nullptr) return;
    ZBObjectBase* s = RValue_SetNewStruct(&result);
    s->AddInt("width", sp->m_width, PROP_DEFAULT);
    s->AddInt("height", sp->m_height, PROP_DEFAULT);
    s->AddInt("xoffset", sp->m_xOrigin, PROP_DEFAULT);
    s->AddInt("yoffset", sp->m_yOrigin, PROP_DEFAULT);
    s->AddBool("transparent", sp->m_transparent, PROP_DEFAULT);
    s->AddBool("smooth", sp->m_smooth, PROP_DEFAULT);
    s->AddBool("preload", sp->m_preload, PROP_DEFAULT);
    s->AddInt("type", sp->m_kind, PROP_DEFAULT);
    s->AddReal("bbox_left", sp->m_bboxLeft, PROP_DEFAULT);
    s->AddReal("bbox_top", sp->m_bboxTop, PROP_DEFAULT);
    s->AddReal("bbox_right", sp->m_bboxRight, PROP_DEFAULT);
    s->AddReal("bbox_bottom", sp->m_bboxBottom, PROP_DEFAULT);
    s->AddString("name", sp->m_name ? sp->m_name : "", PROP_DEFAULT);
    s->AddInt("num_subimages", sp->m_frameCount, PROP_DEFAULT);
    const bool sequence = sp->m_sequenceOffset != 0;
    // The frame sequence's own speed, which it animates by (it keeps its copy).
    float speed = sp->m_playbackSpeed;
    int32_t speedType = sp->m_playbackSpeedType;
    if (sequence && g_pSpriteSequenceSpeed) g_pSpriteSequenceSpeed(sp->m_sequenceOffset, false, &speed, &speedType);
    s->AddReal("frame_speed", sequence ? speed : 1.0, PROP_DEFAULT);
    s->AddInt("frame_type", sequence ? speedType : -1, PROP_DEFAULT);
    s->AddBool("use_mask", sp->m_collisionKind == 1, PROP_DEFAULT);
    s->AddBool("rotated_bounds", sp->m_collisionKind == 2, PROP_DEFAULT);
    const int32_t masks = sp->m_masksBuilt ? int32_t(sp->m_builtMasks.size()) : sp->m_fileMaskCount;
    s->AddInt("num_masks", masks, PROP_DEFAULT);
    if (sp->m_kind == SPRITE_KIND_BITMAP) {
        // Filled element by element into a value that starts as 0: no frames leave it 0.
        RValue frames;
        RValue_InitReal(&frames, 0);
        for (int32_t f = 0; f < sp->m_frameCount; ++f) {
            const SpriteFrameTexture tpe = sp->GetTPE(f);
            TPageEntry none{};
            const TPageEntry* e = tpe.entry ? tpe.entry : &none;
            RValue frame;
            ZBObjectBase* fs = RValue_SetNewStruct(&frame);
            fs->AddInt("x", e->sourceX, PROP_DEFAULT);
            fs->AddInt("y", e->sourceY, PROP_DEFAULT);
            fs->AddInt("w", e->sourceWidth, PROP_DEFAULT);
            fs->AddInt("h", e->sourceHeight, PROP_DEFAULT);
            fs->AddInt("x_offset", e->targetX, PROP_DEFAULT);
            fs->AddInt("y_offset", e->targetY, PROP_DEFAULT);
            fs->AddInt("crop_width", e->targetWidth, PROP_DEFAULT);
            fs->AddInt("crop_height", e->targetHeight, PROP_DEFAULT);
            fs->AddInt("original_width", e->boundingWidth, PROP_DEFAULT);
            fs->AddInt("original_height", e->boundingHeight, PROP_DEFAULT);
            fs->AddInt("texture", tpe.entry ? e->texturePage : tpe.textureId, PROP_DEFAULT);
            Array_SetValue(&frames, &frame, nullptr, f);
            RValue_Release(&frame);
        }
        s->AddRValue("frames", &frames, PROP_DEFAULT);
        RValue_Release(&frames);
    }
    if (const CSkeletonSprite* skeleton = Sprite_GetSkeleton(sp)) SkeletonSprite_AddInfo(*skeleton, s);
    // The sprite's own nine-slice object, as sprite_get_nineslice gives it.
    RValue nineslice;
    RValue_InitUndefined(&nineslice);
    if (sp->m_nineSlice) NineSlice_SetResult(nineslice, sp->m_nineSlice);
    s->AddRValue("nineslice", &nineslice, PROP_DEFAULT);
    RValue_Release(&nineslice);
    RValue messages, frameInfo;
    RValue_InitUndefined(&messages);
    RValue_InitUndefined(&frameInfo);
    if (sequence && g_pSpriteSequenceInfo) g_pSpriteSequenceInfo(index, &messages, &frameInfo);
    s->AddRValue(sequence ? "messages" : "frame_info", sequence ? &messages : &frameInfo, PROP_DEFAULT);
    s->AddRValue(sequence ? "frame_info" : "messages", sequence ? &frameInfo : &messages, PROP_DEFAULT);
    RValue_Release(&messages);
    RValue_Release(&frameInfo);
}

TEXINFO_BUILTIN(F_TextureGetUVs)
{
    TPageEntry* entry = nullptr;
    TexInfo_Resolve(args, 0, &entry);
    TexInfo_UVs(result, entry);
}

TEXINFO_BUILTIN(F_TextureGetWidth)
{
    TPageEntry* entry = nullptr;
    RValue_SetReal(&result, GR_Texture_GetUVWidth(TexInfo_Resolve(args, 0, &entry)));
}

TEXINFO_BUILTIN(F_TextureGetHeight)
{
    TPageEntry* entry = nullptr;
    RValue_SetReal(&result, GR_Texture_GetUVHeight(TexInfo_Resolve(args, 0, &entry)));
}

TEXINFO_BUILTIN(F_TexturePreload)
{
    TPageEntry* entry = nullptr;
    const int32_t id = TexInfo_Resolve(args, 0, &entry);
    if (id >= 0) GR_Texture_Preload(id);
}

// Priorities only order the eviction of GPU copies, which this back-end does not do.
TEXINFO_BUILTIN(F_TextureSetPriority)
{
    TPageEntry* entry = nullptr;
    TexInfo_Resolve(args, 0, &entry);
    ZBGetInt32(args, 1);
}

// A scale past the 32-bit range is held at its end, which is no power of two,
// not the one of its low word (2^32 + 4 is no scale of 4).
TEXINFO_BUILTIN(F_TextureGlobalScale)
{
    const int32_t scale = ZBGetInt32Held(args, 0);
    if (scale <= 0 || (scale & (scale - 1)) != 0) {
        Error_Report("texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)");
        return;
    }
    g_Render.textures.globalScale = scale;
}

// The tile set index of argument 0; -1, no tile set, for a number that no
// int32 holds (kept to its low word, 2^32 named tile set 0).
int32_t TexInfo_TilesetIndex(RValue* args)
{
    return ZBGetIdHeld(args, 0, -1);
}

CBackground* TexInfo_Tileset(RValue* args)
{
    const int32_t index = TexInfo_TilesetIndex(args);
    if (!Background_Exists(index)) {
        Error_Report("Trying to get texture from non-existing background.");
        return nullptr;
    }
    return Background_Get(index);
}

// The tile set's entry in the data file's entry table, whose page is a texture
// id; the tile set's own copy keeps the page number as the file has it, which
// names another texture (the device's own come first).
TPageEntry* TexInfo_TilesetEntry(const CBackground* b)
{
    return b->m_hasPageEntry ? SpritePages_Find(b->m_pageEntryOffset) : nullptr;
}

TEXINFO_BUILTIN(F_TilesetGetUVs)
{
    CBackground* b = TexInfo_Tileset(args);
    if (b) TexInfo_UVs(result, TexInfo_TilesetEntry(b));
}

TEXINFO_BUILTIN(F_TilesetGetTexture)
{
    CBackground* b = TexInfo_Tileset(args);
    if (b) TexInfo_SetHandle(result, TexInfo_TilesetEntry(b), b->m_textureId);
}

TEXINFO_BUILTIN(F_TilesetGetName)
{
    RValue_InitString(&result, Background_GetName(TexInfo_TilesetIndex(args)));
}

void TexInfo_AddNumber(ZBObjectBase* s, const char* name, double value) { s->AddReal(name, value, PROP_DEFAULT); }

TEXINFO_BUILTIN(F_TilesetGetInfo)
{
    const CBackground* b = Background_Get(TexInfo_TilesetIndex(args));
    if (b == nullptr) return;
    ZBObjectBase* s = RValue_SetNewStruct(&result);
    TexInfo_AddNumber(s, "width", b->m_width);
    TexInfo_AddNumber(s, "height", b->m_height);
    // The page's texture id from the entry table (see TexInfo_TilesetEntry).
    const TPageEntry* entry = TexInfo_TilesetEntry(b);
    TexInfo_AddNumber(s, "texture", entry ? entry->texturePage : b->m_textureId);
    TexInfo_AddNumber(s, "tile_width", b->m_tileWidth);
    TexInfo_AddNumber(s, "tile_height", b->m_tileHeight);
    TexInfo_AddNumber(s, "tile_horizontal_separator", b->m_separatorX);
    TexInfo_AddNumber(s, "tile_vertical_separator", b->m_separatorY);
    TexInfo_AddNumber(s, "tile_columns", b->m_columns);
    TexInfo_AddNumber(s, "tile_count", b->m_tileCount);
    TexInfo_AddNumber(s, "frame_count", b->m_framesPerTile);
    TexInfo_AddNumber(s, "frame_length_ms", double(b->m_frameLength) / 1000.0);
    RValue frames;
    ZBObjectBase* f = RValue_SetNewStruct(&frames);
    const int64_t perTile = b->m_framesPerTile;
    for (int32_t tile = 0; tile < b->m_tileCount && perTile > 0; ++tile) {
        const int64_t row = int64_t(tile) * perTile;
        if (b->GetFrameEntry(row) == 0) continue;
        int64_t length = 0;
        bool animates = false;
        while (length < perTile && b->GetFrameEntry(row + length) != 0) {
            if (b->GetFrameEntry(row + length) != uint32_t(tile)) animates = true;
            ++length;
        }
        if (!animates) continue;
        RValue list;
        RValue_InitArray(&list);
        for (int64_t k = 0; k < length; ++k) {
            RValue v;
            RValue_InitReal(&v, b->GetFrameEntry(row + k));
            Array_SetValueDirect(&list, &v, nullptr, int32_t(k));
        }
        char name[16];
        snprintf(name, sizeof name, "%d", tile);
        f->AddRValue(name, &list, PROP_DEFAULT);
        RValue_Release(&list);
    }
    s->AddRValue("frames", &frames, PROP_DEFAULT);
    RValue_Release(&frames);
}

const BuiltinFunctionRow kTextureInfoFunctions[] = {
    {"sprite_get_info", F_SpriteGetInfo, 1},
    {"sprite_get_uvs", F_SpriteGetUVs, 2},
    {"sprite_get_texture", F_SpriteGetTexture, 2},
    {"texture_get_uvs", F_TextureGetUVs, 1},
    {"texture_get_width", F_TextureGetWidth, 1},
    {"texture_get_height", F_TextureGetHeight, 1},
    {"texture_preload", F_TexturePreload, 1},
    {"texture_set_priority", F_TextureSetPriority, 2},
    {"texture_global_scale", F_TextureGlobalScale, 1},
    {"tileset_get_uvs", F_TilesetGetUVs, 1},
    {"tileset_get_texture", F_TilesetGetTexture, 1},
    {"tileset_get_name", F_TilesetGetName, 1},
    {"tileset_get_info", F_TilesetGetInfo, 1},
};

#undef TEXINFO_BUILTIN

}  // namespace

void TextureInfo_RegisterBuiltins() { Function_Attach(kTextureInfoFunctions); }
