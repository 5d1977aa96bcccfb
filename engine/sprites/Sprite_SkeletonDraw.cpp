// Skeletal sprites drawn: each slot's region or mesh as textured triangles
// straight into the batch, tinted by the draw colour, clipped by clipping
// attachments, turned about the skeleton's position; per-slot blend modes
// when switched on and the tint-black colour for shaders that take it.
#include <cmath>
#include <string>
#include <vector>

#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_UserShader.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"
#include "sprites/Sprite_SkeletonRun.h"

// While this is false, DrawSkeleton leaves the blend states as it finds them; while true, it saves
// four states, sets them for each slot that has an attachment and puts them back at the end.
bool g_SkeletonBlendModes = false;

namespace {

// Corners 0, 1, 2 and 2, 3, 0 make two triangles that share the diagonal 0 to 2, so a region's
// four corners become six batch vertices.
constexpr uint16_t kSkeletonQuadIndices[6] = {0, 1, 2, 2, 3, 0};
constexpr int32_t kSkeletonBlendStates[4] = {6, 7, 34, 35};  // source, destination, alpha source, alpha destination

// The shader the tint-black uniform was looked up for, its handle and the
// values last sent (forced after a shader change).
struct SkeletonTintCache {
    const CShader* shader = nullptr;
    int32_t uniform = -1;
    double values[4] = {};
    bool force = true;
};
// One cache serves every skeleton drawn, so consecutive skeletons with the same shader and tint
// need neither a flush nor a new uniform call.
SkeletonTintCache g_SkeletonTint;

// The world-vertex scratch shared by every skeleton draw, never shrunk.
std::vector<float>& SkeletonDraw_Scratch(size_t floats)
{
    // The vector sits on the heap and is never deleted, so no static destructor takes it away at
    // exit. The next call hands out the same memory, so a slot's vertices must be used up before
    // another slot asks for its own.
    static std::vector<float>& scratch = *new std::vector<float>;
    if (scratch.size() < floats) {
        // Sizes double from 8, so a request for 20 floats reserves 32 and later requests up to 32
        // need no resize.
        size_t n = 8;
        while (n < floats) n *= 2;
        scratch.resize(n);
    }
    return scratch;
}

// Gives -1 when the attachment has no region or atlas, or its page index lies outside the atlas;
// DrawSkeleton then skips the triangles if the lookup yields no texture.
int32_t SkeletonDraw_PageTexture(const SkelAttachment* a)
{
    if (!a->region || !a->atlas || a->region->page < 0 || size_t(a->region->page) >= a->atlas->pages.size())
        return -1;
    return SkeletonPage_Texture(a->atlas->pages[size_t(a->region->page)]);
}

uint32_t SkeletonDraw_Byte(float v)
{
    // Clamps before scaling so that the result fits one byte. The fraction is cut, not rounded:
    // 0.5 gives 127.5 and so 127. A NaN becomes 0, because fmax returns its other argument.
    const float c = std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f;
    return uint32_t(c);
}

// Colour and alpha get the same pair of factors. Premultiplied pages change the source factor in
// the normal and additive modes; multiply and screen use one pair for both kinds of page.
void SkeletonDraw_Blend(SkelBlend mode, bool premultiplied)
{
    uint32_t src = 5, dst = 6;
    switch (mode) {
    case SKEL_BLEND_NORMAL: src = premultiplied ? 2 : 5, dst = 6; break;
    case SKEL_BLEND_ADDITIVE: src = premultiplied ? 2 : 5, dst = 2; break;
    case SKEL_BLEND_MULTIPLY: src = 9, dst = 6; break;
    case SKEL_BLEND_SCREEN: src = 2, dst = 4; break;
    }
    g_RenderStateManager.SetRenderState(6, src);
    g_RenderStateManager.SetRenderState(34, src);
    g_RenderStateManager.SetRenderState(7, dst);
    g_RenderStateManager.SetRenderState(35, dst);
}

// Sends (tint x dark colour, alpha) when it differs from what was sent; the
// batch is flushed first so that earlier triangles keep their values.
void SkeletonDraw_TintBlack(const SkelSlot& slot, float tr, float tg, float tb, float alpha)
{
    if (!g_SkeletonTint.shader || g_SkeletonTint.uniform < 0) return;
    // A slot without a dark colour sends zeros instead of skipping the call, otherwise it would be
    // drawn with the dark colour of the slot before it.
    const SkelColor dark = slot.data->hasDark ? slot.dark : SkelColor{0, 0, 0, 0};
    const double values[4] = {tr * dark.r, tg * dark.g, tb * dark.b, alpha};
    // Starting from the force flag makes the first slot after a shader change send its values even
    // if they equal the cached ones, which went to another shader.
    bool same = !g_SkeletonTint.force;
    for (int i = 0; same && i < 4; ++i) same = values[i] == g_SkeletonTint.values[i];
    if (same) return;
    GR_Batch_Flush();
    for (int i = 0; i < 4; ++i) g_SkeletonTint.values[i] = values[i];
    g_SkeletonTint.force = false;
    Shader_SetUniformFArray(g_SkeletonTint.uniform, 4, values);
}

void SkeletonDraw_Hook(CSprite* sprite, CInstance* instance, float frame, float x, float y, float xScale,
                       float yScale, float angle, uint32_t colour, float alpha)
{
    CSkeletonSprite* skeleton = Sprite_GetSkeleton(sprite);
    if (!skeleton || !skeleton->IsValid()) return;
    // The instance's own state is used only while its sprite is the one being drawn. An instance
    // that draws some other skeletal sprite must not have its state posed with that sprite's
    // skeleton.
    CSkeletonInstance* state =
        instance && Sprite_Data(instance->m_spriteIndex) == sprite ? SkeletonRun_Get(instance) : nullptr;
    if (!state) {
        SkeletonDraw_Pose(skeleton, sprite, nullptr, nullptr, nullptr, frame, x, y, xScale, yScale, angle, colour,
                          alpha);
        return;
    }
    SkeletonRun_Pose(state, instance, nullptr, frame, x, y, xScale, yScale, angle);
    // An event let go of the state, or of the sprite's skeleton.
    if (instance->m_skeleton != state || !SkeletonRun_HasData(state)) return;
    skeleton->DrawSkeleton(state->m_skeleton, colour, alpha, angle, state->m_skeleton->x, state->m_skeleton->y);
    if (state->m_drawCollision) SkeletonRun_DrawBounds(state->m_bounds);
}

// The animation (null: the first) and skin (null: the default) a draw asks for.
void SkeletonDraw_Choose(CSkeletonInstance* s, const char* animation, const char* skin)
{
    // Remembers the animation to see below whether it changed. A named animation already on track
    // 0 is not set again, so it keeps its time; a null name starts the first animation anew.
    const SkelAnimation* before = s->m_currentAnimation;
    if (!animation) s->SetAnimation(nullptr, true);
    else if (s->GetTrackAnimationName(0) != animation) s->SetAnimation(animation, true);
    if (!skin || s->GetSkin() != skin) s->SetSkin(skin);
    // SetAnimation leaves the dirty flag alone when it begins a mix, so it is set here; otherwise
    // Update could take an unchanged frame and place for nothing to do.
    if (s->m_currentAnimation != before) s->m_dirty = true;
}

}  // namespace

