// Random changes made from within every kind of per-frame event (Begin, normal
// and End Step, alarms, outside-room, boundary and view events, an
// asynchronous result, a room-wide event, collisions, Create, Destroy and
// CleanUp), frame after frame: instances made, destroyed, changed, copied,
// deactivated and activated; parents given and taken; events cleared; object
// types deleted and added; events performed, inherited and targets walked.
// After each frame every type's lists hold each instance once and just the
// instances their type and its descendants have; no Step runs twice for an
// instance in one walk; and nothing reads freed memory (the sanitizer).
#include <algorithm>
#include <random>
#include <set>
#include <tuple>

#include "ConsoleCapture.h"
#include "Event_TestGame.h"
#include "ObjCheck.h"
#include "TestValues.h"
#include "objects/Collision.h"
#include "objects/Function_ObjectAssets.h"

using namespace objtest;
using testval::Num;

namespace {

constexpr int32_t kRandomKinds = 7;  // object 0 drives; 1..6 are the kinds shuffled about
constexpr int32_t kRandomFrames = 150;
constexpr int32_t kRandomNesting = 6;  // changes made from events of changes, at most this deep
constexpr int32_t kRandomCrowd = 200;  // more instances than this are cleared away
constexpr int32_t kRandomOperations = 22;

struct RandomRun {
    std::mt19937 random;
    int32_t nesting = 0;
    bool off = false;  // no changes while the fixture takes the room down
    // (walk stamp, step kind, instance id) of every Step a walk performed
    std::vector<std::tuple<int64_t, int32_t, int32_t>> steps;
};

RandomRun& RandomState()
{
    static RandomRun run;
    return run;
}

int32_t RandomPick(int32_t n) { return static_cast<int32_t>(RandomState().random() % static_cast<uint32_t>(n)); }

// A random instance of the room other than the driver (null when none).
CInstance* AnyKind(bool inactive)
{
    std::vector<CInstance*> all;
    for (CInstance* i = inactive ? g_RunRoom->m_inactive.first : g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if (i->m_objectIndex != 0) all.push_back(i);
    return all.empty() ? nullptr : all[static_cast<size_t>(RandomPick(static_cast<int32_t>(all.size())))];
}

void RandomChanges(CInstance* self, int32_t n)
{
    RandomRun& run = RandomState();
    if (run.off || run.nesting > kRandomNesting) return;
    ++run.nesting;
    for (int32_t k = 0; k < n; ++k) {
        CInstance* i = AnyKind(false);
        const int32_t obj = 1 + RandomPick(kRandomKinds + 1);  // a kind, or an index object_add may fill
        switch (RandomPick(kRandomOperations)) {
        case 0:
        case 1:
            objcheck::Real("instance_create_depth",
                           {Num(RandomPick(300) - 100), Num(RandomPick(300) - 100), Num(0), Num(obj)}, self);
            break;
        case 2:
            if (i) objcheck::Real("instance_destroy", {Num(i->m_id), Num(RandomPick(2))}, self);
            break;
        case 3:
            if (i) objcheck::Real("instance_change", {Num(obj), Num(RandomPick(2))}, i);
            break;
        case 4:
            if (i) objcheck::Real("instance_copy", {Num(RandomPick(2))}, i);
            break;
        case 5:
            if (i) objcheck::Real("instance_deactivate_object", {Num(RandomPick(2) ? i->m_id : obj)}, self);
            break;
        case 6:
            if (CInstance* d = AnyKind(true))
                objcheck::Real("instance_activate_object", {Num(RandomPick(2) ? d->m_id : obj)}, self);
            break;
        case 7:  // a parent among the lower indices, or none
            objcheck::Real("object_set_parent", {Num(obj), Num(RandomPick(3) ? obj - 1 - RandomPick(obj) : -1)});
            break;
        case 8:  // any parent: a cycle or a missing one is refused
            objcheck::Real("object_set_parent", {Num(obj), Num(RandomPick(kRandomKinds + 1))});
            break;
        case 9: {
            static const int32_t kCleared[][2] = {
                {EVENT_STEP, 0},  {EVENT_STEP, 1},  {EVENT_STEP, 2},   {EVENT_ALARM, 0},     {EVENT_ALARM, 1},
                {EVENT_OTHER, 0}, {EVENT_OTHER, 1}, {EVENT_OTHER, 10}, {EVENT_COLLISION, 1}, {EVENT_COLLISION, 2}};
            const auto& e = kCleared[RandomPick(10)];
            objcheck::Real("object_event_clear", {Num(obj), Num(e[0]), Num(e[1])});
            break;
        }
        case 10:
            if (RandomPick(6) == 0) objcheck::Real("object_delete", {Num(obj)});
            break;
        case 11:
            if (RandomPick(4) == 0) objcheck::Real("object_add", {});
            break;
        case 12:
            if (i) objcheck::Real("event_perform", {Num(EVENT_OTHER), Num(OTHER_USER0)}, i, self);
            break;
        case 13:
            if (i) objcheck::Real("event_user", {Num(0)}, i, self);
            break;
        case 14: objcheck::Real("event_inherited", {}, self, self); break;
        case 15:
            if (i) objcheck::Real("alarm_set", {Num(RandomPick(2)), Num(RandomPick(4))}, i);
            break;
        case 16:
            objcheck::Real("instance_exists", {Num(RandomPick(2) ? obj : 100000 + RandomPick(300))}, self, self);
            break;
        case 17: objcheck::Real("instance_number", {Num(RandomPick(3) ? obj : TARGET_ALL)}, self, self); break;
        case 18:
            objcheck::Real("instance_find", {Num(RandomPick(2) ? obj : TARGET_ALL), Num(RandomPick(4))}, self, self);
            break;
        case 19:
            if (i) objcheck::Real("event_perform_object", {Num(obj), Num(EVENT_OTHER), Num(OTHER_USER0)}, i, self);
            break;
        case 20:
            if (RandomPick(10) == 0) objcheck::Real("instance_deactivate_all", {Num(1)}, self);
            break;
        case 21: objcheck::Real("instance_activate_all", {}, self); break;
        }
    }
    --run.nesting;
}

void RandomEvent(CInstance* self, CInstance*) { RandomChanges(self, RandomPick(2) == 0 ? 1 + RandomPick(3) : 0); }
// Only the Steps the walks perform are counted: event_inherited runs one more, nested.
void RandomStep(CInstance* self, CInstance* other)
{
    if (g_PerformEventDepth == 1) RandomState().steps.push_back({g_EventStamp, g_CurrentEventNumber, self->m_id});
    RandomEvent(self, other);
}
void RandomAlarm(CInstance* self, CInstance* other)
{
    RandomEvent(self, other);
    if (RandomPick(2)) objcheck::Real("alarm_set", {Num(0), Num(1 + RandomPick(3))}, self);
}
void RandomDriver(CInstance* self, CInstance*) { RandomChanges(self, 4); }

struct Check28Evt_RandomSteps : GameTest, testing::WithParamInterface<uint32_t> {
    void SetUp() override
    {
        GameTest::SetUp();
        RandomState() = RandomRun();
        RandomState().random.seed(GetParam());
        const std::vector<EventDef> events = {{EVENT_STEP, STEP_NORMAL, RandomStep},
                                              {EVENT_STEP, STEP_BEGIN, RandomStep},
                                              {EVENT_STEP, STEP_END, RandomStep},
                                              {EVENT_ALARM, 0, RandomAlarm},
                                              {EVENT_ALARM, 1, RandomAlarm},
                                              {EVENT_OTHER, OTHER_OUTSIDE_ROOM, RandomEvent},
                                              {EVENT_OTHER, OTHER_INTERSECT_BOUNDARY, RandomEvent},
                                              {EVENT_OTHER, OTHER_USER0, RandomEvent},
                                              {EVENT_OTHER, OTHER_OUTSIDE_VIEW0, RandomEvent},
                                              {EVENT_OTHER, OTHER_OUTSIDE_VIEW0 + 2, RandomEvent},
                                              {EVENT_OTHER, OTHER_BOUNDARY_VIEW0 + 1, RandomEvent},
                                              {EVENT_OTHER, ASYNC_HTTP, RandomEvent},
                                              {EVENT_CREATE, 0, RandomEvent},
                                              {EVENT_DESTROY, 0, RandomEvent},
                                              {EVENT_CLEANUP, 0, RandomEvent},
                                              {EVENT_COLLISION, 1, RandomEvent},
                                              {EVENT_COLLISION, 2, RandomEvent}};
        std::vector<std::optional<ObjectDef>> objects = {
            ObjectDef{"driver", -1, {{EVENT_STEP, STEP_NORMAL, RandomDriver}, {EVENT_STEP, STEP_BEGIN, RandomDriver}}}};
        const int32_t parents[kRandomKinds] = {-1, -1, 1, 2, -1, 4, 3};
        for (int32_t k = 1; k < kRandomKinds; ++k) {
            std::vector<EventDef> own;
            for (const EventDef& e : events)
                if (RandomPick(2)) own.push_back(e);
            objects.push_back(ObjectDef{"kind" + std::to_string(k), parents[k], own});
        }
        ASSERT_TRUE(LoadGame(objects));
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        Function_AddArea(BUILTIN_AREA_RESOURCE);
        Function_AddArea(BUILTIN_AREA_MISC);
        ObjectAssets_RegisterBuiltins();
        room->m_width = 100;
        room->m_height = 100;
        room->m_viewsEnabled = true;
        for (int32_t j = 0; j < 3; ++j) {
            RoomView& v = room->m_views[j];
            v.visible = true;
            v.x = static_cast<float>(j * 20);
            v.y = 10;
            v.width = 50;
            v.height = 40;
            v.angle = j == 2 ? 30.0f : 0.0f;
        }
    }
    void TearDown() override
    {
        RandomState().off = true;  // taking the room down runs CleanUp events
        Function_Free();
        GameTest::TearDown();
    }

    // Each type lists its own instances once each, and in its list with
    // descendants just the active instances of it and of the types under it.
    void CheckLists(int32_t frame)
    {
        Object_ForEach([&](CObjectType* t) {
            std::set<CInstance*> own, all;
            for (auto* n = t->m_instances.First(); n; n = n->next) {
                EXPECT_TRUE(own.insert(n->item).second) << "type " << t->m_index << " frame " << frame;
                EXPECT_EQ(n->item->m_pObject, t) << "type " << t->m_index << " frame " << frame;
            }
            for (auto* n = t->m_instancesRecursive.First(); n; n = n->next)
                EXPECT_TRUE(all.insert(n->item).second) << "type " << t->m_index << " frame " << frame;
            size_t under = 0;
            for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) {
                bool of = false;
                for (CObjectType* a = i->m_pObject; a; a = a->m_parent) of |= a == t;
                if (!of) continue;
                ++under;
                EXPECT_EQ(all.count(i), 1u) << "type " << t->m_index << " id " << i->m_id << " frame " << frame;
            }
            EXPECT_EQ(all.size(), under) << "type " << t->m_index << " frame " << frame;
        });
    }
};

}  // namespace

