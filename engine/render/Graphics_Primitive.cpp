/*
 * Turns 2D shape calls into vertices written into space that the batch hands out; when the batch
 * hands out none, that part of the shape is left out. Most single-colour shapes forward to a
 * shared builder or to the form with several colours, and the round ones read cosine and sine
 * tables. Draw colour, draw alpha, segment count and tables are file-wide state, so a setter
 * affects later shapes and not vertices already written. A script's primitive goes another way:
 * begin resolves the texture, vertex calls fill a fixed buffer, and end copies that buffer into
 * the batch.
 */
#include "render/Graphics_Primitive.h"

#include <algorithm>
#include <cmath>

#include "core/Error.h"
#include "objects/MotionPlanning.h"
#include "objects/Path.h"
#include "platform/Console.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Colour.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureHandle.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"

namespace {

float s_drawAlpha = 1.0f;
// Held as 24 bits by its setter; the top byte is added from s_drawAlpha only when a shape is
// drawn.
uint32_t s_drawColour = 0;  // black at start
// The colour a game starts drawing in, which ending the game goes back to.
uint32_t s_drawDefaultColour = 0;

// The untextured vertex (16 bytes).
struct PrimColourVertex {
    float x, y, z;
    uint32_t colour;
};
// Prim_AllocColour passes this size to the batch as the vertex size, so a new field here would
// change the format being asked for.
static_assert(sizeof(PrimColourVertex) == 16);

// Added to the coordinates of the shapes as each shape describes.
constexpr float kPrimOffsetX = 1.0f;
// Rectangles add the offsets to their second corner only, while round shapes, triangles, arrows
// and wide lines shift every point. Points, plain lines, paths and script vertices take none.
constexpr float kPrimOffsetY = 1.0f;
// Also sizes the tables below, which need one entry more than there are segments.
constexpr int32_t kPrimMaxPrecision = 64;
constexpr int32_t kPrimMaxUserVertices = 1001;
// Sampling step of a drawn path, and the most vertices one path draw takes.
constexpr float kPrimPathStep = 0.25f;
// With one vertex for 4 units of length, the limit of 1048576 refuses paths of about 4194304 units
// and longer.
constexpr int32_t kPrimMaxPathVertices = 1 << 20;

// Kept a multiple of 4 from 4 to 64, so a quarter turn falls on a whole table index, as
// Prim_RoundRect needs.
int32_t g_PrimPrecision = 24;
// Entries 0 to g_PrimPrecision are in use. The last one is the full turn, so a loop may read entry
// i + 1 without wrapping round.
float g_PrimCos[kPrimMaxPrecision + 1];
float g_PrimSin[kPrimMaxPrecision + 1];

// The primitive a script is building. Of a page entry it keeps what maps
// the vertices' u and v: the entry's owner may free it before the end.
struct PrimUserPrimitive {
    // 0 means no primitive is open; Draw_PrimitiveEnd then draws nothing.
    int32_t kind = 0;
    int32_t textureId = -1;
    bool mapped = false;  // textured vertices map into an entry's part of the page
    float entryWidth = 0, entryHeight = 0, entryX = 0, entryY = 0;
    // Divisors for u and v, so they must not be 0; begin puts 1 here when the page is missing or
    // has no size.
    float pageWidth = 1, pageHeight = 1;
    int32_t count = 0;
    GR_TexturedVertex vertices[kPrimMaxUserVertices];
};
PrimUserPrimitive g_PrimUser;

// Must run after each change of g_PrimPrecision, which has to be above 0 and within the table
// size. With 24 segments entry 6 is 90 degrees; entries past the count keep old values that the
// shapes don't read.
void Prim_BuildTables()
{
    for (int32_t i = 0; i <= g_PrimPrecision; ++i) {
        const double angle = 2.0 * M_PI * i / g_PrimPrecision;
        g_PrimCos[i] = static_cast<float>(std::cos(angle));
        g_PrimSin[i] = static_cast<float>(std::sin(angle));
    }
}

// The tables hold the 24 segments of the start before anything draws.
const bool g_PrimTablesReady = (Prim_BuildTables(), true);

// The motion grid (objects) draws its cells as rectangles of four corner colours.
const bool g_PrimGridHookInstalled = [] {
    g_pMotionGridDrawRect = Draw_RectangleColour;
    return true;
}();

// Read while the vertices are written, so a later depth change does not move shapes already in the
// batch.
float Prim_Depth() { return g_Render.view.depth; }

// A whole-number far edge is pushed past its pixel.
float Prim_Nudge(float v) { return std::floor(v) == v ? v + 0.01f : v; }

uint32_t Prim_WithDrawAlpha(uint32_t colour) { return Colour_WithAlpha(colour, Colour_AlphaToByte(Draw_GetAlpha())); }

// Passes no texture. The result can be null, and the callers test for that before writing.
PrimColourVertex* Prim_AllocColour(int32_t kind, int32_t n)
{
    return static_cast<PrimColourVertex*>(GR_Batch_AllocVertices(kind, nullptr, sizeof(PrimColourVertex), n));
}

// Accepts the corners in any order, because the radii come from absolute differences and the
// centre from the mean. For x 10 and 30 the offset gives 11 and 31, so the centre is 21 and the
// radius 10. An outline ignores the centre colour.
void Prim_Ellipse(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline)
{
    x1 += kPrimOffsetX;
    x2 += kPrimOffsetX;
    y1 += kPrimOffsetY;
    y2 += kPrimOffsetY;
    const float rx = std::fabs(x1 - x2) / 2, ry = std::fabs(y1 - y2) / 2;
    const float cx = (x1 + x2) / 2, cy = (y1 + y2) / 2, z = Prim_Depth();
    const int32_t n = g_PrimPrecision;
    if (outline) {
        // One vertex more than there are segments: the last repeats the first angle and closes the
        // strip.
        PrimColourVertex* v = Prim_AllocColour(PR_LINESTRIP, n + 1);
        if (!v) return;
        for (int32_t i = 0; i <= n; ++i) v[i] = {rx * g_PrimCos[i] + cx, ry * g_PrimSin[i] + cy, z, edge};
        return;
    }
    // Separate triangles, each with its own centre vertex: 24 segments take 72 vertices.
    PrimColourVertex* v = Prim_AllocColour(PR_TRIANGLELIST, n * 3);
    if (!v) return;
    for (int32_t i = 0; i < n; ++i) {
        v[i * 3] = {cx, cy, z, centre};
        v[i * 3 + 1] = {rx * g_PrimCos[i] + cx, ry * g_PrimSin[i] + cy, z, edge};
        v[i * 3 + 2] = {rx * g_PrimCos[i + 1] + cx, ry * g_PrimSin[i + 1] + cy, z, edge};
    }
}

// Lays out one centre vertex, four quarter arcs and a closing vertex. The straight sides come
// about by themselves, between the end of one arc and the start of the next.
void Prim_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t centre, uint32_t edge,
                    bool outline)
{
    float left = std::min(x1, x2), top = std::min(y1, y2);
    // For x 10 to 20 the right edge becomes 20.01 and then, with the offset, 21.01, while the left
    // edge is 11.
    float right = Prim_Nudge(std::max(x1, x2)), bottom = Prim_Nudge(std::max(y1, y2));
    left += kPrimOffsetX;
    right += kPrimOffsetX;
    top += kPrimOffsetY;
    bottom += kPrimOffsetY;
    const float w = right - left, h = bottom - top;
    const float cx = (left + right) / 2, cy = (top + bottom) / 2;
    // A radius that is not a number makes square corners: kept, it would put
    // every edge vertex at NaN and the rectangle would vanish.
    rx = std::isnan(rx) ? 0.0f : std::min(rx, w);
    // The corner radius is half of ry, so holding ry to the height keeps ey from going below 0 and
    // the arcs from crossing.
    ry = std::isnan(ry) ? 0.0f : std::min(ry, h);
    const float arcX = rx / 2, arcY = ry / 2;
    // Distance from the rectangle's centre to the arc centres: a width of 100 with rx 20 gives
    // arcX 10 and ex 40.
    const float ex = w / 2 - arcX, ey = h / 2 - arcY;
    // The centre, four arcs of q + 1 points and the closing vertex add up to n + 6, which is 30
    // for 24 segments. A change to the arc loop must change this sum too.
    const int32_t n = g_PrimPrecision, q = n / 4, total = n + 6;
    GR_TexturedVertex* v = GR_Batch_AllocTextured(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, nullptr, total);
    if (!v) return;
    const float z = Prim_Depth();
    v[0] = {0, 0, centre, cx, cy, z};
    int32_t at = 1;
    // Each quarter arc about its corner's centre, both end points included.
    const struct {
        int32_t from, to;
        // Signs that move the arc centre into its corner. With y growing downwards, the first
        // quarter is the bottom right one.
        float sx, sy;
    } quarters[4] = {{0, q, 1, 1}, {q, n / 2, -1, 1}, {n / 2, 3 * q, -1, -1}, {3 * q, n, 1, -1}};
    for (const auto& quarter : quarters)
        for (int32_t i = quarter.from; i <= quarter.to; ++i)
            v[at++] = {
                0, 0, edge, cx + quarter.sx * ex + arcX * g_PrimCos[i], cy + quarter.sy * ey + arcY * g_PrimSin[i], z};
    // The arcs have filled 1 to n + 4, so this is the last vertex allocated; it joins the fourth
    // arc to the first.
    v[at] = v[1];
    // An outline has no use for the centre: left in place it would draw a line from the middle to
    // the edge. The copy makes that first segment zero length.
    if (outline) v[0] = v[1];
}

