// Filter and effect layers. A layer's effect value holds an EffectInstance
// (object kind 22) whose host is either a FilterHost (kind 21: a full-target
// shader pass run around the layer's draw) or the struct a constructor script
// made. The effects manager keeps the effect descriptions ("FEDS" or globals
// named <effect>_info), the context the constructors run in, a frame counter
// and a pool of temporary render-target surfaces.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/ZBObjectBase.h"

class CLayer;
class CRoom;
class CInstance;
struct CShader;
struct RValue;
struct WadChunk;

enum : int32_t { OBJECT_KIND_FILTER_HOST = 21, OBJECT_KIND_EFFECT_INSTANCE = 22 };
enum : int32_t { EFFECT_PARAM_FLOAT = 1, EFFECT_PARAM_INT = 2, EFFECT_PARAM_BOOL = 3, EFFECT_PARAM_SAMPLER = 4 };

struct EffectParameterInfo {
    std::string name, displayName;
    int32_t type = 0;
    int32_t elements = 0;
    int32_t arraySize = 0;
    // Values converted by type (floats, int32, 0 / 1); samplers keep sprite names.
    std::vector<double> defaults, min, max;
    std::vector<std::string> samplerDefaults;
    bool hasDefaults = false;
    bool repeat = false, filter = false;
    int32_t Count() const { return (arraySize != 0 ? arraySize : 1) * elements; }
};

struct EffectInfo {
    std::string name, displayName;
    std::string implName;  // filters: the shader; effects: the constructor script
    uint32_t kind = 0;     // 1 filter, 2 effect
    std::vector<EffectParameterInfo> params;
    const EffectParameterInfo* FindParam(const char* n) const;
};

class EffectInstance : public ZBObjectBase {
public:
    EffectInstance(ZBObjectBase* host, EffectInfo* info);
    void Mark(uint32_t* bitmap, int32_t bitmapBits) override;
    void PreFree() override;
    // The host member `name` from count values of the type (as parameter defaults are).
    void SetParameter(const char* name, int32_t type, int32_t count, const double* values, const char* const* texts);
    void SetDefaults();

    ZBObjectBase* m_host;
    EffectInfo* m_info;
    int32_t m_serial;
    int32_t m_lastStepped = -1;
};

class FilterHost : public ZBObjectBase {
public:
    FilterHost(CShader* shader, EffectInfo* info);
    void Step();
    // The layer id is the one the room draw passes (-1 when not given).
    void LayerBegin(int32_t layerId = -1);
    void RenderFilter();
    void RoomEnd();
    void Cleanup();

    CShader* m_shader;
    EffectInfo* m_info;
    int32_t m_tempSurface = -1;
    int32_t m_passLayer = -1;  // the layer whose single-layer pass is open
    int64_t m_startTime = -1, m_elapsed = 0;
    int32_t m_uTime = -1, m_uPTime = -1, m_uSurfaceDimensions = -1, m_uSurfaceTexel = -1, m_uCamOffset = -1,
            m_uPreMultiply = -1;
    std::vector<int32_t> m_handles, m_dimensionHandles, m_texelHandles;
    std::vector<bool> m_badReported;   // parameters told of as no number, by index
    std::vector<bool> m_longReported;  // parameters told of as longer than their uniform
    float m_savedWorld[16], m_savedView[16], m_savedProjection[16];

private:
    void CreateHandles();
    void SetParameterUniforms();
    // One console line for the parameter whose value is no number.
    void ReportBadParameter(size_t index);
    // An array parameter's values into its uniform: as many as the uniform
    // holds, and one console line for a parameter that gives more.
    void SetArrayUniform(size_t index, const std::vector<double>& values);
};

// The rooms of the game (the runner fills these at start-up).
// Filled by runner/Run_RunnerModule.cpp (RunnerModule_Hooks).
extern int32_t (*g_pEffectsRoomCount)();
// Filled by runner/Run_RunnerModule.cpp (RunnerModule_Hooks).
extern CRoom* (*g_pEffectsRoomGet)(int32_t index);

// Loading and the manager.
bool Effects_LoadDefinitions(const WadChunk& chunk);
void Effects_RegisterChunkLoader();
void Effects_Clear();
EffectInfo* EffectsManager_FindEffectInfo(const char* name);
// The most values the parameters of one description may hold together.
constexpr int32_t EFFECT_INFO_MAX_VALUES = 65536;
// Fills the record from an info text; text that is not JSON reports "JSON
// parse error", and a description whose parameters hold more than
// EFFECT_INFO_MAX_VALUES values is refused with a line saying so (both raised
// as a script error, or only printed while the data file is read); either
// keeps what was set.
void EffectsManager_ParseEffectInfo(EffectInfo* info, const char* text, bool raise = true);
EffectInstance* EffectsManager_CreateEffectInstance(const char* name);
void EffectsManager_Init();
void EffectsManager_SetupLayerEffect(CRoom* room, CLayer* layer);
int32_t EffectsManager_AcquireTempSurface(int32_t width, int32_t height);
void EffectsManager_ReleaseTempSurface(int32_t id);
uint32_t EffectsManager_Frame();
int32_t EffectsManager_PoolSize();

// Layers and steps.
EffectInstance* Effect_GetInstanceArg(const RValue* value);
ZBObjectBase* Effect_GetHost(const RValue* value);
bool Effect_CallMethod(ZBObjectBase* object, const char* name, int32_t argc, RValue* args);
void Effects_CallLayerMethod(const char* name, CRoom* room, bool visibleOnly);
void Effects_StepLayers(CRoom* room);
void Effects_FreeLayerSurfaces();
// Before a layer's effect is replaced or cleared: a single-layer pass its
// filter opened for this layer (the layer is being drawn) is finished now, so
// the target and the render state are the ones the layer began with.
void Effects_EndLayerPass(CLayer* layer, const RValue* replacement);
// The same for an effect's host, by the layer's id: for a layer that is gone
// (destroyed while it drew) with the host its draw began with.
void Effects_EndHostPass(ZBObjectBase* host, int32_t layerId);

// Parameter access for the fx built-ins.
void Effect_GetParameterNames(EffectInstance* fx, RValue* result);
RValue* Effect_GetParameter(EffectInstance* fx, const char* name);
bool Effect_GetParameters(EffectInstance* fx, RValue* result);
// The effect struct's member that holds its single-layer flag.
constexpr const char* kEffectSingleLayerMember = "txAffectsSingleLayerOnly";
// The host's single-layer member, or null when it has none (an
// effect's struct may have lost it to the game's code); no member is made.
RValue* Effect_GetSingleLayer(EffectInstance* fx);
bool Effect_SetParameter(EffectInstance* fx, const char* name, const RValue* value);
bool Effect_SetParameters(EffectInstance* fx, ZBObjectBase* values);

// The fx and layer-fx built-ins.
void Effects_RegisterBuiltins();
// A filter host's native methods (cleanup, step, layer_begin, layer_end,
// room_start, room_end and its dispose, which is cleanup).
void Effects_AddFilterMethods(ZBObjectBase* host);
// An effect struct's dispose method, which runs its "cleanup" method.
void Effects_AddEffectDispose(ZBObjectBase* host);
