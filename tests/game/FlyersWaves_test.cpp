// The wave scripts run from a stand-in spawner instance in the test room: the
// turns, spawn points and timing of a wave row, the group records and the
// stamped members; then the wave bonus paid when a whole group is destroyed.
#include <vector>

#include "FlyersTest.h"
#include "flyers/Flyer_Waves.h"

namespace {

using testval::Num;

constexpr double kWavesTop = 40;  // y_camera_begin
constexpr double kWavesBottom = 400;

// One creation seen by the stand-in spawner.
struct WavesBirth {
    int32_t id;
    int32_t call;        // the spawner's call number, from 1
    double turnStep;     // spawn_time at the creation
    double x, y;
};

// Holds the spawner and the helpers for both channels. The tests call the scripts with it as self,
// so the counters they advance can be read back with Get.
class FlyersWaves : public FlyerScene {
protected:
    // -4 is GameMaker's noone, so no instance is meant until SetUp has created one.
    int32_t spawner = -4;

    void SetUp() override
    {
        // The base goes first: it clears pause and respawn, and either of them would keep
        // FlyerWaves_Step from advancing.
        FlyerScene::SetUp();
        // The expected spawn heights are given relative to these two edges, so the tests do not
        // depend on the room's camera.
        game.SetGlobal("y_camera_begin", kWavesTop);
        game.SetGlobal("y_camera_end", kWavesBottom);
        // An instance with no events of its own holds the spawner's variables.
        spawner = Enemy(obj_boss_1_destroyed, 0, 0);
        for (const char* name : {"wave_id", "spawn_time", "spawn_new", "spawn_count"}) Set(spawner, name, 0);
        Set(spawner, "wave_turn", 1);
        Set(spawner, "enemy_toggle", 0);
        // The group tables are globals, but creating arrays needs a running context, hence the
        // detour through As. They start empty, so a length read later counts just what the test's
        // own calls added.
        As(spawner, [](GameCtx& c) {
            for (int32_t id : {GameVar<"group_wave">::Id(), GameVar<"group_wave_secondary">::Id(),
                               GameVar<"group_wave_last_enemy_x">::Id(), GameVar<"group_wave_last_enemy_y">::Id(),
                               GameVar<"group_wave_secondary_last_enemy_x">::Id(),
                               GameVar<"group_wave_secondary_last_enemy_y">::Id()})
                GameVarRef(g_pGlobalObject, c.self, id) = Call<"array_create">(c, 0);
        });
    }

    // Runs the channel's wave as the spawner object would, one call per
    // active step, until the channel goes idle; the creations in order.
    std::vector<WavesBirth> RunWave(FlyerChannel channel, double wave, const char* objectName, int32_t limit = 3000)
    {
        // One switch picks both globals. Mixing the wave number of one channel with the flag of
        // the other would leave the loop below waiting on a flag that the wave never lowers.
        const bool primary = channel == FlyerChannel::Primary;
        const char* flag = primary ? "is_check_point" : "is_check_point_secondary";
        game.SetGlobal(primary ? "primary_wave" : "secondary_wave", wave);
        game.SetGlobal(flag, 1);
        std::vector<WavesBirth> births;
        // Instances that exist already are not births of this wave, so the search for new ones
        // starts above the highest id present.
        int32_t last = 0;
        for (const int32_t id : game.Instances(objectName)) last = std::max(last, id);
        // The scripts end the loop by lowering the flag; the limit stops a wave that never does,
        // and the flag then still reads 1 in the test.
        for (int32_t call = 1; call <= limit && game.GlobalReal(flag) > 0.5; ++call) {
            As(spawner, [&](GameCtx& c) { FlyerWaves_Step(c, channel); });
            for (int32_t id : NewIds(objectName, last)) {
                // spawn_time is read after the call has advanced it, so a member made on the first
                // call has turnStep 1.
                births.push_back({id, call, Get(spawner, "spawn_time"), Get(id, "x"), Get(id, "y")});
                last = id;
            }
        }
        return births;
    }

