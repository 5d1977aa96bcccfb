// The surface built-ins.
#include "render/Function_Surface.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Debug_Hooks.h"
#include "core/Error.h"
#include "core/IBuffer.h"
#include "core/RValue.h"
#include "data/Header.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_PixelCopy.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/PNG_Write.h"
#include "render/Render_State.h"

namespace {

// Ids, sizes, slots, formats and positions are read held in the int32 range:
// 2^32 + id names no surface (a free must not reach surface id) and 2^32 + 8
// is no width of 8. Colours alone keep their low 32 bits.

// The id of argument i when it names a surface; else the report.
bool SurfaceArgExists(RValue* args, int32_t i, int32_t* id)
{
    *id = ZBGetInt32Held(args, i);
    // The id is written before the check, so the caller's variable is filled even when the answer
    // is false. Callers stop on false, as the report has already been made here.
    if (Surface_Exists(*id)) return true;
    Error_Report("Trying to use non-existing surface.");
    return false;
}

// A surface notice for the debugger's message queue (kept while it can take them).
void SurfaceNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Only events that really happened are announced: callers send a notice after a create, resize or
// free has succeeded, not when one is asked for.
void SurfaceNotice(const char* format, ...)
{
    // Both the hook and the header's flag are needed. Without either one the function leaves
    // before any text is formatted, so a notice costs next to nothing in a normal run.
    if (!g_pDebugEchoHook || !g_GameHeader.debuggerMessages) return;
    char text[128];
    va_list args;
    va_start(args, format);
    // The text is cut at 127 characters plus the terminator, so a longer message loses its end
    // instead of running past the buffer.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_pDebugEchoHook(4, text);
}

// A size past the int32 range (also an infinity) is no size: 0, refused as one.
int32_t SurfaceSizeArg(RValue* args, int32_t i)
{
    int32_t size = 0;
    return ZBGetInt32InRange(args, i, &size) ? size : 0;
}

// The cast keeps the bit pattern, so a colour argument of -1 becomes 0xFFFFFFFF.
uint32_t SurfaceColour(RValue* args, int32_t i) { return static_cast<uint32_t>(ZBGetInt32(args, i)); }

// The old value of the result is released before an array takes its place, so the result must be
// initialised on entry. The array gets its full length first, which lets the loop fill elements
// that already exist.
void SurfaceArrayOfFloats(RValue* result, const float* values, int32_t n)
{
    RValue_Release(result);
    RefArray* a = RValue_InitArray(result);
    Array_Resize(a, n);
    for (int32_t i = 0; i < n; ++i) RValue_SetReal(Array_ItemPtr(a, i), double(values[i]));
}

// The bytes are copied, not read through a cast pointer, because pixel data need not be aligned
// for a 16-bit read. They are taken in the machine's own order: 34 12 reads as 0x1234 on a
// little-endian one.
uint16_t SurfaceU16(const uint8_t* p)
{
    uint16_t v;
    memcpy(&v, p, 2);
    return v;
}

void F_SurfaceCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    // This 0 is what a refused size or format returns. Past those checks the id from
    // Surface_Create replaces it, and a negative id, meaning no surface was made, is handed to the
    // script as it is.
    RValue_SetReal(&result, 0);
    const int32_t w = SurfaceSizeArg(args, 0), h = SurfaceSizeArg(args, 1);
    if (w <= 0 || h <= 0) {
        Error_Report("Can't create a surface with either a width or height with a value less than or equal to zero");
        return;
    }
    // With two arguments the surface gets format 6, the one format that SurfaceSave accepts. A
    // given format passes two tests, first that it is known at all and then that the device
    // supports it, each with its own report.
    int32_t format = 6;
    if (argc >= 3) {
        format = ZBGetInt32Held(args, 2);
        if (!Surface_FormatIsValid(format)) {
            Error_Report("Surface can't be created with format %d\n", format);
            return;
        }
        if (!GR_SurfaceFormatSupported(format)) {
            Error_Report("Platform doesn't support surface created with format %d\n", format);
            return;
        }
    }
    const int32_t id = Surface_Create(w, h, -1, format);
    RValue_SetReal(&result, id);
    if (id >= 0) SurfaceNotice("Create %ix%i surface (id %i)", w, h, id);
}

