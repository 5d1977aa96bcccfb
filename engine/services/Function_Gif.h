// Animated GIFs recorded from surfaces: gif_open, gif_add_surface, gif_save
// and gif_save_buffer over giflib, with the fixed 3-3-2 palette or a NeuQuant
// palette per frame.
#pragma once

#include <cstdint>

// The fixed palette's index of a colour (red, green, blue bytes).
inline int32_t Gif_PaletteIndex(int32_t r, int32_t g, int32_t b) { return (r >> 5) * 32 + (g >> 5) * 4 + (b >> 6); }

// Adds a frame from sw x sh pixels (red in the low byte, then green, blue,
// alpha), taking frame position (c, r) from pixel (x + c, y + r). 0, -1
// for a bad index, or kGifNoMemory when the frame's memory cannot be had
// (nothing added). Sets *tooSmall when a quantised frame has fewer than 503
// pixels (the frame is still added).
constexpr int32_t kGifNoMemory = -2;
int32_t Gif_AddPixels(int32_t gif, const uint32_t* pixels, int32_t sw, int32_t sh, int32_t x, int32_t y,
                      int32_t delay, bool quantise, bool* tooSmall);

// Empties the animation table (game end, tests).
void Gif_Reset();

// Attaches gif_open .. gif_save_buffer (entered with version-2 data only).
void Gif_RegisterBuiltins();
