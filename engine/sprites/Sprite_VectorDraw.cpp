// Vector frame drawing: the objects of one timeline frame placed in list
// order, clip objects counted into the stencil buffer (content is drawn where
// the stencil equals the number of active masks), each shape's triangles and,
// with anti-aliasing, its edge strips written straight into the batch. Points
// are transformed into static scratch tables, so nothing is allocated per
// draw and shape drawing is not re-entrant (main thread only). Every frame
// leaves the render and sampler states, and the stencil, as it found them.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/TexturePages.h"
#include "platform/Console.h"
#include "render/Function_Draw.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Vector.h"

namespace {

// Triangle and edge lists index points with 16 bits, so 65536 entries cover every index that can
// occur.
constexpr size_t kVecMaxPoints = 65536;
// Each batch request stays at or under 16384 vertices and holds whole primitives: 2730 edges take
// 16380 vertices, 5461 triangles take 16383.
constexpr size_t kVecRunEdges = 16384 / 6, kVecRunTriangles = 16384 / 3;
// Twenty shape units make one pixel. Vector_DrawFrame multiplies the origin by -20 for the same
// reason, so the two numbers must change together.
constexpr float kVecUnit = 0.05f;  // shape units to pixels

// Render states: depth write, colour-write mask, stencil enable, pass
// operation, function, reference; sampler address U and V.
enum : int32_t { VRS_ZWRITE = 4, VRS_COLOURMASK = 24, VRS_STENCIL = 25, VRS_PASS = 28, VRS_FUNC = 29, VRS_REF = 30 };
enum : int32_t { VSS_ADDRESSU = 2, VSS_ADDRESSV = 3 };
enum : uint32_t { VCMP_EQUAL = 3, VCMP_ALWAYS = 8, VOP_KEEP = 1, VOP_INCR = 7, VOP_DECR = 8 };

struct VecPoint {
    float x, y;
};
// Inner and outer points need separate tables because a strip reads both at once. The contents
// last only until the next sub-shape overwrites them.
VecPoint g_vecFill[kVecMaxPoints], g_vecFillOuter[kVecMaxPoints], g_vecLine[kVecMaxPoints],
    g_vecLineOuter[kVecMaxPoints];

struct VecColour {
    int32_t c[4];  // red, green, blue, alpha, 0..255
};

// Nothing is masked here, so each component must already be within 0..255. A negative or larger
// value would spill into the neighbouring bytes.
uint32_t VecPack(const VecColour& k)
{
    return uint32_t(k.c[0]) | uint32_t(k.c[1]) << 8 | uint32_t(k.c[2]) << 16 | uint32_t(k.c[3]) << 24;
}

// What one placed object's shapes are drawn with.
struct VecPaint {
    float m[16];     // shape units to drawn space
    // Set by VecDrawObject only when anti-aliasing is on. Otherwise no strips are made and the
    // default is not used for any position.
    float edge = 1;  // edge strip width in shape units
    bool aa = false;
    // Borrowed, like the multiply and add pointers below, from the frame context and the placed
    // object, which must outlive the paint.
    const float* g = nullptr;  // the gradient square
    VecColour draw{}, edgeDraw{};
    // Four factors in which 256 stands for one, followed by four offsets on the 0..255 scale.
    // Strips use their own offsets but share the factors.
    const int32_t* mul = nullptr;
    const int32_t* add = nullptr;
    const int32_t* edgeAdd = nullptr;
    // When set, solid fills and outlines go out as textured vertices that all carry the one
    // constant u, v.
    bool shader = false;
    GRTexture* shaderTexture = nullptr;
    float shaderU = 0, shaderV = 0;
};

// Where vertices go: plain 16-byte vertices without a texture, or 24-byte
// ones with the texture and either u, v from `uv` applied to the shape point
// or the constant u, v.
struct VecSink {
    GRTexture* texture = nullptr;
    const float* uv = nullptr;
    float u = 0, v = 0;
    float z = 0;
};

// Writes one vertex and moves dst past it. The position p is already transformed, while sx, sy is
// the same point in shape units and serves only the uv matrix.
void VecPut(uint8_t*& dst, const VecSink& s, VecPoint p, uint32_t colour, float sx, float sy)
{
    if (s.texture == nullptr) {
        const float f[3] = {p.x, p.y, s.z};
        memcpy(dst, f, sizeof f);
        memcpy(dst + 12, &colour, 4);
        dst += 16;
        return;
    }
    GR_TexturedVertex t;
    t.u = s.uv ? s.uv[0] * sx + s.uv[4] * sy + s.uv[12] : s.u;
    t.v = s.uv ? s.uv[1] * sx + s.uv[5] * sy + s.uv[13] : s.v;
    t.colour = colour;
    t.x = p.x;
    t.y = p.y;
    t.z = s.z;
    memcpy(dst, &t, sizeof t);
    dst += sizeof t;
}

// The vertex size must match what VecPut writes for the same sink, since both choose by whether a
// texture is set. Callers stop writing when the result is null.
uint8_t* VecAlloc(const VecSink& s, size_t n)
{
    if (s.texture != nullptr)
        return reinterpret_cast<uint8_t*>(GR_Batch_AllocTextured(PR_TRIANGLELIST, s.texture, int32_t(n)));
    return static_cast<uint8_t*>(GR_Batch_AllocVertices(PR_TRIANGLELIST, nullptr, 16, int32_t(n)));
}

// Points are row vectors, with the translation in elements 12 and 13. The caller must make sure
// that pts holds 2n floats and out has room for n points.
void VecTransform(const float* m, const std::vector<float>& pts, size_t n, VecPoint* out)
{
    for (size_t i = 0; i < n; ++i) {
        const float x = pts[2 * i], y = pts[2 * i + 1];
        out[i] = {m[0] * x + m[4] * y + m[12], m[1] * x + m[5] * y + m[13]};
    }
}

// Outer point i = inner point i + the linear part of m applied to offset i x e
// (the inner point itself for a point without an offset).
void VecOuter(const float* m, const VecPoint* inner, const std::vector<float>& offsets, size_t n, float e,
              VecPoint* out)
{
    const size_t have = std::min(n, offsets.size() / 2);
    for (size_t i = 0; i < n; ++i) {
        if (i >= have) {
            out[i] = inner[i];
            continue;
        }
        // The translation is left out because the inner point already contains it. With a scale of
        // 0.05, an offset of (1, 0) and e = 20, the outer point lies 0.05 x 20 = 1 pixel to the
        // right.
        const float ox = offsets[2 * i] * e, oy = offsets[2 * i + 1] * e;
        out[i] = {inner[i].x + m[0] * ox + m[4] * oy, inner[i].y + m[1] * ox + m[5] * oy};
    }
}

// One part (fill or outline) of a sub-shape: edge strips first, then the
// triangles; the number of triangles written.
struct VecPart {
    // The vectors are held by reference, so a part must not outlive the sub-shape it describes.
    const std::vector<float>& points;
    const std::vector<float>& offsets;
    const std::vector<uint16_t>& triangles;
    const std::vector<uint16_t>& edges;
    size_t count;  // points used
    const VecPoint* inner;
    const VecPoint* outer;  // null: no strips
};

// A failed allocation ends the part early, and the count then covers only the triangles written so
// far.
int32_t VecWritePart(const VecSink& s, const VecPart& p, float e, uint32_t fill, uint32_t edge)
{
    int32_t written = 0;
    // An outer point's texture position moves out by the same offset as its drawn position, so a
    // texture runs on across the strip instead of being smeared over it.
    auto shapeAt = [&](uint16_t i, bool out, float& sx, float& sy) {
        sx = p.points[2 * size_t(i)];
        sy = p.points[2 * size_t(i) + 1];
        if (out && 2 * size_t(i) + 1 < p.offsets.size()) {
            sx += p.offsets[2 * size_t(i)] * e;
            sy += p.offsets[2 * size_t(i) + 1] * e;
        }
    };
    auto put = [&](uint8_t*& dst, uint16_t i, bool out) {
        // Substituting point 0 keeps the number of vertices equal to the number allocated. Both
        // loops below run only when count is above zero, so point 0 exists.
        if (i >= p.count) i = 0;  // a point past a cut table
        float sx, sy;
        shapeAt(i, out, sx, sy);
        VecPut(dst, s, out ? p.outer[i] : p.inner[i], out ? edge : fill, sx, sy);
    };
    if (p.outer != nullptr && p.count > 0) {
        const size_t edges = p.edges.size() / 2;
        // Long edge lists are split into several requests: 3000 edges become one run of 2730 and
        // one of 270, the latter asking for 1620 vertices.
        for (size_t at = 0; at < edges; at += kVecRunEdges) {
            const size_t n = std::min(kVecRunEdges, edges - at);
            uint8_t* dst = VecAlloc(s, n * 6);
            if (dst == nullptr) return written;
            for (size_t k = at; k < at + n; ++k) {
                // Each edge becomes a quad of two triangles, inner i, inner j, outer i and then
                // outer i, inner j, outer j. Inner corners take the fill colour and outer corners
                // the edge colour, which gives the fade.
                const uint16_t i = p.edges[2 * k], j = p.edges[2 * k + 1];
                put(dst, i, false);
                put(dst, j, false);
                put(dst, i, true);
                put(dst, i, true);
                put(dst, j, false);
                put(dst, j, true);
            }
            written += int32_t(2 * n);
        }
    }
    // The division drops an incomplete last triangle. A part without points draws nothing, because
    // the substitute point 0 would not exist either.
    const size_t triangles = p.count > 0 ? p.triangles.size() / 3 : 0;
    for (size_t at = 0; at < triangles; at += kVecRunTriangles) {
        const size_t n = std::min(kVecRunTriangles, triangles - at);
        uint8_t* dst = VecAlloc(s, n * 3);
        if (dst == nullptr) return written;
        for (size_t k = 3 * at; k < 3 * (at + n); ++k) put(dst, p.triangles[k], false);
        written += int32_t(n);
    }
    return written;
}

// The colour transform's words come from the block as they are: worked in
// 64 bits, a multiply or add near the int range clamps instead of overflowing.
int32_t VecClamp(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, 255)); }