// Stores one script vertex, with the depth in force at this call, and silently drops it once the
// buffer is full.
void Prim_UserVertex(float x, float y, float u, float v, uint32_t colour, bool textured)
{
    PrimUserPrimitive& p = g_PrimUser;
    if (p.count >= kPrimMaxUserVertices) return;
    if (textured && p.mapped) {
        // Turns 0..1 across the entry into 0..1 across the page. An entry 64 wide at x 128 of a
        // page 256 wide maps u 0.5 to (32 + 128) / 256 = 0.625.
        u = (p.entryWidth * u + p.entryX) / p.pageWidth;
        v = (p.entryHeight * v + p.entryY) / p.pageHeight;
    }
    p.vertices[p.count++] = {u, v, colour, x, y, Prim_Depth()};
}

// Takes the alpha from the argument and leaves the draw alpha out of it.
uint32_t Prim_VertexColour(uint32_t colour, float alpha) { return Colour_WithAlpha(colour, Colour_AlphaToByte(alpha)); }

}  // namespace

void Draw_InitCircleTable()
{
    g_PrimPrecision = 24;
    Prim_BuildTables();
}

void Draw_SetCirclePrecision(int32_t segments)
{
    // A request for 3 becomes 4, 30 becomes 28 and 100 becomes 64.
    int32_t n = std::max(4, segments);
    n = n <= kPrimMaxPrecision ? n & ~3 : kPrimMaxPrecision;
    g_PrimPrecision = n;
    Prim_BuildTables();
}