// None of the arguments is read: each call reports an error and returns -1, which is no surface
// id.
void F_SurfaceCreateExt(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Error_Report("surface_create_ext() not supported");
    RValue_SetReal(&result, -1);
}

void F_SurfaceFormatIsSupported(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t format = ZBGetInt32Held(args, 0);
    // The device is asked only about formats that are known, the same order of tests as in
    // F_SurfaceCreate. An unknown format answers 0 here without an error.
    RValue_SetReal(&result, Surface_FormatIsValid(format) && GR_SurfaceFormatSupported(format) ? 1 : 0);
}

void F_SurfaceGetFormat(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, Surface_GetFormat(ZBGetInt32Held(args, 0)));
}

void F_SurfaceResize(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = ZBGetInt32Held(args, 0), w = ZBGetInt32Held(args, 1), h = ZBGetInt32Held(args, 2);
    // Both sides must lie in 1 to 8192, ends included. This holds for the application surface too,
    // since the test comes before that case is split off.
    if (w < 1 || h < 1 || w > 8192 || h > 8192) {
        Error_Report("Invalid surface dimensions");
        return;
    }
    // The application surface is not resized at once: its new size is stored and marked pending,
    // and the script gets 1 straight away. A second call before the resize is carried out replaces
    // the stored size. This case comes before the existence test, so the request is kept even if
    // the surface is not there at the moment.
    if (id == g_Render.surfaces.appId) {
        g_Render.surfaces.app.pendingWidth = w;
        g_Render.surfaces.app.pendingHeight = h;
        g_Render.surfaces.app.resizePending = true;
        RValue_SetReal(&result, 1);
        return;
    }
    if (!Surface_Exists(id)) {
        Error_Report("Surface does not exist");
        return;
    }
    if (Surface_Resize(id, w, h)) {
        RValue_SetReal(&result, 1);
        SurfaceNotice("Resize surface to %ix%i (id %i)", w, h, id);
    }
}

void F_SurfaceFree(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = ZBGetInt32Held(args, 0);
    // A negative id is ignored without a report, so freeing a variable that still holds -1 does no
    // harm.
    if (id < 0) return;
    // A surface in use as a target must stay until surface_reset_target has taken it off the
    // stack, or drawing would go on into a texture that is gone.
    if (Surface_IsTarget(id)) {
        Error_Report("Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
                     "surface stack.");
        return;
    }
    // Existence is compared before and after the free, so the notice goes out only when this call
    // removed the surface. Freeing an id that names none stays silent.
    const bool existed = Surface_Exists(id);
    Surface_Free(id, false);
    if (existed && !Surface_Exists(id)) SurfaceNotice("Free surface (id %i)", id);
}

void F_SurfaceExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    // A value of kind VALUE_REF is answered with 0 before any conversion, so it cannot be read as
    // a number that happens to match a live surface.
    if (KindOf(&args[0]) == VALUE_REF) return RValue_SetReal(&result, 0);
    RValue_SetReal(&result, Surface_Exists(ZBGetInt32Held(args, 0)) ? 1 : 0);
}

void F_SurfaceGetWidth(RValue& r, CInstance*, CInstance*, int32_t, RValue* args) { RValue_SetReal(&r, Surface_GetWidth(ZBGetInt32Held(args, 0))); }
void F_SurfaceGetHeight(RValue& r, CInstance*, CInstance*, int32_t, RValue* args) { RValue_SetReal(&r, Surface_GetHeight(ZBGetInt32Held(args, 0))); }

