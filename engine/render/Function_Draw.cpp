// The shape, colour and primitive built-ins: they read their arguments and hand
// them to the primitive drawing in Graphics_Primitive.
#include "render/Function_Draw.h"

#include <algorithm>
#include <array>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "objects/Path.h"
#include "render/Graphics_Colour.h"
#include "render/Graphics_ColourHSV.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_TextureHandle.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Render_State.h"

namespace {

// The vector anti-aliasing settings vector sprites read. The level starts at
// a whole pixel, so switching anti-aliasing on softens the edges at once.
bool g_DrawSwfAA = false;
float g_DrawSwfAALevel = 1.0f;

// What a path index or primitive kind that no int32 holds (NaN, 2^32 and past)
// reads as: no path and no kind, rather than the one its low word names.
constexpr int32_t kDrawNoPath = -1;
constexpr int32_t kDrawNoKind = 0;

// The argument count stays unnamed, so a body cannot check it. Each body reads up to the count its
// row in kDrawShapeRows gives, and a body that reads one argument more needs that number raised
// too.
#define DRAWFN(name) \
    void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, int32_t, [[maybe_unused]] RValue* args)

// The number passes through int32 and is then reinterpreted as unsigned, so -1 becomes 0xFFFFFFFF
// and a negative number still yields a bit pattern.
uint32_t DrawFn_Colour(RValue* args, int32_t i) { return static_cast<uint32_t>(ZBGetInt32(args, i)); }
float DrawFn_F(RValue* args, int32_t i) { return ZBGetFloat(args, i); }
// An outline argument read as a float counts when above 0.
bool DrawFn_FloatFlag(RValue* args, int32_t i) { return ZBGetFloat(args, i) > 0.0f; }

// Reads n colours from argument `first` on, one after another.
template <size_t N>
std::array<uint32_t, N> DrawFn_Colours(RValue* args, int32_t first)
{
    // The reader is a template argument, so each element goes through DrawFn_Colour. An array
    // filled by one helper leaves the drawing call with plain values, and no conversion has to
    // happen in its argument list.
    return ZBGetInOrder<uint32_t, N, DrawFn_Colour>(args, first);
}

DRAWFN(F_MakeColourHSV)
{
    // Arguments are converted into locals before the work starts, because converting a struct can
    // run script code through its valueOf. The three floats are hue, saturation and value, in that
    // order.
    const auto p = ZBGetFloats<3>(args, 0);
    const ColourHSV hsv = ColourHSV_Set(p[0], p[1], p[2]);
    // Script numbers are doubles, and a double holds each 32-bit integer exactly, so the packed
    // colour survives the trip.
    RValue_SetReal(&result, static_cast<double>(ColourHSV_ToRGB(hsv)));
}

// The three getters each convert the whole colour and keep one component, so reading all three of
// a colour converts it three times.
DRAWFN(F_ColourGetHue) { RValue_SetReal(&result, Colour_ToHSV(DrawFn_Colour(args, 0)).hue); }
DRAWFN(F_ColourGetSaturation) { RValue_SetReal(&result, Colour_ToHSV(DrawFn_Colour(args, 0)).saturation); }
DRAWFN(F_ColourGetValue) { RValue_SetReal(&result, Colour_ToHSV(DrawFn_Colour(args, 0)).value); }

DRAWFN(F_MergeColour)
{
    // Colours are arguments 0 and 1, the amount is argument 2. The amount is handed on as read,
    // with no clamping here.
    const auto c = DrawFn_Colours<2>(args, 0);
    const float amount = DrawFn_F(args, 2);
    RValue_SetReal(&result, static_cast<double>(Colour_Merge(c[0], c[1], amount)));
}

DRAWFN(F_DrawClear) { Draw_Clear(DrawFn_Colour(args, 0)); }

DRAWFN(F_DrawClearAlpha)
{
    // The colour gets its own statement because C++ does not fix the order in which call arguments
    // are evaluated. With both reads inside the call, two valueOf conversions could run in either
    // order.
    const uint32_t colour = DrawFn_Colour(args, 0);
    Draw_ClearAlpha(colour, DrawFn_F(args, 1));
}