// Solid colour: the style scaled by the draw colour, then the object's transform.
VecColour VecSolid(uint32_t style, const VecColour& draw, const int32_t* mul, const int32_t* add)
{
    VecColour out;
    for (int k = 0; k < 4; ++k) {
        // Shifting by 8 divides by 256, not 255, so full style and full draw colour give 255 x 255
        // >> 8 = 254.
        const int64_t v = (int64_t((style >> (8 * k)) & 0xFF) * draw.c[k]) >> 8;
        // The shift rounds a negative product down, whereas the division in VecTinted rounds
        // towards zero: -200 gives -1 here and 0 there.
        out.c[k] = VecClamp(((int64_t{mul[k]} * v) >> 8) + add[k]);
    }
    return out;
}

// Textured fills: the draw colour through the object's transform.
VecColour VecTinted(const VecColour& draw, const int32_t* mul, const int32_t* add)
{
    VecColour out;
    // Only one product is scaled here, so a draw colour of 255 with a factor of 256 stays 255, one
    // more than VecSolid yields for a full white style.
    for (int k = 0; k < 4; ++k) out.c[k] = VecClamp(int64_t{mul[k]} * draw.c[k] / 256 + add[k]);
    return out;
}

// A point is scaled first and then moved: x becomes x * sx + tx. Callers that need the move first
// multiply two of these matrices.
void VecScaleTranslate(float* out, float sx, float sy, float tx, float ty)
{
    Matrix_Identity(out);
    out[0] = sx;
    out[5] = sy;
    out[12] = tx;
    out[13] = ty;
}

