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

// These values are positions in the vector that Objects() returns, so reordering either one
// without the other points every case at the wrong object.
enum : int32_t { kCheck32PtShape = 0, kCheck32PtSquare = 1, kCheck32PtPlain = 2 };  // square's parent is shape

// Shared by both handlers and cleared just before the call under test. It is compared as a whole,
// so the order of entries counts too.
std::vector<std::string> g_check32PtEvents;

void Check32PtDestroy(CInstance* self, CInstance*)
{
    g_check32PtEvents.push_back("destroy " + std::to_string(self->m_id));
}
void Check32PtCleanUp(CInstance* self, CInstance*)
{
    g_check32PtEvents.push_back("cleanup " + std::to_string(self->m_id));
}

// Each object gets both handlers itself, so the log reads the same whichever type the instance
// has, without relying on square inheriting from shape.
std::vector<EventDef> Check32PtEvents()
{
    return {{EVENT_DESTROY, 0, Check32PtDestroy}, {EVENT_CLEANUP, 0, Check32PtCleanUp}};
}

struct Check32InstPendingTargets : GameBuiltinsTest {
    std::vector<std::optional<ObjectDef>> Objects() const override
    {
        return {ObjectDef{"shape", -1, Check32PtEvents()}, ObjectDef{"square", kCheck32PtShape, Check32PtEvents()},
                ObjectDef{"plain", -1, Check32PtEvents()}};
    }
};

// How the instance came to be of its object in this step.
enum class Check32PtHow { Changed, Activated, ActivatedAndChanged };

// For a plain activation from and into are equal; the object changes only in the other two ways.
struct Check32PtCase {
    const char* what;
    Check32PtHow how;
    int32_t from;  // its object before the step
    int32_t into;  // its object now
};

const std::vector<Check32PtCase>& Check32PtCases()
{
    static const std::vector<Check32PtCase> cases = {
        {"changed into a child", Check32PtHow::Changed, kCheck32PtPlain, kCheck32PtSquare},
        {"changed from a child into an unrelated object", Check32PtHow::Changed, kCheck32PtSquare, kCheck32PtPlain},
        {"activated", Check32PtHow::Activated, kCheck32PtSquare, kCheck32PtSquare},
        {"activated, then changed", Check32PtHow::ActivatedAndChanged, kCheck32PtSquare, kCheck32PtPlain},
    };
    return cases;
}

// The expected answer, worked out apart from the built-ins. It runs one way: shape covers an
// instance of square, but square does not cover one of shape.
bool Check32PtIsOf(int32_t object, int32_t now)
{
    return object == now || (object == kCheck32PtShape && now == kCheck32PtSquare);
}

}  // namespace

TEST_F(Check32InstPendingTargets, DestroyByObjectReachesTheInstanceForItsObjectNow)
{
    for (const Check32PtCase& c : Check32PtCases()) {
        for (const int32_t object : {kCheck32PtShape, kCheck32PtSquare, kCheck32PtPlain}) {
            for (const bool withEvent : {true, false}) {
                SCOPED_TRACE(std::string(c.what) + ", object " + std::to_string(object) +
                             (withEvent ? ", with Destroy" : ", CleanUp only"));
                // Loaded anew for every combination, since the counts below are exactly 1 or 0 and
                // an instance left from an earlier round would upset them.
                ASSERT_TRUE(LoadGame(Objects()));
                CInstance* i = Create(c.from, 10, 10);
                // The update between the two calls lets the deactivation settle. None follows the
                // activation, so the instance is still waiting for its lists when the destroy
                // comes.
                if (c.how != Check32PtHow::Changed) {
                    CallBuiltin("instance_deactivate_object", {Num(i->m_id)});
                    UpdateActiveLists();
                    CallBuiltin("instance_activate_object", {Num(i->m_id)});
                }
                if (c.how != Check32PtHow::Activated) CallBuiltin("instance_change", {Num(c.into), Num(0)}, i);
                // Drops whatever the setup logged, so only events of the destroy are compared.
                g_check32PtEvents.clear();
                CallBuiltin("instance_destroy", {Num(object), Num(withEvent ? 1 : 0)});
                const std::string id = std::to_string(i->m_id);
                std::vector<std::string> expected;
                // For plain changed into square, destroying shape or square logs "destroy" then
                // "cleanup", while destroying plain logs nothing and the instance lives on. With
                // the flag 0 only "cleanup" remains.
                if (Check32PtIsOf(object, c.into)) {
                    if (withEvent) expected.push_back("destroy " + id);
                    expected.push_back("cleanup " + id);
                }
                EXPECT_EQ(g_check32PtEvents, expected);
                // The instance must be gone at once, before the lists are updated; the count after
                // the update shows it does not come back through them.
                EXPECT_EQ(objcheck::Real("instance_exists", {Num(i->m_id)}), expected.empty() ? 1.0 : 0.0);
                UpdateActiveLists();
                EXPECT_EQ(objcheck::Real("instance_number", {Num(c.into)}), expected.empty() ? 1.0 : 0.0);
            }
        }
    }
}

