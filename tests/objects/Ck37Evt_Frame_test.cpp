// Event dispatch in a game run by the runner: inherited events through three
// levels, alarms set to odd values, both sides of a collision with an event
// that destroys or moves its instance, a solid in the way, and the view
// events at a camera view's edges.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"

namespace Ck37Evt {

using testval::Num;

enum : int32_t { G = 0, P = 1, C = 2, H = 3, SHIP = 4, ROCK = 5, WALL = 6, GHOST = 7, KID = 8, TICK = 9 };

struct ObjDef {
    const char* name;
    int32_t sprite, parent;
    bool solid;
    std::vector<EventRowKind> events;
};

const std::vector<ObjDef>& Objects()
{
    static const std::vector<ObjDef> objects = {
        {"g", -1, -1, false, {{EVENT_STEP, 0}, {EVENT_ALARM, 0}}},
        {"p", -1, G, false, {{EVENT_STEP, 0}}},
        {"c", -1, P, false, {{EVENT_STEP, 0}}},
        {"h", -1, P, false, {{EVENT_ALARM, 0}}},
        {"ship",
         0,
         -1,
         false,
         {{EVENT_COLLISION, ROCK},
          {EVENT_COLLISION, SHIP},
          {EVENT_COLLISION, WALL},
          {EVENT_OTHER, 0},
          {EVENT_OTHER, 1},
          {EVENT_OTHER, 40},
          {EVENT_OTHER, 50}}},
        {"rock", 0, -1, false, {{EVENT_COLLISION, SHIP}}},
        {"wall", 0, -1, true, {}},
        {"ghost", -1, -1, false, {{EVENT_COLLISION, GHOST}}},
        {"kid", 0, ROCK, false, {}},
        {"tick",
         -1,
         -1,
         false,
         {{EVENT_STEP, 1}, {EVENT_STEP, 0}, {EVENT_STEP, 2}, {EVENT_ALARM, 0}, {EVENT_ALARM, 1}}},
    };
    return objects;
}

std::vector<std::string>& RowNames()
{
    static std::vector<std::string> names;
    if (names.empty())
        for (const ObjDef& o : Objects())
            for (const EventRowKind& e : o.events)
                names.push_back(std::string("txs_Object_") + o.name + "_" + std::to_string(e.type) + "_" +
                                std::to_string(e.sub));
    return names;
}

std::vector<std::string> g_log;
std::function<void(CInstance*, CInstance*, int32_t, int32_t, int32_t)> g_act;

void Event(CInstance* self, CInstance* other)
{
    const int32_t owner = g_CurrentObject, type = g_CurrentEventType, sub = g_CurrentEventNumber;
    g_log.push_back(std::to_string(self->m_id) + ":" + Object_GetName(owner) + ":" + std::to_string(type) + ":" +
                    std::to_string(sub) + (type == EVENT_COLLISION ? ">" + std::to_string(other->m_id) : ""));
    if (g_act) g_act(self, other, owner, type, sub);
}

std::string Joined()
{
    std::string s;
    for (const std::string& e : g_log) s += e + " ";
    return s;
}

// Set while a fixture that wants view 0 sets up.
bool s_views = false;

struct Ck37EvtFrame : RunnerEventGameTest {
    void SetUp() override
    {
        g_log.clear();
        g_act = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("ck37evt"));
        PackGame g = EventGame_Make("Ck37Evt", 320, 240, 1, RowNames());
        EventGame_AddWhitePage(g);
        PackSprite box = EventGame_WhiteBox("spr_box", 8);
        g.sprites = {box};
        int32_t code = 0;
        for (const ObjDef& o : Objects()) {
            PackObjectType t;
            t.name = o.name;
            t.sprite = o.sprite;
            t.parent = o.parent;
            t.solid = o.solid;
            for (const EventRowKind& e : o.events) t.events.push_back({e.type, e.sub, code++});
            g.objects.push_back(t);
        }
        PackRoom room = EventGame_Room("room_ck37", 320, 240, {});
        if (s_views) {
            room.flags = 1;
            PackRoomView v;
            v.x = 0, v.y = 0, v.width = 160, v.height = 120;
            v.portWidth = 160, v.portHeight = 120;
            room.views = {v};
        }
        g.rooms = {room};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<RowNames, Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        Step(1);
        g_log.clear();
    }
    void TearDown() override
    {
        g_act = nullptr;
        RunnerEventGameTest::TearDown();
    }
    static double Call(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
    {
        RValue r = CallBuiltin(name, std::move(args), self, self);
        const double v = r.kind == VALUE_REF ? static_cast<double>(static_cast<int32_t>(r.bits & 0xFFFFFFFFu)) : r.val;
        RValue_Release(&r);
        return v;
    }
    static CInstance* Make(int32_t obj, double x, double y)
    {
        return Instance_FindById(int32_t(Call("instance_create_depth", {Num(x), Num(y), Num(0), Num(obj)})));
    }
    static void Step(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) Run_Step();
    }
    static std::string StepLog()
    {
        g_log.clear();
        Run_Step();
        return Joined();
    }
};

