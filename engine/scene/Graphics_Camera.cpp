// Cameras and the camera manager.
#include "scene/Graphics_Camera.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/IBuffer.h"
#include "core/SaveValues.h"
#include "core/Script.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "data/Header.h"
#include "objects/Event_Dispatch.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "objects/Room.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_Matrix.h"
#include "render/Graphics_MatrixMath.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_Surface.h"
#include "render/Render_State.h"
#include "window/Graphics_ViewMapping.h"
#include "window/Input_WindowMapping.h"

CCameraManager g_CameraManager;
int32_t g_DefaultCameraId = -1;
int32_t g_DrawStepCounter = 0;

// Keeps the method values stored in a camera alive for the collector.
class Camera_GCProxy : public ZBObjectBase {
public:
    explicit Camera_GCProxy(CCamera* camera) : ZBObjectBase(0, VALUE_UNSET), m_camera(camera)
    {
        Register(OBJECT_KIND_CONTAINER);
        GC_AddRoot(this);
    }
    void Mark(uint32_t* bitmap, int32_t bitmapBits) override
    {
        if (!MarkThis(bitmap, bitmapBits)) return;
        MarkChildren(bitmap, bitmapBits);
        if (!m_camera) return;
        for (const RValue* v : {&m_camera->beginScript, &m_camera->endScript, &m_camera->updateScript})
            if (KindOf(v) == VALUE_STRUCT && v->pObj) v->pObj->Mark(bitmap, bitmapBits);
    }
    CCamera* m_camera;
};

namespace {

bool CameraIsMethod(const RValue& v)
{
    return KindOf(&v) == VALUE_STRUCT && v.pObj && v.pObj->m_kind == OBJECT_KIND_METHOD;
}

bool CameraIsScriptIndexKind(uint32_t kind)
{
    return kind == VALUE_NUMBER || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL;
}

// The script index a stored value names: -1 for a method, and for a value the
// setter reported and stored all the same (a string, a plain struct,
// undefined), which names no script; converting one would report it again at
// every run and run script 0. A script reference names the script it holds
// (its id or its bare index); a number that no int32 holds names none (its
// low word is not the script its whole value names).
int32_t CameraScriptIndex(const RValue& v)
{
    int32_t id = -1;
    if (Callable_IdOfScriptRef(&v, &id)) return id;
    if (!CameraIsScriptIndexKind(KindOf(&v))) return -1;
    RValue number = v;  // a number kind: no reference to take
    return ZBGetIdHeld(&number, 0, -1);
}

// The matrices inverted last and their inverses. A frame sets a camera's
// matrices several times (its view built, then restored around each surface
// drawn), mostly to values inverted already; an entry is taken only for the
// same bits, so its inverse is the one Matrix_Inverse gives them.
constexpr int32_t kCameraInverseMemo = 4;
struct CameraInverseMemo {
    float source[kCameraInverseMemo][16];
    float inverse[kCameraInverseMemo][16];
    uint32_t used[kCameraInverseMemo] = {};  // when last taken; 0: empty
    uint32_t clock = 0;
};
CameraInverseMemo s_cameraInverses;

// The matrix and its inverse; a singular matrix keeps a plain copy.
void CameraStoreWithInverse(float* dst, float* inverse, const float* m)
{
    CameraInverseMemo& memo = s_cameraInverses;
    int32_t slot = 0;
    for (int32_t k = 0; k < kCameraInverseMemo; ++k) {
        if (memo.used[k] != 0 && Matrix_SameBits(memo.source[k], m)) {
            memo.used[k] = ++memo.clock;
            memmove(dst, m, sizeof memo.source[k]);
            memcpy(inverse, memo.inverse[k], sizeof memo.inverse[k]);
            return;
        }
        if (memo.used[k] < memo.used[slot]) slot = k;
    }
    memcpy(memo.source[slot], m, sizeof memo.source[slot]);
    memcpy(memo.inverse[slot], m, sizeof memo.inverse[slot]);
    Matrix_Inverse(memo.inverse[slot]);
    memo.used[slot] = ++memo.clock;
    memmove(dst, m, sizeof memo.source[slot]);
    memcpy(inverse, memo.inverse[slot], sizeof memo.inverse[slot]);
}

// One axis of the follow: the candidate from the border, clamped to the room,
// then limited by the speed.
float CameraFollowAxis(float view, float size, float border, float speed, float t, int32_t roomSize, bool haveRoom)
{
    float n;
    if (2.0f * border >= size) n = t - size * 0.5f;
    else if (view > t - border) n = t - border;
    else if (t + border > view + size) n = t + border - size;
    else n = view;
    n = std::max(0.0f, n);
    if (haveRoom && n + size > float(roomSize)) n = float(roomSize) - size;
    if (speed >= 0.0f) {
        if (view > n && view - n > speed) n = view - speed;
        if (n > view && n - view > speed) n = view + speed;
    }
    return n;
}

// The saved dirty word. An older save holds 0 or 1, the dirty flag alone;
// the bits above it keep what the manager knows of the camera, which a load
// would otherwise lose: a room's view copies loaded as plain cameras were
// never released with their room, and the fallback came back as a camera
// of no use while another was made for the next draw.
constexpr int32_t kSavedCameraDirty = 1;
constexpr int32_t kSavedCameraRoomCopy = 2;
constexpr int32_t kSavedCameraPersistent = 4;
constexpr int32_t kSavedCameraBuiltRoomCopy = 8;
constexpr int32_t kSavedCameraFallback = 16;

}  // namespace

