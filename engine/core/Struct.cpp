#include "core/Struct.h"

#include <cstring>
#include <string>

#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/ValueText.h"
#include "objects/GC.h"
#include "objects/ZBObjectBase.h"

ZBObjectBase* g_pObjectPrototype = nullptr;
ZBObjectBase* g_pMethodPrototype = nullptr;

static void InstallDefaultHooks(ZBObjectBase* o)
{
    o->m_getProperty = JS_GetOwnProperty;
    o->m_deleteProperty = JS_DefaultDeleteProperty;
    o->m_defineProperty = JS_DefaultDefineProperty;
}

void F_Struct_ToString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
{
    Struct_ToString(&result, reinterpret_cast<ZBObjectBase*>(self));
}

// The native "toString" of method values: "function", then the name when there is one.
static void F_Method_ToString(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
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

ZBObjectBase* JS_CreateObjectPrototype()
{
    ZBObjectBase* proto = ZBObjectBase_Alloc(g_InstanceVariableCount, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
    proto->m_className = "Object";
    InstallDefaultHooks(proto);
    if (g_pObjectPrototype == nullptr) g_pObjectPrototype = proto;
    GC_AddRoot(proto);
    proto->AddObject("toString", JS_NewBuiltinFunction(F_Struct_ToString, 0, false), PROP_CONFIGURABLE | PROP_WRITABLE);
    return proto;
}

ZBObjectBase* Method_GetPrototype()
{
    if (g_pMethodPrototype == nullptr) {
        ZBObjectBase* proto = ZBObjectBase_Alloc(g_InstanceVariableCount, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
        proto->m_className = "[[Method]]";
        proto->m_getProperty = JS_GetOwnProperty;
        g_pMethodPrototype = proto;
        GC_AddRoot(proto);
        proto->AddObject("toString", JS_NewBuiltinFunction(F_Method_ToString, 0, false), PROP_CONFIGURABLE | PROP_WRITABLE);
    }
    return g_pMethodPrototype;
}

CScriptRef* JS_NewBuiltinFunction(TBuiltinFunction fn, int32_t length, bool constructor)
{
    ZBObjectBase* proto = Method_GetPrototype();
    auto* m = new CScriptRef(g_InstanceVariableCount, VALUE_UNSET);
    m->m_prototype = proto;
    GC_WriteBarrier(m, proto);
    m->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    m->m_className = "Function";
    InstallDefaultHooks(m);
    m->m_builtin = fn;
    if (constructor) m->m_construct = JS_NewObject;
    m->AddInt("length", length, 0);
    return m;
}

void JS_NewObject(RValue* out)
{
    ZBObjectBase* proto = g_pObjectPrototype ? g_pObjectPrototype : JS_CreateObjectPrototype();
    ZBObjectBase* o = ZBObjectBase_Alloc(g_InstanceVariableCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    o->m_prototype = proto;
    GC_WriteBarrier(o, proto);
    o->m_className = "Object";
    InstallDefaultHooks(o);
    out->pObj = o;
    out->flags = 0;
    out->kind = VALUE_STRUCT;
}

ZBObjectBase* RValue_SetNewStruct(RValue* value)
{
    RValue_Release(value);
    JS_NewObject(value);
    return value->pObj;
}

ZBObjectBase* Property_Create(ZBObjectBase* target, TCompiledScript getter, TCompiledScript setter)
{
    ZBObjectBase* p = ZBObjectBase_Alloc(3, VALUE_UNSET, OBJECT_KIND_PROPERTY, false);
    p->m_className = "Property";
    p->m_prototype = g_pObjectPrototype ? g_pObjectPrototype : JS_CreateObjectPrototype();
    void* members[3] = {target, reinterpret_cast<void*>(getter), reinterpret_cast<void*>(setter)};
    for (int32_t id = 0; id < 3; ++id) {
        RValue* slot = p->SlotById(id);
        RValue_InitPtr(slot, members[id]);
    }
    return p;
}

// ---------------------------------------------------------------------------
// Properties

void JS_GetOwnProperty(ZBObjectBase* object, RValue* out, const char* name)
{
    RValue_InitUnset(out);
    if (object->m_slotMap == nullptr) return;
    RValue* r = object->FindValueById(Code_Variable_Lookup(name));
    if (r == nullptr) return;
    // out holds its own reference; the attribute bits come along in the flags word.
    RValue_CopyConstruct(out, r);
}

static TGetPropertyHook InheritedGetHook(ZBObjectBase* object)
{
    for (ZBObjectBase* o = object; o; o = o->m_prototype)
        if (o->m_getProperty) return o->m_getProperty;
    return nullptr;
}

void JS_GetPropertyHook(ZBObjectBase* object, RValue* out, const char* name)
{
    TGetPropertyHook hook = InheritedGetHook(object);
    if (hook) hook(object, out, name);
    else RValue_InitUnset(out);
}

void JS_GetProperty(ZBObjectBase* object, RValue* out, const char* name)
{
    for (ZBObjectBase* o = object; o; o = o->m_prototype) {
        JS_GetPropertyHook(o, out, name);
        if ((out->kind & KIND_MASK) != VALUE_UNSET) return;
    }
    RValue_InitUnset(out);
}

bool JS_DefaultDefineProperty(ZBObjectBase* object, const char* name, RValue* value, bool)
{
    RValue* slot = object->FindValueById(Code_Variable_Lookup(name));
    if ((slot == nullptr || (slot->kind & KIND_MASK) == VALUE_UNSET) && !object->IsExtensible()) return false;
    if (slot == nullptr) slot = object->SlotById(Code_Variable_Lookup(name));
    GCContainerScope scope(object);
    uint32_t attrs = value->flags;
    RValue_Assign(slot, value);
    slot->flags = attrs;
    return true;
}

void JS_DefaultDeleteProperty(ZBObjectBase* object, RValue* out, const char* name, bool)
{
    RValue_InitBool(out, 1);
    int32_t id = Code_Variable_Find(name);
    RValue* slot = id < 0 ? nullptr : object->FindValueById(id);
    if (slot == nullptr || (slot->kind & KIND_MASK) == VALUE_UNSET) return;
    if ((slot->flags & PROP_CONFIGURABLE) == 0) {
        out->val = 0.0;
        return;
    }
    RValue_Free(slot);
    RValue_InitUnset(slot);
}

// ---------------------------------------------------------------------------
// Calls

bool JS_IsCallable(const RValue* value)
{
    switch (value->kind & KIND_MASK) {
    case VALUE_STRUCT:
        return value->pObj != nullptr && value->pObj->m_kind == OBJECT_KIND_METHOD;
    case VALUE_NUMBER:
    case VALUE_STRING:
    case VALUE_UNDEFINED:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_NULL:
    case VALUE_BOOL:
    case VALUE_REF:
    case VALUE_UNSET:
        return false;
    default:
        Error_Report("unhandled type for JS_IsCallable %d", static_cast<int>(value->kind & KIND_MASK));
        return false;
    }
}

int32_t JS_CallMethod(ZBObjectBase* self, ZBObjectBase* other, RValue* result, ZBObjectBase* method, int32_t argc,
                      RValue* args)
{
    if (method == nullptr || method->m_kind != OBJECT_KIND_METHOD) return 0;
    auto* m = static_cast<CScriptRef*>(method);
    if ((m->m_boundSelf.kind & KIND_MASK) == VALUE_STRUCT && m->m_boundSelf.pObj) self = m->m_boundSelf.pObj;
    auto* s = reinterpret_cast<CInstance*>(self);
    auto* o = reinterpret_cast<CInstance*>(other);
    if (m->m_builtin) {
        GCContainerScope scope(self);
        m->m_builtin(*result, s, o, argc, args);
    } else if (m->m_compiled) {
        GCContainerScope scope(self);
        RValue* pointers[16];
        RValue** list = argc <= 16 ? pointers : new RValue*[static_cast<size_t>(argc)];
        for (int32_t i = 0; i < argc; ++i) list[i] = &args[i];
        try {
            m->m_compiled(s, o, result, argc, list);
        } catch (...) {
            if (list != pointers) delete[] list;
            throw;
        }
        if (list != pointers) delete[] list;
    }
    // Methods over interpreted scripts run once the interpreter exists.
    return 0;
}

int32_t JS_CallValue(ZBObjectBase* self, RValue* result, const RValue* value, int32_t argc, RValue* args)
{
    if ((value->kind & KIND_MASK) != VALUE_STRUCT || value->pObj == nullptr || value->pObj->m_kind != OBJECT_KIND_METHOD)
        return 1;
    return JS_CallMethod(self, self, result, value->pObj, argc, args);
}

// ---------------------------------------------------------------------------
// Default text

static void AppendMember(std::string& text, bool& first, ZBObjectBase* object, int32_t id, const RValue* value)
{
    if (!first) text += ", ";
    first = false;
    const char* name = Code_Variable_GetName(0, id);
    if (name) text += name;
    text += " : ";
    uint32_t k = value->kind & KIND_MASK;
    if (k == VALUE_UNDEFINED) {
        text += "undefined";
        return;
    }
    if (k == VALUE_STRUCT && value->pObj && ToString_IsVisited(value->pObj)) {
        text += "\"Warning: recursive struct found\"";
        return;
    }
    TextBuffer t;
    t.AppendValue(value);
    if (t.text) text += t.text;
    t.Free();
    (void)object;
}

void Struct_ToString(RValue* out, ZBObjectBase* object)
{
    std::string text = "{ ";
    bool first = true;
    if (object) {
        if (object->m_slotMap) {
            object->m_slotMap->ForEach([&](int32_t id, RValue* r) {
                if ((r->kind & KIND_MASK) != VALUE_UNSET) AppendMember(text, first, object, id, r);
            });
        }
        for (ZBObjectBase* p = object->m_prototype; p; p = p->m_prototype) {
            if (p->m_slotMap == nullptr) continue;
            p->m_slotMap->ForEach([&](int32_t id, RValue* r) {
                if ((r->kind & KIND_MASK) != VALUE_STRUCT || r->pObj == nullptr || r->pObj->m_kind != OBJECT_KIND_PROPERTY)
                    return;
                RValue v;
                RValue_InitUndefined(&v);
                Array_GetElement(&v, r, reinterpret_cast<CInstance*>(object), NO_ARRAY_INDEX, false, false);
                AppendMember(text, first, object, id, &v);
                RValue_Release(&v);
            });
        }
    }
    text += " }";
    RValue_Release(out);
    RValue_InitString(out, text.c_str());
}
