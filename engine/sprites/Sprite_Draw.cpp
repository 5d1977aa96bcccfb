// The sprite drawing operations: frame choice, the visibility test, the
// dispatch on kind and nine-slice, and the texture draw of a bitmap frame
// from its page entry or texture id. A frame whose texture cannot be had
// prints a numbered line on the error console and drawing goes on.
#include "sprites/Sprite_Draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Error.h"
#include "core/VM_Trunc.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "platform/Console.h"
#include "platform/Profiler.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Vector.h"

// Turns a draw request for one sprite frame into a call to the vector, skeleton, nine-slice or
// texture drawing code. The draws share a path: refuse a sprite without frames, wrap the frame
// number, cull by a bounding sphere in some of them, branch on kind, then fetch the frame with
// GetTPE. HasPageEntries decides whether the page entry or the texture id of that result is used.
// State shared between calls is the cached scale of the world matrix and the instance pointer
// below, which Draw and DrawSimple hand to the skeleton hook.
CInstance* g_DrawCurrentInstance = nullptr;
// Null until something installs it, and skeleton sprites then draw nothing. It receives the
// caller's frame value as it came, fraction included, not the wrapped index the other kinds get.
void (*g_pSpriteSkeletonDraw)(CSprite* sprite, CInstance* instance, float time, float x, float y, float xScale,
                              float yScale, float angle, uint32_t colour, float alpha) = nullptr;

namespace {

// The visibility test's world matrix and its largest axis scale.
struct SpriteVisibilityState {
    float world[16];
    float scale = 0;
    // False until the first test has stored a matrix, which forces that test to compute the scale.
    bool valid = false;
};
SpriteVisibilityState s_spriteVisibility;

// A number above 0 is printed so the console line tells which draw call failed and whether it went
// by page entry or by texture id; 0 gives the line without a number. A sprite without a name
// prints an empty one, as a null must not reach %s.
void SpriteDraw_Error(const CSprite* s, int32_t number)
{
    if (number > 0)
        ErrorConsole_Output("Error attempting to draw sprite (%d) %s\n", number, s->m_name ? s->m_name : "");
    else ErrorConsole_Output("Error attempting to draw sprite %s\n", s->m_name ? s->m_name : "");
}

}  // namespace

// Wraps a into the range from 0 up to but not including b. A b of zero or less returns a
// unchanged, which also avoids dividing by zero.
float Float_WrapMod(float a, float b)
{
    if (b <= 0 || (a >= 0 && a < b)) return a;
    // The inner fmod keeps the sign of a, so b is added and the remainder taken again: for a = -1,
    // b = 4 it gives -1, then 3, then 3. The outer fmod matters for a = 9, where 1 + 4 = 5 has to
    // come back to 1.
    return std::fmod(std::fmod(a, b) + b, b);
}

// Tests a sphere, given in the space the world matrix transforms from, against the six frustum
// planes. It answers false only when the sphere lies wholly behind one plane, so a sphere near a
// corner of the view can pass without being seen.
bool Sprite_IsVisible(float x, float y, float z, float radius)
{
    // The world matrix's largest axis scale, taken again only when the matrix
    // differs from the one it was taken for (mostly the same for every draw).
    SpriteVisibilityState& v = s_spriteVisibility;
    const float* w = g_Render.matrices.table[MATRIX_WORLD];
    if (!v.valid || !Matrix_SameBits(w, v.world)) {
        float s = 0;
        // Each pass measures the three coefficients that make one world axis. The translation in
        // w[12] to w[14] is left out, since moving the sprite does not change its size.
        for (int c = 0; c < 3; ++c) s = std::max(s, std::sqrt(w[c] * w[c] + w[c + 4] * w[c + 4] + w[c + 8] * w[c + 8]));
        memcpy(v.world, w, sizeof v.world);
        v.scale = s;
        v.valid = true;
    }
    const float s = v.scale;
    const float cx = x * w[0] + y * w[4] + z * w[8] + w[12];
    const float cy = x * w[1] + y * w[5] + z * w[9] + w[13];
    const float cz = x * w[2] + y * w[6] + z * w[10] + w[14];
    const float* planes = GR_GetFrustumPlanes();
    for (int p = 0; p < 6; ++p) {
        const float* q = planes + 4 * p;
        // The left side is the centre's distance from the plane only if the plane's normal has
        // unit length. With scale 2 and radius 10, a centre 20 units outside is still kept and one
        // 21 units outside is rejected.
        if (q[0] * cx + q[1] * cy + q[2] * cz + q[3] < -(s * radius)) return false;
    }
    return true;
}

