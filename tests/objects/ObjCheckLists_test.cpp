// Random runs of the instance built-ins from within Step events (creating,
// destroying, changing, copying, deactivating, activating, reparenting),
// frame after frame: after each frame's list updates every instance is on
// exactly the lists its object and its state say, and the counts the
// built-ins give match the room's instances.
#include <random>

#include "ConsoleCapture.h"
#include "Event_TestGame.h"
#include "ObjCheck.h"
#include "TestValues.h"
#include "objects/Function_ObjectAssets.h"

using namespace objtest;
using testval::Num;

namespace {

constexpr int32_t kListTypes = 5;  // object 0 drives; 1..4 are shuffled about

std::mt19937& ListRandom()
{
    static std::mt19937 random;
    return random;
}

int32_t Pick(int32_t n) { return static_cast<int32_t>(ListRandom()() % static_cast<uint32_t>(n)); }

// A random live or deactivated instance of the room (null when none).
CInstance* AnyInstance(bool inactive)
{
    std::vector<CInstance*> all;
    for (CInstance* i = inactive ? g_RunRoom->m_inactive.first : g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if (i->m_objectIndex != 0) all.push_back(i);
    return all.empty() ? nullptr : all[static_cast<size_t>(Pick(static_cast<int32_t>(all.size())))];
}

// The driver's Step: a handful of random operations.
void ListDriverStep(CInstance* self, CInstance*)
{
    for (int32_t n = 0; n < 4; ++n) {
        CInstance* i = AnyInstance(false);
        const int32_t obj = 1 + Pick(kListTypes - 1);
        switch (Pick(9)) {
        case 0:
        case 1:
            objcheck::Real("instance_create_depth", {Num(Pick(100)), Num(Pick(100)), Num(0), Num(obj)}, self);
            break;
        case 2:
            if (i) objcheck::Real("instance_destroy", {Num(i->m_id), Num(Pick(2))}, self);
            break;
        case 3:
            if (i) objcheck::Real("instance_change", {Num(obj), Num(Pick(2))}, i);
            break;
        case 4:
            if (i) objcheck::Real("instance_copy", {Num(Pick(2))}, i);
            break;
        case 5:
            if (i) objcheck::Real("instance_deactivate_object", {Num(Pick(2) ? i->m_id : obj)}, self);
            break;
        case 6:
            if (CInstance* d = AnyInstance(true)) objcheck::Real("instance_activate_object", {Num(d->m_id)}, self);
            break;
        case 7: objcheck::Real("instance_activate_object", {Num(obj)}, self); break;
        case 8: {
            // A parent among the lower indices (no cycle), or none.
            const int32_t parent = obj > 1 && Pick(2) ? 1 + Pick(obj - 1) : -1;
            objcheck::Real("object_set_parent", {Num(obj), Num(parent)});
            break;
        }
        }
    }
}

// Instances of 1..4 count themselves in Step, so that the test sees each runs once.
std::vector<int32_t>& StepRuns()
{
    static std::vector<int32_t> runs;
    return runs;
}
void ListCountStep(CInstance* self, CInstance*) { StepRuns().push_back(self->m_id); }

struct ListRuns : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        std::vector<std::optional<ObjectDef>> objects = {ObjectDef{"driver", -1, {{EVENT_STEP, 0, ListDriverStep}}}};
        for (int32_t k = 1; k < kListTypes; ++k)
            objects.push_back(ObjectDef{"kind" + std::to_string(k), -1, {{EVENT_STEP, 0, ListCountStep}}});
        ASSERT_TRUE(LoadGame(objects));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        Function_AddArea(BUILTIN_AREA_RESOURCE);
        ObjectAssets_RegisterBuiltins();
    }
    void TearDown() override
    {
        Function_Free();
        GameTest::TearDown();
    }
    static int32_t Listed(const SLinkedList<CInstance*>& list, const CInstance* i)
    {
        int32_t n = 0;
        for (auto* node = list.First(); node; node = node->next) n += node->item == i;
        return n;
    }
    // Every instance is where its state says, once; the counts agree.
    void CheckLists()
    {
        std::vector<CInstance*> active, inactive;
        for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) active.push_back(i);
        for (CInstance* i = g_RunRoom->m_inactive.first; i; i = i->m_roomNext) inactive.push_back(i);
        int32_t liveOf[kListTypes] = {};
        for (CInstance* i : active) {
            ASSERT_FALSE(i->m_instanceFlags & (INSTANCE_DEACTIVATED | INSTANCE_ON_INACTIVE_LIST)) << i->m_id;
            ASSERT_FALSE(i->m_instanceFlags & INSTANCE_DESTROYED) << i->m_id;
            for (int32_t k = 0; k < kListTypes; ++k) {
                CObjectType* t = Object_FindByIndex(k);
                const bool own = i->m_pObject == t;
                const bool descends = own || i->m_pObject->HasAncestor(k);
                EXPECT_EQ(Listed(t->m_instances, i), own ? 1 : 0) << i->m_id << " type " << k;
                EXPECT_EQ(Listed(t->m_instancesRecursive, i), descends ? 1 : 0) << i->m_id << " type " << k;
                if (descends) ++liveOf[k];
            }
        }
        for (CInstance* i : inactive) {
            ASSERT_TRUE(i->m_instanceFlags & INSTANCE_DEACTIVATED) << i->m_id;
            for (int32_t k = 0; k < kListTypes; ++k) {
                EXPECT_EQ(Listed(Object_FindByIndex(k)->m_instances, i), 0) << i->m_id;
                EXPECT_EQ(Listed(Object_FindByIndex(k)->m_instancesRecursive, i), 0) << i->m_id;
            }
        }
        for (int32_t k = 0; k < kListTypes; ++k) {
            EXPECT_EQ(objcheck::Real("instance_number", {Num(k)}), liveOf[k]) << "type " << k;
            EXPECT_EQ(Object_FindByIndex(k)->m_instances.Count() + 0,
                      [&] {
                          int32_t n = 0;
                          for (CInstance* i : active) n += i->m_pObject == Object_FindByIndex(k);
                          return n;
                      }())
                << "type " << k;
        }
        EXPECT_EQ(objcheck::Real("instance_number", {Num(-3)}), static_cast<double>(active.size()));
    }
};

}  // namespace

