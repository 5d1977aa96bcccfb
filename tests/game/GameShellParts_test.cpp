// The shell's screens in the running game, as the player meets them: what
// the title, the stage intro and the continue screen draw, the pad slots the
// continue menu reads, pause over the countdown, the fader without a room,
// the credits roll's length and the effect objects in a scrolling stage.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ContinueScreen.h"
#include "GameHarness.h"
#include "Builtins.h"
#include "GamePicture.h"
#include "Game_AssetIds.h"
#include "TestValues.h"
#include "core/Code_Call.h"

namespace {

using testval::Num;
using testval::Str;

constexpr int32_t kPartsVkCoin = 53;     // "5"
constexpr int32_t kPartsVkPause = 80;    // "P"
constexpr int32_t kPartsVkConfirm = 90;  // "Z"
constexpr int32_t kPartsPadLeft = 2;     // the harness's standard layout
constexpr int32_t kPartsPadRight = 3;
constexpr int32_t kPartsPadStart = 4;
constexpr int32_t kPartsPadA = 12;

void Parts_Tap(GameHarness& game, int32_t key)
{
    game.KeyDown(key);
    game.Step();
    game.KeyUp(key);
    game.Step();
}

void Parts_PadTap(GameHarness& game, int32_t slot, int32_t button)
{
    game.PadButton(slot, button, true);
    game.Step();
    game.PadButton(slot, button, false);
    game.Step();
}

bool Parts_StepUntilRoom(GameHarness& game, int32_t room, int32_t limit)
{
    for (int32_t i = 0; i < limit && game.Room() != room; ++i) game.Step();
    return game.Room() == room;
}

bool Parts_Drew(const GameHarness& game, const std::string& text)
{
    const std::vector<std::string>& t = game.TextsDrawn();
    return std::find(t.begin(), t.end(), text) != t.end();
}

void Parts_StartAtTitle(GameHarness& game)
{
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA, "-headless"));
    ASSERT_TRUE(Parts_StepUntilRoom(game, room_title, 10));
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
}

void Parts_StartContinue(GameHarness& game)
{
    Parts_StartAtTitle(game);
    ContinueScreen_Open(game);
}

}  // namespace

TEST(GameShellParts, TitleDrawsPaddedScoresPromptAndCredits)
{
    GameHarness game;
    Parts_StartAtTitle(game);
    game.Step();
    EXPECT_TRUE(Parts_Drew(game, "HI"));
    EXPECT_TRUE(Parts_Drew(game, "SCORE"));
    EXPECT_TRUE(Parts_Drew(game, "00000000"));
    EXPECT_TRUE(Parts_Drew(game, "INSERT COIN"));
    EXPECT_TRUE(Parts_Drew(game, "CREDIT: 0"));
    game.SetGlobal("score", 123456789);
    game.SetGlobal("highscore", 4321);
    Parts_Tap(game, kPartsVkCoin);
    EXPECT_TRUE(Parts_Drew(game, "123456789"));
    EXPECT_TRUE(Parts_Drew(game, "00004321"));
    EXPECT_TRUE(Parts_Drew(game, "PRESS PLAYER 1"));
    EXPECT_TRUE(Parts_Drew(game, "CREDIT: 1"));
    EXPECT_EQ(game.ErrorLines(), "");
}