int32_t Draw_GetCirclePrecision() { return g_PrimPrecision; }

float Draw_GetAlpha() { return s_drawAlpha; }
// The draw alpha is kept as its byte: what is read back is that byte / 255.
void Draw_SetAlpha(float alpha) { s_drawAlpha = static_cast<float>(Colour_AlphaToByte(alpha)) / 255.0f; }
uint32_t Draw_GetColour() { return s_drawColour; }
void Draw_SetColour(uint32_t colour) { s_drawColour = colour & 0xFFFFFFu; }
uint32_t Draw_GetDefaultColour() { return s_drawDefaultColour; }
void Draw_SetDefaultColour(uint32_t colour) { s_drawDefaultColour = colour & 0xFFFFFFu; }

uint32_t Draw_GetPackedColour() { return Prim_WithDrawAlpha(Draw_GetColour()); }

void Draw_Clear(uint32_t colour)
{
    // Shapes still queued would otherwise be drawn after the clear and show on top of it.
    GR_Batch_Flush();
    // Forces the alpha to 255; Draw_ClearAlpha is the form that takes it from the caller.
    GR_Clear(0xFF000000u | (colour & 0xFFFFFFu), 1.0f, 7);
}

void Draw_ClearAlpha(uint32_t colour, float alpha)
{
    GR_Batch_Flush();
    GR_Clear(Colour_WithAlpha(colour, Colour_AlphaToByte(alpha)), 1.0f, 7);
}

