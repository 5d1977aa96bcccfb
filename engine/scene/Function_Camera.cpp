// The camera and view built-ins: cameras addressed by id, and the eight views
// of the running room through their built-in variables.
#include "scene/Function_Camera.h"

#include <cstring>

#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/Variable_BuiltIn.h"
#include "scene/Graphics_Camera.h"

namespace {

// The camera of argument i; the result is -1 first (the family's convention).
// The setters find it again once their other arguments are read: a struct
// argument converts through its valueOf, script code that may destroy the
// camera.
CCamera* CameraOf(RValue& result, int32_t id)
{
    RValue_SetReal(&result, -1);
    return g_CameraManager.GetCamera(id);
}
// A camera or target id argument: a number no int32 holds names none (read
// wrapped, 2^32 + n would name camera n and NaN the default camera 0).
int32_t CameraIdArg(RValue* args, int32_t i) { return ZBGetIdHeld(args, i, -1); }
// The id converts before the lookup, so the pointer is fresh on return. It holds only until
// another argument is converted; functions that read more numbers keep the id instead and look the
// camera up again. On null the result is already -1, so callers just return.
CCamera* CameraArg(RValue& result, RValue* args, int32_t i) { return CameraOf(result, CameraIdArg(args, i)); }

// Demands an exact count and reports a mismatch under the running built-in's name, or under
// "camera" when none is current. It does not touch the result: a caller that has not written -1
// yet must do so on the false path.
bool CameraCount(int32_t argc, int32_t expected)
{
    if (argc == expected) return true;
    Error_Report("%s() - wrong number of arguments", g_CurrentBuiltin ? g_CurrentBuiltin->name : "camera");
    return false;
}

// Unlike most of the family it words its own error for a wrong count. The -1 written first is what
// a call with arguments returns; no camera is made in that case.
void F_CameraCreate(RValue& result, CInstance*, CInstance*, int32_t argc, RValue*)
{
    RValue_SetReal(&result, -1);
    if (argc != 0) {
        Error_Report("camera_create() - doesn't take any arguments");
        return;
    }
    RValue_SetReal(&result, g_CameraManager.CreateCamera()->id);
}

// Takes four to ten arguments, so it checks the minimum itself and its table row carries -1
// instead of a count. With fewer than four, -1 is returned and no camera exists.
void F_CameraCreateView(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_SetReal(&result, -1);
    if (argc < 4) {
        Error_Report("camera_create_view() - must have at least 4 arguments");
        return;
    }
    // Every argument is read before the camera is made: their conversion runs
    // script code, which may destroy cameras.
    const auto [x, y, width, height] = ZBGetFloats<4>(args, 0);
    // The rest are optional by position, so a later one can only be given with all before it. A
    // call with 7 arguments sets angle, target and speedX, while speedY stays -1 and both borders
    // 0.
    const float angle = argc > 4 ? ZBGetFloat(args, 4) : 0.0f;
    const int32_t target = argc > 5 ? CameraIdArg(args, 5) : -1;
    const float speedX = argc > 6 ? ZBGetFloat(args, 6) : -1.0f;
    const float speedY = argc > 7 ? ZBGetFloat(args, 7) : -1.0f;
    const float borderX = argc > 8 ? ZBGetFloat(args, 8) : 0.0f;
    const float borderY = argc > 9 ? ZBGetFloat(args, 9) : 0.0f;
    CCamera* c = g_CameraManager.CreateCamera();
    c->viewX = x;
    c->viewY = y;
    c->viewWidth = width;
    c->viewHeight = height;
    c->angle = angle;
    c->target = target;
    c->speedX = speedX;
    c->speedY = speedY;
    c->borderX = borderX;
    c->borderY = borderY;
    // The fields above were assigned directly and nothing here raises dirty, so the matrices are
    // built from them now, before the script gets the id.
    c->Rebuild();
    RValue_SetReal(&result, c->id);
}

// The result is -1 on every path, after a successful destroy too, so it does not tell a script
// whether the id named a camera.
void F_CameraDestroy(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!CameraCount(argc, 1)) return RValue_SetReal(&result, -1);
    CCamera* c = CameraArg(result, args, 0);
    if (!c) return;
    // Done while c still exists to compare with. F_CameraGetActive reads the id through the active
    // pointer, so that pointer must not outlive the camera; after this it answers -1 until another
    // becomes active.
    if (g_CameraManager.GetActiveCamera() == c) g_CameraManager.active = nullptr;
    g_CameraManager.DestroyCamera(c->id);
}