void SkeletonDraw_Install() { g_pSpriteSkeletonDraw = SkeletonDraw_Hook; }

void SkeletonDraw_Pose(CSkeletonSprite* skeleton, const CSprite* sprite, CInstance* instance, const char* animation,
                       const char* skin, float frame, float x, float y, float xScale, float yScale, float angle,
                       uint32_t colour, float alpha)
{
    Skel_SetYDown(true);
    CSkeletonInstance* s = SkeletonRun_Get(instance);
    CSkeletonInstance* temporary = s ? nullptr : SkeletonRun_Make(skeleton);
    if (!s) s = temporary;
    if (!s) return;
    // A state made just for this draw needs its animation and skin chosen. An instance's own state
    // keeps what it plays when no animation is named, and the skin argument is then ignored too.
    if (animation || temporary) SkeletonDraw_Choose(s, animation, skin);
    SkeletonRun_Pose(s, nullptr, sprite, frame, x, y, xScale, yScale, angle);
    // A key event of the drawing instance may have let go of its state, or
    // deleted the sprite (and with it the skeleton and the data drawn).
    if (!temporary && instance->m_skeleton != s) return;
    if (s->m_skeleton && SkeletonRun_HasData(s))
        skeleton->DrawSkeleton(s->m_skeleton, colour, alpha, angle, s->m_skeleton->x, s->m_skeleton->y);
    delete temporary;
}

// Draws the pose at a given time on a throwaway state, turning the time into a frame because
// Update counts in frames.
void SkeletonDraw_Time(CSkeletonSprite* skeleton, const char* animation, const char* skin, float time, float x,
                       float y, float xScale, float yScale, float angle, uint32_t colour, float alpha)
{
    Skel_SetYDown(true);
    CSkeletonInstance* s = SkeletonRun_Make(skeleton);
    if (!s) return;
    SkeletonDraw_Choose(s, animation, skin);
    const float rate = SkeletonRun_GameFps();
    const float d = s->GetTrackDuration(0, rate);
    const float length = s->m_currentAnimation ? s->m_currentAnimation->duration : 0;
    // The time's share of the animation becomes a frame rounded to the nearest: time 0.5 of length
    // 2 at rate 60 has d = 120, so floor(0.25 * 120 + 0.5) = 30. An animation without length uses
    // frame 0, which avoids the division by zero.
    const float frame = length > 0 ? std::floor(time / length * d + 0.5f) : 0;
    s->Update(frame, x, y, xScale, yScale, angle, rate);
    if (SkeletonRun_HasData(s))  // a key event may have deleted the sprite
        skeleton->DrawSkeleton(s->m_skeleton, colour, alpha, angle, s->m_skeleton->x, s->m_skeleton->y);
    delete s;
}