TEST_P(Check28Evt_RandomSteps, TypeListsStaySoundAndEachStepRunsOncePerWalk)
{
    ConsoleCapture consoles;  // the refusals and the rebuilt collision pairs report
    objcheck::SpriteHooks sprites;
    for (int32_t k = 1; k < kRandomKinds; ++k)
        if (RandomPick(3)) objcheck::Real("object_set_sprite", {Num(k), Num(RandomPick(objcheck::SPRITE_COUNT))});
    g_ErrorSuppress = true;  // the refusals return
    Create(0);
    for (int32_t frame = 0; frame < kRandomFrames && !HasFailure(); ++frame) {
        HandleStep(STEP_BEGIN);
        UpdateActiveLists();
        HandleAlarm();
        UpdateActiveLists();
        HandleStep(STEP_NORMAL);
        UpdateActiveLists();
        HandleOther();
        UpdateActiveLists();
        Event_BroadcastAsync(ASYNC_HTTP);
        UpdateActiveLists();
        if (frame % 7 == 0) Perform_EventAll(EVENT_OTHER, OTHER_USER0);
        UpdateActiveLists();
        HandleCollision();
        UpdateActiveLists();
        HandleStep(STEP_END);
        UpdateActiveLists();
        room->RemoveDestroyedInstances(false);
        UpdateActiveLists();
        CheckLists(frame);
        std::vector<std::tuple<int64_t, int32_t, int32_t>> steps = RandomState().steps;
        std::sort(steps.begin(), steps.end());
        EXPECT_EQ(std::adjacent_find(steps.begin(), steps.end()), steps.end()) << "frame " << frame;
        RandomState().steps.clear();
        if (g_RunRoom->m_active.count > kRandomCrowd) {
            objcheck::Real("instance_destroy", {Num(TARGET_ALL), Num(0)});
            room->RemoveDestroyedInstances(false);
            Create(0);
        }
    }
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
}

INSTANTIATE_TEST_SUITE_P(Seeds, Check28Evt_RandomSteps, testing::Range(1u, 13u));
