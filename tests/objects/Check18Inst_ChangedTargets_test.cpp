// The walks of an object target in the step an instance changed object (it
// is still on its old type's lists until the lists are updated): it is met
// once, for the objects it is of now, by instance_find, instance_exists,
// instance_number, instance_nearest, with, the variable layer's walks and the
// first of the object (o.x, variable_instance_get). It
// was met for its old object after it changed away, twice after it changed
// into a descendant of the object, and counted twice when it had also been
// activated in the step; and an instance activated and changed into a
// relative of its object in one step left their shared ancestor's list for
// good when the lists were updated.
#include <functional>
#include <string>
#include <vector>

#include "BuiltinVar_Support.h"
#include "Builtins.h"
#include "ObjCheck.h"
#include "TestValues.h"
#include "core/Variable.h"

using namespace objtest;
using objcheck::Hit;
using testval::Num;

namespace {

enum : int32_t { kShape = 0, kSquare = 1, kPlain = 2 };  // square's parent is shape

struct Check18InstChangedTargets : GameBuiltinsTest {
    std::vector<std::optional<ObjectDef>> Objects() const override
    {
        return {ObjectDef{"shape"}, ObjectDef{"square", kShape}, ObjectDef{"plain"}};
    }
};

// The instances a with over the object visits.
std::vector<int32_t> Check18InstWithVisits(int32_t object)
{
    std::vector<int32_t> ids;
    WithIterator it;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    RValue target = Num(object);
    if (With_Begin(&it, &self, &other, &target) > 0) {
        do ids.push_back(self->m_id);
        while (With_Next(&it, &self));
    }
    With_End(&it, &self, &other);
    return ids;
}

// The instances the variable layer's walk of the object visits (a write to
// obj.x goes to each).
std::vector<int32_t> Check18InstLayerVisits(int32_t object)
{
    std::vector<int32_t> ids;
    g_VariableInstanceHooks.forEach(
        object, TARGET_LIST_OBJECT | TARGET_LIST_PENDING_CHANGE | TARGET_LIST_PENDING_ACTIVATION,
        [](ZBObjectBase* o, void* ctx) {
            static_cast<std::vector<int32_t>*>(ctx)->push_back(static_cast<CInstance*>(o)->m_id);
            return true;
        },
        &ids);
    return ids;
}

}  // namespace

TEST_F(Check18InstChangedTargets, AChangedInstanceIsMetOnceForTheObjectsItIsOfNow)
{
    struct Case {
        const char* what;
        int32_t into;
        bool activatedFirst;  // deactivated in an earlier step, activated in this one
    };
    for (const Case& c : std::vector<Case>{{"into a child", kSquare, false},
                                           {"into its parent", kShape, false},
                                           {"into an unrelated object", kPlain, false},
                                           {"activated, then into a child", kSquare, true},
                                           {"activated, then into its parent", kShape, true},
                                           {"activated, then into an unrelated object", kPlain, true}}) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(LoadGame(Objects()));
        const int32_t from = c.into == kShape ? kSquare : kShape;
        CInstance* i = Create(from, 10, 10);
        if (c.activatedFirst) {
            CallBuiltin("instance_deactivate_object", {Num(kShape)});
            UpdateActiveLists();
            CallBuiltin("instance_activate_object", {Num(kShape)});
        }
        CallBuiltin("instance_change", {Num(c.into), Num(0)}, i);
        // In the step of the change, and once the lists are updated.
        for (const bool updated : {false, true}) {
            SCOPED_TRACE(updated ? "updated" : "in the step");
            if (updated) UpdateActiveLists();
            for (const int32_t object : {kShape, kSquare, kPlain}) {
                SCOPED_TRACE("object " + std::to_string(object));
                const bool of = object == c.into || (object == kShape && c.into == kSquare);
                const std::vector<int32_t> once = of ? std::vector<int32_t>{i->m_id} : std::vector<int32_t>{};
                EXPECT_EQ(objcheck::Real("instance_number", {Num(object)}), of ? 1.0 : 0.0);
                EXPECT_EQ(objcheck::Real("instance_exists", {Num(object)}), of ? 1.0 : 0.0);
                EXPECT_EQ(Hit("instance_find", {Num(object), Num(0)}), of ? i->m_id : -4);
                EXPECT_EQ(Hit("instance_find", {Num(object), Num(1)}), -4);
                EXPECT_EQ(Hit("instance_nearest", {Num(0), Num(0), Num(object)}), of ? i->m_id : -4);
                EXPECT_EQ(Hit("instance_furthest", {Num(0), Num(0), Num(object)}), of ? i->m_id : -4);
                EXPECT_EQ(Check18InstWithVisits(object), once);
                EXPECT_EQ(Check18InstLayerVisits(object), once);
                // The first the object's walk meets (o.x for an object o,
                // variable_instance_get), in the step of the change too.
                EXPECT_EQ(Instance_FirstOfTarget(nullptr, nullptr, object), of ? i : nullptr);
            }
        }
    }
}

// The other instances of the object are met as before, in list order.
TEST_F(Check18InstChangedTargets, TheUnchangedInstancesOfTheObjectAreStillMet)
{
    CInstance* a = Create(kShape, 1, 0);
    CInstance* b = Create(kShape, 2, 0);
    CInstance* c = Create(kSquare, 3, 0);
    CallBuiltin("instance_change", {Num(kPlain), Num(0)}, b);
    EXPECT_EQ(objcheck::Real("instance_number", {Num(kShape)}), 2.0);
    EXPECT_EQ(Hit("instance_find", {Num(kShape), Num(0)}), a->m_id);
    EXPECT_EQ(Hit("instance_find", {Num(kShape), Num(1)}), c->m_id);
    EXPECT_EQ(Hit("instance_find", {Num(kShape), Num(2)}), -4);
    EXPECT_EQ(Hit("instance_nearest", {Num(2), Num(0), Num(kShape)}), a->m_id);
    EXPECT_EQ(Check18InstLayerVisits(kShape), (std::vector<int32_t>{a->m_id, c->m_id}));
    EXPECT_EQ(Check18InstWithVisits(kShape), (std::vector<int32_t>{c->m_id, a->m_id}));
}