// Draws a copy of another instance's state with a different animation, skin or place. The source
// is const and is not posed, so its own playback does not move.
void SkeletonDraw_Instance(CSkeletonSprite* skeleton, const CSprite* sprite, const CSkeletonInstance& source,
                           const char* animation, const char* skin, float frame, float x, float y, float xScale,
                           float yScale, float angle, uint32_t colour, float alpha)
{
    Skel_SetYDown(true);
    CSkeletonInstance copy;
    copy.CopyFrom(source);
    if (!copy.m_skeleton) return;
    copy.SetAnimation(animation, true);
    // A skin the data has replaces the source's (a skin object too); another
    // name keeps it.
    if ((!skin || copy.GetSkin() != skin) && copy.SetSkin(skin)) Skel_SetSlotsToSetupPose(copy.m_skeleton);
    // What the source's slots show, taken before the pose: a key event of the
    // pose reaching the drawing instance may let go of the source.
    struct Shown {
        std::string slot, attachment;
        bool none;
    };
    // Names are stored, not pointers, because the slots and attachments they would point to can be
    // gone once the pose has run its events.
    std::vector<Shown> shown;
    for (const SkelSlot& slot : source.m_skeleton->slots)
        shown.push_back({slot.data->name, slot.attachment ? slot.attachment->name : std::string(), !slot.attachment});
    SkeletonRun_Pose(&copy, nullptr, sprite, frame, x, y, xScale, yScale, angle);
    if (!SkeletonRun_HasData(&copy)) return;  // a key event deleted the sprite
    // With customOnly set, just the names of custom attachments are found, so ordinary attachments
    // stay as the new animation posed them. Slots the source shows empty are emptied here too.
    for (const Shown& s : shown) copy.SetAttachment(s.slot.c_str(), s.none ? nullptr : s.attachment.c_str(), true);
    skeleton->DrawSkeleton(copy.m_skeleton, colour, alpha, angle, copy.m_skeleton->x, copy.m_skeleton->y);
}

// Poses a throwaway state and draws its bounds without the skeleton's images; a null animation
// selects the first.
void SkeletonDraw_Collision(CSkeletonSprite* skeleton, const CSprite* sprite, const char* animation, float frame,
                            float x, float y, float xScale, float yScale, float angle)
{
    Skel_SetYDown(true);
    CSkeletonInstance* s = SkeletonRun_Make(skeleton);
    if (!s) return;
    s->SetAnimation(animation, true);
    SkeletonRun_Pose(s, nullptr, sprite, frame, x, y, xScale, yScale, angle);
    SkeletonRun_DrawBounds(s->m_bounds);
    delete s;
}

