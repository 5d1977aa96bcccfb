// Collision events after object_set_parent in a game run by the runner: a
// collision event with an object answers for the object's descendants as
// they are now, on both sides of the pair, whichever type moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "TestValues.h"
#include "objects/Event_Dispatch.h"
#include "objects/Instance.h"

namespace {

using testval::Num;

// The ship and the parent have collision events with each other; the child
// and grandchild hang under the parent, the lone type under nothing.
enum : int32_t { CK33AR_SHIP = 0, CK33AR_PARENT = 1, CK33AR_CHILD = 2, CK33AR_LONE = 3, CK33AR_GRAND = 4 };

// "self object>other object" per Collision event of the step.
std::vector<std::string> g_ck33ArHits;

void Ck33Ar_Event(CInstance* self, CInstance* other)
{
    if (g_CurrentEventType == EVENT_COLLISION)
        g_ck33ArHits.push_back(std::to_string(self->m_objectIndex) + ">" + std::to_string(other->m_objectIndex));
}

struct Ck33ArObject {
    const char* name;
    int32_t parent;
    std::vector<EventRowKind> events;
};

const std::vector<Ck33ArObject>& Ck33Ar_Objects()
{
    static const std::vector<Ck33ArObject> objects = {
        {"obj_ship", -1, {{EVENT_COLLISION, CK33AR_PARENT}}},
        {"obj_parent", -1, {{EVENT_COLLISION, CK33AR_SHIP}}},
        {"obj_child", CK33AR_PARENT, {}},
        {"obj_lone", -1, {}},
        {"obj_grand", CK33AR_CHILD, {}},
    };
    return objects;
}

std::vector<std::string>& Ck33Ar_RowNames()
{
    static std::vector<std::string> names;
    if (names.empty())
        for (const Ck33ArObject& o : Ck33Ar_Objects())
            for (const EventRowKind& e : o.events)
                names.push_back(std::string("txs_Object_") + o.name + "_" + std::to_string(e.type) + "_" +
                                std::to_string(e.sub));
    return names;
}

struct Ck33AssetReparent : RunnerEventGameTest {
    void SetUp() override
    {
        g_ck33ArHits.clear();
        ASSERT_NO_FATAL_FAILURE(MakeFolder("reparent"));
        PackGame g = EventGame_Make("Reparent", 320, 240, 1, Ck33Ar_RowNames());
        EventGame_AddWhitePage(g);
        PackSprite box = EventGame_WhiteBox("spr_box");
        g.sprites = {box};
        int32_t code = 0;
        for (const Ck33ArObject& o : Ck33Ar_Objects()) {
            PackObjectType t;
            t.name = o.name;
            t.sprite = 0;
            t.parent = o.parent;
            for (const EventRowKind& e : o.events) t.events.push_back({e.type, e.sub, code++});
            g.objects.push_back(t);
        }
        g.rooms = {EventGame_Room("room_reparent", 320, 240, {})};
        ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck33Ar_RowNames, Ck33Ar_Event>));
        ASSERT_NO_FATAL_FAILURE(Begin());
        Run_Step();
        // One instance of every type but the parent, all on one spot.
        for (int32_t o : {CK33AR_SHIP, CK33AR_CHILD, CK33AR_LONE, CK33AR_GRAND})
            CallBuiltinResult("instance_create_depth", {Num(100), Num(100), Num(0), Num(o)});
    }
    // The collision events of the next step, sorted.
    static std::vector<std::string> StepHits()
    {
        g_ck33ArHits.clear();
        Run_Step();
        std::sort(g_ck33ArHits.begin(), g_ck33ArHits.end());
        return g_ck33ArHits;
    }
    static void SetParent(int32_t object, int32_t parent)
    {
        CallBuiltinResult("object_set_parent", {Num(object), Num(parent)});
    }
};

using Ck33ArHits = std::vector<std::string>;

TEST_F(Ck33AssetReparent, ACollisionEventWithAParentFollowsTheTypesThatJoinOrLeaveIt)
{
    EXPECT_EQ(StepHits(), (Ck33ArHits{"0>2", "0>4", "2>0", "4>0"}));
    // The child (and its own child with it) leaves the parent: neither side
    // of the pair has an event any more.
    SetParent(CK33AR_CHILD, -1);
    EXPECT_EQ(StepHits(), Ck33ArHits{});
    // The lone type joins: the ship's event with the parent answers for it,
    // as the parent's event with the ship does.
    SetParent(CK33AR_LONE, CK33AR_PARENT);
    EXPECT_EQ(StepHits(), (Ck33ArHits{"0>3", "3>0"}));
    // The child under the lone type: two levels below the parent now.
    SetParent(CK33AR_CHILD, CK33AR_LONE);
    EXPECT_EQ(StepHits(), (Ck33ArHits{"0>2", "0>3", "0>4", "2>0", "3>0", "4>0"}));
    // The lone type leaves, taking the child and grandchild with it.
    SetParent(CK33AR_LONE, -1);
    EXPECT_EQ(StepHits(), Ck33ArHits{});
    EXPECT_EQ(std::string(consoles.error.Text()).find("ERROR"), std::string::npos);
}

}  // namespace
