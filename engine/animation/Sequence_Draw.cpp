// Drawing sequence elements. The element places the whole sequence (scale,
// rotation, position) over the world, the sequence's origin shifts it, and
// the tracks are walked in order beside the instance's evaluated nodes: each
// visible track multiplies its node's transform in and draws by its kind.
// Clip masks mark the stencil under their mask tracks, draw their subject
// where it is marked and unmark it again, so masks nest by stencil level.
#include "animation/Sequence_Draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Room.h"
#include "animation/Sequence_Sprite.h"
#include "core/VM_Trunc.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_TextureDraw.h"
#include "render/Render_State.h"
#include "rooms/Layer.h"

namespace {

constexpr int32_t kDrawNestingLimit = 16;

// Render states the clip masks change.
enum : int32_t {
    kSeqRsZWrite = 4,
    kSeqRsAlphaTest = 5,
    kSeqRsAlphaRef = 10,
    kSeqRsAlphaFunc = 11,
    kSeqRsColourWrite = 24,
    kSeqRsStencilEnable = 25,
    kSeqRsStencilPass = 28,
    kSeqRsStencilFunc = 29,
    kSeqRsStencilRef = 30,
};
constexpr int32_t kSeqCmpEqual = 3, kSeqCmpGreater = 5;
constexpr int32_t kSeqStencilKeep = 1, kSeqStencilIncr = 7, kSeqStencilDecr = 8;

int32_t s_seqClipDepth = 0;

bool s_seqDrawThroughWorld = false;

// The walk keeps its transform on the CPU: `world` takes element and node
// space to the space of `kept`, the renderer's world matrix, which stays
// as it is unless a sprite cannot be placed by position, scale and angle.
struct SeqDrawPass {
    CLayer* layer;
    CLayerSequenceElement* element;
    CSequenceInstance* inst;
    float kept[16];
    float world[16];
    int32_t nestedLeft = kSequenceNestedEntries;
    // The track lists as the walk began; the walk stops once a drawn
    // instance's game code ended the element's instance or changed a list.
    uint32_t trackListChanges = Sequence_TrackListChanges();
    bool stopped = false;
};

using SeqNodeList = std::vector<std::unique_ptr<SequenceEvalNode>>;

void SeqDraw_TrackList(SeqDrawPass& pass, const CSequence& seq, const std::vector<std::unique_ptr<CSequenceTrack>>& tracks,
                       const SeqNodeList& nodes, float head, float prev, float dir, int32_t depth);

// world := m x world; the previous world in `saved`.
void SeqDraw_PushWorld(SeqDrawPass& pass, const float m[16], float saved[16])
{
    std::memcpy(saved, pass.world, sizeof pass.world);
    Matrix_Multiply(pass.world, m, saved);
}

void SeqDraw_PopWorld(SeqDrawPass& pass, const float saved[16]) { std::memcpy(pass.world, saved, sizeof pass.world); }

// A 2D transform without skew as the scales and angle (degrees, the
// engine's sense) that give it; false for one with skew.
bool SeqDraw_Decompose(const float w[16], float* sx, float* sy, float* angle)
{
    const double a = w[0], b = w[1], c = w[4], d = w[5];
    const double len = std::sqrt(a * a + b * b);
    if (len < 1e-12) return false;
    const double cs = a / len, sn = b / len;
    const double along = c * cs + d * sn;  // the second row's part along the first
    const double y = -c * sn + d * cs;
    if (std::fabs(along) > 1e-4 * std::max(1.0, std::fabs(y))) return false;
    *sx = static_cast<float>(len);
    *sy = static_cast<float>(y);
    *angle = static_cast<float>(-std::atan2(sn, cs) * 180.0 / 3.14159265358979323846);
    return true;
}

// Draws a sprite frame with its origin at (x, y) of the walk's space.
void SeqDraw_Sprite(const SeqDrawPass& pass, int32_t sprite, float frame, float x, float y, uint32_t colour,
                    float alpha)
{
    float sx, sy, angle;
    if (!s_seqDrawThroughWorld && SeqDraw_Decompose(pass.world, &sx, &sy, &angle)) {
        const float* w = pass.world;
        g_pSpriteDraw(sprite, frame, x * w[0] + y * w[4] + w[12], x * w[1] + y * w[5] + w[13], sx, sy, angle, colour,
                      alpha);
        return;
    }
    float local[16];
    std::memcpy(local, pass.world, sizeof local);
    float gx = 1.0f, gy = 1.0f;
    CollisionSprite info;
    if (g_pSpriteGetCollision && g_pSpriteGetCollision(sprite, &info) && info.nineSlice) {
        // Nine slices scale by size, not by stretching: the axes' lengths
        // come out of the matrix and become the drawn size.
        const float lx = std::hypot(local[0], local[1]), ly = std::hypot(local[4], local[5]);
        if (lx > 0 && ly > 0 && (std::fabs(lx - 1.0f) > 0.001f || std::fabs(ly - 1.0f) > 0.001f)) {
            gx = lx;
            gy = ly;
            for (int i = 0; i < 4; ++i) {
                local[i] /= gx;
                local[4 + i] /= gy;
            }
        }
    }
    float full[16];
    Matrix_Multiply(full, local, pass.kept);
    GR_Matrix_Set(MATRIX_WORLD, full);
    g_pSpriteDraw(sprite, frame, x * gx, y * gy, gx, gy, 0.0f, colour, alpha);
    GR_Matrix_Set(MATRIX_WORLD, pass.kept);
}

// The node of the first sub-track of that kind (the node list advances as the
// evaluation filled it: past every enabled track that is not a parameter).
const SequenceEvalNode* SeqDraw_SubNode(const CSequenceTrack& t, const SeqNodeList& nodes, int32_t kind,
                                        const CSequenceTrack** found)
{
    size_t at = 0;
    for (const auto& sp : t.tracks) {
        if (!SequenceTrack_HasNode(*sp)) continue;
        const SequenceEvalNode* node = at < nodes.size() ? nodes[at].get() : nullptr;
        ++at;
        if (sp->type == kind) {
            *found = sp.get();
            return node;
        }
    }
    return nullptr;
}

void SeqDraw_Colour(const SeqDrawPass& pass, const SequenceEvalNode& node, uint32_t* colour, float* alpha)
{
    uint32_t c = 0;
    for (int i = 0; i < 3; ++i) {
        const float f = node.colourMultiply[i] + node.colourAdd[i];
        const float v = static_cast<float>((pass.element->m_blend >> (8 * i)) & 0xFFu) * f;
        c |= static_cast<uint32_t>(std::clamp(VM_TruncHeld32(v), 0, 255)) << (8 * i);  // NaN: 0
    }
    *colour = c;
    const float fa = node.colourMultiply[3] + node.colourAdd[3];
    *alpha = std::max(0.0f, std::min(1.0f, fa * pass.element->m_alpha));
}

void SeqDraw_Graphic(SeqDrawPass& pass, const CSequence& seq, const CSequenceTrack& t, const SequenceEvalNode& node,
                     float head, float prev)
{
    CKeyFrameStore* store = SequenceTrack_GetKeyframeStore(const_cast<CSequenceTrack*>(&t));
    const int32_t a = store ? SequenceStore_FindActiveKey(*store, head, seq.length) : -1;
    if (a < 0) return;
    const CSequenceKeyframe& k = *store->keys[static_cast<size_t>(a)];
    // A stretched key lasts till the next key, or the sequence's end.
    const float keyEnd = k.frame + SequenceStore_KeySpan(*store, static_cast<size_t>(a), seq.length);
    const CTrackKey* key = k.FirstChannelKey();
    SpriteMetrics metrics;
    if (key == nullptr || g_pSpriteDraw == nullptr || g_pSpriteGetMetrics == nullptr ||
        !g_pSpriteGetMetrics(key->spriteIndex, &metrics))
        return;
    const int32_t frames = g_pSpriteFrameCount ? g_pSpriteFrameCount(key->spriteIndex) : 1;
    int32_t frame = 0;
    if (frames >= 2) {
        if (node.valueFlags & 8) {
            // Clamped as a float: an index past the int32 range has no
            // integer of its own (and one that is no number shows frame 0).
            const float last = static_cast<float>(frames - 1), index = node.imageIndex;
            frame = static_cast<int32_t>(index > last ? last : index >= 1 ? index : 0.0f);
        } else if (const CSequence* own = SpriteSequence_Get(key->spriteIndex)) {
            // The sprite's sequence in the outer sequence's units.
            const float c = SpriteSequence_TimeScale(*own, seq, pass.inst ? pass.inst->fps : 60.0);
            float time = std::min(std::max(head, k.frame), keyEnd) - k.frame;
            if ((node.valueFlags & 4) && node.computedFrame >= 0) time = node.computedFrame;
            const float f = SpriteSequence_FrameAt(*own, c * time, prev > head ? -1.0f : 1.0f);
            // Held at the int32 range: a key's index past it has no integer of its own.
            frame = f < 0 ? -1 : VM_TruncHeld32(f);
            if (frame < 0) return;
        } else {
            float c = 1.0f;
            if (metrics.playbackSpeed != 0) {
                c = metrics.playbackSpeed;
                if (metrics.playbackSpeedType == 0 && seq.playbackSpeed != 0) c /= seq.playbackSpeed;
            }
            float time = std::min(std::max(head, k.frame), keyEnd) - k.frame;
            if ((node.valueFlags & 4) && node.computedFrame >= 0) time = node.computedFrame;
            frame = Sequence_GraphicFrame(frames, c, time);
        }
    }
    uint32_t colour;
    float alpha;
    SeqDraw_Colour(pass, node, &colour, &alpha);
    SeqDraw_Sprite(pass, key->spriteIndex, static_cast<float>(frame), static_cast<float>(metrics.originX),
                   static_cast<float>(metrics.originY), colour, alpha);
}

// A sequence track: the nested sequence of the key whose span holds the
// head, at its own local time.
void SeqDraw_Nested(SeqDrawPass& pass, const CSequence& seq, const CSequenceTrack& t, const SequenceEvalNode& node,
                    float head, float prev, int32_t depth)
{
    if (depth >= kDrawNestingLimit || pass.nestedLeft <= 0) return;
    CKeyFrameStore* store = SequenceTrack_GetKeyframeStore(const_cast<CSequenceTrack*>(&t));
    if (store == nullptr) return;
    const float h = std::trunc(head);
    for (size_t i = 0; i < store->keys.size(); ++i) {
        const CSequenceKeyframe& k = *store->keys[i];
        const CTrackKey* key = k.FirstChannelKey();
        const CSequence* d = key ? Sequence_Get(key->sequenceIndex) : nullptr;
        if (d == nullptr) continue;
        const float len = SequenceStore_KeySpan(*store, i, seq.length);
        if (!(k.frame <= h && h < k.frame + len)) continue;
        float f = 1.0f;
        if (seq.playbackSpeed != 0) {
            f = d->playbackSpeed;
            if (seq.playbackSpeedType == 0) f /= seq.playbackSpeed;
            if (node.valueFlags & 4) f *= node.imageSpeed;
        }
        const float last = k.frame + std::max(len - 1.0f, 0.0f);
        float n = (std::clamp(head, k.frame, last) - k.frame) * f;
        const float o = (std::clamp(prev, k.frame, last) - k.frame) * f;
        float q = head < prev ? -1.0f : 1.0f;
        bool finished = false, wrapped = false;
        Sequence_WrapHeadPosition(d, n, q, finished, wrapped);
        --pass.nestedLeft;
        SeqDraw_TrackList(pass, *d, d->tracks, node.children, n, o, q, depth + 1);
        return;
    }
}

struct SeqClipStates {
    uint32_t v[9];
    static constexpr int32_t kIds[9] = {kSeqRsZWrite,        kSeqRsAlphaTest,     kSeqRsAlphaRef,    kSeqRsAlphaFunc, kSeqRsColourWrite,
                                        kSeqRsStencilEnable, kSeqRsStencilPass,   kSeqRsStencilFunc, kSeqRsStencilRef};
    void Save()
    {
        for (int i = 0; i < 9; ++i) v[i] = g_RenderStateManager.GetRenderState(kIds[i]);
    }
    void Restore() const
    {
        for (int i = 0; i < 9; ++i) g_RenderStateManager.SetRenderState(kIds[i], v[i]);
    }
};

// Mask texels (alpha > 0) move the stencil where it equals the level.
void SeqDraw_MaskStates(int32_t level, int32_t op)
{
    RenderStateManager& rs = g_RenderStateManager;
    rs.SetRenderState(kSeqRsAlphaTest, 1);
    rs.SetRenderState(kSeqRsAlphaRef, 0);
    rs.SetRenderState(kSeqRsAlphaFunc, kSeqCmpGreater);
    rs.SetRenderState(kSeqRsStencilEnable, 1);
    rs.SetRenderState(kSeqRsStencilFunc, kSeqCmpEqual);
    rs.SetRenderState(kSeqRsColourWrite, 0);
    rs.SetRenderState(kSeqRsZWrite, 0);
    rs.SetRenderState(kSeqRsStencilRef, static_cast<uint32_t>(level));
    rs.SetRenderState(kSeqRsStencilPass, static_cast<uint32_t>(op));
}

void SeqDraw_MaskTracks(SeqDrawPass& pass, const CSequence& seq, const CSequenceTrack* mask, const SequenceEvalNode* node,
                        float head, float prev, float dir, int32_t depth)
{
    if (mask == nullptr || node == nullptr || !mask->IsVisible()) return;
    float saved[16];
    SeqDraw_PushWorld(pass, node->matrix, saved);
    ++s_seqClipDepth;
    SeqDraw_TrackList(pass, seq, mask->tracks, node->children, head, prev, dir, depth);
    --s_seqClipDepth;
    SeqDraw_PopWorld(pass, saved);
}

// The subject shows only where every open mask covers it. Each mask keeps
// the states it found and puts them back after its own passes, so a subject
// drawn after an inner mask closes writes colour again at its own level.
void SeqDraw_ClipMask(SeqDrawPass& pass, const CSequence& seq, const CSequenceTrack& t, const SequenceEvalNode& node,
                      float head, float prev, float dir, int32_t depth)
{
    const CSequenceTrack *mask = nullptr, *subject = nullptr;
    const SequenceEvalNode* maskNode = SeqDraw_SubNode(t, node.children, SEQTRACK_CLIPMASK_MASK, &mask);
    const SequenceEvalNode* subjectNode = SeqDraw_SubNode(t, node.children, SEQTRACK_CLIPMASK_SUBJECT, &subject);
    const int32_t d = s_seqClipDepth;
    SeqClipStates entry;
    entry.Save();
    if (d == 0) g_RenderStateManager.PushEngineState();
    SeqDraw_MaskStates(d, kSeqStencilIncr);
    SeqDraw_MaskTracks(pass, seq, mask, maskNode, head, prev, dir, depth);
    entry.Restore();
    RenderStateManager& rs = g_RenderStateManager;
    // A stopped walk touches the tracks no more: the states go back as found.
    auto finish = [&] {
        if (d == 0) rs.PopEngineState(false);
        else entry.Restore();
    };
    if (pass.stopped) {
        finish();
        return;
    }
    rs.SetRenderState(kSeqRsStencilEnable, 1);
    rs.SetRenderState(kSeqRsStencilFunc, kSeqCmpEqual);
    rs.SetRenderState(kSeqRsStencilRef, static_cast<uint32_t>(d + 1));
    rs.SetRenderState(kSeqRsStencilPass, kSeqStencilKeep);
    if (subject && subjectNode && subject->IsVisible()) {
        float saved[16];
        SeqDraw_PushWorld(pass, subjectNode->matrix, saved);
        ++s_seqClipDepth;
        SeqDraw_TrackList(pass, seq, subject->tracks, subjectNode->children, head, prev, dir, depth);
        --s_seqClipDepth;
        SeqDraw_PopWorld(pass, saved);
    }
    if (!pass.stopped) {
        SeqDraw_MaskStates(d + 1, kSeqStencilDecr);
        SeqDraw_MaskTracks(pass, seq, mask, maskNode, head, prev, dir, depth);
    }
    finish();
}

// Instance tracks: the game instances of the active key, in room space,
// when they may be drawn and leave their drawing to the sequence.
void SeqDraw_Instances(SeqDrawPass& pass, const SequenceEvalNode& node)
{
    if (node.shownInstances.empty() || g_SequenceTrackHooks.drawInstance == nullptr) return;
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    GR_Matrix_Set(MATRIX_WORLD, identity);
    for (int32_t id : node.shownInstances) {
        CInstance* g = Instance_FindById(id);
        if (g == nullptr || g->IsSkipped() || !(g->m_instanceFlags & INSTANCE_VISIBLE) ||
            !(g->m_instanceFlags & INSTANCE_DRAWN_BY_SEQUENCE))
            continue;
        g_SequenceTrackHooks.drawInstance(g);
        if (!SequenceInstance_IsLive(pass.inst) || Sequence_TrackListChanges() != pass.trackListChanges) {
            pass.stopped = true;
            break;
        }
    }
    GR_Matrix_Set(MATRIX_WORLD, pass.kept);
}

// Particle tracks: the system of the active key's asset, made when the key
// is first shown (and again after another key was), stepped by evaluation.
void SeqDraw_Particles(const SeqDrawPass& pass, const CSequence& seq, const CSequenceTrack& t,
                       const SequenceEvalNode& node, float head)
{
    const SequenceTrackHooks& h = g_SequenceTrackHooks;
    if (pass.inst == nullptr || h.createParticles == nullptr) return;
    CKeyFrameStore* store = SequenceTrack_GetKeyframeStore(const_cast<CSequenceTrack*>(&t));
    const int32_t a = store ? SequenceStore_FindActiveKey(*store, head, seq.length) : -1;
    const CSequenceKeyframe* key = a >= 0 ? store->keys[static_cast<size_t>(a)].get() : nullptr;
    SequenceParticleState& st = pass.inst->particleSystems[t.trackIndex];
    const bool held = SequencePlay_HoldsParticles(st);
    if (st.keyShown && st.shownKey != key) {
        if (held && h.destroyParticles) h.destroyParticles(st.system);
        st.system = -1;
        st.gone = false;
    }
    st.keyShown = true;
    st.shownKey = key;
    if (st.gone) return;
    if (st.system == -1) {
        const CTrackKey* c = key ? key->FirstChannelKey() : nullptr;
        if (c == nullptr || c->particleSystemIndex == -1) return;
        st.system = h.createParticles(c->particleSystemIndex);
        if (st.system == -1) return;
        st.serial = h.particlesSerial ? h.particlesSerial(st.system) : 0;
    }
    uint32_t colour;
    float alpha;
    SeqDraw_Colour(pass, node, &colour, &alpha);
    if (h.drawParticles == nullptr) return;
    // Particles of a local-space system lie in the track's space.
    float full[16];
    Matrix_Multiply(full, pass.world, pass.kept);
    GR_Matrix_Set(MATRIX_WORLD, full);
    h.drawParticles(st.system, colour, alpha);
    GR_Matrix_Set(MATRIX_WORLD, pass.kept);
}

// The stencil that clips text to its frame: the frame raises it by one where
// it is at the level any open clip masks left, the text shows only there,
// and the frame lowers it again, so the stencil is left as it was found.
// (Sub-tracks are drawn after their track, so frames never nest.)
void SeqDraw_FrameRect(float w, float h)
{
    GR_TexturedVertex* v = GR_Batch_AllocTextured(PR_TRIANGLESTRIP, nullptr, 4);
    if (v == nullptr) return;
    const float z = g_Render.view.depth;
    v[0] = {0, 0, 0xFFFFFFFFu, 0, 0, z};
    v[1] = {0, 0, 0xFFFFFFFFu, w, 0, z};
    v[2] = {0, 0, 0xFFFFFFFFu, 0, h, z};
    v[3] = {0, 0, 0xFFFFFFFFu, w, h, z};
    GR_Batch_Flush();
}

void SeqDraw_ClippedText(void* layout, float w, float h, float charSpacing)
{
    RenderStateManager& rs = g_RenderStateManager;
    SeqClipStates found;
    found.Save();
    const int32_t base = s_seqClipDepth;
    GR_Batch_Flush();
    SeqDraw_MaskStates(base, kSeqStencilIncr);
    SeqDraw_FrameRect(w, h);
    found.Restore();
    rs.SetRenderState(kSeqRsStencilEnable, 1);
    rs.SetRenderState(kSeqRsStencilFunc, kSeqCmpEqual);
    rs.SetRenderState(kSeqRsStencilRef, static_cast<uint32_t>(base + 1));
    rs.SetRenderState(kSeqRsStencilPass, kSeqStencilKeep);
    g_SequenceTrackHooks.drawText(layout, charSpacing);
    GR_Batch_Flush();
    SeqDraw_MaskStates(base + 1, kSeqStencilDecr);
    SeqDraw_FrameRect(w, h);
    found.Restore();
}

// Text tracks: the active key's text in its font, laid out in the node's
// frame with its spacings, clipped to the frame when it wraps and overflows.
void SeqDraw_Text(const SeqDrawPass& pass, const CSequence& seq, const CSequenceTrack& t, const SequenceEvalNode& node,
                  float head)
{
    const SequenceTrackHooks& h = g_SequenceTrackHooks;
    if (h.layoutText == nullptr || h.drawText == nullptr || h.freeText == nullptr) return;
    CKeyFrameStore* store = SequenceTrack_GetKeyframeStore(const_cast<CSequenceTrack*>(&t));
    const int32_t a = store ? SequenceStore_FindActiveKey(*store, head, seq.length) : -1;
    const CTrackKey* key = a >= 0 ? store->keys[static_cast<size_t>(a)]->FirstChannelKey() : nullptr;
    if (key == nullptr) return;
    const uint32_t keptColour = Draw_GetColour();
    const float keptAlpha = Draw_GetAlpha();
    uint32_t colour;
    float alpha;
    SeqDraw_Colour(pass, node, &colour, &alpha);
    Draw_SetColour(colour);
    Draw_SetAlpha(alpha);
    const bool framed = (node.setMask & 0x100000) != 0;
    const float fw = framed ? node.frameSizeX : -1, fh = framed ? node.frameSizeY : -1;
    const float spacing[3] = {(node.setMask & 0x200000) ? node.characterSpacing : 0,
                              (node.setMask & 0x400000) ? node.lineSpacing : 0,
                              (node.setMask & 0x800000) ? node.paragraphSpacing : 0};
    float w = 0, ht = 0;
    void* layout = h.layoutText(*key, fw, fh, spacing, &w, &ht);
    float full[16];
    Matrix_Multiply(full, pass.world, pass.kept);
    GR_Matrix_Set(MATRIX_WORLD, full);
    if (layout) {
        // Only a frame clips: without one the text is laid out unwrapped.
        if (framed && key->wrap && (w > fw + 2 || ht > fh + 2))
            SeqDraw_ClippedText(layout, fw + 1, fh + 1, spacing[0]);
        else h.drawText(layout, spacing[0]);
        GR_Batch_Flush();
        h.freeText(layout);
    }
    GR_Matrix_Set(MATRIX_WORLD, pass.kept);
    Draw_SetColour(keptColour);
    Draw_SetAlpha(keptAlpha);
}

void SeqDraw_TrackList(SeqDrawPass& pass, const CSequence& seq, const std::vector<std::unique_ptr<CSequenceTrack>>& tracks,
                       const SeqNodeList& nodes, float head, float prev, float dir, int32_t depth)
{
    size_t at = 0;
    for (const auto& tp : tracks) {
        const CSequenceTrack& t = *tp;
        if (!SequenceTrack_HasNode(t)) continue;
        const SequenceEvalNode* node = at < nodes.size() ? nodes[at].get() : nullptr;
        ++at;
        if (!t.IsVisible() || t.type == SEQTRACK_CLIPMASK_MASK || t.type == SEQTRACK_CLIPMASK_SUBJECT) continue;
        if (node == nullptr) continue;
        float saved[16];
        SeqDraw_PushWorld(pass, node->matrix, saved);
        switch (t.type) {
        case SEQTRACK_GRAPHIC: SeqDraw_Graphic(pass, seq, t, *node, head, prev); break;
        case SEQTRACK_SEQUENCE: SeqDraw_Nested(pass, seq, t, *node, head, prev, depth); break;
        case SEQTRACK_CLIPMASK: SeqDraw_ClipMask(pass, seq, t, *node, head, prev, dir, depth); break;
        case SEQTRACK_INSTANCE: SeqDraw_Instances(pass, *node); break;
        case SEQTRACK_PARTICLE: SeqDraw_Particles(pass, seq, t, *node, head); break;
        case SEQTRACK_TEXT: SeqDraw_Text(pass, seq, t, *node, head); break;
        default: break;
        }
        if (!pass.stopped && !t.tracks.empty() && t.type != SEQTRACK_CLIPMASK)
            SeqDraw_TrackList(pass, seq, t.tracks, node->children, head, prev, dir, depth);
        SeqDraw_PopWorld(pass, saved);
        // The list may be gone: not a step further along it.
        if (pass.stopped) return;
    }
}

}  // namespace

