// Skeletal sprites drawn: each slot's region or mesh as textured triangles
// straight into the batch, tinted by the draw colour, clipped by clipping
// attachments, turned about the skeleton's position.
#include <cmath>
#include <vector>

#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_TextureTable.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Skeleton.h"

namespace {

constexpr uint16_t kSkeletonQuadIndices[6] = {0, 1, 2, 2, 3, 0};

int32_t SkeletonDraw_PageTexture(const SkelAttachment* a)
{
    if (!a->region || !a->atlas || a->region->page < 0 || size_t(a->region->page) >= a->atlas->pages.size())
        return -1;
    const auto* ref = static_cast<const SkeletonPageRef*>(a->atlas->pages[size_t(a->region->page)].rendererObject);
    if (!ref) return -1;
    return ref->pageEntry ? ref->pageEntry->texturePage : ref->textureId;
}

uint32_t SkeletonDraw_Byte(float v)
{
    const float c = std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f;
    return uint32_t(c);
}

// Without a state of the instance's own the sprite draws its setup pose.
void SkeletonDraw_Hook(CSprite* sprite, CInstance* /*instance*/, float /*time*/, float x, float y, float xScale,
                       float yScale, float angle, uint32_t colour, float alpha)
{
    CSkeletonSprite* skeleton = Sprite_GetSkeleton(sprite);
    if (!skeleton || !skeleton->IsValid()) return;
    const bool yDown = Skel_GetYDown();
    Skel_SetYDown(true);
    Skel* pose = Skel_Create(skeleton->m_data);
    pose->x = x;
    pose->y = y;
    pose->scaleX = xScale;
    pose->scaleY = yScale;
    Skel_UpdateWorldTransform(pose);
    skeleton->DrawSkeleton(pose, colour, alpha, angle, x, y);
    Skel_Free(pose);
    Skel_SetYDown(yDown);
}

}  // namespace

void SkeletonDraw_Install()
{
    g_SpriteKindDraws.skeleton = SkeletonDraw_Hook;
}

void CSkeletonSprite::DrawSkeleton(const Skel* skeleton, uint32_t colour, float alpha, float angle, float cx,
                                   float cy)
{
    const float tr = float(colour & 0xFF) / 255.0f, tg = float((colour >> 8) & 0xFF) / 255.0f,
                tb = float((colour >> 16) & 0xFF) / 255.0f;
    const float t = -angle * 3.1415927f / 180.0f;
    const float c = std::cos(t), s = std::sin(t);
    const float z = g_GR_View.depth;
    std::vector<float> world;
    for (int32_t index : skeleton->drawOrder) {
        const SkelSlot& slot = skeleton->slots[size_t(index)];
        const SkelAttachment* a = slot.attachment;
        if (!a) {
            if (m_clipper) SkelClipping_EndForSlot(m_clipper, index);
            continue;
        }
        const float* uvs = nullptr;
        const uint16_t* indices = nullptr;
        int32_t indexCount = 0, vertexCount = 0;
        if (a->type == SKEL_REGION) {
            world.assign(8, 0.0f);
            Skel_ComputeWorldVertices(skeleton, slot, a, world.data(), 0, 2);
            uvs = a->uvs;
            indices = kSkeletonQuadIndices;
            indexCount = 6;
            vertexCount = 4;
        } else if (a->type == SKEL_MESH) {
            world.assign(size_t(a->worldVerticesLength), 0.0f);
            Skel_ComputeWorldVertices(skeleton, slot, a, world.data(), 0, 2);
            uvs = a->meshUVs.data();
            indices = a->triangles.data();
            indexCount = int32_t(a->triangles.size());
            vertexCount = a->worldVerticesLength / 2;
        } else {
            if (a->type == SKEL_CLIPPING) {
                if (!m_clipper) m_clipper = new SkelClipping;
                SkelClipping_Start(m_clipper, skeleton, slot, a);
            }
            continue;
        }
        const CTexture* texture = GR_Texture_Get(SkeletonDraw_PageTexture(a), false, false, false, true);
        const float* xy = world.data();
        if (m_clipper && SkelClipping_IsClipping(m_clipper)) {
            SkelClipping_ClipTriangles(m_clipper, world.data(), vertexCount, indices, indexCount, uvs);
            xy = m_clipper->vertices.data();
            uvs = m_clipper->uvs.data();
            indices = m_clipper->triangles.data();
            indexCount = int32_t(m_clipper->triangles.size());
        }
        if (indexCount > 0 && texture && texture->texture) {
            const uint32_t packed =
                SkeletonDraw_Byte(skeleton->color.r * slot.color.r * a->color.r * tr) |
                SkeletonDraw_Byte(skeleton->color.g * slot.color.g * a->color.g * tg) << 8 |
                SkeletonDraw_Byte(skeleton->color.b * slot.color.b * a->color.b * tb) << 16 |
                SkeletonDraw_Byte(skeleton->color.a * slot.color.a * a->color.a * alpha) << 24;
            GR_TexturedVertex* out = GR_Batch_AllocTextured(PR_TRIANGLELIST, texture->texture, indexCount);
            for (int32_t i = 0; out && i < indexCount; ++i) {
                const size_t v = indices[i];
                const float wx = xy[v * 2] - cx, wy = xy[v * 2 + 1] - cy;
                out[i].u = uvs[v * 2];
                out[i].v = uvs[v * 2 + 1];
                out[i].colour = packed;
                out[i].x = c * wx - s * wy + cx;
                out[i].y = s * wx + c * wy + cy;
                out[i].z = z;
            }
        }
        if (m_clipper) SkelClipping_EndForSlot(m_clipper, index);
    }
    if (m_clipper) SkelClipping_End(m_clipper);
}
