// Weak references, arrays and dispose methods in one object graph that game
// code keeps changing between the collector's steps: targets read back through
// weak references and stored again, arrays that hold structs and weak
// references, structs whose "dispose" makes weak references to themselves and
// whose "@@Dispose@@" hook keeps them or asks for a collection, freeing on the
// collector thread switched on and off. Whatever the graph reaches stays
// registered, and no weak reference keeps a target the collector has freed.
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../objects/GC_Support.h"
#include "Builtins.h"
#include "core/Builtin_Names.h"
#include "core/Code_Function.h"

namespace {

struct Check21Gc_WeakGraph : GCBuiltinsTestBase, testing::WithParamInterface<bool> {
    void SetUp() override { StartWithAreas(GetParam(), {BUILTIN_AREA_MISC, BUILTIN_AREA_MATH}); }
};

INSTANTIATE_TEST_SUITE_P(Check21Gc_Freeing, Check21Gc_WeakGraph, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) { return p.param ? "Thread" : "MainThread"; });

ZBObjectBase* g_Check21Sink = nullptr;  // a rooted struct the dispose methods write into

RValue Check21Gc_StructValue(ZBObjectBase* o)
{
    RValue v;
    v.pObj = o;
    v.flags = 0;
    v.kind = VALUE_STRUCT;
    return v;
}

