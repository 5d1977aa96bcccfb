// The wave bonus in a stage room, with the stage's own spawner objects and
// tables: a group shot down member by member as it comes pays its label and
// amount once, where its last member died; a group one of whose members flew
// off the screen pays nothing.
#include <cmath>

#include "Builtins.h"
#include "StagesTest.h"
#include "core/Variable_BuiltIn.h"

namespace {

class GameCheck21Fly_StageBonus : public StageScene {
protected:
    bool Exists(int32_t id) { return id >= 0 && GameHarness_Real("instance_exists", {testval::Num(id)}) > 0.5; }
    double Score()
    {
        RValue v;
        RValue_InitUndefined(&v);
        const double d = Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find("score"), 0, &v) ? RValue_AsReal(&v) : -1;
        RValue_Release(&v);
        return d;
    }
};

TEST_F(GameCheck21Fly_StageBonus, AWaveShotDownAsItComesPaysEachGroupOnce)
{
    Enter(3, 100);
    ClearWaveFlags();
    game.SetGlobal("player_rank", 1);
    game.SetGlobal("primary_wave", 1);
    game.SetGlobal("is_check_point", 1);
    const double skill = game.GlobalReal("player_skill");
    const int32_t members = static_cast<int32_t>(skill) + 4;

    // Each member is shot down in the step after it comes; the last one of
    // the first group also pays the bonus.
    int32_t killed = 0;
    std::vector<int32_t> seen;
    for (int32_t step = 0; step < 240 && killed < members; ++step) {
        Play();
        for (int32_t id : game.Instances("obj_enemy_1")) {
            if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
            seen.push_back(id);
            EXPECT_EQ(Var(id, "group_wave"), 0);
            SetVar(id, "is_alive", 0);
        }
        killed = static_cast<int32_t>(seen.size());
    }
    ASSERT_EQ(killed, members);
    const double before = Score();
    const int32_t last = seen.back();
    const double lastX = Var(last, "x");
    const double lastY = Var(last, "y");
    Play();
    for (int32_t id : seen) EXPECT_FALSE(Exists(id));
    const std::vector<int32_t> labels = game.Instances("obj_wave_bonus");
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(Score() - before, 100 + 400);
    EXPECT_EQ(Var(labels[0], "x"), lastX);
    // Shot down before its own Step, it died there: the label, made in that
    // Step, has risen once since.
    EXPECT_NEAR(Var(labels[0], "y"), lastY + 1.2 - 0.7, 1e-6);
    EXPECT_EQ(Var(labels[0], "image_index"), 0);
    Play(61);
    EXPECT_TRUE(game.Instances("obj_wave_bonus").empty());

    // The next turn's group: its first member is left to fly off the
    // screen, the others are shot down. Nothing but their own 100 each.
    const double second = Score();
    int32_t flier = -4;
    std::vector<int32_t> group;
    for (int32_t step = 0; step < 2000 && (group.size() < static_cast<size_t>(members) || Exists(flier)); ++step) {
        Play();
        for (int32_t id : game.Instances("obj_enemy_1")) {
            if (group.size() == static_cast<size_t>(members)) break;
            if (std::find(group.begin(), group.end(), id) != group.end()) continue;
            group.push_back(id);
            EXPECT_EQ(Var(id, "group_wave"), 1);
            if (flier < 0) flier = id;
            else SetVar(id, "is_alive", 0);
        }
    }
    ASSERT_EQ(group.size(), static_cast<size_t>(members));
    EXPECT_FALSE(Exists(flier)) << "y " << Var(flier, "y");
    EXPECT_EQ(Score() - second, 100 * (members - 1));
    EXPECT_TRUE(game.Instances("obj_wave_bonus").empty());
    EXPECT_EQ(game.ErrorLines(), "");
}

}  // namespace