// This changes a flag in the shared render state and does nothing else: no flush and no drawing
// happens here.
DRAWFN(F_ShaderEnableCornerId) { g_Render.draw.cornerId = ZBGetBool(args, 0); }

// The switch and the level are independent. Turning anti-aliasing off leaves the level alone, so
// turning it on again brings the earlier softness back.
DRAWFN(F_DrawEnableSwfAA) { g_DrawSwfAA = ZBGetBool(args, 0); }

// A level that is not a number stores 0: clamping would keep the NaN.
DRAWFN(F_DrawSetSwfAALevel)
{
    const float level = DrawFn_F(args, 0);
    // Comparing the level with itself is false just for NaN. Otherwise 2.5 is stored as 1 and -3
    // as 0, which keeps the 0..1 range that Draw_GetSwfAALevel promises.
    g_DrawSwfAALevel = level == level ? std::clamp(level, 0.0f, 1.0f) : 0.0f;
}

// Gives the stored level, not the one asked for: after setting 3 this returns 1.
DRAWFN(F_DrawGetSwfAALevel) { RValue_SetReal(&result, g_DrawSwfAALevel); }

DRAWFN(F_DrawGetCirclePrecision) { RValue_SetReal(&result, Draw_GetCirclePrecision()); }

// A count past the int32 range is held at its end: 2^32 + 8 is 64 segments, not 8.
DRAWFN(F_DrawSetCirclePrecision) { Draw_SetCirclePrecision(ZBGetInt32Held(args, 0)); }

DRAWFN(F_DrawPath)
{
    // Just the number is taken at this point. The pointer must not be fetched yet, since the three
    // reads that follow can run script code.
    const int32_t index = ZBGetIdHeld(args, 0, kDrawNoPath);
    const float x = DrawFn_F(args, 1), y = DrawFn_F(args, 2);
    const bool absolute = ZBGetBool(args, 3);
    // Looked up after the other arguments: a struct's valueOf runs script
    // code, which may delete the path.
    const CPath* path = Path_Data(index);
    // The return matters as much as the report, since the path is dereferenced just below.
    if (!path) {
        Error_Report("Trying to drawn non-existing path.");
        return;
    }
    Draw_Path(*path, x, y, absolute);
}

DRAWFN(F_DrawHealthbar)
{
    // Five floats fill arguments 0 to 4, three colours 5 to 7, then come the direction and two
    // flags, which makes the 11 in the table row.
    const auto p = ZBGetFloats<5>(args, 0);
    const auto c = DrawFn_Colours<3>(args, 5);
    // A direction past the int32 range is none of the four and fills from the left.
    const int32_t direction = ZBGetInt32Held(args, 8);
    const bool showBack = ZBGetBool(args, 9);
    const bool showBorder = ZBGetBool(args, 10);
    // The script gives three colours but the drawing takes four: the third one passed is the
    // halfway merge of c[1] and c[2], worked out here.
    Draw_Healthbar(p[0], p[1], p[2], p[3], p[4], c[0], c[1], Colour_Merge(c[1], c[2], 0.5), c[2], direction, showBack,
                   showBorder);
}

// ---- the forwarders -----------------------------------------------------------------------

DRAWFN(F_DrawPoint)
{
    // The forwarders share one pattern: coordinates first, then colours, then a flag, each group
    // starting at the index where the one before it ended. They keep no state of their own.
    const auto p = ZBGetFloats<2>(args, 0);
    Draw_Point(p[0], p[1]);
}

DRAWFN(F_DrawPointColour)
{
    const auto p = ZBGetFloats<2>(args, 0);
    // Reading the colour inside the call is fine because it is the one conversion left there; p is
    // already complete, so no order is left open.
    Draw_PointColour(p[0], p[1], DrawFn_Colour(args, 2));
}

DRAWFN(F_DrawLine)
{
    const auto p = ZBGetFloats<4>(args, 0);
    Draw_Line(p[0], p[1], p[2], p[3]);
}

