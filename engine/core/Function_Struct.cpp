// The native methods of the shared prototypes: "toString" of the Object
// prototype and of method values. Struct.cpp adds them to the prototypes.
#include <string>

#include "core/Struct.h"
#include "core/ZBObjectBase.h"

void F_Struct_ToString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
{
    Struct_ToString(&result, reinterpret_cast<ZBObjectBase*>(self));
}

// "function", then the name when there is one.
void F_Method_ToString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
{
    auto* o = reinterpret_cast<ZBObjectBase*>(self);
    std::string text = "function";
    if (o && o->m_kind == OBJECT_KIND_METHOD) {
        auto* m = static_cast<CScriptRef*>(o);
        if (m->m_name && *m->m_name) {
            text += " ";
            text += m->m_name;
        }
    }
    RValue_Release(&result);
    RValue_InitString(&result, text.c_str());
}
