// Structs and function objects as prototype-based objects: the shared
// prototypes, creation, the property protocol (get, has, put, define,
// delete), calls of method values and accessors, the arguments object, a
// struct's default text and the visited set that guards value texts.
#pragma once

#include <cstdint>

#include "core/FunctionTypes.h"
#include "core/RValue.h"

class ZBObjectBase;
class CScriptRef;

// The shared Object prototype and "[[Method]]" prototype (made on first use,
// and again under each new variable name table: their "toString" is a member
// by id).
extern ZBObjectBase* g_pObjectPrototype;
extern ZBObjectBase* g_pMethodPrototype;

// Makes a fresh object a plain script struct: extensible, class "Object",
// the default member hooks and the shared Object prototype.
void Struct_InitObject(ZBObjectBase* o);
// A new plain struct (allocated, then Struct_InitObject).
void JS_NewObject(RValue* out);
// Makes an Object prototype; it becomes the shared one when there is none.
ZBObjectBase* JS_CreateObjectPrototype();
// The shared Object prototype of the current name table.
ZBObjectBase* Struct_GetObjectPrototype();
// True when object is chain or lies on chain's prototype chain: a prototype
// link from object to chain would close a loop, and member lookups walk a
// chain to its end.
bool Struct_ChainHolds(const ZBObjectBase* chain, const ZBObjectBase* object);
ZBObjectBase* Method_GetPrototype();
CScriptRef* JS_NewBuiltinFunction(TBuiltinFunction fn, int32_t length, bool constructor);
// Makes value a new plain struct (slot hint: the instance-variable count).
ZBObjectBase* RValue_SetNewStruct(RValue* value);
// A property object (kind 4): members 0 target, 1 getter, 2 setter.
enum : int32_t {
    PROPERTY_MEMBER_TARGET = 0,
    PROPERTY_MEMBER_GETTER = 1,
    PROPERTY_MEMBER_SETTER = 2,
    PROPERTY_MEMBER_COUNT = 3,
};
ZBObjectBase* Property_Create(ZBObjectBase* target, TCompiledScript getter, TCompiledScript setter);
// The member id of a property object while its slot still holds the pointer
// Property_Create stored there; null when the slot was written over or
// removed, or the object is no property object. Game code can write any
// pointer value into the slots: only what this gives is called or followed.
void* Property_Member(ZBObjectBase* property, int32_t id);
// The target a property object was made with (whatever its slot holds now):
// the collector keeps it while the property object lives.
ZBObjectBase* Property_MadeTarget(const ZBObjectBase* property);
// A target being freed: the property objects made for it (which game code may
// still hold) lose their members, so a read or write through one reports.
void Property_ForgetTarget(const ZBObjectBase* target);

// Property protocol. The get hook copies the own member (value and attributes).
void JS_GetOwnProperty(ZBObjectBase* object, RValue* out, const char* name);
void JS_GetPropertyHook(ZBObjectBase* object, RValue* out, const char* name);
void JS_GetProperty(ZBObjectBase* object, RValue* out, const char* name);
void JS_Get(ZBObjectBase* object, RValue* out, const char* name);
bool JS_HasProperty(ZBObjectBase* object, const char* name);
bool JS_CanPut(ZBObjectBase* object, const char* name);
void JS_PutProperty(ZBObjectBase* object, const char* name, RValue* value, bool throwFlag);
// 1 done; a rejection gives 2 with throwFlag, else 0.
int32_t JS_DefineOwnProperty(ZBObjectBase* object, const char* name, RValue* descriptor, bool throwFlag);
void JS_DeleteProperty(ZBObjectBase* object, RValue* out, const char* name, bool strict);
// The hook forms installed on objects.
bool JS_DefaultDefineProperty(ZBObjectBase* object, const char* name, RValue* value, bool throwFlag);
void JS_DefaultDeleteProperty(ZBObjectBase* object, RValue* out, const char* name, bool strict);
bool JS_SameValue(const RValue* a, const RValue* b);
// A struct's member named by the key's text; false for a non-struct or a missing member.
bool JS_GetIndexedProperty(const RValue* value, const char* key, RValue* out);

// Calls.
bool JS_IsCallable(const RValue* value);
// Calls a method value (native, compiled or interpreted); 0 done, 2 unwinding.
int32_t JS_CallMethod(ZBObjectBase* self, ZBObjectBase* other, RValue* result, ZBObjectBase* method, int32_t argc,
                      RValue* args);
// Runs a method value over a script with bytecode (the interpreter supplies
// it): a call of JS_CallMethod (self the bound one), or with accessor set the
// call of an accessor's getter or setter. False when the script has no bytecode.
using JSInterpretedCall = bool (*)(ZBObjectBase* self, ZBObjectBase* other, RValue* result, ZBObjectBase* method,
                                   int32_t argc, RValue* args, bool accessor);
extern const JSInterpretedCall g_JSInterpretedCall;
int32_t JS_CallValue(ZBObjectBase* self, RValue* result, const RValue* value, int32_t argc, RValue* args);
void JS_CallAccessorGetter(ZBObjectBase* object, RValue* out, RValue* accessor);
void JS_CallAccessorSetter(ZBObjectBase* object, RValue* value, RValue* accessor);
// 0 no, 1 yes, 2 the function has no prototype object for what it constructs.
int32_t JS_HasInstance(ZBObjectBase* function, const RValue* value);

// The arguments object of a call.
void JS_CreateArgumentsObject(RValue* out, ZBObjectBase* method, int32_t argc, RValue* args, bool strict);
// The same with the method's "length" already converted by the caller: a
// length that runs game code (a valueOf) is converted once per call, and the
// stack check made with it holds for the backing object too.
void JS_CreateArgumentsObjectOfLength(RValue* out, ZBObjectBase* method, int32_t argc, RValue* args,
                                      int32_t declared, bool strict);
void Arguments_GetOwnProperty(ZBObjectBase* object, RValue* out, const char* name);
void Arguments_Put(ZBObjectBase* object, RValue* value, const char* name);

// The arrays and structs being turned into text (ascending addresses): the
// guard against cycles of the value text, the struct text and JSON. Push
// answers the position to pop; the outermost text starts with a clear set.
int32_t ToString_PushVisited(const void* object);
bool ToString_IsVisited(const void* object);
void ToString_PopVisited(int32_t position, const void* object);
void ToString_ClearVisited();
// How many arrays and structs the value text is inside: strings inside one
// are quoted. Game code run while a text is made (a struct's toString, a
// getter the struct text reads) makes its own texts as from the top
// (string("a") there gives 'a', not '"a"'): the scope holds the depth at 0.
int32_t& ToString_ContainerDepth();
class ToString_GameCodeScope {
public:
    ToString_GameCodeScope() : m_saved(ToString_ContainerDepth()) { ToString_ContainerDepth() = 0; }
    ~ToString_GameCodeScope() { ToString_ContainerDepth() = m_saved; }
    ToString_GameCodeScope(const ToString_GameCodeScope&) = delete;
    ToString_GameCodeScope& operator=(const ToString_GameCodeScope&) = delete;

private:
    int32_t m_saved;
};

// "{ name : text, ... }" of a struct.
void Struct_ToString(RValue* out, ZBObjectBase* object);
// The native "toString" of the Object prototype (Struct_ToString of self) and
// of method values, in Function_Struct.cpp.
void F_Struct_ToString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
void F_Method_ToString(RValue& result, CInstance* self, CInstance* other, int32_t argc, RValue* args);