// Forward at 0.2 frames a step for 200 frames, a hold, back below frame 1.
TEST(GameShellParts, TitleLogoRunsForwardHoldsAndRunsBack)
{
    GameHarness game;
    Parts_StartAtTitle(game);
    const int32_t title = game.Instances("obj_title_screen").at(0);
    // Start over from the Create values, counted from here.
    GameHarness_Real("variable_instance_set", {Num(title), Str("img_spd_timer"), Num(0)});
    GameHarness_Real("variable_instance_set", {Num(title), Str("image_index"), Num(0)});
    GameHarness_Real("variable_instance_set", {Num(title), Str("image_speed"), Num(0.2)});
    double highest = 0;
    bool back = false, forwardAgain = false;
    for (int32_t frame = 1; frame <= 500; ++frame) {
        game.Step();
        const double index = game.InstanceReal(title, "image_index");
        const double speed = game.InstanceReal(title, "image_speed");
        highest = std::max(highest, index);
        if (frame == 100) {
            EXPECT_NEAR(index, 20, 0.5);
        }
        if (frame == 230) {
            EXPECT_EQ(speed, 0) << index;
        }
        if (speed < 0) back = true;
        if (back && speed > 0) forwardAgain = true;
    }
    EXPECT_NEAR(highest, 40, 0.5);
    EXPECT_TRUE(back);
    EXPECT_TRUE(forwardAgain);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The intro counts drawn frames: with draw events off it waits.
TEST(GameShellParts, StageIntroCountsDrawnFramesOnly)
{
    GameHarness game;
    Parts_StartAtTitle(game);
    GameHarness_Real("room_goto", {Num(room_interlude)});
    game.Step();
    ASSERT_EQ(game.Room(), room_interlude);
    game.Step();
    EXPECT_TRUE(Parts_Drew(game, "LEVEL 1"));
    game.DrawEvents(false);
    game.Step(300);
    EXPECT_EQ(game.Room(), room_interlude);
    game.DrawEvents(true);
    EXPECT_TRUE(Parts_StepUntilRoom(game, room_level_1, 200));
    EXPECT_EQ(game.ErrorLines(), "");
}

TEST(GameShellParts, ContinueDrawsPromptMenuAndCountdown)
{
    GameHarness game;
    Parts_StartContinue(game);
    game.Step();
    EXPECT_TRUE(Parts_Drew(game, "CONTINUE [2] ?"));
    EXPECT_TRUE(Parts_Drew(game, "SIM"));
    EXPECT_TRUE(Parts_Drew(game, "NAO"));
    EXPECT_TRUE(Parts_Drew(game, "9"));
    EXPECT_EQ(game.ErrorLines(), "");
}

// The pad's Start pauses over the countdown: the screen goes and its count stands.
TEST(GameShellParts, StartPausesTheContinueCountdown)
{
    GameHarness game;
    Parts_StartContinue(game);
    const int32_t screen = game.Instances("obj_continue").at(0);
    game.Step(30);
    Parts_PadTap(game, 0, kPartsPadStart);
    ASSERT_EQ(game.GlobalReal("pause"), 1);
    const double held = game.InstanceReal(screen, "continue_counter");
    game.Step(120);
    EXPECT_EQ(game.InstanceReal(screen, "continue_counter"), held);
    EXPECT_FALSE(Parts_Drew(game, "CONTINUE [2] ?"));
    EXPECT_TRUE(Parts_Drew(game, "PAUSED"));
    Parts_PadTap(game, 0, kPartsPadStart);
    ASSERT_EQ(game.GlobalReal("pause"), 0);
    game.Step(30);
    EXPECT_LT(game.InstanceReal(screen, "continue_counter"), held - 0.4);
    EXPECT_GT(game.InstanceReal(screen, "continue_counter"), held - 0.6);
    EXPECT_EQ(game.ErrorLines(), "");
}

// With game_pad 1 the d-pad and A of slot 1 work the menu, its stick does
// not; the stick of slot 0 does, once per push.
TEST(GameShellParts, ContinueReadsButtonsOfTheChosenSlotAndTheStickOfSlotZero)
{
    GameHarness game;
    game.PadButton(1, kPartsPadA, false);  // attaches slots 0 and 1
    Parts_StartContinue(game);
    game.SetGlobal("game_pad", 1);
    const int32_t screen = game.Instances("obj_continue").at(0);
    game.Step();
    ASSERT_EQ(game.InstanceReal(screen, "cur_menu_item"), 0);
    Parts_PadTap(game, 1, kPartsPadRight);
    EXPECT_EQ(game.InstanceReal(screen, "cur_menu_item"), 1);
    Parts_PadTap(game, 1, kPartsPadLeft);
    EXPECT_EQ(game.InstanceReal(screen, "cur_menu_item"), 0);
    game.PadAxis(1, 0, 1.0f);
    game.Step(10);
    EXPECT_EQ(game.InstanceReal(screen, "cur_menu_item"), 0);
    game.PadAxis(1, 0, 0.0f);
    game.PadAxis(0, 0, 1.0f);
    game.Step(10);  // held: one move
    EXPECT_EQ(game.InstanceReal(screen, "cur_menu_item"), 1);
    game.PadAxis(0, 0, 0.0f);
    game.Step();
    game.PadAxis(0, 0, -1.0f);
    game.Step(10);
    EXPECT_EQ(game.InstanceReal(screen, "cur_menu_item"), 0);
    game.PadAxis(0, 0, 0.0f);
    game.Step();
    Parts_PadTap(game, 1, kPartsPadA);
    EXPECT_EQ(game.GlobalReal("continue_game"), 0);
    EXPECT_EQ(game.GlobalReal("lives"), 5);
    EXPECT_TRUE(Parts_StepUntilRoom(game, room_interlude, 5));
    EXPECT_EQ(game.ErrorLines(), "");
}

// A fader that reaches black with no room clears and goes: no switch, the
// boss flag stays set.
TEST(GameShellParts, FaderWithoutARoomClearsAndGoes)
{
    GameHarness game;
    Parts_StartAtTitle(game);
    game.SetGlobal("boss_is_destroyed", 1);
    game.SetGlobal("level", 3);
    const int32_t fader = game.Create("obj_fader", 0, 0, -30);
    GameHarness_Real("variable_instance_set", {Num(fader), Str("fade_in_speed"), Num(0.0075)});
    GameHarness_Real("variable_instance_set", {Num(fader), Str("fade_out_speed"), Num(0.0075)});
    int32_t steps = 0;
    while (game.Count("obj_fader") > 0 && steps < 400) {
        game.Step();
        ++steps;
    }
    EXPECT_NEAR(steps, 268, 2);
    EXPECT_EQ(game.Room(), room_title);
    EXPECT_EQ(game.GlobalReal("level"), 3);
    EXPECT_EQ(game.GlobalReal("boss_is_destroyed"), 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The roll waits from when its text has passed y = -height, 300 steps more,
// then the start room and the title.
TEST(GameShellParts, CreditsRollLastsItsScrollAndTheWait)
{
    GameHarness game;
    Parts_StartAtTitle(game);
    GameHarness_Real("room_goto", {Num(room_credits)});
    game.Step();
    ASSERT_EQ(game.Room(), room_credits);
    const int32_t roll = game.Instances("obj_credits").at(0);
    const double height = game.InstanceReal(roll, "height");
    EXPECT_GT(height, 51 * 4);
    EXPECT_EQ(game.InstanceReal(roll, "y"), 360 + 40);
    int32_t steps = 0;
    while (game.Room() == room_credits && steps < 5000) {
        game.Step();
        ++steps;
    }
    EXPECT_NEAR(steps, (400 + height) / 0.5 + 300, 2);
    EXPECT_TRUE(Parts_StepUntilRoom(game, room_title, 10));
    EXPECT_EQ(game.ErrorLines(), "");
}

// A big explosion moves up with the view (view_speed a step) and so keeps
// its place on the screen; a small one stays on the ground; both stand while
// paused.
TEST(GameShellParts, ExplosionsScrollWithTheViewOrTheGround)
{
    GameHarness game;
    Parts_StartAtTitle(game);
    const double speed = 0.4;
    game.SetGlobal("view_speed", speed);
    const int32_t big = game.Create("obj_explosion_big", 320, 4600);
    const int32_t small = game.Create("obj_explosion_small", 320, 4600);
    game.Step(3);
    EXPECT_NEAR(game.InstanceReal(big, "y"), 4600 - 3 * speed, 1e-3);
    EXPECT_NEAR(game.InstanceReal(small, "y"), 4600, 1e-3);
    // The frame advances before the Step event sees the pause: one step late.
    game.SetGlobal("pause", 1);
    game.Step();
    const double index = game.InstanceReal(big, "image_index");
    game.Step(5);
    EXPECT_NEAR(game.InstanceReal(big, "y"), 4600 - 3 * speed, 1e-3);
    EXPECT_EQ(game.InstanceReal(big, "image_index"), index);
    EXPECT_EQ(game.InstanceReal(small, "image_speed"), 0);
    const double smallSpeed = game.InstanceReal(small, "cur_img_speed");
    game.SetGlobal("pause", 0);
    game.Step();
    EXPECT_EQ(game.InstanceReal(small, "image_speed"), smallSpeed);
    game.Step(400);
    EXPECT_EQ(game.Count("obj_explosion_big"), 0);
    EXPECT_EQ(game.Count("obj_explosion_small"), 0);
    EXPECT_EQ(game.ErrorLines(), "");
}

TEST(GameShellParts, StarFieldOwnsItsParticleSystem)
{
    GameHarness game;
    Parts_StartAtTitle(game);
    const int32_t a = game.Create("obj_particle_stars", 0, 0);
    const int32_t b = game.Create("obj_particle_stars", 0, 0);
    const double pa = game.InstanceReal(a, "part_stars");
    const double pb = game.InstanceReal(b, "part_stars");
    EXPECT_NE(pa, pb);
    EXPECT_EQ(GameHarness_Real("part_system_exists", {Num(pa)}), 1);
    GameHarness_Real("instance_destroy", {Num(a)});
    game.Step();
    EXPECT_EQ(GameHarness_Real("part_system_exists", {Num(pa)}), 0);
    EXPECT_EQ(GameHarness_Real("part_system_exists", {Num(pb)}), 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

// Escape, held, ends the game from the title and from the stage intro.
TEST(GameShellParts, EscapeEndsTheGameFromTitleAndIntro)
{
    for (const int32_t room : {room_title, room_interlude}) {
        GameHarness game;
        Parts_StartAtTitle(game);
        if (room != room_title) {
            GameHarness_Real("room_goto", {Num(room)});
            game.Step();
            ASSERT_EQ(game.Room(), room);
        }
        game.KeyDown(27);
        bool running = true;
        for (int32_t i = 0; i < 3 && running; ++i) running = game.Step();
        EXPECT_FALSE(running) << room;
    }
}

// The font is made once: a return to the start room keeps the one instance
// and its font, and adds none.
TEST(GameShellParts, ReturnToTheStartRoomMakesNoSecondFont)
{
    GameHarness game;
    Parts_StartAtTitle(game);
    ASSERT_EQ(game.Count("obj_bitmap_font"), 1);
    const int32_t holder = game.Instances("obj_bitmap_font").at(0);
    const double font = game.InstanceReal(holder, "bitmap_font");
    ASSERT_EQ(GameHarness_Real("font_exists", {Num(font)}), 1);
    for (int32_t round = 0; round < 2; ++round) {
        GameHarness_Real("room_goto", {Num(room_start)});
        game.Step();
        ASSERT_TRUE(Parts_StepUntilRoom(game, room_title, 10));
    }
    ASSERT_EQ(game.Count("obj_bitmap_font"), 1);
    EXPECT_EQ(game.InstanceReal(game.Instances("obj_bitmap_font").at(0), "bitmap_font"), font);
    EXPECT_EQ(GameHarness_Real("font_exists", {Num(font + 1)}), 0);
    EXPECT_EQ(game.Count("obj_screen_resolution"), 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The fader is persistent: the stage intro comes up from black over as many
// steps as the darkening took, then the fader is gone.
TEST(GameShellParts, FaderClearsOverTheStageIntro)
{
    GameHarness game;
    Parts_StartAtTitle(game);
    game.SetGlobal("level", 1);
    const int32_t fader = game.Create("obj_fader", 0, 0, -30);
    GameHarness_Real("variable_instance_set", {Num(fader), Str("fade_in_speed"), Num(0.0075)});
    GameHarness_Real("variable_instance_set", {Num(fader), Str("fade_out_speed"), Num(0.0075)});
    GameHarness_Real("variable_instance_set", {Num(fader), Str("next_room"), Num(room_interlude)});
    ASSERT_TRUE(Parts_StepUntilRoom(game, room_interlude, 200));
    ASSERT_EQ(game.Count("obj_fader"), 1);
    EXPECT_EQ(game.InstanceReal(fader, "image_alpha"), 1);
    int32_t steps = 0;
    while (game.Count("obj_fader") > 0 && steps < 300) {
        game.Step();
        ++steps;
    }
    EXPECT_NEAR(steps, 134, 1);
    EXPECT_EQ(game.Room(), room_interlude);
    EXPECT_EQ(game.GlobalReal("level"), 2);
    EXPECT_EQ(game.ErrorLines(), "");
}

// A return to the start room sets the size globals back to 1280 by 720 while
// the window keeps its size: the next F5 gives 640 by 360.
TEST(GameShellParts, F5AfterAReturnStartsTheCycleAgain)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA));
    ASSERT_TRUE(Parts_StepUntilRoom(game, room_title, 10));
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
    for (int32_t i = 0; i < 2; ++i) {
        Parts_Tap(game, 116);
        ASSERT_TRUE(game.SettleWindow());
    }
    ASSERT_EQ(GameHarness_Real("window_get_width", {}), 854);
    GameHarness_Real("room_goto", {Num(room_start)});
    game.Step();
    ASSERT_TRUE(Parts_StepUntilRoom(game, room_title, 10));
    ASSERT_TRUE(game.SettleWindow());
    EXPECT_EQ(game.GlobalReal("fullscreen"), 0);
    EXPECT_EQ(game.GlobalReal("screen_width"), 1280);
    EXPECT_EQ(GameHarness_Real("window_get_width", {}), 854);
    Parts_Tap(game, 116);
    ASSERT_TRUE(game.SettleWindow());
    EXPECT_EQ(GameHarness_Real("window_get_width", {}), 640);
    EXPECT_EQ(GameHarness_Real("window_get_height", {}), 360);
    EXPECT_EQ(game.ErrorLines(), "");
}

// With no ship left the intro leaves at its first frame and draws nothing:
// to the stage with the continue screen armed, or with the game over.
TEST(GameShellParts, StageIntroWithoutShipsRoutesAtOnce)
{
    struct Case {
        double continues;
        const char* armed;
    };
    for (const Case& k : {Case{2, "continue_game"}, Case{0, "game_over"}}) {
        GameHarness game;
        Parts_StartAtTitle(game);
        game.SetGlobal("lives", 0);
        game.SetGlobal("continue_times", k.continues);
        game.SetGlobal("level", 2);
        GameHarness_Real("room_goto", {Num(room_interlude)});
        game.Step();
        ASSERT_EQ(game.Room(), room_interlude);
        game.Step();
        EXPECT_FALSE(Parts_Drew(game, "LEVEL 2")) << k.armed;
        EXPECT_EQ(game.GlobalReal(k.armed), 1) << k.armed;
        EXPECT_TRUE(Parts_StepUntilRoom(game, room_level_2, 2)) << k.armed;
    }
}

static bool Parts_White(uint32_t rgba) { return (rgba & 0xFFFFFF) == 0xFFFFFF; }

// The flash covers the playfield white in every frame from its creation to
// its 19th step, paused or not, and nothing beyond the playfield.
TEST(GameShellParts, FlashCoversThePlayfieldNineteenFrames)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA));
    ASSERT_TRUE(Parts_StepUntilRoom(game, room_title, 10));
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
    GameHarness_Real("instance_destroy", {Num(obj_particle_stars)});
    game.SetGlobal("x_camera_playfield_begin", 160);
    game.SetGlobal("x_camera_playfield_end", 480);
    game.SetGlobal("y_camera_begin", 0);
    game.SetGlobal("y_camera_end", 360);
    game.Step();
    ASSERT_FALSE(Parts_White(GamePicture_Pixel(game, 200, 260)));
    game.SetGlobal("pause", 1);
    game.Create("obj_flash_screen", 0, 0);
    int32_t white = 0;
    for (int32_t frame = 1; frame <= 25; ++frame) {
        game.Step();
        if (Parts_White(GamePicture_Pixel(game, 200, 260))) ++white;
        EXPECT_FALSE(Parts_White(GamePicture_Pixel(game, 100, 260))) << frame;
        EXPECT_EQ(game.Count("obj_flash_screen"), frame < 20 ? 1 : 0) << frame;
    }
    EXPECT_EQ(white, 19);
    EXPECT_EQ(game.ErrorLines(), "");
}

// The runs of frames in which the GUI point is lit, over
// `frames` frames, found by first looking for a lit point in the box.
static std::vector<int32_t> Parts_BlinkRuns(GameHarness& game, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                                            int32_t frames)
{
    // Lit: at least 0xC0 in green, over the darker backgrounds (the glyphs
    // are white, or the draw colour).
    auto lit = [](uint32_t rgba) { return ((rgba >> 8) & 0xFF) >= 0xC0; };
    int32_t px = -1, py = -1;
    for (int32_t tries = 0; tries < 70 && px < 0; ++tries) {
        game.Step();
        for (int32_t y = y0; y <= y1 && px < 0; ++y)
            for (int32_t x = x0; x <= x1 && px < 0; ++x)
                if (lit(GamePicture_Pixel(game, x + 0.5, y + 0.5))) px = x, py = y;
    }
    std::vector<int32_t> runs;
    if (px < 0) return runs;
    bool last = true;
    int32_t run = 0;
    for (int32_t f = 0; f < frames; ++f) {
        game.Step();
        const bool on = lit(GamePicture_Pixel(game, px + 0.5, py + 0.5));
        if (on == last) {
            ++run;
        } else {
            runs.push_back(run);
            run = 1;
            last = on;
        }
    }
    return runs;
}

// Blinking texts are shown for 30 drawn frames and hidden for 31.
TEST(GameShellParts, TitlePromptAndContinueItemBlink30On31Off)
{
    GameHarness game;
    ASSERT_TRUE(game.Start(OSTREL_GAME_DATA));
    ASSERT_TRUE(Parts_StepUntilRoom(game, room_title, 10));
    game.Step();
    ASSERT_TRUE(game.SettleWindow());
    GameHarness_Real("instance_destroy", {Num(obj_particle_stars)});
    std::vector<int32_t> runs = Parts_BlinkRuns(game, 290, 190, 350, 197, 200);
    ASSERT_GE(runs.size(), 4u);
    // The first run may be cut; the rest alternate off, on, off ...
    for (size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_EQ(runs[i], i % 2 == 1 ? 31 : 30) << i;

    ContinueScreen_Open(game);
    game.SetGlobal("invincible", 1);
    runs = Parts_BlinkRuns(game, 280, 144, 300, 151, 200);
    ASSERT_GE(runs.size(), 4u);
    for (size_t i = 1; i + 1 < runs.size(); ++i) EXPECT_EQ(runs[i], i % 2 == 1 ? 31 : 30) << i;
    EXPECT_EQ(game.ErrorLines(), "");
}

// The script files' global code has bound each shared script to the global
// of its name in the running game; a call through the value runs the script.
TEST(GameShellParts, SharedScriptsAreMethodValuesOfTheirGlobals)
{
    GameHarness game;
    Parts_StartAtTitle(game);
    for (const char* name : {"scp_inside_screen", "scp_ease", "scp_bounce_enemies", "scp_bomb_launch"}) {
        // The built-ins release their arguments: the value goes with the call.
        RValue method = CallBuiltin("variable_global_get", {Str(name)});
        RValue isMethod = CallBuiltin("is_method", {method});
        EXPECT_EQ(RValue_AsReal(&isMethod), 1) << name;
        RValue_Release(&isMethod);
    }
    RValue ease = CallBuiltin("variable_global_get", {Str("scp_ease")});
    RValue t = Num(100), b = Num(10), ch = Num(50), d = Num(100), kind = Num(1);
    RValue* args[] = {&t, &b, &ch, &d, &kind};
    RValue eased;
    RValue_InitUndefined(&eased);
    Method_CallValue(nullptr, nullptr, &eased, 5, &ease, args);
    EXPECT_EQ(RValue_AsReal(&eased), 60);
    RValue_Release(&eased);
    RValue_Release(&ease);
    EXPECT_EQ(game.ErrorLines(), "");
}

// A coin in the start delay stops every sound, the start sound too, and
// plays the coin; the start itself takes the star field and its particles
// with it.
TEST(GameShellParts, CoinInTheStartDelayStopsTheStartSound)
{
    GameHarness game;
    Parts_StartAtTitle(game);
    const int32_t stars = game.Instances("obj_particle_stars").at(0);
    const double system = game.InstanceReal(stars, "part_stars");
    ASSERT_EQ(GameHarness_Real("part_system_exists", {Num(system)}), 1);
    Parts_Tap(game, kPartsVkCoin);
    Parts_Tap(game, kPartsVkCoin);
    Parts_Tap(game, 49);  // "1"
    ASSERT_EQ(GameHarness_Real("audio_is_playing", {Num(snd_start)}), 1);
    Parts_Tap(game, kPartsVkCoin);
    EXPECT_EQ(GameHarness_Real("audio_is_playing", {Num(snd_start)}), 0);
    EXPECT_EQ(GameHarness_Real("audio_is_playing", {Num(snd_coin)}), 1);
    EXPECT_EQ(game.GlobalReal("credits"), 2);
    EXPECT_EQ(game.GlobalReal("continue_times"), 2);
    ASSERT_TRUE(Parts_StepUntilRoom(game, room_interlude, 30));
    EXPECT_EQ(game.Count("obj_particle_stars"), 0);
    EXPECT_EQ(GameHarness_Real("part_system_exists", {Num(system)}), 0);
    EXPECT_EQ(game.ErrorLines(), "");
}

// After the first active step the stick of slot 0 is read through a dead
// zone of 0.5: a push to 0.55 (0.1 beyond it) moves nothing, one to 0.7
// (0.4) moves the selection.
TEST(GameShellParts, ContinueStickReadsThroughTheDeadZoneItSets)
{
    GameHarness game;
    game.PadAxis(0, 0, 0.0f);
    Parts_StartContinue(game);
    const int32_t screen = game.Instances("obj_continue").at(0);
    game.Step(2);
    ASSERT_EQ(game.InstanceReal(screen, "cur_menu_item"), 0);
    game.PadAxis(0, 0, 0.55f);
    game.Step(5);
    EXPECT_EQ(game.InstanceReal(screen, "cur_menu_item"), 0);
    EXPECT_EQ(game.InstanceReal(screen, "cursor_moved"), 0);
    game.PadAxis(0, 0, 0.7f);
    game.Step(5);
    EXPECT_EQ(game.InstanceReal(screen, "cur_menu_item"), 1);
    EXPECT_EQ(game.ErrorLines(), "");
}

// Pause reads the Start button of slot game_pad only.
TEST(GameShellParts, PauseTakesStartOfTheChosenSlotOnly)
{
    GameHarness game;
    game.PadButton(1, kPartsPadStart, false);  // attaches slots 0 and 1
    Parts_StartAtTitle(game);
    GameHarness_Real("room_goto", {Num(room_level_1)});
    game.Step(2);
    ASSERT_EQ(game.Room(), room_level_1);
    game.SetGlobal("game_pad", 1);
    Parts_PadTap(game, 0, kPartsPadStart);
    EXPECT_EQ(game.GlobalReal("pause"), 0);
    Parts_PadTap(game, 1, kPartsPadStart);
    EXPECT_EQ(game.GlobalReal("pause"), 1);
    Parts_PadTap(game, 1, kPartsPadStart);
    EXPECT_EQ(game.GlobalReal("pause"), 0);
    EXPECT_EQ(game.ErrorLines(), "");
}
