// Filter and effect layers: the effect descriptions ("FEDS" and "_info"
// globals, JSON through json-c), effect instances and filter hosts, the
// effects of every room's layers, the per-step update and the pool of
// temporary surfaces the filter passes draw into.
#include "scene/Graphics_Effects.h"

#include <json-c/json.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/RValue.h"
#include "core/Script.h"
#include "core/Struct.h"
#include "core/VM_Trunc.h"
#include "data/Form.h"
#include "data/Wad.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/Console.h"
#include "platform/Timing.h"
#include "render/Graphics_Batch.h"
#include "render/Graphics_Device.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_ShaderAssets.h"
#include "render/Graphics_Surface.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureStages.h"
#include "render/Graphics_TextureTable.h"
#include "render/Graphics_UserShader.h"
#include "render/Render_State.h"
#include "rooms/Layer.h"
#include "scene/Graphics_Camera.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

int32_t (*g_pEffectsRoomCount)() = nullptr;
CRoom* (*g_pEffectsRoomGet)(int32_t index) = nullptr;

namespace {

struct TempSurface {
    int32_t width, height, id;
    uint32_t lastRelease;
    bool inUse;
};

struct EffectsManagerState {
    std::unordered_map<std::string, std::unique_ptr<EffectInfo>> infos;
    CInstance* context = nullptr;
    uint32_t frame = 0;
    std::vector<TempSurface> pool;
    // The filters whose single-layer pass is open. Each is a collector root
    // till its pass ends: game code run inside the pass may take the filter
    // off its layer (or destroy the layer) and collect, and the pass still
    // has its target and render state to give back.
    std::vector<FilterHost*> openPasses;
    bool initialised = false;
};
EffectsManagerState g_EffectsManager;
int32_t s_effectSerial = 0;

bool Fx_PassIsOpen(const ZBObjectBase* host)
{
    const std::vector<FilterHost*>& open = g_EffectsManager.openPasses;
    return std::find(open.begin(), open.end(), host) != open.end();
}

void Fx_NotePassOpen(FilterHost* host)
{
    if (Fx_PassIsOpen(host)) return;
    g_EffectsManager.openPasses.push_back(host);
    GC_AddRoot(host);
}

void Fx_NotePassClosed(FilterHost* host)
{
    std::vector<FilterHost*>& open = g_EffectsManager.openPasses;
    const auto at = std::find(open.begin(), open.end(), host);
    if (at == open.end()) return;
    open.erase(at);
    GC_RemoveRoot(host);
}

// ---- JSON -------------------------------------------------------------------------------------

const char* FxJson_String(json_object* o, const char* key)
{
    json_object* v = nullptr;
    if (!json_object_object_get_ex(o, key, &v) || !json_object_is_type(v, json_type_string)) return nullptr;
    return json_object_get_string(v);
}

int32_t FxJson_Int(json_object* o, const char* key)
{
    json_object* v = nullptr;
    return json_object_object_get_ex(o, key, &v) ? json_object_get_int(v) : 0;
}

double FxJson_Convert(json_object* v, int32_t type)
{
    switch (type) {
    case EFFECT_PARAM_FLOAT: return float(json_object_get_double(v));
    case EFFECT_PARAM_INT: return json_object_get_int(v);
    // A number is true above 0.5, as a script value read as a bool.
    case EFFECT_PARAM_BOOL:
        if (json_object_is_type(v, json_type_double) || json_object_is_type(v, json_type_int))
            return json_object_get_double(v) > 0.5 ? 1 : 0;
        return json_object_get_boolean(v) ? 1 : 0;
    default: return 0;
    }
}

// A parameter's size from the data, each part bounded so that a stray number
// cannot ask for gigabytes: at most 65,536 values in one parameter.
void FxJson_Size(json_object* po, EffectParameterInfo& p)
{
    p.elements = std::clamp(FxJson_Int(po, "elements"), 0, 65536);
    p.arraySize = std::clamp(FxJson_Int(po, "arraysize"), 0, 65536);
    if (int64_t(p.arraySize != 0 ? p.arraySize : 1) * p.elements > 65536) p.arraySize = 65536 / std::max(p.elements, 1);
}

// The values all parameters of a description hold together (each becomes
// defaults, limits and a member of every instance).
int64_t FxJson_TotalValues(json_object* params)
{
    int64_t total = 0;
    const size_t n = json_object_array_length(params);
    for (size_t i = 0; i < n; ++i) {
        json_object* po = json_object_array_get_idx(params, i);
        if (!json_object_is_type(po, json_type_object)) continue;
        EffectParameterInfo size;
        FxJson_Size(po, size);
        total += size.Count();
    }
    return total;
}

// "defaults" / "min" / "max": an array zero-padded to n values, or one value
// when the parameter holds a single one.
void FxJson_Values(json_object* o, const char* key, const char* alternate, const EffectParameterInfo& p,
                   std::vector<double>& out, std::vector<std::string>* texts, bool* present)
{
    json_object* v = nullptr;
    const int32_t n = p.Count();
    const bool found = json_object_object_get_ex(o, key, &v) || (alternate && json_object_object_get_ex(o, alternate, &v));
    if (!found) return;
    const bool array = json_object_is_type(v, json_type_array);
    if (!array && !(p.elements == 1 && p.arraySize == 0)) return;
    const size_t count = n > 0 ? size_t(n) : 0;
    out.assign(count, 0.0);
    if (texts) texts->assign(count, std::string());
    const size_t have = array ? std::min(count, json_object_array_length(v)) : std::min<size_t>(count, 1);
    for (size_t i = 0; i < have; ++i) {
        json_object* e = array ? json_object_array_get_idx(v, i) : v;
        if (p.type == EFFECT_PARAM_SAMPLER) {
            if (texts && json_object_is_type(e, json_type_string)) (*texts)[i] = json_object_get_string(e);
        } else {
            out[i] = FxJson_Convert(e, p.type);
        }
    }
    if (present) *present = true;
}

// ---- values ---------------------------------------------------------------------------------

void Fx_StoreMember(ZBObjectBase* host, const char* name, const RValue* value)
{
    GCContainerScope scope(host);
    // The value is held before the slot changes: it may be a member of the
    // host itself (fx_set_parameters given the effect's own struct), which
    // the release below would free or the allocation move.
    RValue held;
    RValue_CopyConstruct(&held, value);
    RValue* slot = host->FindOrAllocValue(name);
    RValue_Release(slot);
    RValue_CopyConstruct(slot, &held);
    if (KindOf(&held) == VALUE_STRUCT && held.pObj) GC_WriteBarrier(host, held.pObj);
    RValue_Release(&held);
}

void Fx_ValueOf(RValue* out, int32_t type, double value, const std::string* text)
{
    switch (type) {
    case EFFECT_PARAM_FLOAT: RValue_InitReal(out, value); break;
    case EFFECT_PARAM_SAMPLER: RValue_InitInt32(out, text ? Sprite_Find(text->c_str()) : -1); break;
    default: RValue_InitInt32(out, int32_t(value)); break;
    }
}

// The member the object holds under name, or null: looked up without making
// a slot, as FindValue would for any name the game's code knows.
RValue* Fx_Member(ZBObjectBase* o, const char* name)
{
    const int32_t id = o ? Code_Variable_Find(name) : -1;
    if (id < 0) return nullptr;
    RValue* slot = o->OwnSlot(id);
    return slot && KindOf(slot) != VALUE_UNSET ? slot : nullptr;
}

bool Fx_StartsWith(const char* s, const char* prefix) { return s && strncmp(s, prefix, strlen(prefix)) == 0; }

CRoom* Fx_Room(CRoom* room) { return room ? room : g_RunRoom; }

void Fx_AddLayerId(CRoom* room, int32_t id)
{
    std::vector<int32_t>& ids = room->m_layers.effectLayerIds;
    for (int32_t have : ids)
        if (have == id) return;
    ids.push_back(id);
}

void Fx_SetUniform2(int32_t handle, double x, double y)
{
    if (handle >= 0) Shader_SetUniformF(handle, 2, x, y, 0, 0);
}

// A parameter's value as a number without raising: the pass runs outside any
// script, where a conversion error would end the game. Numbers, and numeric
// text; a struct converts through its valueOf. False for anything else.
bool Fx_Number(const RValue* v, double* out)
{
    switch (KindOf(v)) {
    case VALUE_NUMBER:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
    case VALUE_STRUCT: *out = RValue_ToReal(v); return true;
    case VALUE_STRING: {
        const char* text = RValue_GetText(v);
        *out = 0;
        return text == nullptr || String_ToNumber(text, out);
    }
    default: return false;
    }
}

double Fx_Inverse(double size) { return size < 1 ? 0.0 : 1.0 / size; }

// The sprite a sampler parameter names: a sprite reference, or a number (none
// for NaN or past the int32 range). A reference to another kind of asset
// names none, though its index may be a sprite's.
CSprite* Fx_SamplerSprite(const RValue* v, double number)
{
    if (KindOf(v) == VALUE_REF && uint32_t(uint64_t(v->v64) >> 32) != REFTYPE_SPRITE) return nullptr;
    return Sprite_Data(VM_Trunc32(number));
}

const float kFxIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The view a layer began with, back on a pass's temporary target (whose own
// area the target change set): the matrices, and the view area and draw
// region taken from them, which the layer's culling reads. With cameras the
// camera the target change made active takes them, so that a target the
// layer's code sets and resets gives this view back too.
void Fx_ApplyLayerView(const float* world, const float* view, const float* deviceProjection)
{
    float projection[16];  // as a camera keeps it: the device's flip undone
    Camera_FlippedProjection(projection, deviceProjection);
    CCamera* camera = nullptr;
    if (Camera_SystemOn()) {
        camera = g_CameraManager.GetActiveCamera();
        if (camera == nullptr) camera = g_CameraManager.GetFallbackCamera();
    }
    if (camera) {
        camera->SetViewMatrix(view);
        camera->SetProjMatrix(projection);
        camera->ApplyMatrices();  // the world matrix is left as it is
        return;
    }
    GR_SetViewFromMatrices(view, projection, nullptr, nullptr);
    GR_Matrix_SetViewProj(world, view, deviceProjection);
}

}  // namespace

