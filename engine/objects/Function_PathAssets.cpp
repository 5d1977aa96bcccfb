#include "objects/Function_PathAssets.h"

#include <cmath>

#include "core/Assets.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "objects/Path.h"
#include "platform/Console.h"

namespace {

// Checked against the table's count only: an emptied slot is a valid index
// (path_assign fills it; the other built-ins treat it as a missing path).
int32_t PathFn_Arg(RValue* args, int32_t i, bool quiet = false)
{
    return ZBGetRef(args, i, REFTYPE_PATH, Path_GetCount(), nullptr, quiet);
}

void F_PathExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetReal(&result, Path_Exists(PathFn_Arg(args, 0, true)) ? 1 : 0);
}

void F_PathGetName(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_SetString(&result, Path_GetName(PathFn_Arg(args, 0, true)));
}

// Kinds and precisions are read held at the int32 range's ends. A point
// index that no int32 holds (NaN, 2^32 + 1) names no point, neither point 0
// nor point 1.
constexpr int32_t PATHFN_NO_POINT = -1;

int32_t PathFn_PointArg(RValue* args, int32_t i) { return ZBGetIdHeld(args, i, PATHFN_NO_POINT); }

// The getters and edits read their other arguments after the path and find
// it again then: a struct argument converts through its valueOf, script code
// that may delete the path.

// A getter: the value of the path, or the default without one.
#define PATH_GETTER(fn, fallback, expr, ...)                                \
    void fn(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)  \
    {                                                                       \
        const int32_t index = PathFn_Arg(args, 0);                          \
        double value = fallback;                                            \
        if (Path_Data(index)) {                                             \
            __VA_ARGS__;                                                    \
            if (CPath* p = Path_Data(index)) value = expr;                  \
        }                                                                   \
        RValue_SetReal(&result, value);                                     \
    }

PATH_GETTER(F_PathGetLength, -1, p->GetLength())
PATH_GETTER(F_PathGetKind, -1, p->GetKind())
PATH_GETTER(F_PathGetClosed, 0, p->GetClosed() ? 1 : 0)
PATH_GETTER(F_PathGetPrecision, -1, p->GetPrecision())
PATH_GETTER(F_PathGetNumber, -1, p->GetNumPoints())
PATH_GETTER(F_PathGetPointX, -1, p->GetPoint(n).x, const int32_t n = PathFn_PointArg(args, 1))
PATH_GETTER(F_PathGetPointY, -1, p->GetPoint(n).y, const int32_t n = PathFn_PointArg(args, 1))
PATH_GETTER(F_PathGetPointSpeed, -1, p->GetPoint(n).speed, const int32_t n = PathFn_PointArg(args, 1))
PATH_GETTER(F_PathGetX, -1, p->GetXAt(at), const float at = ZBGetFloat(args, 1))
PATH_GETTER(F_PathGetY, -1, p->GetYAt(at), const float at = ZBGetFloat(args, 1))
PATH_GETTER(F_PathGetSpeed, -1, p->GetSpeedAt(at), const float at = ZBGetFloat(args, 1))
#undef PATH_GETTER

// The arguments of a transform of every point: an angle, scale or shift that
// is no finite number turns each point into no number (or an infinity no
// later edit brings back), so the path is kept as it is.
bool PathFn_Finite(const char* name, float a, float b)
{
    if (std::isfinite(a) && std::isfinite(b)) return true;
    ErrorConsole_Output("%s :: %g, %g is not a finite number, the path is kept\n", name, static_cast<double>(a),
                        static_cast<double>(b));
    return false;
}

// A transform the path refused (a point would have been taken past the float
// range) is said on the console.
void PathFn_Done(const char* name, bool done)
{
    if (!done) ErrorConsole_Output("%s :: a point would leave the float range, the path is kept\n", name);
}

// An edit: runs on the path, nothing without one. Its other arguments are
// read one statement after another, in the order the script gives them.
#define PATH_EDIT(fn, action, ...)                                  \
    void fn(RValue&, CInstance*, CInstance*, int32_t, RValue* args) \
    {                                                               \
        const int32_t index = PathFn_Arg(args, 0);                  \
        if (Path_Data(index)) {                                     \
            __VA_ARGS__;                                            \
            if (CPath* p = Path_Data(index)) action;                \
        }                                                           \
    }

PATH_EDIT(F_PathSetKind, p->SetKind(kind), const int32_t kind = ZBGetInt32Held(args, 1))
PATH_EDIT(F_PathSetClosed, p->SetClosed(closed), const bool closed = ZBGetBool(args, 1))
PATH_EDIT(F_PathSetPrecision, p->SetPrecision(precision), const int32_t precision = ZBGetInt32Held(args, 1))
PATH_EDIT(F_PathAddPoint, p->AddPoint(x, y, speed), const auto [x, y, speed] = ZBGetFloats<3>(args, 1))
PATH_EDIT(F_PathInsertPoint, p->InsertPoint(n, x, y, speed), const int32_t n = PathFn_PointArg(args, 1);
          const auto [x, y, speed] = ZBGetFloats<3>(args, 2))
