// Event code that nests with-statements and, from inside them, creates,
// destroys, changes, copies, deactivates and activates instances of the
// objects being walked, many times over with end-of-step updates and sweeps
// between: nothing is visited twice in a walk, and every walk of an object
// meets as many instances as instance_number counts.
#include <random>
#include <set>
#include <vector>

#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "TestValues.h"
#include "objects/With.h"

using namespace objtest;
using testval::Num;

namespace {

// Random actions call themselves through walk bodies and through the events they set off, and the
// test then checks that the instance lists are still whole. Events are plain functions without a
// context argument, so the generator, the nesting depth and the on switch are shared through this
// one global. The fixture resets it before each test.
struct Ck47WithNestState {
    std::mt19937 rng{5};
    int32_t depth = 0;
    bool on = false;
} g_ck47WithNest;

void Ck47WithNestWalk(int32_t target, void (*body)(CInstance*))
{
    RValue t;
    RValue_InitReal(&t, target);
    // The destructor calls With_End however the walk is left, an exception included.
    struct Scope {
        WithIterator it;
        CInstance* self = nullptr;
        CInstance* other = nullptr;
        ~Scope() { With_End(&it, &self, &other); }
    } s;
    if (With_Begin(&s.it, &s.self, &s.other, &t) > 0) {
        do body(s.self);
        while (With_Next(&s.it, &s.self));
    }
}

void Ck47WithNestCall(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
{
    RValue r = CallBuiltin(name, std::move(args), self);
    RValue_Release(&r);
}

// One random action of game code run as self.
void Ck47WithNestAct(CInstance* self)
{
    Ck47WithNestState& s = g_ck47WithNest;
    // Actions run at depths 0 to 5, so at most six are nested and the seventh returns at once;
    // without the limit, events that create instances could recurse without end.
    if (!s.on || s.depth > 5) return;
    ++s.depth;
    // The object and the action are drawn in separate statements, which fixes their order and so
    // the whole sequence for a given seed.
    const double obj = static_cast<double>(s.rng() % 3);
    // Change and copy act on self, and the test's outermost call has none.
    const bool instance = ZBObject_IsInstance(self);
    switch (s.rng() % 8) {
    case 0: Command_Create(static_cast<int32_t>(obj), 0, 0, 0, nullptr, nullptr); break;
    case 1: Ck47WithNestCall("instance_destroy", {Num(obj)}); break;
    // The action is its own walk body, so each instance met may change the selection that is being
    // walked.
    case 2: Ck47WithNestWalk(static_cast<int32_t>(obj), Ck47WithNestAct); break;
    case 3: Ck47WithNestCall("instance_deactivate_object", {Num(obj)}); break;
    case 4: Ck47WithNestCall("instance_activate_all", {}); break;
    case 5:
        // The 1 asks for the events to be run, which brings control back here one level deeper.
        if (instance) Ck47WithNestCall("instance_change", {Num(obj), Num(1)}, self);
        break;
    case 6:
        if (instance) Ck47WithNestCall("instance_copy", {Num(1)}, self);
        break;
    case 7: Ck47WithNestWalk(TARGET_ALL, Ck47WithNestAct); break;
    }
    --s.depth;
}

void Ck47WithNestEvent(CInstance* self, CInstance*) { Ck47WithNestAct(self); }

struct Ck47WithNested : GameBuiltinsTest {
    std::vector<std::optional<ObjectDef>> Objects() const override
    {
        std::vector<EventDef> events = {{EVENT_CREATE, 0, Ck47WithNestEvent},
                                        {EVENT_DESTROY, 0, Ck47WithNestEvent},
                                        {EVENT_CLEANUP, 0, Ck47WithNestEvent}};
        return {ObjectDef{"base", -1, events}, ObjectDef{"child", 0, events}, ObjectDef{"lone", -1, events}};
    }
    void SetUp() override
    {
        GameBuiltinsTest::SetUp();
        // Assigned after the base set-up, so every test starts from seed 5 at depth 0.
        g_ck47WithNest = Ck47WithNestState();
        g_ck47WithNest.on = true;
    }
    void TearDown() override
    {
        g_ck47WithNest.on = false;  // the room's end runs the events too
        GameBuiltinsTest::TearDown();
    }
};

}  // namespace

TEST_F(Ck47WithNested, WalksThatChangeTheirObjectsFromEventsStayWhole)
{
    for (int32_t round = 0; round < 3000; ++round) {
        g_ck47WithNest.depth = 0;
        Ck47WithNestAct(nullptr);
        // Updates come every 5 rounds and sweeps every 17, so many checks meet lists with changes
        // still pending; both fall together on rounds 0, 85, 170 and so on.
        if (round % 5 == 0) UpdateActiveLists();
        if (round % 17 == 0) room->RemoveDestroyedInstances(false);
        for (int32_t obj = 0; obj < 3; ++obj) {
            RValue t;
            RValue_InitReal(&t, obj);
            WithIterator it;
            CInstance* self = nullptr;
            CInstance* other = nullptr;
            std::set<CInstance*> seen;
            bool twice = false;
            if (With_Begin(&it, &self, &other, &t) > 0) {
                // insert reports false in second for an instance already met, and |= keeps that
                // result for the rest of the walk.
                do twice |= !seen.insert(self).second;
                while (With_Next(&it, &self));
            }
            // The walk is closed before the assertions, because a failing ASSERT returns from the
            // test at once.
            With_End(&it, &self, &other);
            ASSERT_FALSE(twice) << round;
            RValue n = CallBuiltin("instance_number", {Num(obj)});
            ASSERT_EQ(n.val, static_cast<double>(seen.size())) << round << " " << obj;
        }
    }
    // Nested walks left from inside events must have given back their lists as well.
    EXPECT_EQ(WithList_Count(), 0);
}