// ---- records --------------------------------------------------------------------------------

const EffectParameterInfo* EffectInfo::FindParam(const char* n) const
{
    if (n == nullptr) return nullptr;
    for (const EffectParameterInfo& p : params)
        if (p.name == n) return &p;
    return nullptr;
}

void EffectsManager_ParseEffectInfo(EffectInfo* info, const char* text, bool raise)
{
    json_tokener* tok = json_tokener_new_ex(64);
    json_object* root = tok ? json_tokener_parse_ex(tok, text ? text : "", -1) : nullptr;
    const bool ok = tok && json_tokener_get_error(tok) == json_tokener_success;
    if (tok) json_tokener_free(tok);
    if (!ok) {
        if (root) json_object_put(root);
        if (raise) Error_Report("JSON parse error");
        else ErrorConsole_Output("JSON parse error\n");
        return;
    }
    if (!json_object_is_type(root, json_type_object)) {
        json_object_put(root);
        return;
    }
    json_object* params = nullptr;
    const bool hasParams =
        json_object_object_get_ex(root, "parameters", &params) && json_object_is_type(params, json_type_array);
    const char* name = FxJson_String(root, "name");
    // Refused whole before anything is kept or allocated.
    if (const int64_t total = hasParams ? FxJson_TotalValues(params) : 0; total > EFFECT_INFO_MAX_VALUES) {
        char line[256];
        snprintf(line, sizeof line,
                 "Effect description %.64s: its parameters hold %lld values, more than the %d allowed",
                 name ? name : "", static_cast<long long>(total), EFFECT_INFO_MAX_VALUES);
        json_object_put(root);
        if (raise) Error_Report("%s", line);
        else ErrorConsole_Output("%s\n", line);
        return;
    }
    info->name = name ? name : "";
    const char* display = FxJson_String(root, "displayname");
    info->displayName = display ? display : "";
    const char* type = FxJson_String(root, "type");
    info->kind = type && strcmp(type, "filter") == 0 ? 1 : type && strcmp(type, "effect") == 0 ? 2 : 0;
    info->implName = info->kind == 2 ? info->name : info->name + "_shader";
    if (hasParams) {
        const size_t n = json_object_array_length(params);
        for (size_t i = 0; i < n; ++i) {
            json_object* po = json_object_array_get_idx(params, i);
            if (!json_object_is_type(po, json_type_object)) {
                ReleaseConsole_Output("Malformed parameter in filter/effect %s\n", info->name.c_str());
                continue;
            }
            EffectParameterInfo p;
            const char* pn = FxJson_String(po, "name");
            const char* pd = FxJson_String(po, "displayname");
            const char* pt = FxJson_String(po, "type");
            p.name = pn ? pn : "";
            p.displayName = pd ? pd : "";
            if (pt) {
                if (strcmp(pt, "float") == 0) p.type = EFFECT_PARAM_FLOAT;
                else if (strcmp(pt, "int") == 0) p.type = EFFECT_PARAM_INT;
                else if (strcmp(pt, "bool") == 0) p.type = EFFECT_PARAM_BOOL;
                else if (strcmp(pt, "sampler") == 0) p.type = EFFECT_PARAM_SAMPLER;
            }
            FxJson_Size(po, p);
            FxJson_Values(po, "defaults", "default", p, p.defaults, &p.samplerDefaults, &p.hasDefaults);
            FxJson_Values(po, "min", nullptr, p, p.min, nullptr, nullptr);
            FxJson_Values(po, "max", nullptr, p, p.max, nullptr, nullptr);
            if (p.type == EFFECT_PARAM_SAMPLER) {
                const char* options = FxJson_String(po, "options");
                for (const char* s = options; s && *s;) {
                    const char* end = strchr(s, '|');
                    const size_t len = end ? size_t(end - s) : strlen(s);
                    if (len == 6 && strncmp(s, "repeat", 6) == 0) p.repeat = true;
                    if (len == 6 && strncmp(s, "filter", 6) == 0) p.filter = true;
                    s = end ? end + 1 : s + len;
                }
            }
            info->params.push_back(std::move(p));
        }
    }
    json_object_put(root);
}