int32_t Sequence_GraphicFrame(int32_t frames, float c, float t)
{
    if (frames < 2) return 0;
    // The product as a float: a rate ratio just under its value (25 / 30)
    // times a time that makes it whole rounds to that whole frame.
    const double p = std::trunc(static_cast<double>(c * t));
    if (!std::isfinite(p)) return 0;
    const double n = std::fmod(p, static_cast<double>(frames));
    if (n < 0) {
        const int32_t r = static_cast<int32_t>(-n);
        return r < 1 ? r : frames - r;
    }
    return static_cast<int32_t>(n);
}

int32_t Sequence_ClipDepth() { return s_seqClipDepth; }

void Sequence_SetDrawThroughWorld(bool on) { s_seqDrawThroughWorld = on; }

void Sequence_DrawElement(CLayer* layer, CLayerSequenceElement* element)
{
    if (element == nullptr) return;
    if (!SequenceRoom_UpdateElement(element, true, 0)) return;
    CSequenceInstance* inst = SequenceInstance_Get(element->m_instanceId);
    const CSequence* seq = inst ? Sequence_Get(inst->sequenceIndex) : nullptr;
    if (seq == nullptr || inst->tree.empty()) return;
    // Ended by a drawn instance's game code, it stays readable till the walk is over.
    SequenceInstanceHold hold;
    SeqDrawPass pass{layer, element, inst, {}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    GR_Matrix_Get(MATRIX_WORLD, pass.kept);
    // The layer's offset moves the placed sequence as a whole, as in the
    // evaluation's root transform.
    const float lx = layer ? layer->m_x : 0.0f, ly = layer ? layer->m_y : 0.0f;
    SequenceNode_BuildMatrix(pass.world, element->m_x + lx, element->m_y + ly, element->m_xscale, element->m_yscale,
                             element->m_angle, seq->xorigin, seq->yorigin);
    SeqDraw_TrackList(pass, *seq, seq->tracks, inst->tree, inst->headPosition, inst->previousHeadPosition,
                      inst->headDirection, 0);
}