// c overrides Step, h only Alarm 0; each Step calls event_inherited, which
// goes to the parent of the event's owner: c -> p -> g, and h (p's Step) -> g.
TEST_F(Ck37EvtFrame, EventInheritedClimbsFromTheOwnerOfTheRunningEvent)
{
    CInstance* c = Make(C, 10, 10);
    CInstance* h = Make(H, 10, 10);
    g_act = [](CInstance* self, CInstance* other, int32_t owner, int32_t type, int32_t) {
        if (type == EVENT_STEP && owner != G) CallBuiltin("event_inherited", {}, self, other);
    };
    EXPECT_EQ(StepLog(), "100001:c:3:0 100001:p:3:0 100001:g:3:0 100002:p:3:0 100002:g:3:0 ");
    // c's Alarm 0 is g's; h's is its own.
    c->SetAlarm(0, 1);
    h->SetAlarm(0, 1);
    g_act = nullptr;
    EXPECT_EQ(StepLog(), "100001:g:2:0 100002:h:2:0 100001:c:3:0 100002:p:3:0 ");
}

// alarm_set with a value, then six frames: the frames Alarm 0 ran in, and
// the alarm after them.
TEST_F(Ck37EvtFrame, AlarmsCountDownFromWholeSteps)
{
    struct Case {
        double value;
        const char* frames;
        int32_t after;
    };
    const Case cases[] = {{0, "", -1},   {-1, "", -1},    {-5, "", -5},  {1, "1,", -1},
                          {3, "3,", -1}, {2.7, "2,", -1}, {0.5, "", -1}, {2147483647.0, "", 2147483641}};
    CInstance* t = Make(TICK, 10, 10);
    for (const Case& k : cases) {
        Call("alarm_set", {Num(0), Num(k.value)}, t);
        std::string fired;
        for (int32_t f = 1; f <= 6; ++f)
            if (StepLog().find("tick:2:0") != std::string::npos) fired += std::to_string(f) + ",";
        EXPECT_EQ(fired, k.frames) << k.value;
        EXPECT_EQ(t->GetAlarm(0), k.after) << k.value;
    }
    // Set again in its own event it runs again; set to 0 there, never.
    int32_t runs = 0;
    g_act = [&runs](CInstance* self, CInstance*, int32_t, int32_t type, int32_t sub) {
        if (type == EVENT_ALARM && sub == 0) Call("alarm_set", {Num(0), Num(++runs < 3 ? 2 : 0)}, self);
    };
    Call("alarm_set", {Num(0), Num(1)}, t);
    std::string fired;
    for (int32_t f = 1; f <= 10; ++f)
        if (StepLog().find("tick:2:0") != std::string::npos) fired += std::to_string(f) + ",";
    EXPECT_EQ(fired, "1,3,5,");
}