DRAWFN(F_DrawLineColour)
{
    const auto p = ZBGetFloats<4>(args, 0);
    // The colours start at 4 because four coordinates come before them: 4 + 2 gives the 6
    // arguments of the row.
    const auto c = DrawFn_Colours<2>(args, 4);
    Draw_LineColour(p[0], p[1], p[2], p[3], c[0], c[1]);
}

DRAWFN(F_DrawLineWidth)
{
    const auto p = ZBGetFloats<5>(args, 0);
    Draw_LineWidth(p[0], p[1], p[2], p[3], p[4]);
}

DRAWFN(F_DrawLineWidthColour)
{
    const auto p = ZBGetFloats<5>(args, 0);
    // The width is the fifth float, which moves the colours to index 5 here, against 4 in
    // F_DrawLineColour.
    const auto c = DrawFn_Colours<2>(args, 5);
    Draw_LineWidthColour(p[0], p[1], p[2], p[3], p[4], c[0], c[1]);
}

DRAWFN(F_DrawRectangle)
{
    const auto p = ZBGetFloats<4>(args, 0);
    Draw_Rectangle(p[0], p[1], p[2], p[3], ZBGetBool(args, 4));
}

DRAWFN(F_DrawRectangleColour)
{
    const auto p = ZBGetFloats<4>(args, 0);
    const auto c = DrawFn_Colours<4>(args, 4);
    // Four coordinates, four colours at 4 to 7 and the flag at 8 account for the 9 arguments in
    // the row.
    Draw_RectangleColour(p[0], p[1], p[2], p[3], c[0], c[1], c[2], c[3], ZBGetBool(args, 8));
}

DRAWFN(F_DrawRoundRect)
{
    const auto p = ZBGetFloats<4>(args, 0);
    // Without the ext form the corner size is fixed at 10 by 10. F_DrawRoundRectExt reads it from
    // arguments 4 and 5 instead, which pushes its flag from 4 to 6.
    Draw_RoundRect(p[0], p[1], p[2], p[3], 10, 10, ZBGetBool(args, 4));
}

DRAWFN(F_DrawRoundRectExt)
{
    const auto p = ZBGetFloats<6>(args, 0);
    // The flag is tested as a float above 0, so 0.25 counts as set while 0 and -1 do not.
    Draw_RoundRect(p[0], p[1], p[2], p[3], p[4], p[5], DrawFn_FloatFlag(args, 6));
}

DRAWFN(F_DrawRoundRectColour)
{
    const auto p = ZBGetFloats<4>(args, 0);
    const auto c = DrawFn_Colours<2>(args, 4);
    // Uses the same fixed 10 by 10 as F_DrawRoundRect; change both together or the plain and
    // coloured shapes get different corners.
    Draw_RoundRectColour(p[0], p[1], p[2], p[3], 10, 10, c[0], c[1], ZBGetBool(args, 6));
}

DRAWFN(F_DrawRoundRectColourExt)
{
    const auto p = ZBGetFloats<6>(args, 0);
    const auto c = DrawFn_Colours<2>(args, 6);
    Draw_RoundRectColour(p[0], p[1], p[2], p[3], p[4], p[5], c[0], c[1], ZBGetBool(args, 8));
}

DRAWFN(F_DrawTriangle)
{
    const auto p = ZBGetFloats<6>(args, 0);
    Draw_Triangle(p[0], p[1], p[2], p[3], p[4], p[5], DrawFn_FloatFlag(args, 6));
}

DRAWFN(F_DrawTriangleColour)
{
    const auto p = ZBGetFloats<6>(args, 0);
    // Six coordinates come first, so the three corner colours sit at 6 to 8 and the flag at 9.
    const auto c = DrawFn_Colours<3>(args, 6);
    Draw_TriangleColour(p[0], p[1], p[2], p[3], p[4], p[5], c[0], c[1], c[2], ZBGetBool(args, 9));
}

DRAWFN(F_DrawCircle)
{
    const auto p = ZBGetFloats<3>(args, 0);
    Draw_Circle(p[0], p[1], p[2], ZBGetBool(args, 3));
}

