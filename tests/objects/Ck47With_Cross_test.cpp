// A long mixed run of creation, destruction, deactivation and activation,
// object changes, copies, sweeps and end-of-step list updates: after every
// operation with-statements of both runners, instance_number, instance_find
// and instance_exists agree on the live instances of each object, and all
// visits the live instances of the room's active list.
#include <functional>
#include <random>
#include <set>
#include <vector>

#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "VMAsm.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/Variable.h"
#include "objects/Instance_Iterator.h"
#include "objects/With.h"

using namespace objtest;
using testval::Num;

namespace Ck47WithCrossTests {

using namespace VMAsmTypes;

// Random operations change the instances, and after each one a model built from every instance's
// flags and object is compared with what the runners and built-ins report. The helpers below walk
// a target once through the compiled with-statement and once through interpreted bytecode. The
// fixture supplies the small object family that both walks select from.
struct Ck47WithCross : GameBuiltinsTest {
    std::vector<std::optional<ObjectDef>> Objects() const override
    {
        // The second field is the parent's index, so target 0 takes in objects 0, 1 and 2, target
        // 1 takes in 1 and 2, and lone (3) matches only itself.
        return {ObjectDef{"base"}, ObjectDef{"child", 0}, ObjectDef{"grand", 1}, ObjectDef{"lone"}};
    }
};

std::vector<ZBObjectBase*> Ck47WithCrossCompiled(int32_t target)
{
    std::vector<ZBObjectBase*> seen;
    RValue t;
    RValue_InitReal(&t, target);
    WithIterator it;
    CInstance* s = nullptr;
    CInstance* o = nullptr;
    // With_Begin has already put the first instance in s, so the body runs before With_Next;
    // advancing first would lose that instance.
    if (With_Begin(&it, &s, &o, &t) > 0) {
        do seen.push_back(s);
        while (With_Next(&it, &s));
    }
    // This runs for an empty selection too, so each With_Begin has its With_End.
    With_End(&it, &s, &o);
    return seen;
}

double Ck47WithCrossSeen(CInstance* i, int32_t id)
{
    RValue v;
    RValue_InitUnset(&v);
    Variable_GetValue(reinterpret_cast<ZBObjectBase*>(i), id, NO_ARRAY_INDEX, &v, false, false);
    double d = KindOf(&v) == VALUE_NUMBER ? v.val : 0;
    RValue_Release(&v);
    return d;
}
// The counter is first set to 0 on every tracked instance, deactivated and destroyed ones
// included, or a 1 left by the previous target would look like a visit. The bytecode then adds 1
// to self's counter per visit: 1 means visited once, 2 would mean twice.
void Ck47WithCrossInterpreted(int32_t target, const std::vector<CInstance*>& all, int32_t id)
{
    for (CInstance* i : all) {
        RValue zero;
        RValue_InitReal(&zero, 0);
        Variable_SetValue(reinterpret_cast<ZBObjectBase*>(i), id, NO_ARRAY_INDEX, &zero);
    }
    VMAsm a;
    // PushEnv names label 2, where the PopEnv stands, as its way out; PopEnv goes back to label 1
    // for the next instance.
    a.PushI(target).PushEnv(2).Label(1);
    a.PushVar(-1, id).PushD(1).Bin(0x0C, V, D).PopVar(-1, id, V);
    a.Label(2).PopEnv(1).PushD(0).Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    buffer.m_localCount = 4;
    RValue r;
    RValue_InitUnset(&r);
    VM_ExecuteBuffer(&buffer, "with", nullptr, nullptr, &r, 0, nullptr);
    RValue_Release(&r);
}
TEST_F(Ck47WithCross, TargetsAgreeThroughMixedChangesInOneStepAndAcrossSteps)
{
    // The seed is fixed and the numbers are reduced with % instead of a distribution, so a failing
    // round number can be reached again by rerunning.
    std::mt19937 rng(1234);
    // Holds each instance the test made, deactivated and destroyed ones too, until operation 9
    // drops the destroyed ones.
    std::vector<CInstance*> all;
    const int32_t seenId = Code_Variable_Lookup("ck47_seen");
    for (int round = 0; round < 600; ++round) {
        int op = rng() % 11;
        CInstance* pick = all.empty() ? nullptr : all[rng() % all.size()];
        switch (op) {
        case 0: all.push_back(Create(rng() % 4)); break;
        case 1:
            // An entry may already be destroyed, as destroyed instances stay in the vector until
            // the next sweep.
            if (pick && !(pick->m_instanceFlags & INSTANCE_SKIP_MASK)) Command_Destroy(pick);
            break;
        case 2:
            if (pick) pick->Deactivate();
            break;
        case 3:
            if (pick) pick->Activate();
            break;
        case 4:
            if (pick && !(pick->m_instanceFlags & INSTANCE_DESTROYED)) pick->ChangeObject(rng() % 4);
            break;
        case 5: UpdateActiveLists(); break;
        case 6: {
            RValue r = CallBuiltin("instance_activate_object", {Num(double(rng() % 4))});
            RValue_Release(&r);
            break;
        }
        case 7: {
            RValue r = CallBuiltin("instance_deactivate_object", {Num(double(rng() % 4))});
            RValue_Release(&r);
            break;
        }
        case 8:
            // With one operation in eleven and one chance in four, this happens in about 1 of 44
            // rounds, so deactivated instances can gather in between.
            if (rng() % 4 == 0) {
                RValue r = CallBuiltin("instance_activate_all", {});
                RValue_Release(&r);
            }
            break;
        case 9:
            // The pointers must go before the sweep takes the instances away, since the checks
            // below read the flags through every pointer left in the vector.
            std::erase_if(all, [](CInstance* i) { return (i->m_instanceFlags & INSTANCE_DESTROYED) != 0; });
            g_RunRoom->RemoveDestroyedInstances(false);
            break;
        case 10:
            if (pick && !(pick->m_instanceFlags & INSTANCE_DESTROYED)) {
                RValue r = CallBuiltin("instance_copy", {Num(0)}, pick);
                // The low 32 bits of a reference are the instance id, which is looked up to get
                // the pointer to track.
                if ((r.kind & KIND_MASK) == VALUE_REF)
                    all.push_back(Instance_FindById(static_cast<int32_t>(r.v64 & 0xFFFFFFFF)));
            }
            break;
        }
        for (int32_t obj = 0; obj < 4; ++obj) {
            std::vector<ZBObjectBase*> w = Ck47WithCrossCompiled(obj);
            std::set<ZBObjectBase*> ws(w.begin(), w.end());
            // The set drops repeats, so a smaller set means that the walk met an instance twice.
            ASSERT_EQ(ws.size(), w.size()) << round << " dup in with " << obj;
            // Worked out from flags and object matching alone, without the lists that the walks
            // and built-ins use.
            std::set<ZBObjectBase*> truth;
            for (CInstance* i : all)
                if (!(i->m_instanceFlags & INSTANCE_SKIP_MASK) && Instance_MatchesObject(i, obj)) truth.insert(i);
            ASSERT_EQ(ws, truth) << round << " with " << obj << " op " << op;
            RValue n = CallBuiltin("instance_number", {Num(obj)});
            ASSERT_EQ(n.val, double(truth.size())) << round << " number " << obj << " op " << op;
            std::set<ZBObjectBase*> found;
            for (int k = 0;; ++k) {
                RValue f = CallBuiltin("instance_find", {Num(obj), Num(k)});
                // Past the last match the result is no reference, which ends the search; the limit
                // below stops a search that never ends.
                if ((f.kind & KIND_MASK) != VALUE_REF) break;
                found.insert(Instance_FindById(static_cast<int32_t>(f.v64 & 0xFFFFFFFF)));
                ASSERT_LT(k, 1000);
            }
            ASSERT_EQ(found, truth) << round << " find " << obj << " op " << op;
            Ck47WithCrossInterpreted(obj, all, seenId);
            for (CInstance* i : all)
                ASSERT_EQ(Ck47WithCrossSeen(i, seenId), truth.count(i) ? 1.0 : 0.0)
                    << round << " vm " << obj << " op " << op;
            RValue e = CallBuiltin("instance_exists", {Num(obj)});
            ASSERT_EQ(e.val, truth.empty() ? 0.0 : 1.0) << round;
        }
        // Narrower than the object targets: an instance activated again but still on the inactive
        // list matches its object, yet all does not visit it until the lists are updated.
        std::set<ZBObjectBase*> truthAll;
        for (CInstance* i : all)
            if (!(i->m_instanceFlags & INSTANCE_SKIP_MASK) && !(i->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST))
                truthAll.insert(i);
        std::vector<ZBObjectBase*> wa = Ck47WithCrossCompiled(TARGET_ALL);
        ASSERT_EQ(std::set<ZBObjectBase*>(wa.begin(), wa.end()), truthAll) << round;
    }
}

}  // namespace Ck47WithCrossTests
