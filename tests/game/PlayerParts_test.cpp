// Edge cases of the ship and its weapons that sit between two rules: a second
// shot that expires in the step it is fired, what the pause freezes on the
// ship and what it leaves running, the pad as the ship's controls, the stage
// music resumed by the ship, and the bomb's edges on a playfield whose bounds
// are not whole numbers.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "GamePicture.h"
#include "ItemsTest.h"

namespace {

using testval::Num;

constexpr int32_t kPartsVkFire = 90;  // "Z"
constexpr int32_t kPartsVkBomb = 88;  // "X"
constexpr int32_t kPartsVkF2 = 113;
// The harness pad's standard layout.
constexpr int32_t kShipPadUp = 0;
constexpr int32_t kShipPadDown = 1;
constexpr int32_t kShipPadLeft = 2;
constexpr int32_t kShipPadRight = 3;
constexpr int32_t kShipPadA = 12;
constexpr int32_t kShipPadB = 13;
constexpr int32_t kShipPadStickY = 1;  // up reads positive

class PlayerParts : public ItemsScene {
};

// Kind 1 past its 2000 steps while snd_bullet is still -4: the first shot
// fired sets snd_bullet, and the expiry of that same step removes it.
TEST_F(PlayerParts, ExpiredKindEndsWithTheShotFiredInItsStep)
{
    FlyShipIn();
    Set(ship, "second_bullet", 1);
    Set(ship, "snd_bullet_timer", 2500);
    Set(ship, "fire_timer_fast", 0);
    ASSERT_EQ(Get(ship, "snd_bullet"), -4);
    game.KeyDown(kPartsVkFire);
    game.Step();
    game.KeyUp(kPartsVkFire);
    EXPECT_EQ(Count(obj_bullet_4), 0);
    EXPECT_NE(Get(ship, "snd_bullet"), -4);
    EXPECT_EQ(Get(ship, "second_bullet"), 0);
    EXPECT_EQ(Get(ship, "snd_bullet_timer"), 0);
}

// Kind 4 fires nothing, yet its count runs and ends it once snd_bullet holds an id.
TEST_F(PlayerParts, KindFourFiresNothingButExpires)
{
    FlyShipIn();
    const int32_t old = Make(obj_bullet_5, 320, 200);
    Set(ship, "snd_bullet", old);
    Set(ship, "second_bullet", 4);
    Set(ship, "snd_bullet_timer", 1998);
    game.KeyDown(kPartsVkFire);
    game.Step();
    EXPECT_EQ(Get(ship, "snd_bullet_timer"), 1999);
    EXPECT_EQ(Get(ship, "second_bullet"), 4);
    game.Step();
    game.KeyUp(kPartsVkFire);
    EXPECT_EQ(Get(ship, "second_bullet"), 0);
    EXPECT_FALSE(Exists(old));
    EXPECT_EQ(Count(obj_bullet_4) + Count(obj_bullet_6), 0);
}

// While paused F2 still cycles and the Draw GUI captions are drawn and count
// down; the blink and the gun timers stand still.
TEST_F(PlayerParts, PauseLeavesTheKeysAndTheCaptions)
{
    FlyShipIn();
    Set(ship, "show_extra_life", 2);
    Set(ship, "show_shield", 3);
    const double blink = Get(ship, "blink_time");
    const double timer = Get(ship, "fire_timer");
    game.SetGlobal("pause", 1);
    game.Step();
    EXPECT_EQ(game.TextsDrawn(), (std::vector<std::string>{"EXTRA LIFE", "FORCE FIELD"}));
    EXPECT_EQ(GameHarness_Real("draw_get_halign", {}), 1);
    EXPECT_EQ(GameHarness_Real("draw_get_colour", {}), 16777215);
    game.Step();
    EXPECT_EQ(game.TextsDrawn(), (std::vector<std::string>{"EXTRA LIFE", "FORCE FIELD"}));
    game.Step();
    EXPECT_EQ(game.TextsDrawn(), (std::vector<std::string>{"FORCE FIELD"}));
    game.Step();
    EXPECT_TRUE(game.TextsDrawn().empty());
    EXPECT_EQ(Get(ship, "show_extra_life"), 0);
    EXPECT_EQ(Get(ship, "show_shield"), 0);
    EXPECT_EQ(Get(ship, "blink_time"), blink);
    EXPECT_EQ(Get(ship, "fire_timer"), timer);
    game.KeyDown(kPartsVkF2);
    game.Step();
    game.KeyUp(kPartsVkF2);
    EXPECT_EQ(Get(ship, "second_bullet"), 1);
}

// The pad flies the ship: the d-pad and the stick move it, A fires while
// held, B starts one bomb per press.
TEST_F(PlayerParts, ThePadFliesTheShip)
{
    game.PadAxis(0, 0, 0.0f);
    FlyShipIn();
    const struct {
        int32_t button;
        double dx, dy;
    } moves[] = {
        {kShipPadUp, 0, -1.7}, {kShipPadDown, 0, 1.7}, {kShipPadLeft, -1.7, 0}, {kShipPadRight, 1.7, 0}};
    for (const auto& m : moves) {
        const double x = Get(ship, "x"), y = Get(ship, "y");
        game.PadButton(0, m.button, true);
        game.Step();
        game.PadButton(0, m.button, false);
        EXPECT_NEAR(Get(ship, "x") - x, m.dx, 1e-4) << m.button;
        EXPECT_NEAR(Get(ship, "y") - y, m.dy, 1e-4) << m.button;
        game.Step();
    }
    // The stick pushed up: the engine reads the vertical axis down-positive.
    double y = Get(ship, "y");
    game.PadAxis(0, kShipPadStickY, 1.0f);
    game.Step();
    game.PadAxis(0, kShipPadStickY, 0.0f);
    EXPECT_EQ(Get(ship, "move_up"), 1);
    EXPECT_EQ(Get(ship, "move_down"), 0);
    EXPECT_NEAR(Get(ship, "y") - y, -1.7, 1e-4);
    game.Step();

    Set(ship, "fire_timer", 0);
    game.PadButton(0, kShipPadA, true);
    game.Step();
    game.PadButton(0, kShipPadA, false);
    EXPECT_EQ(Get(ship, "shooting"), 1);
    EXPECT_EQ(Count(obj_bullet_1), 1);

    game.SetGlobal("bombs", 2);
    game.PadButton(0, kShipPadB, true);
    game.Step();
    EXPECT_EQ(Global("bombs"), 1);
    EXPECT_EQ(Count(obj_bomb_nucleo), 1);
    // Held on past the bomb's end: only a press starts one.
    Set(ship, "bomb_count", 9);
    Set(ship, "bomb_new", 0);
    game.Step(3);
    EXPECT_EQ(Get(ship, "is_bombing"), 0);
    EXPECT_EQ(Global("bombs"), 1);
    game.PadButton(0, kShipPadB, false);
}

// The ship resumes the stage music whenever it finds it paused.
TEST_F(PlayerParts, ShipResumesPausedMusic)
{
    FlyShipIn();
    game.Step();
    const double song = Global("current_song");
    ASSERT_EQ(song, snd_music_level_1);
    ASSERT_TRUE(Playing(snd_music_level_1));
    GameHarness_Real("audio_pause_sound", {Num(song)});
    ASSERT_GT(GameHarness_Real("audio_is_paused", {Num(song)}), 0.5);
    game.Step();
    EXPECT_LT(GameHarness_Real("audio_is_paused", {Num(song)}), 0.5);
    EXPECT_TRUE(Playing(snd_music_level_1));
    // While the game is paused the ship's Step does nothing: the music stays paused.
    game.SetGlobal("pause", 1);
    GameHarness_Real("audio_pause_sound", {Num(song)});
    game.Step();
    EXPECT_GT(GameHarness_Real("audio_is_paused", {Num(song)}), 0.5);
}

// Bounds that are not whole: each irandom_range takes its bounds as integers
// first, so the drawn coordinates are whole and within them; the fixed edges
// keep the globals' own values.
TEST_F(PlayerParts, BombEdgesOnAFractionalPlayfield)
{
    FlyShipIn();
    game.SetGlobal("x_camera_playfield_begin", 185.7);
    game.SetGlobal("x_camera_playfield_end", 186.6);
    game.SetGlobal("y_camera_begin", 0.5);
    game.SetGlobal("y_camera_end", 1.9);
    std::set<double> xs, ys;
    for (int32_t bomb = 0; bomb < 6; ++bomb) {
        DestroyAll(obj_bomb_particle);
        DestroyAll(obj_bomb_nucleo);
        Set(ship, "is_bombing", 0);
        Set(ship, "bomb_count", 0);
        Set(ship, "bomb_new", 0);
        game.SetGlobal("bombs", 1);
        game.KeyDown(kPartsVkBomb);
        game.Step();
        game.KeyUp(kPartsVkBomb);
        const std::vector<int32_t> wave = game.Instances("obj_bomb_particle");
        ASSERT_EQ(wave.size(), 4u);
        std::vector<int32_t> sorted = wave;
        std::sort(sorted.begin(), sorted.end());
        // Top, bottom, left, right.
        xs.insert(Get(sorted[0], "xstart"));
        xs.insert(Get(sorted[1], "xstart"));
        ys.insert(Get(sorted[2], "ystart"));
        ys.insert(Get(sorted[3], "ystart"));
        EXPECT_FLOAT_EQ(Get(sorted[0], "ystart"), 0.5f);
        EXPECT_FLOAT_EQ(Get(sorted[1], "ystart"), 1.9f);
        EXPECT_FLOAT_EQ(Get(sorted[2], "xstart"), 185.7f);
        EXPECT_FLOAT_EQ(Get(sorted[3], "xstart"), 186.6f);
    }
    for (double x : xs) EXPECT_TRUE(x == 185 || x == 186) << x;
    for (double y : ys) EXPECT_TRUE(y == 0 || y == 1) << y;
}

}  // namespace

