// Recorded plays past stage 1: its boss fight to the next stage's intro, and
// stages 2 to 7 each from its intro to its boss's arrival. Each run must reach
// its recorded frame, score, log and instance counts.
#include <gtest/gtest.h>

#include "ReplayFixture.h"

TEST(Playthrough, Stage1BossFightBannerAndFaderToLevel2)
{
    ReplayFixture_Check("boss1_to_level2");
}

class PlaythroughStage : public testing::TestWithParam<int> {};

TEST_P(PlaythroughStage, IntroToBossArrival)
{
    ReplayFixture_Check("title_to_boss" + std::to_string(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Stages, PlaythroughStage, testing::Range(2, 8));

// Stage 1 with bombs, both second shots and the ship where capsules pass,
// twice in one process: each run reaches the recorded end state.
TEST(Playthrough, Stage1WithItemsTwiceInOneProcess)
{
    EXPECT_EQ(ReplayFixture_Check("title_to_boss1_items"), ReplayFixture_Check("title_to_boss1_items"));
}

// Stage 7 through the last boss to the credits.
TEST(Playthrough, Stage7LastBossToCredits)
{
    ReplayFixture_Check("boss7_to_credits");
}
