// The built-ins that act on every instance of an object (instance_destroy,
// instance_deactivate_object, instance_activate_object) in the step some
// instance changed object or came back from the inactive list: it is not on
// its new object's lists until the step ends, yet it is of that object and
// no longer of the one it left.
#include <string>
#include <vector>

#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "ObjCheck.h"
#include "TestValues.h"
#include "objects/Command_Instance.h"

using namespace objtest;
using testval::Num;

namespace {

// Checks which object an instance answers to between a change of object or an activation and the
// next UpdateActiveLists. Each combination loads a fresh game, creates one instance, brings it
// into the pending state a case describes, then acts on one of the three objects and compares the
// result with Audit32PtIsOf. Destruction is followed through a global log of events, deactivation
// and activation through instance_exists and instance_number. These values are positions in the
// list Objects() returns, so the two must change together.
enum : int32_t { kAudit32PtShape = 0, kAudit32PtSquare = 1, kAudit32PtPlain = 2 };  // square's parent is shape

// Global because the event handlers are plain functions with no fixture to write to; both append
// here, so the log also shows the order of the events.
std::vector<std::string> g_audit32PtEvents;

void Audit32PtDestroy(CInstance* self, CInstance*)
{
    g_audit32PtEvents.push_back("destroy " + std::to_string(self->m_id));
}
void Audit32PtCleanUp(CInstance* self, CInstance*)
{
    g_audit32PtEvents.push_back("cleanup " + std::to_string(self->m_id));
}

// Each object gets its own pair of handlers, so the log reads the same whichever object the
// instance is of when it is destroyed.
std::vector<EventDef> Audit32PtEvents()
{
    return {{EVENT_DESTROY, 0, Audit32PtDestroy}, {EVENT_CLEANUP, 0, Audit32PtCleanUp}};
}

struct Audit32InstPendingTargets : GameBuiltinsTest {
    std::vector<std::optional<ObjectDef>> Objects() const override
    {
        return {ObjectDef{"shape", -1, Audit32PtEvents()}, ObjectDef{"square", kAudit32PtShape, Audit32PtEvents()},
                ObjectDef{"plain", -1, Audit32PtEvents()}};
    }
};

// How the instance came to be of its object in this step.
enum class Audit32PtHow { Changed, Activated, ActivatedAndChanged };

// For a row that is only activated, from and into are equal, as no instance_change is made.
struct Audit32PtCase {
    const char* what;
    Audit32PtHow how;
    int32_t from;  // its object before the step
    int32_t into;  // its object now
};

const std::vector<Audit32PtCase>& Audit32PtCases()
{
    static const std::vector<Audit32PtCase> cases = {
        {"changed into a child", Audit32PtHow::Changed, kAudit32PtPlain, kAudit32PtSquare},
        {"changed from a child into an unrelated object", Audit32PtHow::Changed, kAudit32PtSquare, kAudit32PtPlain},
        {"activated", Audit32PtHow::Activated, kAudit32PtSquare, kAudit32PtSquare},
        {"activated, then changed", Audit32PtHow::ActivatedAndChanged, kAudit32PtSquare, kAudit32PtPlain},
    };
    return cases;
}

// Square counts as shape because shape is its parent, but not the other way round: (shape, square)
// is true and (square, shape) is false. One level is enough for these three objects.
bool Audit32PtIsOf(int32_t object, int32_t now)
{
    return object == now || (object == kAudit32PtShape && now == kAudit32PtSquare);
}

}  // namespace