// "dispose": a weak reference to self kept in the sink.
void Check21Gc_Dispose(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
{
    RValue_Release(&result);
    if (g_Check21Sink == nullptr || self == nullptr) return;
    RValue w = CallBuiltin("weak_ref_create", {Check21Gc_StructValue(reinterpret_cast<ZBObjectBase*>(self))});
    static int n = 0;
    std::string name = "d" + std::to_string(n++ % 16);
    SetMember(g_Check21Sink, name.c_str(), w);
    RValue_Release(&w);
}

// "@@Dispose@@": a weak reference to self in the sink; every third call keeps
// self there too, every fifth asks for a collection.
void Check21Gc_Hook(RValue& result, CInstance* self, CInstance*, int32_t, RValue*)
{
    RValue_Release(&result);
    static int n = 0;
    ++n;
    if (g_Check21Sink == nullptr || self == nullptr) return;
    ZBObjectBase* me = reinterpret_cast<ZBObjectBase*>(self);
    RValue w = CallBuiltin("weak_ref_create", {Check21Gc_StructValue(me)});
    std::string name = "h" + std::to_string(n % 16);
    SetMember(g_Check21Sink, name.c_str(), w);
    RValue_Release(&w);
    if (n % 3 == 0) g_Check21Sink->AddObject(("k" + std::to_string(n % 8)).c_str(), me, PROP_DEFAULT);
    if (n % 5 == 0) {
        RValue r = CallBuiltin("gc_collect", {});
        RValue_Release(&r);
    }
}

// Every object the graph reaches from the given ones (members, array
// elements, method values' bound selves), and the weak references among them.
void Check21Gc_Walk(const std::vector<ZBObjectBase*>& from, std::set<ZBObjectBase*>* seen)
{
    std::vector<ZBObjectBase*> todo(from);
    auto push = [&](const RValue* v) {
        uint32_t k = v->kind & KIND_MASK;
        if (k == VALUE_STRUCT && v->pObj) todo.push_back(v->pObj);
        if (k == VALUE_ARRAY && v->pRefArray && v->pRefArray->thing)
            todo.push_back(reinterpret_cast<ZBObjectBase*>(v->pRefArray->thing));
    };
    while (!todo.empty()) {
        ZBObjectBase* o = todo.back();
        todo.pop_back();
        if (!seen->insert(o).second) continue;
        if (o->m_prototype) todo.push_back(o->m_prototype);
        if (o->m_slotMap) o->m_slotMap->ForEach([&](int32_t, RValue* r) { push(r); });
        if (o->m_kind == OBJECT_KIND_ARRAY) {
            RefArray* a = static_cast<GCArrayThing*>(o)->m_array;
            for (int32_t i = 0; a && i < a->length; ++i) push(&a->items[i]);
        }
    }
}

TEST_P(Check21Gc_WeakGraph, WeakTargetsStoredAgainAndDisposeMethodsKeepTheGraphWhole)
{
    std::mt19937 rng(GetParam() ? 2101 : 2102);
    ZBObjectBase* root = NewStruct();
    GC_AddRoot(root);
    g_Check21Sink = NewStruct();
    GC_AddRoot(g_Check21Sink);
    RValue disposeFn = Check21Gc_StructValue(JS_NewBuiltinFunction(Check21Gc_Dispose, 0, false));
    SetMember(root, "fn", disposeFn);
    RValue hookFn = Check21Gc_StructValue(JS_NewBuiltinFunction(Check21Gc_Hook, 0, false));
    SetMember(root, "hook", hookFn);
    const char* names[6] = {"a0", "a1", "a2", "a3", "a4", "a5"};
    std::vector<ZBObjectBase*> live;  // objects reached at the last check
    live.push_back(root);
    for (int round = 0; round < 600; ++round) {
        GC_SetTargetFrameTime(rng() % 3 == 0 ? 0 : 15);
        for (int op = 0; op < 12; ++op) {
            ZBObjectBase* a = live[rng() % live.size()];
            if (a->m_kind != OBJECT_KIND_STRUCT) a = root;
            const char* name = names[rng() % 6];
            int what = static_cast<int>(rng() % 9);
            if (what == 0 && live.size() < 800) {  // a new struct, maybe with a dispose method
                ZBObjectBase* s = NewStruct();
                if (rng() % 3 == 0) SetMember(s, "dispose", disposeFn);
                else if (rng() % 2 == 0) SetMember(s, "@@Dispose@@", hookFn);
                a->AddObject(name, s, PROP_DEFAULT);
            } else if (what == 1) {  // a weak reference to something reachable
                ZBObjectBase* t = live[rng() % live.size()];
                // A weak reference lives as long as its target: none to the shared prototypes.
                if (t->m_kind == OBJECT_KIND_PROTOTYPE || t->m_kind == OBJECT_KIND_METHOD) t = a;
                RValue w = CallBuiltin("weak_ref_create", {Check21Gc_StructValue(t)});
                SetMember(a, name, w);
                RValue_Release(&w);
            } else if (what == 2) {  // a weak reference's target stored again (x.a = w.ref)
                for (ZBObjectBase* o : live) {
                    if (o->m_kind != OBJECT_KIND_WEAKREF || rng() % 4) continue;
                    ZBObjectBase* t = static_cast<CWeakRef*>(o)->m_target;
                    if (t) a->AddObject(name, t, PROP_DEFAULT);
                    break;
                }
            } else if (what == 3) {  // an array of a struct and a weak reference
                RValue arr;
                RValue_InitArray(&arr);
                RValue s;
                JS_NewObject(&s);
                Array_SetValueDirect(&arr, &s, nullptr, 0);
                RValue w = CallBuiltin("weak_ref_create", {Check21Gc_StructValue(s.pObj)});
                Array_SetValueDirect(&arr, &w, nullptr, 1);
                RValue_Release(&w);
                SetMember(a, name, arr);
                RValue_Release(&arr);
            } else if (what == 4) {  // a member dropped
                a->AddReal(name, 0, PROP_DEFAULT);
            } else if (what == 5) {  // weak_ref_any_alive over a sink member array
                RValue arr;
                RValue_InitArray(&arr);
                int n = 0;
                for (ZBObjectBase* o : live) {
                    if (o->m_kind != OBJECT_KIND_WEAKREF || n >= 8) continue;
                    RValue v = Check21Gc_StructValue(o);
                    Array_SetValueDirect(&arr, &v, nullptr, n++);
                }
                if (n > 0) {
                    RValue r = CallBuiltin("weak_ref_any_alive", {arr});
                    RValue_Release(&r);
                } else {
                    RValue_Release(&arr);
                }
            } else {  // structs reached from a weak reference in the sink stored again
                if (g_Check21Sink->m_slotMap) g_Check21Sink->m_slotMap->ForEach([&](int32_t, RValue* r) {
                    if ((r->kind & KIND_MASK) != VALUE_STRUCT || r->pObj == nullptr) return;
                    if (r->pObj->m_kind != OBJECT_KIND_WEAKREF || rng() % 3) return;
                    ZBObjectBase* t = static_cast<CWeakRef*>(r->pObj)->m_target;
                    if (t) a->AddObject(name, t, PROP_DEFAULT);
                });
            }
        }
        if (rng() % 40 == 0) GC_CollectGenerations(static_cast<int32_t>(rng() % 5));
        else GC_CollectGenerations(-1);
        if (rng() % 8 == 0) GC_ProcessDecRefList();
        if (rng() % 100 == 0) GC_SetThreadFreeRequested(rng() % 2 == 0);
        std::set<ZBObjectBase*> seen;
        Check21Gc_Walk({root, g_Check21Sink}, &seen);
        live.assign(seen.begin(), seen.end());
        for (ZBObjectBase* o : seen) {
            ASSERT_TRUE(IsLive(o, o->m_tableSlot)) << "round " << round << " kind " << o->m_kind;
            if (o->m_kind != OBJECT_KIND_WEAKREF) continue;
            ZBObjectBase* t = static_cast<CWeakRef*>(o)->m_target;
            if (t == nullptr) continue;
            ASSERT_TRUE(IsLive(t, t->m_tableSlot)) << "round " << round << ": a weak target freed";
        }
    }
    GC_RemoveRoot(root);
    GC_RemoveRoot(g_Check21Sink);
    g_Check21Sink = nullptr;
    GC_SetTargetFrameTime(100);
    for (int i = 0; i < 4; ++i) GC_Collect();
    GC_ProcessDecRefList();
    EXPECT_TRUE(TableConsistent());
    EXPECT_EQ(g_GCObjectTable.count, baseline);
}

}  // namespace
