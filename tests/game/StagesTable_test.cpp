// What the controllers of stages 3 to 7 have in common, a table of stages
// for each: the schedule driven row by row (busy spawners on the climbing
// stages, idle ones on the fixed-camera stages), the rewind after a new ship,
// the boss at 14000, the parallax layers, the stage end and the whole stage
// played from its entry to the boss. Each stage's row is a test of its own,
// named after the stage; what only one stage does is in its Stage<N>_test.cpp.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "StagesTest.h"

// Stage1_test.cpp
uint32_t StageTest_GuiPixel(GameHarness& game, int32_t x, int32_t y);

namespace {

constexpr int32_t kStagesVkF1 = 112;

// A table's fixture: the stage scene with the row as its parameter (each row
// prints as its stage in the test list).
template <typename Row>
class StagesRows : public StageScene, public ::testing::WithParamInterface<Row> {
};

template <typename Row>
std::string StagesRowName(const ::testing::TestParamInfo<Row>& info)
{
    return "Stage" + std::to_string(info.param.level);
}

// ---------------------------------------------------------------------------
// The climb driven from row to row with spawners that never finish: "[+] "
// and "[+]s " at 4850, then "[x] " and "[x]s " on every later step of a row,
// the waves of 4850 kept.

struct BusySpawnersRow {
    int32_t level;
    const std::vector<StageWaveRow>* schedule;
    double primary, secondary;  // the waves of 4850
    const char* log;
};
void PrintTo(const BusySpawnersRow& row, std::ostream* os) { *os << "stage " << row.level; }

const BusySpawnersRow kBusySpawnersRows[] = {
    {4, &kStage4Schedule, 8, 7, R"(6 [+] 4850
6 [+]s 4850
7 [x] 4850
7 [x]s 4850
8 [x] 4850
8 [x]s 4850
14 [x] 4300
14 [x]s 4300
15 [x] 4300
15 [x]s 4300
16 [x] 4300
16 [x]s 4300
22 [x] 3800
22 [x]s 3800
23 [x] 3800
23 [x]s 3800
24 [x] 3800
24 [x]s 3800
30 [x] 3300
30 [x]s 3300
31 [x] 3300
31 [x]s 3300
32 [x] 3300
32 [x]s 3300
38 [x] 2800
38 [x]s 2800
39 [x] 2800
39 [x]s 2800
40 [x] 2800
40 [x]s 2800
46 [x] 2200
46 [x]s 2200
47 [x] 2200
47 [x]s 2200
48 [x] 2200
48 [x]s 2200
54 [x] 1600
55 [x] 1600
56 [x] 1600
62 [x] 1100
62 [x]s 1100
63 [x] 1100
63 [x]s 1100
64 [x] 1100
64 [x]s 1100
70 [x]s 700
71 [x]s 700
72 [x]s 700
78 [x]s 600
79 [x]s 600
80 [x]s 600
)"},
    {6, &kStage6Schedule, 12, 9, R"(6 [+] 4850
6 [+]s 4850
7 [x] 4850
7 [x]s 4850
8 [x] 4850
8 [x]s 4850
14 [x] 4400
14 [x]s 4400
15 [x] 4400
15 [x]s 4400
16 [x] 4400
16 [x]s 4400
22 [x] 3300
22 [x]s 3300
23 [x] 3300
23 [x]s 3300
24 [x] 3300
24 [x]s 3300
30 [x] 2800
30 [x]s 2800
31 [x] 2800
31 [x]s 2800
32 [x] 2800
32 [x]s 2800
38 [x] 2200
38 [x]s 2200
39 [x] 2200
39 [x]s 2200
40 [x] 2200
40 [x]s 2200
46 [x] 1600
47 [x] 1600
48 [x] 1600
54 [x] 1100
54 [x]s 1100
55 [x] 1100
55 [x]s 1100
56 [x] 1100
56 [x]s 1100
62 [x]s 700
63 [x]s 700
64 [x]s 700
70 [x]s 600
71 [x]s 600
72 [x]s 600
)"},
};

using StagesBusySpawners = StagesRows<BusySpawnersRow>;

TEST_P(StagesBusySpawners, ScheduleWithBusySpawners)
{
    const BusySpawnersRow& row = GetParam();
    Enter(row.level, 4880);
    DriveRows(*row.schedule, false);
    EXPECT_EQ(game.GlobalReal("primary_wave"), row.primary);
    EXPECT_EQ(game.GlobalReal("secondary_wave"), row.secondary);
    EXPECT_EQ(Log(), row.log);
    EXPECT_EQ(game.ErrorLines(), "");
}

INSTANTIATE_TEST_SUITE_P(Stages, StagesBusySpawners, ::testing::ValuesIn(kBusySpawnersRows),
                         StagesRowName<BusySpawnersRow>);

// ---------------------------------------------------------------------------
// The counter driven from row to row, each row met with both spawners idle:
// one line per primary row and for the rows that start a secondary wave or
// set pieces of their own; the row's waves; the counts of the objects the
// rows send or hold back.

struct IdleScheduleRow {
    int32_t level;
    const std::vector<StageWaveRow>* schedule;
    std::vector<std::pair<const char*, int32_t>> counts;  // object, instances after the last row
    const char* log;
};
void PrintTo(const IdleScheduleRow& row, std::ostream* os) { *os << "stage " << row.level; }

const IdleScheduleRow kIdleScheduleRows[] = {
    // A line for 13000's secondary wave.
    {3, &kStage3Schedule, {}, R"(3 [+] 300
6 [+] 1800
9 [+] 3200
12 [+] 4200
15 [+] 5700
21 [+] 7100
24 [+] 8100
27 [+] 9100
33 [+] 10600
39 [+] 11600
42 [+] 12600
45 [+] 13000
)"},
    // A line for 12800's secondary wave, none at 300 and 10100; one platform
    // at 7900, no rank enemy at rank 0.
    {5, &kStage5Schedule, {{"obj_enemy_17", 0}, {"obj_platform_1", 1}}, R"(6 [+] 1100
9 [+] 2500
12 [+] 3100
15 [+] 4100
18 [+] 5600
21 [+] 6100
24 [+] 7100
27 [+] 7600
33 [+] 8500
36 [+] 9700
42 [+] 11500
45 [+] 12200
48 [+] 12800
)"},
    // Lines for 9600's walls and for 13600's secondary wave; no obj_enemy_22
    // at rank 0.
    {7, &kStage7Schedule, {{"obj_enemy_22", 0}}, R"(3 [+] 300
6 [+] 1800
9 [+] 3200
12 [+] 4200
15 [+] 5700
21 [+] 7100
24 [+] 8100
27 [+] 9100
30 [+] 9600
33 [+] 10600
36 [+] 11600
39 [+] 12600
42 [+] 13600
)"},
};

using StagesIdleSchedule = StagesRows<IdleScheduleRow>;

TEST_P(StagesIdleSchedule, ScheduleStartsEachRowInTurn)
{
    const IdleScheduleRow& row = GetParam();
    Enter(row.level, 0);
    EXPECT_EQ(game.GlobalReal("spawn_timer_level"), 1);
    DriveRows(*row.schedule, true);
    for (const auto& [object, count] : row.counts) EXPECT_EQ(game.Count(object), count) << object;
    EXPECT_EQ(Log(), row.log);
    EXPECT_EQ(game.ErrorLines(), "");
}

INSTANTIATE_TEST_SUITE_P(Stages, StagesIdleSchedule, ::testing::ValuesIn(kIdleScheduleRows),
                         StagesRowName<IdleScheduleRow>);

// ---------------------------------------------------------------------------
// The rewind after a new ship: the counter back to its segment's start, and
// past the boss's count to the last segment, from where the boss (gone with
// the old ship's room) comes back at 14000.

struct RewindRow {
    int32_t level;
    std::vector<std::pair<double, double>> rewinds;  // the counter at the loss, the counter after
    bool fightInterrupted;                           // boss_is_alive still set from the lost fight
    int32_t stepsWithoutBoss;                        // after the last rewind, before the boss's step
    const char* boss;
};
void PrintTo(const RewindRow& row, std::ostream* os) { *os << "stage " << row.level; }

const RewindRow kRewindRows[] = {
    // Segments of 1000 below 4000, of 2000 from there; 13990 past the boss.
    {3,
     {{1000, 0}, {1001, 1000}, {5000, 4000}, {5999, 4000}, {6001, 6000}, {14000, 13000}, {14001, 13990}},
     false,
     8,
     "obj_boss_3"},
    // One step past the segment's lower limit; past 14500 to the last
    // segment too.
    {5,
     {{1500, 0}, {1501, 1501}, {2500, 1501}, {2501, 2501}, {14200, 13001}, {14500, 13001}, {14600, 13001}},
     true,
     14000 - 13002 - 1,
     "obj_boss_5"},
    // 5000 to 4000 (the walls of 4200 come again), past the boss to 13990.
    {7, {{5000, 4000}, {14300, 13990}}, false, 8, "obj_boss_7"},
};

using StagesRewind = StagesRows<RewindRow>;

TEST_P(StagesRewind, NewShipRewindsTheCounter)
{
    const RewindRow& row = GetParam();
    Enter(row.level, 0);
    for (const auto& [from, to] : row.rewinds) EXPECT_EQ(RewoundFrom(from), to) << from;
    if (row.fightInterrupted) game.SetGlobal("boss_is_alive", 1);
    Play(row.stepsWithoutBoss);
    EXPECT_EQ(game.Count(row.boss), 0);
    Play();
    EXPECT_EQ(game.GlobalReal("spawn_timer_level"), 14000);
    EXPECT_EQ(game.Count(row.boss), 1);
}

INSTANTIATE_TEST_SUITE_P(Stages, StagesRewind, ::testing::ValuesIn(kRewindRows), StagesRowName<RewindRow>);

// ---------------------------------------------------------------------------
// The fixed-camera stages' boss at count 14000, with its music.

struct BossRow {
    int32_t level;
    const char* boss;
    int32_t music;
};
void PrintTo(const BossRow& row, std::ostream* os) { *os << "stage " << row.level; }

const BossRow kBossRows[] = {
    {3, "obj_boss_3", snd_music_boss},
    {5, "obj_boss_5", snd_music_boss},
    {7, "obj_boss_7", snd_music_boss_7},
};

using StagesBoss = StagesRows<BossRow>;

TEST_P(StagesBoss, BossComesOnceAt14000)
{
    const BossRow& row = GetParam();
    Enter(row.level, 0);
    ExpectBossOnceAt14000(row.boss, row.music);
}

INSTANTIATE_TEST_SUITE_P(Stages, StagesBoss, ::testing::ValuesIn(kBossRows), StagesRowName<BossRow>);

// ---------------------------------------------------------------------------
// The parallax layers of stages 3 and 7; on stage 3's screen also the nearest
// layer moving five times as far as the floor.

// Rows of the screen between the HUD's top and bottom lines.
constexpr int32_t kParallaxRowsFrom = 45;
constexpr int32_t kParallaxRowsTo = 340;
constexpr uint32_t kParallaxBlack = 0xFF000000u;

using ParallaxColumns = std::vector<std::vector<uint32_t>>;

// The downward shift (0 to 40 px) that best lays the pictures of the first
// columns over the second, scored on the pixels that show something.
int32_t Parallax_Shift(const ParallaxColumns& before, const ParallaxColumns& after)
{
    int32_t best = -1;
    size_t bestMatches = 0;
    for (int32_t s = 0; s <= 40; ++s) {
        size_t matches = 0;
        for (size_t c = 0; c < before.size(); ++c)
            for (size_t y = 0; y + s < after[c].size(); ++y)
                matches += before[c][y] != kParallaxBlack && before[c][y] == after[c][y + s];
        if (matches > bestMatches) {
            bestMatches = matches;
            best = s;
        }
    }
    return best;
}

struct ParallaxRow {
    int32_t level;
    bool onScreen;  // also the pictures' movement (drawn)
};
void PrintTo(const ParallaxRow& row, std::ostream* os) { *os << "stage " << row.level; }

const ParallaxRow kParallaxRows[] = {{3, true}, {7, false}};

using StagesParallax = StagesRows<ParallaxRow>;

TEST_P(StagesParallax, ParallaxLayers)
{
    const ParallaxRow& row = GetParam();
    Enter(row.level, 0, {}, row.onScreen);
    ExpectParallaxSpeeds();
    if (!row.onScreen) return;

    // Each layer alone: how far its picture moves down in 8 steps, read on
    // every sixteenth column but the ship's, between the HUD's lines.
    auto column = [&]() {
        ParallaxColumns out;
        for (int32_t x = 4; x < 640; x += 16) {
            if (x > 290 && x < 350) continue;
            out.emplace_back();
            for (int32_t y = kParallaxRowsFrom; y < kParallaxRowsTo; ++y)
                out.back().push_back(StageTest_GuiPixel(game, x, y));
        }
        return out;
    };
    auto shown = [&](const char* only) {
        for (const char* layer : {"parallax_1", "parallax_2", "parallax_3", "parallax_floor", "frame"})
            GameHarness_Real("layer_set_visible",
                             {testval::Num(GameHarness_Real("layer_get_id", {testval::Str(layer)})),
                              testval::Num(std::string(layer) == only)});
    };
    double moved[2];
    const char* pair[2] = {"parallax_1", "parallax_floor"};
    for (int32_t i = 0; i < 2; ++i) {
        shown(pair[i]);
        game.Step();
        const ParallaxColumns before = column();
        game.Step(8);
        moved[i] = Parallax_Shift(before, column());
    }
    // 8 x 2.5 and 8 x 0.5, within a pixel of the picture's rounding.
    EXPECT_NEAR(moved[0], 20, 1);
    EXPECT_NEAR(moved[1], 4, 1);
}

INSTANTIATE_TEST_SUITE_P(Stages, StagesParallax, ::testing::ValuesIn(kParallaxRows), StagesRowName<ParallaxRow>);

// ---------------------------------------------------------------------------
// The boss destroyed, the ship out of the top: the stage's banner frame and
// the fader at depth -999 leading on to the interlude; after the last stage
// the interlude ends in the credits room with level 8.

struct StageEndRow {
    int32_t level;
    double progress;  // entered where the boss is about on a climbing stage
    double bossAlive;
    double banner;
    bool toCredits;
};
void PrintTo(const StageEndRow& row, std::ostream* os) { *os << "stage " << row.level; }

const StageEndRow kStageEndRows[] = {
    {3, 0, 0, 2, false}, {4, 360, 1, 3, false}, {5, 0, 0, 4, false}, {6, 360, 1, 5, false}, {7, 0, 0, 6, true},
};

using StagesEnd = StagesRows<StageEndRow>;

TEST_P(StagesEnd, BannerAndFader)
{
    const StageEndRow& row = GetParam();
    Enter(row.level, row.progress);
    EXPECT_EQ(game.GlobalReal("boss_is_alive"), row.bossAlive);
    ExpectStageEnd(row.banner);
    if (row.toCredits) {
        game.DrawEvents(true);
        for (int32_t i = 0; i < 2000 && game.Room() != room_credits; ++i) game.Step();
        EXPECT_EQ(game.Room(), room_credits);
        EXPECT_EQ(game.GlobalReal("level"), 8);
    }
    EXPECT_EQ(game.ErrorLines(), "");
}

INSTANTIATE_TEST_SUITE_P(Stages, StagesEnd, ::testing::ValuesIn(kStageEndRows), StagesRowName<StageEndRow>);

// ---------------------------------------------------------------------------
// The whole stage as played from its entry with F1 on and the spawners ending
// their waves, up to the boss: the progress and waves it ends with and its
// trigger lines.

struct PlayedRow {
    int32_t level;
    double entry;
    int32_t limit;                                        // steps at the most
    bool (*bossIn)(GameHarness& game);                    // the boss has come
    std::vector<std::pair<const char*, double>> globals;  // at the boss
    const char* golden;                                   // the log kept in tests/game/stages/, or
    const char* log;                                      // the log itself
};
void PrintTo(const PlayedRow& row, std::ostream* os) { *os << "stage " << row.level; }

const PlayedRow kPlayedRows[] = {
    // "[+] " and "[+]s " on the first step of each row's position, "[x] " and
    // "[x]s " on the steps it still holds, up to the boss at the top.
    {4,
     4880,
     13000,
     [](GameHarness& game) { return game.GlobalReal("boss_is_alive") != 0; },
     {{"cur_check_point", 360}, {"checkpoint_y", 360}, {"primary_wave", 10}, {"secondary_wave", 7}},
     "stage4_climb.log",
     nullptr},
    // "[+] " at each primary row on the step of its count, "[x] " at 9100
    // while 8100's wave still runs; the counter also runs through the ship's
    // entry; obj_boss_7 on the 14000th counted step.
    {7,
     0,
     15000,
     [](GameHarness& game) { return game.Count("obj_boss_7") != 0; },
     {{"spawn_timer_level", 14000}, {"primary_wave", 13}, {"secondary_wave", 10}},
     nullptr,
     R"(300 [+] 300
1800 [+] 1800
3200 [+] 3200
4200 [+] 4200
5700 [+] 5700
7100 [+] 7100
8100 [+] 8100
9100 [x] 9100
9600 [+] 9600
10600 [+] 10600
11600 [+] 11600
12600 [+] 12600
13600 [+] 13600
)"},
};

using StagesPlayed = StagesRows<PlayedRow>;

TEST_P(StagesPlayed, PlayedFromEntryToTheBoss)
{
    const PlayedRow& row = GetParam();
    Enter(row.level, row.entry, {{"invincible", 0}});
    game.KeyDown(kStagesVkF1);
    Run();
    game.KeyUp(kStagesVkF1);
    EXPECT_EQ(game.GlobalReal("invincible"), 1);
    for (int32_t i = 0; i < row.limit && !row.bossIn(game); ++i) Run();
    for (const auto& [name, value] : row.globals) EXPECT_EQ(game.GlobalReal(name), value) << name;
    const std::string expected = row.golden ? GoldenLog(row.golden) : row.log;
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Log(), expected);
    EXPECT_EQ(game.ErrorLines(), "");
}

INSTANTIATE_TEST_SUITE_P(Stages, StagesPlayed, ::testing::ValuesIn(kPlayedRows), StagesRowName<PlayedRow>);

}  // namespace