bool Effects_LoadDefinitions(const WadChunk& chunk)
{
    const WadSpan body = Wad_BodySpan(chunk);
    if (chunk.length == 0) return true;
    uint32_t count = 0;
    if (!Wad_ReadCount(chunk, body, 4, 4, count, "effects")) return false;
    const WadSpan file = Wad_FileSpan();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t at = 0, nameAt = 0, textAt = 0;
        body.Read(8 + 4 * uint64_t(i), at);
        if (!file.Read(at, nameAt) || !file.Read(uint64_t(at) + 4, textAt))
            return Wad_ChunkError(chunk, "effect %u: record at offset %u is outside the file", i, at);
        const char* name = nullptr;
        const char* text = nullptr;
        if (!Wad_String(nameAt, name) || !Wad_String(textAt, text) || !name)
            return Wad_ChunkError(chunk, "effect %u: a text lies outside the file", i);
        auto info = std::make_unique<EffectInfo>();
        EffectsManager_ParseEffectInfo(info.get(), text, false);
        g_EffectsManager.infos[name] = std::move(info);
    }
    return true;
}

void Effects_RegisterChunkLoader() { Form_RegisterChunkLoader("FEDS", Effects_LoadDefinitions); }

EffectInfo* EffectsManager_FindEffectInfo(const char* name)
{
    if (name == nullptr) return nullptr;
    auto found = g_EffectsManager.infos.find(name);
    if (found != g_EffectsManager.infos.end()) return found->second.get();
    auto info = std::make_unique<EffectInfo>();
    const std::string global = std::string(name) + "_info";
    const int32_t id = Code_Variable_Find(global.c_str());
    RValue* value = (id >= 0 && g_pGlobalObject) ? g_pGlobalObject->FindValueById(id) : nullptr;
    const char* text = value && KindOf(value) == VALUE_STRING ? RValue_GetText(value) : nullptr;
    if (text) {
        ReleaseConsole_Output("Info string found for filter/effect \"%s\":\n%s\n", name, text);
        EffectsManager_ParseEffectInfo(info.get(), text);
    } else {
        info->name = info->displayName = name;
        const bool effect = Fx_StartsWith(name, "effect_") || Fx_StartsWith(name, "_effect_");
        info->kind = effect ? 2 : 1;
        info->implName = effect ? std::string(name) : std::string(name) + "_shader";
    }
    EffectInfo* out = info.get();
    g_EffectsManager.infos[name] = std::move(info);
    return out;
}

namespace {
// The context instance leaves the roots; every pooled surface is freed.
void Fx_FreeManagerState()
{
    if (g_EffectsManager.context) {
        GC_RemoveRoot(reinterpret_cast<ZBObjectBase*>(g_EffectsManager.context));
        g_EffectsManager.context = nullptr;
    }
    for (const TempSurface& t : g_EffectsManager.pool)
        if (Surface_Exists(t.id)) Surface_Free(t.id, false);
    g_EffectsManager.pool.clear();
    for (FilterHost* host : g_EffectsManager.openPasses) GC_RemoveRoot(host);
    g_EffectsManager.openPasses.clear();
    g_EffectsManager.initialised = false;
}
}  // namespace

void Effects_Clear()
{
    Fx_FreeManagerState();
    g_EffectsManager.infos.clear();
}

// ---- instances ------------------------------------------------------------------------------

EffectInstance::EffectInstance(ZBObjectBase* host, EffectInfo* info)
    : ZBObjectBase(0, VALUE_UNSET), m_host(host), m_info(info)
{
    Register(OBJECT_KIND_EFFECT_INSTANCE);
    m_className = "EffectInstance";
    if (host) GC_WriteBarrier(this, host);
    m_serial = s_effectSerial;
    s_effectSerial = s_effectSerial == INT32_MAX ? 0 : s_effectSerial + 1;
}

void EffectInstance::Mark(uint32_t* bitmap, int32_t bitmapBits)
{
    if (!MarkThis(bitmap, bitmapBits)) return;
    MarkChildren(bitmap, bitmapBits);
    if (m_host) m_host->Mark(bitmap, bitmapBits);
}

void EffectInstance::PreFree()
{
    m_host = nullptr;
    ZBObjectBase::PreFree();
}

