// The shell's screens run in-process, one event at a time, with the built-ins
// that reach outside the engine (rooms, audio, window, input, drawing) replaced
// in the table by recorders: the start-up globals and the pad scan, the title's
// coins and start delay, the fader's switch, the window keys, the continue menu
// and its countdown, and pause.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Helpers_Fixture.h"
#include "objects/Instance.h"
#include "runner/Run_FrameClock.h"

// Calls the shell's event functions directly, without an event loop, and checks what they leave
// behind. A test puts globals, pressed keys and pads in place, runs events on one shared instance,
// then reads the globals, the instance and the log of calls in s_calls. The replaced built-ins are
// the link between the two sides: some answer from s_keysPressed and s_pads, others write the log.
// The log grows until a test clears it, so a check of its whole content needs a clear at the right
// place before it. SetUp has to come first, since it rebuilds the built-in table and puts the
// replacements in.
#define SHELL_EVENT(fn) void fn(CInstance* self, CInstance* other)
SHELL_EVENT(txs_Object_obj_intro_Create_0);
SHELL_EVENT(txs_Object_obj_title_screen_Create_0);
SHELL_EVENT(txs_Object_obj_title_screen_Step_0);
SHELL_EVENT(txs_Object_obj_fader_Create_0);
SHELL_EVENT(txs_Object_obj_fader_Step_0);
SHELL_EVENT(txs_Object_obj_screen_resolution_KeyPress_116);
SHELL_EVENT(txs_Object_obj_screen_resolution_KeyPress_117);
SHELL_EVENT(txs_Object_obj_screen_resolution_Draw_75);
SHELL_EVENT(txs_Object_obj_continue_Create_0);
SHELL_EVENT(txs_Object_obj_continue_Step_0);
SHELL_EVENT(txs_Object_obj_continue_Draw_64);
SHELL_EVENT(txs_Object_obj_pause_Create_0);
SHELL_EVENT(txs_Object_obj_pause_Step_0);
SHELL_EVENT(txs_Object_obj_initialize_Draw_64);
SHELL_EVENT(txs_Object_obj_explosion_big_Create_0);
SHELL_EVENT(txs_Object_obj_explosion_big_Step_0);
SHELL_EVENT(txs_Object_obj_explosion_small_Create_0);
SHELL_EVENT(txs_Object_obj_explosion_small_Step_0);
SHELL_EVENT(txs_Object_obj_smoke_Create_0);
SHELL_EVENT(txs_Object_obj_smoke_Step_0);
SHELL_EVENT(txs_Object_obj_flash_screen_Create_0);
SHELL_EVENT(txs_Object_obj_flash_screen_Step_0);
SHELL_EVENT(txs_Object_obj_credits_Create_0);
SHELL_EVENT(txs_Object_obj_credits_Step_0);
#undef SHELL_EVENT

