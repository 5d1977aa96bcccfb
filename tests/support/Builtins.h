// Enters one area of the built-in function table as start-up does: every
// module attaches its bodies, then the area's names go in, in their order.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "core/Code_Function.h"
#include "core/RValue.h"
#include "runner/Run_Startup.h"

inline void EnterBuiltinArea(BuiltinAreaId area)
{
    Run_AttachBuiltins();
    Function_AddArea(area);
}

// Calls a built-in by name through the table, as compiled code does; the
// arguments are released afterwards. A missing name fails the test.
inline RValue CallBuiltin(const char* name, std::vector<RValue> args, CInstance* self = nullptr,
                          CInstance* other = nullptr)
{
    // The arguments go also when the built-in raises a script error.
    struct Release {
        std::vector<RValue>& args;
        ~Release()
        {
            for (RValue& a : args) RValue_Release(&a);
        }
    } release{args};
    std::vector<RValue*> ptrs;
    for (RValue& a : args) ptrs.push_back(&a);
    RValue result;
    RValue_InitUndefined(&result);
    const int32_t index = Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    if (index >= 0) Builtin_Call(self, other, result, static_cast<int32_t>(args.size()), index, ptrs.data());
    return result;
}
