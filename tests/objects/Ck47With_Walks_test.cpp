// with-statements of compiled code whose bodies create, destroy, deactivate
// and nest over the instances they walk, and the finding and counting
// built-ins at the edges of their arguments.
#include <cmath>
#include <functional>
#include <vector>

#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "objects/With.h"

using namespace objtest;
using testval::Num;

namespace {

using Ck47WithSeen = std::vector<ZBObjectBase*>;

// Runs with (target) { body } as compiled code does; the selves the body saw.
Ck47WithSeen Ck47WithRun(const RValue& target, CInstance*& self, CInstance*& other,
                         const std::function<void(CInstance*, CInstance*)>& body = nullptr)
{
    Ck47WithSeen seen;
    WithIterator it;
    // self and other are the caller's own variables: the walk changes them in place, and With_End
    // puts the old values back.
    if (With_Begin(&it, &self, &other, &target) > 0) {
        do {
            seen.push_back(self);
            // The default body is an empty std::function, which tests false, so the walk only
            // records.
            if (body) body(self, other);
        } while (With_Next(&it, &self));
    }
    With_End(&it, &self, &other);
    return seen;
}

// Starts with no other and checks on every call that self and other come back as they were,
// whatever the body did.
Ck47WithSeen Ck47WithRun(double target, CInstance* self = nullptr,
                         const std::function<void(CInstance*, CInstance*)>& body = nullptr)
{
    RValue t;
    RValue_InitReal(&t, target);
    CInstance* s = self;
    CInstance* o = nullptr;
    Ck47WithSeen seen = Ck47WithRun(t, s, o, body);
    EXPECT_EQ(s, self);
    EXPECT_EQ(o, nullptr);
    return seen;
}

struct Ck47WithWalks : GameBuiltinsTest {
    std::vector<std::optional<ObjectDef>> Objects() const override
    {
        return {ObjectDef{"base"}, ObjectDef{"child", 0}, ObjectDef{"lone"}};
    }
    // A reference becomes its id and a number its value. Any other kind becomes NaN, which equals
    // nothing, so an EXPECT_EQ on it fails.
    static double Real(const RValue& r)
    {
        const uint32_t k = r.kind & KIND_MASK;
        if (k == VALUE_REF) return static_cast<int32_t>(r.v64 & 0xFFFFFFFF);
        if (k == VALUE_NUMBER) return r.val;
        return std::nan("");
    }
    double Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        // The number is read before the release, as the result must not be used after it.
        RValue r = CallBuiltin(name, std::move(args), self);
        double d = Real(r);
        RValue_Release(&r);
        return d;
    }
};

}  // namespace

// The selection is fixed when the walk begins, and it runs from the newest instance to the oldest:
// a, b, c made in that order are visited as c, b, a. Object 0 includes b, whose object is a child
// of it.
TEST_F(Ck47WithWalks, BodiesThatCreateDestroyOrDeactivateStillWalkTheStartingSelection)
{
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    CInstance* c = Create(0);
    // Creating more of the object: only the three of the start are visited.
    int32_t made = 0;
    EXPECT_EQ(Ck47WithRun(0, nullptr, [&](CInstance*, CInstance*) { Create(0), ++made; }), (Ck47WithSeen{c, b, a}));
    EXPECT_EQ(made, 3);
    // Three at the start and one made by each of the three bodies.
    EXPECT_EQ(Call("instance_number", {Num(0)}), 6.0);
    // Destroying the next one: it is still visited, and counts no more.
    CInstance* lone1 = Create(2);
    CInstance* lone2 = Create(2);
    CInstance* lone3 = Create(2);
    EXPECT_EQ(Ck47WithRun(2, nullptr,
                          [&](CInstance* s, CInstance*) {
                              if (s == lone3) Command_Destroy(lone2);
                          }),
              (Ck47WithSeen{lone3, lone2, lone1}));
    EXPECT_EQ(Call("instance_number", {Num(2)}), 2.0);
    // instance_find counts from the oldest, the reverse of the walk: with lone2 destroyed, lone1
    // is index 0, lone3 is index 1, and index 2 gives -4, no instance.
    EXPECT_EQ(Call("instance_find", {Num(2), Num(1)}), lone3->m_id);
    EXPECT_EQ(Call("instance_find", {Num(2), Num(2)}), -4.0);
    // Deactivating all from the first body: the others are still visited.
    EXPECT_EQ(Ck47WithRun(2, nullptr,
                          [&](CInstance* s, CInstance*) {
                              // The 0 means that self is not spared, so the count afterwards is 0.
                              // lone2 is missing from this walk because it was destroyed before
                              // the walk began.
                              RValue r = CallBuiltin("instance_deactivate_all", {Num(0)}, s);
                              RValue_Release(&r);
                          }),
              (Ck47WithSeen{lone3, lone1}));
    EXPECT_EQ(Call("instance_number", {Num(2)}), 0.0);
    // Everything made so far is now deactivated or destroyed, so all has nothing to visit.
    EXPECT_EQ(Ck47WithRun(TARGET_ALL), Ck47WithSeen{});
    EXPECT_EQ(WithList_Count(), 0);
}