namespace {

// What the replaced built-ins saw, one line per call: "name(arg,arg)".
std::vector<std::string> s_calls;
// Key codes that read as just pressed. A code stays in here until the test changes the set, so a
// key left in place counts as a new press in each following step.
std::set<int32_t> s_keysPressed;
std::map<int32_t, std::string> s_pads;  // connected slots and their descriptions

// Numbers go through %g, so whole values lose their decimals and fractions stay short: 3 gives "3"
// and 1.5 gives "1.5". The expected lines in the tests depend on this form, and a number with more
// than six significant digits would be rounded.
std::string ScreensArgText(const RValue& v)
{
    if (KindOf(&v) == VALUE_STRING) return RValue_GetText(&v) ? RValue_GetText(&v) : "";
    char buf[32];
    snprintf(buf, sizeof buf, "%g", RValue_ToReal(&v));
    return buf;
}

// One function serves many names because it takes the name from g_CurrentBuiltin, which must point
// at the entry being called. It answers -1, so an event that uses the result, such as an asset
// index, goes on with -1.
void ScreensRecord(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    std::string line = std::string(g_CurrentBuiltin->name) + "(";
    for (int32_t i = 0; i < argc; ++i) line += (i ? "," : "") + ScreensArgText(args[i]);
    s_calls.push_back(line + ")");
    RValue_InitReal(&result, -1);
}
// Looks the code up without using it up, so several questions about the same key within one step
// get the same answer.
void ScreensKeyPressed(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitBool(&result, s_keysPressed.count(RValue_ToInt32(&args[0])) ? 1 : 0);
}
void ScreensNoButton(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitBool(&result, 0); }
void ScreensPadConnected(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitBool(&result, s_pads.count(RValue_ToInt32(&args[0])) ? 1 : 0);
}
// A slot missing from s_pads gives an empty text, in line with ScreensPadConnected, which answers
// false for it.
void ScreensPadDescription(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    auto it = s_pads.find(RValue_ToInt32(&args[0]));
    RValue_InitString(&result, it == s_pads.end() ? "" : it->second.c_str());
}
// The same height for whatever text is asked about, which keeps the length of the credits roll a
// fixed number.
void ScreensTextHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(&result, 200); }
void ScreensAxisZero(RValue& result, CInstance*, CInstance*, int32_t, RValue*) { RValue_InitReal(&result, 0); }

struct ShellScreens : helpertest::HelperTest {
    CInstance* inst = nullptr;

    // The order matters: the base SetUp builds a fresh table, the replacements go into it, and the
    // instance comes last. Calling Bind again later would free the table and lose the
    // replacements.
    void SetUp() override
    {
        HelperTest::SetUp();
        s_calls.clear();
        s_keysPressed.clear();
        s_pads.clear();
        // These do their work outside the instance, so the call itself is the result to check. The
        // ones after the loop have to give an answer that the events act on.
        for (const char* name :
             {"room_goto", "audio_stop_all", "audio_play_sound", "audio_pause_all", "audio_resume_all",
              "instance_destroy", "window_set_size", "window_center", "window_set_fullscreen", "asset_get_index",
              "draw_text_transformed", "draw_text_color", "draw_set_halign", "draw_set_colour", "draw_set_alpha",
              "gamepad_set_axis_deadzone"})
            Stub(name, ScreensRecord);
        Stub("keyboard_check_pressed", ScreensKeyPressed);
        Stub("gamepad_button_check_pressed", ScreensNoButton);
        Stub("gamepad_is_connected", ScreensPadConnected);
        Stub("gamepad_get_description", ScreensPadDescription);
        Stub("gamepad_axis_value", ScreensAxisZero);
        Stub("string_height", ScreensTextHeight);
        // The references find the rows added for names no module has attached yet.
        Code_LinkBindFunctions();
        // An instance of the plain obj_a, which has no events of its own. The tests run the events
        // of different screens on it, so its variables carry over from one event to the next
        // within a test.
        inst = Create(0);
        // The globals a first start finds unset.
        GameCtx c{inst, nullptr};
        // Unset is not the same as 0 here: a value of 0 would look like one from an earlier start,
        // and the intro keeps such values for credits, full screen and the pad slot.
        for (GameVarRef v : {Global<"pos_credit">(c), Global<"credits">(c), Global<"fullscreen">(c),
                             Global<"game_pad">(c)}) {
            RValue unset;
            RValue_InitUnset(&unset);
            v.Set(GameValue(&unset));
        }
    }
    // The countdown test changes the frame clock, which lives outside the fixture, so it goes back
    // to 0 before the next test.
    void TearDown() override
    {
        FrameClock_SetDelta(0);
        HelperTest::TearDown();
    }
    // Handles names that are in the table as well as names that are not, so SetUp need not know
    // which built-ins are attached.
    static void Stub(const char* name, TBuiltinFunction fn)
    {
        if (Function_FindBuiltin(name) >= 0) Function_Replace(name, fn);
        else Function_Add(name, fn, -1);
    }
    GameCtx Ctx() { return GameCtx{inst, nullptr}; }
    void Run(void (*event)(CInstance*, CInstance*)) { event(inst, nullptr); }
    // Matches the whole line, arguments included: "instance_destroy()" does not match
    // "instance_destroy(83)". It searches everything logged since the last clear, not just the
    // last event.
    bool Called(const std::string& line) const
    {
        for (const std::string& l : s_calls)
            if (l == line) return true;
        return false;
    }
    // Reads flags as numbers too, so true compares as 1 and false as 0.
    double G(GameVarRef v) { return v.Real(); }
};

}  // namespace