void F_SurfaceGetTexture(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    // The result is a pointer-kind value that carries the texture id itself: id 5 becomes a
    // pointer with the value 5. It must not be followed as an address. The texture built-ins tell
    // such small values from real entry pointers by comparing them with the texture count.
    RValue_Release(&result);
    RValue_InitPtr(&result, reinterpret_cast<void*>(intptr_t(Surface_GetTextureId(ZBGetInt32Held(args, 0)))));
}

void F_SurfaceGetTarget(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(&r, Surface_GetTarget()); }
void F_SurfaceGetTargetExt(RValue& r, CInstance*, CInstance*, int32_t, RValue* args) { RValue_SetReal(&r, Surface_GetTargetSlot(ZBGetInt32Held(args, 0))); }
void F_SurfaceSetTarget(RValue& r, CInstance*, CInstance*, int32_t, RValue* args) { RValue_SetReal(&r, Surface_SetTarget(0, ZBGetInt32Held(args, 0)) ? 1 : 0); }
void F_SurfaceSetTargetExt(RValue& r, CInstance*, CInstance*, int32_t, RValue* args)
{
    // The first argument is the slot and the second the surface, whereas surface_set_target takes
    // only the surface and uses slot 0.
    const auto a = ZBGetInt32sHeld<2>(args, 0);
    RValue_SetReal(&r, Surface_SetTarget(a[0], a[1]) ? 1 : 0);
}
void F_SurfaceResetTarget(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(&r, Surface_ResetTarget() ? 1 : 0); }
// Scripts speak of disabling depth while the setting stores whether depth buffers are wanted, so
// the value is negated here and again in F_SurfaceGetDepthDisable. The two must be changed
// together.
void F_SurfaceDepthDisable(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { Surface_SetDepthBuffers(!ZBGetBool(args, 0)); }
void F_SurfaceGetDepthDisable(RValue& r, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(&r, Surface_GetDepthBuffers() ? 0 : 1); }

void F_DrawSurface(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t id;
    if (!SurfaceArgExists(args, 0, &id)) return;
    const auto p = ZBGetFloats<2>(args, 1);
    Surface_Draw(id, p[0], p[1]);
}

void F_DrawSurfaceExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t id;
    if (!SurfaceArgExists(args, 0, &id)) return;
    const auto p = ZBGetFloats<5>(args, 1);
    // The colour is read into a local before the call because C++ does not fix the order in which
    // call arguments are evaluated. Converting a value may run script code, so the order in which
    // arguments are read can be noticed.
    const uint32_t colour = SurfaceColour(args, 6);
    Surface_DrawExt(id, p[0], p[1], p[2], p[3], p[4], colour, ZBGetFloat(args, 7));
}

void F_DrawSurfaceStretched(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t id;
    if (!SurfaceArgExists(args, 0, &id)) return;
    const auto p = ZBGetFloats<4>(args, 1);
    // White as the blend colour leaves the surface's own colours unchanged, and the alpha is the
    // current draw alpha. The _ext form takes both from the script instead.
    Surface_DrawStretched(id, p[0], p[1], p[2], p[3], 0xFFFFFF, Draw_GetAlpha());
}

void F_DrawSurfaceStretchedExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t id;
    if (!SurfaceArgExists(args, 0, &id)) return;
    const auto p = ZBGetFloats<4>(args, 1);
    const uint32_t colour = SurfaceColour(args, 5);
    Surface_DrawStretched(id, p[0], p[1], p[2], p[3], colour, ZBGetFloat(args, 6));
}

void F_DrawSurfacePart(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = ZBGetInt32Held(args, 0);
    const auto p = ZBGetFloats<6>(args, 1);
    // The two ones are the scales, so the part is drawn at its own size. The id is passed on
    // without a test here, unlike in the whole-surface draws, which leaves an unknown id to
    // Surface_DrawPart.
    Surface_DrawPart(id, p[0], p[1], p[2], p[3], p[4], p[5], 1, 1, 0xFFFFFF, Draw_GetAlpha());
}

