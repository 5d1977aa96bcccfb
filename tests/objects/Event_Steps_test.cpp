// The per-frame steps: Step order, alarms, instances created or destroyed
// during a batch, outside-room and boundary events, async delivery.
#include <cmath>
#include <limits>

#include "Event_TestGame.h"

using namespace objtest;

namespace {

CInstance* g_spawned = nullptr;
void Spawn(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    if (g_spawned == nullptr) g_spawned = Command_Create(self->m_objectIndex, 0, 0, 0, nullptr, nullptr);
}

CInstance* g_victim = nullptr;
void Kill(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    if (g_victim) Command_Destroy(g_victim);
}

// 0 stepper (begin/normal/end), 1 alarmed, 2 spawner, 3 killer, 4 child of stepper,
// 5 outside watcher, 6 async listener
struct Steps : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        g_spawned = g_victim = nullptr;
        ASSERT_TRUE(LoadGame({
            ObjectDef{"stepper", -1, {{3, 2, LogEvent}, {3, 0, LogEvent}, {3, 1, LogEvent}}},
            ObjectDef{"alarmed", -1, {{2, 0, LogEvent}}},
            ObjectDef{"spawner", -1, {{3, 0, Spawn}}},
            ObjectDef{"killer", -1, {{3, 0, Kill}}},
            ObjectDef{"stepper_child", 0, {}},
            ObjectDef{"watcher", -1, {{7, 0, LogEvent}, {7, 1, LogEvent}}},
            ObjectDef{"listener", -1, {{7, 62, LogEvent}, {7, 65, LogEvent}}},
        }));
    }
    static std::string Id(CInstance* i) { return std::to_string(i->m_id); }
};

}  // namespace

TEST_F(Steps, BeginNormalEndInOrderTypesAscendingInstancesInCreationOrder)
{
    CInstance* child = Create(4);
    CInstance* a = Create(0);
    CInstance* b = Create(0);
    Log().clear();
    HandleStep(STEP_BEGIN);
    HandleStep(STEP_NORMAL);
    HandleStep(STEP_END);
    std::vector<std::string> expect;
    for (int sub : {1, 0, 2})
        for (CInstance* i : {a, b, child})  // type 0 before type 4
            expect.push_back("stepper:3:" + std::to_string(sub) + ":" + Id(i));
    EXPECT_EQ(Log(), expect);
}

TEST_F(Steps, AlarmFiresOnTheRightStep)
{
    CInstance* i = Create(1);
    CInstance* never = Create(1);
    CInstance* noEvent = Create(0);
    i->SetAlarm(0, 3);
    never->SetAlarm(0, 0);
    noEvent->SetAlarm(0, 2);
    Log().clear();
    std::vector<size_t> firedAt;
    for (size_t step = 1; step <= 5; ++step) {
        size_t before = Log().size();
        HandleAlarm();
        if (Log().size() > before) firedAt.push_back(step);
    }
    EXPECT_EQ(firedAt, (std::vector<size_t>{3}));
    EXPECT_EQ(Log(), (std::vector<std::string>{"alarmed:2:0:" + Id(i)}));
    EXPECT_EQ(i->GetAlarm(0), -1);
    EXPECT_EQ(never->GetAlarm(0), -1);
    EXPECT_EQ(noEvent->GetAlarm(0), 2);  // its object has no Alarm 0: not counted down
    i->SetAlarm(12, 5);
    EXPECT_EQ(i->GetAlarm(12), -1);
    EXPECT_EQ(i->GetAlarm(-1), -1);
}

TEST_F(Steps, InstancesCreatedDuringABatchWaitForTheNextStep)
{
    CInstance* s = Create(2);
    Log().clear();
    HandleStep(STEP_NORMAL);
    ASSERT_NE(g_spawned, nullptr);
    EXPECT_EQ(Log(), (std::vector<std::string>{"spawner:3:0:" + Id(s)}));
    Log().clear();
    HandleStep(STEP_NORMAL);
    EXPECT_EQ(Log(), (std::vector<std::string>{"spawner:3:0:" + Id(s), "spawner:3:0:" + Id(g_spawned)}));
}

