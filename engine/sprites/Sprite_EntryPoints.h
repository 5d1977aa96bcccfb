// Sprite entry points handed to native extensions: a new empty sprite with the
// request that a download completes, a default circle picture, and the
// download completion that falls back to the circle.
#pragma once

#include <cstdint>

class HTTP_REQ_CONTEXT;
struct SpriteAddRequest;

// Appends an empty sprite named "__newsprite<index>" (found by name), writes
// its index and returns the request a download fills it from. Flag bits:
// 0 precise, 1 remove background, 2 smooth. Free with Sprite_FreeAddRequest.
SpriteAddRequest* Sprite_AddFromData(int32_t* index, double xOrigin, double yOrigin, int32_t frames, int32_t flags);
void Sprite_FreeAddRequest(SpriteAddRequest* request);
// The sprite at the index becomes a 64 x 64 filled circle of radius 32 in the
// draw colour; -1 when the drawing surface cannot be made the target.
int32_t Sprite_CreateCircle(int32_t index);
// A completion for SpriteAddRequest downloads: 200 fills the sprite from the
// picture; any other status gives it the circle. Returns 60 (image loaded).
int32_t Sprite_OnHttpImageOrCircle(HTTP_REQ_CONTEXT* record, void* user, int32_t* asyncLoad);
