// The interpreter's try rows as a game gets them: the core record attaches
// their bodies, then their names go into the table.
#pragma once

#include <cstdint>

#include "core/Code_Function.h"
#include "core/Function_Internal.h"

struct VMTryRows {
    int32_t hook = -1, unhook = -1, thrower = -1, finishCatch = -1, finishFinally = -1;
};

inline VMTryRows VMTryRows_Enter()
{
    Internal_RegisterBuiltins();
    static const char* const kTryRows[] = {"@@try_hook@@", "@@try_unhook@@", "@@throw@@", "@@finish_catch@@",
                                           "@@finish_finally@@"};
    Function_AddNames(kTryRows, 5);
    VMTryRows rows;
    Function_Find("@@try_hook@@", &rows.hook);
    Function_Find("@@try_unhook@@", &rows.unhook);
    Function_Find("@@throw@@", &rows.thrower);
    Function_Find("@@finish_catch@@", &rows.finishCatch);
    Function_Find("@@finish_finally@@", &rows.finishFinally);
    return rows;
}
