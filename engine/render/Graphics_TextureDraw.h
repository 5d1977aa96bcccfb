// Quads drawn from texture-page entries and texture ids: the plain quad
// (scaled and turned, or with four given corners), unscaled white draws at the
// draw alpha, a part of a frame, a part with four corner colours, and a frame
// tiled over the view. All write quads into the vertex batch at the depth of
// 2D drawing and answer false when the entry is null or its texture cannot be
// had. Also the corner colours every textured quad carries, and the texture
// entry a draw takes (decoded on its first draw).
#pragma once

#include <cstdint>

struct CTexture;
struct GRTexture;
struct TPageEntry;

// Whether a tiled draw of this many tiles is drawn: one that would lay over a
// million (a tiny scale over a room) is refused with a line on the error
// console, once per `reported` flag, instead of holding the game in its loop.
bool GR_TiledDrawAllowed(int64_t tiles, bool* reported);

// The table entry of the texture id taken for a draw; null when its texture
// cannot be had. A page drawn for the first time is decoded here, so that one
// whose image does not decode is drawn with the fallback images from its first
// draw on.
CTexture* GR_Texture_GetForDraw(int32_t id);

// What every quad drawn from a page entry starts from: the page's texture, the
// entry's source rectangle in texture coordinates and the colour with the alpha,
// corners top-left, top-right, bottom-right, bottom-left.
struct GR_TexturedQuad {
    GRTexture* texture;
    float uv[4][2];
    uint32_t colours[4];
};
// The four corner colours (top-left, top-right, bottom-right, bottom-left) of
// a textured quad of this colour and alpha.
void GR_PackCornerColours(uint32_t colour, float alpha, uint32_t out[4]);
// False when there is no entry or its page's texture cannot be had.
bool GR_Texture_SetupQuad(TPageEntry* entry, uint32_t colour, float alpha, GR_TexturedQuad* out);

// Quads into the vertex batch at the depth of 2D drawing; false when nothing was added.
// Angles in radians; alpha 0..1.
bool GR_Texture_Draw(TPageEntry* entry, float originX, float originY, float x, float y, float xScale, float yScale,
                     float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawById(int32_t id, float originX, float originY, float x, float y, float xScale, float yScale, float angle,
                         uint32_t colour, float alpha);
bool GR_Texture_DrawPos(TPageEntry* entry, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                        uint32_t colour, float alpha);
// Six vertices with explicit corners (top-left, top-right, bottom-right, bottom-left).
bool GR_Texture_AddQuad(GRTexture* texture, const float corners[4][2], const float uv[4][2], const uint32_t colours[4]);

// Unscaled and unrotated at (x + target x, y + target y), white, draw alpha.
bool GR_Texture_DrawSimple(TPageEntry* entry, float x, float y);
bool GR_Texture_DrawSimpleById(int32_t id, float x, float y);
// The part (left, top, width, height in frame pixels) clipped to the frame's
// target rectangle, its top-left corner at (x, y), scaled and turned about
// (x, y) by the angle (radians). A part whose left or top is not a number
// draws nothing.
bool GR_Texture_DrawPart(TPageEntry* entry, float left, float top, float width, float height, float x, float y,
                         float xScale, float yScale, float angle, uint32_t colour, float alpha);
bool GR_Texture_DrawPartById(int32_t id, float left, float top, float width, float height, float x, float y,
                             float xScale, float yScale, float angle, uint32_t colour, float alpha);
// As the part draw with four corner colours (top-left, top-right,
// bottom-right, bottom-left); alpha clamped to 0..1.
bool GR_Texture_DrawGeneral(TPageEntry* entry, float left, float top, float width, float height, float x, float y,
                            float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                            float alpha);
bool GR_Texture_DrawGeneralById(int32_t id, float left, float top, float width, float height, float x, float y,
                                float xScale, float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                                uint32_t c4, float alpha);
// Repeats the frame over the view on the tiled axes, one tile starting at the
// drawn position; without tiling, or under a 3D camera with version-2 data,
// it is the plain draw. The by-id form tiles over the given region instead of
// the view. False for a scale under 0.0001.
bool GR_Texture_DrawTiled(TPageEntry* entry, float originX, float originY, float x, float y, float xScale, float yScale,
                          bool tileX, bool tileY, float left, float top, float width, float height, uint32_t colour,
                          float alpha);
bool GR_Texture_DrawTiledById(int32_t id, float originX, float originY, float x, float y, float xScale, float yScale,
                              bool tileX, bool tileY, float left, float top, float width, float height, uint32_t colour,
                              float alpha);