TEST_F(Check32InstPendingTargets, DeactivateAndActivateByObjectFollowTheObjectNow)
{
    for (const Check32PtCase& c : Check32PtCases()) {
        for (const int32_t object : {kCheck32PtShape, kCheck32PtSquare, kCheck32PtPlain}) {
            SCOPED_TRACE(std::string(c.what) + ", object " + std::to_string(object));
            ASSERT_TRUE(LoadGame(Objects()));
            CInstance* i = Create(c.from, 10, 10);
            if (c.how != Check32PtHow::Changed) {
                CallBuiltin("instance_deactivate_object", {Num(i->m_id)});
                UpdateActiveLists();
                CallBuiltin("instance_activate_object", {Num(i->m_id)});
            }
            if (c.how != Check32PtHow::Activated) CallBuiltin("instance_change", {Num(c.into), Num(0)}, i);
            // Taken from the object it is now: for square changed into plain, only plain reaches
            // it.
            const bool of = Check32PtIsOf(object, c.into);
            CallBuiltin("instance_deactivate_object", {Num(object)});
            EXPECT_EQ(objcheck::Real("instance_exists", {Num(i->m_id)}), of ? 0.0 : 1.0);
            // Read before any list update, so the count has to follow the pending change as well.
            EXPECT_EQ(objcheck::Real("instance_number", {Num(c.into)}), of ? 0.0 : 1.0);
            // Back by the object it is of now, in the same step and once the
            // lists are updated; never by the object it left.
            CallBuiltin("instance_activate_object", {Num(object)});
            // Holds on both paths: a matching object brings the instance back, and another one
            // never took it away.
            EXPECT_EQ(objcheck::Real("instance_exists", {Num(i->m_id)}), 1.0);
            // By id this time, with an update after it, so the activations below start from an
            // instance that is settled as inactive.
            CallBuiltin("instance_deactivate_object", {Num(i->m_id)});
            UpdateActiveLists();
            // Skipped where the old object still covers the instance, as in the plain activation,
            // because activating by it would rightly bring the instance back.
            if (c.from != c.into && !Check32PtIsOf(c.from, c.into)) {
                CallBuiltin("instance_activate_object", {Num(c.from)});
                EXPECT_EQ(objcheck::Real("instance_exists", {Num(i->m_id)}), 0.0);
            }
            CallBuiltin("instance_activate_object", {Num(c.into)});
            EXPECT_EQ(objcheck::Real("instance_exists", {Num(i->m_id)}), 1.0);
            // Counting by the parent includes children: 1 when the instance is now a square, 0
            // when it is plain.
            EXPECT_EQ(objcheck::Real("instance_number", {Num(kCheck32PtShape)}),
                      Check32PtIsOf(kCheck32PtShape, c.into) ? 1.0 : 0.0);
            // Still exactly 1 once the lists are updated, so the pending entry was neither lost
            // nor added twice.
            UpdateActiveLists();
            EXPECT_EQ(objcheck::Real("instance_number", {Num(c.into)}), 1.0);
        }
    }
}
