// Pixels of GPU textures: clipped reads and writes, one texture rectangle drawn 1:1 into
// the current target, the viewport and scissor, whether a surface format can be used,
// and the pixel a room position maps to through a view.
#pragma once

#include <cstdint>

struct GRTexture;

// A new block (MEM_ALLOC; the caller frees it) of w x h pixels in the texture's format;
// the parts outside the texture are 0. Null when the clipped rectangle is empty or the
// texture has no GPU object.
uint8_t* GR_Texture_ReadPixels(GRTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// The same rectangle of the frame target; its format kind through `format` when given.
uint8_t* GR_Screen_ReadPixels(int32_t x, int32_t y, int32_t w, int32_t h, int32_t* format);
// Writes w x h pixels of the texture's format at (x, y), clipped to the texture.
void GR_Texture_WritePixels(const void* pixels, GRTexture* texture, int32_t x, int32_t y, int32_t w, int32_t h);
// A copy of the source rectangle (sx, sy, w, h) to (x, y): cut to the source (sourceW x
// sourceH), then its landing place cut to the destination (destW x destH), with any ints.
// False when nothing of it lies inside both.
struct GR_CopyBox {
    int32_t x, y, sx, sy, w, h;
};
bool GR_CopyBox_Clip(int32_t destW, int32_t destH, int32_t sourceW, int32_t sourceH, int32_t x, int32_t y, int32_t sx,
                     int32_t sy, int32_t w, int32_t h, GR_CopyBox* out);
// Draws the source rectangle 1:1 at (x, y) of the current target, which the caller set to
// the destination, leaving out what falls off either texture; the view, projection and
// viewport are put back afterwards.
void GR_Texture_CopyRect(GRTexture* destination, int32_t x, int32_t y, GRTexture* source, int32_t sx, int32_t sy, int32_t sw,
                         int32_t sh);
// The same copy with the world matrix set to identity and no shader bound, both put
// back afterwards: the plain 1:1 copy, whatever the game set for its own drawing.
void GR_Texture_CopyRectPlain(GRTexture* destination, int32_t x, int32_t y, GRTexture* source, int32_t sx, int32_t sy,
                              int32_t sw, int32_t sh);
void GR_SetScissor(int32_t x, int32_t y, int32_t w, int32_t h);
// Whether a surface format kind can be a texture, be sampled, drawn into and blended.
bool GR_SurfaceFormatSupported(int32_t kind);
// The colour (red in bits 0-7, alpha in 24-31) of the frame target's pixel; false and 0
// when nothing could be read.
bool GR_GetPixel(int32_t x, int32_t y, uint32_t* result);

// What the view owner tells GR_GetPixelExt about view v: false when the view is not
// mapped. `viewProjection` is filled (and `hasMatrix` set) for views drawn through a
// camera in games of the newer format.
struct GR_PixelView {
    float viewX, viewY, viewW, viewH, angle;
    int32_t portX, portY, portW, portH;
    bool hasMatrix;
    float viewProjection[16];
};
using GR_PixelViewQuery = bool (*)(int32_t view, GR_PixelView* out);
void GR_SetPixelViewQuery(GR_PixelViewQuery query);
// The target pixel of room position (x, y) through view v; the rounded position when the
// view is not mapped.
void GR_GetPixelExt(int32_t view, double x, double y, int32_t* outX, int32_t* outY);