TEST_F(ShellScreens, IntroSetsEveryDefaultAndKeepsThreeOnReturn)
{
    GameCtx c = Ctx();
    Run(txs_Object_obj_intro_Create_0);
    struct Def {
        GameVarRef var;
        double value;
    };
    const Def defaults[] = {
        {Global<"lives">(c), 3},           {Global<"credits">(c), 0},          {Global<"pos_credit">(c), 1},
        {Global<"fullscreen">(c), 1},      {Global<"screen_width">(c), 1280},  {Global<"screen_height">(c), 720},
        {Global<"highscore">(c), 0},       {Global<"continue_times">(c), 0},   {Global<"free_service">(c), 0},
        {Global<"continue_game">(c), 0},   {Global<"game_over">(c), 0},        {Global<"level">(c), 1},
        {Global<"checkpoint_y">(c), 4880}, {Global<"view_speed">(c), 0.4},     {Global<"primary_wave">(c), 0},
        {Global<"secondary_wave">(c), 0},  {Global<"pause">(c), 0},            {Global<"boss_is_alive">(c), 0},
        {Global<"boss_is_destroyed">(c), 0}, {Global<"current_song">(c), -4},  {Global<"boss_is_dying">(c), 0},
        {Global<"initialized">(c), 0},     {Global<"game_lives">(c), 3},       {Global<"bombs">(c), 3},
        {Global<"player_rank">(c), 0},     {Global<"bullet_coins">(c), 0},     {Global<"player_skill">(c), 1},
        {Global<"invincible">(c), 0},      {Global<"max_speed">(c), 1.7},      {Global<"fire_hold">(c), 20},
        {Global<"spawn_timer_level">(c), 0}, {Global<"next_score">(c), 30000}, {Global<"is_power_up">(c), 0},
        {Global<"hit_count_boss_1">(c), 0}, {Global<"hit_count_boss_7">(c), 0}, {Global<"hit_count_boss_8">(c), 0},
        {Global<"game_pad">(c), 0},
    };
    for (const Def& d : defaults) EXPECT_EQ(d.var.Real(), d.value);
    // Real() gives 0 for both false and the number 0, so the loop above cannot tell them apart;
    // the kind is checked separately.
    EXPECT_EQ(Global<"pause">(c).Get().Kind(), static_cast<uint32_t>(VALUE_BOOL));
    // The room change has to be the last call of the event.
    EXPECT_EQ(s_calls.back(), "room_goto(1)");

    // A return to the start room keeps credits, full screen and the pad slot.
    Global<"credits">(c) = 4;
    Global<"fullscreen">(c) = false;
    Global<"game_pad">(c) = 2;
    // Level and lives are moved off their defaults as well, to show that the second run resets
    // them: 5 goes back to 1 and 0 back to 3.
    Global<"level">(c) = 5;
    Global<"lives">(c) = 0;
    Run(txs_Object_obj_intro_Create_0);
    EXPECT_EQ(G(Global<"credits">(c)), 4);
    EXPECT_EQ(G(Global<"fullscreen">(c)), 0);
    EXPECT_EQ(G(Global<"game_pad">(c)), 2);
    EXPECT_EQ(G(Global<"level">(c)), 1);
    EXPECT_EQ(G(Global<"lives">(c)), 3);
}

