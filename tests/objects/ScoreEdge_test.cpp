// Score and lives written through the variable table with values at and past
// the ends of the int32 range: rounded, then held at the range's ends.
#include <cmath>
#include <limits>

#include "BuiltinVar_Support.h"
#include "core/Variable_GlobalBuiltIn.h"

using namespace objtest;

namespace {

struct ScoreEdgeVars : BuiltinVarTest {
    void SetUp() override
    {
        BuiltinVarTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"watcher", -1, {{EVENT_OTHER, 6, LogEvent}}}}));
        Variable_GlobalReset();
    }
    void TearDown() override
    {
        Variable_GlobalFree();
        BuiltinVarTest::TearDown();
    }
};

struct ScoreEdgeCase {
    double written;
    double read;
};

const ScoreEdgeCase kScoreEdgeCases[] = {
    {4294967295.0, 2147483647.0},
    {2147483647.0, 2147483647.0},
    {2147483647.4, 2147483647.0},
    {2147483647.5, 2147483647.0},  // rounds to 2^31, one past the top
    {2147483648.0, 2147483647.0},
    {1e300, 2147483647.0},
    {std::numeric_limits<double>::infinity(), 2147483647.0},
    {-2147483648.0, -2147483648.0},
    {-2147483649.0, -2147483648.0},
    {-1e300, -2147483648.0},
    {-std::numeric_limits<double>::infinity(), -2147483648.0},
    {2.5, 2.0},  // ties to even, as before
    {-3.5, -4.0},
    {std::nan(""), -2147483648.0},
};

TEST_F(ScoreEdgeVars, ValuesPastTheRangeAreHeldAtItsEnds)
{
    for (const char* name : {"score", "lives"}) {
        for (const ScoreEdgeCase& c : kScoreEdgeCases) {
            EXPECT_TRUE(Set(name, nullptr, c.written));
            EXPECT_EQ(Real(name, nullptr), c.read) << name << " = " << c.written;
        }
    }
}

// Game code adding to a score at the top of the range: it stays there.
TEST_F(ScoreEdgeVars, AddingToTheLargestScoreKeepsIt)
{
    EXPECT_TRUE(Set("score", nullptr, 2147483000.0));
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(Set("score", nullptr, Real("score", nullptr) + 600.0));
    EXPECT_EQ(Real("score", nullptr), 2147483647.0);
}

// Lives driven far past either end: "No More Lives" comes once, on the way down.
TEST_F(ScoreEdgeVars, LivesPastTheRangePerformNoMoreLivesOnlyGoingDown)
{
    Instance_CreateAtDepth(room, 0, 0, 0, 0);
    EXPECT_TRUE(Set("lives", nullptr, 3));
    Log().clear();
    EXPECT_TRUE(Set("lives", nullptr, 1e10));
    EXPECT_EQ(Log().size(), 0u);
    EXPECT_EQ(Real("lives", nullptr), 2147483647.0);
    EXPECT_TRUE(Set("lives", nullptr, -1e10));
    EXPECT_EQ(Log().size(), 1u);
    EXPECT_EQ(Real("lives", nullptr), -2147483648.0);
}

}  // namespace