TEST_F(Ck47WithWalks, NestedWithsOverTheSameObjectKeepEachOthersSelfAndOther)
{
    CInstance* a = Create(0);
    CInstance* b = Create(0);
    CInstance* c = Create(1);
    CInstance* lone = Create(2);
    std::vector<std::pair<ZBObjectBase*, ZBObjectBase*>> inner;
    Ck47WithSeen outerOthers;
    // The walk starts with lone as self, so lone is other in each outer body.
    Ck47WithSeen outer = Ck47WithRun(0, lone, [&](CInstance* s, CInstance* o) {
        outerOthers.push_back(o);
        // Copies are handed to the inner walk, which overwrites them; s and o stay untouched to
        // compare with afterwards.
        CInstance* is = s;
        CInstance* io = o;
        RValue t;
        RValue_InitReal(&t, 0);
        Ck47WithRun(t, is, io, [&](CInstance* s2, CInstance* o2) {
            inner.push_back({s2, o2});
            // with (other) inside: the outer self; with (self): the inner one.
            CInstance* ws = s2;
            CInstance* wo = o2;
            RValue other;
            RValue_InitReal(&other, TARGET_OTHER);
            // Inside the inner walk other is the outer self, so with (other) visits exactly s.
            EXPECT_EQ(Ck47WithRun(other, ws, wo), Ck47WithSeen{s});
            EXPECT_EQ(ws, s2);
            EXPECT_EQ(wo, o2);
        });
        EXPECT_EQ(is, s);
        EXPECT_EQ(io, o);
    });
    EXPECT_EQ(outer, (Ck47WithSeen{c, b, a}));
    EXPECT_EQ(outerOthers, (Ck47WithSeen{lone, lone, lone}));
    // Three outer bodies each walk the same three instances.
    ASSERT_EQ(inner.size(), 9u);
    for (size_t k = 0; k < 9; ++k) {
        // k % 3 is the place in the inner walk and k / 3 the place in the outer one: for k = 5 the
        // inner self is a and its other is b.
        EXPECT_EQ(inner[k].first, (Ck47WithSeen{c, b, a})[k % 3]) << k;
        EXPECT_EQ(inner[k].second, outer[k / 3]) << k;
    }
}

TEST_F(Ck47WithWalks, NumbersThatNameNothingSelectNothing)
{
    // Objects 0 and 2 have live instances, so a number wrongly turned into 0 or 2 would select
    // something and fail the check.
    Create(0);
    Create(2);
    // The list mixes negative numbers, NaN, a fraction and values far outside 32 bits; the last
    // one would be 50000 if only its low 32 bits were kept.
    for (double t : {50000.0, 99999.0, -8.0, -10.0, -16.0, -100.0, -4.0, -5.0, -7.0, std::nan(""), 1e300, -1e300,
                     99999.5, 4294967296.0 + 50000})
        EXPECT_EQ(Ck47WithRun(t), Ck47WithSeen{}) << t;
}