void EffectInstance::SetParameter(const char* name, int32_t type, int32_t count, const double* values,
                                  const char* const* texts)
{
    if (m_host == nullptr || name == nullptr) return;
    RValue v;
    std::string text;
    auto one = [&](RValue* out, int32_t i) {
        if (type == EFFECT_PARAM_SAMPLER) text = texts && texts[i] ? texts[i] : "";
        Fx_ValueOf(out, type, values ? values[i] : 0, type == EFFECT_PARAM_SAMPLER ? &text : nullptr);
    };
    if (count < 2) {
        RValue_InitUndefined(&v);
        if (count == 1) one(&v, 0);
    } else {
        RValue_InitArray(&v);
        for (int32_t i = 0; i < count; ++i) {
            RValue e;
            one(&e, i);
            Array_SetValueDirect(&v, &e, nullptr, i);
            RValue_Release(&e);
        }
    }
    Fx_StoreMember(m_host, name, &v);
    RValue_Release(&v);
}

void EffectInstance::SetDefaults()
{
    if (m_info == nullptr) return;
    for (const EffectParameterInfo& p : m_info->params) {
        if (p.name.empty() || !p.hasDefaults) continue;
        std::vector<const char*> texts;
        for (const std::string& s : p.samplerDefaults) texts.push_back(s.c_str());
        SetParameter(p.name.c_str(), p.type, p.Count(), p.defaults.empty() ? nullptr : p.defaults.data(),
                     texts.empty() ? nullptr : texts.data());
    }
}

FilterHost::FilterHost(CShader* shader, EffectInfo* info) : ZBObjectBase(0, VALUE_UNSET), m_shader(shader), m_info(info)
{
    Register(OBJECT_KIND_FILTER_HOST);
    m_className = "FilterHost";
    m_flags |= OBJECT_FLAG_EXTENSIBLE;
    Effects_AddFilterMethods(this);
    AddInt(kEffectSingleLayerMember, 0, PROP_DEFAULT);
    memcpy(m_savedWorld, kFxIdentity, sizeof m_savedWorld);
    memcpy(m_savedView, kFxIdentity, sizeof m_savedView);
    memcpy(m_savedProjection, kFxIdentity, sizeof m_savedProjection);
    m_uTime = Shader_GetUniform(shader, "tx_vTime");
    m_uPTime = Shader_GetUniform(shader, "tx_pTime");
    m_uSurfaceDimensions = Shader_GetUniform(shader, "tx_pSurfaceDimensions");
    m_uSurfaceTexel = Shader_GetUniform(shader, "tx_pSurfaceTexelSize");
    m_uCamOffset = Shader_GetUniform(shader, "tx_pCamOffset");
    m_uPreMultiply = Shader_GetUniform(shader, "tx_pPreMultiplyAlpha");
    CreateHandles();
}

void FilterHost::CreateHandles()
{
    const size_t n = m_info ? m_info->params.size() : 0;
    m_handles.assign(n, -1);
    m_dimensionHandles.assign(n, -1);
    m_texelHandles.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const EffectParameterInfo& p = m_info->params[i];
        if (p.type == EFFECT_PARAM_SAMPLER) {
            m_handles[i] = Shader_GetSamplerIndex(m_shader, p.name.c_str());
            m_dimensionHandles[i] = Shader_GetUniform(m_shader, (p.name + "Dimensions").c_str());
            m_texelHandles[i] = Shader_GetUniform(m_shader, (p.name + "TexelSize").c_str());
        } else {
            m_handles[i] = Shader_GetUniform(m_shader, p.name.c_str());
        }
    }
}

void FilterHost::Step()
{
    const int64_t now = Timing_Time();
    if (m_startTime < 0) m_startTime = now;
    else m_elapsed = now - m_startTime;
}

void FilterHost::RoomEnd()
{
    if (m_tempSurface != -1) Surface_Free(m_tempSurface, false);
    m_tempSurface = -1;
    Fx_NotePassClosed(this);
}

void FilterHost::Cleanup()
{
    m_tempSurface = -1;
    Fx_NotePassClosed(this);
}

void FilterHost::LayerBegin(int32_t layerId)
{
    RValue* single = FindValue(kEffectSingleLayerMember);
    if (single == nullptr || !RValue_ToBool(single)) return;
    const int32_t target = Surface_GetTarget();
    const int32_t w = target >= 0 ? Surface_GetWidth(target) : g_Render.device.info.backBufferWidth;
    const int32_t h = target >= 0 ? Surface_GetHeight(target) : g_Render.device.info.backBufferHeight;
    const int32_t temp = EffectsManager_AcquireTempSurface(w, h);
    GR_Matrix_Get(MATRIX_WORLD, m_savedWorld);
    GR_Matrix_Get(MATRIX_VIEW, m_savedView);
    GR_Matrix_Get(MATRIX_PROJECTION, m_savedProjection);
    for (int k = 4; k < 8; ++k) m_savedProjection[k] = -m_savedProjection[k];
    // A temporary surface that cannot be made or become the target opens no
    // pass: the layer draws unfiltered onto its own target, which is neither
    // cleared nor given another view (its end then finds no pass to render).
    CCamera* viewCamera = g_CameraManager.GetActiveCamera();
    float viewArea[5] = {};
    if (viewCamera) {
        viewArea[0] = viewCamera->viewX, viewArea[1] = viewCamera->viewY, viewArea[2] = viewCamera->viewWidth;
        viewArea[3] = viewCamera->viewHeight, viewArea[4] = viewCamera->angle;
    }
    if (temp == -1 || !Surface_SetTarget(0, temp)) {
        if (temp != -1) EffectsManager_ReleaseTempSurface(temp);
        return;
    }
    m_tempSurface = temp;
    m_passLayer = layerId;
    Fx_NotePassOpen(this);
    Draw_ClearAlpha(0, 0.0f);
    GR_Matrix_Set(MATRIX_WORLD, m_savedWorld);
    float projection[16];
    memcpy(projection, m_savedProjection, sizeof projection);
    for (int k = 4; k < 8; ++k) projection[k] = -projection[k];
    Fx_ApplyLayerView(m_savedWorld, m_savedView, projection);
    // The target change made the default camera active, pointed at the
    // temporary surface, and that camera then took the layer's view; the
    // layer's code still sees the view's camera as the active one, where it
    // was (no game code ran since, so it is still there). The view is the
    // default camera itself in a room drawn without views.
    if (Camera_SystemOn()) {
        g_CameraManager.active = viewCamera;
        if (viewCamera) {
            viewCamera->viewX = viewArea[0], viewCamera->viewY = viewArea[1], viewCamera->viewWidth = viewArea[2];
            viewCamera->viewHeight = viewArea[3], viewCamera->angle = viewArea[4];
        }
    }
    g_RenderStateManager.PushEngineState();
    if (g_RenderStateManager.GetRenderState(33) == 0 && g_RenderStateManager.GetRenderState(6) == 5 &&
        g_RenderStateManager.GetRenderState(7) == 6) {
        g_RenderStateManager.SetRenderState(33, 1);
        g_RenderStateManager.SetRenderState(34, 8);
        g_RenderStateManager.SetRenderState(35, 2);
    }
}