void F_DrawSurfacePartExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = ZBGetInt32Held(args, 0);
    const auto p = ZBGetFloats<8>(args, 1);
    const uint32_t colour = SurfaceColour(args, 9);
    Surface_DrawPart(id, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], colour, ZBGetFloat(args, 10));
}

void F_DrawSurfaceGeneral(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t id;
    if (!SurfaceArgExists(args, 0, &id)) return;
    const auto p = ZBGetFloats<9>(args, 1);
    // Nine floats fill arguments 1 to 9, so the four colours start at 10 and the alpha sits at 14.
    // The colours are fetched strictly in order for the same reason as in F_DrawSurfaceExt.
    const auto c = ZBGetInOrder<uint32_t, 4, SurfaceColour>(args, 10);
    Surface_DrawGeneral(id, p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], c[0], c[1], c[2], c[3],
                        ZBGetFloat(args, 14));
}

// draw_surface_tiled(_ext): the surface, its position, then (ext) the scales,
// colour and alpha, read in that order.
void SurfaceDrawTiled(RValue* args, bool ext)
{
    const CRoom* room = g_RunRoom;
    // The tiling is given the room's size, so without a running room nothing is drawn. This return
    // comes before the surface is looked at, so a bad id is not reported then.
    if (!room) return;
    int32_t id;
    if (!SurfaceArgExists(args, 0, &id)) return;
    const auto p = ZBGetFloats<2>(args, 1);
    float xScale = 1, yScale = 1, alpha = Draw_GetAlpha();
    uint32_t colour = 0xFFFFFF;
    if (ext) {
        const auto scale = ZBGetFloats<2>(args, 3);
        xScale = scale[0];
        yScale = scale[1];
        colour = SurfaceColour(args, 5);
        alpha = ZBGetFloat(args, 6);
    }
    Surface_DrawTiled(id, p[0], p[1], xScale, yScale, true, true, 0, 0, float(room->m_width), float(room->m_height),
                      colour, alpha);
}

