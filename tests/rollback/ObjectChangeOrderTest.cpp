// A sync test over the runner's frames in which game code changes a managed
// instance into another object: the frame run again after a load finds the
// object's instances in the order the first run found them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunnerSyncGame.h"
#include "TestValues.h"

using testval::Num;

namespace {

enum : int32_t { kChangeController, kChangeRock, kChangeShip };

// Each run of a frame: the frame and the rocks instance_find gives, in order.
std::vector<std::pair<int64_t, std::string>> s_changeSeen;

std::string ChangeRocks()
{
    std::string ids;
    for (int32_t k = 0;; ++k) {
        RValue r = CallBuiltin("instance_find", {Num(kChangeRock), Num(k)});
        const bool found = KindOf(&r) == VALUE_REF;
        if (found) ids += std::to_string(static_cast<int32_t>(r.v64 & 0xFFFFFFFF)) + " ";
        RValue_Release(&r);
        if (!found) return ids;
    }
}

// A count that changes every frame (so that the state saved after a frame
// differs from the one before it), a rock made in frame 2 and the first rock
// found changed into a ship in frame 5.
void ChangeControllerStep(CInstance* self, CInstance*)
{
    RValue* n = self->FindValue("n");
    self->AddReal("n", (n ? n->val : 0) + 1, PROP_DEFAULT);
    const int64_t frame = g_Rollback.currentFrame;
    if (frame == 2) {
        RValue id = CallBuiltin("instance_create_depth", {Num(5), Num(6), Num(0), Num(kChangeRock)});
        // Its count from the start: a load keeps a member the saved state
        // does not hold.
        if (CInstance* made = Instance_FindById(static_cast<int32_t>(id.v64 & 0xFFFFFFFF)))
            made->AddReal("t", 0, PROP_DEFAULT);
        RValue_Release(&id);
    }
    if (frame == 5) {
        RValue r = CallBuiltin("instance_find", {Num(kChangeRock), Num(0)});
        CInstance* rock = KindOf(&r) == VALUE_REF ? Instance_FindById(static_cast<int32_t>(r.v64 & 0xFFFFFFFF)) : nullptr;
        RValue_Release(&r);
        if (rock) CallBuiltin("instance_change", {Num(kChangeShip), testval::Bool(0)}, rock);
    }
    // (The rock made in frame 2 is made anew, with a new id, when the frame
    // runs again.)
    if (frame > 2) s_changeSeen.push_back({frame, ChangeRocks()});
}

void ChangeRockStep(CInstance* self, CInstance*)
{
    RValue* t = self->FindValue("t");
    self->AddReal("t", (t ? t->val : 0) + 1, PROP_DEFAULT);
}

struct Check24RbObjectChange : rollback_test::RunnerSyncTest {
    void SetUp() override
    {
        rollback_test::RunnerSyncTest::SetUp();
        s_changeSeen.clear();
    }
};

// The save that follows a frame's second run sets the room to the state it
// is then loaded from; the rock it changed back went to the end of the
// rocks, so the frame run again changed the other rock.
TEST_F(Check24RbObjectChange, TheFrameRunAgainChangesTheSameInstance)
{
    objtest::ObjectDef controller("obj_controller", -1, {{EVENT_STEP, 0, ChangeControllerStep}});
    objtest::ObjectDef rock("obj_rock", -1, {{EVENT_STEP, 0, ChangeRockStep}});
    objtest::ObjectDef ship("obj_ship");
    ASSERT_NO_FATAL_FAILURE(LoadRooms({controller, rock, ship}));
    ASSERT_NO_FATAL_FAILURE(StartManaged(kChangeController, kChangeShip));
    CallBuiltin("rollback_create_game", {Num(2)});
    ASSERT_NO_FATAL_FAILURE(ExpectFramesRunTheSame(12));
    EXPECT_GE(g_Rollback.currentFrame, 10);
    for (size_t k = 1; k < s_changeSeen.size(); ++k) {
        if (s_changeSeen[k].first != s_changeSeen[k - 1].first) continue;
        EXPECT_EQ(s_changeSeen[k].second, s_changeSeen[k - 1].second) << "frame " << s_changeSeen[k].first;
    }
    // The changed rock is a ship in the end.
    EXPECT_EQ(ChangeRocks().find("100002"), std::string::npos) << ChangeRocks();
}

}  // namespace