// Guards the draws that have no nine-slice form. True means the error has already been reported
// and the caller has only to return.
bool CSprite::NineSliceRefused() const
{
    if (!NineSliceEnabled()) return false;
    Error_Report("This function can't be used to draw sprites that have nine-slice drawing enabled");
    return true;
}

void CSprite::Draw(float frame, float x, float y, float xs, float ys, float angle, uint32_t colour, float alpha)
{
    // The sign is checked on the raw frame, before WrapFrame gets to map a negative number to a
    // frame of the sprite.
    if (m_frameCount <= 0 || (m_sequenceOffset != 0 && frame < 0)) return;
    PROFILER_SCOPE(SpriteDraw);
    // The floor comes before the conversion to an integer, so -0.5 becomes frame -1 before
    // wrapping. DrawInstance and DrawSimple convert without it.
    const int32_t index = WrapFrame(VM_TruncHeld64(std::floor(static_cast<double>(frame))));
    // The radius takes the larger absolute scale, because a mirrored sprite has a negative one: a
    // corner distance of 50 with scales -2 and 1 gives 100. Skeletons skip the test and reach
    // their hook wherever they are placed.
    if (m_kind != SPRITE_KIND_SKELETON && !g_Render.draw.cullingDisabled &&
        !Sprite_IsVisible(x, y, g_Render.view.depth, m_cornerDistance * std::max(std::fabs(xs), std::fabs(ys))))
        return;
    if (m_kind == SPRITE_KIND_VECTOR) {
        Vector_DrawSpriteFrame(this, index, static_cast<float>(m_xOrigin), static_cast<float>(m_yOrigin), x, y, xs, ys,
                               angle, colour, alpha);
        return;
    }
    // Returns even without a hook, so a skeleton never falls through to the texture draw.
    if (m_kind == SPRITE_KIND_SKELETON) {
        if (g_pSpriteSkeletonDraw)
            g_pSpriteSkeletonDraw(this, g_DrawCurrentInstance, frame, x, y, xs, ys, angle, colour, alpha);
        return;
    }
    if (NineSliceEnabled()) {
        // Nine-slice drawing takes the final size rather than a scale, so the scales are
        // multiplied into the sprite's size here.
        m_nineSlice->Draw(x, y, m_width * xs, m_height * ys, angle, colour, alpha, index, this, false);
        return;
    }
    const float radians = Geometry_Radians(angle);
    const float ox = static_cast<float>(m_xOrigin), oy = static_cast<float>(m_yOrigin);
    const SpriteFrameTexture t = GetTPE(index);
    const bool ok = HasPageEntries() ? GR_Texture_Draw(t.entry, ox, oy, x, y, xs, ys, radians, colour, alpha)
                                     : GR_Texture_DrawById(t.textureId, ox, oy, x, y, xs, ys, radians, colour, alpha);
    if (!ok) SpriteDraw_Error(this, 0);
}

