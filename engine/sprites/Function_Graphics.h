// The drawing built-ins: the draw colour and alpha, colours, and the sprite
// draws, with the direct entry points compiled code calls instead of going
// through the built-in table.
#pragma once

#include <cstdint>

class CInstance;

void Graphics_RegisterBuiltins();

// draw_self for an instance: its sprite, frame, position, scales, angle,
// blend and alpha; the instance is the draw instance during the draw.
void Instance_DrawSelf(CInstance* instance);
// A negative subimage takes the instance's frame (truncated).
void Draw_Sprite(CInstance* instance, int32_t sprite, float subimage, float x, float y);
void Draw_SpriteExt(CInstance* instance, int32_t sprite, float subimage, float x, float y, float xScale, float yScale,
                    float angle, uint32_t colour, float alpha);
// red + green * 256 + blue * 65536, the parts not masked.
int32_t Colour_MakeRGBDirect(int32_t red, int32_t green, int32_t blue);
int32_t Colour_GetRed(uint32_t colour);
int32_t Colour_GetGreen(uint32_t colour);
int32_t Colour_GetBlue(uint32_t colour);
