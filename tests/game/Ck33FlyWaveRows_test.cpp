// Every row of both wave tables run from a fresh spawner: when each enemy of
// each turn comes, where (the two points in turn, random points inside their
// bounds), the stamps on it, when the channel goes idle, and the group
// records of the group kinds.
#include <algorithm>
#include <string>
#include <vector>

#include "FlyersTest.h"
#include "flyers/Flyer_Waves.h"

namespace {

// Drives the wave spawner through each table row, one call at a time, and checks what every call
// creates. A row gives two spawn points, the enemies per turn, the spacing and the number of
// turns; from these the test works out the call number of each creation and of the call that ends
// the wave. Each row starts from a new spawner with empty group arrays, and its enemies are
// removed at the end, because rows share object kinds. These view edges feed both the expected
// points and the globals the spawner runs under, so the two must stay in step.
constexpr double kCk33FlyTop = 40;
constexpr double kCk33FlyBottom = 400;
constexpr double kCk33FlyLeft = 185;
constexpr double kCk33FlyRight = 455;

// A coordinate as the row gives it: fixed, or an irandom_range between bounds.
struct Ck33FlySpot {
    // Both ends are inclusive; a fixed coordinate has low equal to high, so one range check serves
    // both sorts.
    double low, high;
};
constexpr Ck33FlySpot Ck33Fly_At(double v) { return {v, v}; }

struct Ck33FlyRow {
    bool primary;
    int32_t wave;
    const char* object;
    // The first point, then the second. Where both hold the same range, position cannot tell the
    // turns apart and only the toggle stamp does.
    Ck33FlySpot ax, ay, bx, by;
    int32_t count;  // at player_skill 1
    // Calls between two enemies of the same turn.
    int32_t interval;
    // When false, every turn uses the first point and the second is never read, so its zeros in
    // secondary row 9 are only filler.
    bool alternate;
    // The least number of calls from one turn's start to the next. It exceeds the spawning span in
    // every row here, so it sets the turn length throughout.
    int32_t minTurn;
    int32_t turns;
    // Only compared with zero; the test does not check the code itself against the records.
    int32_t groupCode;  // 0: no group records
};

const Ck33FlyRow kCk33FlyRows[] = {
    {true, 1, "obj_enemy_1", Ck33Fly_At(400), Ck33Fly_At(kCk33FlyTop), Ck33Fly_At(220), Ck33Fly_At(kCk33FlyTop), 5, 20,
     true, 250, 4, 1},
    {true, 2, "obj_enemy_1", Ck33Fly_At(400), Ck33Fly_At(kCk33FlyTop), Ck33Fly_At(220), Ck33Fly_At(kCk33FlyTop), 5, 20,
     true, 250, 2, 1},
    {true, 3, "obj_enemy_3", Ck33Fly_At(400), Ck33Fly_At(kCk33FlyTop), Ck33Fly_At(220), Ck33Fly_At(kCk33FlyTop), 5, 20,
     true, 350, 2, 2},
    {true, 4, "obj_enemy_3", Ck33Fly_At(400), Ck33Fly_At(kCk33FlyTop), Ck33Fly_At(220), Ck33Fly_At(kCk33FlyTop), 5, 20,
     true, 350, 4, 2},
    {true, 5, "obj_enemy_4", Ck33Fly_At(250), Ck33Fly_At(kCk33FlyTop), Ck33Fly_At(400), Ck33Fly_At(kCk33FlyTop), 2, 20,
     true, 50, 2, 0},
    {true, 6, "obj_enemy_9", Ck33Fly_At(kCk33FlyLeft + 20), Ck33Fly_At(kCk33FlyTop), Ck33Fly_At(kCk33FlyRight - 20),
     Ck33Fly_At(kCk33FlyTop), 1, 15, true, 5, 10, 0},
    {true, 7, "obj_enemy_11", Ck33Fly_At(400), Ck33Fly_At(kCk33FlyTop), Ck33Fly_At(220), Ck33Fly_At(kCk33FlyTop), 5, 20,
     true, 250, 6, 5},
    {true, 8, "obj_enemy_10", Ck33Fly_At(kCk33FlyLeft - 8), Ck33Fly_At(kCk33FlyTop + 60), Ck33Fly_At(kCk33FlyRight + 8),
     Ck33Fly_At(kCk33FlyTop + 60), 5, 15, true, 250, 4, 3},
    {true, 9, "obj_enemy_10b", Ck33Fly_At(kCk33FlyLeft + 60), Ck33Fly_At(kCk33FlyTop + 8),
     Ck33Fly_At(kCk33FlyRight - 60), Ck33Fly_At(kCk33FlyBottom + 8), 5, 15, true, 250, 4, 4},
    {true, 10, "obj_enemy_15", Ck33Fly_At(400), Ck33Fly_At(0), Ck33Fly_At(220), Ck33Fly_At(0), 5, 20, true, 350, 4, 6},
    {true,
     11,
     "obj_enemy_19",
     {kCk33FlyLeft + 28, kCk33FlyRight - 28},
     {kCk33FlyTop + 28, kCk33FlyTop + 168},
     {kCk33FlyLeft + 28, kCk33FlyRight - 28},
     {kCk33FlyTop + 28, kCk33FlyTop + 168},
     3,
     50,
     true,
     250,
     4,
     0},
    {true, 12, "obj_enemy_21", Ck33Fly_At(400), Ck33Fly_At(kCk33FlyTop), Ck33Fly_At(220), Ck33Fly_At(kCk33FlyTop), 6,
     10, true, 250, 4, 7},
    {true, 13, "obj_enemy_21", Ck33Fly_At(400), Ck33Fly_At(kCk33FlyTop), Ck33Fly_At(220), Ck33Fly_At(kCk33FlyTop), 6,
     10, true, 250, 2, 7},
    {true, 14, "obj_enemy_24", Ck33Fly_At(kCk33FlyLeft + 50), Ck33Fly_At(kCk33FlyTop), Ck33Fly_At(kCk33FlyRight - 50),
     Ck33Fly_At(kCk33FlyTop), 1, 10, true, 250, 2, 0},
    {false, 1, "obj_enemy_5", Ck33Fly_At(kCk33FlyLeft + 80), Ck33Fly_At(kCk33FlyBottom), Ck33Fly_At(kCk33FlyRight - 80),
     Ck33Fly_At(kCk33FlyBottom), 5, 20, true, 250, 4, 6},
    {false,
     2,
     "obj_enemy_8",
     {kCk33FlyLeft + 18, kCk33FlyRight - 18},
     Ck33Fly_At(kCk33FlyTop),
     {kCk33FlyLeft + 18, kCk33FlyRight - 18},
     Ck33Fly_At(kCk33FlyTop),
     10,
     20,
     true,
     250,
     4,
     0},
    {false, 3, "obj_enemy_4", Ck33Fly_At(250), Ck33Fly_At(kCk33FlyTop), Ck33Fly_At(400), Ck33Fly_At(kCk33FlyTop), 2, 20,
     true, 50, 2, 0},
    {false,
     4,
     "obj_enemy_13",
     {kCk33FlyLeft + 18, kCk33FlyRight - 18},
     Ck33Fly_At(kCk33FlyTop),
     {kCk33FlyLeft + 18, kCk33FlyRight - 18},
     Ck33Fly_At(kCk33FlyTop),
     10,
     20,
     true,
     250,
     4,
     0},
    {false,
     5,
     "obj_enemy_14",
     {kCk33FlyLeft + 18, kCk33FlyRight - 18},
     Ck33Fly_At(kCk33FlyTop),
     {kCk33FlyLeft + 18, kCk33FlyRight - 18},
     Ck33Fly_At(kCk33FlyTop),
     10,
     20,
     true,
     250,
     4,
     7},
    {false,
     6,
     "obj_enemy_20",
     {kCk33FlyLeft + 28, kCk33FlyRight - 28},
     Ck33Fly_At(kCk33FlyTop),
     {kCk33FlyLeft + 28, kCk33FlyRight - 28},
     Ck33Fly_At(kCk33FlyTop),
     10,
     20,
     true,
     250,
     4,
     0},
    {false, 7, "obj_enemy_16", Ck33Fly_At(kCk33FlyLeft - 18), Ck33Fly_At(kCk33FlyTop), Ck33Fly_At(kCk33FlyRight + 18),
     Ck33Fly_At(kCk33FlyTop), 1, 1, true, 20, 10, 0},
    {false, 8, "obj_asteroid", Ck33Fly_At(250), Ck33Fly_At(kCk33FlyTop - 32), Ck33Fly_At(390),
     Ck33Fly_At(kCk33FlyTop - 32), 1, 200, true, 200, 2, 0},
    {false, 9, "obj_enemy_25", Ck33Fly_At(kCk33FlyLeft), Ck33Fly_At(kCk33FlyTop + 50), Ck33Fly_At(0), Ck33Fly_At(0), 3,
     100, false, 300, 3, 0},
    {false,
     10,
     "obj_enemy_23",
     {kCk33FlyLeft + 18, kCk33FlyRight - 18},
     Ck33Fly_At(kCk33FlyTop),
     {kCk33FlyLeft + 18, kCk33FlyRight - 18},
     Ck33Fly_At(kCk33FlyTop),
     10,
     20,
     true,
     250,
     4,
     0},
};

class Ck33FlyWaveRows : public FlyerScene {
protected:
    // -4 is the engine's "noone" and means that no spawner has been made yet, so the first Fresh()
    // has nothing to destroy.
    int32_t spawner = -4;