DRAWFN(F_DrawCircleColour)
{
    const auto p = ZBGetFloats<3>(args, 0);
    // A circle has three floats where the ellipse has four, so its colours start at 3 and its flag
    // is at 5.
    const auto c = DrawFn_Colours<2>(args, 3);
    Draw_CircleColour(p[0], p[1], p[2], c[0], c[1], ZBGetBool(args, 5));
}

DRAWFN(F_DrawEllipse)
{
    const auto p = ZBGetFloats<4>(args, 0);
    Draw_Ellipse(p[0], p[1], p[2], p[3], ZBGetBool(args, 4));
}

DRAWFN(F_DrawEllipseColour)
{
    const auto p = ZBGetFloats<4>(args, 0);
    const auto c = DrawFn_Colours<2>(args, 4);
    Draw_EllipseColour(p[0], p[1], p[2], p[3], c[0], c[1], ZBGetBool(args, 6));
}

DRAWFN(F_DrawArrow)
{
    const auto p = ZBGetFloats<5>(args, 0);
    Draw_Arrow(p[0], p[1], p[2], p[3], p[4]);
}

DRAWFN(F_DrawButton)
{
    const auto p = ZBGetFloats<4>(args, 0);
    Draw_Button(p[0], p[1], p[2], p[3], ZBGetBool(args, 4));
}

// Passes -1 in the place where the textured form passes a texture handle.
DRAWFN(F_DrawPrimitiveBegin) { Draw_PrimitiveBegin(ZBGetIdHeld(args, 0, kDrawNoKind), -1); }

DRAWFN(F_DrawPrimitiveBeginTexture)
{
    // The kind is read before the handle so that the arguments are converted from left to right.
    const int32_t kind = ZBGetIdHeld(args, 0, kDrawNoKind);
    Draw_PrimitiveBegin(kind, TextureHandle_Argument(args, 1));
}

DRAWFN(F_DrawPrimitiveEnd) { Draw_PrimitiveEnd(); }

// Nothing about the open primitive is remembered in this file. Begin, vertex and end calls pass
// straight through, so their order is the one the script makes them in.
DRAWFN(F_DrawVertex)
{
    const auto p = ZBGetFloats<2>(args, 0);
    Draw_Vertex(p[0], p[1]);
}

DRAWFN(F_DrawVertexColour)
{
    const auto p = ZBGetFloats<2>(args, 0);
    // The alpha at index 3 is read after the colour, as the last conversion, so it can stay inside
    // the call.
    const uint32_t colour = DrawFn_Colour(args, 2);
    Draw_VertexColour(p[0], p[1], colour, DrawFn_F(args, 3));
}

DRAWFN(F_DrawVertexTexture)
{
    const auto p = ZBGetFloats<4>(args, 0);
    Draw_VertexTexture(p[0], p[1], p[2], p[3]);
}

DRAWFN(F_DrawVertexTextureColour)
{
    const auto p = ZBGetFloats<4>(args, 0);
    // Two position floats and two texture floats come first, which puts the colour at 4 and the
    // alpha at 5.
    const uint32_t colour = DrawFn_Colour(args, 4);
    Draw_VertexTextureColour(p[0], p[1], p[2], p[3], colour, DrawFn_F(args, 5));
}

