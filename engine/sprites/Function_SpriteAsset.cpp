#include "sprites/Function_SpriteAsset.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/Array.h"
#include "core/Assets.h"
#include "core/Code_Function.h"
#include "core/Debug_Hooks.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "objects/Function_ObjectAssets.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_BitmapLoader.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureStages.h"
#include "render/Graphics_TextureTable.h"
#include "render/PNG_Write.h"
#include "render/Texture_Groups.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Copy.h"
#include "sprites/Sprite_Files.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_NineSlice.h"
#include "sprites/Sprite_Skeleton.h"

namespace {

#define SPRITE_BUILTIN(fn) void fn(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
#define SPRITE_BUILTIN_ARGC(fn) void fn(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)

int32_t SpriteFn_Arg(RValue* args, int32_t i, bool quiet = false)
{
    return static_cast<int32_t>(ZBGetRefChecked(args, i, REFTYPE_SPRITE, Sprite_Exists, quiet));
}

// A flag is read by its sign: one past the 32-bit range is held at its end,
// so 2^32 is set and -2^32 + 1 is not (not the flag of its low word).
bool SpriteFn_Flag(RValue* args, int32_t i) { return ZBGetInt32Held(args, i) > 0; }

// A mode, speed type, frame or the "none" -1 past the 32-bit range is held
// at its end, a code no sprite has and a frame none has, not the one of its
// low word (2^32 + 2 is no manual box, 2^32 + 1 no frame 1, 2^32 - 1 no -1).
int32_t SpriteFn_Code(RValue* args, int32_t i) { return ZBGetInt32Held(args, i); }

// A frame count past the 32-bit range is held at its end, as many frames as
// no image has, not wrapped to its low word (2^32 + 2 is not 2 frames).
int32_t SpriteFn_FrameCount(RValue* args, int32_t i) { return ZBGetInt32Held(args, i); }

// An origin is a position: one past the 32-bit range is held at its end, as
// far as an origin goes, not wrapped to its low word.
int32_t SpriteFn_Origin(RValue* args, int32_t i) { return ZBGetInt32Held(args, i); }

// ---- getters ----

SPRITE_BUILTIN(F_SpriteExists) { RValue_SetReal(&result, Sprite_Exists(SpriteFn_Arg(args, 0, true)) ? 1 : 0); }

SPRITE_BUILTIN(F_SpriteGetName) { RValue_SetString(&result, Sprite_GetName(SpriteFn_Arg(args, 0, true))); }

#define SPRITE_GETTER(fn, expr)                                      \
    SPRITE_BUILTIN(fn)                                               \
    {                                                                \
        const CSprite* s = Sprite_Data(SpriteFn_Arg(args, 0));       \
        RValue_SetReal(&result, s ? static_cast<double>(expr) : -1); \
    }

SPRITE_GETTER(F_SpriteGetNumber, s->m_frameCount)
SPRITE_GETTER(F_SpriteGetWidth, s->m_width)
SPRITE_GETTER(F_SpriteGetHeight, s->m_height)
SPRITE_GETTER(F_SpriteGetXOffset, s->m_xOrigin)
SPRITE_GETTER(F_SpriteGetYOffset, s->m_yOrigin)
SPRITE_GETTER(F_SpriteGetBBoxMode, s->m_bboxMode)
SPRITE_GETTER(F_SpriteGetBBoxLeft, s->m_bboxLeft)
SPRITE_GETTER(F_SpriteGetBBoxRight, s->m_bboxRight)
SPRITE_GETTER(F_SpriteGetBBoxTop, s->m_bboxTop)
SPRITE_GETTER(F_SpriteGetBBoxBottom, s->m_bboxBottom)
#undef SPRITE_GETTER

// The sprite, or null after "Sprite id %d not found".
CSprite* SpriteFn_FoundAt(int32_t index)
{
    CSprite* s = Sprite_Data(index);
    if (s == nullptr) ErrorConsole_Output("Sprite id %d not found\n", index);
    return s;
}

CSprite* SpriteFn_Found(RValue* args, int32_t i) { return SpriteFn_FoundAt(SpriteFn_Arg(args, i)); }

// The sprite's speed and speed type: its frame sequence's when it has one
// (which is what it animates by), else its own.
void SpriteFn_Speed(const CSprite* s, float* speed, int32_t* type)
{
    *speed = s->m_playbackSpeed;
    *type = s->m_playbackSpeedType;
    if (s->m_sequenceOffset != 0 && g_pSpriteSequenceSpeed) g_pSpriteSequenceSpeed(s->m_sequenceOffset, false, speed, type);
}

SPRITE_BUILTIN(F_SpriteGetSpeed)
{
    float speed = -1;
    int32_t type = -1;
    if (const CSprite* s = SpriteFn_Found(args, 0)) SpriteFn_Speed(s, &speed, &type);
    RValue_SetReal(&result, speed);
}

SPRITE_BUILTIN(F_SpriteGetSpeedType)
{
    float speed = -1;
    int32_t type = -1;
    if (const CSprite* s = SpriteFn_Found(args, 0)) SpriteFn_Speed(s, &speed, &type);
    RValue_SetReal(&result, type);
}

// ---- setters ----

// The setters below read every argument before they look the sprite up: a
// struct's valueOf run by the reading may delete the sprite.

SPRITE_BUILTIN(F_SpriteSetSpeed)
{
    const int32_t index = SpriteFn_Arg(args, 0);
    const float speed = ZBGetFloat(args, 1);
    const int32_t type = SpriteFn_Code(args, 2);
    if (CSprite* s = SpriteFn_FoundAt(index)) {
        s->m_playbackSpeed = speed;
        s->m_playbackSpeedType = type;
        // Its frame sequence, which it animates by, takes them too.
        if (s->m_sequenceOffset != 0 && g_pSpriteSequenceSpeed)
            g_pSpriteSequenceSpeed(s->m_sequenceOffset, true, &s->m_playbackSpeed, &s->m_playbackSpeedType);
    }
}

// A setter's change to the sprite, then the boxes of the instances showing it
// are redone; nothing without the sprite.
template <typename Edit>
void SpriteFn_EditMarking(int32_t index, Edit edit)
{
    CSprite* s = Sprite_Data(index);
    if (s == nullptr) return;
    edit(s);
    Run_MarkSpriteUsersDirty(index);
}

SPRITE_BUILTIN(F_SpriteSetOffset)
{
    const int32_t index = SpriteFn_Arg(args, 0);
    const int32_t x = SpriteFn_Origin(args, 1), y = SpriteFn_Origin(args, 2);
    SpriteFn_EditMarking(index, [x, y](CSprite* s) {
        s->m_xOrigin = x;
        s->m_yOrigin = y;
        s->UpdateCornerDistance();
    });
}

SPRITE_BUILTIN(F_SpriteSetBBoxMode)
{
    const int32_t index = SpriteFn_Arg(args, 0);
    const auto mode = static_cast<uint32_t>(SpriteFn_Code(args, 1));
    SpriteFn_EditMarking(index, [mode](CSprite* s) { s->SetBBoxMode(mode); });
}

SPRITE_BUILTIN(F_SpriteSetBBox)
{
    const int32_t index = SpriteFn_Arg(args, 0);
    const SpriteRect box{ZBGetFloat(args, 1), ZBGetFloat(args, 2), ZBGetFloat(args, 3), ZBGetFloat(args, 4)};
    SpriteFn_EditMarking(index, [&box](CSprite* s) { s->SetBBox(box.left, box.top, box.right, box.bottom); });
}

SPRITE_BUILTIN(F_SpriteCollisionMask)
{
    const int32_t index = SpriteFn_Arg(args, 0);
    // A flag, mode or shape past the 32-bit range is held at its end: 2^32 is
    // above 0 (separate masks), and a mode or shape there is a code that
    // names none, not the one of its low word (2^32 + 1 is no rectangle).
    const bool separate = ZBGetInt32Held(args, 1) > 0;
    const int32_t mode = ZBGetInt32Held(args, 2);
    const SpriteRect box{ZBGetFloat(args, 3), ZBGetFloat(args, 4), ZBGetFloat(args, 5), ZBGetFloat(args, 6)};
    const int32_t kind = ZBGetInt32Held(args, 7);
    const uint32_t tolerance = static_cast<uint32_t>(ZBGetInt32(args, 8)) << 24;
    CSprite* s = Sprite_Data(index);
    if (s == nullptr || s->m_frameCount < 1) return;
    if (s->m_kind != SPRITE_KIND_BITMAP) return Error_Report("sprite_collision_mask: not supported for vector sprites");
    s->m_collisionKind = kind != MASK_SHAPE_RECTANGLE ? 1 : 0;  // precise unless a plain rectangle
    s->SetCollisionMask(separate, mode, box, kind, tolerance);
    // The box may have changed: the instances showing the sprite take it.
    Run_MarkSpriteUsersDirty(index);
}

SPRITE_BUILTIN(F_SpriteSetAlphaFromSprite)
{
    const int32_t index = SpriteFn_Arg(args, 0), sourceIndex = SpriteFn_Arg(args, 1);
    CSprite* s = Sprite_Data(index);
    CSprite* source = Sprite_Data(sourceIndex);
    if (s == nullptr || source == nullptr) return;
    if (s->m_kind != SPRITE_KIND_BITMAP)
        return Error_Report(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to change is a vector sprite");
    if (source->m_kind != SPRITE_KIND_BITMAP)
        return Error_Report(
            "sprite_set_alpha_from_sprite: not supported with vector sprites - sprite to derive transparency from is a "
            "vector sprite");
    s->SetAlphaFromSprite(source);
}

// ---- adding, copying, deleting ----

// A reference to the added sprite; the number -1 when nothing was added.
void SpriteFn_SetAdded(RValue& result, int32_t index)
{
    if (index < 0) RValue_SetReal(&result, -1);
    else RValue_InitRef(&result, REFTYPE_SPRITE, index);
}

SPRITE_BUILTIN(F_SpriteAdd)
{
    const int32_t index = Sprite_AddFromFile(ZBGetString(args, 0), SpriteFn_FrameCount(args, 1), false,
                                             SpriteFn_Flag(args, 2), SpriteFn_Flag(args, 3), SpriteFn_Origin(args, 4),
                                             SpriteFn_Origin(args, 5));
    SpriteFn_SetAdded(result, index);
}

SPRITE_BUILTIN(F_SpriteAddExt)
{
    const int32_t index = Sprite_AddExt(ZBGetString(args, 0), SpriteFn_FrameCount(args, 1), SpriteFn_Origin(args, 2),
                                        SpriteFn_Origin(args, 3), ZBGetBool(args, 4));
    SpriteFn_SetAdded(result, index);
}

// A surface rectangle a built-in reads, with its remove-background and smooth flags.
struct SpriteFnSurfaceRect {
    int32_t surface, x, y, w, h;
    bool removeBackground, smooth;
};

// The surface, rectangle and the two flags after it, from argument `first` on.
// Held in the 32-bit range as the surface built-ins hold them: 2^32 + id
// names no surface, and 2^32 + 4 is no width of 4 nor 2^32 + 2 a place of 2.
SpriteFnSurfaceRect SpriteFn_SurfaceArgs(RValue* args, int32_t first)
{
    SpriteFnSurfaceRect p{};
    p.surface = ZBGetInt32Held(args, first);
    p.x = ZBGetInt32Held(args, first + 1);
    p.y = ZBGetInt32Held(args, first + 2);
    p.w = ZBGetInt32Held(args, first + 3);
    p.h = ZBGetInt32Held(args, first + 4);
    p.removeBackground = SpriteFn_Flag(args, first + 5);
    p.smooth = SpriteFn_Flag(args, first + 6);
    return p;
}

// The w x h rectangle of a surface as RGBA pixels; empty when it cannot be
// read (no such surface, or one of another pixel format) or is no size a
// frame can have: at least one pixel each way, its bitmap counting its bytes
// in an int32 and its texture page entry its sides in 16 bits. Refused before
// the read, which would allocate the whole rectangle. A surface that is gone
// (freed, or never made) and a refused size are named on the console: the
// sprite stays without the frame.
SpriteBitmap SpriteFn_ReadSurface(const char* name, const SpriteFnSurfaceRect& rect)
{
    const int32_t surface = rect.surface, x = rect.x, y = rect.y, w = rect.w, h = rect.h;
    if (!Surface_Exists(surface)) {
        ErrorConsole_Output("%s: surface %d does not exist\n", name, surface);
        return SpriteBitmap();
    }
    if (w <= 0 || h <= 0 || w > INT16_MAX || h > INT16_MAX || !BitmapLoader_SizeFits(w, h)) {
        ErrorConsole_Output("%s: %d x %d is not a size a sprite frame can have\n", name, w, h);
        return SpriteBitmap();
    }
    uint8_t* pixels = GR_Surface_Screenshot_Part(surface, x, y, w, h);
    if (pixels == nullptr) return SpriteBitmap();
    SpriteBitmap b = SpriteBitmap_FromRGBA(pixels, w, h, rect.removeBackground, rect.smooth);
    MEM_FREE(pixels);
    return b;
}

// The arguments are all read before the new sprite is appended, so that a
// struct's valueOf cannot delete it halfway.
SPRITE_BUILTIN(F_SpriteCreateFromSurface)
{
    const SpriteFnSurfaceRect rect = SpriteFn_SurfaceArgs(args, 0);
    const int32_t xOrigin = SpriteFn_Origin(args, 7), yOrigin = SpriteFn_Origin(args, 8);
    const int32_t index = Sprite_AddEmpty();
    RValue_SetReal(&result, index);
    SpriteBitmap b = SpriteFn_ReadSurface("sprite_create_from_surface", rect);
    if (b.width <= 0 || b.height <= 0) return;
    Sprite_Data(index)->CreateFromBitmap(std::move(b), 1, rect.removeBackground, rect.smooth, false, xOrigin, yOrigin);
}

SPRITE_BUILTIN(F_SpriteAddFromSurface)
{
    const int32_t index = SpriteFn_Arg(args, 0);
    const SpriteFnSurfaceRect rect = SpriteFn_SurfaceArgs(args, 1);
    CSprite* s = Sprite_Data(index);
    if (s == nullptr) return;
    if (s->m_kind != SPRITE_KIND_BITMAP)
        return Error_Report("sprite_add_from_surface: not supported with vector sprites");
    if (s->m_bitmaps.empty())
        return Error_Report("sprite_add_from_surface() requires the destination sprite to have been duplicated");
    SpriteBitmap b = SpriteFn_ReadSurface("sprite_add_from_surface", rect);
    if (b.width <= 0 || b.height <= 0) return;
    s->AddFromSurface(std::move(b));
    Run_MarkSpriteUsersDirty(index);
}

SPRITE_BUILTIN(F_SpriteReplace)
{
    const int32_t index = SpriteFn_Arg(args, 0);
    if (!Sprite_Exists(index)) return RValue_SetReal(&result, -1);
    const bool ok = Sprite_Replace(index, ZBGetString(args, 1), SpriteFn_FrameCount(args, 2), true,
                                   SpriteFn_Flag(args, 3), SpriteFn_Flag(args, 4), SpriteFn_Origin(args, 5),
                                   SpriteFn_Origin(args, 6));
    RValue_SetReal(&result, ok ? 1 : 0);
}

SPRITE_BUILTIN(F_SpriteDelete)
{
    const int32_t index = SpriteFn_Arg(args, 0);
    if (!Sprite_Exists(index)) return RValue_SetReal(&result, -1);
    const bool deleted = Sprite_Delete(index);
    // The instances that showed it have no collision sprite now: their boxes
    // become their positions when next read. Its tags go with it.
    if (deleted) {
        Run_MarkSpriteUsersDirty(index);
        Asset_ForgetTags(index, ASSET_SPRITE);
    }
    RValue_SetReal(&result, deleted ? 1 : 0);
}

SPRITE_BUILTIN(F_SpriteDuplicate)
{
    const int32_t index = SpriteFn_Arg(args, 0);
    const CSprite* s = Sprite_Data(index);
    if (s == nullptr) return RValue_SetReal(&result, -1);
    if (s->m_kind == SPRITE_KIND_VECTOR) return Error_Report("sprite_duplicate: not supported for vector sprites");
    if (s->m_kind == SPRITE_KIND_SKELETON)
        return Error_Report("sprite_duplicate: not supported for skeleton based sprites");
    RValue_SetReal(&result, Sprite_Duplicate(index));
}

// The refusals sprite_assign and sprite_merge share; the two sprites when
// both may take part.
bool SpriteFn_PairChecks(const char* op, const char* verb, CSprite* destination, CSprite* source)
{
    if (destination == nullptr || source == nullptr) {
        Error_Report("Cannot %s to or from non-existing sprite", verb);
        return false;
    }
    struct Refusal {
        const CSprite* sprite;
        int32_t kind;
        const char* text;
    };
    const Refusal refusals[] = {
        {destination, SPRITE_KIND_VECTOR, "not supported for vector sprites - destination sprite is a vector sprite"},
        {source, SPRITE_KIND_VECTOR, "not supported for vector sprites - source sprite is a vector sprite"},
        {destination, SPRITE_KIND_SKELETON,
         "not supported for skeleton based sprites - destination sprite is a skeleton sprite"},
        {source, SPRITE_KIND_SKELETON, "not supported for skeleton based sprites - source sprite is a skeleton sprite"},
    };
    for (const Refusal& r : refusals) {
        if (r.sprite->m_kind != r.kind) continue;
        Error_Report("%s: %s", op, r.text);
        return false;
    }
    return true;
}

SPRITE_BUILTIN(F_SpriteAssign)
{
    const int32_t destination = SpriteFn_Arg(args, 0), source = SpriteFn_Arg(args, 1);
    if (!SpriteFn_PairChecks("sprite_assign", "assign", Sprite_Data(destination), Sprite_Data(source))) return;
    if (!Sprite_Assign(destination, source)) return Error_Report("Error assigning a sprite.");
    Run_MarkSpriteUsersDirty(destination);
}

SPRITE_BUILTIN(F_SpriteMerge)
{
    const int32_t destinationIndex = SpriteFn_Arg(args, 0), sourceIndex = SpriteFn_Arg(args, 1);
    CSprite* destination = Sprite_Data(destinationIndex);
    CSprite* source = Sprite_Data(sourceIndex);
    if (!SpriteFn_PairChecks("sprite_merge", "merge", destination, source)) return;
    destination->AddFromSprite(source);
    Run_MarkSpriteUsersDirty(destinationIndex);
}

// ---- saving ----

bool SpriteFn_WritePNG(const char* fileName, const SpriteBitmap& b)
{
    return write_png_file(fileName, reinterpret_cast<const uint8_t*>(b.pixels.data()), b.width, b.height);
}

SPRITE_BUILTIN(F_SpriteSave)
{
    const int32_t index = SpriteFn_Arg(args, 0);
    const int32_t frameIndex = SpriteFn_Code(args, 1);
    const char* fileName = ZBGetString(args, 2);
    const CSprite* s = Sprite_Data(index);
    if (s == nullptr) return;
    if (s->m_kind != SPRITE_KIND_BITMAP) return Error_Report("sprite_save: not supported for vector sprites");
    std::unique_ptr<SpriteBitmap> frame = s->GetFrameBitmap(frameIndex);
    if (!frame) {
        ErrorConsole_Output("sprite_save() failed - no bitmap data available\n");
        return;
    }
    frame->Resize(s->m_width, s->m_height);
    SpriteFn_WritePNG(fileName, *frame);
}

SPRITE_BUILTIN(F_SpriteSaveStrip)
{
    const int32_t index = SpriteFn_Arg(args, 0);
    const char* fileName = ZBGetString(args, 1);
    const CSprite* s = Sprite_Data(index);
    if (s == nullptr || fileName == nullptr) return;
    if (s->m_kind != SPRITE_KIND_BITMAP) return Error_Report("sprite_save_strip: not supported for vector sprites");
    if (s->m_frameCount < 1) return;
    // Every frame needs its bitmap; without one nothing is written, so the
    // strip (the size of all frames together) is not made for nothing.
    if (s->m_bitmaps.size() < static_cast<size_t>(s->m_frameCount)) {
        ErrorConsole_Output("sprite_save_strip() failed - Missing bitmap data\n");
        return;
    }
    const int32_t w = s->m_width, h = s->m_height;
    SpriteBitmap strip(static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(w) * s->m_frameCount, INT32_MAX)), h,
                       0xFF000000u);
    for (int32_t i = 0; i < s->m_frameCount; ++i) {
        // A frame larger than the sprite is cut at the sprite's size.
        const SpriteBitmap& frame = s->m_bitmaps[static_cast<size_t>(i)];
        const int32_t cw = std::min(frame.width, w), ch = std::min(frame.height, h);
        for (int32_t r = 0; r < ch; ++r)
            memcpy(&strip.At(i * w, r), frame.pixels.data() + static_cast<size_t>(r) * frame.width,
                   static_cast<size_t>(cw) * 4);
    }
    SpriteFn_WritePNG(fileName, strip);
}