void FilterHost::ReportBadParameter(size_t index)
{
    if (index >= m_badReported.size()) m_badReported.resize(index + 1, false);
    if (m_badReported[index]) return;
    m_badReported[index] = true;
    ErrorConsole_Output("Filter %s: parameter %s is not a number, its uniform is left as it was\n",
                        m_info ? m_info->name.c_str() : "", m_info ? m_info->params[index].name.c_str() : "");
}

namespace {
// Whether the uniform takes count of the values; the setter's refusal of more
// than the uniform holds, a script error, only flags here.
bool Fx_SetArrayFits(int32_t handle, bool integer, int32_t count, const double* values)
{
    const bool suppress = g_ErrorSuppress, flagged = g_ErrorFlag;
    g_ErrorSuppress = true;
    g_ErrorFlag = false;
    if (integer) Shader_SetUniformIArray(handle, count, values);
    else Shader_SetUniformFArray(handle, count, values);
    const bool fits = !g_ErrorFlag;
    g_ErrorSuppress = suppress;
    g_ErrorFlag = flagged;
    return fits;
}
}  // namespace

void FilterHost::SetArrayUniform(size_t index, const std::vector<double>& values)
{
    // The pass runs outside any script, where the setter's error would end
    // the game: an array longer than the uniform gives the values that fit
    // (the most the setter takes, found by halving), written last.
    const int32_t handle = m_handles[index], count = int32_t(values.size());
    const bool integer = m_info->params[index].type != EFFECT_PARAM_FLOAT;
    if (Fx_SetArrayFits(handle, integer, count, values.data())) return;
    int32_t fits = 0, refused = count;
    while (refused - fits > 1) {
        const int32_t mid = fits + (refused - fits) / 2;
        if (Fx_SetArrayFits(handle, integer, mid, values.data())) fits = mid;
        else refused = mid;
    }
    if (fits > 0) Fx_SetArrayFits(handle, integer, fits, values.data());
    if (index >= m_longReported.size()) m_longReported.resize(index + 1, false);
    if (m_longReported[index]) return;
    m_longReported[index] = true;
    ErrorConsole_Output("Filter %s: parameter %s has %d values, its uniform holds %d; the rest are left out\n",
                        m_info->name.c_str(), m_info->params[index].name.c_str(), count, fits);
}

void FilterHost::SetParameterUniforms()
{
    if (m_info == nullptr) return;
    for (size_t i = 0; i < m_info->params.size(); ++i) {
        const EffectParameterInfo& p = m_info->params[i];
        const RValue* found = Fx_Member(this, p.name.c_str());
        if (found == nullptr) continue;
        // The member and an array's elements are copied before any is
        // converted: a struct's valueOf runs script code, which may replace
        // the member (freeing its array) or resize the array.
        const ArgumentCopies held(1, found);
        const RValue* v = &held.values[0];
        const int32_t handle = m_handles[i];
        if (KindOf(v) == VALUE_ARRAY) {
            if (p.type == EFFECT_PARAM_SAMPLER || handle < 0 || !v->pRefArray) continue;
            const RefArray* a = v->pRefArray;
            const ArgumentCopies elements(a->items ? a->length : 0, a->items);
            std::vector<double> values;
            bool numbers = true;
            for (int32_t k = 0; k < elements.count && numbers; ++k) {
                double d = 0;
                numbers = Fx_Number(&elements.values[k], &d);
                values.push_back(d);
            }
            if (!numbers) {
                ReportBadParameter(i);
                continue;
            }
            SetArrayUniform(i, values);
            continue;
        }
        if (handle < 0) continue;  // not read: a struct's valueOf would run for nothing
        double number = 0;
        if (!Fx_Number(v, &number)) {
            ReportBadParameter(i);
            continue;
        }
        if (p.type == EFFECT_PARAM_FLOAT) {
            Shader_SetUniformF(handle, 1, number, 0, 0, 0);
        } else if (p.type == EFFECT_PARAM_INT || p.type == EFFECT_PARAM_BOOL) {
            Shader_SetUniformI(handle, 1, number, 0, 0, 0);
        } else if (p.type == EFFECT_PARAM_SAMPLER) {
            CSprite* sprite = Fx_SamplerSprite(v, number);
            if (sprite == nullptr || sprite->m_kind != SPRITE_KIND_BITMAP) continue;
            GR_Batch_Flush();
            const SpriteFrameTexture tpe = sprite->GetTPE(0);
            const int32_t id = tpe.entry ? tpe.entry->texturePage : tpe.textureId;
            if (GR_Texture_EnsureLoaded(id, false, false, false, true)) GR_Texture_SetStage(handle, GR_Texture_GetNative(id));
            Fx_SetUniform2(m_dimensionHandles[i], sprite->m_width, sprite->m_height);
            Fx_SetUniform2(m_texelHandles[i], Fx_Inverse(sprite->m_width), Fx_Inverse(sprite->m_height));
            g_RenderStateManager.SetSamplerState(handle, 2, p.repeat ? 0 : 1);
            g_RenderStateManager.SetSamplerState(handle, 3, p.repeat ? 0 : 1);
            g_RenderStateManager.SetSamplerState(handle, 0, p.filter ? 1 : 0);
            g_RenderStateManager.SetSamplerState(handle, 1, p.filter ? 1 : 0);
        }
    }
}

