// Wave fliers that their own flight never removes, left alone in a stage:
// obj_enemy_10 of primary wave 8 flies out sideways at a fixed height in a
// fixed-camera stage, obj_enemy_10b of primary wave 9 leaves the view at its
// top or bottom, obj_enemy_20 of secondary wave 6 climbs out of the top. They
// fly on out of sight (their aimed shots, made far off the playfield, gone
// at once), and the stage's end takes every one of them without a death:
// no score, no explosion, no coin, nothing carried into the next room.
#include "StagesTest.h"
#include "core/Variable_BuiltIn.h"

namespace {

class Check31WaveLeftovers : public StageScene {
protected:
    double Score()
    {
        RValue v;
        RValue_InitUndefined(&v);
        const double d = Variable_GetBuiltIn(nullptr, Variable_BuiltIn_Find("score"), 0, &v) ? RValue_AsReal(&v) : -1;
        RValue_Release(&v);
        return d;
    }
    // Gone without a Destroy event.
    void RemoveAllOf(const char* object)
    {
        for (int32_t id : game.Instances(object))
            GameHarness_Real("instance_destroy", {testval::Num(id), testval::Num(0)});
    }
    // Steps with the stage's own wave rows held back (its counter kept short
    // of the first row), so that only the wave a test starts runs.
    void PlayHeld(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) {
            game.SetGlobal("spawn_timer_level", 100);
            Play();
        }
    }
};

struct Check31WaveLeftoverRow {
    bool primary;
    int32_t wave;
    const char* kind;
    size_t made;  // at player_skill 1
};

const Check31WaveLeftoverRow kCheck31WaveLeftovers[] = {
    {true, 8, "obj_enemy_10", 20},
    {true, 9, "obj_enemy_10b", 20},
    {false, 6, "obj_enemy_20", 40},
};

TEST_F(Check31WaveLeftovers, FlownOutOfSightTheyGoWithTheStageUnpaid)
{
    Enter(3, 100);
    ClearWaveFlags();
    game.SetGlobal("player_rank", 11);
    for (const Check31WaveLeftoverRow& w : kCheck31WaveLeftovers) {
        SCOPED_TRACE(w.kind);
        const char* flag = w.primary ? "is_check_point" : "is_check_point_secondary";
        game.SetGlobal(w.primary ? "primary_wave" : "secondary_wave", w.wave);
        game.SetGlobal(flag, 1);
        for (int32_t i = 0; i < 2000 && game.GlobalReal(flag) > 0.5; ++i) PlayHeld(1);
        ASSERT_EQ(game.GlobalReal(flag), 0);
    }
    PlayHeld(900);

    // Every one is still about, and none where the player could see it.
    const double top = game.GlobalReal("y_camera_begin");
    const double bottom = game.GlobalReal("y_camera_end");
    for (const Check31WaveLeftoverRow& w : kCheck31WaveLeftovers) {
        SCOPED_TRACE(w.kind);
        const std::vector<int32_t> left = game.Instances(w.kind);
        EXPECT_EQ(left.size(), w.made);
        for (int32_t id : left) {
            const double x = Var(id, "x");
            const double y = Var(id, "y");
            EXPECT_TRUE(x < 0 || x > 640 || y < top || y > bottom) << x << "," << y;
        }
    }
    // Their shots, made off the playfield, never stay.
    PlayHeld(181);
    EXPECT_EQ(game.Count("obj_bomb_1"), 0);
    EXPECT_EQ(game.Count("obj_wave_bonus"), 0);

    const double score = Score();
    RemoveAllOf("obj_explosion_big");
    GameHarness_Real("room_goto", {testval::Num(room_title)});
    game.Step(2);
    ASSERT_EQ(game.Room(), room_title);
    for (const char* kind : {"obj_enemy_10", "obj_enemy_10b", "obj_enemy_20", "obj_bomb_1", "obj_bomb_2",
                             "obj_explosion_big", "obj_bullet_coin", "obj_wave_bonus"})
        EXPECT_TRUE(game.Instances(kind).empty()) << kind;
    EXPECT_EQ(Score(), score);
    EXPECT_EQ(game.ErrorLines(), "");
}

}  // namespace
