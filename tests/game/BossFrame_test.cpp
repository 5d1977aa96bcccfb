// What every boss shares, as tables over the members: the contact rules, the
// End Step death check with its Destroy, the hit flash and the smoke puff.
#include "BossTest.h"
#include "GamePicture.h"

namespace {

using testval::Num;

enum class FrameRule { Boss, Cannon, Enemy, Mid };

struct FrameMember {
    const char* name;
    int32_t object;
    FrameRule rule;
    const char* counter;  // the global a contact raises; null: own hit_count (none for Enemy)
};

const FrameMember kFrameMembers[] = {
    {"obj_boss_2", obj_boss_2, FrameRule::Boss, "hit_count_boss_2"},
    {"obj_boss_3", obj_boss_3, FrameRule::Boss, "hit_count_boss_3"},
    {"obj_boss_5", obj_boss_5, FrameRule::Boss, "hit_count_boss_5"},
    {"obj_boss_6", obj_boss_6, FrameRule::Boss, "hit_count_boss_6"},
    {"obj_boss_7", obj_boss_7, FrameRule::Boss, "hit_count_boss_7"},
    {"obj_boss_7_canon", obj_boss_7_canon, FrameRule::Cannon, nullptr},
    {"obj_boss_7_fly", obj_boss_7_fly, FrameRule::Enemy, nullptr},
    {"obj_mini_boss_1", obj_mini_boss_1, FrameRule::Mid, nullptr},
    {"obj_mini_boss_2", obj_mini_boss_2, FrameRule::Mid, nullptr},
};

enum class FrameState { Open, Respawn, Invincible, Dying };

// Whether a contact takes effect, by rule, state and toucher.
bool Frame_Expected(FrameRule rule, FrameState state, bool shield)
{
    switch (rule) {
    case FrameRule::Boss:
        return state == FrameState::Open || (shield && state == FrameState::Invincible);
    case FrameRule::Cannon: return state == FrameState::Open;
    case FrameRule::Enemy:
        return state == FrameState::Open || state == FrameState::Dying || (shield && state == FrameState::Invincible);
    case FrameRule::Mid: return state != FrameState::Invincible;
    }
    return false;
}

class BossFrame : public BossScene {
protected:
    void SetUp() override
    {
        BossScene::SetUp();
        // Everything holds still; collisions still run.
        game.SetGlobal("pause", 1);
    }
};

TEST_F(BossFrame, ContactRulesByMemberStateAndToucher)
{
    const struct {
        FrameState state;
        const char* global;
    } states[] = {{FrameState::Open, nullptr},
                  {FrameState::Respawn, "respawn"},
                  {FrameState::Invincible, "invincible"},
                  {FrameState::Dying, "boss_is_dying"}};
    for (const FrameMember& m : kFrameMembers) {
        for (const auto& s : states) {
            for (bool shield : {false, true}) {
                const std::string what = std::string(m.name) + " state " + std::to_string(int(s.state)) +
                                         (shield ? " shield" : " ship");
                if (s.global) game.SetGlobal(s.global, 1);
                const int32_t member = Place(m.object, 320, 180);
                Set(member, "hit_count", 0);
                const int32_t toucher = CreateOn("enemiesover", shield ? obj_player_shield : obj_player, 320, 180);
                Set(toucher, "is_alive", 1);
                Set(toucher, "is_dying", 0);
                if (m.counter) game.SetGlobal(m.counter, 0);
                game.Step();
                const bool hit = Frame_Expected(m.rule, s.state, shield);
                EXPECT_EQ(Get(toucher, "is_alive"), hit ? 0 : 1) << what;
                if (m.rule == FrameRule::Enemy) {
                    EXPECT_EQ(Exists(member), !hit) << what;
                } else {
                    EXPECT_TRUE(Exists(member)) << what;
                    const double counter = m.counter ? Global(m.counter) : Get(member, "hit_count");
                    EXPECT_EQ(counter, hit ? 20 : 0) << what;
                }
                DestroyAll(m.object);
                DestroyAll(obj_boss_7_canon);
                // Without its Destroy event: a lost ship would leave the room.
                GameHarness_Real("instance_destroy", {Num(toucher), Num(0)});
                if (s.global) game.SetGlobal(s.global, 0);
                // A boss that died in the case sent the ship flying out.
                game.SetGlobal("boss_is_destroyed", 0);
            }
        }
    }
}

// A ship touching the flyer while it is already dying is left alone; the
// growing first mid-boss takes no contact until full size.
TEST_F(BossFrame, FlyerSparesADyingShipAndTheMidBossCountsOnlyAtFullSize)
{
    const int32_t fly = Place(obj_boss_7_fly, 320, 180);
    const int32_t ship = CreateOn("enemiesover", obj_player, 320, 180);
    Set(ship, "is_alive", 1);
    Set(ship, "is_dying", 1);
    game.Step();
    EXPECT_TRUE(Exists(fly));
    EXPECT_EQ(Get(ship, "is_alive"), 1);
    DestroyAll(obj_boss_7_fly);

    const int32_t mini = Place(obj_mini_boss_1, 320, 180);
    Set(mini, "hit_count", 0);
    Set(mini, "image_xscale", 0.3);
    Set(ship, "is_dying", 0);
    game.Step();
    EXPECT_EQ(Get(mini, "hit_count"), 0);
    EXPECT_EQ(Get(ship, "is_alive"), 1);
    Set(mini, "image_xscale", 1);
    game.Step();
    EXPECT_EQ(Get(mini, "hit_count"), 20);
    EXPECT_EQ(Get(ship, "is_alive"), 0);
}

// The death check runs while paused: the fight's flag and music end, the
// boss goes, and its Destroy flashes, clears every kind of enemy shot and
// adds exactly 1500. A cannon goes without touching the globals.
TEST_F(BossFrame, DeathCheckEndsTheFightAndDestroyClearsEveryShot)
{
    const int32_t shots[] = {obj_bomb_10, obj_bomb_4, obj_bomb_5, obj_bomb_12, obj_bomb_6, obj_bomb_9,   obj_bomb_3,
                             obj_bomb_1,  obj_bomb_8, obj_bomb_11, obj_bomb_7, obj_bomb_2, obj_bomb_laser};
    for (int32_t boss : {obj_boss_2, obj_boss_5, obj_boss_7_canon}) {
        for (int32_t shot : shots) Place(shot, 100, 100);
        const int32_t id = Place(boss, 320, 180);
        game.Step();
        const double song = GameHarness_Real("audio_play_sound", {Num(snd_music_boss), Num(10), Num(1)});
        game.SetGlobal("current_song", song);
        game.SetGlobal("boss_is_alive", 1);
        const double score = Global("score");
        Set(id, "is_alive", 0);
        game.Step();
        EXPECT_FALSE(Exists(id)) << boss;
        const bool part = boss == obj_boss_7_canon;
        EXPECT_EQ(Global("boss_is_alive"), part ? 1 : 0) << boss;
        EXPECT_EQ(Playing(snd_music_boss), part) << boss;
        EXPECT_EQ(Global("boss_is_destroyed"), part ? 0 : 1) << boss;
        EXPECT_EQ(Global("score") - score, 1500) << boss;
        EXPECT_EQ(game.Count("obj_enemy_shot_parent"), part ? 13 : 0) << boss;
        EXPECT_EQ(game.Count("obj_flash_screen"), part ? 0 : 1) << boss;
        EXPECT_EQ(game.Count("obj_explosion_big"), 1) << boss;
        for (int32_t object : {obj_enemy_shot_parent, obj_flash_screen, obj_explosion_big}) DestroyAll(object);
        GameHarness_Real("audio_stop_all", {});
        game.SetGlobal("boss_is_destroyed", 0);
    }
}

// Without music playing the check stops nothing and still ends the boss.
TEST_F(BossFrame, DeathCheckWithoutMusic)
{
    const int32_t id = Place(obj_boss_4, 320, 180);
    game.Step();
    Set(id, "is_alive", 0);
    game.Step();
    EXPECT_FALSE(Exists(id));
    EXPECT_EQ(Global("boss_is_destroyed"), 1);
    EXPECT_EQ(game.Count("obj_boss_4_destroyed"), 1);
}

// Window pixel under a point of the 640x360 view.
uint32_t BossFrame_ViewPixel(GameHarness& game, double x, double y) { return GamePicture_Pixel(game, x, y); }

bool BossFrame_NearWhite(uint32_t p)
{
    for (int32_t shift : {0, 8, 16})
        if (((p >> shift) & 0xFFu) < 0xF0u) return false;
    return true;
}

// The tests that read the screen: the game draws its frames.
class BossFrameDrawn : public BossFrame {
protected:
    BossFrameDrawn() { m_drawn = true; }
};

// One hit shows 20 frames of flash, a second restarts it; it is the sprite's
// shape in white, and a pause hides it and holds it.
TEST_F(BossFrameDrawn, HitFlashTwentyFramesRestartedAndDrawnWhite)
{
    game.SetGlobal("pause", 0);
    game.SetGlobal("view_speed", 1);  // the stage-4 boss holds its fire while the view moves
    const int32_t boss = Place(obj_boss_4, 320, 180);
    game.Step();
    EXPECT_FALSE(BossFrame_NearWhite(BossFrame_ViewPixel(game, 320, 180)));
    Set(boss, "flash_alpha", 1);  // the hit, in the collision phase
    game.Step();
    EXPECT_NEAR(Get(boss, "flash_alpha"), 0.95, 1e-9);
    EXPECT_TRUE(BossFrame_NearWhite(BossFrame_ViewPixel(game, 320, 180)));
    EXPECT_FALSE(BossFrame_NearWhite(BossFrame_ViewPixel(game, 320 + 70, 180)));  // beyond the sprite
    game.Step(4);
    Set(boss, "flash_alpha", 1);  // a second hit during the fade
    game.Step(18);
    EXPECT_NEAR(Get(boss, "flash_alpha"), 0.1, 1e-9);
    game.SetGlobal("pause", 1);
    game.Step(3);
    EXPECT_NEAR(Get(boss, "flash_alpha"), 0.1, 1e-9);
    EXPECT_FALSE(BossFrame_NearWhite(BossFrame_ViewPixel(game, 320, 180)));
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_NEAR(Get(boss, "flash_alpha"), 0.05, 1e-9);
    game.Step();
    EXPECT_NEAR(Get(boss, "flash_alpha"), 0, 1e-5);
    EXPECT_FALSE(BossFrame_NearWhite(BossFrame_ViewPixel(game, 320, 180)));
    game.Step();  // within the epsilon of 0 the fade stops
    EXPECT_NEAR(Get(boss, "flash_alpha"), 0, 1e-5);
    EXPECT_GT(Get(boss, "flash_alpha"), -0.01);
}

// A puff keeps the speed its creator gave it; a pause stops it for good.
TEST_F(BossFrame, SmokeKeepsItsSpeedUntilAPause)
{
    game.SetGlobal("pause", 0);
    const int32_t puff = Place(obj_boss_smoke, 300, 100);
    Set(puff, "image_speed", -1);
    game.Step(3);
    EXPECT_EQ(Get(puff, "image_speed"), -1);
    game.SetGlobal("pause", 1);
    game.Step();
    game.SetGlobal("pause", 0);
    game.Step(2);
    EXPECT_EQ(Get(puff, "image_speed"), 0);
}

}  // namespace