TEST_F(ShellScreens, PadScanTakesTheFirstXinputOrXboxSlot)
{
    struct Case {
        std::map<int32_t, std::string> pads;
        double want;
    };
    // The upper-case "XBOX" and the lower-case "xbox one" both have to match. With matches in
    // slots 1 and 2 the lower slot wins. A result of 0 can mean slot 0 or no match at all, as the
    // first two cases show.
    const Case cases[] = {
        {{}, 0},
        {{{0, "XInput Controller #1"}}, 0},
        {{{3, "Generic USB Pad"}}, 0},  // never chosen, even alone
        {{{4, "Generic USB Pad"}, {5, "Wireless XBOX Pad"}}, 5},
        {{{1, "XInput Controller #2"}, {2, "xbox one"}}, 1},
    };
    GameCtx c = Ctx();
    for (const Case& k : cases) {
        // Each case starts from unset again, otherwise a slot found by the case before could be
        // kept and hide a failed scan.
        RValue unset;
        RValue_InitUnset(&unset);
        Global<"game_pad">(c).Set(GameValue(&unset));
        s_pads = k.pads;
        Run(txs_Object_obj_intro_Create_0);
        EXPECT_EQ(G(Global<"game_pad">(c)), k.want) << k.pads.size();
    }
    // No match later keeps the slot chosen before.
    s_pads = {{3, "Generic USB Pad"}};
    // Slot 7 is not connected and the pad in slot 3 does not match, so a 7 afterwards can only be
    // the old value.
    Global<"game_pad">(c) = 7;
    Run(txs_Object_obj_intro_Create_0);
    EXPECT_EQ(G(Global<"game_pad">(c)), 7);
}

TEST_F(ShellScreens, TitleCoinStartAndTheDelay)
{
    GameCtx c = Ctx();
    Run(txs_Object_obj_intro_Create_0);
    Run(txs_Object_obj_title_screen_Create_0);
    EXPECT_NEAR(G(Self<"image_speed">(c)), 0.2, 1e-6);
    // A start without credit does nothing.
    s_keysPressed = {49};
    // Drops the room change logged by the intro, so that an empty log means the step itself called
    // nothing.
    s_calls.clear();
    Run(txs_Object_obj_title_screen_Step_0);
    EXPECT_TRUE(s_calls.empty());
    // A coin.
    s_keysPressed = {53};
    // Key 53 is the coin and 49 the start. The log was still empty before this step, so the two
    // calls compared below, the stop and then the sound, belong to the coin alone.
    Run(txs_Object_obj_title_screen_Step_0);
    EXPECT_EQ(G(Global<"credits">(c)), 1);
    EXPECT_EQ(G(Global<"continue_times">(c)), 1);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"audio_stop_all()", "audio_play_sound(18,10,0)"}));
    // A start: score 0, and the stage intro 22 steps later.
    Global<"score">(c) = 500;
    s_keysPressed = {49};
    s_calls.clear();
    Run(txs_Object_obj_title_screen_Step_0);
    EXPECT_EQ(G(Global<"credits">(c)), 0);
    EXPECT_EQ(G(Global<"score">(c)), 0);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"audio_play_sound(19,10,0)"}));
    s_keysPressed.clear();
    // The step that took the key is not counted, so the room changes in the 22nd step after it.
    // Clearing the log in each round ties the call to its step; a change in step 21 would fail
    // just like a missing one in step 22.
    for (int32_t step = 1; step <= 22; ++step) {
        s_calls.clear();
        Run(txs_Object_obj_title_screen_Step_0);
        EXPECT_EQ(Called("room_goto(3)"), step == 22) << step;
    }
    // The log still holds step 22 alone, so this call was made in the same step as the room
    // change.
    EXPECT_TRUE(Called("instance_destroy(83)"));
    EXPECT_EQ(G(Global<"game_starting">(c)), 1);

    // Free play holds 5 credits and starts without one.
    Global<"free_service">(c) = true;
    Global<"credits">(c) = 0;
    Run(txs_Object_obj_title_screen_Step_0);
    EXPECT_EQ(G(Global<"credits">(c)), 5);
    s_keysPressed = {49};
    // The credits go from 5 to 4 and stay there at the end of the step, so the top-up to 5 must
    // not come after the credit is spent.
    Run(txs_Object_obj_title_screen_Step_0);
    EXPECT_EQ(G(Global<"credits">(c)), 4);
}