    void SetUp() override
    {
        FlyerScene::SetUp();
        game.SetGlobal("y_camera_begin", kCk33FlyTop);
        game.SetGlobal("y_camera_end", kCk33FlyBottom);
        game.SetGlobal("x_camera_playfield_begin", kCk33FlyLeft);
        game.SetGlobal("x_camera_playfield_end", kCk33FlyRight);
    }
    // A fresh stand-in spawner and empty group tables, as a stage starts.
    void Fresh()
    {
        // The second argument 0 skips the Destroy event, so replacing the spawner sets off none of
        // its object's destruction effects.
        if (spawner != -4) GameHarness_Real("instance_destroy", {testval::Num(spawner), testval::Num(0)});
        spawner = Enemy(obj_boss_1_destroyed, 0, 0);
        for (const char* name : {"wave_id", "spawn_time", "spawn_new", "spawn_count"}) Set(spawner, name, 0);
        Set(spawner, "wave_turn", 1);
        // Starting from false makes an alternating wave open at its second point, which the test's
        // choice of point relies on.
        Set(spawner, "enemy_toggle", 0);
        As(spawner, [](GameCtx& c) {
            // Both channels' arrays are replaced, whichever one the row uses, so records of an
            // earlier row cannot add to the count.
            for (int32_t id : {GameVar<"group_wave">::Id(), GameVar<"group_wave_secondary">::Id()})
                GameVarRef(g_pGlobalObject, c.self, id) = Call<"array_create">(c, 0);
        });
    }
    double Records(bool primary)
    {
        // No array has length -1, so the comparison fails if the lambda never fills in a value.
        double out = -1;
        As(spawner, [&](GameCtx& c) {
            const int32_t id = primary ? GameVar<"group_wave">::Id() : GameVar<"group_wave_secondary">::Id();
            out = Call<"array_length">(c, GameVar_Get(g_pGlobalObject, c.self, id)).Real();
        });
        return out;
    }
};

// The small slack absorbs floating-point rounding at the ends of a range.
bool Ck33Fly_Within(double v, const Ck33FlySpot& s) { return v >= s.low - 1e-9 && v <= s.high + 1e-9; }

TEST_F(Ck33FlyWaveRows, EachRowMakesItsTurnsAtItsTimesAndPoints)
{
    for (const Ck33FlyRow& row : kCk33FlyRows) {
        SCOPED_TRACE(std::string(row.primary ? "primary " : "secondary ") + std::to_string(row.wave));
        Fresh();
        const FlyerChannel channel = row.primary ? FlyerChannel::Primary : FlyerChannel::Secondary;
        const char* flag = row.primary ? "is_check_point" : "is_check_point_secondary";
        // The wave number goes in before the flag is raised; the flag marks the channel as busy
        // and is what the loop watches for the end.
        game.SetGlobal(row.primary ? "primary_wave" : "secondary_wave", row.wave);
        game.SetGlobal(flag, 1);
        // The expected calls of each creation, and of the call that ends the wave.
        std::vector<int32_t> expected;
        // Primary row 1 has 5 enemies 20 calls apart, a span of 81, so the minimum of 250 wins.
        // Its enemies are due at calls 1, 21, 41, 61 and 81, then from 251 on.
        const int32_t length = std::max(row.minTurn, 1 + (row.count - 1) * row.interval);
        for (int32_t t = 0; t < row.turns; ++t)
            for (int32_t k = 0; k < row.count; ++k) expected.push_back(1 + t * length + k * row.interval);
        // The first call after the last full turn: with 4 turns of 250 that is call 1001.
        const int32_t closing = 1 + row.turns * length;

        std::vector<int32_t> seen;
        // Instances that already exist are noted first, so only the spawner's new ones are
        // counted.
        for (int32_t id : game.Instances(row.object)) seen.push_back(id);
        int32_t n = 0, idle = -1;
        // Five spare calls let a late ending show up as a wrong call number, while a wave that
        // never ends still stops the loop with idle at -1.
        for (int32_t call = 1; call <= closing + 5 && idle < 0; ++call) {
            // Only the spawner's code runs, with no engine step, so the new enemies have not flown
            // on when their coordinates are read.
            As(spawner, [&](GameCtx& c) { FlyerWaves_Step(c, channel); });
            // Read before the scan below, so an enemy created by the closing call itself would
            // still be noticed.
            if (game.GlobalReal(flag) < 0.5) idle = call;
            for (int32_t id : game.Instances(row.object)) {
                if (std::find(seen.begin(), seen.end(), id) != seen.end()) continue;
                seen.push_back(id);
                // Must stop the test here, as the next check indexes expected with n.
                ASSERT_LT(n, static_cast<int32_t>(expected.size())) << "an extra enemy at call " << call;
                SCOPED_TRACE(testing::Message() << "enemy " << n);
                EXPECT_EQ(call, expected[n]);
                // Enemies arrive in order, so whole division gives the turn from zero: with 5 per
                // turn, enemy 7 belongs to turn 1.
                const int32_t turn = n / row.count;
                // enemy_toggle starts false: the first turn of an alternating wave takes the second point.
                const bool first = !row.alternate || turn % 2 == 1;
                EXPECT_TRUE(Ck33Fly_Within(Get(id, "x"), first ? row.ax : row.bx)) << Get(id, "x");
                EXPECT_TRUE(Ck33Fly_Within(Get(id, "y"), first ? row.ay : row.by)) << Get(id, "y");
                EXPECT_EQ(Get(id, "depth"), -10);
                if (row.alternate) {
                    // The stamp tells which point was used: 1 for the first, 0 for the second.
                    EXPECT_EQ(Get(id, "toggle"), first ? 1 : 0);
                }
                if (row.groupCode != 0) {
                    // The stamp is the zero-based turn, shared by all enemies of one group.
                    EXPECT_EQ(Get(id, "group_wave"), turn);
                }
                ++n;
            }
        }
        // Catches missing enemies, since the loop itself only notices extra or badly timed ones.
        EXPECT_EQ(n, row.turns * row.count);
        EXPECT_EQ(idle, closing);
        // One record per group turn, and the one the closing call registers ahead.
        EXPECT_EQ(Records(row.primary), row.groupCode != 0 ? row.turns + 1 : 0);
        // Moves on once per group turn and stays 0 for other kinds: primary row 3, with 2 turns,
        // ends with wave_id 2 and 3 records.
        EXPECT_EQ(Get(spawner, "wave_id"), row.groupCode != 0 ? row.turns : 0);
        for (int32_t id : game.Instances(row.object))
            GameHarness_Real("instance_destroy", {testval::Num(id), testval::Num(0)});
    }
}

}  // namespace