namespace {

constexpr int32_t kSoakFire = 90;   // Z
constexpr int32_t kSoakBomb = 88;   // X
constexpr int32_t kSoakLeft = 37;
constexpr int32_t kSoakRight = 39;

struct SoakWave {
    bool primary;
    int32_t wave;
};

class GameCheck21Fly_StageSoak : public GameCheck21Fly_StageBonus,
                                 public testing::WithParamInterface<SoakWave> {};

// Every wave of both channels flown through with the ship firing, sweeping,
// bombing and pausing: no script error, and a bonus label for exactly each
// group whose count ran out.
TEST_P(GameCheck21Fly_StageSoak, AWaveFlownThroughUnderFire)
{
    const SoakWave w = GetParam();
    Enter(3, 100);
    ClearWaveFlags();
    game.SetGlobal("player_rank", 11);
    game.SetGlobal("bombs", 3);
    game.SetGlobal(w.primary ? "primary_wave" : "secondary_wave", w.wave);
    game.SetGlobal(w.primary ? "is_check_point" : "is_check_point_secondary", 1);
    const char* flag = w.primary ? "is_check_point" : "is_check_point_secondary";
    game.KeyDown(kSoakFire);
    int32_t labels = 0;
    int32_t lastLabel = 0;
    bool paused = false;
    int32_t frame = 0;
    for (; frame < 4000 && (game.GlobalReal(flag) > 0.5 || frame % 600 != 0); ++frame) {
        game.SetGlobal("spawn_timer_level", 100);
        if (frame % 120 == 0) {
            game.KeyUp(kSoakLeft);
            game.KeyUp(kSoakRight);
            game.KeyDown((frame / 120) % 2 ? kSoakLeft : kSoakRight);
        }
        if (frame % 700 == 350) game.KeyDown(kSoakBomb);
        if (frame % 700 == 352) game.KeyUp(kSoakBomb);
        if (frame % 250 == 200) {
            paused = true;
            game.SetGlobal("pause", 1);
        }
        if (paused && frame % 250 == 230) {
            paused = false;
            game.SetGlobal("pause", 0);
        }
        Play();
        for (int32_t id : game.Instances("obj_wave_bonus"))
            if (id > lastLabel) {
                ++labels;
                lastLabel = id;
            }
        ASSERT_EQ(game.ErrorLines(), "") << "frame " << frame;
    }
    EXPECT_EQ(game.GlobalReal(flag), 0) << "frames " << frame;
    // The groups whose count ran out, each paid once.
    int32_t done = 0;
    const std::string table = w.primary ? "group_wave" : "group_wave_secondary";
    const int32_t records =
        static_cast<int32_t>(GameHarness_Real("array_length", {CallBuiltin("variable_global_get", {testval::Str(table.c_str())})}));
    for (int32_t g = 0; g < records; ++g) {
        RValue list = CallBuiltin("variable_global_get", {testval::Str(table.c_str())});
        RValue record = CallBuiltin("array_get", {list, testval::Num(g)});
        RValue left = CallBuiltin("variable_struct_get", {record, testval::Str("max_enemies")});
        if (std::fabs(RValue_AsReal(&left)) < 1e-5) ++done;
        RValue_Release(&left);
    }
    EXPECT_EQ(labels, done);
}

std::vector<SoakWave> SoakWaves()
{
    std::vector<SoakWave> out;
    for (int32_t i = 1; i <= 14; ++i) out.push_back({true, i});
    for (int32_t i = 1; i <= 10; ++i) out.push_back({false, i});
    return out;
}

INSTANTIATE_TEST_SUITE_P(, GameCheck21Fly_StageSoak, testing::ValuesIn(SoakWaves()));

}  // namespace

namespace {

// Nothing of the flying enemies goes along into the next room: no enemy,
// flame, shot or bonus label, whatever was flying when the room ended.
TEST_F(GameCheck21Fly_StageBonus, NothingFliesOnIntoTheNextRoom)
{
    Enter(3, 100);
    ClearWaveFlags();
    game.SetGlobal("player_rank", 11);
    game.SetGlobal("primary_wave", 1);
    game.SetGlobal("is_check_point", 1);
    game.SetGlobal("secondary_wave", 9);
    game.SetGlobal("is_check_point_secondary", 1);
    Play(230);
    for (int32_t id : game.Instances("obj_enemy_1")) SetVar(id, "is_alive", 0);
    Play();
    ASSERT_FALSE(game.Instances("obj_enemy_25").empty());
    ASSERT_FALSE(game.Instances("obj_wave_bonus").empty());
    const char* kinds[] = {"obj_enemy_1", "obj_enemy_25", "obj_enemy_25_fire", "obj_wave_bonus", "obj_bomb_1",
                           "obj_bomb_2", "obj_explosion_big", "obj_bullet_coin"};
    GameHarness_Real("room_goto", {testval::Num(room_title)});
    game.Step(2);
    ASSERT_EQ(game.Room(), room_title);
    for (const char* kind : kinds) EXPECT_TRUE(game.Instances(kind).empty()) << kind;
    EXPECT_EQ(game.ErrorLines(), "");
}

}  // namespace