// The page texture of one of the sprite's entries, or null.
const CTexture* VecPage(CSprite* sprite, int32_t entryIndex, const TPageEntry** entry)
{
    *entry = sprite->GetPageEntry(entryIndex);
    // VecTexturedFill divides by the source size, so empty entries are refused here. The entry may
    // be set even when the result is null, so callers test the returned texture.
    if (*entry == nullptr || (*entry)->sourceWidth <= 0 || (*entry)->sourceHeight <= 0) return nullptr;
    const CTexture* t = GR_Texture_Get((*entry)->texturePage, false, false, false, true);
    return t != nullptr && t->texture != nullptr ? t : nullptr;
}

// Skip drops just this fill and the sub-shape's outline is still drawn. EndGroup also drops that
// outline and the rest of the group's sub-shapes, while the item's next group goes on.
enum class VecFillSource { Drawn, Skip, EndGroup };

// The texture and shape-to-uv matrix of a gradient or bitmap fill, and the
// sampler addressing it sets.
VecFillSource VecTexturedFill(CSprite* sprite, const VectorData& d, const VectorFillStyle& f, const float* g,
                              GRTexture** texture, float uv[16])
{
    float tmp[16], step[16];
    // By the flag rule below, 1 clips and 0 repeats. Gradients keep 1, so they do not wrap round
    // at the ends of the ramp.
    uint32_t address = 1;
    if (f.kind == VECTOR_FILL_GRADIENT) {
        // The fill's matrix applies first, then the gradient square, which maps -16384..16384 to
        // 0..1.
        Matrix_Multiply(tmp, f.matrix, g);
        if (f.rampEntry >= 0) {
            const TPageEntry* e = nullptr;
            const CTexture* page = VecPage(sprite, f.rampEntry, &e);
            if (page == nullptr) return VecFillSource::EndGroup;
            // Using the size less one makes 1 land on the start of the last texel. A ramp 256 wide
            // at sourceX 10 runs from texel 10 to 265 and does not reach the neighbouring entry.
            VecScaleTranslate(step, (e->sourceWidth - 1) * page->texelWidth, (e->sourceHeight - 1) * page->texelHeight,
                              e->sourceX * page->texelWidth, e->sourceY * page->texelHeight);
            Matrix_Multiply(uv, tmp, step);
            *texture = page->texture;
        } else {
            const CTexture* own = f.rampTexture >= 0 ? GR_Texture_Get(f.rampTexture, false, false, false, true) : nullptr;
            if (own == nullptr || own->texture == nullptr) return VecFillSource::Skip;
            memcpy(uv, tmp, sizeof tmp);
            *texture = own->texture;
        }
    } else {
        // The item index comes from the fill data, so it is checked before use. A bad one loses
        // only this fill.
        if (f.bitmapItem < 0 || size_t(f.bitmapItem) >= d.items.size()) return VecFillSource::Skip;
        const VectorItem& b = d.items[size_t(f.bitmapItem)];
        if (b.pageEntry >= 0) {
            const TPageEntry* e = nullptr;
            const CTexture* page = VecPage(sprite, b.pageEntry, &e);
            if (page == nullptr) return VecFillSource::EndGroup;
            // The bounding size is a divisor below, and the minimum of 1 keeps an empty one from
            // dividing by zero.
            const float bw = std::max<float>(e->boundingWidth, 1), bh = std::max<float>(e->boundingHeight, 1);
            // The move is given in bitmap pixels because the page scale follows it. With bounding
            // width 100, source width 50 and sourceX 10 it is 20, so bitmap x 30 becomes (30 + 20)
            // x 50 / 100 = texel 25, which is 10 + 15.
            VecScaleTranslate(step, 1, 1, e->sourceX * bw / e->sourceWidth, e->sourceY * bh / e->sourceHeight);
            Matrix_Multiply(tmp, f.matrix, step);
            VecScaleTranslate(step, e->sourceWidth * page->texelWidth / bw, e->sourceHeight * page->texelHeight / bh, 0,
                              0);
            Matrix_Multiply(uv, tmp, step);
            *texture = page->texture;
        } else {
            const CTexture* own = b.textureId >= 0 ? GR_Texture_Get(b.textureId, false, false, false, true) : nullptr;
            if (own == nullptr || own->texture == nullptr || b.width <= 0 || b.height <= 0) return VecFillSource::Skip;
            // A bitmap with its own texture fills it completely, so dividing by its size is enough
            // to reach 0..1.
            VecScaleTranslate(step, 1.0f / float(b.width), 1.0f / float(b.height), 0, 0);
            Matrix_Multiply(uv, f.matrix, step);
            *texture = own->texture;
        }
        // Bit 1 alone (or no bit) repeats the bitmap; any other bit clips it.
        address = (f.bitmapFlags & ~2u) != 0 ? 1 : 0;
    }
    // Reached only when the fill will be drawn. The addressing stays set for whatever follows in
    // the frame, until VecRestore puts back the saved values.
    g_RenderStateManager.SetSamplerState(0, VSS_ADDRESSU, address);
    g_RenderStateManager.SetSamplerState(0, VSS_ADDRESSV, address);
    return VecFillSource::Drawn;
}