// ---- nine-slice ----

SPRITE_BUILTIN(F_SpriteNineSliceCreate) { NineSlice_SetResult(result, nullptr); }

SPRITE_BUILTIN_ARGC(F_SpriteGetNineSlice)
{
    RValue_SetReal(&result, -1);
    if (argc != 1) return Error_Report("Invalid number of arguments to sprite_get_nineslice() - should be 1 argument");
    CSprite* s = SpriteFn_Found(args, 0);
    if (s == nullptr) return;
    if (!s->m_nineSlice) s->SetNineSlice(std::make_shared<CNineSliceData>());
    NineSlice_SetResult(result, s->m_nineSlice);
}

SPRITE_BUILTIN_ARGC(F_SpriteSetNineSlice)
{
    RValue_SetReal(&result, -1);
    if (argc != 2)
        return Error_Report("Invalid number of arguments passed to sprite_set_nineslice() - should be 2 arguments");
    CSprite* s = SpriteFn_Found(args, 0);
    if (s == nullptr) return;
    if (const CNineSliceObject* o = NineSlice_FromValue(&args[1])) {
        o->m_data->geometryDirty = true;
        s->SetNineSlice(o->m_data);
    } else if (KindOf(&args[1]) != VALUE_STRUCT && SpriteFn_Code(args, 1) == -1) {  // -1 itself, not 2^32 - 1
        s->SetNineSlice(nullptr);
    } else {
        ErrorConsole_Output(
            "Invalid second argument passed to sprite_set_nineslice() - should be a nineslice object\n");
        return;
    }
    // A nine-slice sprite's instances have boxes of its slices.
    Run_MarkSpriteUsersDirty(s->m_index);
}