void FilterHost::RenderFilter()
{
    const int32_t a = Surface_GetTarget();
    if (a < 0) return;
    const int32_t temp = m_tempSurface;
    const bool single = temp != -1;
    // A single-layer filter whose pass never began (its layer got it while it
    // drew) has nothing of its layer to filter.
    if (!single) {
        const RValue* flag = FindValue(kEffectSingleLayerMember);
        if (flag && RValue_ToBool(flag)) return;
    }
    // The pass is closed before game code can run (a parameter's valueOf
    // taking the effect off the layer ends an open pass): an end asked for
    // meanwhile finds none to render a second time.
    m_tempSurface = -1;
    m_passLayer = -1;
    Fx_NotePassClosed(this);
    int32_t w = Surface_GetWidth(a), h = Surface_GetHeight(a);
    int32_t source = a, d = -1;
    if (single) {
        g_RenderStateManager.PopEngineState(true);
        Surface_ResetTarget();
        GR_Matrix_Set(MATRIX_WORLD, m_savedWorld);
        float projection[16];
        memcpy(projection, m_savedProjection, sizeof projection);
        for (int k = 4; k < 8; ++k) projection[k] = -projection[k];
        GR_Matrix_SetViewProj(m_savedWorld, m_savedView, projection);
        source = temp;
        w = Surface_GetWidth(source);
        h = Surface_GetHeight(source);
    } else {
        d = EffectsManager_AcquireTempSurface(w, h);
    }
    CShader* savedShader = Shader_GetPending();
    g_RenderStateManager.PushEngineState();
    float world[16], view[16], projection[16];
    GR_Matrix_Get(MATRIX_WORLD, world);
    GR_Matrix_Get(MATRIX_VIEW, view);
    GR_Matrix_Get(MATRIX_PROJECTION, projection);
    const float depth = g_Render.view.depth;
    const CCamera* camera = g_CameraManager.GetActiveCamera();
    const double camX = camera ? camera->viewX : 0, camY = camera ? camera->viewY : 0;
    // A whole-target pass that cannot draw into a temporary surface leaves
    // the target as it is (drawn onto itself it would read what it writes).
    if (!single && (d == -1 || !Surface_SetTarget(0, d))) {
        if (d != -1) EffectsManager_ReleaseTempSurface(d);
        g_RenderStateManager.PopEngineState(true);
        return;
    }
    Shader_SetPending(m_shader);
    Shader_CommitPending();
    g_RenderStateManager.SetRenderState(1, 0);
    g_RenderStateManager.SetRenderState(4, 0);
    g_RenderStateManager.SetRenderState(12, 0);
    g_RenderStateManager.SetRenderState(24, 0xF);
    g_RenderStateManager.SetRenderState(8, 0);
    GR_Matrix_SetViewProj(kFxIdentity, kFxIdentity, kFxIdentity);
    const double seconds = double(m_elapsed) / 1000000.0;
    if (m_uTime >= 0) Shader_SetUniformF(m_uTime, 1, seconds, 0, 0, 0);
    if (m_uPTime >= 0) Shader_SetUniformF(m_uPTime, 1, seconds, 0, 0, 0);
    Fx_SetUniform2(m_uSurfaceDimensions, w, h);
    Fx_SetUniform2(m_uSurfaceTexel, Fx_Inverse(w), Fx_Inverse(h));
    Fx_SetUniform2(m_uCamOffset, camX, camY);
    if (m_uPreMultiply >= 0) Shader_SetUniformF(m_uPreMultiply, 1, single ? 1 : 0, 0, 0, 0);
    SetParameterUniforms();
    if (single) {
        g_RenderStateManager.SetRenderState(12, 1);
        g_RenderStateManager.SetRenderState(33, 0);
        g_RenderStateManager.SetRenderState(6, 2);
        g_RenderStateManager.SetRenderState(7, 6);
    }
    GR_SetDepth(0);
    Surface_DrawExt(source, -1, 1, 2.0f / float(w), -2.0f / float(h), 0, 0xFFFFFF, 1);
    GR_Batch_Flush();
    if (!single) {
        Surface_ResetTarget();
        GR_Matrix_SetViewProj(kFxIdentity, kFxIdentity, kFxIdentity);
        Shader_SetPending(nullptr);
        Shader_CommitPending();
        // Back under the viewport the target was drawn through (a view's
        // port): that part of the filtered target goes back where it was,
        // not the whole target squeezed into the port.
        const GR_DeviceInfo& port = g_Render.device.info;
        const bool whole = port.viewportX == 0 && port.viewportY == 0 && port.viewportW == w && port.viewportH == h;
        if (whole || port.viewportW <= 0 || port.viewportH <= 0)
            Surface_DrawExt(d, -1, 1, 2.0f / float(w), -2.0f / float(h), 0, 0xFFFFFF, 1);
        else
            Surface_DrawPart(d, float(port.viewportX), float(port.viewportY), float(port.viewportW),
                             float(port.viewportH), -1, 1, 2.0f / float(port.viewportW), -2.0f / float(port.viewportH),
                             0xFFFFFF, 1);
        GR_Batch_Flush();
        EffectsManager_ReleaseTempSurface(d);
    } else {
        EffectsManager_ReleaseTempSurface(temp);
    }
    g_RenderStateManager.PopEngineState(true);
    Shader_SetPending(savedShader);
    Shader_CommitPending();
    GR_SetDepth(depth);
    GR_Matrix_SetViewProj(world, view, projection);
}

// ---- the manager ----------------------------------------------------------------------------

