#include "core/Struct.h"

#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/Array.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/MachineStack.h"
#include "core/Variable_BuiltIn.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "platform/CHashMap.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

ZBObjectBase* g_pObjectPrototype = nullptr;
ZBObjectBase* g_pMethodPrototype = nullptr;

static void InstallDefaultHooks(ZBObjectBase* o)
{
    o->m_getProperty = JS_GetOwnProperty;
    o->m_deleteProperty = JS_DefaultDeleteProperty;
    o->m_defineProperty = JS_DefaultDefineProperty;
}

// The name tables the shared prototypes were made under.
static uint32_t s_objectPrototypeTable = 0;
static uint32_t s_methodPrototypeTable = 0;

ZBObjectBase* JS_CreateObjectPrototype()
{
    ZBObjectBase* proto = ZBObjectBase_Alloc(g_InstanceVariableCount, VALUE_UNSET, OBJECT_KIND_PROTOTYPE, false);
    proto->m_className = "Object";
    InstallDefaultHooks(proto);
    if (g_pObjectPrototype == nullptr) {
        g_pObjectPrototype = proto;
        s_objectPrototypeTable = Code_Variable_TableGeneration();
    }
    GC_AddRoot(proto);
    proto->AddObject("toString", JS_NewBuiltinFunction(F_Struct_ToString, 0, false), PROP_CONFIGURABLE | PROP_WRITABLE);
    return proto;
}

ZBObjectBase* Struct_GetObjectPrototype()
{
    ZBObject_ForgetStalePrototype(&g_pObjectPrototype, s_objectPrototypeTable);
    return g_pObjectPrototype ? g_pObjectPrototype : JS_CreateObjectPrototype();
}

bool Struct_ChainHolds(const ZBObjectBase* chain, const ZBObjectBase* object)
{
    for (const ZBObjectBase* p = chain; p != nullptr; p = p->m_prototype)
        if (p == object) return true;
    return false;
}

