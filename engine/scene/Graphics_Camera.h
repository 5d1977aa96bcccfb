// Cameras: the transform through which the room is seen (a rectangle of the
// room, its angle and the matrices built from it), an optional follow target
// with border and speed, and three scripts run when a camera begins drawing,
// ends drawing and updates. The one camera manager keeps every camera in a
// slot array whose index is the camera's id, the active camera, the default
// and fallback cameras and the cameras of the running room's views.
#pragma once

#include <cstdint>
#include <set>

#include "core/RValue.h"

class CInstance;
class IBuffer;
class Camera_GCProxy;
class CRoom;

// A followed instance: for 0..99999 the first usable instance of that object
// (children included), else the instance of that id; null when none.
CInstance* View_FindFollowTarget(int32_t target);

// A number (a script index), a script reference or a method; anything else is
// reported as "<name> :: invalid script reference".
void Value_CheckScriptRef(const RValue* value, const char* name);

class CCamera {
public:
    CCamera();
    ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    void SetViewMatrix(const float* m);
    void SetProjMatrix(const float* m);
    void BuildOrthoView(float cx, float cy);
    void BuildPerspectiveView(float cx, float cy);
    // Around the rectangle's centre, keeping the projection kind the
    // projection matrix shows.
    void Rebuild();
    // Rebuilt when dirty; then the view area follows the matrices and the
    // device gets them (the projection flipped vertically on the way).
    void ApplyMatrices();
    void Apply() { ApplyMatrices(); }
    // The per-step follow (or the update script).
    void Update();
    // destroyed, when given, is set when the script destroyed this camera;
    // the caller must then leave the camera alone.
    bool RunBeginScript(bool* destroyed = nullptr) { return RunScript(beginScript, destroyed); }
    bool RunEndScript(bool* destroyed = nullptr) { return RunScript(endScript, destroyed); }
    bool RunUpdateScript(bool* destroyed = nullptr) { return RunScript(updateScript, destroyed); }
    // False when the value names no script; else runs it with the manager's
    // script context and the event object set to this camera's id.
    bool RunScript(const RValue& value, bool* destroyed = nullptr);
    void SetBeginScript(const RValue* value) { SetScript(&beginScript, value, "camera_set_begin_script"); }
    void SetEndScript(const RValue* value) { SetScript(&endScript, value, "camera_set_end_script"); }
    void SetUpdateScript(const RValue* value) { SetScript(&updateScript, value, "camera_set_update_script"); }
    void CopyFrom(const CCamera& other);
    void UpdateIs2D();
    // The save record (typed buffer values). Its dirty word also keeps the
    // room-copy, persistent and built-room-copy flags and whether the camera
    // is the manager's fallback (isFallback); a save without them reads as
    // none set.
    void Serialise(IBuffer* buffer, bool isFallback = false) const;
    bool Deserialise(IBuffer* buffer, bool* isFallback = nullptr);
    // Forgets the collector proxy (the camera is going).
    void DetachProxy();

    Camera_GCProxy* proxy = nullptr;
    float projMat[16], viewMat[16], viewProjMat[16];
    float invProjMat[16], invViewMat[16], invViewProjMat[16];
    float viewX = 0, viewY = 0, viewWidth = 0, viewHeight = 0;
    float speedX = 0, speedY = 0, borderX = 0, borderY = 0;
    float angle = 0;
    int32_t target = -1;
    int32_t id = -1;
    RValue beginScript, endScript, updateScript;
    bool is2D = true;
    bool dirty = false;
    bool roomCopy = false;
    bool persistent = false;
    // Made for a view of a room built at run time from another (room_assign,
    // room_duplicate): that room's own, gone when room_assign replaces it.
    // Saved with roomCopy.
    bool builtRoomCopy = false;

private:
    void SetScript(RValue* slot, const RValue* value, const char* name);
    // Set by the destructor while a script of this camera runs.
    bool* m_destroyedFlag = nullptr;
};

class CCameraManager {
public:
    CCameraManager();
    ~CCameraManager();
    CCameraManager(const CCameraManager&) = delete;
    CCameraManager& operator=(const CCameraManager&) = delete;

    CCamera* CreateCamera();
    void AddCamera(CCamera* camera, int32_t index);
    int32_t FindIndex(int32_t id);
    CCamera* GetCamera(int32_t id);
    void DestroyCamera(int32_t id);
    void SetActiveCamera(int32_t id);
    CCamera* GetActiveCamera() const { return active; }
    CCamera* GetFallbackCamera();
    CCamera* CopyCamera(int32_t id);
    // A camera from a room definition's view (x, y, width, height, speeds,
    // borders, follow object), built around its centre.
    CCamera* CreateFromView(float x, float y, float width, float height, int32_t hspeed, int32_t vspeed, int32_t hborder,
                            int32_t vborder, int32_t object);
    void RebindViewCameras();
    void StartRoom();
    void EndRoom();
    void Clear();
    void Serialise(IBuffer* buffer) const;
    bool Deserialise(IBuffer* buffer);

    CCamera* active = nullptr;
    CInstance* scriptContext = nullptr;
    CCamera** slots = nullptr;
    CCamera* viewCameras[9] = {};
    int32_t slotCount = 0;
    int32_t searchStart = 0;
    int32_t cachedIndex = -1;
    CCamera* fallback = nullptr;

private:
    void FreeCamera(int32_t slot);
    // The first empty slot from searchStart, the array doubled when there is none.
    int32_t FreeSlot();
    // Fills or empties a slot, keeping emptySlots in step.
    void SetSlot(int32_t slot, CCamera* camera);
    void Grow(int32_t count);
    // The empty slots, so that finding one does not walk every camera (many
    // cameras made one after another would cost the square of their count).
    std::set<int32_t> emptySlots;
};

extern CCameraManager g_CameraManager;
// The default camera's id (-1 none): the first camera of a load.
extern int32_t g_DefaultCameraId;
// Game steps since the game started (the camera cache's stamp and the
// cursor's frame): each step counts itself after its draw, drawn or not.
extern int32_t g_DrawStepCounter;

// Whether views are drawn through cameras (version-2 data).
bool Camera_SystemOn();
// Data loading: before the rooms, the manager is cleared and the default
// camera made; after the room list the definition cameras' slots are fixed.
void Camera_BeginRoomLoading();
void Camera_EndRoomLoading();
// Room start and end: view cameras copied from the definition's cameras, and
// the room's copies released when it ends.
// definition: the room's definition when the room is made afresh (its
// views' cameras are copied), null when a persistent room is entered again.
void Camera_RoomStart(CRoom* room, const CRoom* definition);
void Camera_RoomEnd(CRoom* room);
// A run-time room that goes for good (ended, or a persistent room at the
// game's end) takes its copies with it: a persistent room kept them while it
// waited.
void Camera_RoomRelease(CRoom* room);
// Makes the default camera and remembers its id.
void Camera_CreateDefault();
// The projection as the device gets it: times diag(1, -1, 1, 1), so clip y
// is mirrored for targets whose rows run from the top.
void Camera_FlippedProjection(float* out, const float* projection);
// Points a camera at a room rectangle (orthographic cameras through a cache
// of recent rectangles) and applies it; nothing without a camera.
void Camera_SetViewArea(float x, float y, float w, float h, float angle, CCamera* camera);
// The same on the default camera (else the fallback), which becomes active;
// returns the camera that was active before.
CCamera* Camera_SetDefaultViewArea(float x, float y, float w, float h, float angle);
