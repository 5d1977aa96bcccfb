// A managed instance that game code changes into another object and back
// during a sync-test session: nothing differs between the two runs of a
// frame, so the sync test finds no mismatch.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "RollCheck.h"
#include "TestValues.h"
#include "objects/Event_Kinds.h"
#include "objects/Instance.h"
#include "objects/Object_Class.h"
#include "rollback/Rollback_Session.h"
#include "rooms/Layer.h"

using namespace rollcheck;
using testval::Num;

namespace Ck40Rb {

std::function<void()> s_update;

// Sets the member through the built-in game code calls.
void SetMember(CInstance* self, const char* name, double v)
{
    RValue r = CallBuiltin("variable_instance_set", {Num(self->m_id), testval::Str(name), Num(v)});
    RValue_Release(&r);
}
double MemberOr(CInstance* self, const char* name, double missing)
{
    RValue r = CallBuiltin("variable_instance_get", {Num(self->m_id), testval::Str(name)});
    const double v = KindOf(&r) == VALUE_NUMBER ? r.val : missing;
    RValue_Release(&r);
    return v;
}
void Update()
{
    if (s_update) s_update();
}

// An empty room and no session.
void ClearRoom(CRoom* room)
{
    rollback_test::ResetRollback();
    g_RollbackRunnerSteps.roomIndex = [] { return 0; };
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) GameTest::Call("instance_destroy", {}, i);
    room->RemoveDestroyedInstances(false);
    UpdateActiveLists();
}

// Runs a sync-test session of one player for that many frames with s_update
// as the game's update, then ends it; the number of mismatches the sync test
// found, and its report.
int32_t RunSyncTest(int32_t frames, std::string* report)
{
    ConsoleCapture quiet;
    GameTest::Call("rollback_create_game", {Num(1)});
    g_RollbackRunnerSteps.update = Update;
    testing::internal::CaptureStderr();
    for (int32_t f = 0; f < frames; ++f) {
        Rollback_FrameHook();
        UpdateActiveLists();
    }
    *report = testing::internal::GetCapturedStderr() + quiet.error.Text();
    auto* sync = dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend);
    const int32_t mismatches = sync ? sync->Mismatches() : -1;
    s_update = nullptr;
    GameTest::Call("rollback_leave_game", {});
    Rollback_FrameHook();
    return mismatches;
}

struct Ck40RbChange : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Layer_CreateInRoom(room, 0, "Instances");
    }
    void TearDown() override
    {
        s_update = nullptr;
        GameTest::TearDown();
    }
};

struct ChangeCase {
    const char* name;
    bool events;
    bool solidRock;
    int64_t awayFrame, backFrame;  // the same frame: changed and back in one step
    int32_t into = 1;              // the object changed into (2: not managed)
};

// Frame numbers are those of the session's current frame during the update.
TEST_F(Ck40RbChange, ChangingAnInstanceAwayAndBackLeavesTheRunsAgreeing)
{
    const ChangeCase cases[] = {
        {"same frame, no events", false, false, 2, 2},
        {"same frame, events", true, false, 2, 2},
        {"next frame, no events", false, false, 2, 3},
        {"next frame, events", true, false, 2, 3},
        {"same frame, solid rock", false, true, 2, 2},
        {"next frame, solid rock", true, true, 2, 3},
        {"same frame, into an unmanaged object", true, false, 2, 2, 2},
        {"next frame, into an unmanaged object", false, false, 2, 3, 2},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRoom(room);
        CObjectType* rock = Object_FindByIndex(1);
        const uint32_t rockFlags = rock->m_flags;
        if (c.solidRock) rock->m_flags |= OBJECT_SOLID;
        const int32_t shipId = Create(0)->m_id;
        Create(1);
        int32_t backRuns = 0;
        s_update = [&] {
            if (g_Rollback.currentFrame == c.backFrame) ++backRuns;
            CInstance* s = Instance_FindById(shipId);
            if (s == nullptr) return;
            const int64_t f = g_Rollback.currentFrame;
            if (f == c.awayFrame) {
                Call("instance_change", {Num(c.into), testval::Bool(c.events)}, s);
                UpdateActiveLists();
            }
            if (f == c.backFrame) Call("instance_change", {Num(0), testval::Bool(c.events)}, s);
            UpdateActiveLists();
            s->m_x += 1.0f;
            SetMember(s, "hits", static_cast<double>(f));
        };
        std::string report;
        EXPECT_EQ(RunSyncTest(7, &report), 0) << report;
        rock->m_flags = rockFlags;
        // The frame that changes the ship back was run twice and compared.
        EXPECT_EQ(backRuns, 2);
        CInstance* back = Instance_FindById(shipId);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->m_objectIndex, 0);
    }
}

// The objects' own events run on each change: the rock's Create gives the
// instance members and its Destroy counts, the ship's Create sets its speed.
struct Ck40RbChangeEvents : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        std::vector<std::optional<objtest::ObjectDef>> objects{objtest::ObjectDef{"ship"}, objtest::ObjectDef{"rock"},
                                                               objtest::ObjectDef{"loose"}};
        objects[0]->events.push_back({EVENT_CREATE, 0, [](CInstance* self, CInstance*) {
                                          SetMember(self, "speed", 4.0);
                                          self->m_hspeed = 2.0f;
                                      }});
        objects[1]->events.push_back({EVENT_CREATE, 0, [](CInstance* self, CInstance*) {
                                          SetMember(self, "hp", 3.0);
                                          self->SetAlarm(0, 5);
                                      }});
        objects[1]->events.push_back({EVENT_DESTROY, 0, [](CInstance* self, CInstance*) {
                                          SetMember(self, "broken", MemberOr(self, "broken", 0) + 1);
                                      }});
        objects[1]->solid = true;
        ASSERT_TRUE(objtest::LoadGame(objects));
        Object_FindByIndex(0)->m_flags |= OBJECT_MANAGED;
        Object_FindByIndex(1)->m_flags |= OBJECT_MANAGED;
        Layer_CreateInRoom(room, 0, "Instances");
        rollback_test::ResetRollback();
        g_RollbackRunnerSteps.roomIndex = [] { return 0; };
    }
    void TearDown() override
    {
        s_update = nullptr;
        GameTest::TearDown();
    }
};

TEST_F(Ck40RbChangeEvents, ChangingAwayAndBackWithTheObjectsEventsLeavesTheRunsAgreeing)
{
    for (const int64_t back : {int64_t{2}, int64_t{3}, int64_t{5}}) {
        SCOPED_TRACE(back);
        ClearRoom(room);
        const int32_t shipId = Create(0)->m_id;
        Create(1);
        Create(0);
        int32_t backRuns = 0;
        s_update = [&] {
            const int64_t f = g_Rollback.currentFrame;
            if (f == back) ++backRuns;
            CInstance* s = Instance_FindById(shipId);
            if (s == nullptr) return;
            if (f == 2) Call("instance_change", {Num(1), testval::Bool(true)}, s);
            UpdateActiveLists();
            if (f == back) Call("instance_change", {Num(0), testval::Bool(true)}, s);
            UpdateActiveLists();
            s->m_x += s->m_hspeed;
        };
        std::string report;
        EXPECT_EQ(RunSyncTest(8, &report), 0) << report;
        EXPECT_EQ(backRuns, 2);
        CInstance* ship = Instance_FindById(shipId);
        ASSERT_NE(ship, nullptr);
        EXPECT_EQ(ship->m_objectIndex, 0);
    }
}

}  // namespace Ck40Rb
