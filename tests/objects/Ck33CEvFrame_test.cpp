// Collision events in a game run by the runner, in float and in whole-pixel
// box mode: instances made, destroyed, changed or deactivated by earlier
// events of the step, parent and child objects, a collision event that
// destroys or changes its other, solid walls and precise masks. Whether two
// instances meet is asked of place_meeting, and the events follow it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"

namespace {

using testval::Bool;
using testval::Num;

enum : int32_t {
    CK33CEV_SHIP = 0,
    CK33CEV_ROCK = 1,
    CK33CEV_DUST = 2,
    CK33CEV_PARENT = 3,
    CK33CEV_CHILD = 4,
    CK33CEV_WALL = 5,
    CK33CEV_HOLED = 6,
};

// "self>other" per Collision event, in order.
std::vector<std::string> g_ck33CEvFrameHits;
// Called in every event after it is logged (type, sub-kind).
std::function<void(CInstance*, CInstance*, int32_t, int32_t)> g_ck33CEvFrameAct;

void Ck33CEvFrame_Event(CInstance* self, CInstance* other)
{
    const int32_t type = g_CurrentEventType, sub = g_CurrentEventNumber;
    if (type == EVENT_COLLISION)
        g_ck33CEvFrameHits.push_back(std::to_string(self->m_id) + ">" + std::to_string(other->m_id));
    if (g_ck33CEvFrameAct) g_ck33CEvFrameAct(self, other, type, sub);
}

struct Ck33CEvFrameObject {
    const char* name;
    int32_t sprite, parent;
    bool solid;
    std::vector<EventRowKind> events;
};

const std::vector<Ck33CEvFrameObject>& Ck33CEvFrame_Objects()
{
    static const std::vector<Ck33CEvFrameObject> objects = {
        {"obj_ship",
         0,
         -1,
         false,
         {{EVENT_STEP, 0},
          {EVENT_COLLISION, CK33CEV_ROCK},
          {EVENT_COLLISION, CK33CEV_PARENT},
          {EVENT_COLLISION, CK33CEV_WALL},
          {EVENT_COLLISION, CK33CEV_HOLED}}},
        {"obj_rock", 0, -1, false, {{EVENT_COLLISION, CK33CEV_SHIP}}},
        {"obj_dust", 0, -1, false, {}},
        {"obj_parent", 0, -1, false, {{EVENT_COLLISION, CK33CEV_SHIP}}},
        {"obj_child", 0, CK33CEV_PARENT, false, {}},
        {"obj_wall", 0, -1, true, {{EVENT_COLLISION, CK33CEV_SHIP}}},
        {"obj_holed", 1, -1, false, {{EVENT_COLLISION, CK33CEV_SHIP}}},
    };
    return objects;
}

std::vector<std::string>& Ck33CEvFrame_RowNames()
{
    static std::vector<std::string> names;
    if (names.empty())
        for (const Ck33CEvFrameObject& o : Ck33CEvFrame_Objects())
            for (const EventRowKind& e : o.events)
                names.push_back(std::string("txs_Object_") + o.name + "_" + std::to_string(e.type) + "_" +
                                std::to_string(e.sub));
    return names;
}

struct Ck33CEvFrame : RunnerEventGameTest, testing::WithParamInterface<bool> {
    void SetUp() override
    {
        g_ck33CEvFrameHits.clear();
        g_ck33CEvFrameAct = nullptr;
        ASSERT_NO_FATAL_FAILURE(MakeFolder("cevframe"));
        PackGame g = EventGame_Make("CevFrame", 320, 240, 1, Ck33CEvFrame_RowNames());
        if (GetParam()) g.options.flags |= PackOption_InclusiveBoundingBoxes;
        EventGame_AddWhitePage(g);
        // A 16 x 16 box about its centre, and a precise 16 x 16 sprite about
        // its centre whose mask holds only its left four columns.
        PackSprite box = EventGame_WhiteBox("spr_box", 8);
        PackSprite holed = box;
        holed.name = "spr_holed";
        holed.collisionKind = 1;
        std::vector<uint8_t> mask(Pack_MaskSize(16, 16), 0);
        for (size_t row = 0; row < 16; ++row) mask[row * 2] = 0xF0;
        holed.masks = {mask};
        g.sprites = {box, holed};
        int32_t code = 0;
        for (const Ck33CEvFrameObject& o : Ck33CEvFrame_Objects()) {
            PackObjectType t;
            t.name = o.name;
            t.sprite = o.sprite;
            t.parent = o.parent;
            t.solid = o.solid;
            for (const EventRowKind& e : o.events) t.events.push_back({e.type, e.sub, code++});
            g.objects.push_back(t);
        }
        g.rooms = {EventGame_Room("room_cev", 320, 240, {})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck33CEvFrame_RowNames, Ck33CEvFrame_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        Step(1);
    }
    void TearDown() override
    {
        g_ck33CEvFrameAct = nullptr;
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
    static bool Meets(CInstance* a, CInstance* b)
    {
        return Call("place_meeting", {Num(a->m_x), Num(a->m_y), Num(b->m_id)}, a) == 1.0;
    }
    static void Step(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) Run_Step();
    }
    static int32_t Count(int32_t self, int32_t other)
    {
        const std::string key = std::to_string(self) + ">" + std::to_string(other);
        return static_cast<int32_t>(std::count(g_ck33CEvFrameHits.begin(), g_ck33CEvFrameHits.end(), key));
    }
    static int32_t Count(const CInstance* self, const CInstance* other) { return Count(self->m_id, other->m_id); }
    // The events of one step, with act run in the ship's Step event.
    static void StepWith(std::function<void(CInstance* ship)> act)
    {
        g_ck33CEvFrameHits.clear();
        g_ck33CEvFrameAct = [act](CInstance* self, CInstance*, int32_t type, int32_t) {
            if (type == EVENT_STEP && self->m_objectIndex == CK33CEV_SHIP) act(self);
        };
        Step(1);
        g_ck33CEvFrameAct = nullptr;
    }
};

TEST_P(Ck33CEvFrame, InstancesMadeDestroyedChangedOrDeactivatedInTheStepCollideAsTheyAreAtThePass)
{
    CInstance* ship = Make(CK33CEV_SHIP, 100, 100);
    ASSERT_NE(ship, nullptr);
    Step(2);
    // A rock made in the ship's Step event on it collides in this step.
    CInstance* rock = nullptr;
    StepWith([&rock](CInstance* s) { rock = Make(CK33CEV_ROCK, s->m_x + 4, s->m_y); });
    ASSERT_NE(rock, nullptr);
    ASSERT_TRUE(Meets(ship, rock));
    EXPECT_EQ(Count(ship, rock), 1);
    EXPECT_EQ(Count(rock, ship), 1);
    EXPECT_EQ(g_ck33CEvFrameHits.size(), 2u);
    // Destroyed in the Step event, it has none.
    const double rockId = rock->m_id;
    StepWith([rockId](CInstance*) { Call("instance_destroy", {Num(rockId)}); });
    EXPECT_TRUE(g_ck33CEvFrameHits.empty());
    // Dust on the ship turned into a rock in the Step event collides as one.
    CInstance* dust = Make(CK33CEV_DUST, 104, 104);
    Step(2);
    EXPECT_TRUE(g_ck33CEvFrameHits.empty());
    StepWith([dust](CInstance*) { Call("instance_change", {Num(CK33CEV_ROCK), Bool(0)}, dust); });
    EXPECT_EQ(Count(ship, dust), 1);
    EXPECT_EQ(Count(dust, ship), 1);
    // Deactivated in the Step event, the rocks have none; activated, they collide again.
    StepWith([](CInstance*) { Call("instance_deactivate_object", {Num(CK33CEV_ROCK)}); });
    EXPECT_TRUE(g_ck33CEvFrameHits.empty());
    Step(1);
    EXPECT_TRUE(g_ck33CEvFrameHits.empty());
    Call("instance_activate_object", {Num(CK33CEV_ROCK)});
    g_ck33CEvFrameHits.clear();
    Step(1);
    EXPECT_EQ(Count(ship, dust), 1);
    EXPECT_EQ(Count(dust, ship), 1);
    // Changed back into dust in the Step event, it collides no more.
    StepWith([dust](CInstance*) { Call("instance_change", {Num(CK33CEV_DUST), Bool(0)}, dust); });
    EXPECT_TRUE(g_ck33CEvFrameHits.empty());
}

TEST_P(Ck33CEvFrame, AChildAnswersThroughItsParentsEventInBothOrders)
{
    CInstance* ship = Make(CK33CEV_SHIP, 100, 100);
    CInstance* child = Make(CK33CEV_CHILD, 108, 100);
    CInstance* parent = Make(CK33CEV_PARENT, 92, 100);
    ASSERT_TRUE(ship && child && parent);
    for (int32_t step = 0; step < 3; ++step) {
        SCOPED_TRACE(step);
        g_ck33CEvFrameHits.clear();
        Step(1);
        EXPECT_EQ(Count(ship, child), 1);
        EXPECT_EQ(Count(child, ship), 1);
        EXPECT_EQ(Count(ship, parent), 1);
        EXPECT_EQ(Count(parent, ship), 1);
        EXPECT_EQ(g_ck33CEvFrameHits.size(), 4u);  // parent and child have no event with each other
    }
}

// The first event of the pair destroys its other, or turns it into dust
// (which has no event with the ship); whichever side is the mover.
TEST_P(Ck33CEvFrame, ACollisionEventThatDestroysOrChangesItsOtherEndsThePairFromTheNextStep)
{
    for (const bool destroy : {true, false}) {
        SCOPED_TRACE(destroy ? "destroyed" : "changed into dust");
        CInstance* ship = Make(CK33CEV_SHIP, 100, 100);
        CInstance* rock = Make(CK33CEV_ROCK, 104, 100);
        ASSERT_TRUE(ship && rock);
        const int32_t shipId = ship->m_id, rockId = rock->m_id;
        int32_t firstId = -1, secondId = -1;
        g_ck33CEvFrameHits.clear();
        g_ck33CEvFrameAct = [&](CInstance* self, CInstance* other, int32_t type, int32_t) {
            if (type != EVENT_COLLISION || firstId >= 0) return;
            firstId = self->m_id;
            secondId = other->m_id;
            if (destroy) Call("instance_destroy", {}, other);
            else Call("instance_change", {Num(CK33CEV_DUST), Bool(0)}, other);
        };
        Step(1);  // (a destroyed instance is freed in it)
        ASSERT_TRUE((firstId == shipId && secondId == rockId) || (firstId == rockId && secondId == shipId));
        // The other side's event of the pair still runs when it was
        // destroyed, not when it became dust.
        EXPECT_EQ(Count(firstId, secondId), 1);
        EXPECT_EQ(Count(secondId, firstId), destroy ? 1 : 0);
        EXPECT_EQ(g_ck33CEvFrameHits.size(), destroy ? 2u : 1u);
        EXPECT_EQ(Call("instance_exists", {Num(secondId)}), destroy ? 0.0 : 1.0);
        g_ck33CEvFrameAct = nullptr;
        g_ck33CEvFrameHits.clear();
        Step(2);
        EXPECT_TRUE(g_ck33CEvFrameHits.empty());
        for (const int32_t id : {shipId, rockId})
            if (Call("instance_exists", {Num(id)}) == 1.0) Call("instance_destroy", {Num(id)});
        Step(1);
    }
}

TEST_P(Ck33CEvFrame, AShipRunningIntoASolidWallStopsBeforeItEachStep)
{
    CInstance* wall = Make(CK33CEV_WALL, 200, 100);  // box from 192
    CInstance* ship = Make(CK33CEV_SHIP, 150, 100);
    ASSERT_TRUE(wall && ship);
    Call("motion_set", {Num(0), Num(3)}, ship);
    int32_t hits = 0;
    for (int32_t step = 0; step < 30; ++step) {
        SCOPED_TRACE(step);
        g_ck33CEvFrameHits.clear();
        Step(1);
        EXPECT_FALSE(Meets(ship, wall)) << ship->m_x;
        hits += Count(ship, wall);
        EXPECT_EQ(Count(ship, wall), Count(wall, ship));
    }
    // It came up to the wall and pushes against it each step from there.
    EXPECT_GT(hits, 10);
    EXPECT_LT(ship->m_x, 200.0f - 16.0f + 0.01f);
    EXPECT_GT(ship->m_x, 200.0f - 16.0f - 3.01f);
    EXPECT_EQ(ship->m_hspeed, 3.0f);
}

// The holed sprite meets only with its left four columns: the events follow
// place_meeting as the ship passes over it, a pixel a step.
TEST_P(Ck33CEvFrame, APreciseMaskCollidesWhereItsPixelsAre)
{
    CInstance* holed = Make(CK33CEV_HOLED, 100, 100);  // mask columns 92 to 95
    CInstance* ship = Make(CK33CEV_SHIP, 60, 100);
    ASSERT_TRUE(holed && ship);
    int32_t met = 0, apart = 0;
    for (int32_t x = 60; x <= 130; ++x) {
        SCOPED_TRACE(x);
        ship->SetPosition(static_cast<float>(x), 100);
        const bool meets = Meets(ship, holed);
        (meets ? met : apart) += 1;
        g_ck33CEvFrameHits.clear();
        Step(1);
        EXPECT_EQ(Count(ship, holed), meets ? 1 : 0);
        EXPECT_EQ(Count(holed, ship), meets ? 1 : 0);
    }
    // The ship's box (16 wide) meets the four columns at 19 places, the
    // sprite's box at 31.
    EXPECT_EQ(met, 19);
    EXPECT_GT(apart, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, Ck33CEvFrame, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& i) { return i.param ? "WholePixel" : "Float"; });

}  // namespace
