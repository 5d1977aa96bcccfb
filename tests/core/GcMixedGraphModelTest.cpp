// The collector against a model of what game code holds: structs linked
// through members, arrays, static structs, bound methods and weak references,
// changed through the built-ins between incremental steps of every depth,
// with freeing on the collector thread or not. Whatever the model reaches
// stays registered with its members whole; after a full collection a weak
// reference reads alive exactly when its target is still reached.
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "../objects/GC_Support.h"
#include "Builtins.h"
#include "core/Builtin_Names.h"
#include "core/Code_Call.h"
#include "core/Code_Function.h"

namespace {

struct Check27GcModel : GCBuiltinsTestBase, testing::WithParamInterface<bool> {
    void SetUp() override { StartWithAreas(GetParam(), {BUILTIN_AREA_MISC, BUILTIN_AREA_MATH}); }
};

INSTANTIATE_TEST_SUITE_P(Check27GcThread, Check27GcModel, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "ThreadOn" : "ThreadOff"; });

RValue Gc27_Num(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue Gc27_Text(const char* s)
{
    RValue v;
    RValue_InitString(&v, s);
    return v;
}

RValue Gc27_Copy(const RValue& v)
{
    RValue c;
    RValue_CopyConstruct(&c, &v);
    return c;
}

// The objects the model reaches while a step runs, and the dispose calls
// that met one of them.
const std::set<ZBObjectBase*>* g_Gc27Reached = nullptr;
int g_Gc27DisposeOnReached = 0;
int g_Gc27DisposeCalls = 0;

void Gc27_Dispose(RValue&, CInstance* self, CInstance*, int32_t, RValue*)
{
    ++g_Gc27DisposeCalls;
    if (g_Gc27Reached && g_Gc27Reached->count(reinterpret_cast<ZBObjectBase*>(self))) ++g_Gc27DisposeOnReached;
}

}  // namespace