EffectInstance* EffectsManager_CreateEffectInstance(const char* name)
{
    EffectInfo* info = EffectsManager_FindEffectInfo(name);
    if (info == nullptr) return nullptr;
    ZBObjectBase* host = nullptr;
    if (info->kind == 2) {
        const int32_t script = Script_FindWithPrefix(info->implName.c_str());
        if (script < 0) return nullptr;
        if (g_EffectsManager.context == nullptr) EffectsManager_Init();
        RValue made, arg;
        RValue_InitUndefined(&made);
        RValue_InitInt32(&arg, script);
        // The constructor runs as "new" would run it, in the effects' own context.
        const int32_t construct = Function_FindBuiltin("@@NewTXSObject@@");
        RValue* argv[1] = {&arg};
        if (construct >= 0) Builtin_Call(g_EffectsManager.context, nullptr, made, 1, construct, argv);
        if (KindOf(&made) != VALUE_STRUCT || made.pObj == nullptr) return nullptr;
        host = made.pObj;
        Effects_AddEffectDispose(host);
    } else if (info->kind == 1) {
        const int32_t shader = Shader_Find(info->implName.c_str());
        CShader* record = Shader_Get(shader);
        if (record == nullptr) return nullptr;
        host = new FilterHost(record, info);
    } else {
        return nullptr;
    }
    auto* fx = new EffectInstance(host, info);
    fx->SetDefaults();
    RValue zero;
    RValue_InitInt32(&zero, 0);
    Fx_StoreMember(host, kEffectSingleLayerMember, &zero);
    return fx;
}

void EffectsManager_Init()
{
    if (g_EffectsManager.initialised) return;
    if (g_EffectsManager.context) GC_RemoveRoot(reinterpret_cast<ZBObjectBase*>(g_EffectsManager.context));
    g_EffectsManager.context = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
    GC_AddRoot(reinterpret_cast<ZBObjectBase*>(g_EffectsManager.context));
    g_EffectsManager.initialised = true;
    const int32_t rooms = g_pEffectsRoomCount ? g_pEffectsRoomCount() : 0;
    for (int32_t r = 0; r < rooms; ++r) {
        CRoom* room = g_pEffectsRoomGet(r);
        if (room == nullptr) continue;
        for (CLayer* layer = room->m_layers.first; layer; layer = layer->m_next) {
            if (!layer->m_effectInfo && (Fx_StartsWith(layer->m_name, "effect_") || Fx_StartsWith(layer->m_name, "filter_")))
                EffectsManager_FindEffectInfo(("_" + std::string(layer->m_name)).c_str());
            EffectsManager_SetupLayerEffect(room, layer);
        }
    }
}

namespace {
// A new instance of the effect becomes the layer's effect, and the layer enters the room's list.
EffectInstance* Fx_AttachNew(CRoom* room, CLayer* layer, const char* name)
{
    EffectInstance* fx = EffectsManager_CreateEffectInstance(name);
    if (fx == nullptr) return nullptr;
    RValue value;
    value.pObj = fx;
    value.flags = 0;
    value.kind = VALUE_STRUCT;
    Layer_SetEffect(layer, &value);
    Fx_AddLayerId(room, layer->m_id);
    return fx;
}
}  // namespace

void EffectsManager_SetupLayerEffect(CRoom* room, CLayer* layer)
{
    if (room == nullptr || layer == nullptr) return;
    if (const CLayerEffectInfo* def = layer->m_effectInfo) {
        EffectInstance* fx = Fx_AttachNew(room, layer, def->type);
        if (fx == nullptr) return;
        for (int32_t i = 0; i < def->paramCount; ++i) {
            const CLayerEffectParam& p = def->params[i];
            std::vector<double> values(size_t(std::max(p.count, 0)));
            for (int32_t k = 0; k < p.count; ++k) {
                if (p.kind == 1) values[size_t(k)] = static_cast<const float*>(p.values)[k];
                else if (p.kind == 2) values[size_t(k)] = static_cast<const int32_t*>(p.values)[k];
                else if (p.kind == 3) values[size_t(k)] = static_cast<const uint8_t*>(p.values)[k];
            }
            fx->SetParameter(p.name, p.kind, p.count, values.data(),
                             p.kind == 4 ? static_cast<const char* const*>(p.values) : nullptr);
        }
        RValue single;
        RValue_InitInt32(&single, def->affectsSingleLayer ? 1 : 0);
        Fx_StoreMember(fx->m_host, kEffectSingleLayerMember, &single);
        return;
    }
    if (!(Fx_StartsWith(layer->m_name, "effect_") || Fx_StartsWith(layer->m_name, "filter_")) ||
        KindOf(&layer->m_effect) != VALUE_UNDEFINED)
        return;
    Fx_AttachNew(room, layer, ("_" + std::string(layer->m_name)).c_str());
}

int32_t EffectsManager_AcquireTempSurface(int32_t width, int32_t height)
{
    for (TempSurface& t : g_EffectsManager.pool) {
        if (!t.inUse && t.width == width && t.height == height && Surface_Exists(t.id)) {
            t.inUse = true;
            return t.id;
        }
    }
    const int32_t id = Surface_Create(width, height, -1, 6);
    g_EffectsManager.pool.push_back(TempSurface{width, height, id, UINT32_MAX, true});
    return id;
}

void EffectsManager_ReleaseTempSurface(int32_t id)
{
    for (TempSurface& t : g_EffectsManager.pool) {
        if (t.id != id) continue;
        if (t.inUse) {
            t.inUse = false;
            t.lastRelease = g_EffectsManager.frame;
        } else {
            ReleaseConsole_Output("Trying to release temp surface %d which isn't in use\n", id);
        }
    }
}

uint32_t EffectsManager_Frame() { return g_EffectsManager.frame; }
int32_t EffectsManager_PoolSize() { return int32_t(g_EffectsManager.pool.size()); }

// ---- layers and steps -------------------------------------------------------------------------

EffectInstance* Effect_GetInstanceArg(const RValue* value)
{
    if (value == nullptr || KindOf(value) != VALUE_STRUCT || value->pObj == nullptr) return nullptr;
    return value->pObj->m_kind == OBJECT_KIND_EFFECT_INSTANCE ? static_cast<EffectInstance*>(value->pObj) : nullptr;
}

ZBObjectBase* Effect_GetHost(const RValue* value)
{
    EffectInstance* fx = Effect_GetInstanceArg(value);
    return fx ? fx->m_host : nullptr;
}

bool Effect_CallMethod(ZBObjectBase* object, const char* name, int32_t argc, RValue* args)
{
    // Not FindValue: an effect's struct without the method would get an
    // unset member of that name, which the game sees among its names.
    RValue* member = Fx_Member(object, name);
    if (member == nullptr || KindOf(member) != VALUE_STRUCT || member->pObj == nullptr || !member->pObj->IsMethod())
        return false;
    RValue method, result;
    RValue_CopyConstruct(&method, member);
    RValue_InitUndefined(&result);
    JS_CallValue(object, &result, &method, argc, args);
    RValue_Release(&result);
    RValue_Release(&method);
    return true;
}

