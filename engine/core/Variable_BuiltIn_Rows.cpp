// The shared helpers of the built-in variable accessors, and the reads and
// writes of a row for compiled code.
#include "core/Variable_BuiltIn_Rows.h"

#include <cmath>

#include "core/Conversions.h"
#include "core/Error.h"
#include "core/VM_Trunc.h"
#include "platform/Console.h"

double BuiltIn_ToReal(const RValue* value)
{
    if ((value->kind & KIND_MASK) == VALUE_NUMBER) return value->val;
    return RValue_ToReal(value);
}

// In the default rounding mode 2.5 gives 2 and 3.5 gives 4.
double BuiltIn_Round(double v) { return std::nearbyint(v); }
// Negative values count as set: -1 is true, while 0.5 rounds to 0 and is false.
bool BuiltIn_FlagRuleA(double v) { return std::nearbyint(static_cast<float>(v)) != 0; }
// Differs from rule A below zero: -1 is false here. 0.5 is false and 1.5, rounding to 2, is true.
bool BuiltIn_FlagRuleB(double v) { return std::nearbyint(v) >= 1; }
// Rounding comes before the truncation, so 2.7 gives 3 and not 2.
int32_t BuiltIn_RoundInt(RValue* value) { return VM_Trunc32(BuiltIn_Round(BuiltIn_ToReal(value))); }
float BuiltIn_Float(RValue* value) { return static_cast<float>(BuiltIn_ToReal(value)); }
bool BuiltIn_RuleB(RValue* value) { return BuiltIn_FlagRuleB(BuiltIn_ToReal(value)); }

const char* BuiltIn_StringOf(const RValue* value)
{
    const bool isString = (value->kind & KIND_MASK) == VALUE_STRING;
    return isString && value->pRefString && value->pRefString->text ? value->pRefString->text : nullptr;
}

uint32_t BuiltIn_Slot(int32_t index)
{
    uint32_t u = static_cast<uint32_t>(index);
    // A negative index wraps to a huge unsigned value, so -1 lands in slot 0 just as 8 does.
    return u > 7 ? 0 : u;
}

bool BuiltIn_Real(RValue* result, double d)
{
    // The old content is released first, since the initialiser then overwrites the value.
    RValue_Release(result);
    RValue_InitReal(result, d);
    return true;
}

bool BuiltIn_Text(RValue* result, const char* text)
{
    RValue_Release(result);
    RValue_InitString(result, text ? text : "");
    return true;
}

bool BuiltIn_GetSharedText(RefString* stored, RValue* result)
{
    if (!stored) return BuiltIn_Text(result, "");
    RValue_SetStringRecordCopy(result, stored);
    return true;
}

bool BuiltIn_SetSharedText(RefString** stored, RValue* value, const char* name)
{
    if ((value->kind & KIND_MASK) != VALUE_STRING || !value->pRefString) {
        ErrorConsole_Output("%s must be set to a string\n", name);
        return false;
    }
    // The new reference is taken before the old one is dropped, so assigning the record already
    // stored cannot bring its count to zero in between.
    RefString_AddRef(value->pRefString);
    if (*stored) RefString_Release(*stored);
    *stored = value->pRefString;
    return true;
}


bool BuiltIn_GetUndefined(CInstance*, int32_t, RValue* result)
{
    RValue_Release(result);
    RValue_InitUndefined(result);
    return true;
}


bool Variable_GetBuiltIn(CInstance* self, int32_t id, int32_t arrayIndex, RValue* result)
{
    // Done before the id checks, so a refused read leaves an unset result and not the caller's
    // previous value.
    RValue_Release(result);
    RValue_InitUnset(result);
    // The unsigned compare also refuses negative ids: -1 becomes 4294967295. After it, id is a
    // valid non-negative index for the count check below.
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(BUILTIN_VARIABLE_ID_LIMIT)) return false;
    if (id >= g_BuiltinVariableCount || g_BuiltinVariables[id].getter == nullptr) return false;
    return g_BuiltinVariables[id].getter(self, arrayIndex, result);
}

bool Variable_SetBuiltIn(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value)
{
    if (static_cast<uint32_t>(id) >= static_cast<uint32_t>(BUILTIN_VARIABLE_ID_LIMIT)) return false;
    // Refused silently, unlike Variable_SetBuiltInRow, which reports a row without a setter.
    if (id >= g_BuiltinVariableCount || g_BuiltinVariables[id].setter == nullptr) return false;
    return g_BuiltinVariables[id].setter(self, arrayIndex, value);
}

bool Variable_SetBuiltInRow(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value)
{
    // A setter that itself answers false is passed on without the message below; only a bad id or
    // a missing setter reaches it.
    if (id >= 0 && id < g_BuiltinVariableCount && g_BuiltinVariables[id].setter)
        return g_BuiltinVariables[id].setter(self, arrayIndex, value);
    Error_Report("unable to set built in variable %s\n", Variable_BuiltIn_GetName(id));
    return false;
}