// Names with a colour in them appear twice, as color and colour, with the same body and count; add
// or change both rows together. The number is the argument count and must cover the highest index
// the body reads: draw_healthbar reads up to index 10, hence 11.
const BuiltinFunctionRow kDrawShapeRows[] = {
    {"make_color_hsv", F_MakeColourHSV, 3},
    {"make_colour_hsv", F_MakeColourHSV, 3},
    {"color_get_hue", F_ColourGetHue, 1},
    {"colour_get_hue", F_ColourGetHue, 1},
    {"color_get_saturation", F_ColourGetSaturation, 1},
    {"colour_get_saturation", F_ColourGetSaturation, 1},
    {"color_get_value", F_ColourGetValue, 1},
    {"colour_get_value", F_ColourGetValue, 1},
    {"merge_color", F_MergeColour, 3},
    {"merge_colour", F_MergeColour, 3},
    {"draw_clear", F_DrawClear, 1},
    {"draw_clear_alpha", F_DrawClearAlpha, 2},
    {"draw_point", F_DrawPoint, 2},
    {"draw_line", F_DrawLine, 4},
    {"draw_line_width", F_DrawLineWidth, 5},
    {"draw_rectangle", F_DrawRectangle, 5},
    {"draw_roundrect", F_DrawRoundRect, 5},
    {"draw_roundrect_ext", F_DrawRoundRectExt, 7},
    {"draw_triangle", F_DrawTriangle, 7},
    {"draw_circle", F_DrawCircle, 4},
    {"draw_ellipse", F_DrawEllipse, 5},
    {"draw_arrow", F_DrawArrow, 5},
    {"draw_button", F_DrawButton, 5},
    {"draw_healthbar", F_DrawHealthbar, 11},
    {"draw_path", F_DrawPath, 4},
    {"draw_point_color", F_DrawPointColour, 3},
    {"draw_point_colour", F_DrawPointColour, 3},
    {"draw_line_color", F_DrawLineColour, 6},
    {"draw_line_colour", F_DrawLineColour, 6},
    {"draw_line_width_color", F_DrawLineWidthColour, 7},
    {"draw_line_width_colour", F_DrawLineWidthColour, 7},
    {"draw_rectangle_color", F_DrawRectangleColour, 9},
    {"draw_rectangle_colour", F_DrawRectangleColour, 9},
    {"draw_roundrect_color", F_DrawRoundRectColour, 7},
    {"draw_roundrect_colour", F_DrawRoundRectColour, 7},
    {"draw_roundrect_color_ext", F_DrawRoundRectColourExt, 9},
    {"draw_roundrect_colour_ext", F_DrawRoundRectColourExt, 9},
    {"draw_triangle_color", F_DrawTriangleColour, 10},
    {"draw_triangle_colour", F_DrawTriangleColour, 10},
    {"draw_circle_color", F_DrawCircleColour, 6},
    {"draw_circle_colour", F_DrawCircleColour, 6},
    {"draw_ellipse_color", F_DrawEllipseColour, 7},
    {"draw_ellipse_colour", F_DrawEllipseColour, 7},
    {"draw_get_circle_precision", F_DrawGetCirclePrecision, 0},
    {"draw_set_circle_precision", F_DrawSetCirclePrecision, 1},
    {"draw_primitive_begin", F_DrawPrimitiveBegin, 1},
    {"draw_primitive_begin_texture", F_DrawPrimitiveBeginTexture, 2},
    {"draw_primitive_end", F_DrawPrimitiveEnd, 0},
    {"draw_vertex", F_DrawVertex, 2},
    {"draw_vertex_color", F_DrawVertexColour, 4},
    {"draw_vertex_colour", F_DrawVertexColour, 4},
    {"draw_vertex_texture", F_DrawVertexTexture, 4},
    {"draw_vertex_texture_color", F_DrawVertexTextureColour, 6},
    {"draw_vertex_texture_colour", F_DrawVertexTextureColour, 6},
    {"shader_enable_corner_id", F_ShaderEnableCornerId, 1},
    {"draw_enable_swf_aa", F_DrawEnableSwfAA, 1},
    {"draw_set_swf_aa_level", F_DrawSetSwfAALevel, 1},
    {"draw_get_swf_aa_level", F_DrawGetSwfAALevel, 0},
};

#undef DRAWFN

}  // namespace

// The bodies and the table have internal linkage, so this is how the rest of the engine reaches
// them.
void Draw_RegisterShapeBuiltins() { Function_Attach(kDrawShapeRows); }

// The settings are private to this file; outside code reads them through these two functions and
// cannot change them.
bool Draw_GetSwfAA() { return g_DrawSwfAA; }
float Draw_GetSwfAALevel() { return g_DrawSwfAALevel; }