TEST_F(Ck47WithWalks, FindAndNumberAtTheEdges)
{
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    CInstance* c = Create(0);
    const double none = -4.0;
    // Indexes start at 0 with the oldest, so a, b, c are 0, 1, 2 and index 3 is the first one past
    // the end.
    EXPECT_EQ(Call("instance_find", {Num(0), Num(2)}), c->m_id);
    EXPECT_EQ(Call("instance_find", {Num(0), Num(3)}), none);
    EXPECT_EQ(Call("instance_find", {Num(0), Num(2147483647.0)}), none);
    // One more than the largest signed 32-bit number, so it must not wrap to a negative index.
    EXPECT_EQ(Call("instance_find", {Num(0), Num(2147483648.0)}), none);
    // This is 2 to the power 32, whose low 32 bits are 0; cut down to those it would wrongly find
    // a.
    EXPECT_EQ(Call("instance_find", {Num(0), Num(4294967296.0)}), none);
    EXPECT_EQ(Call("instance_find", {Num(0), Num(std::nan(""))}), none);
    EXPECT_EQ(Call("instance_find", {Num(0), Num(-2147483648.0)}), none);
    EXPECT_EQ(Call("instance_find", {Num(TARGET_ALL), Num(0)}), a->m_id);
    // An instance id as target selects that one instance, so only index 0 finds it.
    EXPECT_EQ(Call("instance_find", {Num(b->m_id), Num(0)}), b->m_id);
    EXPECT_EQ(Call("instance_find", {Num(b->m_id), Num(1)}), none);
    // Destroyed in this step: not found, not counted.
    Command_Destroy(a);
    // With a gone the others move down: b is now index 0 and c index 1.
    EXPECT_EQ(Call("instance_find", {Num(0), Num(0)}), b->m_id);
    EXPECT_EQ(Call("instance_find", {Num(0), Num(1)}), c->m_id);
    EXPECT_EQ(Call("instance_find", {Num(0), Num(2)}), none);
    EXPECT_EQ(Call("instance_number", {Num(0)}), 2.0);
    EXPECT_EQ(Call("instance_number", {Num(TARGET_ALL)}), 2.0);
    EXPECT_EQ(Call("instance_number", {Num(a->m_id)}), 0.0);
    // Deactivated in this step, then moved to the inactive list, then
    // activated again in a later step: counted once.
    b->Deactivate();
    // Only c is left to count for object 0, even before the lists are updated.
    EXPECT_EQ(Call("instance_number", {Num(0)}), 1.0);
    EXPECT_EQ(Call("instance_number", {Num(1)}), 0.0);
    UpdateActiveLists();
    EXPECT_EQ(Call("instance_number", {Num(0)}), 1.0);
    RValue r = CallBuiltin("instance_activate_object", {Num(1)});
    RValue_Release(&r);
    EXPECT_EQ(Call("instance_number", {Num(0)}), 2.0);
    EXPECT_EQ(Call("instance_number", {Num(1)}), 1.0);
    // Coming back puts b behind c: it was index 0 before and is index 1 now. The walk below runs
    // the other way and so meets b first.
    EXPECT_EQ(Call("instance_find", {Num(0), Num(1)}), b->m_id);
    EXPECT_EQ(Ck47WithRun(0), (Ck47WithSeen{b, c}));
    UpdateActiveLists();
    // The update moves b between lists and must neither lose it nor count it twice.
    EXPECT_EQ(Call("instance_number", {Num(0)}), 2.0);
}

// Two live instances are there to be found, so -4 can only come from the NaN coordinate, tried
// once as x with an object and once as y with all.
TEST_F(Ck47WithWalks, NearestAndFurthestOfNoNumberFindNone)
{
    Create(0, 10, 10);
    Create(0, 20, 20);
    const double nan = std::nan("");
    for (const char* name : {"instance_nearest", "instance_furthest"}) {
        EXPECT_EQ(Call(name, {Num(nan), Num(0), Num(0)}), -4.0) << name;
        EXPECT_EQ(Call(name, {Num(0), Num(nan), Num(TARGET_ALL)}), -4.0) << name;
    }
}