CInstance* View_FindFollowTarget(int32_t target)
{
    if (target < 0) return nullptr;
    if (target < 100000) {
        CObjectType* type = Object_FindByIndex(target);
        if (!type) return nullptr;
        for (CInstance* i : type->m_instancesRecursive)
            if (i && !i->IsSkipped()) return i;
        return nullptr;
    }
    CInstance* i = Instance_FindById(target);
    return (i && !i->IsSkipped()) ? i : nullptr;
}

void Value_CheckScriptRef(const RValue* value, const char* name)
{
    int32_t id;
    if (CameraIsScriptIndexKind(KindOf(value)) || Callable_IdOfScriptRef(value, &id)) return;
    if (CameraIsMethod(*value)) return;
    Error_Report("%s :: invalid script reference", name);
}

// ---- CCamera -----------------------------------------------------------------------------------

CCamera::CCamera()
{
    for (float* m : {projMat, viewMat, viewProjMat, invProjMat, invViewMat, invViewProjMat}) Matrix_Identity(m);
    for (RValue* v : {&beginScript, &endScript, &updateScript}) RValue_InitReal(v, -1);
}

CCamera::~CCamera()
{
    if (m_destroyedFlag) *m_destroyedFlag = true;
    DetachProxy();
    for (RValue* v : {&beginScript, &endScript, &updateScript}) RValue_Release(v);
}

void CCamera::DetachProxy()
{
    if (!proxy) return;
    proxy->m_camera = nullptr;
    GC_RemoveRoot(proxy);
    proxy = nullptr;
}

void CCamera::UpdateIs2D()
{
    const float* p = projMat;
    const float* v = viewMat;
    is2D = p[1] == 0.0f && p[2] == 0.0f && p[4] == 0.0f && p[6] == 0.0f && p[8] == 0.0f && p[9] == 0.0f &&
           p[11] == 0.0f && v[2] == 0.0f && v[6] == 0.0f;
}

void CCamera::SetViewMatrix(const float* m)
{
    CameraStoreWithInverse(viewMat, invViewMat, m);
    Matrix_Multiply(viewProjMat, viewMat, projMat);
    CameraStoreWithInverse(viewProjMat, invViewProjMat, viewProjMat);
    UpdateIs2D();
}

void CCamera::SetProjMatrix(const float* m)
{
    CameraStoreWithInverse(projMat, invProjMat, m);
    Matrix_Multiply(viewProjMat, viewMat, projMat);
    CameraStoreWithInverse(viewProjMat, invViewProjMat, viewProjMat);
    UpdateIs2D();
}

void CCamera::BuildOrthoView(float cx, float cy)
{
    const float r = -angle * 0.017453292f;
    const float eye[3] = {cx, cy, -16000.0f}, at[3] = {cx, cy, 0.0f}, up[3] = {std::sin(r), std::cos(r), 0.0f};
    float view[16], proj[16];
    Matrix_BuildLookAt(view, eye, at, up);
    Matrix_BuildOrtho(proj, viewWidth, viewHeight, 0.0f, 32000.0f);
    SetViewMatrix(view);
    SetProjMatrix(proj);
    dirty = false;
}