PATH_EDIT(F_PathChangePoint, p->ChangePoint(n, x, y, speed), const int32_t n = PathFn_PointArg(args, 1);
          const auto [x, y, speed] = ZBGetFloats<3>(args, 2))
PATH_EDIT(F_PathDeletePoint, p->DeletePoint(n), const int32_t n = PathFn_PointArg(args, 1))
PATH_EDIT(F_PathClearPoints, p->Clear())
PATH_EDIT(F_PathReverse, p->Reverse())
PATH_EDIT(F_PathMirror, p->Mirror())
PATH_EDIT(F_PathFlip, p->Flip())
PATH_EDIT(F_PathRotate, if (PathFn_Finite("path_rotate", angle, 0)) PathFn_Done("path_rotate", p->Rotate(angle)),
          const float angle = ZBGetFloat(args, 1))
PATH_EDIT(F_PathRescale,
          if (PathFn_Finite("path_rescale", xscale, yscale)) PathFn_Done("path_rescale", p->Rescale(xscale, yscale)),
          const auto [xscale, yscale] = ZBGetFloats<2>(args, 1))
PATH_EDIT(F_PathShift, if (PathFn_Finite("path_shift", dx, dy)) PathFn_Done("path_shift", p->Shift(dx, dy)),
          const auto [dx, dy] = ZBGetFloats<2>(args, 1))
#undef PATH_EDIT

void F_PathAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_SetReal(&result, Path_Add()); }

void F_PathDuplicate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t path = PathFn_Arg(args, 0);
    RValue_SetReal(&result, 0);
    if (!Path_Exists(path)) {
        Error_Report("Trying to duplicate non-existing path.");
        return;
    }
    RValue_SetReal(&result, Path_Duplicate(path));
}

void F_PathAssign(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t destination = PathFn_Arg(args, 0), source = PathFn_Arg(args, 1);
    if (!Path_Assign(destination, source)) Error_Report("Error assigning a path.");
}

void F_PathAppend(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // Both found once both are read (the second's conversion may delete the first).
    const int32_t to = PathFn_Arg(args, 0), from = PathFn_Arg(args, 1);
    CPath* destination = Path_Data(to);
    CPath* source = Path_Data(from);
    if (destination == nullptr) Error_Report("Appending to non-existing path.");
    else if (source == nullptr) Error_Report("Appending a non-existing path.");
    else destination->Append(source);
}

void F_PathDelete(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Asset_DeleteBuiltin(result, PathFn_Arg(args, 0), ASSET_PATH, Path_Exists, Path_Delete,
                        "Trying to delete non-existing path.");
}

const BuiltinFunctionRow kPathAssetFunctions[] = {
    {"path_exists", F_PathExists, 1},
    {"path_get_name", F_PathGetName, 1},
    {"path_get_length", F_PathGetLength, 1},
    {"path_get_kind", F_PathGetKind, 1},
    {"path_get_closed", F_PathGetClosed, 1},
    {"path_get_precision", F_PathGetPrecision, 1},
    {"path_get_number", F_PathGetNumber, 1},
    {"path_get_point_x", F_PathGetPointX, 2},
    {"path_get_point_y", F_PathGetPointY, 2},
    {"path_get_point_speed", F_PathGetPointSpeed, 2},
    {"path_get_x", F_PathGetX, 2},
    {"path_get_y", F_PathGetY, 2},
    {"path_get_speed", F_PathGetSpeed, 2},
    {"path_set_kind", F_PathSetKind, 2},
    {"path_set_closed", F_PathSetClosed, 2},
    {"path_set_precision", F_PathSetPrecision, 2},
    {"path_add", F_PathAdd, 0},
    {"path_duplicate", F_PathDuplicate, 1},
    {"path_assign", F_PathAssign, 2},
    {"path_append", F_PathAppend, 2},
    {"path_delete", F_PathDelete, 1},
    {"path_add_point", F_PathAddPoint, 4},
    {"path_insert_point", F_PathInsertPoint, 5},
    {"path_change_point", F_PathChangePoint, 5},
    {"path_delete_point", F_PathDeletePoint, 2},
    {"path_clear_points", F_PathClearPoints, 1},
    {"path_reverse", F_PathReverse, 1},
    {"path_mirror", F_PathMirror, 1},
    {"path_flip", F_PathFlip, 1},
    {"path_rotate", F_PathRotate, 2},
    {"path_rescale", F_PathRescale, 3},
    {"path_shift", F_PathShift, 3},
};

}  // namespace

void PathAssets_RegisterBuiltins() { Function_Attach(kPathAssetFunctions); }