TEST_F(ShellScreens, FaderSwitchesOnceAtBlackAndRemovesItself)
{
    GameCtx c = Ctx();
    Run(txs_Object_obj_intro_Create_0);
    Run(txs_Object_obj_fader_Create_0);
    Self<"fade_in_speed">(c) = 0.0075;
    Self<"fade_out_speed">(c) = 0.0075;
    Self<"next_room">(c) = 3;
    // Marks the stage as won before the fade starts. The switch is then expected to move the level
    // from 1 to 2 and to clear this flag again.
    Global<"boss_is_destroyed">(c) = true;
    int32_t switchStep = 0;
    // The log is not cleared here, so switchStep keeps the first step that shows the room change.
    // Fading back at the same speed takes about as many steps again, roughly 268 in all, and the
    // limit of 300 stops the loop if the fader never removes itself.
    for (int32_t step = 1; step <= 300 && !Called("instance_destroy()"); ++step) {
        Run(txs_Object_obj_fader_Step_0);
        if (switchStep == 0 && Called("room_goto(3)")) switchStep = step;
    }
    // 133 steps of 0.0075 give 0.9975, still short of full black; the 134th gives 1.005 and passes
    // 1.
    EXPECT_EQ(switchStep, 134);
    // The name carries the new level, so the level has to be raised before the music is looked up.
    EXPECT_TRUE(Called("asset_get_index(snd_music_level_2)"));
    EXPECT_EQ(G(Global<"level">(c)), 2);
    EXPECT_EQ(G(Global<"checkpoint_y">(c)), 4880);
    // The recorders answer -1, while the intro had set -4.
    EXPECT_EQ(G(Global<"current_song">(c)), -1);
    EXPECT_EQ(G(Global<"boss_is_destroyed">(c)), 0);
    EXPECT_EQ(G(Global<"game_starting">(c)), 1);
    EXPECT_TRUE(Called("instance_destroy()"));
    EXPECT_EQ(G(Self<"image_alpha">(c)), 0);
}

TEST_F(ShellScreens, WindowKeysCycleTheSizesAndFlipFullScreen)
{
    GameCtx c = Ctx();
    Run(txs_Object_obj_intro_Create_0);
    // The intro leaves the width at 1280, the last size of the cycle, so the first press wraps
    // round to 640 and the fifth is back at 1280.
    const std::vector<std::string> sizes = {"window_set_size(640,360)", "window_set_size(854,480)",
                                            "window_set_size(960,540)", "window_set_size(1024,576)",
                                            "window_set_size(1280,720)"};
    for (const std::string& size : sizes) {
        s_calls.clear();
        Run(txs_Object_obj_screen_resolution_KeyPress_116);
        EXPECT_EQ(s_calls, (std::vector<std::string>{size, "window_center()"}));
        EXPECT_EQ(G(Global<"fullscreen">(c)), 0);
    }
    // F6 alone never resizes; the flag is applied at the end of the frame.
    s_calls.clear();
    // The size keys have left full screen at 0, so this flips it to 1. The exact log after both
    // events shows that the key made no recorded call of its own.
    Run(txs_Object_obj_screen_resolution_KeyPress_117);
    Run(txs_Object_obj_screen_resolution_Draw_75);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"window_set_fullscreen(1)"}));
    // A width outside the cycle stays.
    Global<"screen_width">(c) = 800;
    Global<"screen_height">(c) = 600;
    s_calls.clear();
    Run(txs_Object_obj_screen_resolution_KeyPress_116);
    EXPECT_EQ(s_calls.front(), "window_set_size(800,600)");
}