void CCamera::BuildPerspectiveView(float cx, float cy)
{
    const float r = -angle * 0.017453292f;
    const float eye[3] = {cx, cy, -viewWidth}, at[3] = {cx, cy, 0.0f}, up[3] = {std::sin(r), std::cos(r), 0.0f};
    float view[16], proj[16];
    Matrix_BuildLookAt(view, eye, at, up);
    // Width 1 and height h / w at the near plane, one unit from the eye: the
    // plane z = 0 shows the rectangle. The height is positive like the
    // orthographic one's, since the device takes every projection mirrored.
    Matrix_BuildPerspective(proj, 1.0f, viewWidth != 0.0f ? viewHeight / viewWidth : 0.0f, 1.0f, 32000.0f);
    SetViewMatrix(view);
    SetProjMatrix(proj);
    dirty = false;
}

void CCamera::Rebuild()
{
    const float cx = viewX + viewWidth * 0.5f, cy = viewY + viewHeight * 0.5f;
    if (projMat[2 * 4 + 3] == 0.0f) BuildOrthoView(cx, cy);
    else BuildPerspectiveView(cx, cy);
}

void CCamera::ApplyMatrices()
{
    if (dirty) Rebuild();
    GR_SetViewFromMatrices(viewMat, projMat, invViewMat, invViewProjMat);
    g_Render.view.cameraIs2D = is2D;
    float flipped[16];
    Camera_FlippedProjection(flipped, projMat);
    GR_Matrix_SetViewProj(nullptr, viewMat, flipped);
    g_Render.projection.frustumDirty = true;
}

void Camera_FlippedProjection(float* out, const float* projection)
{
    // projection x diag(1, -1, 1, 1): column 1, the clip y of every vertex, offset included.
    memcpy(out, projection, 16 * sizeof(float));
    for (int r = 0; r < 4; ++r) out[r * 4 + 1] = -out[r * 4 + 1];
}

void CCamera::Update()
{
    bool destroyed = false;
    if (RunScript(updateScript, &destroyed)) {
        if (!destroyed && dirty) Rebuild();
        return;
    }
    if (CInstance* inst = View_FindFollowTarget(target)) {
        if (inst->m_instanceFlags & INSTANCE_BBOX_DIRTY) Compute_BoundingBox(inst, true);
        const float tx = std::floor(inst->m_x), ty = std::floor(inst->m_y);
        const CRoom* room = g_RunRoom;
        viewX = CameraFollowAxis(viewX, viewWidth, borderX, speedX, tx, room ? room->m_width : 0, room != nullptr);
        viewY = CameraFollowAxis(viewY, viewHeight, borderY, speedY, ty, room ? room->m_height : 0, room != nullptr);
        Rebuild();
        return;
    }
    if (dirty) Rebuild();
}

bool CCamera::RunScript(const RValue& value, bool* destroyed)
{
    const bool method = CameraIsMethod(value);
    const int32_t index = CameraScriptIndex(value);
    if (!method && index == -1) return false;
    CInstance* context = g_CameraManager.scriptContext;
    // The script may destroy this camera (and the value it is running): it
    // runs from a copy, and after it only the flag below says whether the
    // camera is still there. The scope sets everything back also when the
    // script raises an error, so the camera never keeps a pointer to this
    // run's flag.
    struct RunScope {
        CCamera* camera;
        bool* outer;
        bool* destroyed;
        int32_t savedObject;
        bool gone = false;
        RValue script, result;
        ~RunScope()
        {
            RValue_Release(&result);
            RValue_Release(&script);
            if (gone) {
                if (outer) *outer = true;
            } else {
                camera->m_destroyedFlag = outer;
            }
            if (destroyed) *destroyed = gone;
            g_CurrentObject = savedObject;
        }
    } run{this, m_destroyedFlag, destroyed, g_CurrentObject, false, {}, {}};
    RValue_CopyConstruct(&run.script, &value);
    RValue_InitUndefined(&run.result);
    m_destroyedFlag = &run.gone;
    g_CurrentObject = id;
    if (method) JS_CallValue(context, &run.result, &run.script, 0, nullptr);
    else if (context) Script_Run(index, context, context, 0, &run.result, nullptr);
    return true;
}

