// What sequence tracks need of the particle, text, sprite and drawing
// modules, which lie above the sequences.
#include "runner/Run_SequenceHooks.h"

#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Sprite.h"
#include "core/VM_Trunc.h"
#include "particles/Particle_Data.h"
#include "particles/Particle_Draw.h"
#include "particles/Particle_Layer.h"
#include "particles/Particle_Main.h"
#include "scene/Draw_Layers.h"
#include "sprites/Function_TextureInfo.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

// What sequence tracks need of the particle, text and sprite modules.
struct RunSequenceText {
    TextElementList lines;
    int32_t keptFont;
};

}  // namespace

void Run_InstallSequenceHooks()
{
    SequenceTrackHooks& h = g_SequenceTrackHooks;
    // Persistent: the system belongs to the sequence instance, which
    // destroys it (its key changes, its element is released). Left to the
    // room end, it would be gone before the instance lets go of its id, and
    // the instance would then destroy whatever system took the slot.
    h.createParticles = [](int32_t asset) {
        const int32_t id = ParticleSystem_CreateFromAsset(asset, true);
        if (id >= 0) {
            ParticleSystem_SetAutoDraw(id, false);
            ParticleSystem_SetAutoUpdate(id, false);
        }
        return id;
    };
    h.destroyParticles = ParticleSystem_Destroy;
    h.drawParticles = ParticleSystem_Draw;
    h.placeParticles = ParticleSystem_SetMatrix;
    h.particlesSerial = [](int32_t id) {
        const CParticleSystem* s = ParticleSystem_Get(id);
        return s ? s->serial : 0u;
    };
    h.stepParticles = [](int32_t id, bool burst) {
        CParticleSystem* s = ParticleSystem_Get(id);
        if (s == nullptr) return;
        for (size_t i = 0; burst && i < s->emitters.size(); ++i) {
            const auto index = static_cast<int32_t>(i);
            ParticleEmitter_ResetDelay(id, index);
            const CParticleEmitter* e = s->emitters[i];
            if (e && e->inUse && e->enabled && e->mode == PART_MODE_BURST && e->delay <= 0)
                ParticleEmitter_EmitStream(id, index, e->type, e->number);
        }
        ParticleSystem_Update(id, ParticleSystem_FrameDelta());
    };
    h.layoutText = [](const CTrackKey& key, float w, float ht, const float spacing[3], float* outW,
                      float* outH) -> void* {
        auto* t = new RunSequenceText{{}, Text_GetFont()};
        Text_SetFont(key.fontIndex);
        Text_LayoutElement(key.text.c_str(), &t->lines, VM_TruncHeld32(w), VM_TruncHeld32(ht),
                           key.alignment, key.wrap, spacing[0], spacing[1], spacing[2], outW, outH);
        return t;
    };
    h.drawText = [](void* t, float charSpacing) {
        GR_Text_DrawElement(0, 0, &static_cast<RunSequenceText*>(t)->lines, charSpacing);
    };
    h.freeText = [](void* t) {
        auto* text = static_cast<RunSequenceText*>(t);
        Text_SetFont(text->keptFont);
        delete text;
    };
    g_pSpriteSequenceOffset = [](int32_t sprite) -> uint32_t {
        const CSprite* s = Sprite_Data(sprite);
        return s ? s->m_sequenceOffset : 0;
    };
    g_pSpriteSequenceInfo = SpriteSequence_Info;
    g_pSpriteSequenceOrigin = [](uint32_t offset, float* x, float* y) {
        const CSequence* seq = SpriteSequence_AtOffset(offset);
        if (seq == nullptr) return false;
        *x = seq->xorigin;
        *y = seq->yorigin;
        return true;
    };
    g_pSpriteSequenceSpeed = [](uint32_t offset, bool set, float* speed, int32_t* type) {
        CSequence* seq = SpriteSequence_AtOffset(offset);
        if (seq == nullptr) return false;
        if (set) {
            seq->playbackSpeed = *speed;
            seq->playbackSpeedType = *type;
        } else {
            *speed = seq->playbackSpeed;
            *type = seq->playbackSpeedType;
        }
        return true;
    };
    h.drawInstance = Draw_InstanceItself;
}