// ---- texture residency ----

// The texture of a frame: its page entry's page, else its own texture id.
int32_t SpriteFn_FrameTexture(CSprite* s, int32_t frame)
{
    const SpriteFrameTexture t = s->GetTPE(frame);
    return t.entry ? t.entry->texturePage : t.textureId;
}

// Makes each frame's page resident; the group of the last page made resident
// then reports its new status at once.
void SpriteFn_PrefetchFrames(CSprite* s)
{
    int32_t group = -1;
    for (int32_t i = 0; i < s->m_frameCount; ++i) {
        CTexture* t = GR_Texture_Get(SpriteFn_FrameTexture(s, i));
        if (t != nullptr && !t->borrowed && t->texture != nullptr) {
            group = t->group;
            GR_Texture_Prefetch(t->texture);
        }
    }
    TextureGroup_UpdateStatus(group);
}

void SpriteFn_FlushFrames(CSprite* s)
{
    for (int32_t i = 0; i < s->m_frameCount; ++i) {
        CTexture* t = GR_Texture_GetLoaded(SpriteFn_FrameTexture(s, i));
        if (t != nullptr && !t->borrowed && t->texture != nullptr) GR_Texture_Flush(t->texture);
    }
}

// A skeleton sprite's atlas pages, each made resident (its group's status
// updated at once) or freed; a page without a texture is reported and skipped.
void SpriteFn_SkeletonPages(const char* name, bool prefetch, int32_t index, const CSkeletonSprite& skeleton)
{
    for (int32_t p = 0; p < skeleton.GetAtlasPageCount(); ++p) {
        const int32_t texture = skeleton.GetAtlasPageTexture(p);
        if (texture == -1) {
            ErrorConsole_Output("%s: spine sprite atlas texture not valid (sprite id %d)\n", name, index);
            continue;
        }
        CTexture* t = prefetch ? GR_Texture_Get(texture) : GR_Texture_GetLoaded(texture);
        if (t == nullptr || t->borrowed || t->texture == nullptr) continue;
        if (!prefetch) {
            GR_Texture_Flush(t->texture);
            continue;
        }
        GR_Texture_Prefetch(t->texture);
        TextureGroup_UpdateStatus(t->group);
    }
}