// Draws the sprite with the instance's own position, scales, angle, blend and alpha. It follows
// the branches of Draw, but names the instance to the skeleton hook itself.
void CSprite::DrawInstance(CInstance* inst)
{
    PROFILER_SCOPE(SpriteDraw);
    const float xs = inst->m_imageXScale, ys = inst->m_imageYScale;
    if (m_kind != SPRITE_KIND_SKELETON && !g_Render.draw.cullingDisabled &&
        !Sprite_IsVisible(inst->m_x, inst->m_y, g_Render.view.depth,
                          m_cornerDistance * std::max(std::fabs(xs), std::fabs(ys))))
        return;
    if (m_frameCount <= 0) return;
    const float image = inst->GetImageIndex();
    const int32_t index = WrapFrame(VM_TruncHeld64(static_cast<double>(image)));
    const float angle = inst->m_imageAngle;
    if (m_kind == SPRITE_KIND_VECTOR) {
        Vector_DrawSpriteFrame(this, index, static_cast<float>(m_xOrigin), static_cast<float>(m_yOrigin), inst->m_x,
                               inst->m_y, xs, ys, angle, inst->m_imageBlend, inst->m_imageAlpha);
        return;
    }
    if (m_kind == SPRITE_KIND_SKELETON) {
        if (g_pSpriteSkeletonDraw) {
            // The pointer is set just for the length of the hook call and is null afterwards,
            // whatever it held before.
            g_DrawCurrentInstance = inst;
            g_pSpriteSkeletonDraw(this, inst, image, inst->m_x, inst->m_y, xs, ys, angle, inst->m_imageBlend,
                                  inst->m_imageAlpha);
            g_DrawCurrentInstance = nullptr;
        }
        return;
    }
    if (NineSliceEnabled()) {
        m_nineSlice->Draw(inst->m_x, inst->m_y, m_width * xs, m_height * ys, angle, inst->m_imageBlend,
                          inst->m_imageAlpha, index, this, false);
        return;
    }
    const float radians = Geometry_Radians(angle);
    const float ox = static_cast<float>(m_xOrigin), oy = static_cast<float>(m_yOrigin);
    const SpriteFrameTexture t = GetTPE(index);
    if (HasPageEntries()) {
        if (!GR_Texture_Draw(t.entry, ox, oy, inst->m_x, inst->m_y, xs, ys, radians, inst->m_imageBlend,
                             inst->m_imageAlpha))
            SpriteDraw_Error(this, 3);
    } else if (!GR_Texture_DrawById(t.textureId, ox, oy, inst->m_x, inst->m_y, xs, ys, radians, inst->m_imageBlend,
                                    inst->m_imageAlpha)) {
        SpriteDraw_Error(this, 4);
    }
}

// The common end of DrawSimple and DrawInstanceSimple, which have already wrapped the index,
// culled and dealt with skeletons. The two error numbers, one for the page entry and one for the
// texture id, keep the callers apart on the console.
void CSprite::DrawSimpleFrame(int32_t index, float x, float y, int32_t errorEntry, int32_t errorId)
{
    if (m_kind == SPRITE_KIND_VECTOR) {
        Vector_DrawSpriteFrame(this, index, static_cast<float>(m_xOrigin), static_cast<float>(m_yOrigin), x, y, 1, 1, 0,
                               0xFFFFFF, 1);
        return;
    }
    if (m_kind == SPRITE_KIND_SKELETON) return;  // drawn by the callers' skeleton branch
    if (NineSliceEnabled()) {
        m_nineSlice->Draw(x, y, static_cast<float>(m_width), static_cast<float>(m_height), 0, 0xFFFFFF, 1, index, this,
                          false);
        return;
    }
    // The simple texture draws take no origin, scale or angle, so the origin is subtracted first:
    // x = 100 with an x origin of 16 draws from 84.
    const float px = x - static_cast<float>(m_xOrigin), py = y - static_cast<float>(m_yOrigin);
    const SpriteFrameTexture t = GetTPE(index);
    if (HasPageEntries()) {
        if (!GR_Texture_DrawSimple(t.entry, px, py)) SpriteDraw_Error(this, errorEntry);
    } else if (!GR_Texture_DrawSimpleById(t.textureId, px, py)) {
        SpriteDraw_Error(this, errorId);
    }
}