void CCamera::SetScript(RValue* slot, const RValue* value, const char* name)
{
    Value_CheckScriptRef(value, name);
    // Any struct needs the proxy: one the report let through is stored too.
    if (KindOf(value) == VALUE_STRUCT && value->pObj && !proxy) proxy = new Camera_GCProxy(this);
    if (proxy) GC_PushContainer(proxy);
    RValue_Assign(slot, value);
    if (proxy) GC_PopContainers(1);
}

void CCamera::CopyFrom(const CCamera& other)
{
    memcpy(projMat, other.projMat, sizeof projMat);
    memcpy(viewMat, other.viewMat, sizeof viewMat);
    memcpy(viewProjMat, other.viewProjMat, sizeof viewProjMat);
    memcpy(invProjMat, other.invProjMat, sizeof invProjMat);
    memcpy(invViewMat, other.invViewMat, sizeof invViewMat);
    memcpy(invViewProjMat, other.invViewProjMat, sizeof invViewProjMat);
    viewX = other.viewX;
    viewY = other.viewY;
    viewWidth = other.viewWidth;
    viewHeight = other.viewHeight;
    angle = other.angle;
}

void CCamera::Serialise(IBuffer* b, bool isFallback) const
{
    SaveI32(b, id);
    for (const float* m : {projMat, viewMat, viewProjMat, invProjMat, invViewMat, invViewProjMat})
        for (int i = 0; i < 16; ++i) SaveF32(b, m[i]);
    for (float f : {viewX, viewY, viewWidth, viewHeight, speedX, speedY, borderX, borderY, angle}) SaveF32(b, f);
    SaveI32(b, target);
    for (const RValue* v : {&beginScript, &endScript, &updateScript})
        SaveI32(b, CameraScriptIndex(*v));
    SaveI32(b, is2D ? 1 : 0);
    SaveI32(b, (dirty ? kSavedCameraDirty : 0) | (roomCopy ? kSavedCameraRoomCopy : 0) |
                   (persistent ? kSavedCameraPersistent : 0) | (builtRoomCopy ? kSavedCameraBuiltRoomCopy : 0) |
                   (isFallback ? kSavedCameraFallback : 0));
}

bool CCamera::Deserialise(IBuffer* b, bool* isFallback)
{
    SaveReader r{b};
    id = r.S32();
    for (float* m : {projMat, viewMat, viewProjMat, invProjMat, invViewMat, invViewProjMat})
        for (int i = 0; i < 16; ++i) m[i] = r.F32();
    for (float* f : {&viewX, &viewY, &viewWidth, &viewHeight, &speedX, &speedY, &borderX, &borderY, &angle}) *f = r.F32();
    target = r.S32();
    for (RValue* v : {&beginScript, &endScript, &updateScript}) {
        RValue_Release(v);
        RValue_InitReal(v, r.S32());
    }
    is2D = r.S32() != 0;
    const int32_t flags = r.S32();
    dirty = (flags & kSavedCameraDirty) != 0;
    roomCopy = (flags & kSavedCameraRoomCopy) != 0;
    persistent = (flags & kSavedCameraPersistent) != 0;
    builtRoomCopy = (flags & kSavedCameraBuiltRoomCopy) != 0;
    if (isFallback) *isFallback = (flags & kSavedCameraFallback) != 0;
    return r.ok;
}

// ---- CCameraManager ----------------------------------------------------------------------------

CCameraManager::CCameraManager() { Grow(1); }

CCameraManager::~CCameraManager()
{
    for (int32_t i = 0; i < slotCount; ++i) {
        delete slots[i];
        slots[i] = nullptr;
    }
    MEM_FREE(slots);
    slots = nullptr;
    slotCount = 0;
}

void CCameraManager::Grow(int32_t count)
{
    if (count <= slotCount) return;
    auto* grown = static_cast<CCamera**>(MEM_ALLOC_CLEAR(sizeof(CCamera*) * size_t(count)));
    if (!grown) return;
    for (int32_t i = 0; i < slotCount; ++i) grown[i] = slots[i];
    MEM_FREE(slots);
    slots = grown;
    for (int32_t i = slotCount; i < count; ++i) emptySlots.insert(emptySlots.end(), i);
    slotCount = count;
}