ZBObjectBase* Method_GetPrototype()
{
    ZBObject_ForgetStalePrototype(&g_pMethodPrototype, s_methodPrototypeTable);
    if (g_pMethodPrototype == nullptr) {
        s_methodPrototypeTable = Code_Variable_TableGeneration();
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
    m->m_hasInstance = JS_HasInstance;
    if (constructor) {
        m->m_construct = JS_NewObject;
        m->m_flags |= OBJECT_FLAG_CONSTRUCTOR;
    }
    m->AddInt("length", length, 0);
    m->m_builtinLength = length;
    return m;
}

void Struct_InitObject(ZBObjectBase* o)
{
    ZBObjectBase* proto = Struct_GetObjectPrototype();
    o->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    o->m_className = "Object";
    InstallDefaultHooks(o);
    o->m_prototype = proto;
    GC_WriteBarrier(o, proto);
}

void JS_NewObject(RValue* out)
{
    ZBObjectBase* o = ZBObjectBase_Alloc(g_InstanceVariableCount, VALUE_UNSET, OBJECT_KIND_STRUCT, false);
    Struct_InitObject(o);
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

// The members each property object was made with, kept apart from its member
// slots: game code can write those (a ptr value among them), and the engine
// calls and follows only pointers it made. Keyed by the object; property
// objects are made only here, so a live one always has its current record (a
// freed one goes to its kind's reuse list and comes back through here). The
// property objects of each target are listed too: a property game code keeps
// may outlive its target, which then forgets it. Made once and never freed,
// so objects freed at exit still find it.
struct PropertyMadeMembers {
    void* members[PROPERTY_MEMBER_COUNT];
};
struct PropertyState {
    std::mutex lock;
    std::unordered_map<const ZBObjectBase*, PropertyMadeMembers> made;
    std::unordered_multimap<const ZBObjectBase*, const ZBObjectBase*> byTarget;
};
static PropertyState& Property_State()
{
    static PropertyState* state = new PropertyState();
    return *state;
}

// Takes property out of the list of its target's properties.
static void Property_Unlist(PropertyState& st, const ZBObjectBase* property, const void* target)
{
    auto range = st.byTarget.equal_range(static_cast<const ZBObjectBase*>(target));
    for (auto at = range.first; at != range.second; ++at) {
        if (at->second == property) {
            st.byTarget.erase(at);
            return;
        }
    }
}

ZBObjectBase* Property_Create(ZBObjectBase* target, TCompiledScript getter, TCompiledScript setter)
{
    ZBObjectBase* p = ZBObjectBase_Alloc(PROPERTY_MEMBER_COUNT, VALUE_UNSET, OBJECT_KIND_PROPERTY, false);
    p->m_className = "Property";
    p->m_prototype = Struct_GetObjectPrototype();
    PropertyMadeMembers made = {{target, reinterpret_cast<void*>(getter), reinterpret_cast<void*>(setter)}};
    {
        PropertyState& st = Property_State();
        std::lock_guard<std::mutex> lock(st.lock);
        auto old = st.made.find(p);
        if (old != st.made.end() && old->second.members[PROPERTY_MEMBER_TARGET])
            Property_Unlist(st, p, old->second.members[PROPERTY_MEMBER_TARGET]);
        st.made[p] = made;
        if (target) st.byTarget.emplace(target, p);
    }
    for (int32_t id = 0; id < PROPERTY_MEMBER_COUNT; ++id) {
        RValue* slot = p->SlotById(id);
        RValue_InitPtr(slot, made.members[id]);
    }
    if (target) GC_WriteBarrier(p, target);  // the collector follows the target (MarkChildren)
    return p;
}

void* Property_Member(ZBObjectBase* property, int32_t id)
{
    if (property == nullptr || property->m_kind != OBJECT_KIND_PROPERTY || id < 0 || id >= PROPERTY_MEMBER_COUNT)
        return nullptr;
    void* made = nullptr;
    {
        PropertyState& st = Property_State();
        std::lock_guard<std::mutex> lock(st.lock);
        auto found = st.made.find(property);
        if (found == st.made.end()) return nullptr;
        made = found->second.members[id];
    }
    // A slot written over (with any value, this pointer's own excepted) is
    // missing, as a slot that holds no pointer always was.
    const RValue* slot = property->FindValueById(id);
    if (made == nullptr || slot == nullptr || KindOf(slot) != VALUE_PTR || slot->ptr != made) return nullptr;
    return made;
}

ZBObjectBase* Property_MadeTarget(const ZBObjectBase* property)
{
    if (property == nullptr || property->m_kind != OBJECT_KIND_PROPERTY) return nullptr;
    PropertyState& st = Property_State();
    std::lock_guard<std::mutex> lock(st.lock);
    auto found = st.made.find(property);
    return found == st.made.end() ? nullptr
                                  : static_cast<ZBObjectBase*>(found->second.members[PROPERTY_MEMBER_TARGET]);
}

void Property_ForgetTarget(const ZBObjectBase* target)
{
    if (target == nullptr) return;
    PropertyState& st = Property_State();
    std::lock_guard<std::mutex> lock(st.lock);
    auto range = st.byTarget.equal_range(target);
    for (auto at = range.first; at != range.second; ++at) {
        auto found = st.made.find(at->second);
        if (found != st.made.end() && found->second.members[PROPERTY_MEMBER_TARGET] == target)
            found->second = PropertyMadeMembers{};
    }
    st.byTarget.erase(range.first, range.second);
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

// An accessor pair: a struct value whose object is of kind 2.
static bool IsAccessorPair(const RValue* v)
{
    return KindOf(v) == VALUE_STRUCT && v->pObj && v->pObj->m_kind == OBJECT_KIND_ACCESSOR_PAIR;
}

static bool IsSetNotUndefined(const RValue* v)
{
    return KindOf(v) != VALUE_UNSET && KindOf(v) != VALUE_UNDEFINED;
}

static TDefinePropertyHook InheritedDefineHook(ZBObjectBase* object)
{
    for (ZBObjectBase* o = object; o; o = o->m_prototype)
        if (o->m_defineProperty) return o->m_defineProperty;
    return nullptr;
}

// Hands a descriptor to the inherited define hook, or the default define.
static void DefineThroughHook(ZBObjectBase* object, const char* name, RValue* descriptor, bool throwFlag)
{
    if (TDefinePropertyHook hook = InheritedDefineHook(object)) hook(object, name, descriptor, throwFlag);
    else JS_DefineOwnProperty(object, name, descriptor, throwFlag);
}

void JS_Get(ZBObjectBase* object, RValue* out, const char* name)
{
    JS_GetProperty(object, out, name);
    if (!IsAccessorPair(out)) return;
    RValue pair = *out;
    RValue_InitUndefined(out);
    JS_CallAccessorGetter(object, out, &pair);
    RValue_Release(&pair);
}

bool JS_HasProperty(ZBObjectBase* object, const char* name)
{
    RValue v;
    JS_GetPropertyHook(object, &v, name);
    bool has = KindOf(&v) != VALUE_UNSET;
    RValue_Release(&v);
    if (has || object->m_prototype == nullptr) return has;
    JS_GetProperty(object->m_prototype, &v, name);
    has = KindOf(&v) != VALUE_UNSET;
    RValue_Release(&v);
    return has;
}

bool JS_CanPut(ZBObjectBase* object, const char* name)
{
    RValue own;
    JS_GetPropertyHook(object, &own, name);
    bool result;
    if (IsAccessorPair(&own)) {
        RValue* setter = own.pObj->FindValueById(1);
        result = setter && IsSetNotUndefined(setter);
    } else if (IsSetNotUndefined(&own)) {
        result = (own.flags & PROP_WRITABLE) != 0;
    } else if (KindOf(&own) == VALUE_UNDEFINED || object->m_prototype == nullptr) {
        result = object->IsExtensible();
    } else {
        RValue inherited;
        JS_GetProperty(object->m_prototype, &inherited, name);
        if (IsSetNotUndefined(&inherited) && !IsAccessorPair(&inherited))
            result = (inherited.flags & PROP_WRITABLE) != 0;
        else
            result = object->IsExtensible();
        RValue_Release(&inherited);
    }
    RValue_Release(&own);
    return result;
}

void JS_PutProperty(ZBObjectBase* object, const char* name, RValue* value, bool throwFlag)
{
    if (!JS_CanPut(object, name)) {
        if (throwFlag) Error_Report("NoMessage");
        return;
    }
    RValue own;
    JS_GetPropertyHook(object, &own, name);
    RValue descriptor;
    RValue_CopyConstruct(&descriptor, value);
    if (KindOf(&own) == VALUE_UNSET || IsAccessorPair(&own)) {
        RValue found;
        JS_GetPropertyHook(object, &found, name);
        if (KindOf(&found) == VALUE_UNSET && object->m_prototype) {
            RValue_Release(&found);
            JS_GetProperty(object->m_prototype, &found, name);
        }
        if (IsAccessorPair(&found)) {
            RValue_Release(&descriptor);
            RValue_Release(&own);
            JS_CallAccessorSetter(object, value, &found);
            RValue_Release(&found);
            return;
        }
        RValue_Release(&found);
        descriptor.flags = PROP_DEFAULT;
        DefineThroughHook(object, name, &descriptor, throwFlag);
    } else {
        descriptor.flags = own.flags;
        if (object->m_className && strcmp(object->m_className, "Arguments") == 0)
            Arguments_Put(object, &descriptor, name);
        else
            DefineThroughHook(object, name, &descriptor, throwFlag);
    }
    RValue_Release(&descriptor);
    RValue_Release(&own);
}

int32_t JS_DefineOwnProperty(ZBObjectBase* object, const char* name, RValue* descriptor, bool throwFlag)
{
    const int32_t rejected = throwFlag ? 2 : 0;
    RValue current;
    JS_GetPropertyHook(object, &current, name);
    const uint32_t ck = KindOf(&current);
    uint32_t attrs = descriptor->flags;
    int32_t status = 1;
    bool write = true;

    if (ck == VALUE_UNDEFINED || ck == VALUE_UNSET) {
        if (!object->IsExtensible()) status = rejected;
    } else if (KindOf(descriptor) == VALUE_UNSET ||
               (JS_SameValue(descriptor, &current) && descriptor->flags == current.flags)) {
        write = false;
    } else {
        const uint32_t cf = current.flags, df = descriptor->flags;
        const bool currentConfigurable = (cf & PROP_CONFIGURABLE) != 0;
        if (!currentConfigurable &&
            ((df & PROP_CONFIGURABLE) || ((df & PROP_ENUMERABLE) && !(cf & PROP_ENUMERABLE)))) {
            status = rejected;
        } else if (IsAccessorPair(&current) != IsAccessorPair(descriptor)) {
            if (!currentConfigurable) status = rejected;
            else attrs = df & ~((PROP_ENUMERABLE | PROP_CONFIGURABLE) & ~cf);
        } else if (IsAccessorPair(&current)) {
            RValue_Release(&current);
            Error_Report("these are both accessors i guess??");
            RValue_InitUnset(&current);
        } else if (!currentConfigurable && !(cf & PROP_WRITABLE) &&
                   ((df & PROP_WRITABLE) || !JS_SameValue(descriptor, &current))) {
            status = rejected;
        }
    }
    RValue_Release(&current);
    if (status != 1 || !write) return status;

    GCContainerScope scope(object);
    int32_t id = Code_Variable_Find(name);
    if (id < 0) {
        object->AddRValue(name, descriptor, attrs);
        if (!object->IsExtensible()) {
            // AddRValue only adds to extensible objects; a defined member is written regardless.
            RValue* slot = object->SlotById(Code_Variable_Lookup(name));
            RValue_Assign(slot, descriptor);
            slot->flags = attrs;
        }
    } else {
        RValue* slot = object->SlotById(id);
        RValue_Assign(slot, descriptor);
        slot->flags = attrs;
    }
    if (KindOf(descriptor) == VALUE_STRUCT && descriptor->pObj) GC_WriteBarrier(object, descriptor->pObj);
    return 1;
}

bool JS_DefaultDefineProperty(ZBObjectBase* object, const char* name, RValue* value, bool throwFlag)
{
    return JS_DefineOwnProperty(object, name, value, throwFlag) == 1;
}

// Digits only (at least minDigits of them); the index through out.
static bool ParseIndex(const char* name, int32_t minDigits, int64_t* out)
{
    int64_t n = 0;
    int32_t digits = 0;
    for (const char* c = name ? name : ""; *c; ++c, ++digits) {
        if (*c < '0' || *c > '9') return false;
        if (n < INT32_MAX) n = n * 10 + (*c - '0');
    }
    *out = n;
    return digits >= minDigits;
}

// The backing object of an arguments object (member slot 1), or null.
static ZBObjectBase* ArgumentsBacking(ZBObjectBase* arguments)
{
    RValue* r = arguments->FindValueById(1);
    return (r && KindOf(r) == VALUE_STRUCT) ? r->pObj : nullptr;
}

// The elements a backing object holds: the slot count it was made with. A
// reused object keeps the larger slot room of its earlier life (a call with
// no arguments asks for none), which holds no elements.
static int64_t ArgumentsCount(const ZBObjectBase* backing) { return backing->m_slotHint; }

void JS_DeleteProperty(ZBObjectBase* object, RValue* out, const char* name, bool strict)
{
    RValue_InitBool(out, 1);
    int64_t index = 0;
    if (object->m_className && strcmp(object->m_className, "Arguments") == 0 && ParseIndex(name, 1, &index)) {
        ZBObjectBase* backing = ArgumentsBacking(object);
        if (backing && index < ArgumentsCount(backing)) {
            RValue* e = backing->SlotById(static_cast<int32_t>(index));
            RValue_Release(e);
            RValue_InitUndefined(e);
        } else {
            out->val = 0.0;
        }
        return;
    }
    int32_t id = Code_Variable_Find(name);
    RValue* slot = id < 0 ? nullptr : object->FindValueById(id);
    if (slot == nullptr || KindOf(slot) == VALUE_UNSET) return;
    if ((slot->flags & PROP_CONFIGURABLE) == 0) {
        out->val = 0.0;
        if (strict) Error_Report("Trying to delete a non-configurable variable in a strict mode script.");
        return;
    }
    RValue_Free(slot);
    RValue_InitUnset(slot);
}

void JS_DefaultDeleteProperty(ZBObjectBase* object, RValue* out, const char* name, bool strict)
{
    JS_DeleteProperty(object, out, name, strict);
}

bool JS_SameValue(const RValue* a, const RValue* b)
{
    const uint32_t ka = KindOf(a), kb = KindOf(b);
    auto isNumber = [](uint32_t k) {
        return k == VALUE_NUMBER || k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_REF;
    };
    if (ka != kb) return false;
    if (isNumber(ka)) return RValue_AsReal(a) == RValue_AsReal(b);
    switch (ka) {
    case VALUE_STRING: {
        const char* ta = RValue_GetText(a);
        const char* tb = RValue_GetText(b);
        return strcmp(ta ? ta : "", tb ? tb : "") == 0;
    }
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        return true;
    case VALUE_STRUCT:
        return a->pObj == b->pObj;
    default:
        return false;
    }
}

// Looked up without making the member: a built-in reading its settings from
// a game's struct (the font effects) must not leave a member behind for every
// setting it asked for, which struct_exists and the name lists would report.
bool JS_GetIndexedProperty(const RValue* value, const char* key, RValue* out)
{
    if (KindOf(value) != VALUE_STRUCT || value->pObj == nullptr) return false;
    const RValue* member = value->pObj->FindOwnValue(key);
    if (member == nullptr) return false;
    RValue_CopyConstruct(out, member);
    return true;
}

// ---------------------------------------------------------------------------
// Arguments object

void Arguments_GetOwnProperty(ZBObjectBase* object, RValue* out, const char* name)
{
    int64_t index = 0;
    ZBObjectBase* backing = ArgumentsBacking(object);
    if (backing && ParseIndex(name, 0, &index) && index < ArgumentsCount(backing)) {
        RValue_CopyConstruct(out, backing->SlotById(static_cast<int32_t>(index)));
        return;
    }
    JS_GetOwnProperty(object, out, name);
}

void Arguments_Put(ZBObjectBase* object, RValue* value, const char* name)
{
    int64_t index = 0;
    ZBObjectBase* backing = ArgumentsBacking(object);
    if (backing && ParseIndex(name, 0, &index) && index < INT32_MAX) {
        GCContainerScope scope(backing);
        RValue* e = backing->SlotById(static_cast<int32_t>(index));
        uint32_t attrs = value->flags;
        RValue_Assign(e, value);
        e->flags = attrs;
        return;
    }
    DefineThroughHook(object, name, value, false);
}

void JS_CreateArgumentsObject(RValue* out, ZBObjectBase* method, int32_t argc, RValue* args, bool strict)
{
    RValue length;
    JS_GetProperty(method, &length, "length");
    const int32_t declared = KindOf(&length) == VALUE_UNSET ? 0 : RValue_ToInt32Wrapper(&length);
    RValue_Release(&length);
    JS_CreateArgumentsObjectOfLength(out, method, argc, args, declared, strict);
}

void JS_CreateArgumentsObjectOfLength(RValue* out, ZBObjectBase* method, int32_t argc, RValue* args,
                                      int32_t declared, bool strict)
{
    JS_NewObject(out);
    ZBObjectBase* arguments = out->pObj;
    arguments->m_flags |= OBJECT_FLAG_EXTENSIBLE;
    arguments->m_getProperty = Arguments_GetOwnProperty;
    arguments->m_className = "Arguments";
    arguments->AddInt("length", argc, PROP_CONFIGURABLE | PROP_WRITABLE);

    uint32_t count = static_cast<uint32_t>(declared > argc ? declared : (argc > 0 ? argc : 0));
    ZBObjectBase* backing = ZBObjectBase_Alloc(count, VALUE_UNDEFINED, OBJECT_KIND_STRUCT, true);
    RValue* slot = arguments->SlotById(1);
    RValue_Release(slot);
    slot->pObj = backing;
    slot->flags = PROP_DEFAULT;
    slot->kind = VALUE_STRUCT;
    GC_WriteBarrier(arguments, backing);
    {
        GCContainerScope scope(backing);
        for (int32_t i = argc - 1; i >= 0; --i) {
            RValue* e = backing->SlotById(i);
            RValue_Assign(e, &args[i]);
            e->flags = PROP_DEFAULT;
        }
    }
    if (!strict) {
        RValue callee;
        callee.pObj = method;
        callee.flags = PROP_CONFIGURABLE | PROP_WRITABLE;
        callee.kind = VALUE_STRUCT;
        DefineThroughHook(arguments, "callee", &callee, false);
    }
}

// ---------------------------------------------------------------------------
// The visited set of the value text

static int32_t s_containerDepth = 0;
int32_t& ToString_ContainerDepth() { return s_containerDepth; }

static const void** s_visited = nullptr;
static int32_t s_visitedCount = 0;
static int32_t s_visitedCapacity = 0;

int32_t ToString_PushVisited(const void* object)
{
    if (s_visitedCount == s_visitedCapacity) {
        s_visitedCapacity = s_visitedCapacity == 0 ? 10 : s_visitedCapacity * 3 / 2;
        s_visited = static_cast<const void**>(MEM_REALLOC(s_visited, sizeof(void*) * static_cast<size_t>(s_visitedCapacity)));
    }
    int32_t lo = 0, hi = s_visitedCount;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        if (reinterpret_cast<uintptr_t>(s_visited[mid]) < reinterpret_cast<uintptr_t>(object)) lo = mid + 1;
        else hi = mid;
    }
    memmove(s_visited + lo + 1, s_visited + lo, sizeof(void*) * static_cast<size_t>(s_visitedCount - lo));
    s_visited[lo] = object;
    s_visitedCount++;
    return lo;
}

bool ToString_IsVisited(const void* object)
{
    int32_t lo = 0, hi = s_visitedCount;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        if (s_visited[mid] == object) return true;
        if (reinterpret_cast<uintptr_t>(s_visited[mid]) < reinterpret_cast<uintptr_t>(object)) lo = mid + 1;
        else hi = mid;
    }
    return false;
}

void ToString_PopVisited(int32_t position, const void* object)
{
    if (position < 0 || position >= s_visitedCount || s_visited[position] != object) {
        ErrorConsole_Output("This should not happen\n");
        return;
    }
    memmove(s_visited + position, s_visited + position + 1, sizeof(void*) * static_cast<size_t>(s_visitedCount - position - 1));
    s_visitedCount--;
}

void ToString_ClearVisited()
{
    s_visitedCount = 0;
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

// More arguments than any built-in declares (draw_sprite_general takes 16).
constexpr int32_t JS_BUILTIN_PAD_LIMIT = 32;

// The places a built-in of any count (a "length" below 0) finds filled, as the
// checked built-in call gives them.
constexpr int32_t JS_BUILTIN_ANY_COUNT_PLACES = 16;

// The argument count a built-in body reads: the count its function object was
// made with. Game code may write anything into "length" or remove it, and a
// copy made without the count (a clone's rebound method) has no "length": such
// a body finds the places of a built-in of any count.
static double JS_BuiltinBodyCount(const CScriptRef* m)
{
    return m->m_builtinLength != CSCRIPTREF_NO_LENGTH ? m->m_builtinLength : -1.0;
}

// Runs a function object's built-in body. A body reads the arguments its
// built-in takes, a row of any count those it finds: a short call gives it
// undefined in the missing places, not the memory past the caller's values.
static void JS_CallBuiltinBody(CScriptRef* m, RValue* result, CInstance* self, CInstance* other, int32_t argc,
                               RValue* args)
{
    double declared = JS_BuiltinBodyCount(m);
    if (declared < 0) declared = JS_BUILTIN_ANY_COUNT_PLACES;
    if (argc >= 0 && declared > argc && declared <= JS_BUILTIN_PAD_LIMIT) {
        RValue padded[JS_BUILTIN_PAD_LIMIT];
        const int32_t n = static_cast<int32_t>(declared);
        if (argc > 0) memcpy(static_cast<void*>(padded), args, sizeof(RValue) * static_cast<size_t>(argc));
        for (int32_t i = argc; i < n; ++i) RValue_InitUndefined(&padded[i]);
        m->m_builtin(*result, self, other, argc, padded);
        return;
    }
    m->m_builtin(*result, self, other, argc, args);
}

int32_t JS_CallMethod(ZBObjectBase* self, ZBObjectBase* other, RValue* result, ZBObjectBase* method, int32_t argc,
                      RValue* args)
{
    if (method == nullptr || method->m_kind != OBJECT_KIND_METHOD) return 0;
    auto* m = static_cast<CScriptRef*>(method);
    // A method that a built-in calls back (array_foreach, a getter) and that
    // calls that built-in again without end stops before the machine stack
    // runs out; bytecode runs check their own depth.
    if ((m->m_builtin || m->m_compiled) && !MachineStack_HasRoom(MACHINE_STACK_CALL_MARGIN)) {
        Error_Report("Stack overflow detected - %s", m->m_name ? m->m_name : "<unknown>");
        return 1;  // failed, reported
    }
    if ((m->m_boundSelf.kind & KIND_MASK) == VALUE_STRUCT && m->m_boundSelf.pObj) self = m->m_boundSelf.pObj;
    auto* s = reinterpret_cast<CInstance*>(self);
    auto* o = reinterpret_cast<CInstance*>(other);
    if (m->m_builtin) {
        GCContainerScope scope(self);
        JS_CallBuiltinBody(m, result, s, o, argc, args);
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
    } else if (m->m_script) {
        g_JSInterpretedCall(self, other, result, method, argc, args, false);
    }
    return g_ExceptionUnwinding ? 2 : 0;
}

int32_t JS_CallValue(ZBObjectBase* self, RValue* result, const RValue* value, int32_t argc, RValue* args)
{
    if ((value->kind & KIND_MASK) != VALUE_STRUCT || value->pObj == nullptr || value->pObj->m_kind != OBJECT_KIND_METHOD)
        return 1;
    return JS_CallMethod(self, self, result, value->pObj, argc, args);
}

// Whether p is the getter (or the setter) of a row of the built-in variable
// table: the only native callbacks a function object's "[[Call_Cpp_Builtin]]"
// may name. Game code can store any pointer value under that name (ptr and
// struct writes), and the engine never calls an address it did not make.
static bool IsBuiltinVariableCallback(const void* p, bool setter)
{
    for (int32_t i = 0; i < g_BuiltinVariableCount; ++i) {
        const BuiltinVariableEntry& row = g_BuiltinVariables[i];
        if (setter ? reinterpret_cast<const void*>(row.setter) == p : reinterpret_cast<const void*>(row.getter) == p)
            return true;
    }
    return false;
}

// The function object an accessor pair's slot holds: a struct (or accessor)
// value's object; anything else (a number that code wrote there) is none.
static ZBObjectBase* AccessorFunction(const RValue* slot)
{
    if (slot == nullptr) return nullptr;
    const uint32_t k = KindOf(slot);
    return k == VALUE_STRUCT || k == VALUE_ACCESSOR ? slot->pObj : nullptr;
}

// Runs a function object with self = other = object; argc 0 (getter) or 1 (setter).
static void RunAccessorFunction(ZBObjectBase* object, ZBObjectBase* fn, RValue* out, int32_t argc, RValue* arg)
{
    GCContainerScope scope(object);
    auto* self = reinterpret_cast<CInstance*>(object);
    if (fn->m_kind == OBJECT_KIND_METHOD) {
        auto* m = static_cast<CScriptRef*>(fn);
        if (m->m_builtin) {
            JS_CallBuiltinBody(m, out, self, self, argc, arg);
            return;
        }
        if (m->m_compiled) {
            RValue* list[1] = {arg};
            m->m_compiled(self, self, out, argc, list);
            return;
        }
        if (m->m_script && g_JSInterpretedCall(object, object, out, fn, argc, arg, true)) return;
    }
    RValue* callback = fn->FindValue("[[Call_Cpp_Builtin]]");
    if (callback && KindOf(callback) == VALUE_PTR && callback->ptr && IsBuiltinVariableCallback(callback->ptr, argc != 0)) {
        auto cb = reinterpret_cast<BuiltinVariableGetter>(callback->ptr);
        cb(self, 0, argc == 0 ? out : arg);
    }
}

void JS_CallAccessorGetter(ZBObjectBase* object, RValue* out, RValue* accessor)
{
    if (!IsAccessorPair(accessor)) return;
    ZBObjectBase* getter = AccessorFunction(accessor->pObj->FindValueById(0));
    if (getter == nullptr) {
        RValue_Release(out);
        RValue_InitUndefined(out);
        return;
    }
    RunAccessorFunction(object, getter, out, 0, nullptr);
}

void JS_CallAccessorSetter(ZBObjectBase* object, RValue* value, RValue* accessor)
{
    if (!IsAccessorPair(accessor)) return;
    ZBObjectBase* setter = AccessorFunction(accessor->pObj->FindValueById(1));
    if (setter == nullptr) {
        RValue_Release(accessor);
        RValue_InitUndefined(accessor);
        return;
    }
    RValue scratch;
    RValue_InitUndefined(&scratch);
    RunAccessorFunction(object, setter, &scratch, 1, value);
    RValue_Release(&scratch);
}

int32_t JS_HasInstance(ZBObjectBase* function, const RValue* value)
{
    if (KindOf(value) != VALUE_STRUCT || value->pObj == nullptr) return 0;
    RValue* proto = (function->m_directSlots && function->m_directCapacity > 0) ? &function->m_directSlots[0]
                                                                                 : function->FindValueById(0);
    if (proto == nullptr || KindOf(proto) != VALUE_STRUCT || proto->pObj == nullptr) return 2;
    for (ZBObjectBase* o = value->pObj->m_prototype; o; o = o->m_prototype)
        if (o == proto->pObj) return 1;
    return 0;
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

// The members are gathered (their values held) before any text is made of
// them: a value's text may run game code (a nested toString, a getter) that
// removes or adds members, and a removed member's record goes to the next made.
void Struct_ToString(RValue* out, ZBObjectBase* object)
{
    std::string text = "{ ";
    bool first = true;
    if (object) {
        HeldMembers own;
        if (object->m_slotMap) {
            object->m_slotMap->ForEach([&](int32_t id, RValue* r) {
                if ((r->kind & KIND_MASK) != VALUE_UNSET) own.Add(id, r);
            });
        }
        for (size_t k = 0; k < own.ids.size(); ++k) AppendMember(text, first, object, own.ids[k], &own.values.values[k]);
        for (ZBObjectBase* p = object->m_prototype; p; p = p->m_prototype) {
            if (p->m_slotMap == nullptr) continue;
            HeldMembers properties;
            p->m_slotMap->ForEach([&](int32_t id, RValue* r) {
                if ((r->kind & KIND_MASK) == VALUE_STRUCT && r->pObj && r->pObj->m_kind == OBJECT_KIND_PROPERTY)
                    properties.Add(id, r);
            });
            for (size_t k = 0; k < properties.ids.size(); ++k) {
                RValue v;
                RValue_InitUndefined(&v);
                try {
                    // The getter is game code: its own texts are not inside this one.
                    ToString_GameCodeScope gameCode;
                    Array_GetElement(&v, &properties.values.values[k], reinterpret_cast<CInstance*>(object), NO_ARRAY_INDEX,
                                     false, false);
                } catch (...) {
                    RValue_Release(&v);
                    throw;
                }
                AppendMember(text, first, object, properties.ids[k], &v);
                RValue_Release(&v);
            }
        }
    }
    text += " }";
    RValue_Release(out);
    RValue_InitString(out, text.c_str());
}