void F_CameraApply(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!CameraCount(argc, 1)) return RValue_SetReal(&result, -1);
    if (CCamera* c = CameraArg(result, args, 0)) c->Apply();
}

// Copies position, size, speed, border, angle and both matrices. The destination keeps its own
// target and its update, begin and end scripts. The result stays -1 on success as well as on
// error.
void F_CameraCopyTransforms(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_SetReal(&result, -1);
    if (!CameraCount(argc, 2)) return;
    // Both found once both are read (the second's conversion may destroy the first).
    const int32_t to = CameraIdArg(args, 0), from = CameraIdArg(args, 1);
    CCamera* dst = g_CameraManager.GetCamera(to);
    CCamera* src = g_CameraManager.GetCamera(from);
    // The destination is checked first, so when neither camera exists only this message appears.
    // Every check comes before the first write, which leaves both cameras unchanged on an error.
    if (!dst) return Error_Report("camera_copy_transforms() - camera to copy to doesn't exist");
    if (!src) return Error_Report("camera_copy_transforms() - camera to copy from doesn't exist");
    if (dst == src) return Error_Report("camera_copy_transforms() - source and destination cameras are the same");
    // Both built first when a change is pending: the source's matrices are then
    // the ones it is seen with, and the destination's pending change cannot
    // later rebuild over the matrices copied now.
    if (src->dirty) src->Rebuild();
    if (dst->dirty) dst->Rebuild();
    dst->viewX = src->viewX;
    dst->viewY = src->viewY;
    dst->viewWidth = src->viewWidth;
    dst->viewHeight = src->viewHeight;
    dst->speedX = src->speedX;
    dst->speedY = src->speedY;
    dst->borderX = src->borderX;
    dst->borderY = src->borderY;
    dst->angle = src->angle;
    // The matrices are copied as well as the fields because they can have been set on their own,
    // through camera_set_view_mat or camera_set_proj_mat, and then need not match what a rebuild
    // from the fields would give.
    dst->SetViewMatrix(src->viewMat);
    dst->SetProjMatrix(src->projMat);
}

void F_CameraGetActive(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    // No active camera is a normal state, for instance after the active one was destroyed, and
    // gives -1.
    const CCamera* c = g_CameraManager.GetActiveCamera();
    RValue_SetReal(&result, c ? c->id : -1);
}

void F_CameraGetDefault(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    // The default is kept as an id, not a pointer, and F_CameraDestroy does not reset it. The
    // lookup makes an id whose camera is gone read as -1.
    RValue_SetReal(&result, g_CameraManager.GetCamera(g_DefaultCameraId) ? g_DefaultCameraId : -1);
}

void F_CameraSetDefault(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t id = CameraIdArg(args, 0);
    // An id that names no camera leaves the previous default in place. Nothing is reported, and
    // the result is not written either.
    if (g_CameraManager.GetCamera(id)) g_DefaultCameraId = id;
}

// camera_set_view_mat / camera_set_proj_mat: 16 elements, row-major.
void CameraSetMatrix(RValue& result, int32_t argc, RValue* args, bool projection)
{
    RValue_SetReal(&result, -1);
    if (!CameraCount(argc, 2)) return;
    const int32_t id = CameraIdArg(args, 0);
    // An unknown camera ends the call here with -1, before the array is looked at, so a bad array
    // is reported only for a camera that exists.
    if (!CameraOf(result, id)) return;
    const char* name = projection ? "camera_set_proj_mat" : "camera_set_view_mat";
    // pRefArray is meaningful only when the value's kind is an array, so the kind is tested before
    // the field is read. Any other kind ends in the "array invalid" report.
    RefArray* a = KindOf(&args[1]) == VALUE_ARRAY ? args[1].pRefArray : nullptr;
    if (!a) return Error_Report("%s() - array invalid (has it been created properly?)", name);
    if (Array_Length(a) != 16) return Error_Report("%s() - must be 16 entries in array", name);
    // The elements are held while they convert (a struct's valueOf may resize
    // the array), and the camera is found again after.
    const ArgumentCopies held(16, a->items);
    float m[16] = {};
    for (int32_t i = 0; i < held.count; ++i) m[i] = ZBGetFloat(held.values, i);
    CCamera* c = g_CameraManager.GetCamera(id);
    if (!c) return;
    // A pending change is built before the new matrix goes in, or the next rebuild would replace
    // it. After camera_set_view_pos, which raises dirty, camera_set_view_mat first builds the
    // moved view, then stores the given matrix over it, and the later getter finds dirty down.
    if (c->dirty) c->Rebuild();
    if (projection) c->SetProjMatrix(m);
    else c->SetViewMatrix(m);
}