void Effects_CallLayerMethod(const char* name, CRoom* room, bool visibleOnly)
{
    room = Fx_Room(room);
    if (room == nullptr) return;
    const std::vector<int32_t> ids = room->m_layers.effectLayerIds;
    for (int32_t id : ids) {
        CLayer* layer = Room_FindLayer(room, id);
        if (layer == nullptr || (visibleOnly && !layer->m_visible)) continue;
        EffectInstance* fx = Effect_GetInstanceArg(&layer->m_effect);
        if (fx && fx->m_host) Effect_CallMethod(fx->m_host, name, 0, nullptr);
    }
}

void Effects_StepLayers(CRoom* room)
{
    room = Fx_Room(room);
    if (room) {
        const std::vector<int32_t> ids = room->m_layers.effectLayerIds;
        // Every layer takes its flag before any effect steps: a step that
        // switches another layer's effect changes it from the next step on,
        // wherever that layer stands in the list.
        for (int32_t id : ids)
            if (CLayer* layer = Room_FindLayer(room, id)) layer->m_effectActive = layer->m_effectEnabled;
        for (int32_t id : ids) {
            CLayer* layer = Room_FindLayer(room, id);
            if (layer == nullptr) continue;
            EffectInstance* fx = Effect_GetInstanceArg(&layer->m_effect);
            if (!layer->m_visible || !layer->m_effectActive || fx == nullptr ||
                fx->m_lastStepped == int32_t(g_EffectsManager.frame))
                continue;
            // Marked first: the step is game code, which may take the effect
            // off its layer and collect it.
            fx->m_lastStepped = int32_t(g_EffectsManager.frame);
            if (fx->m_host) Effect_CallMethod(fx->m_host, "step", 0, nullptr);
        }
    }
    std::vector<TempSurface>& pool = g_EffectsManager.pool;
    for (size_t i = 0; i < pool.size();) {
        const TempSurface& t = pool[i];
        const bool keep = Surface_Exists(t.id) && (t.inUse || g_EffectsManager.frame - t.lastRelease <= 1);
        if (keep) {
            ++i;
            continue;
        }
        if (Surface_Exists(t.id)) Surface_Free(t.id, false);
        pool[i] = pool.back();
        pool.pop_back();
    }
    ++g_EffectsManager.frame;
}

void Effects_FreeLayerSurfaces()
{
    const int32_t rooms = g_pEffectsRoomCount ? g_pEffectsRoomCount() : 0;
    RValue none;
    RValue_InitUndefined(&none);
    for (int32_t r = -1; r < rooms; ++r) {
        CRoom* room = r < 0 ? g_RunRoom : g_pEffectsRoomGet(r);
        if (room == nullptr) continue;
        for (int32_t id : room->m_layers.effectLayerIds)
            if (CLayer* layer = Room_FindLayer(room, id)) Layer_SetEffect(layer, &none);
        room->m_layers.effectLayerIds.clear();
    }
    Fx_FreeManagerState();
}

void Effects_EndLayerPass(CLayer* layer, const RValue* replacement)
{
    ZBObjectBase* host = layer ? Effect_GetHost(&layer->m_effect) : nullptr;
    if (host == nullptr) return;
    if (replacement && Effect_GetHost(replacement) == host) return;
    Effects_EndHostPass(host, layer->m_id);
}

void Effects_EndHostPass(ZBObjectBase* host, int32_t layerId)
{
    // Only a filter with an open pass is certain to be there still: the host
    // a layer began with may have been collected since.
    if (host == nullptr || !Fx_PassIsOpen(host)) return;
    auto* filter = static_cast<FilterHost*>(host);
    if (filter->m_tempSurface != -1 && filter->m_passLayer == layerId) filter->RenderFilter();
}

// ---- parameters -------------------------------------------------------------------------------

void Effect_GetParameterNames(EffectInstance* fx, RValue* result)
{
    if (fx == nullptr || fx->m_info == nullptr || fx->m_info->params.empty()) return;
    RValue_Release(result);
    RValue_InitArray(result);
    for (size_t i = 0; i < fx->m_info->params.size(); ++i) {
        RValue name;
        RValue_InitString(&name, fx->m_info->params[i].name.c_str());
        Array_SetValueDirect(result, &name, nullptr, int32_t(i));
        RValue_Release(&name);
    }
}

RValue* Effect_GetParameter(EffectInstance* fx, const char* name)
{
    if (fx == nullptr || fx->m_host == nullptr || fx->m_info == nullptr || !fx->m_info->FindParam(name)) return nullptr;
    return Fx_Member(fx->m_host, name);
}

bool Effect_GetParameters(EffectInstance* fx, RValue* result)
{
    if (fx == nullptr || fx->m_host == nullptr || fx->m_info == nullptr || fx->m_info->params.empty()) return false;
    ZBObjectBase* s = RValue_SetNewStruct(result);
    s->m_className = "EffectParameterObject";
    for (const EffectParameterInfo& p : fx->m_info->params)
        if (RValue* v = Fx_Member(fx->m_host, p.name.c_str())) Fx_StoreMember(s, p.name.c_str(), v);
    return true;
}

RValue* Effect_GetSingleLayer(EffectInstance* fx)
{
    return fx && fx->m_host ? Fx_Member(fx->m_host, kEffectSingleLayerMember) : nullptr;
}

bool Effect_SetParameter(EffectInstance* fx, const char* name, const RValue* value)
{
    if (fx == nullptr || fx->m_host == nullptr || fx->m_info == nullptr || !fx->m_info->FindParam(name)) return false;
    Fx_StoreMember(fx->m_host, name, value);
    return true;
}

bool Effect_SetParameters(EffectInstance* fx, ZBObjectBase* values)
{
    if (fx == nullptr || fx->m_host == nullptr || fx->m_info == nullptr || fx->m_info->params.empty() || !values)
        return false;
    for (const EffectParameterInfo& p : fx->m_info->params)
        if (RValue* v = Fx_Member(values, p.name.c_str())) Fx_StoreMember(fx->m_host, p.name.c_str(), v);
    return true;
}