int32_t CCameraManager::FreeSlot()
{
    const auto empty = emptySlots.lower_bound(std::max(searchStart, 0));
    if (empty != emptySlots.end()) return *empty;
    const int32_t slot = slotCount;
    Grow(std::max(slotCount * 2, slot + 1));
    return slot;
}

void CCameraManager::SetSlot(int32_t slot, CCamera* camera)
{
    slots[slot] = camera;
    if (camera) emptySlots.erase(slot);
    else emptySlots.insert(slot);
}

CCamera* CCameraManager::CreateCamera()
{
    auto* camera = new CCamera();
    const int32_t slot = FreeSlot();
    SetSlot(slot, camera);
    camera->id = slot;
    cachedIndex = slot;
    return camera;
}

void CCameraManager::AddCamera(CCamera* camera, int32_t index)
{
    if (!camera) return;
    if (index < 0) index = FreeSlot();
    else if (index >= slotCount) {
        Grow(slotCount * 2 > index ? slotCount * 2 : index + 16);
    }
    if (slots[index] && slots[index] != camera) FreeCamera(index);
    SetSlot(index, camera);
    camera->id = index;
}

int32_t CCameraManager::FindIndex(int32_t id)
{
    if (id == -1) return -1;
    // A camera's id is its slot (CreateCamera and AddCamera keep it so).
    if (id < 0 || id >= slotCount || !slots[id] || slots[id]->id != id) return -1;
    cachedIndex = id;
    return id;
}

CCamera* CCameraManager::GetCamera(int32_t id)
{
    if (cachedIndex >= 0 && cachedIndex < slotCount && slots[cachedIndex] && slots[cachedIndex]->id == id)
        return slots[cachedIndex];
    for (CCamera* c : viewCameras)
        if (c && c->id == id) return c;
    if (id == -1) return nullptr;
    const int32_t i = FindIndex(id);
    return i >= 0 ? slots[i] : nullptr;
}

void CCameraManager::FreeCamera(int32_t slot)
{
    CCamera* camera = slots[slot];
    if (!camera) return;
    if (active == camera) active = nullptr;
    if (fallback == camera) fallback = nullptr;
    for (CCamera*& v : viewCameras)
        if (v == camera) v = nullptr;
    delete camera;
    SetSlot(slot, nullptr);
    if (cachedIndex == slot) cachedIndex = -1;
}

void CCameraManager::DestroyCamera(int32_t id)
{
    const int32_t slot = FindIndex(id);
    if (slot < 0) return;
    Surface_ForgetCamera(id);
    FreeCamera(slot);
    RebindViewCameras();
}

void CCameraManager::SetActiveCamera(int32_t id) { active = GetCamera(id); }

CCamera* CCameraManager::GetFallbackCamera()
{
    if (!fallback) fallback = CreateCamera();
    return fallback;
}

CCamera* CCameraManager::CopyCamera(int32_t id)
{
    CCamera* source = GetCamera(id);
    if (!source) return nullptr;
    CCamera* c = CreateCamera();
    c->viewX = source->viewX;
    c->viewY = source->viewY;
    c->viewWidth = source->viewWidth;
    c->viewHeight = source->viewHeight;
    c->speedX = source->speedX;
    c->speedY = source->speedY;
    c->borderX = source->borderX;
    c->borderY = source->borderY;
    c->angle = source->angle;
    c->target = source->target;
    c->SetBeginScript(&source->beginScript);
    c->SetEndScript(&source->endScript);
    c->SetUpdateScript(&source->updateScript);
    c->SetViewMatrix(source->viewMat);
    c->SetProjMatrix(source->projMat);
    // A rectangle changed since the source was last built is still to be
    // built into the copy's matrices.
    c->dirty = source->dirty;
    c->roomCopy = true;
    c->persistent = source->persistent;
    return c;
}

CCamera* CCameraManager::CreateFromView(float x, float y, float width, float height, int32_t hspeed, int32_t vspeed,
                                        int32_t hborder, int32_t vborder, int32_t object)
{
    CCamera* c = CreateCamera();
    c->viewX = x;
    c->viewY = y;
    c->viewWidth = width;
    c->viewHeight = height;
    c->speedX = float(hspeed);
    c->speedY = float(vspeed);
    c->borderX = float(hborder);
    c->borderY = float(vborder);
    c->angle = 0;
    c->target = object;
    c->BuildOrthoView(x + width * 0.5f, y + height * 0.5f);
    return c;
}

