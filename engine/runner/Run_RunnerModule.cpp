// The runner's own record: the room reader, the game and asset built-ins, and
// the hooks that reach the room table, the frame clock and the font table.
#include "animation/Sequence_Instance.h"
#include "animation/Sequence_Sprite.h"
#include "core/Debug_Hooks.h"
#include "core/Module_Record.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "particles/Particle_Data.h"
#include "particles/Particle_Draw.h"
#include "particles/Particle_Effects.h"
#include "particles/Particle_Layer.h"
#include "particles/Particle_Main.h"
#include "runner/Run_AssetBuiltins.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_DataFile.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_GameBuiltins.h"
#include "runner/Run_ReleaseMode.h"
#include "runner/Run_Room.h"
#include "runner/Run_RoomTable.h"
#include "runner/Run_SaveGame.h"
#include "scene/Graphics_Effects.h"
#include "services/Function_File.h"
#include "sprites/Function_TextureInfo.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

// What sequence tracks need of the particle, text and sprite modules.
struct RunSequenceText {
    TextElementList lines;
    int32_t keptFont;
};

void RunnerModule_SequenceHooks()
{
    SequenceTrackHooks& h = g_SequenceTrackHooks;
    h.createParticles = [](int32_t asset) {
        const int32_t id = ParticleSystem_CreateFromAsset(asset, false);
        if (id >= 0) {
            ParticleSystem_SetAutoDraw(id, false);
            ParticleSystem_SetAutoUpdate(id, false);
        }
        return id;
    };
    h.destroyParticles = ParticleSystem_Destroy;
    h.drawParticles = ParticleSystem_Draw;
    h.placeParticles = ParticleSystem_SetMatrix;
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
        Text_LayoutElement(key.text.c_str(), &t->lines, static_cast<int32_t>(w), static_cast<int32_t>(ht),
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
    h.drawInstance = [](CInstance* inst) {
        if (inst->m_pObject && inst->m_pObject->HasEvent(EVENT_DRAW, 0)) {
            g_DrawCurrentInstance = inst;
            Perform_EventCatch(inst, inst, EVENT_DRAW, 0);
            g_DrawCurrentInstance = nullptr;
            return;
        }
        CSprite* sprite = Sprite_Data(inst->m_spriteIndex);
        if (sprite == nullptr) return;
        if (inst->m_instanceFlags & INSTANCE_SIMPLE_DRAW) sprite->DrawInstanceSimple(inst);
        else sprite->DrawInstance(inst);
    };
}

void RunnerModule_Functions()
{
    Run_RegisterBuiltins();
    Resource_RegisterBuiltins();
    ReleaseMode_RegisterBuiltins();
}

void RunnerModule_Hooks()
{
    g_pEffectsRoomCount = Room_Count;
    g_pEffectsRoomGet = Room_Get;
    g_pEffectFrameRates = [](double* gameSpeed, double* measured) {
        *gameSpeed = GameSpeed_GetFPS(&g_GameSpeed);
        *measured = g_FrameFPS;
    };
    g_ResourceCountHooks.fonts = Font_CountInUse;
    g_ResourceCountHooks.rooms = Room_Count;
    g_pFileProgramArguments = &g_ProgramArguments;
    g_pRunGameEndHook = Game_DropPendingLoad;
    Run_InstallInterpreterData();
    RunnerModule_SequenceHooks();
}

}  // namespace

extern const ModuleRecord g_RunnerModule;
constinit const ModuleRecord g_RunnerModule = {
    .name = "runner",
    .chunkReaders = Room_RegisterChunkLoader,
    .attachFunctions = RunnerModule_Functions,
    .wireHooks = RunnerModule_Hooks,
};