TEST_F(Steps, DestroyedAndDeactivatedInstancesAreSkipped)
{
    CInstance* killer = Create(3);
    CInstance* a = Create(0);
    CInstance* b = Create(0);
    CInstance* c = Create(0);
    CInstance* pending = Create(0);
    CInstance* victim = Create(4);  // type 4 is listed after the killer's type 3
    Command_Destroy(a);
    c->Deactivate();
    pending->m_instanceFlags |= INSTANCE_DESTROY_PENDING;
    Log().clear();
    HandleStep(STEP_BEGIN);
    EXPECT_EQ(Log(), (std::vector<std::string>{"stepper:3:1:" + Id(b), "stepper:3:1:" + Id(victim)}));
    // Destroyed by an event earlier in the same batch: not stepped.
    g_victim = victim;
    Log().clear();
    HandleStep(STEP_NORMAL);
    EXPECT_EQ(Log(), (std::vector<std::string>{"stepper:3:0:" + Id(b), "killer:3:0:" + Id(killer)}));
    EXPECT_TRUE(victim->m_instanceFlags & INSTANCE_DESTROYED);
}

TEST_F(Steps, OutsideRoomFiresOncePerExcursionBoundaryEveryStep)
{
    room->m_width = 100;
    room->m_height = 100;
    CInstance* w = Create(5, 100, 50);  // exactly on the right edge: inside
    Log().clear();
    HandleOther();
    EXPECT_TRUE(Log().empty());
    w->SetPosition(150, 50);
    HandleOther();
    HandleOther();
    EXPECT_EQ(Log(), (std::vector<std::string>{"watcher:7:0:" + Id(w), "watcher:7:1:" + Id(w), "watcher:7:1:" + Id(w)}));
    Log().clear();
    w->SetPosition(50, 50);
    HandleOther();
    w->SetPosition(-1, 50);
    HandleOther();
    EXPECT_EQ(Log(), (std::vector<std::string>{"watcher:7:0:" + Id(w), "watcher:7:1:" + Id(w)}));
}

TEST_F(Steps, AsyncDeliveryOnlyForDeliveredSubKinds)
{
    CInstance* l = Create(6);
    Log().clear();
    Event_BroadcastAsync(65);
    EXPECT_TRUE(Log().empty());
    Event_BroadcastAsync(62);
    EXPECT_EQ(Log(), (std::vector<std::string>{"listener:7:62:" + Id(l)}));
}

TEST_F(Steps, ObjectChangeKeepsTheOldTypeListsUntilUpdateActiveLists)
{
    CInstance* i = Create(0);
    i->ChangeObject(3);
    EXPECT_EQ(i->m_pObject, Object_FindByIndex(3));
    EXPECT_TRUE(Object_FindByIndex(0)->m_instances.Contains(i));
    EXPECT_FALSE(Object_FindByIndex(3)->m_instances.Contains(i));
    UpdateActiveLists();
    EXPECT_FALSE(Object_FindByIndex(0)->m_instances.Contains(i));
    EXPECT_TRUE(Object_FindByIndex(3)->m_instances.Contains(i));
    EXPECT_FALSE(i->m_instanceFlags & INSTANCE_OBJECT_CHANGED);
}

namespace {

// What a Step does to the types after its log line, until the action says
// it is done: 0 "changer", whose Step runs the action; 1 "plain", a Step of
// its own; 2 "kid", a child of 0; 3 "later", a child of 0 listed after it.
bool (*g_stepAction)(CInstance* self) = nullptr;
void ActThenLog(CInstance* self, CInstance* other)
{
    LogEvent(self, other);
    if (g_stepAction && g_stepAction(self)) g_stepAction = nullptr;
}

struct StepChanges : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"changer", -1, {{3, 0, ActThenLog}}}, ObjectDef{"plain", -1, {{3, 0, LogEvent}}},
                              ObjectDef{"kid", 0}, ObjectDef{"later", 0}}));
    }
    void TearDown() override
    {
        g_stepAction = nullptr;
        GameTest::TearDown();
    }
};

// As object_set_parent does it: the inherited events dropped, the new chain's taken, the lists rebuilt.
void Reparent(int32_t object, int32_t parent)
{
    CObjectType* t = Object_FindByIndex(object);
    t->DropInheritedEvents();
    t->m_parent->m_children.Delete(object);
    t->m_parent = Object_FindByIndex(parent);
    t->m_parentIndex = parent;
    t->m_parent->m_children.Insert(object, t);
    t->InheritParentEvents();
    Object_RebuildEventLists();
}

}  // namespace