void F_DrawSurfaceTiled(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { SurfaceDrawTiled(args, false); }

void F_DrawSurfaceTiledExt(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { SurfaceDrawTiled(args, true); }

// A surface copied onto itself cannot be sampled while it is the render target;
// the part of the rectangle inside it is moved through a pixel block instead.
void SurfaceCopyWithin(int32_t id, int32_t x, int32_t y, int32_t sx, int32_t sy, int32_t sw, int32_t sh)
{
    // The edges are 64-bit because sx + sw can pass the int32 range, as with sx = 2147483647 and
    // sw = 1.
    int64_t left = sx, top = sy, right = int64_t(sx) + sw, bottom = int64_t(sy) + sh;
    int64_t tx = x, ty = y;
    // Cutting off the part left of the surface moves the destination by the same amount. With sx =
    // -3, sw = 8 and x = 10, the source becomes columns 0 to 4 and they land at 13, so each pixel
    // keeps its place in the copy.
    if (left < 0) tx -= left, left = 0;
    if (top < 0) ty -= top, top = 0;
    right = std::min<int64_t>(right, Surface_GetWidth(id));
    bottom = std::min<int64_t>(bottom, Surface_GetHeight(id));
    // Besides an empty rectangle, this catches a destination that the shift above pushed past
    // int32, which the casts below could not hold.
    if (right <= left || bottom <= top || tx > INT32_MAX || ty > INT32_MAX) return;
    const int32_t w = int32_t(right - left), h = int32_t(bottom - top);
    // The whole block is in memory before the first pixel is written back, so source and
    // destination may overlap. The block belongs to this function and is freed after the write.
    uint8_t* pixels = Surface_ReadPixels(id, int32_t(left), int32_t(top), w, h);
    if (!pixels) return;
    GR_Texture_WritePixels(pixels, GR_Texture_GetNative(Surface_GetTextureId(id)), int32_t(tx), int32_t(ty), w, h);
    MEM_FREE(pixels);
}

// Render-target slots above slot 0.
constexpr int32_t kSurfaceExtraSlots = 3;

// The render states a surface copy sets for its draw.
constexpr int32_t kSurfaceCopyStates[] = {RS_BLEND_ENABLE, RS_ZTEST_ENABLE, RS_ALPHATEST_ENABLE,
                                          RS_CULL_MODE,    RS_FOG_ENABLE,   RS_COLOUR_WRITE};

// Between formats the source is drawn 1:1 into the destination, with neither the
// game's world matrix, shader, alpha test, culling, fog nor colour mask applied.
void SurfaceCopyDrawn(int32_t dst, int32_t x, int32_t y, int32_t src, int32_t sx, int32_t sy, int32_t sw, int32_t sh)
{
    RenderStateManager& rs = g_RenderStateManager;
    // SurfaceCopy has already turned off blending and the depth test. Each state set here must
    // also be in kSurfaceCopyStates, because only the states in that list are put back afterwards.
    rs.SetRenderState(RS_ALPHATEST_ENABLE, 0);
    rs.SetRenderState(RS_CULL_MODE, 0);
    rs.SetRenderState(RS_FOG_ENABLE, 0);
    rs.SetRenderState(RS_COLOUR_WRITE, 15);
    // The draw writes into the destination alone. The other slots of the set
    // game code bound (surface_set_target_ext) are let go for it: a source
    // bound in one of them could not be sampled, and the copy would be white.
    GRTexture* extra[kSurfaceExtraSlots] = {};
    // This is the set on top of the target stack once SurfaceCopy has made the destination the
    // target in slot 0.
    GRTexture** colour = g_Render.targets.stack[g_Render.targets.depth].colour;
    // The assignment inside the condition saves the texture before the slot is cleared, and empty
    // slots are left alone. Slot 1 is kept at index 0 and slot 3 at index 2.
    for (int32_t slot = 1; slot <= kSurfaceExtraSlots; ++slot)
        if ((extra[slot - 1] = colour[slot])) GR_Target_Set(slot, nullptr);
    GR_Texture_CopyRectPlain(GR_Texture_GetNative(Surface_GetTextureId(dst)), x, y,
                             GR_Texture_GetNative(Surface_GetTextureId(src)), sx, sy, sw, sh);
    // The slots are filled again while the same set is still on top, before SurfaceCopy resets the
    // target.
    for (int32_t slot = 1; slot <= kSurfaceExtraSlots; ++slot)
        if (extra[slot - 1]) GR_Target_Set(slot, extra[slot - 1]);
}

// surface_copy / surface_copy_part: the source rectangle copied unchanged into the destination.
void SurfaceCopy(int32_t dst, int32_t x, int32_t y, int32_t src, int32_t sx, int32_t sy, int32_t sw, int32_t sh)
{
    // Both ids are tested before any size or position is used, so the callers need not check them.
    if (!Surface_Exists(dst) || !Surface_Exists(src)) {
        Error_Report("Trying to use non-existing surface.");
        return;
    }
    if (src == dst) {
        SurfaceCopyWithin(src, x, y, sx, sy, sw, sh);
        return;
    }
    // A copy on the GPU needs no target: it is made even where the target
    // stack is full, as deep inside nested targets.
    if (Surface_CopyRect(dst, x, y, src, sx, sy, sw, sh)) return;
    // A source the device cannot hold (one too large for it) has no pixels to
    // give: drawn, it would be sampled as the white stand-in texture.
    GRTexture* source = GR_Texture_GetNative(Surface_GetTextureId(src));
    if (!source || !GR_Texture_EnsureGPU(source, false, -1)) return;
    // Up to this point nothing has been changed, so each early return needs no cleanup. From here
    // on, the target set must be matched by the one reset at the end.
    if (!Surface_SetTarget(0, dst)) return;
    // The states the copy changes are kept here, not on the GPU state stack:
    // at a stack that game code has filled, a push would replace the set the
    // game pushed last and the pop would then take it off.
    RenderStateManager& rs = g_RenderStateManager;
    uint32_t saved[std::size(kSurfaceCopyStates)];
    for (size_t i = 0; i < std::size(kSurfaceCopyStates); ++i) saved[i] = rs.GetRenderState(kSurfaceCopyStates[i]);
    rs.SetRenderState(RS_BLEND_ENABLE, 0);
    rs.SetRenderState(RS_ZTEST_ENABLE, 0);
    SurfaceCopyDrawn(dst, x, y, src, sx, sy, sw, sh);
    for (size_t i = 0; i < std::size(kSurfaceCopyStates); ++i) rs.SetRenderState(kSurfaceCopyStates[i], saved[i]);
    Surface_ResetTarget();
}

void F_SurfaceCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const auto a = ZBGetInt32sHeld<4>(args, 0);
    const int32_t src = a[3];
    // The source's size is asked for before it is known to exist. That does not matter, because
    // SurfaceCopy refuses a missing source before it uses the size.
    SurfaceCopy(a[0], a[1], a[2], src, 0, 0, Surface_GetWidth(src), Surface_GetHeight(src));
}

void F_SurfaceCopyPart(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const auto a = ZBGetInt32sHeld<8>(args, 0);
    SurfaceCopy(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7]);
}

