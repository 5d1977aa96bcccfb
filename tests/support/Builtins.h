// Enters one area of the built-in function table as start-up does: every
// module attaches its bodies, then the area's names go in, in their order.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/RValue.h"
#include "core/Struct.h"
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

// A built-in's result as a number: numbers, bools and int32 as they are, a
// reference by its id (an instance's, say), anything else NaN; released.
inline double CallBuiltinResult(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    const uint32_t kind = r.kind & KIND_MASK;
    double v = std::nan("");
    if (kind == VALUE_REF) v = static_cast<int32_t>(r.bits);
    else if (kind == VALUE_NUMBER || kind == VALUE_BOOL) v = r.val;
    else if (kind == VALUE_INT32) v = r.v32;
    RValue_Release(&r);
    return v;
}

// CallBuiltin with numbers for arguments and self as both instances; the
// caller releases the result.
inline RValue CallBuiltinOnNumbers(const char* name, const std::vector<double>& numbers, CInstance* self = nullptr)
{
    std::vector<RValue> args(numbers.size());
    for (size_t k = 0; k < numbers.size(); ++k) RValue_InitReal(&args[k], numbers[k]);
    return CallBuiltin(name, std::move(args), self, self);
}

// CallBuiltin with numbers for arguments; the result is released.
inline void CallBuiltinNumbers(const char* name, const std::vector<double>& numbers, CInstance* self = nullptr)
{
    RValue result = CallBuiltinOnNumbers(name, numbers, self);
    RValue_Release(&result);
}

// The report of the script error a call raises: its message when it is
// thrown, else the text of the error it shows ("" when none). The error
// state it touches is put back afterwards.
template <class F>
std::string ReportedScriptError(F call)
{
    const bool abortWas = g_ErrorAbortRequested, headlessWas = g_ErrorDisplay.headless;
    const int32_t roomWas = g_RoomSwitchCode;
    g_ErrorAbortRequested = false;
    g_ErrorDisplay.headless = true;
    if (g_ErrorLast) RefString_Release(g_ErrorLast);
    g_ErrorLast = nullptr;
    std::string text;
    try {
        call();
        if (g_ErrorLast && g_ErrorLast->text) text = g_ErrorLast->text;
    } catch (const ZBTXSException& e) {
        RValue m;
        if (JS_GetIndexedProperty(&e.m_value, "message", &m) && RValue_GetText(&m)) text = RValue_GetText(&m);
        RValue_Release(&m);
    }
    g_ErrorAbortRequested = abortWas;
    g_ErrorDisplay.headless = headlessWas;
    g_RoomSwitchCode = roomWas;
    return text;
}