// One sprite of a residency built-in: true when the walk may go on. A vector
// sprite is refused; a skeleton sprite's pages are handled, and it ends the
// walk all the same.
bool SpriteFn_Residency(const char* name, bool prefetch, int32_t index, CSprite* s)
{
    if (s->m_kind == SPRITE_KIND_VECTOR) {
        ErrorConsole_Output("%s: not supported for vector sprites (sprite id %d)\n", name, index);
        return false;
    }
    if (s->m_kind == SPRITE_KIND_SKELETON) {
        const CSkeletonSprite* skeleton = Sprite_GetSkeleton(s);
        if (skeleton == nullptr)
            ErrorConsole_Output("%s: spine sprite does not have skeleton (sprite id %d)\n", name, index);
        else
            SpriteFn_SkeletonPages(name, prefetch, index, *skeleton);
        return false;
    }
    if (prefetch) SpriteFn_PrefetchFrames(s);
    else SpriteFn_FlushFrames(s);
    return true;
}

void SpriteFn_One(RValue& result, RValue* args, const char* name, bool prefetch)
{
    RValue_SetReal(&result, -1);
    const int32_t index = SpriteFn_Arg(args, 0);
    CSprite* s = Sprite_Data(index);
    if (s == nullptr) {
        ErrorConsole_Output("%s: Sprite id %d not found\n", name, index);
        return RValue_SetReal(&result, 0);
    }
    if (!prefetch) GR_Batch_Flush();
    if (SpriteFn_Residency(name, prefetch, index, s)) RValue_SetReal(&result, 0);
}