TEST_P(Check27GcModel, MixedGraphKeepsWhatIsReachedAndWeakReferencesFollowIt)
{
    std::mt19937 rng(GetParam() ? 27 : 72);
    enum Kind { STRUCT, ARRAY, METHOD, WEAK };
    struct Node {
        Kind kind = STRUCT;
        int id = -1;
        std::map<int, ZBObjectBase*> edges;  // member slot (or array index) -> object
        ZBObjectBase* proto = nullptr;       // static struct
        ZBObjectBase* weakTarget = nullptr;  // what a weak reference was made to
        int weakTargetId = -1;
    };
    std::map<ZBObjectBase*, Node> model;
    std::set<ZBObjectBase*> roots;
    int nextId = 0;
    const int32_t absRow = Function_FindBuiltin("abs");
    ASSERT_GE(absRow, 0);

    auto add = [&](ZBObjectBase* o, Kind k) {
        Node n;
        n.kind = k;
        n.id = nextId++;
        model[o] = n;
        if (k == STRUCT) o->AddReal("gcm_id", model[o].id, PROP_DEFAULT);
        return o;
    };
    auto pickStruct = [&]() -> ZBObjectBase* {
        std::vector<ZBObjectBase*> s;
        for (auto& [o, n] : model)
            if (n.kind == STRUCT) s.push_back(o);
        return s.empty() ? nullptr : s[rng() % s.size()];
    };
    auto pickAny = [&]() -> ZBObjectBase* {
        auto it = model.begin();
        std::advance(it, static_cast<long>(rng() % model.size()));
        return it->first;
    };
    auto name = [](int slot) { return "gcm_e" + std::to_string(slot); };
    // Reached objects; weak references do not hold their targets.
    auto reached = [&] {
        std::set<ZBObjectBase*> seen;
        std::multimap<ZBObjectBase*, ZBObjectBase*> weakOf;
        for (auto& [w, n] : model)
            if (n.kind == WEAK) weakOf.emplace(n.weakTarget, w);
        std::vector<ZBObjectBase*> todo(roots.begin(), roots.end());
        while (!todo.empty()) {
            ZBObjectBase* o = todo.back();
            todo.pop_back();
            if (!model.count(o) || !seen.insert(o).second) continue;
            for (auto& [s, e] : model[o].edges) todo.push_back(e);
            if (model[o].proto) todo.push_back(model[o].proto);
            // (The engine keeps a weak reference as long as its target.)
            auto [from, to] = weakOf.equal_range(o);
            for (auto it = from; it != to; ++it)
                if (model.count(it->second) && model[it->second].weakTargetId == model[o].id)
                    todo.push_back(it->second);
        }
        return seen;
    };
    auto prune = [&] {
        std::set<ZBObjectBase*> seen = reached();
        for (auto it = model.begin(); it != model.end();) it = seen.count(it->first) ? std::next(it) : model.erase(it);
    };
    // The target still modelled (not another object made at its address since).
    auto targetKept = [&](const Node& n) {
        auto it = model.find(n.weakTarget);
        return it != model.end() && it->second.id == n.weakTargetId;
    };
    auto holdIn = [&](ZBObjectBase* holder, int slot, const RValue& v, ZBObjectBase* o) {
        RValue r = CallBuiltin("struct_set", {GCTest_StructValue(holder), Gc27_Text(name(slot).c_str()), Gc27_Copy(v)});
        RValue_Release(&r);
        model[holder].edges[slot] = o;
    };

    // Dispose functions: a "dispose" method or the "@@Dispose@@" hook, held
    // by a struct or its static struct.
    CScriptRef* dispose = JS_NewBuiltinFunction(Gc27_Dispose, 0, false);
    GC_AddRoot(dispose);
    Code_Variable_Lookup("@@Dispose@@");
    auto giveDispose = [&](ZBObjectBase* o) {
        o->AddObject(rng() % 2 ? "dispose" : "@@Dispose@@", dispose, PROP_DEFAULT);
    };
    std::set<ZBObjectBase*> modelled;
    g_Gc27DisposeOnReached = 0;
    g_Gc27DisposeCalls = 0;

    for (int i = 0; i < 20; ++i) {
        ZBObjectBase* o = add(NewStruct(), STRUCT);
        GC_AddRoot(o);
        roots.insert(o);
    }
    for (int round = 0; round < 600; ++round) {
        GC_SetTargetFrameTime(rng() % 3 == 0 ? 0 : 15);
        for (int op = 0; op < 12 && !model.empty(); ++op) {
            ZBObjectBase* a = pickStruct();
            if (a == nullptr) break;
            const int slot = static_cast<int>(rng() % 5);
            const int what = static_cast<int>(rng() % 12);
            if (what < 2 && model.size() < 900) {  // a new struct held by a
                ZBObjectBase* o = add(NewStruct(), STRUCT);
                if (rng() % 4 == 0) giveDispose(o);
                holdIn(a, slot, GCTest_StructValue(o), o);
            } else if (what < 4) {  // any object held by a
                ZBObjectBase* b = pickAny();
                if (model[b].kind == ARRAY) {
                    RValue arr;
                    RValue_InitUnset(&arr);
                    arr.kind = VALUE_ARRAY;
                    arr.pRefArray = static_cast<GCArrayThing*>(b)->m_array;
                    holdIn(a, slot, arr, b);
                } else {
                    holdIn(a, slot, GCTest_StructValue(b), b);
                }
            } else if (what < 6) {  // an edge dropped
                RValue r = CallBuiltin("struct_remove", {GCTest_StructValue(a), Gc27_Text(name(slot).c_str())});
                RValue_Release(&r);
                model[a].edges.erase(slot);
            } else if (what == 6 && model.size() < 900) {  // a new array holding a struct, held by a
                ZBObjectBase* b = pickStruct();
                RValue arr = CallBuiltin("array_create", {Gc27_Num(0)});
                RValue r = CallBuiltin("array_push", {Gc27_Copy(arr), GCTest_StructValue(b)});
                RValue_Release(&r);
                auto* thing = static_cast<ZBObjectBase*>(arr.pRefArray->thing);
                add(thing, ARRAY);
                model[thing].edges[0] = b;
                holdIn(a, slot, arr, thing);
                RValue_Release(&arr);
            } else if (what == 7 && model.size() < 900) {  // a bound method over a struct, held by a
                ZBObjectBase* b = pickStruct();
                RValue m = CallBuiltin("method", {GCTest_StructValue(b), Gc27_Num(absRow)});
                ASSERT_EQ(KindOf(&m), VALUE_STRUCT);
                add(m.pObj, METHOD);
                model[m.pObj].edges[0] = b;
                holdIn(a, slot, m, m.pObj);
                RValue_Release(&m);
            } else if (what == 8 && model.size() < 900) {  // a weak reference, held by a
                ZBObjectBase* b = pickAny();
                if (model[b].kind == ARRAY) continue;
                RValue w = CallBuiltin("weak_ref_create", {GCTest_StructValue(b)});
                ASSERT_EQ(KindOf(&w), VALUE_STRUCT);
                add(w.pObj, WEAK);
                model[w.pObj].weakTarget = b;
                model[w.pObj].weakTargetId = model[b].id;
                holdIn(a, slot, w, w.pObj);
                RValue_Release(&w);
            } else if (what == 9 && model.size() < 900 && model[a].proto == nullptr) {  // a new static struct
                ZBObjectBase* p = add(NewStruct(), STRUCT);
                if (rng() % 3 == 0) giveDispose(p);
                RValue r = CallBuiltin("static_set", {GCTest_StructValue(a), GCTest_StructValue(p)});
                RValue_Release(&r);
                model[a].proto = p;
            } else if (what == 10) {  // a root added or removed
                if (roots.count(a) && roots.size() > 1) {
                    GC_RemoveRoot(a);
                    roots.erase(a);
                } else if (!roots.count(a)) {
                    GC_AddRoot(a);
                    roots.insert(a);
                }
            } else {  // a weak reference read back and stored again
                for (auto& [o, n] : model) {
                    if (n.kind != WEAK) continue;
                    RValue ref = CallBuiltin("struct_get", {GCTest_StructValue(o), Gc27_Text("ref")});
                    RValue_Release(&ref);
                    break;
                }
            }
        }
        prune();
        modelled.clear();
        for (auto& [o, n] : model) modelled.insert(o);
        g_Gc27Reached = &modelled;
        const int depthPick = static_cast<int>(rng() % 40);
        if (depthPick == 0) GC_CollectGenerations(static_cast<int32_t>(rng() % 5));
        else GC_CollectGenerations(-1);
        if (rng() % 8 == 0) GC_ProcessDecRefList();
        g_Gc27Reached = nullptr;
        ASSERT_EQ(g_Gc27DisposeOnReached, 0) << "round " << round;
        if (rng() % 150 == 0) GC_SetThreadFreeRequested(rng() % 2 == 0);
        for (auto& [o, n] : model) {
            ASSERT_TRUE(IsLive(o, o->m_tableSlot)) << "round " << round << " id " << n.id << " kind " << n.kind;
            if (n.kind == STRUCT) {
                RValue* id = o->FindValueById(Code_Variable_Find("gcm_id"));
                ASSERT_TRUE(id && RValue_AsReal(id) == n.id) << "round " << round;
            }
            if (n.kind == WEAK && targetKept(n)) {
                ASSERT_EQ(static_cast<CWeakRef*>(o)->m_target, n.weakTarget) << "round " << round;
            }
        }
        if (round % 50 == 49) {
            // Full collections: a weak reference reads dead once its target
            // went. An object whose "@@Dispose@@" hook ran lives until the
            // next collection, and keeps what it holds until then, so they
            // run until no hook is called.
            g_Gc27Reached = &modelled;
            for (int i = 0, calls = -1; i < 20 && calls != g_Gc27DisposeCalls; ++i) {
                calls = g_Gc27DisposeCalls;
                GC_Collect();
            }
            g_Gc27Reached = nullptr;
            ASSERT_EQ(g_Gc27DisposeOnReached, 0) << "round " << round;
            for (auto& [o, n] : model) {
                if (n.kind != WEAK) continue;
                RValue alive = CallBuiltin("weak_ref_alive", {GCTest_StructValue(o)});
                EXPECT_EQ(RValue_AsReal(&alive) != 0, targetKept(n)) << "round " << round;
                RValue_Release(&alive);
            }
        }
    }
    ASSERT_TRUE(TableConsistent());
    EXPECT_GT(g_Gc27DisposeCalls, 0);
    for (ZBObjectBase* o : roots) GC_RemoveRoot(o);
    GC_RemoveRoot(dispose);
    GC_SetTargetFrameTime(100);
    GC_SetThreadFreeRequested(true);
    for (int i = 0; i < 3; ++i) GC_Collect();
    EXPECT_EQ(g_GCObjectTable.count, baseline);
}