void CCameraManager::RebindViewCameras()
{
    const CRoom* room = g_RunRoom;
    if (!room) return;
    viewCameras[0] = g_DefaultCameraId >= 0 ? GetCamera(g_DefaultCameraId) : nullptr;
    for (int v = 0; v < 8; ++v) {
        viewCameras[v + 1] = nullptr;
        const int32_t id = room->m_views[v].cameraId;
        if (id != -1) viewCameras[v + 1] = GetCamera(id);
    }
}

void CCameraManager::StartRoom()
{
    if (!scriptContext && g_InternalObjectIndex >= 0) {
        scriptContext = new CInstance(0, 0, 0, g_InternalObjectIndex, false);
        if (g_GCEnabled) GC_AddRoot(scriptContext);
    }
    RebindViewCameras();
}

void CCameraManager::EndRoom()
{
    // With the collector on, the context is left to it.
    if (scriptContext && !g_GCEnabled) delete scriptContext;
    else if (scriptContext) GC_RemoveRoot(scriptContext);
    scriptContext = nullptr;
    for (int32_t i = std::max(searchStart, 0); i < slotCount; ++i)
        if (slots[i] && slots[i]->roomCopy && !slots[i]->persistent) {
            Surface_ForgetCamera(slots[i]->id);
            FreeCamera(i);
        }
    for (CCamera*& v : viewCameras) v = nullptr;
}

void CCameraManager::Clear()
{
    for (int32_t i = 0; i < slotCount; ++i) FreeCamera(i);
    active = nullptr;
    scriptContext = nullptr;
    fallback = nullptr;
    cachedIndex = -1;
    for (CCamera*& v : viewCameras) v = nullptr;
}

void CCameraManager::Serialise(IBuffer* b) const
{
    SaveI32(b, slotCount);
    for (int32_t i = 0; i < slotCount; ++i) {
        SaveI32(b, slots[i] ? 1 : 0);
        if (slots[i]) slots[i]->Serialise(b, slots[i] == fallback);
    }
}

bool CCameraManager::Deserialise(IBuffer* b)
{
    for (int32_t i = 0; i < slotCount; ++i) FreeCamera(i);
    SaveReader r{b};
    // Each saved camera takes at least its flag and 112 four-byte values.
    const int32_t count = r.Count(4);
    for (int32_t i = 0; i < count && r.ok; ++i) {
        if (r.S32() == 0) continue;
        auto* camera = new CCamera();
        bool isFallback = false;
        if (!camera->Deserialise(b, &isFallback) || camera->id < 0 || camera->id >= count) {
            delete camera;
            r.ok = false;
            break;
        }
        AddCamera(camera, camera->id);
        if (isFallback) fallback = camera;
    }
    RebindViewCameras();
    return r.ok;
}

// ---- the engine's use of cameras ----------------------------------------------------------------

bool Camera_SystemOn() { return g_GameHeader.version2; }

void Camera_CreateDefault()
{
    CCamera* camera = g_CameraManager.CreateCamera();
    g_DefaultCameraId = camera ? camera->id : -1;
}

void Camera_BeginRoomLoading()
{
    if (!Camera_SystemOn()) return;
    g_CameraManager.Clear();
    g_CameraManager.searchStart = 0;
    Camera_CreateDefault();
}

void Camera_EndRoomLoading()
{
    if (!Camera_SystemOn()) return;
    g_CameraManager.searchStart = std::max(g_CameraManager.cachedIndex, 0);
}

void Camera_RoomStart(CRoom* room, const CRoom* definition)
{
    if (!Camera_SystemOn() || !room) return;
    if (definition) {
        for (int v = 0; v < 8; ++v) {
            CCamera* copy = g_CameraManager.CopyCamera(definition->m_views[v].cameraId);
            room->m_views[v].cameraId = copy ? copy->id : -1;
        }
    }
    g_CameraManager.StartRoom();
}

void Camera_RoomEnd(CRoom* room)
{
    if (!Camera_SystemOn() || !room) return;
    for (int v = 0; v < 8; ++v)
        if (CCamera* c = g_CameraManager.GetCamera(room->m_views[v].cameraId)) c->persistent = room->m_persistent;
    g_CameraManager.EndRoom();
}

