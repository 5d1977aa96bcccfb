// The variable and struct built-ins: variables reached by name or hash in the
// global scope, in instances chosen by a target and in structs; listing,
// removing and walking members; deep clones; static structs.
#pragma once

#include <cstdint>

struct RValue;
class ZBObjectBase;

// The deepest variable_clone goes, whatever depth a script asks for.
constexpr int32_t VARIABLE_CLONE_MAX_DEPTH = 1024;

// True when the object (or, for a struct, one on its prototype chain) has the member.
bool Struct_HasMember(ZBObjectBase* object, const char* name);
// Clones source into out (uninitialised) down to depth levels.
void Variable_CloneValue(RValue* out, const RValue* source, int32_t depth);

// Attaches the bodies of the variable and struct built-ins.
void VariableStruct_RegisterBuiltins();
