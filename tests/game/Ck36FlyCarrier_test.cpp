// The flame carrier through a pause: whatever animation it had when the game
// stopped, it has again when the game goes on, also when another carrier's
// death put its flames out mid-attack (it keeps its attack flag, but nothing
// holds its sprite still any more).
#include "FlyersTest.h"

namespace {

using testval::Num;

class Ck36FlyCarrier : public FlyerScene {
protected:
    // Two lit flames of the carrier, as its attack leaves them.
    void Flames(int32_t mother)
    {
        Set(mother, "is_shooting", 1);
        Set(mother, "image_speed", 0);
        for (int32_t side = 0; side < 2; ++side) {
            const int32_t flame =
                CreateOn("enemies", obj_enemy_25_fire, Get(mother, "x") + (side ? 6 : -6), Get(mother, "y") + 28);
            Set(flame, "mother_id", mother);
            Set(flame, "mother_side", side);
        }
    }
    // image_speed after a pause of `steps` and one step after it.
    double AfterAPause(int32_t id, int32_t steps)
    {
        game.SetGlobal("pause", 1);
        game.Step(steps);
        EXPECT_EQ(Get(id, "image_speed"), 0);
        game.SetGlobal("pause", 0);
        game.Step();
        return Get(id, "image_speed");
    }
};

TEST_F(Ck36FlyCarrier, APauseGivesBackTheAnimationItFound)
{
    // Put out by another carrier's death: animating again, still "attacking".
    const int32_t dying = Enemy(obj_enemy_25, 250, 150);
    const int32_t orphan = Enemy(obj_enemy_25, 350, 150);
    game.Step();
    Flames(orphan);
    GameHarness_Real("instance_destroy", {Num(dying)});
    ASSERT_EQ(game.Count("obj_enemy_25_fire"), 0);
    ASSERT_EQ(Get(orphan, "is_shooting"), 1);
    game.Step(3);
    ASSERT_EQ(Get(orphan, "image_speed"), 1);
    for (int32_t steps : {1, 5, 200}) {
        SCOPED_TRACE(steps);
        EXPECT_EQ(AfterAPause(orphan, steps), 1);
        const double frame = Get(orphan, "image_index");
        game.Step(2);
        EXPECT_NE(Get(orphan, "image_index"), frame);
    }

    // Its own flames burning: still after the pause, until they fire.
    const int32_t held = Enemy(obj_enemy_25, 250, 150);
    game.Step();
    Flames(held);
    EXPECT_EQ(AfterAPause(held, 5), 0);
    EXPECT_EQ(Get(held, "is_shooting"), 1);

    // A carrier between attacks runs on as before.
    const int32_t plain = Enemy(obj_enemy_25, 300, 250);
    game.Step(2);
    EXPECT_EQ(AfterAPause(plain, 5), 1);
}

}  // namespace