TEST_F(ShellScreens, ContinueMenuYesAndNo)
{
    GameCtx c = Ctx();
    Run(txs_Object_obj_intro_Create_0);
    // Credits and continues both start at 2, so that the drop to 1 after a yes can be told from a
    // reset to 0.
    Global<"credits">(c) = 2;
    Global<"continue_times">(c) = 2;
    Global<"continue_game">(c) = true;
    Global<"lives">(c) = 0;
    Global<"score">(c) = 900;
    Run(txs_Object_obj_continue_Create_0);
    // The first active step clamps "nothing chosen" to "SIM"; a held direction moves once.
    Run(txs_Object_obj_continue_Step_0);
    EXPECT_EQ(G(Self<"cur_menu_item">(c)), 0);
    s_keysPressed = {39};
    Run(txs_Object_obj_continue_Step_0);
    Run(txs_Object_obj_continue_Step_0);
    EXPECT_EQ(G(Self<"cur_menu_item">(c)), 1);
    s_keysPressed = {37};
    Run(txs_Object_obj_continue_Step_0);  // still held: a new direction moves only after a release
    EXPECT_EQ(G(Self<"cur_menu_item">(c)), 1);
    s_keysPressed.clear();
    // A step without a direction key counts as the release; without it the next press of 37 would
    // be ignored like the one above.
    Run(txs_Object_obj_continue_Step_0);
    s_keysPressed = {37};
    Run(txs_Object_obj_continue_Step_0);
    EXPECT_EQ(G(Self<"cur_menu_item">(c)), 0);
    // Yes ("SIM"): five lives with skill 1, a credit and a continue less, score 0, the stage intro.
    s_keysPressed = {90};
    s_calls.clear();
    Run(txs_Object_obj_continue_Step_0);
    EXPECT_EQ(G(Global<"lives">(c)), 5);
    EXPECT_EQ(G(Global<"credits">(c)), 1);
    EXPECT_EQ(G(Global<"continue_times">(c)), 1);
    EXPECT_EQ(G(Global<"score">(c)), 0);
    EXPECT_EQ(G(Global<"continue_game">(c)), 0);
    EXPECT_TRUE(Called("room_goto(3)"));

    // No ("NAO") ends the game and resumes the audio.
    Global<"continue_game">(c) = true;
    // The choice is written directly instead of being moved there. Key 90 is still in the set, so
    // the next step confirms at once; unlike a direction, it needs no release first.
    Self<"cur_menu_item">(c) = 1;
    s_calls.clear();
    Run(txs_Object_obj_continue_Step_0);
    EXPECT_EQ(G(Global<"game_over">(c)), 1);
    EXPECT_EQ(G(Global<"continue_game">(c)), 0);
    EXPECT_TRUE(Called("audio_resume_all()"));
}

TEST_F(ShellScreens, ContinueCountdownEndsAtTheFirstValueAtOrBelowZero)
{
    GameCtx c = Ctx();
    Run(txs_Object_obj_intro_Create_0);
    Global<"continue_times">(c) = 1;
    Run(txs_Object_obj_continue_Create_0);
    // A 60 Hz clock: 9 down to 1, then the time-out frame shows 0.
    Global<"continue_game">(c) = true;
    // The clock counts in microseconds, and the integer division gives 16666. 540 such frames add
    // up to 8.99964 seconds, just short of nine, which is why the frame count below has a
    // tolerance of 2.
    FrameClock_SetDelta(1000000 / 60);
    int32_t frames = 0;
    // The time-out clears continue_game and so ends the loop; the limit of 1000 frames keeps a
    // count that never ends from hanging the test. As the log is cleared per frame, it holds the
    // time-out frame afterwards.
    while (Global<"continue_game">(c) && frames < 1000) {
        s_calls.clear();
        std::string r = ReportOf([&] { Run(txs_Object_obj_continue_Draw_64); });
        ASSERT_EQ(r, "");
        ++frames;
    }
    EXPECT_NEAR(frames, 9 * 60, 2);
    EXPECT_TRUE(Called("draw_text_transformed(320,180,0,8,8,0)"));
    EXPECT_EQ(G(Global<"game_over">(c)), 1);

    // A frame of 1.5 seconds from 0.5 left carries the count to -1: it still ends.
    Global<"continue_game">(c) = true;
    Global<"game_over">(c) = false;
    // 0.5 less 1.5 is -1, so the count jumps over 0. An end condition that waited for exactly 0
    // would miss it. game_over was set back to false first, so the check below speaks for this
    // frame.
    Self<"continue_counter">(c) = 0.5;
    FrameClock_SetDelta(1500000);
    Run(txs_Object_obj_continue_Draw_64);
    EXPECT_EQ(G(Global<"continue_game">(c)), 0);
    EXPECT_EQ(G(Global<"game_over">(c)), 1);

    // Paused, the screen is idle and the count stands.
    Global<"continue_game">(c) = true;
    Global<"pause">(c) = true;
    Self<"continue_counter">(c) = 5;
    // The clock still stands at 1.5 seconds per frame, so a count that ran on would show 3.5 here
    // and not 5.
    Run(txs_Object_obj_continue_Draw_64);
    EXPECT_EQ(G(Self<"continue_counter">(c)), 5);
}