void Draw_Point(float x, float y)
{
    PrimColourVertex* v = Prim_AllocColour(PR_POINTLIST, 1);
    if (v) v[0] = {x, y, Prim_Depth(), Draw_GetPackedColour()};
}

void Draw_PointColour(float x, float y, uint32_t colour)
{
    PrimColourVertex* v = Prim_AllocColour(PR_POINTLIST, 1);
    if (v) v[0] = {x, y, Prim_Depth(), Prim_WithDrawAlpha(colour)};
}

void Draw_Line(float x1, float y1, float x2, float y2)
{
    const uint32_t c = Draw_GetPackedColour();
    PrimColourVertex* v = Prim_AllocColour(PR_LINELIST, 2);
    if (!v) return;
    v[0] = {x1, y1, Prim_Depth(), c};
    v[1] = {x2, y2, Prim_Depth(), c};
}

void Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2)
{
    PrimColourVertex* v = Prim_AllocColour(PR_LINELIST, 2);
    if (!v) return;
    v[0] = {x1, y1, Prim_Depth(), Prim_WithDrawAlpha(c1)};
    v[1] = {x2, y2, Prim_Depth(), Prim_WithDrawAlpha(c2)};
}

// Draws the line as a four-cornered fan, each end moved by half the width to both sides, at right
// angles to the direction.
void Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    c1 = Prim_WithDrawAlpha(c1);
    c2 = Prim_WithDrawAlpha(c2);
    x1 += kPrimOffsetX;
    x2 += kPrimOffsetX;
    y1 += kPrimOffsetY;
    y2 += kPrimOffsetY;
    const float length = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
    // A line without length has no direction, and the division below would be by 0.
    if (length == 0) return;
    // For a line from (0, 0) to (10, 0) of width 4, half is 2, o is 0 and r is 2, so the corners
    // lie 2 above and 2 below the line, before the offset.
    const float half = width / 2, o = (y2 - y1) * half / length, r = (x2 - x1) * half / length;
    PrimColourVertex* v = Prim_AllocColour(PR_TRIANGLEFAN, 4);
    if (!v) return;
    const float z = Prim_Depth();
    v[0] = {x1 - o, y1 + r, z, c1};
    v[1] = {x2 - o, y2 + r, z, c2};
    v[2] = {x2 + o, y2 - r, z, c2};
    v[3] = {x1 + o, y1 - r, z, c1};
}

void Draw_LineWidth(float x1, float y1, float x2, float y2, float width)
{
    // Handed on without alpha, since Draw_LineWidthColour adds the draw alpha itself.
    const uint32_t c = Draw_GetColour();
    Draw_LineWidthColour(x1, y1, x2, y2, width, c, c);
}

void Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    const float dx = x2 - x1, dy = y2 - y1, length = std::sqrt(dx * dx + dy * dy);
    if (length == 0) return;
    // A head size that is not a number stays one (std::min would give the
    // whole length for it), and no head is drawn.
    const float s = size >= length ? length : size, hx = dx * s / length, hy = dy * s / length;
    const uint32_t c = Draw_GetPackedColour();
    const float z = Prim_Depth();
    // The shaft runs right to the tip, beneath the head. If it gets no space, the head is still
    // tried.
    PrimColourVertex* line = Prim_AllocColour(PR_LINELIST, 2);
    if (line) {
        line[0] = {x1 + kPrimOffsetX, y1 + kPrimOffsetY, z, c};
        line[1] = {x2 + kPrimOffsetX, y2 + kPrimOffsetY, z, c};
    }
    if (std::isnan(s)) return;
    GR_TexturedVertex* head = GR_Batch_AllocTextured(PR_TRIANGLELIST, nullptr, 3);
    if (!head) return;
    // Tip at the end point, base set back by the head size and a third of it to each side. An
    // arrow from (0, 0) to (30, 0) of size 9 has its base at x 21, y 3 and -3, before the offset.
    const float px[3] = {x2 - hx - hy / 3, x2, x2 - hx + hy / 3};
    const float py[3] = {y2 - hy + hx / 3, y2, y2 - hy - hx / 3};
    for (int32_t i = 0; i < 3; ++i) head[i] = {0, 0, c, px[i] + kPrimOffsetX, py[i] + kPrimOffsetY, z};
}

void Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          bool outline)
{
    // Added before the corners are sorted, so the order given matters: x 10 and 20 cover 10 to
    // 21.01, but 20 and 10 cover 11 to 20.01.
    x2 += kPrimOffsetX;
    y2 += kPrimOffsetY;
    const float left = std::min(x1, x2), right = Prim_Nudge(std::max(x1, x2));
    const float top = std::min(y1, y2), bottom = Prim_Nudge(std::max(y1, y2));
    const float z = Prim_Depth();
    // Built from the sorted edges, so c1 stays at the top left even when the caller swaps the
    // corners.
    const GR_TexturedVertex corners[4] = {{0, 0, Prim_WithDrawAlpha(c1), left, top, z},
                                          {0, 0, Prim_WithDrawAlpha(c2), right, top, z},
                                          {0, 0, Prim_WithDrawAlpha(c3), right, bottom, z},
                                          {0, 0, Prim_WithDrawAlpha(c4), left, bottom, z}};
    // The fifth vertex repeats the first: it closes the outline, and in the fan it only adds a
    // triangle without area.
    GR_TexturedVertex* v = GR_Batch_AllocTextured(outline ? PR_LINESTRIP : PR_TRIANGLEFAN, nullptr, 5);
    if (!v) return;
    for (int32_t i = 0; i < 5; ++i) v[i] = corners[i & 3];
    if (!outline) return;
    // The corner pixels, which a line strip may leave unlit.
    GR_TexturedVertex* p = GR_Batch_AllocTextured(PR_POINTLIST, nullptr, 4);
    if (!p) return;
    for (int32_t i = 0; i < 4; ++i) p[i] = corners[i];
}

void Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline)
{
    const uint32_t c = Draw_GetColour();
    Draw_RectangleColour(x1, y1, x2, y2, c, c, c, c, outline);
}

void Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline)
{
    // Packed here because Prim_RoundRect and Prim_Ellipse write the colours they are given
    // unchanged.
    const uint32_t c = Draw_GetPackedColour();
    Prim_RoundRect(x1, y1, x2, y2, rx, ry, c, c, outline);
}

void Draw_RoundRectColour(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t c1, uint32_t c2,
                          bool outline)
{
    Prim_RoundRect(x1, y1, x2, y2, rx, ry, Prim_WithDrawAlpha(c1), Prim_WithDrawAlpha(c2), outline);
}

void Draw_Circle(float x, float y, float radius, bool outline)
{
    const uint32_t c = Draw_GetPackedColour();
    // The circle goes through its bounding box, so a negative radius draws the same as a positive
    // one.
    Prim_Ellipse(x - radius, y - radius, x + radius, y + radius, c, c, outline);
}

void Draw_CircleColour(float x, float y, float radius, uint32_t c1, uint32_t c2, bool outline)
{
    Prim_Ellipse(x - radius, y - radius, x + radius, y + radius, Prim_WithDrawAlpha(c1), Prim_WithDrawAlpha(c2),
                 outline);
}

void Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline)
{
    const uint32_t c = Draw_GetPackedColour();
    Prim_Ellipse(x1, y1, x2, y2, c, c, outline);
}

void Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline)
{
    Prim_Ellipse(x1, y1, x2, y2, Prim_WithDrawAlpha(c1), Prim_WithDrawAlpha(c2), outline);
}

void Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                         uint32_t c3, bool outline)
{
    const float z = Prim_Depth();
    const GR_TexturedVertex points[3] = {{0, 0, Prim_WithDrawAlpha(c1), x1 + kPrimOffsetX, y1 + kPrimOffsetY, z},
                                         {0, 0, Prim_WithDrawAlpha(c2), x2 + kPrimOffsetX, y2 + kPrimOffsetY, z},
                                         {0, 0, Prim_WithDrawAlpha(c3), x3 + kPrimOffsetX, y3 + kPrimOffsetY, z}};
    // The outline needs a fourth vertex, back at the first point, to close the strip.
    GR_TexturedVertex* v = GR_Batch_AllocTextured(outline ? PR_LINESTRIP : PR_TRIANGLELIST, nullptr, outline ? 4 : 3);
    if (!v) return;
    for (int32_t i = 0; i < 3; ++i) v[i] = points[i];
    if (outline) v[3] = points[0];
}

void Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    const uint32_t c = Draw_GetColour();
    Draw_TriangleColour(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void Draw_Button(float x1, float y1, float x2, float y2, bool up)
{
    const uint32_t light = up ? 0xFFFFFFu : 0x808080u, dark = up ? 0x808080u : 0xFFFFFFu;
    // The two triangles meet along the diagonal from top right to bottom left, which puts one
    // shade on the top and left sides and the other on the bottom and right.
    Draw_TriangleColour(x1, y1, x2, y1, x1, y2, light, light, light, false);
    Draw_TriangleColour(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
    // Covers all but a border about 2 wide, which is what remains visible of the triangles; it
    // uses the draw colour.
    Draw_Rectangle(x1 + 2, y1 + 2, x2 - 2, y2 - 2, false);
}

void Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                    uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder)
{
    if (showBack) {
        Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder) Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    // An amount that is not a number ends up as 0, because std::max returns its first argument
    // when the comparison fails; swapping the arguments would let it through.
    const float a = std::min(100.0f, std::max(0.0f, amount));
    if (a == 0) return;
    switch (direction) {
    // Moves only the edge opposite the anchored one: 25 percent of a bar from 0 to 200 puts x1 at
    // 150.
    case 1: x1 = x2 - (x2 - x1) * a / 100; break;
    case 2: y2 = y1 + (y2 - y1) * a / 100; break;
    case 3: y1 = y2 - (y2 - y1) * a / 100; break;
    default: x2 = x1 + (x2 - x1) * a / 100; break;
    }
    // An amount of 75 merges mid and max at 0.5, and 25 merges min and mid at 0.5. Exactly 50
    // takes the second form at 1.
    const uint32_t c =
        a > 50 ? Colour_Merge(midColour, maxColour, (a - 50) / 50.0) : Colour_Merge(minColour, midColour, a / 50.0);
    Draw_RectangleColour(x1, y1, x2, y2, c, c, c, c, false);
    // Frames only the filled part; the border around the whole bar belongs to the background
    // above.
    if (showBorder) Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

void Draw_Path(const CPath& path, float x, float y, bool absolute)
{
    const float steps = std::nearbyint(path.GetLength() * kPrimPathStep);
    if (!(steps >= 1)) return;  // also a length that is not a number
    if (steps >= kPrimMaxPathVertices) {
        ErrorConsole_Output("draw_path: path too long to draw (length %g)\n", static_cast<double>(path.GetLength()));
        return;
    }
    const int32_t n = static_cast<int32_t>(steps);
    float dx = 0, dy = 0;
    if (!absolute) {
        float sx, sy, speed;
        // The shift carries the path's own start to (x, y) and applies to each vertex alike.
        path.GetPosition(0, &sx, &sy, &speed);
        dx = x - sx;
        dy = y - sy;
    }
    const int32_t count = path.GetClosed() ? n + 1 : n;
    PrimColourVertex* v = Prim_AllocColour(PR_LINESTRIP, count);
    if (!v) return;
    const uint32_t c = Draw_GetPackedColour();
    const float z = Prim_Depth();
    for (int32_t i = 0; i < count; ++i) {
        float px, py, speed;
        path.GetPosition(static_cast<float>(i) / static_cast<float>(n), &px, &py, &speed);
        v[i] = {px + dx, py + dy, z, c};
    }
}

void Draw_PrimitiveBegin(int32_t kind, int64_t texture)
{
    PrimUserPrimitive& p = g_PrimUser;
    p.kind = kind;
    p.textureId = static_cast<int32_t>(texture);
    // Vertices of a primitive that was never ended are dropped here.
    p.count = 0;
    p.mapped = false;
    int32_t id = -1;
    TPageEntry* entry = nullptr;
    const TextureHandleKind handle = TextureHandle_Resolve(texture, &id, &entry);
    if (handle == TEXTURE_HANDLE_NONE) return;
    if (handle == TEXTURE_HANDLE_ID && GR_Texture_EnsureLoaded(id, false, false, false, true)) return;
    // Reached with a handle that fits no known kind and with a texture that failed to load. The
    // primitive stays open, and its vertices are drawn untextured.
    if (handle != TEXTURE_HANDLE_ENTRY) {
        p.textureId = -1;
        Error_Report("Illegal texture supplied.");
        return;
    }
    p.mapped = true;
    p.entryWidth = entry->targetWidth;
    p.entryHeight = entry->targetHeight;
    p.entryX = entry->sourceX;
    p.entryY = entry->sourceY;
    p.textureId = entry->texturePage;
    const CTexture* page = GR_Texture_Get(p.textureId);
    p.pageWidth = page && page->width ? page->width : 1.0f;
    p.pageHeight = page && page->height ? page->height : 1.0f;
}

// Passes textured as false, so the zero u and v are stored without being mapped into a page entry.
void Draw_Vertex(float x, float y) { Prim_UserVertex(x, y, 0, 0, Draw_GetPackedColour(), false); }

void Draw_VertexColour(float x, float y, uint32_t colour, float alpha)
{
    Prim_UserVertex(x, y, 0, 0, Prim_VertexColour(colour, alpha), false);
}

void Draw_VertexTexture(float x, float y, float u, float v)
{
    // When the handle named a page entry, u and v run across that entry; otherwise they are kept
    // as given.
    Prim_UserVertex(x, y, u, v, Draw_GetPackedColour(), true);
}

void Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha)
{
    Prim_UserVertex(x, y, u, v, Prim_VertexColour(colour, alpha), true);
}

void Draw_PrimitiveEnd()
{
    PrimUserPrimitive& p = g_PrimUser;
    int32_t n = p.count;
    const int32_t kind = p.kind;
    // The end closes the primitive: a second end, or vertices given before the
    // next begin, must not draw these vertices again.
    p.kind = 0;
    p.count = 0;
    // Serves to reject a primitive with too few vertices and to trim the lists. Strips and fans
    // keep all their vertices.
    int32_t primitives = 0;
    switch (kind) {
    case PR_POINTLIST: primitives = n; break;
    case PR_LINELIST: primitives = n / 2; break;
    case PR_LINESTRIP: primitives = n - 1; break;
    case PR_TRIANGLELIST: primitives = n / 3; break;
    case PR_TRIANGLESTRIP:
    case PR_TRIANGLEFAN: primitives = n - 2; break;
    default: return;
    }
    if (primitives <= 0) return;
    // A list takes only its whole lines or triangles: the batch may go on with
    // the next shape of the same kind, which a stray vertex would shift.
    if (kind == PR_LINELIST) n = primitives * 2;
    // 7 vertices make 2 whole triangles, so 6 are copied.
    if (kind == PR_TRIANGLELIST) n = primitives * 3;
    // Looked up again by id, not held since begin; if the page is gone by now, the vertices go out
    // without a texture.
    const CTexture* page = p.textureId >= 0 ? GR_Texture_Get(p.textureId) : nullptr;
    GR_TexturedVertex* v = GR_Batch_AllocTextured(kind, page ? page->texture : nullptr, n);
    if (!v) return;
    std::copy(p.vertices, p.vertices + n, v);
}

int32_t Draw_PrimitiveVertexCount() { return g_PrimUser.count; }