void SurfaceGetPixel(RValue& result, RValue* args)
{
    // The result stays 0 when the surface is missing or the pixel cannot be read, as with a
    // position outside it.
    RValue_SetReal(&result, 0);
    int32_t id;
    if (!SurfaceArgExists(args, 0, &id)) return;
    const auto at = ZBGetInt32sHeld<2>(args, 1);
    uint8_t* pixel = Surface_ReadPixels(id, at[0], at[1], 1, 1);
    if (!pixel) return;
    const int32_t format = Surface_GetFormat(id);
    // A negative answer means the format has no conversion. The result is then the number 0, and
    // the pixel is freed on this path as well.
    if (Surface_PixelToValue(&result, pixel, format) < 0)
        Error_Report("F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format %s",
                     Surface_FormatName(format));
    MEM_FREE(pixel);
}

void F_SurfaceGetPixelExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) { SurfaceGetPixel(result, args); }

// Drops alpha: a number keeps its low 24 bits, an array its first three elements.
void SurfacePixelWithoutAlpha(RValue& result)
{
    // The value 0xFF102030 becomes 0x102030. Single-channel pixels of formats 12 and 13 are at
    // most 65535, so they pass unchanged.
    if (KindOf(&result) == VALUE_NUMBER) {
        RValue_SetReal(&result, double(uint32_t(result.val) & 0xFFFFFFu));
    } else if (KindOf(&result) == VALUE_ARRAY && result.pRefArray && Array_Length(result.pRefArray) > 3) {
        Array_Resize(result.pRefArray, 3);
    }
}

void F_SurfaceGetPixel(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SurfaceGetPixel(result, args);
    SurfacePixelWithoutAlpha(result);
}

// The pixel of the current render target under a room position, mapped through
// the view being drawn; the number 0 when nothing can be read.
void DrawGetPixelExt(RValue& result, RValue* args)
{
    RValue_SetReal(&result, 0);
    int32_t x = 0, y = 0;
    const auto at = ZBGetReals<2>(args, 0);
    GR_GetPixelExt(g_Render.roomViews.current, at[0], at[1], &x, &y);
    // Draws still waiting in the batch must reach the target first, or the pixel read would be the
    // one from before them.
    GR_Batch_Flush();
    const int32_t target = Surface_GetTarget();
    int32_t format = 0;
    uint8_t* pixel = nullptr;
    // With no surface as target the pixel comes from the screen, whose format is filled in by the
    // read itself.
    if (target >= 0 && Surface_Exists(target)) {
        format = Surface_GetFormat(target);
        pixel = Surface_ReadPixels(target, x, y, 1, 1);
    } else {
        pixel = GR_Screen_ReadPixels(x, y, 1, 1, &format);
    }
    if (!pixel) return;
    // An unsupported format gives a plain 0 without a report, unlike in SurfaceGetPixel.
    if (Surface_PixelToValue(&result, pixel, format) != 1) RValue_SetReal(&result, 0);
    MEM_FREE(pixel);
}