// Returns the number of triangles written, 0 for an item that is not a shape. Within a sub-shape
// the outline follows the fill and so lies over it.
int32_t VecDrawShape(CSprite* sprite, const VectorData& d, const VectorItem& item, const VecPaint& p)
{
    if (item.type != VECTOR_ITEM_SHAPE) return 0;
    int32_t written = 0;
    VecSink plain;
    plain.z = g_Render.view.depth;
    if (p.shader) {
        plain.texture = p.shaderTexture;
        plain.u = p.shaderU;
        plain.v = p.shaderV;
    }
    for (const VectorStyleGroup& group : item.groups) {
        bool endGroup = false;
        for (const VectorSubShape& s : group.subShapes) {
            if (endGroup) break;
            if (s.fillStyle >= 0 && !s.fillTriangles.empty()) {
                const size_t n = s.fillPoints.size() / 2;
                // An oversized fill skips the whole sub-shape, its outline included, since writing
                // it would overrun the scratch tables. Exactly 65536 points still fit.
                if (n > kVecMaxPoints) {
                    ErrorConsole_Output("SWF subshape has too many verts!!\n");
                    continue;
                }
                VecTransform(p.m, s.fillPoints, n, g_vecFill);
                const bool strips = p.aa && !s.fillEdgeOffsets.empty();
                if (strips) {
                    if (s.fillEdgeOffsets.size() / 2 > kVecMaxPoints) {
                        ErrorConsole_Output("SWF subshape has too many aa verts!!\n");
                        continue;
                    }
                    VecOuter(p.m, g_vecFill, s.fillEdgeOffsets, n, p.edge, g_vecFillOuter);
                }
                const VecPart part{s.fillPoints, s.fillEdgeOffsets, s.fillTriangles, s.fillEdges, n, g_vecFill,
                                   strips ? g_vecFillOuter : nullptr};
                // The style index is not checked against the list here, so the loaded data must
                // keep it in range. A null style draws no fill but leaves the outline.
                const VectorFillStyle* f = group.fillStyles[size_t(s.fillStyle)].get();
                if (f != nullptr && f->kind == VECTOR_FILL_SOLID) {
                    const VecColour fill = VecSolid(f->colour, p.draw, p.mul, p.add);
                    // The edge draw colour has alpha 0, so the outer alpha is just the clamped
                    // edge add. With an add of 0 the strip fades to fully transparent.
                    const VecColour edge = VecSolid(f->colour, p.edgeDraw, p.mul, p.edgeAdd);
                    written += VecWritePart(plain, part, p.edge, VecPack(fill), VecPack(edge));
                } else if (f != nullptr && (f->kind == VECTOR_FILL_GRADIENT || f->kind == VECTOR_FILL_BITMAP)) {
                    VecSink textured;
                    float uv[16];
                    textured.z = plain.z;
                    // The sink keeps a pointer to this local matrix, which VecTexturedFill fills
                    // in before any vertex is written.
                    textured.uv = uv;
                    const VecFillSource src = VecTexturedFill(sprite, d, *f, p.g, &textured.texture, uv);
                    if (src == VecFillSource::EndGroup) {
                        endGroup = true;
                        break;
                    }
                    if (src == VecFillSource::Drawn)
                        written += VecWritePart(textured, part, p.edge, VecPack(VecTinted(p.draw, p.mul, p.add)),
                                                VecPack(VecTinted(p.edgeDraw, p.mul, p.edgeAdd)));
                }
            }
            if (s.lineStyle >= 0 && !s.lineTriangles.empty()) {
                // Unlike fills, outlines are cut rather than refused. Points beyond the limit
                // could not be reached by a 16-bit index anyway.
                const size_t n = std::min(s.linePoints.size() / 2, kVecMaxPoints);
                VecTransform(p.m, s.linePoints, n, g_vecLine);
                const bool strips = p.aa && !s.lineEdgeOffsets.empty();
                if (strips) VecOuter(p.m, g_vecLine, s.lineEdgeOffsets, n, p.edge, g_vecLineOuter);
                const VecPart part{s.linePoints, s.lineEdgeOffsets, s.lineTriangles, s.lineEdges, n, g_vecLine,
                                   strips ? g_vecLineOuter : nullptr};
                const uint32_t style = group.lineStyles[size_t(s.lineStyle)];
                written += VecWritePart(plain, part, p.edge, VecPack(VecSolid(style, p.draw, p.mul, p.add)),
                                        VecPack(VecSolid(style, p.edgeDraw, p.mul, p.edgeAdd)));
            }
        }
    }
    return written;
}