void CSprite::DrawSimple(float frame, float x, float y)
{
    PROFILER_SCOPE(SpriteDrawSimple);
    if (m_frameCount <= 0) return;
    const int32_t index = WrapFrame(VM_TruncHeld64(static_cast<double>(frame)));
    // The corner distance serves as the radius unscaled, because this draw is at scale 1.
    if (m_kind != SPRITE_KIND_SKELETON && !g_Render.draw.cullingDisabled &&
        !Sprite_IsVisible(x, y, g_Render.view.depth, static_cast<float>(m_cornerDistance)))
        return;
    if (m_kind == SPRITE_KIND_SKELETON) {
        // The drawing instance (in its Draw event) poses its own state when
        // this is the sprite it shows, as the other draws do.
        if (g_pSpriteSkeletonDraw)
            g_pSpriteSkeletonDraw(this, g_DrawCurrentInstance, frame, x, y, 1, 1, 0, 0xFFFFFF, 1);
        return;
    }
    DrawSimpleFrame(index, x, y, 7, 6);
}

void CSprite::DrawInstanceSimple(CInstance* inst)
{
    PROFILER_SCOPE(SpriteDrawSimple);
    if (m_frameCount <= 0) return;
    const float image = inst->GetImageIndex();
    const int32_t index = WrapFrame(VM_TruncHeld64(static_cast<double>(image)));
    if (m_kind != SPRITE_KIND_SKELETON && !g_Render.draw.cullingDisabled &&
        !Sprite_IsVisible(inst->m_x, inst->m_y, g_Render.view.depth, static_cast<float>(m_cornerDistance)))
        return;
    if (m_kind == SPRITE_KIND_SKELETON) {
        if (g_pSpriteSkeletonDraw) {
            // Set and cleared around the hook as in DrawInstance, but scale, angle, blend and
            // alpha are fixed at their neutral values.
            g_DrawCurrentInstance = inst;
            g_pSpriteSkeletonDraw(this, inst, image, inst->m_x, inst->m_y, 1, 1, 0, 0xFFFFFF, 1);
            g_DrawCurrentInstance = nullptr;
        }
        return;
    }
    DrawSimpleFrame(index, inst->m_x, inst->m_y, 9, 8);
}

// Draws a rectangle of the frame, scaled and turned about its own corner at x, y, with four
// separate colours. The sprite's origin plays no part.
void CSprite::DrawGeneral(int32_t frame, float left, float top, float width, float height, float x, float y, float xs,
                          float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha)
{
    if (m_frameCount <= 0) return;
    const int32_t index = WrapFrame(frame);
    // The centre tested against the view is that of the turn drawn, from the
    // same float radians (a large angle taken in double turns elsewhere).
    const float radians = Geometry_Radians(angle);
    if (!g_Render.draw.cullingDisabled) {
        const double W = static_cast<double>(width) * xs, H = static_cast<double>(height) * ys;
        const double a = static_cast<double>(radians);
        // The centre is half the scaled size, turned about x, y. With x = y = 0, W = 100, H = 40
        // and a quarter turn (cos 0, sin 1) it lies at 20, -50, and the radius below, half the
        // diagonal, is about 53.9.
        const double cx = x + (W * std::cos(a) + H * std::sin(a)) / 2, cy = y + (H * std::cos(a) - W * std::sin(a)) / 2;
        if (!Sprite_IsVisible(static_cast<float>(cx), static_cast<float>(cy), g_Render.view.depth,
                              static_cast<float>(std::sqrt(W * W + H * H) / 2)))
            return;
    }
    // Coming after the visibility test, the nine-slice error is reported only for draws that
    // passed it or when culling is disabled. Vector and skeleton sprites return without a message.
    if (NineSliceRefused() || m_kind != SPRITE_KIND_BITMAP) return;
    const SpriteFrameTexture t = GetTPE(index);
    if (HasPageEntries()) {
        if (!GR_Texture_DrawGeneral(t.entry, left, top, width, height, x, y, xs, ys, radians, c1, c2, c3, c4, alpha))
            SpriteDraw_Error(this, 14);
    } else if (!GR_Texture_DrawGeneralById(t.textureId, left, top, width, height, x, y, xs, ys, radians, c1, c2, c3, c4,
                                           alpha)) {
        SpriteDraw_Error(this, 15);
    }
}