// A change an event makes reaches the rest of the same walk: the instances of
// a type whose events changed, of a type that left the table, and of an
// instance whose object changed while it is still on its old type's list.
TEST_F(StepChanges, TheRestOfTheWalkSeesWhatAnEventChanged)
{
    struct Case {
        const char* name;
        bool (*act)(CInstance* self);
        std::vector<std::string> expect;  // the ids: c the changer's, k1 and k2 the kid's, l the later one's
    };
    const Case cases[] = {
        {"the kid's second instance runs the new parent's Step",
         [](CInstance* self) {
             if (self->m_objectIndex != 2) return false;
             Reparent(2, 1);
             return true;
         },
         {"changer:3:0:c", "changer:3:0:k1", "plain:3:0:k2", "changer:3:0:l"}},
        {"a type taken out of the table runs nothing", [](CInstance*) { return Object_Delete(3); },
         {"changer:3:0:c", "changer:3:0:k1", "changer:3:0:k2"}},
        {"a changed object's Step runs before the lists move it",
         [](CInstance*) {
             Object_FindByIndex(2)->m_instances.First()->item->ChangeObject(1);
             return true;
         },
         {"changer:3:0:c", "plain:3:0:k1", "changer:3:0:k2", "changer:3:0:l"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (&c != cases) {
            TearDown();
            SetUp();
        }
        CInstance* changer = Create(0);
        CInstance* k1 = Create(2);
        CInstance* k2 = Create(2);
        CInstance* later = Create(3);
        const std::pair<std::string, CInstance*> ids[] = {{"c", changer}, {"k1", k1}, {"k2", k2}, {"l", later}};
        std::vector<std::string> expect;
        for (std::string line : c.expect) {
            const size_t at = line.rfind(':') + 1;
            for (const auto& [name, i] : ids)
                if (line.substr(at) == name) line = line.substr(0, at) + std::to_string(i->m_id);
            expect.push_back(line);
        }
        Log().clear();
        g_stepAction = c.act;
        HandleStep(STEP_NORMAL);
        EXPECT_EQ(Log(), expect);
    }
}

namespace {

// A time line with moments at times 0 and 1, each running LogEvent.
CEvent g_moment;
bool TlExists(int32_t t) { return t == 0; }
int32_t TlCount(int32_t) { return 2; }
int32_t TlTime(int32_t, int32_t m) { return m; }
uintptr_t TlAction(int32_t, int32_t) { return reinterpret_cast<uintptr_t>(&g_moment); }
int32_t TlFind(int32_t, double t)
{
    for (int32_t m = 0; m < 2; ++m)
        if (m >= t) return m;
    return 2;
}
int32_t TlFindAtOrBefore(int32_t, double t)
{
    for (int32_t m = 1; m >= 0; --m)
        if (m <= t) return m;
    return -1;
}

}  // namespace

TEST_F(Steps, TimelineRunsOneMomentPerStepAndWrapsWhenLooping)
{
    Table().push_back(LogEvent);
    g_moment.Load(static_cast<int32_t>(Table().size() - 1), -1);
    g_TimelineHooks = {TlExists, TlCount, TlTime, TlAction, TlFind, TlFindAtOrBefore, nullptr};
    CInstance* i = Create(0);
    i->SetTimelineIndex(0);
    i->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING | INSTANCE_TIMELINE_LOOP;
    std::vector<std::string> steps;
    for (int step = 0; step < 3; ++step) {
        Log().clear();
        Instance_UpdateTimelines();
        steps.push_back(Log().empty() ? "-" : Log()[0].substr(Log()[0].find(':') + 1));
        steps.back() += "@" + std::to_string(i->m_pathTimeline->timelinePosition);
    }
    // Moment 0 at time 0, moment 1 at time 1, then past the last moment: wrap to 0.
    EXPECT_EQ(steps[0], "100000:0:" + Id(i) + "@1.000000");
    EXPECT_EQ(steps[1], "100000:1:" + Id(i) + "@0.000000");
    EXPECT_EQ(steps[2], "100000:0:" + Id(i) + "@1.000000");
    // Speed 0 with the position moved forward runs the moments in between once.
    i->m_instanceFlags &= ~INSTANCE_TIMELINE_LOOP;
    i->SetTimelineSpeed(0);
    i->SetTimelinePrevPosition(0);
    i->SetTimelinePosition(2);
    Log().clear();
    Instance_UpdateTimelines();
    Instance_UpdateTimelines();
    EXPECT_EQ(Log().size(), 2u);
    g_TimelineHooks = TimelineHooks();
}

// Run backwards each moment runs once, as the position passes it: moment 1
// in the step from 1.5 to 0.5, moment 0 in the step from 0.5 to -0.5 (the
// lowest moment a step passes was left out, and a moment alone in its step
// never ran).
TEST_F(Steps, TimelineRunBackwardsRunsEachMomentItPasses)
{
    Table().push_back(LogEvent);
    g_moment.Load(static_cast<int32_t>(Table().size() - 1), -1);
    g_TimelineHooks = {TlExists, TlCount, TlTime, TlAction, TlFind, TlFindAtOrBefore, nullptr};
    CInstance* i = Create(0);
    i->SetTimelineIndex(0);
    i->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
    i->SetTimelineSpeed(-1);
    i->SetTimelinePosition(1.5);
    std::vector<size_t> ran;
    for (int step = 0; step < 3; ++step) {
        Log().clear();
        Instance_UpdateTimelines();
        ran.push_back(Log().size());
    }
    EXPECT_EQ(ran, (std::vector<size_t>{1, 1, 0}));
    // Both moments in one step of -2 from 1: each once.
    i->SetTimelineSpeed(-2);
    i->SetTimelinePosition(1);
    Log().clear();
    Instance_UpdateTimelines();
    EXPECT_EQ(Log().size(), 2u);
    g_TimelineHooks = TimelineHooks();
}

TEST_F(Steps, OutsideViewForAnUnrotatedView)
{
    ASSERT_TRUE(LoadGame({ObjectDef{"viewer", -1, {{7, 41, LogEvent}}}}));
    g_GameHeader.majorVersion = 1;
    room->m_viewsEnabled = true;
    RoomView& v = room->m_views[1];
    v.visible = true;
    v.x = 10;
    v.y = 10;
    v.width = 100;
    v.height = 50;
    CInstance* in = Create(0, 110, 60);  // on the corner: inside
    CInstance* out = Create(0, 111, 60);
    Log().clear();
    HandleOther();
    EXPECT_EQ(Log(), (std::vector<std::string>{"viewer:7:41:" + Id(out)}));
    (void)in;
    g_GameHeader.majorVersion = 0;
}

// A view or camera at a position no integer holds (NaN, beyond the range: a
// script's camera_set_view_pos or a damaged saved game) gives bounds held at
// the range's ends, unrotated, rotated and from a camera's corners alike.
TEST_F(Steps, OutsideViewOfAViewBeyondTheIntegersRange)
{
    ASSERT_TRUE(LoadGame({ObjectDef{"viewer", -1, {{7, 41, LogEvent}}}}));
    room->m_viewsEnabled = true;
    RoomView& v = room->m_views[1];
    v.visible = true;
    Create(0, 110, 60);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        int32_t version;
        float x, width, angle;
    } cases[] = {{1, nan, 100, 0}, {1, 1e30f, 1e30f, 0}, {1, -1e30f, 100, 0}, {1, nan, 100, 30}, {1, 1e30f, 1, 30}};
    for (const Case& c : cases) {
        g_GameHeader.majorVersion = c.version;
        v.x = v.y = c.x;
        v.width = v.height = c.width;
        v.angle = c.angle;
        HandleOther();
    }
    g_GameHeader.majorVersion = 2;
    auto* const corners = g_pViewCameraCorners;
    g_pViewCameraCorners = [](int32_t, float corners[4][2]) {
        for (int32_t k = 0; k < 4; ++k) corners[k][0] = corners[k][1] = k % 2 ? 1e30f : std::nanf("");
        return true;
    };
    HandleOther();
    g_pViewCameraCorners = corners;
    g_GameHeader.majorVersion = 0;
}