// The stencil and write states a frame saves and restores.
struct VecSaved {
    // VecSave fills these by position and they all have the same type, so a change of order here
    // must be made there too, or states are swapped without a compile error.
    uint32_t zwrite, colourMask, stencil, func, pass, ref, addressU, addressV;
};

VecSaved VecSave()
{
    const RenderStateManager& r = g_RenderStateManager;
    return {r.GetRenderState(VRS_ZWRITE),   r.GetRenderState(VRS_COLOURMASK), r.GetRenderState(VRS_STENCIL),
            r.GetRenderState(VRS_FUNC),     r.GetRenderState(VRS_PASS),       r.GetRenderState(VRS_REF),
            r.GetSamplerState(0, VSS_ADDRESSU), r.GetSamplerState(0, VSS_ADDRESSV)};
}

void VecRestore(const VecSaved& s)
{
    RenderStateManager& r = g_RenderStateManager;
    r.SetRenderState(VRS_ZWRITE, s.zwrite);
    r.SetRenderState(VRS_COLOURMASK, s.colourMask);
    r.SetRenderState(VRS_STENCIL, s.stencil);
    r.SetRenderState(VRS_FUNC, s.func);
    r.SetRenderState(VRS_PASS, s.pass);
    r.SetRenderState(VRS_REF, s.ref);
    r.SetSamplerState(0, VSS_ADDRESSU, s.addressU);
    r.SetSamplerState(0, VSS_ADDRESSV, s.addressV);
}

