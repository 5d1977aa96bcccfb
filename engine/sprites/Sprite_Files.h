// Sprites loaded from image files at run time (PNG, GIF or JPEG, a strip of
// frames side by side). Names are looked for in the save area first, then in
// the game's bundle.
#pragma once

#include <cstdint>

class HTTP_REQ_CONTEXT;

// Starts the HTTP download of a sprite image (failed requests are logged);
// the HTTP module, which sits above sprites, fills it when it registers.
// Unset, a download from an address fails and says so on the error console.
// Filled by services/Function_Http.cpp (Http_RegisterBuiltins).
extern bool (*g_pSpriteHttpGet)(const char* url, int32_t (*completion)(HTTP_REQ_CONTEXT*, void*, int32_t*),
                                void (*cleanup)(HTTP_REQ_CONTEXT*), void* user);

// What a sprite_add / sprite_replace download carries to its end.
struct SpriteAddRequest {
    int32_t sprite;
    int32_t frames;
    int32_t xOrigin, yOrigin;
    bool precise, removeBackground, smooth;
};
// The download's clean-up (deletes the request) and its completion: the
// image event's map into *asyncLoad, the sprite filled when the answer was
// 200 with a picture; returns the event sub-kind (60).
void SpriteAdd_FreeRequest(HTTP_REQ_CONTEXT* record);
int32_t SpriteAdd_OnHttpImage(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad);

// A new sprite from the file; -1 (and no new slot) when it cannot be read or
// decoded. An "http://" or "https://" address gives a new, empty sprite at
// once that the download fills; it posts the image-loaded event (60).
int32_t Sprite_AddFromFile(const char* fileName, int32_t frames, bool precise, bool removeBackground, bool smooth,
                           int32_t xOrigin, int32_t yOrigin);
// The loading behind sprite_add_ext: the index of a new, empty sprite at once;
// the texture load manager reads (or downloads) and decodes the file and fills
// the sprite later, posting the image-loaded event (60). The file's alpha is
// kept, collisions are by box; prefetch puts the textures on the GPU at once.
// A local file found nowhere posts "status" -3 with "id" -1 and gives -1.
int32_t Sprite_AddExt(const char* fileName, int32_t frames, int32_t xOrigin, int32_t yOrigin, bool prefetch);
// Refills the sprite at the index from the file and marks its users dirty;
// false when the slot is empty or the file cannot be read or decoded. An
// address starts a download that refills the sprite later (false now).
bool Sprite_Replace(int32_t index, const char* fileName, int32_t frames, bool precise, bool removeBackground,
                    bool smooth, int32_t xOrigin, int32_t yOrigin);