void SpriteFn_Multi(RValue& result, RValue* args, const char* name, bool prefetch)
{
    RValue_SetReal(&result, -1);
    if (KindOf(&args[0]) != VALUE_ARRAY) {
        ErrorConsole_Output("%s: parameter should be array of sprite indices\n", name);
        return;
    }
    RefArray* a = args[0].pRefArray;
    if (a == nullptr || (a->length > 0 && a->items == nullptr)) {
        ErrorConsole_Output("%s: array parameter invalid\n", name);
        return;
    }
    if (!prefetch) GR_Batch_Flush();
    for (int32_t i = 0; i < a->length; ++i) {
        const int32_t index = SpriteFn_Arg(a->items, i);
        CSprite* s = Sprite_Data(index);
        if (s == nullptr) {
            ErrorConsole_Output("%s: Sprite id %d not found\n", name, index);
            continue;
        }
        if (!SpriteFn_Residency(name, prefetch, index, s)) return;
    }
    RValue_SetReal(&result, 0);
}

SPRITE_BUILTIN(F_SpritePrefetch) { SpriteFn_One(result, args, "sprite_prefetch", true); }
SPRITE_BUILTIN(F_SpriteFlush) { SpriteFn_One(result, args, "sprite_flush", false); }
SPRITE_BUILTIN(F_SpritePrefetchMulti) { SpriteFn_Multi(result, args, "sprite_prefetch_multi", true); }
SPRITE_BUILTIN(F_SpriteFlushMulti) { SpriteFn_Multi(result, args, "sprite_flush_multi", false); }