// Prepares drawing that changes only the stencil: every pixel passes, and colour and depth writes
// are off. Stencil enable and the reference are left to the caller.
void VecStencilWrite(uint32_t pass)
{
    RenderStateManager& r = g_RenderStateManager;
    r.SetRenderState(VRS_FUNC, VCMP_ALWAYS);
    r.SetRenderState(VRS_PASS, pass);
    r.SetRenderState(VRS_COLOURMASK, 0);
    r.SetRenderState(VRS_ZWRITE, 0);
}

// Content passes only where the stencil equals the reference, so the caller must have set the
// reference to the number of active masks. Colour and depth writes return to the frame's saved
// values.
void VecContentState(const VecSaved& s)
{
    RenderStateManager& r = g_RenderStateManager;
    r.SetRenderState(VRS_FUNC, VCMP_EQUAL);
    r.SetRenderState(VRS_PASS, VOP_KEEP);
    r.SetRenderState(VRS_COLOURMASK, s.colourMask);
    r.SetRenderState(VRS_ZWRITE, s.zwrite);
}

// Everything an object of the frame is drawn with but its own matrix.
struct VecFrameContext {
    CSprite* sprite;
    const VectorData* d;
    // f takes shape space to the frame's place in the room, and g is the gradient square that
    // VecPaint points to.
    float f[16];
    float g[16];
    VecColour draw, edgeDraw;
    float level;
    bool shader = false;
    GRTexture* shaderTexture = nullptr;
    float shaderU = 0, shaderV = 0;
};

// The object's matrix applies before the frame's. A present object's item index is used unchecked,
// so it must be valid.
int32_t VecDrawObject(const VecFrameContext& c, const VectorObject& o, bool aa)
{
    VecPaint p;
    Matrix_Multiply(p.m, o.matrix, c.f);
    p.aa = aa;
    // The width is in shape units and so depends on this object's own scale. It has to be worked
    // out per object, after the matrices are combined.
    if (aa) p.edge = Vector_EdgeWidth(p.m, c.level);
    p.g = c.g;
    p.draw = c.draw;
    p.edgeDraw = c.edgeDraw;
    p.mul = o.colourMultiply;
    p.add = o.colourAdd;
    p.edgeAdd = o.edgeColourAdd;
    p.shader = c.shader;
    p.shaderTexture = c.shaderTexture;
    p.shaderU = c.shaderU;
    p.shaderV = c.shaderV;
    if (o.present == 0) return 0;
    return VecDrawShape(c.sprite, *c.d, c.d->items[size_t(o.item)], p);
}

void VecShaderSource(CSprite* sprite, VecFrameContext& c)
{
    // Without an active shader or a usable first page entry the context stays as it was, and solid
    // shapes use plain vertices.
    if (g_Render.shaders.current == nullptr || g_Render.shaders.current->index < 0 || !sprite->HasPageEntries()) return;
    const TPageEntry* e = nullptr;
    const CTexture* page = VecPage(sprite, 0, &e);
    if (page == nullptr) return;
    c.shader = true;
    c.shaderTexture = page->texture;
    c.shaderU = e->sourceX * page->texelWidth;
    c.shaderV = e->sourceY * page->texelHeight;
}

// First copy and copy count along one axis of a tiled draw.
void VecTileAxis(bool tiled, float at, float regionStart, float regionSize, float scale, float size, float origin,
                 float* first, int32_t* count)
{
    // The step is the copy's size on screen. For a mirrored copy the origin is measured from its
    // other side: scale -1, size 10 and origin 3 give -3 + 10 = 7, the distance from the left edge
    // to the origin.
    const float step = std::fabs(scale) * size;
    float o = origin * scale;
    if (scale < 0) o += step;
    // Writing the test as a negated comparison also sends a NaN step here, along with a zero size.
    if (!tiled || !(step > 0)) {
        *first = at;
        *count = 1;
        return;
    }
    // The first copy is moved back to start at or before the region. With at 25, step 10, region
    // start 0 and origin 0 the remainder is 5, so it starts at -5. A region of 100 then takes 10 +
    // 1 copies, the extra one covering the shifted end.
    const float c = Float_WrapMod(at - regionStart - o, step);
    *first = o + regionStart + (c > 0 ? c - step : c);
    // A region of a negative size (a room's size a script set so) has no
    // copies; the count must not leave the int range before it is limited.
    *count = static_cast<int32_t>(std::max(-1.0f, std::min(1.0e6f, std::ceil(regionSize / step)))) + 1;
}

}  // namespace