// Draws an unturned rectangle of the frame with x, y as given, without applying the sprite's
// origin. There is no visibility test here.
void CSprite::DrawPart(int32_t frame, float left, float top, float width, float height, float x, float y, float xs,
                       float ys, uint32_t colour, float alpha)
{
    if (m_frameCount <= 0 || NineSliceRefused() || m_kind != SPRITE_KIND_BITMAP) return;
    const SpriteFrameTexture t = GetTPE(WrapFrame(frame));
    if (HasPageEntries()) {
        if (!GR_Texture_DrawPart(t.entry, left, top, width, height, x, y, xs, ys, 0, colour, alpha))
            SpriteDraw_Error(this, 12);
    } else if (!GR_Texture_DrawPartById(t.textureId, left, top, width, height, x, y, xs, ys, 0, colour, alpha)) {
        SpriteDraw_Error(this, 13);
    }
}

void CSprite::DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha)
{
    // Only the page entry form of this draw is used, so a sprite that goes by texture ids draws
    // nothing and prints no error.
    if (m_frameCount <= 0 || NineSliceRefused() || !HasPageEntries()) return;
    if (!GR_Texture_DrawPos(GetTPE(WrapFrame(frame)).entry, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha))
        SpriteDraw_Error(this, 5);
}

void CSprite::DrawStretched(int32_t frame, float x, float y, float width, float height, uint32_t colour, float alpha)
{
    // Writing the tests as !(width > 0) also refuses a NaN, which width <= 0 would let through.
    // The checks on the sprite's own size protect the divisions below.
    if (m_frameCount <= 0 || !(width > 0) || !(height > 0) || m_width <= 0 || m_height <= 0) return;
    const int32_t index = WrapFrame(frame);
    // The scale that makes the whole frame fill the target: a width of 200 for a sprite 50 wide
    // gives 4. The draws below pass 0, 0 as origin, so x, y is the top left corner.
    const float xs = width / static_cast<float>(m_width), ys = height / static_cast<float>(m_height);
    if (m_kind == SPRITE_KIND_VECTOR) {
        Vector_DrawSpriteFrame(this, index, 0, 0, x, y, xs, ys, 0, colour, alpha);
        return;
    }
    if (m_kind != SPRITE_KIND_BITMAP) return;
    if (NineSliceEnabled()) {
        // The requested size goes in directly, not the scales, and the last argument is true where
        // the other draws pass false.
        m_nineSlice->Draw(x, y, width, height, 0, colour, alpha, index, this, true);
        return;
    }
    const SpriteFrameTexture t = GetTPE(index);
    if (HasPageEntries()) {
        if (!GR_Texture_Draw(t.entry, 0, 0, x, y, xs, ys, 0, colour, alpha)) SpriteDraw_Error(this, 10);
    } else if (!GR_Texture_DrawById(t.textureId, 0, 0, x, y, xs, ys, 0, colour, alpha)) {
        SpriteDraw_Error(this, 11);
    }
}

void CSprite::DrawTiled(int32_t frame, float x, float y, float xs, float ys, bool tileX, bool tileY, float left,
                        float top, float width, float height, uint32_t colour, float alpha)
{
    if (m_frameCount <= 0 || m_kind == SPRITE_KIND_SKELETON) return;
    if (m_kind == SPRITE_KIND_VECTOR) {  // the vector module tiles its own frames
        Vector_DrawTiled(this, WrapFrame(frame), x, y, xs, ys, tileX, tileY, left, top, width, height, colour, alpha);
        return;
    }
    // Checked after the vector branch, so a vector sprite is tiled without reaching the nine-slice
    // refusal.
    if (NineSliceRefused()) return;
    const float ox = static_cast<float>(m_xOrigin), oy = static_cast<float>(m_yOrigin);
    const SpriteFrameTexture t = GetTPE(WrapFrame(frame));
    if (HasPageEntries()) {
        if (!GR_Texture_DrawTiled(t.entry, ox, oy, x, y, xs, ys, tileX, tileY, left, top, width, height, colour, alpha))
            SpriteDraw_Error(this, 16);
    } else if (!GR_Texture_DrawTiledById(t.textureId, ox, oy, x, y, xs, ys, tileX, tileY, left, top, width, height,
                                         colour, alpha)) {
        SpriteDraw_Error(this, 17);
    }
}