void F_DrawGetPixelExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) { DrawGetPixelExt(result, args); }

void F_DrawGetPixel(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DrawGetPixelExt(result, args);
    SurfacePixelWithoutAlpha(result);
}

// surface_save(_part): the surface, the file, then (part) the rectangle, read
// in that order before the surface is looked at (a value's valueOf may free
// it); the whole surface without a rectangle.
void SurfaceSave(RValue* args, bool part)
{
    const int32_t id = ZBGetInt32Held(args, 0);
    const char* file = ZBGetString(args, 1);
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (part) {
        const auto rect = ZBGetInt32sHeld<4>(args, 2);
        x = rect[0];
        y = rect[1];
        w = rect[2];
        h = rect[3];
    }
    if (!Surface_Exists(id)) {
        Error_Report("Trying to use non-existing surface.");
        return;
    }
    // The size is asked for only now that the surface is known to exist.
    if (!part) {
        w = Surface_GetWidth(id);
        h = Surface_GetHeight(id);
    }
    const int32_t format = Surface_GetFormat(id);
    if (format != 6) {
        Error_Report(part ? "F_SurfaceSavePart: surface format is %s but must be %s" : "F_SurfaceSave: surface format is %s but must be %s",
                     Surface_FormatName(format), "surface_rgba8unorm");
        return;
    }
    // An empty rectangle, or pixels that cannot be read, ends the call without a report and
    // without writing a file.
    if (w <= 0 || h <= 0) return;
    uint8_t* pixels = Surface_ReadPixels(id, x, y, w, h);
    if (!pixels) return;
    write_png_file(file, pixels, w, h);
    MEM_FREE(pixels);
}

void F_SurfaceSave(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { SurfaceSave(args, false); }

void F_SurfaceSavePart(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { SurfaceSave(args, true); }

// The number in each row is the argument count, and it must cover the highest index the body
// reads: draw_surface_general reads args[14] and so declares 15. The -1 of surface_create leaves
// the count open, since its format is optional and found through argc.
const BuiltinFunctionRow kSurfaceRows[] = {
    {"surface_create", F_SurfaceCreate, -1},
    {"surface_create_ext", F_SurfaceCreateExt, 3},
    {"surface_format_is_supported", F_SurfaceFormatIsSupported, 1},
    {"surface_get_format", F_SurfaceGetFormat, 1},
    {"surface_resize", F_SurfaceResize, 3},
    {"surface_free", F_SurfaceFree, 1},
    {"surface_exists", F_SurfaceExists, 1},
    {"surface_get_width", F_SurfaceGetWidth, 1},
    {"surface_get_height", F_SurfaceGetHeight, 1},
    {"surface_get_texture", F_SurfaceGetTexture, 1},
    {"surface_get_target", F_SurfaceGetTarget, 0},
    {"surface_set_target", F_SurfaceSetTarget, 1},
    {"surface_get_target_ext", F_SurfaceGetTargetExt, 1},
    {"surface_set_target_ext", F_SurfaceSetTargetExt, 2},
    {"surface_reset_target", F_SurfaceResetTarget, 0},
    {"surface_depth_disable", F_SurfaceDepthDisable, 1},
    {"surface_get_depth_disable", F_SurfaceGetDepthDisable, 0},
    {"draw_surface", F_DrawSurface, 3},
    {"draw_surface_ext", F_DrawSurfaceExt, 8},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
    {"draw_surface_part", F_DrawSurfacePart, 7},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15},
    {"draw_surface_tiled", F_DrawSurfaceTiled, 3},
    {"draw_surface_tiled_ext", F_DrawSurfaceTiledExt, 7},
    {"surface_save", F_SurfaceSave, 2},
    {"surface_save_part", F_SurfaceSavePart, 6},
    {"surface_getpixel", F_SurfaceGetPixel, 3},
    {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3},
    {"surface_copy", F_SurfaceCopy, 4},
    {"surface_copy_part", F_SurfaceCopyPart, 8},
    {"draw_getpixel", F_DrawGetPixel, 2},
    {"draw_getpixel_ext", F_DrawGetPixelExt, 2},
};

}  // namespace

