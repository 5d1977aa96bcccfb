// What the modules' built-in variable accessors share: reading the assigned
// value, the two flag rules, and storing a result (each answers true).
#pragma once

#include <cstdint>

#include "core/RValue.h"
#include "core/Variable_BuiltIn.h"

// The assigned value as a double (a number directly, anything else through
// RValue_ToReal), rounding with ties to even, and the value rounded to an
// int32 or narrowed to a float.
double BuiltIn_ToReal(const RValue* value);
double BuiltIn_Round(double v);
int32_t BuiltIn_RoundInt(RValue* value);
float BuiltIn_Float(RValue* value);
// Flag rules: A narrows to float, rounds and tests for non-zero; B rounds and
// tests for at least 1.
bool BuiltIn_FlagRuleA(double v);
bool BuiltIn_FlagRuleB(double v);
bool BuiltIn_RuleB(RValue* value);
// The text of a string value, else null.
const char* BuiltIn_StringOf(const RValue* value);
// The slot of a background or view family: the index as unsigned, above 7 is 0.
uint32_t BuiltIn_Slot(int32_t index);

bool BuiltIn_Real(RValue* result, double d);
bool BuiltIn_Text(RValue* result, const char* text);  // null reads as ""

// A caption or last-error text: a string shares the stored text; an empty
// store (start-up leaves the score and lives captions without text) reads "".
bool BuiltIn_GetSharedText(RefString* stored, RValue* result);
// Only a string value replaces the stored text; anything else is refused
// with "<name> must be set to a string" on the error console.
bool BuiltIn_SetSharedText(RefString** stored, RValue* value, const char* name);