TEST_F(Audit32InstPendingTargets, DestroyByObjectReachesTheInstanceForItsObjectNow)
{
    for (const Audit32PtCase& c : Audit32PtCases()) {
        for (const int32_t object : {kAudit32PtShape, kAudit32PtSquare, kAudit32PtPlain}) {
            for (const bool withEvent : {true, false}) {
                SCOPED_TRACE(std::string(c.what) + ", object " + std::to_string(object) +
                             (withEvent ? ", with Destroy" : ", CleanUp only"));
                // A fresh game each time leaves the created instance as the only one, so the
                // counts below can be exactly 1 or 0.
                ASSERT_TRUE(LoadGame(Objects()));
                CInstance* i = Create(c.from, 10, 10);
                if (c.how != Audit32PtHow::Changed) {
                    CallBuiltin("instance_deactivate_object", {Num(i->m_id)});
                    // The update settles the deactivation, so the activation that follows starts
                    // from an instance already on the inactive list. No update follows the
                    // activation itself: that pending state is what is tested.
                    UpdateActiveLists();
                    CallBuiltin("instance_activate_object", {Num(i->m_id)});
                }
                if (c.how != Audit32PtHow::Activated) CallBuiltin("instance_change", {Num(c.into), Num(0)}, i);
                // Drops whatever the preparation logged, so that only events of the destroy call
                // are compared.
                g_audit32PtEvents.clear();
                CallBuiltin("instance_destroy", {Num(object), Num(withEvent ? 1 : 0)});
                const std::string id = std::to_string(i->m_id);
                std::vector<std::string> expected;
                // For plain changed into square, destroying shape or square logs Destroy and then
                // CleanUp, or CleanUp alone without the event. Destroying plain, the object it
                // left, logs nothing and the instance lives on.
                if (Audit32PtIsOf(object, c.into)) {
                    if (withEvent) expected.push_back("destroy " + id);
                    expected.push_back("cleanup " + id);
                }
                EXPECT_EQ(g_audit32PtEvents, expected);
                // Asked before the lists are updated: a destroyed instance stops existing at once.
                EXPECT_EQ(objcheck::Real("instance_exists", {Num(i->m_id)}), expected.empty() ? 1.0 : 0.0);
                UpdateActiveLists();
                EXPECT_EQ(objcheck::Real("instance_number", {Num(c.into)}), expected.empty() ? 1.0 : 0.0);
            }
        }
    }
}

TEST_F(Audit32InstPendingTargets, DeactivateAndActivateByObjectFollowTheObjectNow)
{
    for (const Audit32PtCase& c : Audit32PtCases()) {
        for (const int32_t object : {kAudit32PtShape, kAudit32PtSquare, kAudit32PtPlain}) {
            SCOPED_TRACE(std::string(c.what) + ", object " + std::to_string(object));
            ASSERT_TRUE(LoadGame(Objects()));
            CInstance* i = Create(c.from, 10, 10);
            if (c.how != Audit32PtHow::Changed) {
                CallBuiltin("instance_deactivate_object", {Num(i->m_id)});
                UpdateActiveLists();
                CallBuiltin("instance_activate_object", {Num(i->m_id)});
            }
            if (c.how != Audit32PtHow::Activated) CallBuiltin("instance_change", {Num(c.into), Num(0)}, i);
            const bool of = Audit32PtIsOf(object, c.into);
            CallBuiltin("instance_deactivate_object", {Num(object)});
            // A deactivated instance neither exists nor is counted, even before the lists are
            // updated.
            EXPECT_EQ(objcheck::Real("instance_exists", {Num(i->m_id)}), of ? 0.0 : 1.0);
            EXPECT_EQ(objcheck::Real("instance_number", {Num(c.into)}), of ? 0.0 : 1.0);
            // Back by the object it is of now, in the same step and once the
            // lists are updated; never by the object it left.
            CallBuiltin("instance_activate_object", {Num(object)});
            // True on both paths: the instance was either brought back by the same object or never
            // deactivated.
            EXPECT_EQ(objcheck::Real("instance_exists", {Num(i->m_id)}), 1.0);
            CallBuiltin("instance_deactivate_object", {Num(i->m_id)});
            UpdateActiveLists();
            // Leaves out the row where the object did not change, since activating by its old
            // object would rightly bring it back.
            if (c.from != c.into && !Audit32PtIsOf(c.from, c.into)) {
                CallBuiltin("instance_activate_object", {Num(c.from)});
                EXPECT_EQ(objcheck::Real("instance_exists", {Num(i->m_id)}), 0.0);
            }
            CallBuiltin("instance_activate_object", {Num(c.into)});
            EXPECT_EQ(objcheck::Real("instance_exists", {Num(i->m_id)}), 1.0);
            // The count for a parent includes instances of its children, so shape counts a square
            // that is still pending, and does not count a plain.
            EXPECT_EQ(objcheck::Real("instance_number", {Num(kAudit32PtShape)}),
                      Audit32PtIsOf(kAudit32PtShape, c.into) ? 1.0 : 0.0);
            UpdateActiveLists();
            // Still exactly one after the update, so the pending instance was not entered twice.
            EXPECT_EQ(objcheck::Real("instance_number", {Num(c.into)}), 1.0);
        }
    }
}