void Camera_RoomRelease(CRoom* room)
{
    if (!Camera_SystemOn() || !room) return;
    for (RoomView& v : room->m_views) {
        CCamera* c = g_CameraManager.GetCamera(v.cameraId);
        if (c == nullptr || !c->roomCopy) continue;
        g_CameraManager.DestroyCamera(c->id);
        v.cameraId = -1;
    }
}

// ---- the view-area cache of orthographic cameras ------------------------------------------------

namespace {

struct CameraCacheEntry {
    float matrices[6][16];
    float x, y, w, h, angle;
    int32_t stamp = -1;
};
CameraCacheEntry s_cameraCache[16];

bool CameraCacheNear(float a, float b) { return std::fabs(double(a) - double(b)) <= g_CompareEpsilon; }

float* CameraMatrix(CCamera* c, int i)
{
    float* all[6] = {c->projMat, c->viewMat, c->viewProjMat, c->invProjMat, c->invViewMat, c->invViewProjMat};
    return all[i];
}

void CameraSetRect(CCamera* c, float x, float y, float w, float h, float angle)
{
    c->viewX = x;
    c->viewY = y;
    c->viewWidth = w;
    c->viewHeight = h;
    c->angle = angle;
}

}  // namespace

void Camera_SetViewArea(float x, float y, float w, float h, float angle, CCamera* camera)
{
    if (!camera) return;
    if (camera->projMat[2 * 4 + 3] != 0.0f) {
        const float a = -angle * 0.017453292f;
        const float eye[3] = {x + w / 2, y + h / 2, -w}, at[3] = {x + w / 2, y + h / 2, 0}, up[3] = {std::sin(a), std::cos(a), 0};
        float view[16], proj[16];
        Matrix_BuildLookAt(view, eye, at, up);
        Matrix_BuildPerspective(proj, 1.0f, w != 0.0f ? h / w : 0.0f, 1.0f, 32000.0f);
        CameraSetRect(camera, x, y, w, h, angle);
        camera->SetViewMatrix(view);
        camera->SetProjMatrix(proj);
        camera->dirty = false;
        camera->ApplyMatrices();
        GR_ViewState& v = g_Render.view;
        v.x = x, v.y = y, v.w = w, v.h = h, v.angle = angle;
        GR_ComputeViewBounds(x, y, w, h, angle);
        return;
    }
    for (CameraCacheEntry& e : s_cameraCache) {
        if (e.stamp < 0 || !CameraCacheNear(e.h, h) || !CameraCacheNear(e.w, w) || !CameraCacheNear(e.x, x) ||
            !CameraCacheNear(e.y, y) || !CameraCacheNear(e.angle, angle))
            continue;
        e.stamp = g_DrawStepCounter;
        for (int i = 0; i < 6; ++i) memcpy(CameraMatrix(camera, i), e.matrices[i], sizeof e.matrices[i]);
        CameraSetRect(camera, e.x, e.y, e.w, e.h, e.angle);
        camera->dirty = false;
        camera->UpdateIs2D();
        camera->ApplyMatrices();
        return;
    }
    CameraSetRect(camera, x, y, w, h, angle);
    camera->BuildOrthoView(x + w / 2, y + h / 2);
    camera->ApplyMatrices();
    CameraCacheEntry* slot = nullptr;
    for (CameraCacheEntry& e : s_cameraCache)
        if (!slot && e.stamp < 0) slot = &e;
    if (!slot) {
        slot = &s_cameraCache[0];
        for (CameraCacheEntry& e : s_cameraCache)
            if (e.stamp < slot->stamp) slot = &e;
    }
    for (int i = 0; i < 6; ++i) memcpy(slot->matrices[i], CameraMatrix(camera, i), sizeof slot->matrices[i]);
    slot->x = x, slot->y = y, slot->w = w, slot->h = h, slot->angle = angle;
    slot->stamp = g_DrawStepCounter;
}

CCamera* Camera_SetDefaultViewArea(float x, float y, float w, float h, float angle)
{
    CCamera* previous = g_CameraManager.GetActiveCamera();
    CCamera* camera = g_DefaultCameraId >= 0 ? g_CameraManager.GetCamera(g_DefaultCameraId) : nullptr;
    if (!camera) camera = g_CameraManager.GetFallbackCamera();
    Camera_SetViewArea(x, y, w, h, angle, camera);
    g_CameraManager.active = camera;
    return previous;
}

