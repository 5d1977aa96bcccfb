// Input as a game run by the runner sees it over rooms, loads and replays:
// a buffer recording made across a room change and an io_clear replays every
// check and random number; a command-line recording of typed text, taps,
// held keys and a virtual key's touch plays back frame for frame; virtual
// keys saved in another room come back with the load and follow a finger.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "input/IO_State.h"
#include "input/IO_VirtualKeys.h"
#include "platform/Window_State.h"
#include "runner/Run_State.h"
#include "sys/window/SysWindow.h"
#include "window/Window_Messages.h"

namespace {

using namespace runnerroom;
using testval::Num;
using testval::Str;

// The room and a copy of it, "room_second", so the game can change rooms.
struct Ck34InrecRooms : RunnerRoomGameTest {
    Ck34InrecRooms() { projectName = "Ck34Inrec"; }
    void AdjustGame(PackGame& g) override
    {
        PackRoom second = *g.rooms[0];
        second.name = "room_second";
        g.rooms.push_back(second);
        g.header.roomOrder = {0, 1};
    }
    void TearDown() override
    {
        RunnerRoomGameTest::TearDown();
        // The runner's end leaves the window record as it was: tests after
        // this one that map points without a window would map them through it.
        g_WindowState = WindowState{};
    }
    static double Real(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = KindOf(&r) == VALUE_UNDEFINED ? -999.0 : RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
    static uint32_t Window() { return SDL_GetWindowID(SysWindow_Handle()); }
    static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    static void Key(bool down, SDL_Scancode sc)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = Window();
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = sc;
        e.key.keysym.sym = SDL_GetKeyFromScancode(sc);
        Push(e);
    }
    static void Text(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = Window();
        std::snprintf(e.text.text, sizeof e.text.text, "%s", utf8);
        Push(e);
    }
    static void Button(bool down, int32_t x, int32_t y)
    {
        SDL_Event e{};
        e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        e.button.windowID = Window();
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.button.x = x, e.button.y = y;
        Push(e);
    }
    static void Motion(int32_t x, int32_t y)
    {
        SDL_Event m{};
        m.type = SDL_MOUSEMOTION;
        m.motion.windowID = Window();
        m.motion.x = x, m.motion.y = y;
        Push(m);
    }
    // A finger at window pixel (x, y); the window system moves the mouse with
    // the first finger, and pointer slot 0 follows the mouse.
    static void Finger(uint32_t type, float x, float y)
    {
        SDL_Event e{};
        e.type = type;
        e.tfinger.fingerId = 2;
        e.tfinger.x = x / kRoomW, e.tfinger.y = y / kRoomH;
        Push(e);
        Motion(static_cast<int32_t>(x), static_cast<int32_t>(y));
    }
    // Pressed, held and released of a key as three digits.
    static std::string Edges(const char* check, double code)
    {
        std::string out;
        for (const char* suffix : {"_pressed", "", "_released"})
            out += Real((std::string(check) + suffix).c_str(), {Num(code)}) != 0 ? '1' : '0';
        return out;
    }
    static std::string KeyEdges(int32_t key) { return Edges("keyboard_check", key); }
};

// One frame's input as the game reads it.
std::string Ck34InrecFrameLine(int32_t frame, bool withRandom)
{
    using R = Ck34InrecRooms;
    char line[256];
    std::snprintf(line, sizeof line, "f%d '%s' A%s B%s V%s M%s any %g last %d mouse %g,%g", frame,
                  IO_GetKeyboardString(), R::KeyEdges('A').c_str(), R::KeyEdges('B').c_str(), R::KeyEdges('V').c_str(),
                  R::Edges("mouse_check_button", 1).c_str(), R::Real("keyboard_check", {Num(1)}), IO_GetLastKey(),
                  R::Real("device_mouse_x", {Num(0)}), R::Real("device_mouse_y", {Num(0)}));
    std::string s = line;
    if (withRandom) s += " random " + std::to_string(R::Real("irandom", {Num(1000)}));
    return s;
}

// A buffer recording of device 0 and the keyboard, made while the game went
// to another room and cleared its input, plays back each frame's checks and
// the random numbers drawn after it started, then ends with the stored count.
TEST_F(Ck34InrecRooms, ABufferRecordingOverARoomChangeAndAnIoClearReplaysEachFrame)
{
    Step(2);
    constexpr int32_t kFrames = 14;
    auto play = [](bool live) {
        std::vector<std::string> lines;
        for (int32_t f = 0; f < kFrames; ++f) {
            if (live) {
                if (f == 1) Key(true, SDL_SCANCODE_A), Key(false, SDL_SCANCODE_A);  // within one frame
                if (f == 3) Key(true, SDL_SCANCODE_B);
                if (f == 4) Real("room_goto", {Num(1)});
                if (f == 6) Real("io_clear");
                if (f == 8) Key(false, SDL_SCANCODE_B);
                if (f == 9) Motion(33, 44), Button(true, 33, 44);
                if (f == 11) Button(false, 33, 44);
                ProcessMessages();
            }
            Step(1);
            lines.push_back(Ck34InrecFrameLine(f, true));
        }
        return lines;
    };
    EXPECT_EQ(Real("vtk_record_input_playback", {Num(7)}), -999.0);
    const std::vector<std::string> recorded = play(true);
    Real("vtk_save_input_playback", {Str("ck34inrec.rec")});
    // What the recording saw: the tap shows both edges and no hold; the room
    // change keeps B held; io_clear drops it until its key comes up.
    EXPECT_NE(recorded[1].find("A101"), std::string::npos) << recorded[1];
    EXPECT_NE(recorded[5].find("B010"), std::string::npos) << recorded[5];
    EXPECT_NE(recorded[6].find("B000"), std::string::npos) << recorded[6];
    EXPECT_NE(recorded[8].find("B001"), std::string::npos) << recorded[8];

    Real("room_goto", {Num(0)});
    Step(2);
    Real("vtk_input_playback", {Str("ck34inrec.rec")});
    EXPECT_EQ(play(false), recorded);
    EXPECT_NE(std::string(consoles.error.Text()).find("Found input playback of 14 frames"), std::string::npos);
    Step(1);
    EXPECT_NE(std::string(consoles.error.Text()).find("Ending playback"), std::string::npos) << consoles.error.Text();
}

// A run recorded with "-record" and run again with "-playback": the typed
// text with its multi-byte character, a tap within one frame, a held key and
// a finger on a virtual key read the same in every frame of the playback.
TEST_F(Ck34InrecRooms, ACommandLineRecordingPlaysBackTextTapsHoldsAndTouches)
{
    const std::string file = folder + "/ck34inrec.input";
    auto run = [this](const std::string& arguments, bool live) {
        if (started) Run_End();
        started = Run_Begin((folder + "/ostrel").c_str(),
                            "-game \"" + folder + "/data.win\" -noaudio -savedir \"" + folder + "/save\" " + arguments);
        EXPECT_TRUE(started) << consoles.error.Text();
        std::vector<std::string> lines;
        if (!started) return lines;
        Step(2);
        EXPECT_EQ(Real("virtual_key_add", {Num(10), Num(10), Num(40), Num(20), Num('V')}), 1.0);
        for (int32_t f = 0; f < 12; ++f) {
            if (live) {
                if (f == 1) Text("h\xC3\xA9\xE2\x82\xAC");
                if (f == 2) Key(true, SDL_SCANCODE_A), Key(false, SDL_SCANCODE_A);
                if (f == 3) Key(true, SDL_SCANCODE_B), Key(true, SDL_SCANCODE_BACKSPACE);
                if (f == 5) Key(false, SDL_SCANCODE_B), Key(false, SDL_SCANCODE_BACKSPACE);
                if (f == 6) Finger(SDL_FINGERDOWN, 20, 20);
                if (f == 8) Finger(SDL_FINGERUP, 20, 20);
                ProcessMessages();
            }
            Step(1);
            lines.push_back(Ck34InrecFrameLine(f, false));
        }
        return lines;
    };
    const std::vector<std::string> recorded = run("-record \"" + file + "\"", true);
    ASSERT_EQ(recorded.size(), 12u);
    EXPECT_NE(recorded[2].find("'h\xC3\xA9\xE2\x82\xAC' A101"), std::string::npos) << recorded[2];
    EXPECT_NE(recorded[4].find("'h\xC3\xA9' A000 B010"), std::string::npos) << recorded[4];
    EXPECT_NE(recorded[6].find("V100"), std::string::npos) << recorded[6];
    EXPECT_NE(recorded[7].find("V010"), std::string::npos) << recorded[7];
    EXPECT_NE(recorded[8].find("V001"), std::string::npos) << recorded[8];
    EXPECT_EQ(run("-playback \"" + file + "\"", false), recorded);
}

// Keys made in the second room and saved there come back, in use, with a
// load asked for from the first room, and respond to a finger; a finger
// resting on a key over a room change sees it released with the room, a key
// added under it pressed, and a move to another key releases one and presses
// the other.
TEST_F(Ck34InrecRooms, VirtualKeysOverRoomChangesLoadsAndAMovingFinger)
{
    Step(2);
    Real("room_goto", {Num(1)});
    Step(2);
    ASSERT_EQ(Real("virtual_key_add", {Num(10), Num(10), Num(40), Num(20), Num('S')}), 1.0);
    Real("game_save", {Str("ck34inrec.sav")});
    Step(1);
    Real("room_goto", {Num(0)});
    Step(2);
    EXPECT_EQ(IO_GetVirtualKey(0)->flags, 0);
    Real("game_load", {Str("ck34inrec.sav")});
    Step(2);
    EXPECT_EQ(g_RunState.roomIndex, 1);
    ASSERT_EQ(IO_GetVirtualKey(0)->flags, IO_VIRTUAL_KEY_IN_USE);
    EXPECT_EQ(IO_GetVirtualKey(0)->key, 'S');

    Finger(SDL_FINGERDOWN, 20, 20);
    ProcessMessages();
    Step(1);
    EXPECT_EQ(KeyEdges('S'), "100");
    Step(1);
    EXPECT_EQ(KeyEdges('S'), "010");
    Real("room_goto", {Num(0)});
    Step(1);  // the room ends at this frame's end
    EXPECT_EQ(KeyEdges('S'), "010");
    Step(1);
    EXPECT_EQ(KeyEdges('S'), "001");
    Real("virtual_key_add", {Num(10), Num(10), Num(40), Num(20), Num('T')});
    Real("virtual_key_add", {Num(100), Num(10), Num(40), Num(20), Num('U')});
    Step(1);
    EXPECT_EQ(KeyEdges('T'), "100");
    Finger(SDL_FINGERMOTION, 110, 20);
    ProcessMessages();
    Step(1);
    EXPECT_EQ(KeyEdges('T'), "001");
    EXPECT_EQ(KeyEdges('U'), "100");
    Finger(SDL_FINGERUP, 110, 20);
    ProcessMessages();
    Step(1);
    EXPECT_EQ(KeyEdges('U'), "001");
}

}  // namespace