// Walks the draw order of a skeleton whose world transforms are already up to date. Positions are
// computed without the draw angle and turned about (cx, cy) as the vertices are written.
void CSkeletonSprite::DrawSkeleton(const Skel* skeleton, uint32_t colour, float alpha, float angle, float cx,
                                   float cy)
{
    const bool blend = g_SkeletonBlendModes;
    uint32_t saved[4] = {};
    if (blend)
        for (int i = 0; i < 4; ++i) saved[i] = g_RenderStateManager.GetRenderState(kSkeletonBlendStates[i]);
    // Red is in the lowest byte: colour 0x0000FF gives tr = 1, tg = 0 and tb = 0.
    const float tr = float(colour & 0xFF) / 255.0f, tg = float((colour >> 8) & 0xFF) / 255.0f,
                tb = float((colour >> 16) & 0xFF) / 255.0f;
    const CShader* shader = Shader_GetCurrent();
    // The uniform is looked up once per shader change and not per slot. With no shader the handle
    // becomes -1 and SkeletonDraw_TintBlack does nothing.
    if (shader != g_SkeletonTint.shader) {
        g_SkeletonTint.shader = shader;
        g_SkeletonTint.uniform = shader ? Shader_GetUniform(shader, "tx_SpineTintBlackColour") : -1;
        g_SkeletonTint.force = true;
    }
    // The angle is negated because y points down. For a quarter turn c = 0 and s = -1, so an
    // offset of (10, 0) lands at (0, -10), which is upwards on screen.
    const float t = Geometry_Radians(-angle);
    const float c = std::cos(t), s = std::sin(t);
    const float z = g_Render.view.depth;
    for (int32_t index : skeleton->drawOrder) {
        const SkelSlot& slot = skeleton->slots[size_t(index)];
        const SkelAttachment* a = slot.attachment;
        if (!a) {
            // A clip may end at a slot that shows nothing, so the clipper hears of empty slots as
            // well; otherwise the clip would run on over later slots.
            if (m_clipper) SkelClipping_EndForSlot(m_clipper, index);
            continue;
        }
        if (blend) SkeletonDraw_Blend(slot.data->blend, m_premultiplied);
        const float* uvs = nullptr;
        const uint16_t* indices = nullptr;
        const uint32_t* clipped = nullptr;  // the clipper's indices, in place of these
        int32_t indexCount = 0, vertexCount = 0;
        if (a->type == SKEL_REGION || a->type == SKEL_MESH) {
            SkeletonDraw_TintBlack(slot, tr, tg, tb, alpha);
        }
        std::vector<float>* world = nullptr;
        if (a->type == SKEL_REGION) {
            world = &SkeletonDraw_Scratch(8);
            Skel_ComputeWorldVertices(skeleton, slot, a, world->data(), 0, 2);
            uvs = a->uvs;
            indices = kSkeletonQuadIndices;
            indexCount = 6;
            vertexCount = 4;
        } else if (a->type == SKEL_MESH) {
            // The length counts floats, two per vertex, so 8 floats are 4 vertices.
            world = &SkeletonDraw_Scratch(size_t(a->worldVerticesLength));
            Skel_ComputeWorldVertices(skeleton, slot, a, world->data(), 0, 2);
            uvs = a->meshUVs.data();
            indices = a->triangles.data();
            indexCount = int32_t(a->triangles.size());
            vertexCount = a->worldVerticesLength / 2;
        } else {
            if (a->type == SKEL_CLIPPING) {
                // The clipper is made at the first clipping attachment and kept in m_clipper for
                // later draws, so sprites without clipping never allocate one.
                if (!m_clipper) m_clipper = new SkelClipping;
                SkelClipping_Start(m_clipper, skeleton, slot, a);
            }
            // Skips the EndForSlot call at the foot of the loop, so a clip is not ended by the
            // slot that has just started it.
            continue;
        }
        const CTexture* texture = GR_Texture_Get(SkeletonDraw_PageTexture(a), false, false, false, true);
        const float* xy = world->data();
        // The clipper's output replaces positions, texture coordinates and indices together, as
        // its indices count into its own vertices. A shape clipped away entirely leaves indexCount
        // at 0 and draws nothing.
        if (m_clipper && SkelClipping_IsClipping(m_clipper)) {
            SkelClipping_ClipTriangles(m_clipper, xy, vertexCount, indices, indexCount, uvs);
            xy = m_clipper->vertices.data();
            uvs = m_clipper->uvs.data();
            clipped = m_clipper->triangles.data();
            indexCount = int32_t(m_clipper->triangles.size());
        }
        if (indexCount > 0 && texture && texture->texture) {
            // Skeleton, slot, attachment and draw colour multiply per channel, then pack with red
            // lowest and alpha highest. A slot red of 0.5 with the other factors at 1 gives 127.
            const uint32_t packed =
                SkeletonDraw_Byte(skeleton->color.r * slot.color.r * a->color.r * tr) |
                SkeletonDraw_Byte(skeleton->color.g * slot.color.g * a->color.g * tg) << 8 |
                SkeletonDraw_Byte(skeleton->color.b * slot.color.b * a->color.b * tb) << 16 |
                SkeletonDraw_Byte(skeleton->color.a * slot.color.a * a->color.a * alpha) << 24;
            GR_TexturedVertex* out = GR_Batch_AllocTextured(PR_TRIANGLELIST, texture->texture, indexCount);
            for (int32_t i = 0; out && i < indexCount; ++i) {
                // The batch takes plain vertices without indices, so a corner shared by two
                // triangles is written twice. The loop's test of out covers an allocation that
                // gave nothing.
                const size_t v = clipped ? clipped[i] : indices[i];
                const float wx = xy[v * 2] - cx, wy = xy[v * 2 + 1] - cy;
                out[i].u = uvs[v * 2];
                out[i].v = uvs[v * 2 + 1];
                out[i].colour = packed;
                out[i].x = c * wx - s * wy + cx;
                out[i].y = s * wx + c * wy + cy;
                out[i].z = z;
            }
        }
        // Told after the drawing, so that the slot a clip ends at is still clipped itself.
        if (m_clipper) SkelClipping_EndForSlot(m_clipper, index);
    }
    // Ends a clip whose end slot did not come up in the draw order, so that it does not carry over
    // into the next draw.
    if (m_clipper) SkelClipping_End(m_clipper);
    if (blend)
        for (int i = 0; i < 4; ++i) g_RenderStateManager.SetRenderState(kSkeletonBlendStates[i], saved[i]);
}
