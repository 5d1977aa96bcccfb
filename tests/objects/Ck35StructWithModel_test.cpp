// with-statements and the instance iterator over a room that game code keeps
// changing within a step and across steps (instances made, destroyed,
// deactivated, reactivated and changed into other objects): each selects
// every live instance of its target once and nothing else.
#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "Event_TestGame.h"

using namespace objtest;

namespace {

// Loads a three-deep family and one unrelated object, so a target can match by its own index,
// through one parent or through two.
struct Ck35StructWithModel : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // 0 base, 1 child of base, 2 grandchild, 3 unrelated
        ASSERT_TRUE(
            LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}, ObjectDef{"grandchild", 1}, ObjectDef{"loner"}}));
    }
};

// What the object of index o descends from, o itself included.
bool Ck35StructWithIsOf(int32_t type, int32_t o)
{
    // Must mirror the parents given to LoadGame. For type 2 and o 0 the walk goes 2, 1, 0 and
    // matches, while type 3 goes straight to -1 and fails.
    static const int32_t kParent[] = {-1, 0, 1, -1};
    for (int32_t t = type; t >= 0; t = kParent[t])
        if (t == o) return true;
    return false;
}

// Collects what a with-statement over target selects, in visiting order and with repeats kept.
std::vector<ZBObjectBase*> Ck35StructWithVisit(int32_t target)
{
    std::vector<ZBObjectBase*> seen;
    RValue t;
    RValue_InitReal(&t, target);
    WithIterator it;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    if (With_Begin(&it, &self, &other, &t) > 0) {
        // With_Begin has already put the first instance in self, so it is recorded before
        // With_Next is asked for another. The cap of 1000 ends a walk that would otherwise circle
        // forever.
        do seen.push_back(self);
        while (With_Next(&it, &self) && seen.size() < 1000);
    }
    // Runs even when nothing was selected, pairing each With_Begin with its end. The test's
    // WithList_Count check relies on that.
    With_End(&it, &self, &other);
    return seen;
}

std::vector<ZBObjectBase*> Ck35StructWithIterate(int32_t target)
{
    std::vector<ZBObjectBase*> seen;
    InstanceIterator it;
    it.Start(target, nullptr, nullptr, false);
    // Skipped instances are filtered out here, by the caller, whereas the with-statement's
    // selection above is compared exactly as it comes.
    for (ZBObjectBase* o = it.Next(); o && seen.size() < 1000; it.Advance(), o = it.Next())
        if (!reinterpret_cast<CInstance*>(o)->IsSkipped()) seen.push_back(o);
    return seen;
}

TEST_F(Ck35StructWithModel, EveryTargetSelectsEachLiveInstanceOnce)
{
    std::mt19937 rng(35);
    // A type of -1 marks a destroyed instance still waiting for removal. A deactivated one keeps
    // its type and only has live false, so it can be activated again.
    struct Model {
        CInstance* inst;
        int32_t type;
        bool live;
    };
    std::vector<Model> model;
    for (int32_t step = 0; step < 3000; ++step) {
        const int32_t op = static_cast<int32_t>(rng() % 10);
        // This points into the vector, so the push_back below may leave it dangling. The creating
        // case does not use it.
        Model* m = model.empty() ? nullptr : &model[rng() % model.size()];
        switch (op) {
        case 0:
        case 1: {
            const int32_t type = static_cast<int32_t>(rng() % 4);
            model.push_back({Create(type), type, true});
            break;
        }
        case 2:
            // Only a live instance is destroyed, so a deactivated one must be activated before it
            // can go.
            if (m && m->live && !(m->inst->m_instanceFlags & INSTANCE_DESTROYED)) {
                Command_Destroy(m->inst);
                m->live = false;
                m->type = -1;
            }
            break;
        case 3:
            // Already inactive instances pass this test too, so repeated deactivation is
            // exercised, as is activating a live one below.
            if (m && m->type >= 0) {
                m->inst->Deactivate();
                m->live = false;
            }
            break;
        case 4:
            if (m && m->type >= 0) {
                m->inst->Activate();
                m->live = true;
            }
            break;
        case 5:
        case 6:
            // Deactivated instances change object as well, and the new type may equal the old one.
            if (m && m->type >= 0) {
                const int32_t type = static_cast<int32_t>(rng() % 4);
                m->inst->ChangeObject(type);
                m->type = type;
            }
            break;
        case 7: UpdateActiveLists(); break;
        case 8:
            // Runs in about one step of 40, so destroyed instances usually linger through many
            // comparisons first. Their model entries go together with them, so no pointer to a
            // removed instance is kept.
            if (rng() % 4 == 0) {
                UpdateActiveLists();
                room->RemoveDestroyedInstances(false);
                model.erase(std::remove_if(model.begin(), model.end(), [](const Model& x) { return x.type < 0; }),
                            model.end());
            }
            break;
        default: break;
        }
        for (int32_t target : {0, 1, 2, 3, static_cast<int32_t>(TARGET_ALL)}) {
            // A multiset, so an instance visited twice fails the comparison just as a missing one
            // does.
            std::multiset<ZBObjectBase*> want;
            for (const Model& x : model)
                // all walks the room's active list: one activated in this
                // step joins it when the lists are updated.
                if (x.live && x.type >= 0 &&
                    (target == TARGET_ALL ? !(x.inst->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST)
                                          : Ck35StructWithIsOf(x.type, target)))
                    want.insert(x.inst);
            const std::vector<ZBObjectBase*> with = Ck35StructWithVisit(target);
            ASSERT_EQ(std::multiset<ZBObjectBase*>(with.begin(), with.end()), want)
                << "with (" << target << ") after step " << step << " op " << op;
            // The iterator is compared for object targets only.
            if (target == TARGET_ALL) continue;
            const std::vector<ZBObjectBase*> iterated = Ck35StructWithIterate(target);
            ASSERT_EQ(std::multiset<ZBObjectBase*>(iterated.begin(), iterated.end()), want)
                << "iterator (" << target << ") after step " << step << " op " << op;
        }
        // Every with-statement of the step must have taken its entry off the list again, including
        // those that selected nothing.
        ASSERT_EQ(WithList_Count(), 0);
    }
}

}  // namespace
