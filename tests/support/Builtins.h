// Enters one area of the built-in function table as start-up does: every
// module attaches its bodies, then the area's names go in, in their order.
#pragma once

#include "core/Code_Function.h"
#include "runner/Run_Main.h"

inline void EnterBuiltinArea(BuiltinAreaId area)
{
    Run_AttachBuiltins();
    Function_AddArea(area);
}
