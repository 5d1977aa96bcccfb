// Time sources whose callbacks are methods bound to a game instance, in a
// game the runner plays: the instance is destroyed and its room left behind,
// the collector runs, and the game-time source and the looping call_later
// timer still call their methods with that instance as self.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../runner/RunnerEventGame.h"
#include "Builtins.h"
#include "EventRowLink.h"
#include "TimeSourceTest.h"
#include "objects/Event_Dispatch.h"
#include "objects/Event_Kinds.h"

namespace Ck38Time {

using timesource_test::TV;

// Through the built-in table, as compiled code calls.
TV Ck38_Call(const char* name, std::vector<TV> args) { return ds_test::Call(name, std::move(args)); }

std::function<void(CInstance*)> g_ck38BoundCreate;
std::vector<CInstance*> g_ck38BoundSelves;

void Ck38Bound_Event(CInstance* self, CInstance*)
{
    if (g_CurrentEventType == EVENT_CREATE && g_ck38BoundCreate) g_ck38BoundCreate(self);
}

RValue* Ck38Bound_Call(CInstance* self, CInstance*, RValue* result, int32_t, RValue**)
{
    g_ck38BoundSelves.push_back(self);
    return result;
}

constexpr EventRowKind kCk38BoundEvents[] = {{EVENT_CREATE, 0}};
constexpr const char* kCk38BoundObjects[] = {"obj_owner"};

std::vector<std::string>& Ck38Bound_Rows()
{
    static std::vector<std::string> names = EventRows_Names(kCk38BoundObjects, kCk38BoundEvents);
    return names;
}

TV Ck38Bound_Method(CInstance* self)
{
    TV m;
    Method_Create(&m.v, Ck38Bound_Call, reinterpret_cast<ZBObjectBase*>(self));
    return m;
}

struct Ck38TimeBoundSelf : RunnerEventGameTest {
    CInstance* owner = nullptr;
    int32_t gameSource = -1, laterSource = -1;

    void SetUp() override
    {
        g_ck38BoundSelves.clear();
        g_ck38BoundCreate = [this](CInstance* self) {
            if (owner) return;
            owner = self;
            // Every step, on game time; every step, on real time.
            gameSource =
                static_cast<int32_t>(Ck38_Call("time_source_create", {TV(1), TV(1), TV(1), Ck38Bound_Method(self),
                                                                      timesource_test::NoArgs(), TV(-1)})
                                         .Num());
            Ck38_Call("time_source_start", {TV(gameSource)});
            laterSource =
                static_cast<int32_t>(Ck38_Call("call_later", {TV(1), TV(1), Ck38Bound_Method(self), TV(true)}).Num());
        };
    }
    void TearDown() override
    {
        g_ck38BoundCreate = nullptr;
        RunnerEventGameTest::TearDown();
        TimeSource_FreeAll();
    }
    // The callbacks of the next frames, each of them with the owner as self.
    void ExpectCallsOnOwner(int32_t frames)
    {
        g_ck38BoundSelves.clear();
        ASSERT_NO_FATAL_FAILURE(Step(frames));
        EXPECT_EQ(g_ck38BoundSelves.size(), static_cast<size_t>(2 * frames));
        for (CInstance* self : g_ck38BoundSelves) EXPECT_EQ(self, owner);
    }
};

TEST_F(Ck38TimeBoundSelf, MethodsBoundToADestroyedInstanceOfALeftRoomStillRun)
{
    ASSERT_NO_FATAL_FAILURE(MakeFolder("ck38bound"));
    PackGame g = EventGame_Make("Bound", 320, 240, 2, Ck38Bound_Rows());
    EventGame_AddObjects(g, kCk38BoundObjects, kCk38BoundEvents);
    g.header.gameSpeed = 60;
    g.rooms = {EventGame_Room("b_first", 320, 240, {{10, 20, 0, 100001}}), EventGame_Room("b_second", 320, 240, {})};
    ASSERT_NO_FATAL_FAILURE(WriteGame(g, EventRows_FillLink<Ck38Bound_Rows, Ck38Bound_Event>));
    ASSERT_NO_FATAL_FAILURE(Begin());
    ASSERT_NE(owner, nullptr);
    ASSERT_GE(gameSource, 3);
    ASSERT_GE(laterSource, 3);
    ASSERT_NO_FATAL_FAILURE(Step(1));
    ASSERT_NO_FATAL_FAILURE(ExpectCallsOnOwner(3));

    RValue none = CallBuiltin("instance_destroy", {}, owner, owner);
    RValue_Release(&none);
    ASSERT_NO_FATAL_FAILURE(ExpectCallsOnOwner(3));
    none = CallBuiltin("room_goto_next", {});
    RValue_Release(&none);
    ASSERT_NO_FATAL_FAILURE(Step(1));
    // Whole collections between the steps: the sources keep the methods and
    // the methods their instance.
    for (int32_t i = 0; i < 3; ++i) {
        none = CallBuiltin("gc_collect", {});
        RValue_Release(&none);
        ASSERT_NO_FATAL_FAILURE(ExpectCallsOnOwner(2));
    }
    EXPECT_TRUE(Ck38_Call("time_source_exists", {TV(gameSource)}).v.val);
    EXPECT_EQ(TimeSource_CountLive(), 2);
}

}  // namespace Ck38Time