TEST_F(Ck37EvtFrame, BothSidesOfACollisionRunTheirEventsMoverFirst)
{
    Make(SHIP, 100, 100);
    Make(ROCK, 104, 100);
    // The rock, made last, is searched first; the other side of a collision
    // is searched in the next frame, so the two take turns as mover while
    // they overlap.
    EXPECT_EQ(StepLog(), "100002:rock:4:4>100001 100001:ship:4:5>100002 ");
    EXPECT_EQ(StepLog(), "100001:ship:4:5>100002 100002:rock:4:4>100001 ");
    EXPECT_EQ(StepLog(), "100002:rock:4:4>100001 100001:ship:4:5>100002 ");
    // A kid answers through its parent's event, the sub-kind naming the kid.
    Make(KID, 96, 100);
    const std::string withKid = StepLog();
    EXPECT_NE(withKid.find("100003:rock:4:4>100001"), std::string::npos) << withKid;
    EXPECT_NE(withKid.find("100001:ship:4:8>100003"), std::string::npos) << withKid;
    // Destroyed in its own event, the rock still leaves the ship's to run.
    g_act = [](CInstance* self, CInstance*, int32_t owner, int32_t type, int32_t) {
        if (type == EVENT_COLLISION && owner == ROCK) Call("instance_destroy", {}, self);
    };
    const std::string destroyed = StepLog();
    EXPECT_NE(destroyed.find("100001:ship:4:5>100002"), std::string::npos) << destroyed;
    EXPECT_NE(destroyed.find("100001:ship:4:8>100003"), std::string::npos) << destroyed;
    EXPECT_EQ(StepLog(), "");
    // Instances without a sprite or mask have no collisions.
    Make(GHOST, 200, 200);
    Make(GHOST, 200, 200);
    EXPECT_EQ(StepLog(), "");
}

// The ship runs into a wall: put back where it stood, then moved on, it
// still meets the wall and stays put, every frame; moved away in its event,
// it keeps that place plus its speed.
TEST_F(Ck37EvtFrame, ASolidPutsBothBackAroundTheEvents)
{
    CInstance* s = Make(SHIP, 100, 100);
    Make(WALL, 120, 100);
    Step(1);
    s->SetHSpeed(6);
    for (int32_t f = 0; f < 3; ++f) {
        EXPECT_EQ(StepLog(), "100001:ship:4:6>100002 ");
        EXPECT_EQ(s->m_x, 100.0f);
    }
    g_act = [](CInstance* self, CInstance*, int32_t, int32_t type, int32_t) {
        if (type == EVENT_COLLISION) self->SetPosition(self->m_x - 20, self->m_y);
    };
    EXPECT_EQ(StepLog(), "100001:ship:4:6>100002 ");
    EXPECT_EQ(s->m_x, 86.0f);
}

struct Ck37EvtViews : Ck37EvtFrame {
    void SetUp() override
    {
        s_views = true;
        Ck37EvtFrame::SetUp();
        s_views = false;
    }
};

// The room 320 x 240 with view 0 over (0, 0)-(160, 120); the ship's box is
// 16 x 16 about its place.
TEST_F(Ck37EvtViews, OutsideAndBoundaryEventsAtTheRoomsAndTheViewsEdges)
{
    CInstance* s = Make(SHIP, 100, 100);
    struct Case {
        float x;
        const char* events;
    };
    const Case cases[] = {{80, ""},          {155, "7:50 "},        {170, "7:40 "},     {80, ""},
                          {-7, "7:1 7:50 "}, {-9, "7:0 7:1 7:40 "}, {-20, "7:1 7:40 "}, {80, ""}};
    for (const Case& k : cases) {
        s->SetPosition(k.x, 60);
        Step(1);
        std::string got;
        for (const std::string& e : g_log) got += e.substr(e.find(":ship:") + 6) + " ";
        g_log.clear();
        EXPECT_EQ(got, k.events) << k.x;
    }
}

}  // namespace Ck37Evt