TEST_F(ShellScreens, PauseTogglesAndIsRefusedAfterTheBoss)
{
    GameCtx c = Ctx();
    Run(txs_Object_obj_intro_Create_0);
    Run(txs_Object_obj_pause_Create_0);
    s_keysPressed = {80};
    s_calls.clear();
    // The key stays in the set, so each of these steps is a new press: the first pauses and the
    // second resumes. The log then has to hold one audio call for each, in that order.
    Run(txs_Object_obj_pause_Step_0);
    EXPECT_EQ(G(Global<"pause">(c)), 1);
    Run(txs_Object_obj_pause_Step_0);
    EXPECT_EQ(G(Global<"pause">(c)), 0);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"audio_pause_all()", "audio_resume_all()"}));
    Global<"boss_is_destroyed">(c) = true;
    Run(txs_Object_obj_pause_Step_0);
    EXPECT_EQ(G(Global<"pause">(c)), 0);
    // Unpausing is still allowed.
    Global<"pause">(c) = true;
    Run(txs_Object_obj_pause_Step_0);
    EXPECT_EQ(G(Global<"pause">(c)), 0);
}

TEST_F(ShellScreens, StageIntroRoutesByLivesContinuesAndLevel)
{
    GameCtx c = Ctx();
    Run(txs_Object_obj_intro_Create_0);
    // No create event is run for this screen, so the test gives the delay its start value itself.
    Self<"change_level_delay">(c) = 0;
    // With lives: "LEVEL 1" for 200 frames, then the stage room by name.
    for (int32_t frame = 1; frame <= 201; ++frame) {
        s_calls.clear();
        Run(txs_Object_obj_initialize_Draw_64);
        EXPECT_EQ(Called("draw_text_transformed(320,180,LEVEL 1,1.5,1.5,0)"), frame <= 200) << frame;
    }
    EXPECT_TRUE(Called("asset_get_index(room_level_1)"));
    EXPECT_EQ(G(Global<"initialized">(c)), 1);
    EXPECT_EQ(G(Global<"respawn">(c)), 1);
    // No lives: continue armed with continues left, else game over.
    Global<"lives">(c) = 0;
    Global<"continue_times">(c) = 1;
    Run(txs_Object_obj_initialize_Draw_64);
    EXPECT_EQ(G(Global<"continue_game">(c)), 1);
    Global<"continue_times">(c) = 0;
    Run(txs_Object_obj_initialize_Draw_64);
    EXPECT_EQ(G(Global<"game_over">(c)), 1);
    // After the last stage: the credits room at once.
    Global<"level">(c) = 8;
    s_calls.clear();
    Run(txs_Object_obj_initialize_Draw_64);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"room_goto(10)"}));
}