void F_CameraSetViewMat(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) { CameraSetMatrix(r, argc, args, false); }
void F_CameraSetProjMat(RValue& r, CInstance*, CInstance*, int32_t argc, RValue* args) { CameraSetMatrix(r, argc, args, true); }

// The script value is handed on as it stands, without a numeric conversion. No script code can
// therefore run between the lookup and the setter, and one lookup is enough here, unlike in the
// setters that read numbers.
#define CAMERA_SCRIPT_SETTER(NAME, SETTER)                                          \
    void NAME(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)   \
    {                                                                               \
        if (!CameraCount(argc, 2)) return RValue_SetReal(&result, -1);              \
        if (CCamera* c = CameraArg(result, args, 0)) c->SETTER(&args[1]);          \
    }
CAMERA_SCRIPT_SETTER(F_CameraSetUpdateScript, SetUpdateScript)
CAMERA_SCRIPT_SETTER(F_CameraSetBeginScript, SetBeginScript)
CAMERA_SCRIPT_SETTER(F_CameraSetEndScript, SetEndScript)
#undef CAMERA_SCRIPT_SETTER

// A pair of float fields set together; dirty raised when the pair moves the view.
#define CAMERA_PAIR_SETTER(NAME, A, B, DIRTY)                                       \
    void NAME(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)   \
    {                                                                               \
        if (!CameraCount(argc, 3)) return RValue_SetReal(&result, -1);              \
        const int32_t id = CameraIdArg(args, 0);                                    \
        if (!CameraOf(result, id)) return;                                          \
        const auto [a, b] = ZBGetFloats<2>(args, 1);                                \
        CCamera* c = g_CameraManager.GetCamera(id);                                 \
        if (!c) return;                                                             \
        c->A = a;                                                                   \
        c->B = b;                                                                   \
        if (DIRTY) c->dirty = true;                                                 \
    }
CAMERA_PAIR_SETTER(F_CameraSetViewPos, viewX, viewY, true)
CAMERA_PAIR_SETTER(F_CameraSetViewSize, viewWidth, viewHeight, true)
CAMERA_PAIR_SETTER(F_CameraSetViewSpeed, speedX, speedY, false)
CAMERA_PAIR_SETTER(F_CameraSetViewBorder, borderX, borderY, false)
#undef CAMERA_PAIR_SETTER

void F_CameraSetViewAngle(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!CameraCount(argc, 2)) return RValue_SetReal(&result, -1);
    const int32_t id = CameraIdArg(args, 0);
    // This lookup only decides whether to go on; its pointer is dropped because converting the
    // angle may destroy the camera. For an unknown id the angle is not converted at all.
    if (!CameraOf(result, id)) return;
    const float angle = ZBGetFloat(args, 1);
    CCamera* c = g_CameraManager.GetCamera(id);
    if (!c) return;
    c->angle = angle;
    // Only marks the matrices as stale. Several changes in a row then share one rebuild, made when
    // something such as F_CameraGetViewMat needs the matrices.
    c->dirty = true;
}

void F_CameraSetViewTarget(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!CameraCount(argc, 2)) return RValue_SetReal(&result, -1);
    const int32_t id = CameraIdArg(args, 0);
    if (!CameraOf(result, id)) return;
    // A number that fits no int32 becomes -1 here, the same value a camera made without a target
    // gets. The matrices are not marked stale, since this changes no field of the view itself.
    const int32_t target = CameraIdArg(args, 1);
    if (CCamera* c = g_CameraManager.GetCamera(id)) c->target = target;
}

void CameraReturnMatrix(RValue& result, const float* m)
{
    // The result still holds the -1 from the camera lookup, so it is released before an array is
    // built in its place. The array is a new one: a script that edits it does not change the
    // camera, and has to pass it back through a setter.
    RValue_Release(&result);
    RefArray* a = RValue_InitArray(&result);
    Array_Resize(a, 16);
    for (int32_t i = 0; i < 16; ++i) RValue_SetReal(Array_ItemPtr(a, i), m[i]);
}

void F_CameraGetViewMat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!CameraCount(argc, 1)) return RValue_SetReal(&result, -1);
    CCamera* c = CameraArg(result, args, 0);
    if (!c) return;
    // Position, size and angle setters only raise dirty, so without this a script that moves the
    // camera and reads the matrix at once would get the one from before the move.
    if (c->dirty) c->Rebuild();
    CameraReturnMatrix(result, c->viewMat);
}

