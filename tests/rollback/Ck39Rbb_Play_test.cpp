// Sync tests over the runner's frames of games whose player objects read
// their inputs each step: random input of the other players, mock input of
// one, every kind of entry, and a player object made anew mid-game. Every
// frame run again must read the same inputs.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "RunnerSyncGame.h"
#include "TestValues.h"
#include "input/IO_State.h"
#include "rooms/Layer.h"

namespace Ck39Rbb {

using testval::Num;

enum : int32_t { kCtl, kRock, kPlay };

void Drop(const char* name, std::vector<RValue> args, CInstance* self = nullptr)
{
    RValue r = CallBuiltin(name, std::move(args), self);
    RValue_Release(&r);
}

double NumberOf(ZBObjectBase* o, const char* name)
{
    RValue* v = o ? o->FindOwnValue(name) : nullptr;
    return v && KindOf(v) == VALUE_NUMBER ? v->val : 0;
}

std::function<void(CInstance*)> s_playStep;

// A player object sums what it reads, member by member.
void PlayStep(CInstance* self, CInstance*)
{
    RValue input = CallBuiltin("rollback_get_input", {}, self);
    if (KindOf(&input) == VALUE_STRUCT && input.pObj && input.pObj->m_slotMap)
        input.pObj->m_slotMap->ForEach([&](int32_t id, RValue* v) {
            const std::string name = std::string("sum_") + Code_Variable_GetName(0, id);
            if (KindOf(v) == VALUE_NUMBER) self->AddReal(name.c_str(), NumberOf(self, name.c_str()) + v->val, PROP_DEFAULT);
        });
    RValue_Release(&input);
    if (s_playStep) s_playStep(self);
}

struct Ck39RbbPlay : rollback_test::RunnerSyncTest {
    void TearDown() override
    {
        s_playStep = nullptr;
        IO_Clear();
        rollback_test::RunnerSyncTest::TearDown();
    }
    static RValue Definition(const std::vector<std::pair<const char*, double>>& members)
    {
        RValue s;
        RValue_InitUndefined(&s);
        ZBObjectBase* o = RValue_SetNewStruct(&s);
        for (const auto& [name, constant] : members) o->AddReal(name, constant, PROP_DEFAULT);
        return s;
    }
    void Start(int32_t players)
    {
        IO_Clear();
        IO_ResetKeyMap();
        objtest::ObjectDef play("obj_ck39_play", -1, {{EVENT_STEP, 0, PlayStep}});
        objtest::ObjectDef ctl("obj_ck39_ctl", -1, {});
        objtest::ObjectDef rock("obj_ck39_rock", -1, {});
        ASSERT_NO_FATAL_FAILURE(LoadRooms({ctl, rock, play}));
        ASSERT_NO_FATAL_FAILURE(StartManaged(kCtl, kPlay));
        Drop("rollback_define_player", {Num(kPlay)});
        Drop("rollback_define_input",
             {Definition({{"lt", 32775}, {"lx", 32785}, {"ry", 32788}, {"mx", 40960}, {"wy", 40963}, {"fire", 70},
                          {"jump", 32}, {"lmb", 1}, {"wheel", 40964}, {"pad", 32769}})});
        Drop("rollback_define_mock_input", {Num(1), Definition({{"fire", 70}, {"mx", 40960}, {"wy", 40963}})});
        Drop("rollback_create_game", {Num(players)});
    }
    int32_t Mismatches()
    {
        auto* sync = g_RollbackSession ? dynamic_cast<SyncTestBackend*>(g_RollbackSession->backend) : nullptr;
        return sync ? sync->Mismatches() : -1;
    }
    std::string Run(int32_t frames)
    {
        testing::internal::CaptureStderr();
        for (int32_t f = 0; f < frames && g_RunState.running == 1; ++f) {
            // This machine's devices change from frame to frame.
            if (f % 3 == 0) IO_OnKeyDown(70, 0, false);
            else IO_OnKeyUp(70, 0);
            IO_OnMouseMove(f * 37 - 100, f * 1000);
            Run_Frame();
        }
        return testing::internal::GetCapturedStderr() + quiet->error.Text();
    }
};

TEST_F(Ck39RbbPlay, PlayersReadTheSameInputsWhenAFrameRunsAgain)
{
    ASSERT_NO_FATAL_FAILURE(Start(3));
    const std::string err = Run(40);
    EXPECT_GE(g_Rollback.currentFrame, 30) << err.substr(0, 2000);
    EXPECT_EQ(Mismatches(), 0) << err.substr(0, 4000);
    ASSERT_EQ(g_Rollback.playerObjects.size(), 3u);
    // Player 1's fire is this machine's key (held one frame in three), the
    // others' bits are random.
    CInstance* mocked = Instance_FindById(g_Rollback.playerObjects[1]);
    CInstance* random = Instance_FindById(g_Rollback.playerObjects[2]);
    ASSERT_NE(mocked, nullptr);
    ASSERT_NE(random, nullptr);
    EXPECT_GT(NumberOf(mocked, "sum_fire"), 5);
    EXPECT_LT(NumberOf(mocked, "sum_fire"), 20);
    EXPECT_NE(NumberOf(random, "sum_lx"), 0);
    EXPECT_GT(NumberOf(random, "sum_jump"), 5);
}

// A player object destroyed and made again by the game: the new one reads
// its player's input as the old did, the same when run again.
TEST_F(Ck39RbbPlay, APlayerObjectMadeAgainReadsTheSameInputs)
{
    s_playStep = [](CInstance* self) {
        const int32_t steps = static_cast<int32_t>(NumberOf(self, "steps")) + 1;
        self->AddReal("steps", steps, PROP_DEFAULT);
        if (steps != 5) return;
        RValue id = CallBuiltin("instance_create_layer", {Num(0), Num(0), testval::Str("Instances"), Num(kPlay)});
        if (KindOf(&id) == VALUE_REF) {
            if (CInstance* made = Instance_FindById(static_cast<int32_t>(id.v64 & 0xFFFFFFFF))) {
                made->AddReal("player_id", NumberOf(self, "player_id"), PROP_DEFAULT);
                made->AddReal("steps", 100, PROP_DEFAULT);
            }
        }
        RValue_Release(&id);
        Drop("instance_destroy", {}, self);
    };
    ASSERT_NO_FATAL_FAILURE(Start(2));
    const std::string err = Run(30);
    EXPECT_GE(g_Rollback.currentFrame, 20) << err.substr(0, 2000);
    EXPECT_EQ(Mismatches(), 0) << err.substr(0, 4000);
    int32_t remade = 0;
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext) {
        if (i->m_objectIndex != kPlay || (i->m_instanceFlags & (INSTANCE_DESTROYED | INSTANCE_DESTROY_PENDING))) continue;
        EXPECT_GT(NumberOf(i, "steps"), 110);
        ++remade;
    }
    EXPECT_EQ(remade, 2);
}

}  // namespace Ck39Rbb