TEST_F(ShellScreens, EffectsFreezeWhilePausedAndEndByThemselves)
{
    GameCtx c = Ctx();
    Run(txs_Object_obj_intro_Create_0);
    Global<"view_speed">(c) = 0.5;
    Global<"y_camera_end">(c) = 360;
    struct Case {
        void (*create)(CInstance*, CInstance*);
        void (*step)(CInstance*, CInstance*);
        double dy;  // per running step
    };
    // The big explosion keeps its screen place (moves up with the view); the
    // small one and the smoke stay on the ground.
    const Case cases[] = {{txs_Object_obj_explosion_big_Create_0, txs_Object_obj_explosion_big_Step_0, -0.5},
                          {txs_Object_obj_explosion_small_Create_0, txs_Object_obj_explosion_small_Step_0, 0},
                          {txs_Object_obj_smoke_Create_0, txs_Object_obj_smoke_Step_0, 0}};
    for (const Case& k : cases) {
        inst->m_x = 100;
        inst->m_y = 100;
        // Set before the create event, as the value the effect has to come back to: a paused step
        // brings it to 0 and the next running step to 0.5 again.
        Self<"image_speed">(c) = 0.5;
        k.create(inst, nullptr);
        Global<"pause">(c) = true;
        k.step(inst, nullptr);
        EXPECT_EQ(G(Self<"image_speed">(c)), 0);
        EXPECT_EQ(inst->m_y, 100.0f);
        Global<"pause">(c) = false;
        k.step(inst, nullptr);
        EXPECT_EQ(G(Self<"image_speed">(c)), 0.5);
        // For the big explosion one running step takes y from 100 to 99.5; the other two stay at
        // 100.
        EXPECT_NEAR(inst->m_y, 100 + k.dy, 1e-6);
    }
    // Smoke goes once more than 32 pixels below the view.
    s_calls.clear();
    // The last case left the instance set up as smoke and the game running, so the step event is
    // enough. The view ends at 360, so 392 is exactly 32 below it and stays, while 392.5 goes.
    inst->m_y = 392;
    Run(txs_Object_obj_smoke_Step_0);
    EXPECT_TRUE(s_calls.empty());
    inst->m_y = 392.5f;
    Run(txs_Object_obj_smoke_Step_0);
    EXPECT_EQ(s_calls, (std::vector<std::string>{"instance_destroy()"}));

    // The flash runs on while paused and goes in its 20th step.
    Global<"pause">(c) = true;
    Run(txs_Object_obj_flash_screen_Create_0);
    // Clearing the log in each round makes an early removal fail as well as a late one.
    for (int32_t step = 1; step <= 20; ++step) {
        s_calls.clear();
        Run(txs_Object_obj_flash_screen_Step_0);
        EXPECT_EQ(Called("instance_destroy()"), step == 20) << step;
    }
}

TEST_F(ShellScreens, CreditsRollScrollsWaitsAndReturnsToTheStart)
{
    GameCtx c = Ctx();
    // The roll starts from the room's size: x is half of 640, and y is 360 plus 40, just below the
    // bottom edge.
    room->m_width = 640;
    room->m_height = 360;
    Run(txs_Object_obj_credits_Create_0);
    EXPECT_EQ(inst->m_x, 320.0f);
    EXPECT_EQ(inst->m_y, 400.0f);
    const std::string text = RValue_GetText(Self<"text">(c).Get().Raw());
    EXPECT_EQ(text.size(), 524u);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 50);
    // (360 + 40 + 200) / 0.5 steps to pass; that step counts the first of the
    // 300 steps of waiting.
    int32_t steps = 0;
    while (!Called("room_goto(0)") && steps < 5000) {
        Run(txs_Object_obj_credits_Step_0);
        ++steps;
    }
    // 600 pixels at 0.5 a step take 1200 steps. Step 1200 is also the first of the 300 waiting
    // steps, so 299 more follow, 1499 in all.
    EXPECT_EQ(steps, 1200 + 299);
    // The log was last cleared in SetUp, so this also shows that neither the create event nor the
    // scrolling made a recorded call.
    EXPECT_EQ(s_calls, (std::vector<std::string>{"instance_destroy()", "room_goto(0)"}));
}