void F_CameraGetProjMat(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!CameraCount(argc, 1)) return RValue_SetReal(&result, -1);
    CCamera* c = CameraArg(result, args, 0);
    if (!c) return;
    if (c->dirty) c->Rebuild();
    // Scripts get the flipped form of the projection, not the stored one. It is worked out in a
    // local buffer, which leaves the camera's own matrix as it was.
    float flipped[16];
    Camera_FlippedProjection(flipped, c->projMat);
    CameraReturnMatrix(result, flipped);
}

// The value is copied out of the camera, so the result is released first to drop the -1 put there
// by the lookup. The camera keeps its own value.
#define CAMERA_SCRIPT_GETTER(NAME, FIELD)                                           \
    void NAME(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)   \
    {                                                                               \
        if (!CameraCount(argc, 1)) return RValue_SetReal(&result, -1);              \
        CCamera* c = CameraArg(result, args, 0);                                    \
        if (!c) return;                                                             \
        RValue_Release(&result);                                                    \
        RValue_CopyConstruct(&result, &c->FIELD);                                   \
    }
CAMERA_SCRIPT_GETTER(F_CameraGetUpdateScript, updateScript)
CAMERA_SCRIPT_GETTER(F_CameraGetBeginScript, beginScript)
CAMERA_SCRIPT_GETTER(F_CameraGetEndScript, endScript)
#undef CAMERA_SCRIPT_GETTER

#define CAMERA_FLOAT_GETTER(NAME, FIELD)                                            \
    void NAME(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)   \
    {                                                                               \
        if (!CameraCount(argc, 1)) return RValue_SetReal(&result, -1);              \
        if (CCamera* c = CameraArg(result, args, 0)) RValue_SetReal(&result, double(c->FIELD)); \
    }
CAMERA_FLOAT_GETTER(F_CameraGetViewX, viewX)
CAMERA_FLOAT_GETTER(F_CameraGetViewY, viewY)
CAMERA_FLOAT_GETTER(F_CameraGetViewWidth, viewWidth)
CAMERA_FLOAT_GETTER(F_CameraGetViewHeight, viewHeight)
CAMERA_FLOAT_GETTER(F_CameraGetViewSpeedX, speedX)
CAMERA_FLOAT_GETTER(F_CameraGetViewSpeedY, speedY)
CAMERA_FLOAT_GETTER(F_CameraGetViewBorderX, borderX)
CAMERA_FLOAT_GETTER(F_CameraGetViewBorderY, borderY)
CAMERA_FLOAT_GETTER(F_CameraGetViewAngle, angle)
#undef CAMERA_FLOAT_GETTER

void F_CameraGetViewTarget(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (!CameraCount(argc, 1)) return RValue_SetReal(&result, -1);
    CCamera* c = CameraArg(result, args, 0);
    if (!c) return;
    // A negative target, such as the -1 of a camera without one, comes back as a plain number.
    // Anything from 0 up comes back as an instance reference, even if it was set as a number: a
    // target set as 5 is returned as a reference to 5.
    if (c->target < 0) RValue_SetReal(&result, c->target);
    else RValue_InitRef(&result, REFTYPE_INSTANCE, c->target);
}

// The views go through their built-in variables, indexed by view number.
int32_t ViewVariable(const char* name)
{
    const int32_t id = Variable_BuiltIn_Find(name);
    return id;
}

void ViewGet(RValue& result, CInstance* self, RValue* args, const char* name)
{
    // The result is made undefined before the variable is read, so that is what a script sees if
    // the read writes nothing. Argument 0, the view number, becomes the variable's array index.
    RValue_Release(&result);
    RValue_InitUndefined(&result);
    Variable_GetBuiltIn(self, ViewVariable(name), ZBGetInt32(args, 0), &result);
}

void ViewSet(CInstance* self, RValue* args, const char* name)
{
    // The view number is converted before the value. The value is always passed on as a real, so
    // view_set_visible(0, true) writes 1 to view_visible[0], by way of the built-in variable and
    // not by touching the view here.
    const int32_t view = ZBGetInt32(args, 0);
    RValue value;
    RValue_InitReal(&value, ZBGetReal(args, 1));
    Variable_SetBuiltIn(self, ViewVariable(name), view, &value);
}

