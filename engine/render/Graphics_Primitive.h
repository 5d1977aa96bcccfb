// The 2D shapes of the drawing built-ins (points, lines, rectangles, round
// rectangles, circles, ellipses, triangles, arrows, buttons, health bars),
// the primitive a script builds vertex by vertex, the clears, the circle
// tables, and the draw colour and alpha the shapes and simple draws take. Every shape writes straight into the
// vertex batch at the depth of 2D drawing; untextured shapes of the 24-byte
// format draw with the white page.
#pragma once

#include <cstdint>

class CPath;

// Circle precision: segments of circles, ellipses and round corners. At least
// 4; up to 64 it is rounded down to a multiple of 4, above it becomes 64.
void Draw_InitCircleTable();
void Draw_SetCirclePrecision(int32_t segments);
int32_t Draw_GetCirclePrecision();

// The draw alpha (0..1) of the simple draws; 1 at start. It is kept as a byte
// (alpha x 255 truncated), so 0.5 reads back as 127 / 255.
float Draw_GetAlpha();
void Draw_SetAlpha(float alpha);
// The draw colour (0x00BBGGRR) of shapes and text; black at start.
uint32_t Draw_GetColour();
void Draw_SetColour(uint32_t colour);
// The default draw colour: the colour the game starts in once it is prepared
// (the options' colour, else the one registration chose), which the text and
// draw state reset at game end restores. Black until set.
uint32_t Draw_GetDefaultColour();
void Draw_SetDefaultColour(uint32_t colour);
// The draw colour with the draw alpha in its top byte.
uint32_t Draw_GetPackedColour();

// Flushes the batch and clears colour, depth and stencil of the current target.
void Draw_Clear(uint32_t colour);
void Draw_ClearAlpha(uint32_t colour, float alpha);

// Shapes. Colours are 0x00BBGGRR and take the draw alpha; the forms without a
// colour use the draw colour.
void Draw_Point(float x, float y);
void Draw_PointColour(float x, float y, uint32_t colour);
void Draw_Line(float x1, float y1, float x2, float y2);
void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2);
void Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2);
void Draw_Arrow(float x1, float y1, float x2, float y2, float size);
// The second corner reaches x2 + 1, y2 + 1 (a whole-number right or bottom
// edge + 0.01 more), so the rectangle covers its last pixel. Corners
// top-left c1, top-right c2, bottom-right c3, bottom-left c4.
void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          bool outline);
// Corner radii rx / 2 and ry / 2; centre colour c1, edge colour c2.
void Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline);
void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t c1, uint32_t c2,
                          bool outline);
void Draw_Circle(float x, float y, float radius, bool outline);
void Draw_CircleColour(float x, float y, float radius, uint32_t c1, uint32_t c2, bool outline);
void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline);
void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                         uint32_t c3, bool outline);
void Draw_Button(float x1, float y1, float x2, float y2, bool up);
// amount 0..100; direction 0 from the left, 1 from the right, 2 from the top,
// 3 from the bottom. The bar's colour runs min -> mid -> max.
void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                    uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder);
// A path as one line strip in the draw colour: N = round(length / 4) vertices
// (halves to even) at t = i / N, one more for a closed path so it ends where it
// began; nothing when N is 0. Relative draws put the path's start at (x, y);
// absolute ones draw it where it lies. A path too long to sample is logged and not drawn.
void Draw_Path(const CPath& path, float x, float y, bool absolute);

// The primitive a script builds: kind 1..6 (point list .. triangle fan), a
// texture handle (-1 none; see Graphics_TextureHandle.h). Up to 1001 vertices
// are kept; later ones are dropped. The vertices reach the batch at the end;
// a line or triangle list leaves out the vertices of an unfinished last one.
// The end closes the primitive: nothing more is drawn until the next begin.
void Draw_PrimitiveBegin(int32_t kind, int64_t texture);
void Draw_Vertex(float x, float y);
void Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void Draw_VertexTexture(float x, float y, float u, float v);
void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void Draw_PrimitiveEnd();
// Vertices held by the primitive under construction (for inspection).
int32_t Draw_PrimitiveVertexCount();