// Returns 1 when the pixel was converted, 0 for a null pixel and -1 for a format without a
// conversion; in the last two cases the result is the number 0. The pixel must hold as many bytes
// as its format reads, from 1 for format 12 to 16 for format 15. The result must be initialised on
// entry, because its old value is released.
int32_t Surface_PixelToValue(RValue* result, const uint8_t* p, int32_t format)
{
    RValue_Release(result);
    RValue_InitReal(result, 0);
    if (!p) return 0;
    switch (format) {
    case 6: {
        uint32_t v;
        // The four bytes become one unsigned number, which a double holds exactly. On a
        // little-endian machine 10 20 30 FF gives 0xFF302010, so the last byte is the one that
        // SurfacePixelWithoutAlpha drops.
        memcpy(&v, p, 4);
        RValue_SetReal(result, double(v));
        return 1;
    }
    case 9: {
        // The format has one channel, yet the script gets four elements with zeros after the
        // first, so it can index the array as it does for format 14 or 15.
        const float v[4] = {HalfToFloat(SurfaceU16(p)), 0, 0, 0};
        SurfaceArrayOfFloats(result, v, 4);
        return 1;
    }
    case 10: {
        float v[4] = {0, 0, 0, 0};
        memcpy(&v[0], p, 4);
        SurfaceArrayOfFloats(result, v, 4);
        return 1;
    }
    case 11: {
        const uint16_t v = SurfaceU16(p);
        // Each channel is four bits, spread over the range of a byte: 0 stays 0 and 15 becomes
        // 255. The result is unsigned, so shifting it by 24 below cannot run into a sign bit.
        auto channel = [v](int shift) {
            const float c = float((v >> shift) & 0xF);
            const uint32_t e = uint32_t(std::trunc(c / 15.0f * 255.0f));
            return e > 255 ? 255u : e;
        };
        // The channels are put in another order than they are stored in: bits 8 to 11 go to the
        // lowest byte, 4 to 7 to the next, 0 to 3 to the third and 12 to 15 to the top. A pixel of
        // 0xF00F becomes 0xFFFF0000.
        RValue_SetReal(result, double(channel(8) | channel(4) << 8 | channel(0) << 16 | channel(12) << 24));
        return 1;
    }
    // Formats 12 and 13 give the stored integer as it is, 0 to 255 and 0 to 65535, not scaled to a
    // fraction.
    case 12: RValue_SetReal(result, double(p[0])); return 1;
    case 13: RValue_SetReal(result, double(SurfaceU16(p))); return 1;
    case 14: {
        const float v[4] = {HalfToFloat(SurfaceU16(p)), HalfToFloat(SurfaceU16(p + 2)), HalfToFloat(SurfaceU16(p + 4)),
                            HalfToFloat(SurfaceU16(p + 6))};
        SurfaceArrayOfFloats(result, v, 4);
        return 1;
    }
    case 15: {
        float v[4];
        memcpy(v, p, 16);
        SurfaceArrayOfFloats(result, v, 4);
        return 1;
    }
    default: return -1;
    }
}

void Surface_RegisterBuiltins()
{
    Function_Attach(kSurfaceRows);
    // The counting function itself is stored, not a count, so whoever calls the hook gets the
    // number of surfaces at that moment.
    g_ResourceCountHooks.surfaces = Surface_Count;
}
