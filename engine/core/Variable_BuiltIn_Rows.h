// The row lists of the built-in variable table, in id order: the instance
// rows (Variable_Instance.cpp) and the global rows (Variable_GlobalBuiltIn.cpp).
#pragma once

#include <cstdint>

#include "core/Variable_BuiltIn.h"

struct BuiltinRowInit {
    const char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;  // null: read-only
};

extern const BuiltinRowInit g_InstanceVariableRows[];
extern const int32_t g_InstanceVariableRowCount;
extern const BuiltinRowInit g_GlobalVariableRows[];
extern const int32_t g_GlobalVariableRowCount;

// Shared by both lists: the assigned value as a double (a number directly,
// anything else through RValue_ToReal), and rounding with ties to even.
double BuiltIn_ToReal(const RValue* value);
double BuiltIn_Round(double v);
// Flag rules: A narrows to float, rounds and tests for non-zero; B rounds and
// tests for at least 1.
bool BuiltIn_FlagRuleA(double v);
bool BuiltIn_FlagRuleB(double v);
// A getter's result: r becomes the number d.
inline bool BuiltIn_SetReal(RValue* r, double d)
{
    RValue_SetReal(r, d);
    return true;
}