TEST_F(ListRuns, EveryInstanceIsOnTheListsItsStateSaysFrameAfterFrame)
{
    ConsoleCapture consoles;  // each reparenting reports its collision pairs
    for (uint32_t seed : {1u, 7u, 42u, 1234u}) {
        SCOPED_TRACE(seed);
        ListRandom().seed(seed);
        Create(0);
        int32_t most = 0;
        for (int32_t frame = 0; frame < 120 && !HasFailure(); ++frame) {
            StepRuns().clear();
            HandleStep(STEP_NORMAL);
            UpdateActiveLists();
            room->RemoveDestroyedInstances(false);
            ASSERT_NO_FATAL_FAILURE(CheckLists());
            // Each instance's Step ran at most once in the frame.
            std::vector<int32_t> runs = StepRuns();
            std::sort(runs.begin(), runs.end());
            EXPECT_EQ(std::adjacent_find(runs.begin(), runs.end()), runs.end()) << "frame " << frame;
            most = std::max(most, g_RunRoom->m_active.count + g_RunRoom->m_inactive.count);
        }
        EXPECT_GT(most, 10);  // the run had instances to shuffle
        objcheck::Real("instance_activate_all", {});
        UpdateActiveLists();
        objcheck::Real("instance_destroy", {Num(-3), Num(0)});
        room->RemoveDestroyedInstances(false);
        for (int32_t k = 1; k < kListTypes; ++k) objcheck::Real("object_set_parent", {Num(k), Num(-1)});
    }
}