namespace {

// Several shots over one target in one step: each runs its own hit. Two on a
// carrier of a kill row are both used up; three on a boss each add their
// amount and their score once, with a spark and the hit sound each.
TEST_F(PlayerParts, SeveralShotsInOneStepEachHit)
{
    game.SetGlobal("pause", 1);  // nothing moves; the collisions still run
    const int32_t carrier = Make(obj_power_up, 320, 180, "enemies");
    const int32_t first = Make(obj_bullet_1, 320, 180, "enemies");
    const int32_t second = Make(obj_bullet_2, 320, 180, "enemies");
    game.Step();
    EXPECT_FALSE(Exists(first));
    EXPECT_FALSE(Exists(second));
    EXPECT_EQ(Get(carrier, "is_alive"), 0);
    DestroyAll(obj_power_up);

    const int32_t boss = Make(obj_boss_3, 320, 180, "enemies");
    game.SetGlobal("hit_count_boss_3", 0);
    game.SetGlobal("boss_is_dying", 0);
    const int32_t level4 = Make(obj_bullet_1, 320, 180, "enemies");
    Set(level4, "sprite_index", spr_bullet_1_lv4);
    Make(obj_bullet_2, 320, 180, "enemies");
    Make(obj_bullet_4, 320, 180, "enemies");
    const double score = Global("score");
    EXPECT_EQ(StepSounds(), 3);
    EXPECT_DOUBLE_EQ(Global("hit_count_boss_3"), 7 + 5 + 0.5);
    EXPECT_EQ(Global("score") - score, 10 + 10 + 2);
    EXPECT_EQ(Count(obj_explosion_small), 3);
    EXPECT_EQ(Count(obj_bullet_1) + Count(obj_bullet_2) + Count(obj_bullet_4), 0);
    EXPECT_EQ(Get(boss, "flash_alpha"), 1);
}

// The tests that read the screen: the game draws its frames.
class PlayerPartsDrawn : public PlayerParts {
protected:
    PlayerPartsDrawn() { m_drawn = true; }
    uint32_t ViewPixel(double x, double y) { return GamePicture_Pixel(game, x, y); }
};

bool PlayerParts_Red(uint32_t p) { return (p & 0xFFu) > 0xE0u && ((p >> 8) & 0xFFu) < 0x20u && ((p >> 16) & 0xFFu) < 0x20u; }

// What the player sees of the ship: its sprite, lit and dark halves of the
// respawn blink, the warning flash in red over the sprite's shape only (not
// while paused), and the caption in white at the middle of the GUI.
TEST_F(PlayerPartsDrawn, BlinkFlashAndCaptionOnScreen)
{
    Ship(320, 180);
    const uint32_t background = ViewPixel(360, 180);
    std::string blink;
    for (int32_t i = 0; i < 22; ++i) {
        game.Step();
        blink += ViewPixel(320, 180) == background ? 'd' : 'L';
    }
    // The alpha one Draw sets shows in the next frame's draw.
    // Lit 5 frames, dark 6; the alpha one Draw sets shows in the next frame.
    EXPECT_EQ(blink, "LLLLLLddddddLLLLLddddd");
    Set(ship, "respawn_time", 300);
    game.Step(2);
    const uint32_t plain = ViewPixel(320, 180);
    EXPECT_NE(plain, background);
    EXPECT_FALSE(PlayerParts_Red(plain));
    Set(ship, "flash_color", 255);
    Set(ship, "flash_alpha", 1);
    game.Step();
    EXPECT_TRUE(PlayerParts_Red(ViewPixel(320, 180))) << std::hex << ViewPixel(320, 180);
    EXPECT_EQ(ViewPixel(360, 180), background);
    game.SetGlobal("pause", 1);
    game.Step();
    EXPECT_EQ(ViewPixel(320, 180), plain);
    game.SetGlobal("pause", 0);
    Set(ship, "flash_alpha", 0);
    Set(ship, "show_extra_life", 5);
    game.Step();
    int32_t white = 0;
    for (int32_t x = 280; x < 360; ++x)
        for (int32_t y = 172; y < 190; ++y)
            if ((ViewPixel(x, y) & 0xFFFFFFu) == 0xFFFFFFu) ++white;
    EXPECT_GT(white, 50);
}

}  // namespace