    // A field of the channel's group record g.
    double Record(const char* table, int32_t g, const char* field)
    {
        // Stays -1 if As finds no instance, a value that none of the expected counts has.
        double out = -1;
        As(spawner, [&](GameCtx& c) {
            const GameValue records = GameVar_Get(g_pGlobalObject, c.self, Code_Variable_Find(table));
            const GameValue record = Call<"array_get">(c, records, g);
            const GameValue value = GameVar_GetOn(c, record, Code_Variable_Find(field));
            // An array field is reported by its length, other fields by their number: enemy_data
            // with five members reads as 5, max_enemies as its plain value.
            out = value.Kind() == VALUE_ARRAY ? Call<"array_length">(c, value).Real() : value.Real();
        });
        return out;
    }
    double Length(const char* table)
    {
        double out = -1;
        As(spawner, [&](GameCtx& c) {
            out = Call<"array_length">(c, GameVar_Get(g_pGlobalObject, c.self, Code_Variable_Find(table))).Real();
        });
        return out;
    }
};

// Runs the whole wave at once, then checks positions, timing, stamps and records against the
// birth's index.
TEST_F(FlyersWaves, PrimaryWaveOneMakesFourTurnsOfFiveWithTheirRecords)
{
    const std::vector<WavesBirth> births = RunWave(FlyerChannel::Primary, 1, "obj_enemy_1");
    ASSERT_EQ(births.size(), 20u);
    for (size_t i = 0; i < births.size(); ++i) {
        // Five births make a turn: birth 7 belongs to turn 1, and as its third member it is due at
        // spawn_time 1 + 20 * 2 = 41.
        const int32_t turn = static_cast<int32_t>(i / 5);
        SCOPED_TRACE(i);
        // The first turn takes the second point: enemy_toggle starts false.
        EXPECT_EQ(births[i].x, turn % 2 == 0 ? 220 : 400);
        EXPECT_EQ(births[i].y, kWavesTop);
        EXPECT_EQ(births[i].turnStep, 1 + 20 * static_cast<double>(i % 5));
        // The stamp is the index of the member's record, so the first turn carries 0 and the last
        // one 3.
        EXPECT_EQ(Get(births[i].id, "group_wave"), turn);
        EXPECT_EQ(Get(births[i].id, "depth"), -10);
        EXPECT_EQ(Get(births[i].id, "toggle"), turn % 2 == 0 ? 0 : 1);
    }
    // Turns of 250 steps; the call after the fourth turn's end deactivates.
    EXPECT_EQ(births[5].call, 251);
    // Four turns of 250 calls are over well before RunWave's limit of 3000, so a flag of 0 means
    // that the wave ended by itself.
    EXPECT_EQ(game.GlobalReal("is_check_point"), 0);
    EXPECT_EQ(Get(spawner, "wave_turn"), 1);
    EXPECT_EQ(Get(spawner, "wave_id"), 4);
    // Records 0 to 3 hold their five members; the deactivating call left a stale fifth.
    ASSERT_EQ(Length("group_wave"), 5);
    for (int32_t g = 0; g < 5; ++g) {
        SCOPED_TRACE(g);
        // The stale record is filled in like the others; just its empty enemy_data tells it apart.
        EXPECT_EQ(Record("group_wave", g, "enemy"), 1);
        EXPECT_EQ(Record("group_wave", g, "max_enemies"), 5);
        EXPECT_EQ(Record("group_wave", g, "enemy_data"), g < 4 ? 5 : 0);
    }
    EXPECT_EQ(Length("group_wave_secondary"), 0);
}

TEST_F(FlyersWaves, WaveSixAlternatesOnePerFiveStepsWithoutRecords)
{
    const std::vector<WavesBirth> births = RunWave(FlyerChannel::Primary, 6, "obj_enemy_9");
    ASSERT_EQ(births.size(), 10u);
    for (size_t i = 0; i < births.size(); ++i) {
        SCOPED_TRACE(i);
        // Members come at calls 1, 6, 11 and so on; the fourth one, i = 3, at call 16.
        EXPECT_EQ(births[i].call, 1 + 5 * static_cast<int32_t>(i));
        // The right side goes first, 20 inside the edge at 435, then the left side at 205.
        EXPECT_EQ(births[i].x, i % 2 == 0 ? 455 - 20 : 185 + 20);
        EXPECT_FALSE(Has(births[i].id, "group_wave"));
    }
    EXPECT_EQ(Length("group_wave"), 0);
    EXPECT_EQ(Get(spawner, "wave_id"), 0);
}

TEST_F(FlyersWaves, SecondaryWaveNineNeverAlternates)
{
    const std::vector<WavesBirth> births = RunWave(FlyerChannel::Secondary, 9, "obj_enemy_25");
    ASSERT_EQ(births.size(), 9u);
    for (const WavesBirth& b : births) {
        // The column stays at the left edge for all nine, and the members get no toggle to tell
        // sides by.
        EXPECT_EQ(b.x, 185);
        EXPECT_EQ(b.y, kWavesTop + 50);
        EXPECT_FALSE(Has(b.id, "toggle"));
    }
    EXPECT_EQ(game.GlobalReal("is_check_point_secondary"), 0);
}

TEST_F(FlyersWaves, NothingAdvancesWhilePausedRespawningOrIdle)
{
    game.SetGlobal("primary_wave", 1);
    struct Case {
        const char* name;
        bool pause, respawn, active;
    };
    for (const Case& k : {Case{"paused", true, false, true}, Case{"respawning", false, true, true},
                          Case{"idle", false, false, false}}) {
        SCOPED_TRACE(k.name);
        game.SetGlobal("pause", k.pause);
        game.SetGlobal("respawn", k.respawn);
        game.SetGlobal("is_check_point", k.active);
        // Wave one creates members at spawn_time 1 and 21, so thirty calls that were not held
        // would have made two.
        for (int32_t i = 0; i < 30; ++i) As(spawner, [](GameCtx& c) { FlyerWaves_Step(c, FlyerChannel::Primary); });
        EXPECT_EQ(Get(spawner, "spawn_time"), 0);
        EXPECT_EQ(Get(spawner, "spawn_new"), 0);
        EXPECT_EQ(game.Count("obj_enemy_1"), 0);
    }
    game.SetGlobal("pause", 0);
    game.SetGlobal("respawn", 0);
    game.SetGlobal("is_check_point", 1);
    // The first call after the hold starts at spawn_time 1 with the first member, so the ninety
    // held calls left nothing behind.
    As(spawner, [](GameCtx& c) { FlyerWaves_Step(c, FlyerChannel::Primary); });
    EXPECT_EQ(Get(spawner, "spawn_time"), 1);
    EXPECT_EQ(game.Count("obj_enemy_1"), 1);
}

TEST_F(FlyersWaves, NumbersWithoutARowRunNothing)
{
    As(spawner, [](GameCtx& c) {
        // Zero, a number past the rows, a fraction and a negative are refused, not rounded to a
        // nearby row. The false result is how the caller learns that nothing ran.
        for (double wave : {0.0, 15.0, 1.5, -1.0}) EXPECT_FALSE(FlyerWaves_Run(c, FlyerChannel::Primary, GameValue(wave)));
        EXPECT_FALSE(FlyerWaves_Run(c, FlyerChannel::Secondary, GameValue(11)));
        EXPECT_FALSE(FlyerWaves_Run(c, FlyerChannel::Primary, GameValue()));
    });
    EXPECT_EQ(Get(spawner, "spawn_count"), 0);
}

// ---------------------------------------------------------------------------
// The wave bonus

class FlyersBonus : public FlyersWaves {
protected:
    // One turn of primary wave 3: five obj_enemy_3 of group 0 (code 2),
    // paused so that they stay where they were made.
    std::vector<int32_t> Group()
    {
        // FlyerWaves_Step does nothing while paused, so the loop below calls FlyerWaves_Run
        // directly.
        game.SetGlobal("pause", 1);
        game.SetGlobal("is_check_point", 1);
        std::vector<int32_t> ids;
        for (int32_t call = 0; call < 100; ++call) {
            // Takes over the counting that the step function does otherwise; without it no later
            // member would come due.
            Set(spawner, "spawn_time", Get(spawner, "spawn_time") + 1);
            As(spawner, [](GameCtx& c) { FlyerWaves_Run(c, FlyerChannel::Primary, GameValue(3)); });
        }
        for (int32_t id : game.Instances("obj_enemy_3")) ids.push_back(id);
        return ids;
    }
};

TEST_F(FlyersBonus, LastOfFiveDeathsPaysTheLabelWhereItDied)
{
    const std::vector<int32_t> group = Group();
    ASSERT_EQ(group.size(), 5u);
    for (size_t i = 0; i < group.size(); ++i) {
        // The spread gives each death its own column, so the label's x names the member that died
        // last: 200 + 10 * 4 = 240.
        Set(group[i], "x", 200 + 10 * static_cast<double>(i));
        const double score = Score();
        // Without a second argument instance_destroy runs the Destroy event, which is where reward
        // and bonus are paid.
        GameHarness_Real("instance_destroy", {Num(group[i])});
        const bool last = i + 1 == group.size();
        // Each death pays 100; the fifth adds the bonus of 400.
        EXPECT_EQ(Score() - score, last ? 100 + 400 : 100);
        EXPECT_EQ(Record("group_wave", 0, "max_enemies"), 4 - static_cast<double>(i));
        EXPECT_EQ(Record("group_wave", 0, "enemy_data"), 4 - static_cast<double>(i));
        EXPECT_EQ(game.Count("obj_wave_bonus"), last ? 1 : 0);
    }
    const int32_t label = game.Instances("obj_wave_bonus")[0];
    EXPECT_EQ(Get(label, "x"), 240);
    EXPECT_EQ(Get(label, "depth"), -10);
    EXPECT_EQ(Get(label, "image_index"), 0);
    // Held while paused; then it rises 0.7 a step and goes after 60 steps.
    const double y = Get(label, "y");
    // Seventy steps exceed the label's life of 60, so its timer must be standing still too, not
    // just its movement.
    game.Step(70);
    EXPECT_EQ(Get(label, "y"), y);
    game.SetGlobal("pause", 0);
    game.Step(10);
    EXPECT_NEAR(Get(label, "y"), y - 7, 1e-3);
    game.Step(60);
    EXPECT_FALSE(Exists(label));
}

TEST_F(FlyersBonus, AMemberLeavingMeansNoBonus)
{
    const std::vector<int32_t> group = Group();
    ASSERT_EQ(group.size(), 5u);
    // The member counts as having left the view: it pays nothing and is not taken off max_enemies,
    // so four kills bring the count from 5 to 1 and it never reaches 0.
    Set(group[2], "is_out", 1);
    const double score = Score();
    for (int32_t id : group) GameHarness_Real("instance_destroy", {Num(id)});
    EXPECT_EQ(Score() - score, 4 * 100);
    EXPECT_EQ(Record("group_wave", 0, "max_enemies"), 1);
    EXPECT_EQ(game.Count("obj_wave_bonus"), 0);
}

TEST_F(FlyersBonus, CallsOutsideTheTableDoNothing)
{
    // No record yet: a group kind that no spawner made dies with its own reward only.
    const int32_t loner = Enemy(obj_enemy_3, 320, 200);
    const double score = Score();
    GameHarness_Real("instance_destroy", {Num(loner)});
    EXPECT_EQ(Score() - score, 100);
    As(spawner, [](GameCtx& c) {
        // The secondary table is still empty here, so these indices, the fractional one included,
        // match no record.
        for (double g : {-1.0, 3.0, 0.5})
            CallScript(c, &txs_Script_scp_show_wave_bonus_secondary, GameValue(g));
        CallScript(c, &txs_Script_scp_show_wave_bonus, GameValue());
    });
    EXPECT_EQ(game.Count("obj_wave_bonus"), 0);
}

TEST_F(FlyersWaves, AGroupCallBeyondItsTableStampsButIndexesNothing)
{
    // A spawner whose group index outran its table (the table replaced).
    Set(spawner, "wave_id", 3);
    game.SetGlobal("is_check_point", 1);
    // The first member is due at spawn_time 1, and Run does not advance the counter itself.
    Set(spawner, "spawn_time", 1);
    As(spawner, [](GameCtx& c) { FlyerWaves_Run(c, FlyerChannel::Primary, GameValue(1)); });
    const std::vector<int32_t> made = game.Instances("obj_enemy_1");
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(Get(made[0], "group_wave"), 3);
    // The call appended its record at index 0 while the spawner counts at 3. The member keeps the
    // stamp 3 and is not filed under record 0.
    ASSERT_EQ(Length("group_wave"), 1);
    EXPECT_EQ(Record("group_wave", 0, "enemy_data"), 0);
}

}  // namespace