// Projects the shape origin and one unit step along each axis to find how many pixels a unit
// covers, then inverts that. At 0.05 pixels a unit the result is 20 units times level, a strip
// level pixels wide. It reads the current world, view and projection matrices, so these must be
// set first.
float Vector_EdgeWidth(const float m[16], float level)
{
    float world[16], view[16], proj[16], a[16], b[16], c[16];
    GR_Matrix_Get(MATRIX_WORLD, world);
    GR_Matrix_Get(MATRIX_VIEW, view);
    GR_Matrix_Get(MATRIX_PROJECTION, proj);
    Matrix_Multiply(a, m, world);
    Matrix_Multiply(b, a, view);
    Matrix_Multiply(c, b, proj);
    const float z = g_Render.view.depth;
    auto project = [&](float x, float y, float& px, float& py) {
        const float w = x * c[3] + y * c[7] + z * c[11] + c[15];
        // A w of zero would divide by zero, so the point is then left undivided.
        const float inv = w != 0 ? 1.0f / w : 1.0f;
        px = (x * c[0] + y * c[4] + z * c[8] + c[12]) * inv * float(g_Render.device.info.viewportW);
        py = (x * c[1] + y * c[5] + z * c[9] + c[13]) * inv * float(g_Render.device.info.viewportH);
    };
    float x0, y0, x1, y1, x2, y2;
    project(0, 0, x0, y0);
    project(1, 0, x1, y1);
    project(0, 1, x2, y2);
    // Clip space is two units wide across the viewport, hence the half. The axis with the larger
    // scale decides the width.
    const float q = std::max(std::hypot(x1 - x0, y1 - y0), std::hypot(x2 - x0, y2 - y0)) / 2;
    // A shape squashed to nothing has no usable scale, and its width falls back to level itself.
    return (q > 0 ? 1.0f / q : 1.0f) * level;
}

