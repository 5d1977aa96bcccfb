// The comparison tolerances and the random generator are the game's own: the
// next game a process runs (a follow-on game) starts with the values of a
// fresh process, whatever the one before it set or drew.
#include <vector>

#include "MathBuiltinFixture.h"
#include "library/DsPool.h"
#include "runner/Run_Modules.h"

namespace {

struct Check22Lib_NextGame : LibraryTest {
    void SetUp() override
    {
        LibraryTest::SetUp();
        if (Function_FindBuiltin("ds_exists") < 0) EnterBuiltinArea(BUILTIN_AREA_DS);
    }
    void TearDown() override
    {
        g_DsPrecision = 1e-08;
        g_RandomSeedReadOnly = false;
        LibraryTest::TearDown();
    }

    std::vector<double> Draws()
    {
        std::vector<double> out;
        for (int i = 0; i < 8; ++i) out.push_back(Real("irandom", {N(1000000)}));
        return out;
    }
    // Whether a list holding 1 finds 1.2: only with a precision of at least 0.2.
    bool FindsNearValue()
    {
        RValue* list = &Call("ds_list_create", {});
        Call("ds_list_add", {list, N(1)});
        const bool found = Real("ds_list_find_index", {list, N(1.2)}) == 0;
        Call("ds_list_destroy", {list});
        return found;
    }
};

TEST_F(Check22Lib_NextGame, ANewPassStartsWithTheStartTolerancesAndTheSeedZeroSequence)
{
    // What a fresh process draws: the sequence of seed 0.
    Call("random_set_seed", {N(0)});
    const std::vector<double> fresh = Draws();

    // The game before: its own tolerances, its own seed and draws, and a
    // rollback session that had made the seed read-only when it ended.
    Call("math_set_epsilon", {N(0.5)});
    Call("ds_set_precision", {N(0.25)});
    Call("random_set_seed", {N(77)});
    Draws();
    g_RandomSeedReadOnly = true;
    ASSERT_EQ(Real("math_get_epsilon", {}), 0.5);
    ASSERT_TRUE(FindsNearValue());

    Run_ResetModules();  // as each pass of the runner starts

    EXPECT_EQ(Real("math_get_epsilon", {}), 0.00001);
    EXPECT_FALSE(FindsNearValue());
    EXPECT_EQ(Real("random_get_seed", {}), 0);
    EXPECT_EQ(Draws(), fresh);
    // The new game may seed the generator again without a report.
    EXPECT_EQ(ReportOf([&] { Call("random_set_seed", {N(3)}); }), "");
    EXPECT_EQ(Real("random_get_seed", {}), 3);
}

}  // namespace
