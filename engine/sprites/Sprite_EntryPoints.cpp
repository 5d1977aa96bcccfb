/*
 * Reserves a sprite slot at once and fills its picture later. The heap request from
 * Sprite_AddFromData carries the slot and import options to the completion, so it must outlive the
 * download and be released afterwards. The completion decodes a 200 answer through the ordinary
 * image path and otherwise draws a circle into the same slot.
 */
#include "sprites/Sprite_EntryPoints.h"

#include <utility>

#include "core/VM_Trunc.h"
#include "library/Async_Queue.h"
#include "objects/Event_Kinds.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_Surface.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Files.h"
#include "sprites/Sprite_Main.h"

namespace {
constexpr int32_t kCircleSize = 64;
constexpr int32_t kSurfaceRGBA8 = 6;
}  // namespace

SpriteAddRequest* Sprite_AddFromData(int32_t* index, double xOrigin, double yOrigin, int32_t frames, int32_t flags)
{
    const int32_t slot = Sprite_AddEmpty();
    if (index) *index = slot;
    // Flags 5, for example, sets precise and smooth but leaves the background in place.
    return new SpriteAddRequest{slot,
                                frames,
                                VM_Trunc32(xOrigin),
                                VM_Trunc32(yOrigin),
                                (flags & 1) != 0,
                                (flags & 2) != 0,
                                (flags & 4) != 0};
}

void Sprite_FreeAddRequest(SpriteAddRequest* request) { delete request; }

int32_t Sprite_CreateCircle(int32_t index)
{
    const int32_t surface = Surface_Create(kCircleSize, kCircleSize, -1, kSurfaceRGBA8);
    if (surface < 0) return -1;
    if (!Surface_SetTarget(0, surface)) {
        Surface_Free(surface, true);
        return -1;
    }
    Draw_Circle(kCircleSize / 2.0f, kCircleSize / 2.0f, kCircleSize / 2.0f, false);
    uint8_t* pixels = Surface_ReadPixels(surface, 0, 0, kCircleSize, kCircleSize);
    Surface_ResetTarget();
    // If the sprite has gone, the picture is dropped, yet the index is still returned.
    if (pixels && Sprite_Exists(index)) {
        SpriteBitmap bitmap = SpriteBitmap_FromRGBA(pixels, kCircleSize, kCircleSize, true, true);
        Sprite_Data(index)->CreateFromBitmap(std::move(bitmap), 1, true, true, false, 0, 0);
    }
    MEM_FREE(pixels);
    // Freed only after the target is reset, so drawing never stays directed at a dead surface.
    Surface_Free(surface, true);
    return index;
}

int32_t Sprite_OnHttpImageOrCircle(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad)
{
    if (record->m_httpStatus == 200) return SpriteAdd_OnHttpImage(record, user, asyncLoad);
    // The circle's result is ignored, and asyncLoad stays unwritten here.
    Sprite_CreateCircle(static_cast<const SpriteAddRequest*>(user)->sprite);
    return ASYNC_IMAGE_LOADED;
}