const BuiltinFunctionRow kSpriteAssetFunctions[] = {
    {"sprite_exists", F_SpriteExists, 1},
    {"sprite_get_name", F_SpriteGetName, 1},
    {"sprite_get_number", F_SpriteGetNumber, 1},
    {"sprite_get_width", F_SpriteGetWidth, 1},
    {"sprite_get_height", F_SpriteGetHeight, 1},
    {"sprite_get_xoffset", F_SpriteGetXOffset, 1},
    {"sprite_get_yoffset", F_SpriteGetYOffset, 1},
    {"sprite_get_bbox_mode", F_SpriteGetBBoxMode, 1},
    {"sprite_get_bbox_left", F_SpriteGetBBoxLeft, 1},
    {"sprite_get_bbox_right", F_SpriteGetBBoxRight, 1},
    {"sprite_get_bbox_top", F_SpriteGetBBoxTop, 1},
    {"sprite_get_bbox_bottom", F_SpriteGetBBoxBottom, 1},
    {"sprite_collision_mask", F_SpriteCollisionMask, 9},
    {"sprite_set_offset", F_SpriteSetOffset, 3},
    {"sprite_set_bbox_mode", F_SpriteSetBBoxMode, 2},
    {"sprite_set_bbox", F_SpriteSetBBox, 5},
    {"sprite_set_alpha_from_sprite", F_SpriteSetAlphaFromSprite, 2},
    {"sprite_add", F_SpriteAdd, 6},
    {"sprite_add_ext", F_SpriteAddExt, 5},
    {"sprite_create_from_surface", F_SpriteCreateFromSurface, 9},
    {"sprite_add_from_surface", F_SpriteAddFromSurface, 8},
    {"sprite_replace", F_SpriteReplace, 7},
    {"sprite_save_strip", F_SpriteSaveStrip, 2},
    {"sprite_delete", F_SpriteDelete, 1},
    {"sprite_duplicate", F_SpriteDuplicate, 1},
    {"sprite_assign", F_SpriteAssign, 2},
    {"sprite_merge", F_SpriteMerge, 2},
    {"sprite_save", F_SpriteSave, 3},
    {"sprite_prefetch", F_SpritePrefetch, 1},
    {"sprite_prefetch_multi", F_SpritePrefetchMulti, 1},
    {"sprite_flush", F_SpriteFlush, 1},
    {"sprite_flush_multi", F_SpriteFlushMulti, 1},
    {"sprite_set_speed", F_SpriteSetSpeed, 3},
    {"sprite_get_speed_type", F_SpriteGetSpeedType, 1},
    {"sprite_get_speed", F_SpriteGetSpeed, 1},
    {"sprite_get_nineslice", F_SpriteGetNineSlice, 1, true},
    {"sprite_set_nineslice", F_SpriteSetNineSlice, 2, true},
    {"sprite_nineslice_create", F_SpriteNineSliceCreate, 0},
};

#undef SPRITE_BUILTIN
#undef SPRITE_BUILTIN_ARGC

}  // namespace

void SpriteAssets_RegisterBuiltins()
{
    Function_Attach(kSpriteAssetFunctions);
    g_ResourceCountHooks.sprites = Sprite_CountLoaded;
}