// SUFFIX is pasted into both function names, which the rows of kCameraRows must match, so a new
// view property needs one line below and two rows there. These functions do not look at argc; the
// counts 1 and 2 stand only in the table.
#define VIEW_ACCESSORS(SUFFIX, VARIABLE)                                                                  \
    void F_ViewGet_##SUFFIX(RValue& r, CInstance* self, CInstance*, int32_t, RValue* args) { ViewGet(r, self, args, VARIABLE); } \
    void F_ViewSet_##SUFFIX(RValue&, CInstance* self, CInstance*, int32_t, RValue* args) { ViewSet(self, args, VARIABLE); }
VIEW_ACCESSORS(camera, "view_camera")
VIEW_ACCESSORS(visible, "view_visible")
VIEW_ACCESSORS(xport, "view_xport")
VIEW_ACCESSORS(yport, "view_yport")
VIEW_ACCESSORS(wport, "view_wport")
VIEW_ACCESSORS(hport, "view_hport")
VIEW_ACCESSORS(surface_id, "view_surface_id")
#undef VIEW_ACCESSORS

const BuiltinFunctionRow kCameraRows[] = {
    {"camera_create", F_CameraCreate, 0},
    {"camera_create_view", F_CameraCreateView, -1},
    {"camera_destroy", F_CameraDestroy, 1},
    {"camera_apply", F_CameraApply, 1},
    {"camera_copy_transforms", F_CameraCopyTransforms, 2},
    {"camera_get_active", F_CameraGetActive, 0},
    {"camera_get_default", F_CameraGetDefault, 0},
    {"camera_set_default", F_CameraSetDefault, 1},
    {"camera_set_view_mat", F_CameraSetViewMat, 2},
    {"camera_set_proj_mat", F_CameraSetProjMat, 2},
    {"camera_set_update_script", F_CameraSetUpdateScript, 2},
    {"camera_set_begin_script", F_CameraSetBeginScript, 2},
    {"camera_set_end_script", F_CameraSetEndScript, 2},
    {"camera_set_view_pos", F_CameraSetViewPos, 3},
    {"camera_set_view_size", F_CameraSetViewSize, 3},
    {"camera_set_view_speed", F_CameraSetViewSpeed, 3},
    {"camera_set_view_border", F_CameraSetViewBorder, 3},
    {"camera_set_view_angle", F_CameraSetViewAngle, 2},
    {"camera_set_view_target", F_CameraSetViewTarget, 2},
    {"camera_get_view_mat", F_CameraGetViewMat, 1},
    {"camera_get_proj_mat", F_CameraGetProjMat, 1},
    {"camera_get_update_script", F_CameraGetUpdateScript, 1},
    {"camera_get_begin_script", F_CameraGetBeginScript, 1},
    {"camera_get_end_script", F_CameraGetEndScript, 1},
    {"camera_get_view_x", F_CameraGetViewX, 1},
    {"camera_get_view_y", F_CameraGetViewY, 1},
    {"camera_get_view_width", F_CameraGetViewWidth, 1},
    {"camera_get_view_height", F_CameraGetViewHeight, 1},
    {"camera_get_view_speed_x", F_CameraGetViewSpeedX, 1},
    {"camera_get_view_speed_y", F_CameraGetViewSpeedY, 1},
    {"camera_get_view_border_x", F_CameraGetViewBorderX, 1},
    {"camera_get_view_border_y", F_CameraGetViewBorderY, 1},
    {"camera_get_view_angle", F_CameraGetViewAngle, 1},
    {"camera_get_view_target", F_CameraGetViewTarget, 1},
    {"view_get_camera", F_ViewGet_camera, 1},
    {"view_get_visible", F_ViewGet_visible, 1},
    {"view_get_xport", F_ViewGet_xport, 1},
    {"view_get_yport", F_ViewGet_yport, 1},
    {"view_get_wport", F_ViewGet_wport, 1},
    {"view_get_hport", F_ViewGet_hport, 1},
    {"view_get_surface_id", F_ViewGet_surface_id, 1},
    {"view_set_camera", F_ViewSet_camera, 2},
    {"view_set_visible", F_ViewSet_visible, 2},
    {"view_set_xport", F_ViewSet_xport, 2},
    {"view_set_yport", F_ViewSet_yport, 2},
    {"view_set_wport", F_ViewSet_wport, 2},
    {"view_set_hport", F_ViewSet_hport, 2},
    {"view_set_surface_id", F_ViewSet_surface_id, 2},
};

}  // namespace

// Everything above has internal linkage, so a built-in is reached only through its row in
// kCameraRows: one written without a row is never attached.
void Camera_RegisterBuiltins() { Function_Attach(kCameraRows); }
