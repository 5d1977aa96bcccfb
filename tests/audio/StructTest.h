// Script struct values for the bus and effect struct tests: a struct value
// and its object, and member reads as script code does them.
#pragma once

#include <utility>
#include <vector>

#include "SoundTest.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/Variable.h"
#include "core/ZBObjectBase.h"

namespace audiotest {

struct StructTest : SoundTest {
    static ZBObjectBase* ObjectOf(const RValue& v)
    {
        return (v.kind & KIND_MASK) == VALUE_STRUCT ? v.pObj : nullptr;
    }
    static RValue Struct(ZBObjectBase* o)
    {
        RValue v;
        v.pObj = o;
        v.flags = 0;
        v.kind = VALUE_STRUCT;
        return v;
    }
    static RValue Member(ZBObjectBase* o, const char* name, int32_t index = NO_ARRAY_INDEX)
    {
        RValue out;
        RValue_InitUndefined(&out);
        Variable_GetValue(o, Code_Variable_Lookup(name), index, &out, false, false);
        return out;
    }
    // A member write as script code does it; true when it reported an error.
    static bool Write(ZBObjectBase* o, const char* name, RValue value, int32_t index = NO_ARRAY_INDEX)
    {
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
        Variable_SetValue(o, Code_Variable_Lookup(name), index, &value);
        RValue_Release(&value);
        g_ErrorSuppress = false;
        return g_ErrorFlag;
    }
    // audio_effect_create of the kind, with a parameter struct of the members
    // (or none); the effect struct's object.
    ZBObjectBase* Effect(int32_t kind, std::vector<std::pair<const char*, double>> members = {}, bool withStruct = true)
    {
        std::vector<RValue> args = {N(kind)};
        if (withStruct) {
            RValue params;
            ZBObjectBase* p = RValue_SetNewStruct(&params);
            for (const auto& [name, value] : members) p->AddReal(name, value, 0);
            args.push_back(params);
        }
        RValue r = Call("audio_effect_create", std::move(args));
        return ObjectOf(r);
    }
};

}  // namespace audiotest