// ---- the hooks of the surface stack and the view mapping ------------------------------------------

namespace {

// Whether the camera's rectangle or angle is no longer the saved area's.
bool CameraRectMoved(const CCamera& c, const float* area)
{
    const float now[5] = {c.viewX, c.viewY, c.viewWidth, c.viewHeight, c.angle};
    return memcmp(now, area, sizeof now) != 0;
}

bool CameraSurfaceSave(SurfaceViewSave* frame)
{
    CCamera* camera = Camera_SystemOn() ? g_CameraManager.GetActiveCamera() : nullptr;
    if (!camera) return false;
    // A pending move is built first: the matrices saved are then those of the
    // rectangle saved, which the pop gives back.
    if (camera->dirty) camera->Rebuild();
    float* area = frame->area;
    area[0] = camera->viewX, area[1] = camera->viewY, area[2] = camera->viewWidth;
    area[3] = camera->viewHeight, area[4] = camera->angle;
    memcpy(frame->view, camera->viewMat, sizeof frame->view);
    memcpy(frame->projection, camera->projMat, sizeof frame->projection);
    frame->cameraId = camera->id;
    return true;
}

bool CameraSurfaceRestore(const SurfaceViewSave& frame)
{
    if (!Camera_SystemOn()) return false;
    CCamera* saved = frame.cameraId >= 0 ? g_CameraManager.GetCamera(frame.cameraId) : nullptr;
    if (saved) {
        g_CameraManager.SetActiveCamera(saved->id);
        saved->SetViewMatrix(frame.view);
        saved->SetProjMatrix(frame.projection);
        // A view camera moved, resized or turned while the target was set
        // (by a script, or by the view's begin script before it drew) keeps
        // its new rectangle: the matrices are built for it, not the old ones
        // left in place. The default and fallback cameras are pointed at each
        // target by the engine; theirs is the saved area and matrices.
        const bool engineCamera = saved->id == g_DefaultCameraId || saved == g_CameraManager.fallback;
        if (!engineCamera && CameraRectMoved(*saved, frame.area)) saved->dirty = true;
        saved->ApplyMatrices();
    }
    if (!saved || saved->id == g_DefaultCameraId) {
        CCamera* active = g_CameraManager.GetActiveCamera();
        const float* area = frame.area;
        Camera_SetViewArea(area[0], area[1], area[2], area[3], area[4], active);
        if (active && saved) {
            active->SetViewMatrix(frame.view);
            active->SetProjMatrix(frame.projection);
            active->ApplyMatrices();
        }
    }
    return true;
}

bool CameraSurfaceSetArea(float x, float y, float w, float h, float angle)
{
    if (!Camera_SystemOn()) return false;
    Camera_SetDefaultViewArea(x, y, w, h, angle);
    return true;
}

bool CameraViewMatrices(int32_t id, float* invViewProj, float* viewProj)
{
    CCamera* camera = g_CameraManager.GetCamera(id);
    if (!camera) return false;
    if (camera->dirty) camera->Rebuild();
    if (invViewProj) memcpy(invViewProj, camera->invViewProjMat, sizeof camera->invViewProjMat);
    if (viewProj) memcpy(viewProj, camera->viewProjMat, sizeof camera->viewProjMat);
    return true;
}

// The running room's size: the view area a perspective camera (or matrix)
// is given, which the room draw culls tiles and instances to.
bool CameraRoomSize(int32_t* width, int32_t* height)
{
    const CRoom* room = g_RunRoom;
    if (!room) return false;
    *width = room->m_width;
    *height = room->m_height;
    return true;
}

// Filled as soon as the camera module is part of the program, so a surface
// target or a window-to-room mapping sees the cameras without a registration
// step (the surface and mapping code sit below the cameras).
const bool s_cameraHooksInstalled = [] {
    g_SurfaceViewHooks.save = CameraSurfaceSave;
    g_SurfaceViewHooks.restore = CameraSurfaceRestore;
    g_SurfaceViewHooks.setArea = CameraSurfaceSetArea;
    g_ViewCameraHooks.systemOn = Camera_SystemOn;
    g_ViewCameraHooks.matrices = CameraViewMatrices;
    GR_SetRoomSizeQuery(CameraRoomSize);
    return true;
}();

}  // namespace
