// The motion-planning built-ins (mp_*): the planners of the calling instance
// and the motion-planning grids.
#include <array>

#include "core/Code_Function.h"
#include "core/RValue.h"
#include "objects/Game_Builtins.h"
#include "objects/Instance.h"
#include "objects/Instance_Iterator.h"
#include "objects/MotionPlanning.h"
#include "objects/Path.h"
#include "core/Error.h"

namespace {

// Ids, paths, targets and cells that no int32 holds (NaN, an infinity, 2^32
// plus a grid's id) name none: read as numbers, NaN named grid, path, object
// and cell 0 (mp_grid_destroy took grid 0, a planner wrote its route over
// path 0). Coordinates are read held at the int32 range's ends.
int32_t IdArg(RValue* a, int32_t i) { return ZBGetIdHeld(a, i, -1); }
int32_t TargetArg(RValue* a, int32_t i) { return ZBGetIdHeld(a, i, TARGET_NOONE); }

void SetBool(RValue& result, bool b)
{
    RValue_Release(&result);
    RValue_InitReal(&result, b ? 1.0 : 0.0);
}

// With errors suppressed (a debugger watch) the report returns: a missing
// self is then no instance either, never one read through.
bool Instance(CInstance* self)
{
    Builtin_RequireInstance(self);
    return ZBObject_IsInstance(self);
}

// The _object forms plan round every instance of their target. Given `all`
// they test against every instance, as the plain forms do with checkall:
// the planners take all for the plain forms, which without checkall test
// against solid instances only.
bool AllInstances(int32_t target) { return target == TARGET_ALL; }

void F_LinearStep(RValue& r, CInstance* self, CInstance*, int32_t, RValue* a)
{
    if (!Instance(self)) return;
    const auto [xgoal, ygoal, step] = ZBGetFloats<3>(a, 0);
    const bool checkall = ZBGetBool(a, 3);
    SetBool(r, MotionPlan_LinearStep(self, xgoal, ygoal, step, TARGET_ALL, checkall));
}

void F_LinearStepObject(RValue& r, CInstance* self, CInstance*, int32_t, RValue* a)
{
    if (!Instance(self)) return;
    const auto [xgoal, ygoal, step] = ZBGetFloats<3>(a, 0);
    const int32_t target = TargetArg(a, 3);
    SetBool(r, MotionPlan_LinearStep(self, xgoal, ygoal, step, target, AllInstances(target)));
}

void F_LinearPath(RValue& r, CInstance* self, CInstance*, int32_t, RValue* a)
{
    if (!Instance(self)) return;
    const int32_t path = IdArg(a, 0);
    if (!Path_Exists(path)) {
        Error_Report("Trying to assign to a non-existing path.");
        return;
    }
    const auto [xgoal, ygoal, step] = ZBGetFloats<3>(a, 1);
    const bool checkall = ZBGetBool(a, 4);
    SetBool(r, MotionPlan_LinearPath(self, path, xgoal, ygoal, step, TARGET_ALL, checkall));
}

void F_LinearPathObject(RValue& r, CInstance* self, CInstance*, int32_t, RValue* a)
{
    if (!Instance(self)) return;
    const int32_t path = IdArg(a, 0);
    if (!Path_Exists(path)) {
        Error_Report("Trying to assign to a non-existing path.");
        return;
    }
    const auto [xgoal, ygoal, step] = ZBGetFloats<3>(a, 1);
    const int32_t target = TargetArg(a, 4);
    SetBool(r, MotionPlan_LinearPath(self, path, xgoal, ygoal, step, target, AllInstances(target)));
}

void F_PotentialSettings(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    const auto [maxrot, rotstep, ahead] = ZBGetFloats<3>(a, 0);
    const bool onspot = ZBGetBool(a, 3);
    MotionPlan_SetPotentialSettings(maxrot, rotstep, ahead, onspot);
}

void F_PotentialStep(RValue& r, CInstance* self, CInstance*, int32_t, RValue* a)
{
    if (!Instance(self)) return;
    const auto [xgoal, ygoal, step] = ZBGetFloats<3>(a, 0);
    const bool checkall = ZBGetBool(a, 3);
    SetBool(r, MotionPlan_PotentialStep(self, xgoal, ygoal, step, TARGET_ALL, checkall));
}

void F_PotentialStepObject(RValue& r, CInstance* self, CInstance*, int32_t, RValue* a)
{
    if (!Instance(self)) return;
    const auto [xgoal, ygoal, step] = ZBGetFloats<3>(a, 0);
    const int32_t target = TargetArg(a, 3);
    SetBool(r, MotionPlan_PotentialStep(self, xgoal, ygoal, step, target, AllInstances(target)));
}

void F_PotentialPath(RValue& r, CInstance* self, CInstance*, int32_t, RValue* a)
{
    if (!Instance(self)) return;
    const int32_t path = IdArg(a, 0);
    if (!Path_Exists(path)) {
        Error_Report("Trying to assign to a non-existing path.");
        return;
    }
    const auto [xgoal, ygoal, step, factor] = ZBGetFloats<4>(a, 1);
    const bool checkall = ZBGetBool(a, 5);
    SetBool(r, MotionPlan_PotentialPath(self, path, xgoal, ygoal, step, factor, TARGET_ALL, checkall));
}

void F_PotentialPathObject(RValue& r, CInstance* self, CInstance*, int32_t, RValue* a)
{
    if (!Instance(self)) return;
    const int32_t path = IdArg(a, 0);
    if (!Path_Exists(path)) {
        Error_Report("Trying to assign to a non-existing path.");
        return;
    }
    const auto [xgoal, ygoal, step, factor] = ZBGetFloats<4>(a, 1);
    const int32_t target = TargetArg(a, 5);
    SetBool(r, MotionPlan_PotentialPath(self, path, xgoal, ygoal, step, factor, target, AllInstances(target)));
}

void F_GridCreate(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    const auto [left, top, columns, rows, cellWidth, cellHeight] = ZBGetInt32sHeld<6>(a, 0);
    RValue_Release(&r);
    RValue_InitReal(&r, MotionGrid_Create(left, top, columns, rows, cellWidth, cellHeight));
}

void F_GridDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { MotionGrid_Destroy(IdArg(a, 0)); }

void F_GridClearAll(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    if (CGrid* g = MotionGrid_Get(IdArg(a, 0))) g->ClearAll();
}

// The grid built-ins find their grid once every argument is read: a struct
// argument converts through its valueOf, script code that may destroy the
// grid (or the path a route goes into).

// The grid and cell in arguments 0 to 2, read in order.
std::array<int32_t, 3> ReadGridCell(RValue* a) { return ZBGetInOrder<int32_t, 3, IdArg>(a, 0); }

// Set one cell, or a rectangle of cells, of the grid in argument 0 to value.
void SetGridCell(RValue* a, int32_t value)
{
    const auto [id, h, v] = ReadGridCell(a);
    if (CGrid* g = MotionGrid_Get(id)) g->SetCell(h, v, value);
}

void SetGridRectangle(RValue* a, int32_t value)
{
    const int32_t id = IdArg(a, 0);
    const auto [x1, y1, x2, y2] = ZBGetInt32sHeld<4>(a, 1);
    if (CGrid* g = MotionGrid_Get(id)) g->SetRectangle(x1, y1, x2, y2, value);
}

void F_GridClearCell(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { SetGridCell(a, 0); }

void F_GridAddCell(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { SetGridCell(a, -1); }

void F_GridGetCell(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    int32_t value = -1;
    const auto [id, h, v] = ReadGridCell(a);
    CGrid* g = MotionGrid_Get(id);
    if (g && g->Inside(h, v)) value = g->Cell(h, v);
    RValue_Release(&r);
    RValue_InitReal(&r, value);
}

void F_GridClearRectangle(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { SetGridRectangle(a, 0); }

void F_GridAddRectangle(RValue&, CInstance*, CInstance*, int32_t, RValue* a) { SetGridRectangle(a, -1); }

void F_GridAddInstances(RValue&, CInstance* self, CInstance* other, int32_t, RValue* a)
{
    const int32_t id = IdArg(a, 0), target = TargetArg(a, 1);
    const bool prec = ZBGetBool(a, 2);
    CGrid* g = MotionGrid_Get(id);
    if (g == nullptr) return;
    InstanceIterator it;
    it.Start(target, reinterpret_cast<ZBObjectBase*>(self), reinterpret_cast<ZBObjectBase*>(other), false);
    for (ZBObjectBase* o = it.Next(); o != nullptr; it.Advance(), o = it.Next()) {
        if (o->m_kind != OBJECT_KIND_INSTANCE) continue;
        auto* inst = static_cast<CInstance*>(o);
        if (!inst->IsSkipped()) g->AddInstance(inst, prec);
    }
}

void F_GridPath(RValue& r, CInstance*, CInstance*, int32_t, RValue* a)
{
    const int32_t id = IdArg(a, 0), pathIndex = IdArg(a, 1);
    // A start or goal that no int32 holds (NaN, an infinity, 2^31 and on)
    // is no place in any grid: read as a number, NaN routed from or to the
    // room's origin.
    int32_t ends[4];
    bool placed = true;
    for (int32_t k = 0; k < 4; ++k) placed = ZBGetInt32InRange(a, 2 + k, &ends[k]) && placed;
    const bool allowdiag = ZBGetBool(a, 6);
    CGrid* g = MotionGrid_Get(id);
    CPath* path = Path_Data(pathIndex);
    if (path == nullptr) {
        Error_Report("Trying to assign to a non-existing path.");
        return;
    }
    if (g == nullptr || !placed) {
        SetBool(r, false);
        return;
    }
    SetBool(r, g->FindPath(path, ends[0], ends[1], ends[2], ends[3], allowdiag));
}

void F_GridDraw(RValue&, CInstance*, CInstance*, int32_t, RValue* a)
{
    if (CGrid* g = MotionGrid_Get(IdArg(a, 0))) g->Draw();
}

}  // namespace

void MotionPlanning_RegisterBuiltins()
{
    static const BuiltinFunctionRow kRows[] = {
        {"mp_linear_step", F_LinearStep, 4},
        {"mp_linear_step_object", F_LinearStepObject, 4},
        {"mp_linear_path", F_LinearPath, 5},
        {"mp_linear_path_object", F_LinearPathObject, 5},
        {"mp_potential_settings", F_PotentialSettings, 4},
        {"mp_potential_step", F_PotentialStep, 4},
        {"mp_potential_step_object", F_PotentialStepObject, 4},
        {"mp_potential_path", F_PotentialPath, 6},
        {"mp_potential_path_object", F_PotentialPathObject, 6},
        {"mp_grid_create", F_GridCreate, 6},
        {"mp_grid_destroy", F_GridDestroy, 1},
        {"mp_grid_clear_all", F_GridClearAll, 1},
        {"mp_grid_clear_cell", F_GridClearCell, 3},
        {"mp_grid_clear_rectangle", F_GridClearRectangle, 5},
        {"mp_grid_add_cell", F_GridAddCell, 3},
        {"mp_grid_get_cell", F_GridGetCell, 3},
        {"mp_grid_add_rectangle", F_GridAddRectangle, 5},
        {"mp_grid_add_instances", F_GridAddInstances, 3},
        {"mp_grid_path", F_GridPath, 7},
        {"mp_grid_draw", F_GridDraw, 1},
    };
    Function_Attach(kRows);
}
