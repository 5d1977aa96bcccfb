// Plain structs and native function objects: creation, the default
// get-property hook, calling a method value, and a struct's default text.
#pragma once

#include <cstdint>

#include "core/FunctionTypes.h"
#include "core/RValue.h"

class ZBObjectBase;
class CScriptRef;

// The shared Object prototype and "[[Method]]" prototype (made on first use).
extern ZBObjectBase* g_pObjectPrototype;
extern ZBObjectBase* g_pMethodPrototype;

void JS_NewObject(RValue* out);
ZBObjectBase* JS_CreateObjectPrototype();
ZBObjectBase* Method_GetPrototype();
CScriptRef* JS_NewBuiltinFunction(TBuiltinFunction fn, int32_t length, bool constructor);
// Makes value a new plain struct (slot hint: the instance-variable count).
ZBObjectBase* RValue_SetNewStruct(RValue* value);
// A property object (kind 4): members 0 target, 1 getter, 2 setter.
ZBObjectBase* Property_Create(ZBObjectBase* target, TCompiledScript getter, TCompiledScript setter);

void JS_GetOwnProperty(ZBObjectBase* object, RValue* out, const char* name);
void JS_GetPropertyHook(ZBObjectBase* object, RValue* out, const char* name);
void JS_GetProperty(ZBObjectBase* object, RValue* out, const char* name);
bool JS_DefaultDefineProperty(ZBObjectBase* object, const char* name, RValue* value, bool throwFlag);
void JS_DefaultDeleteProperty(ZBObjectBase* object, RValue* out, const char* name, bool strict);

bool JS_IsCallable(const RValue* value);
// Calls a method value (native or compiled function); 0 done, 2 unwinding.
int32_t JS_CallMethod(ZBObjectBase* self, ZBObjectBase* other, RValue* result, ZBObjectBase* method, int32_t argc,
                      RValue* args);
int32_t JS_CallValue(ZBObjectBase* self, RValue* result, const RValue* value, int32_t argc, RValue* args);

// "{ name : text, ... }" of a struct.
void Struct_ToString(RValue* out, ZBObjectBase* object);
// The native "toString" of the Object prototype: Struct_ToString of self.
void F_Struct_ToString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