int32_t Vector_DrawFrame(CSprite* sprite, int32_t frame, float xOrigin, float yOrigin, float x, float y, float xScale,
                         float yScale, float angle, uint32_t colour, float alpha, bool antiAlias, float level)
{
    const VectorData* d = sprite->m_vector.get();
    // Leaves before any state is saved or changed. Past VecSave there must be no early return, or
    // the states would not be restored.
    if (d == nullptr || d->items.empty() || d->timeline.frames.empty()) return 0;
    const int32_t count = static_cast<int32_t>(d->timeline.frames.size());
    // Frames wrap in both directions: with 10 frames, 12 gives 2 and -1 gives 9.
    int32_t index = frame % count;
    if (index < 0) index += count;
    const VectorFrame& vf = d->timeline.frames[size_t(index)];

    const VecSaved saved = VecSave();
    VecFrameContext c;
    c.sprite = sprite;
    c.d = d;
    c.level = level;
    const float a = alpha * 255.0f;
    // Alpha is limited before the cast, so the conversion cannot leave the int range. A NaN fails
    // both comparisons and becomes 0, and 0.5 truncates to 127.
    const int32_t alphaByte = a > 255.0f ? 255 : a > 0 ? static_cast<int32_t>(a) : 0;
    c.draw = {{int32_t(colour & 0xFF), int32_t((colour >> 8) & 0xFF), int32_t((colour >> 16) & 0xFF), alphaByte}};
    c.edgeDraw = c.draw;
    c.edgeDraw.c[3] = 0;
    float t0[16], s[16], r[16], t1[16], tmp[16], tmp2[16];
    // The origin is moved to zero first, so that scaling and rotation turn about it, and the move
    // to x, y comes last. Changing this order would shift scaled or rotated sprites.
    VecScaleTranslate(t0, 1, 1, -20.0f * xOrigin, -20.0f * yOrigin);
    VecScaleTranslate(s, kVecUnit * xScale, kVecUnit * yScale, 0, 0);
    Matrix_BuildRotationZ(r, angle);
    VecScaleTranslate(t1, 1, 1, x, y);
    Matrix_Multiply(tmp, t0, s);
    Matrix_Multiply(tmp2, tmp, r);
    Matrix_Multiply(c.f, tmp2, t1);
    VecScaleTranslate(c.g, 1.0f / 32768.0f, 1.0f / 32768.0f, 0.5f, 0.5f);
    VecShaderSource(sprite, c);

    RenderStateManager& rs = g_RenderStateManager;
    int32_t written = 0;
    static std::vector<const VectorObject*> masks;  // the active masks, in list order (kept between draws)
    // The pointers left from the previous draw may no longer be valid, so the list is emptied
    // before anything reads it.
    masks.clear();
    // Counts the masks drawn into the stencil. It is the value a pixel must hold to lie inside all
    // of them.
    uint32_t m = 0;
    bool content = true;
    // Undoes a mask by drawing the same shape again with decrement. Both passes go without edge
    // strips so that they cover the same pixels. The caller still has to take the mask off the
    // list.
    auto removeMask = [&](const VectorObject* mask) {
        VecStencilWrite(VOP_DECR);
        written += VecDrawObject(c, *mask, false);
        --m;
        rs.SetRenderState(VRS_REF, m);
        VecContentState(saved);
    };
    for (const VectorObject& o : vf.objects) {
        // A mask applies up to and including its clipDepth: one with clipDepth 5 still clips an
        // object at depth 5 and is removed before one at depth 6. After an erase, k stays put
        // because the next mask has moved into its place.
        for (size_t k = 0; k < masks.size();) {
            if (masks[k]->clipDepth < o.depth) {
                removeMask(masks[k]);
                masks.erase(masks.begin() + ptrdiff_t(k));
            } else {
                ++k;
            }
        }
        const bool isMask = o.clipDepth > 0;
        if (isMask) {
            masks.push_back(&o);
            // A mask adds one wherever it covers, even outside the masks already active. With two
            // masks, only their overlap reaches 2, the reference used for the content.
            rs.SetRenderState(VRS_STENCIL, 1);
            VecStencilWrite(VOP_INCR);
            content = false;
            ++m;
        }
        if (m == 0) {
            rs.SetRenderState(VRS_STENCIL, 0);
            content = true;
        }
        written += VecDrawObject(c, o, content && antiAlias);
        if (isMask) {
            // The reference is raised only once the mask is drawn. Until then the always-pass
            // function ignores it.
            rs.SetRenderState(VRS_REF, m);
            VecContentState(saved);
            content = true;
        }
    }
    // Masks that last to the end of the frame are subtracted here, so the next drawing finds the
    // stencil unchanged. Content state is not needed again, as VecRestore follows.
    if (m > 0) {
        VecStencilWrite(VOP_DECR);
        for (const VectorObject* mask : masks) written += VecDrawObject(c, *mask, false);
    }
    VecRestore(saved);
    return written;
}

void Vector_DrawTiled(CSprite* sprite, int32_t frame, float x, float y, float xScale, float yScale, bool tileX,
                      bool tileY, float left, float top, float width, float height, uint32_t colour, float alpha)
{
    // A zero scale would make copies without any area.
    if (xScale == 0 || yScale == 0) return;
    const float xo = static_cast<float>(sprite->m_xOrigin), yo = static_cast<float>(sprite->m_yOrigin);
    float x0, y0;
    int32_t columns, rows;
    VecTileAxis(tileX, x, left, width, xScale, float(sprite->m_width), xo, &x0, &columns);
    VecTileAxis(tileY, y, top, height, yScale, float(sprite->m_height), yo, &y0, &rows);
    static bool reported = false;
    // The product is taken in 64 bits because each axis can have about a million copies, far too
    // many for a 32-bit product. The static flag is shared by all calls.
    if (!GR_TiledDrawAllowed(static_cast<int64_t>(columns) * rows, &reported)) return;
    // This spacing must equal the step in VecTileAxis, or the copies would drift away from the
    // count and start worked out there.
    const float w = std::fabs(xScale) * float(sprite->m_width), h = std::fabs(yScale) * float(sprite->m_height);
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column)
            Vector_DrawSpriteFrame(sprite, frame, xo, yo, x0 + float(column) * w, y0 + float(row) * h, xScale, yScale,
                                   0, colour, alpha);
}

void Vector_DrawSpriteFrame(CSprite* sprite, int32_t frame, float xOrigin, float yOrigin, float x, float y,
                            float xScale, float yScale, float angle, uint32_t colour, float alpha)
{
    // The anti-aliasing switch and level are read at each call, so a changed setting applies from
    // the next draw.
    Vector_DrawFrame(sprite, frame, xOrigin, yOrigin, x, y, xScale, yScale, angle, colour, alpha, Draw_GetSwfAA(),
                     Draw_GetSwfAALevel());
}
