// Registration of the data-structure built-ins (the "DS.." area of start-up)
// and the two that belong to no single kind.
#include <climits>
#include <cmath>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "library/DsGrid.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "library/DsQueue.h"
#include "library/Function_DsText.h"

// A handle of the given kind naming a live slot. Reports nothing.
template <typename T>
static bool Exists(const RValue* v, uint32_t refType, const DsPool<T>& pool)
{
    int32_t index;
    switch (v->kind & KIND_MASK) {
    case VALUE_REF:
        if (static_cast<uint32_t>(v->bits >> 32) != refType) return false;
        index = v->v32;
        break;
    case VALUE_NUMBER:
    case VALUE_BOOL:
        if (!(v->val > -2147483649.0 && v->val < 2147483648.0)) return false;
        index = static_cast<int32_t>(v->val);
        break;
    case VALUE_INT32:
        index = v->v32;
        break;
    case VALUE_INT64:  // one past the int32 range names none, not its low word's
        if (v->v64 < INT32_MIN || v->v64 > INT32_MAX) return false;
        index = static_cast<int32_t>(v->v64);
        break;
    default:
        return false;
    }
    return pool.Get(index) != nullptr;
}

static void F_DsExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DsLock lock;
    RValue_InitBool(&result, 0);
    const RValue* t = &args[1];
    uint32_t tk = t->kind & KIND_MASK;
    if (tk != VALUE_NUMBER && tk != VALUE_INT32 && tk != VALUE_INT64 && tk != VALUE_BOOL) return;
    bool live = false;
    switch (ZBGetIdHeld(args, 1, -1)) {  // a type past the int32 range is none
    case DS_TYPE_MAP: live = Exists(&args[0], REFTYPE_DS_MAP, g_DsMapPool); break;
    case DS_TYPE_LIST: live = Exists(&args[0], REFTYPE_DS_LIST, g_DsListPool); break;
    case DS_TYPE_STACK: live = Exists(&args[0], REFTYPE_DS_STACK, g_DsStackPool); break;
    case DS_TYPE_QUEUE: live = Exists(&args[0], REFTYPE_DS_QUEUE, g_DsQueuePool); break;
    case DS_TYPE_GRID: live = Exists(&args[0], REFTYPE_DS_GRID, g_DsGridPool); break;
    case DS_TYPE_PRIORITY: live = Exists(&args[0], REFTYPE_DS_PRIORITY, g_DsPriorityPool); break;
    default: break;
    }
    RValue_InitBool(&result, live ? 1 : 0);
}

// NaN is refused: as the epsilon of every comparison it would make no number
// equal to itself, so map keys would repeat and finds and deletes miss.
static void F_DsSetPrecision(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const double precision = ZBGetReal(args, 0);
    if (std::isnan(precision)) return Error_Report("ds_set_precision :: the precision is not a number");
    g_DsPrecision = std::fabs(precision);
}

void DS_RegisterBuiltins()
{
    DsStack_RegisterBuiltins();
    DsQueue_RegisterBuiltins();
    DsList_RegisterBuiltins();
    DsMap_RegisterBuiltins();
    DsPriority_RegisterBuiltins();
    DsGrid_RegisterBuiltins();
    DsText_RegisterBuiltins();
    static const BuiltinFunctionRow kRows[] = {
        {"ds_set_precision", F_DsSetPrecision, 1},
        {"ds_exists", F_DsExists, 2},
    };
    Function_Attach(kRows);
}
