// The input step against the state rules: random sequences of the writers
// the window procedure calls (keys, repeats, characters, buttons, wheel,
// clears and focus changes) checked after every step against a small model
// of the raw and frame copies; and key maps and focus changes fed as the
// window delivers them, read through the built-ins.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "input/IO_Main.h"
#include "input/IO_State.h"

namespace {

// The raw and frame copies as the rules give them (device 0, key codes
// without a map, no Shift).
struct StepModel {
    struct Copy {
        uint8_t held[256]{}, pressed[256]{}, released[256]{};
        int lastKey = 0, curKey = 0, lastChar = 0;
        std::vector<uint32_t> str;
        uint8_t mh[5]{}, mp[5]{}, mr[5]{};
        int curB = 0, lastB = 0;
        uint8_t wu = 0, wd = 0;
    } raw, frame;
    int prevCur = 0;
    void KeyDown(int k, bool repeat)
    {
        if (raw.curKey != k) prevCur = raw.curKey;  // the current key repeating keeps the one before
        raw.curKey = raw.lastKey = k;
        if (!raw.held[k] && !repeat) raw.pressed[k] = 1;
        raw.held[k] = 1;
    }
    void KeyUp(int k)
    {
        if (raw.curKey == k) {
            const int p = prevCur;
            if (raw.held[p]) raw.curKey = p == k ? 0 : p;
            else raw.curKey = 0;
        }
        raw.held[k] = 0;
        raw.released[k] = 1;
    }
    void Char(uint32_t c)
    {
        raw.lastChar = static_cast<int>(c);
        auto& s = raw.str;
        if (c == 8) {
            if (!s.empty()) s.pop_back();
        } else if (c >= 32) {
            // A full string starts again from its last character when one is stored.
            if (s.size() >= 1023) s.erase(s.begin(), s.end() - 1);
            s.push_back(c);
        }
    }
    void MouseDown(int b)
    {
        raw.lastB = raw.curB = b;
        if (!raw.mh[b - 1]) raw.mp[b - 1] = 1;
        raw.mh[b - 1] = 1;
    }
    void MouseUp(int b)
    {
        raw.curB = 0;
        raw.mh[b - 1] = 0;
        raw.mp[b - 1] = 0;
        raw.mr[b - 1] = 1;
    }
    void ClearKeys()
    {
        for (Copy* c : {&raw, &frame}) {
            c->lastKey = c->curKey = c->lastChar = 0;
            std::memset(c->held, 0, 256);
            std::memset(c->pressed, 0, 256);
            std::memset(c->released, 0, 256);
        }
        prevCur = 0;
    }
    void ClearMouse()
    {
        for (Copy* c : {&raw, &frame}) {
            c->curB = c->lastB = 0;
            std::memset(c->mh, 0, 5);
            std::memset(c->mp, 0, 5);
            std::memset(c->mr, 0, 5);
            c->wu = c->wd = 0;
        }
    }
    void Clear()
    {
        raw.str.clear();
        frame.str.clear();
        ClearKeys();
        ClearMouse();
    }
    void Step()
    {
        std::memset(frame.pressed, 0, 256);
        std::memset(frame.released, 0, 256);
        std::memset(frame.mp, 0, 5);
        std::memset(frame.mr, 0, 5);
        frame.wu = frame.wd = 0;
        frame.lastChar = raw.lastChar;
        frame.str = raw.str;
        frame.lastKey = raw.lastKey;
        frame.curKey = raw.curKey;
        for (int k = 0; k < 256; ++k) {
            frame.held[k] = raw.held[k];
            if (raw.pressed[k]) frame.pressed[k] = 1;
            if (raw.released[k]) frame.released[k] = 1;
        }
        frame.curB = raw.curB;
        frame.lastB = raw.lastB;
        for (int b = 0; b < 5; ++b) {
            frame.mh[b] = raw.mh[b];
            if (raw.mp[b]) frame.mp[b] = 1;
            if (raw.mr[b]) frame.mr[b] = 1;
        }
        frame.wu = raw.wu;
        frame.wd = raw.wd;
        std::memset(raw.pressed, 0, 256);
        std::memset(raw.released, 0, 256);
        std::memset(raw.mp, 0, 5);
        std::memset(raw.mr, 0, 5);
        raw.wu = raw.wd = 0;
    }
};

// What of the frame state differs from the model's frame copy ("" for nothing).
std::string StepModel_Diff(const StepModel& m)
{
    const IOFrameState& f = IO_Frame();
    std::string d;
    for (int k = 0; k < 256; ++k) {
        if (k == 0xA0 || k == 0xA1) continue;
        if (f.keyHeld[k] != m.frame.held[k]) d += " held" + std::to_string(k);
        if (f.keyPressed[k] != m.frame.pressed[k]) d += " pressed" + std::to_string(k);
        if (f.keyReleased[k] != m.frame.released[k]) d += " released" + std::to_string(k);
    }
    if (f.currentKey != m.frame.curKey) d += " curKey " + std::to_string(f.currentKey) + "/" + std::to_string(m.frame.curKey);
    if (f.lastKey != m.frame.lastKey) d += " lastKey";
    if (f.lastChar != m.frame.lastChar) d += " lastChar";
    std::vector<uint32_t> s;
    for (int i = 0; i < IO_KEYBOARD_STRING_MAX && f.keyboardString[i]; ++i) s.push_back(f.keyboardString[i]);
    if (s != m.frame.str) d += " string " + std::to_string(s.size()) + "/" + std::to_string(m.frame.str.size());
    for (int b = 0; b < 5; ++b) {
        if (f.mouseHeld[b] != m.frame.mh[b]) d += " mh" + std::to_string(b);
        if (f.mousePressed[b] != m.frame.mp[b]) d += " mp" + std::to_string(b);
        if (f.mouseReleased[b] != m.frame.mr[b]) d += " mr" + std::to_string(b);
    }
    if (f.currentButton[0] != m.frame.curB) d += " curB";
    if (f.lastButton[0] != m.frame.lastB) d += " lastB";
    if (f.wheelUp[0] != m.frame.wu || f.wheelDown[0] != m.frame.wd) d += " wheel";
    return d;
}

struct Check28Rec_StepModel : InputWindow {};

// Keys down, repeated and up, typed text (long runs past the cap, Backspace,
// Enter, multi-byte codes), buttons 1-5, the wheel, io_clear and focus
// changes in any order, several between two steps.
TEST_F(Check28Rec_StepModel, WriterSequencesFollowTheStateRules)
{
    std::mt19937 rng(1234);
    int diffs = 0;
    for (int run = 0; run < 200 && diffs < 10; ++run) {
        Input_ResetAll();
        StepModel m;
        std::vector<std::string> log;
        for (int op = 0; op < 400 && diffs < 10; ++op) {
            const int r = static_cast<int>(rng() % 100);
            const int key = std::vector<int>{65, 66, 67, 13, 8}[rng() % 5];
            const int b = 1 + static_cast<int>(rng() % 5);
            if (r < 20) { IO_OnKeyDown(key, 0, false); m.KeyDown(key, false); log.push_back("down" + std::to_string(key)); }
            else if (r < 25) { IO_OnKeyDown(key, 0, true); m.KeyDown(key, true); log.push_back("rep" + std::to_string(key)); }
            else if (r < 40) { IO_OnKeyUp(key, 0); m.KeyUp(key); log.push_back("up" + std::to_string(key)); }
            else if (r < 50) {
                const uint32_t c = std::vector<uint32_t>{'a', 8, 13, 0xE9, 0x1F600}[rng() % 5];
                const int n = rng() % 3 == 0 ? 600 : 1;
                for (int i = 0; i < n; ++i) { IO_OnChar(c); m.Char(c); }
                log.push_back("char" + std::to_string(c) + "x" + std::to_string(n));
            }
            else if (r < 58) { IO_OnMouseDown(b, 1, 1); m.MouseDown(b); log.push_back("mdown" + std::to_string(b)); }
            else if (r < 66) { IO_OnMouseUp(b, 1, 1); m.MouseUp(b); log.push_back("mup" + std::to_string(b)); }
            else if (r < 68) { IO_OnWheelUp(); m.raw.wu = 1; log.push_back("wu"); }
            else if (r < 70) { IO_OnWheelDown(); m.raw.wd = 1; log.push_back("wd"); }
            else if (r < 71) { IO_Clear(); m.Clear(); log.push_back("clear"); }
            else if (r < 72) { IO_ClearKeys(); IO_ClearMouseDevice(0); m.ClearKeys(); m.ClearMouse(); log.push_back("focus"); }
            else {
                IO_StartStep();
                m.Step();
                log.push_back("step");
                const std::string d = StepModel_Diff(m);
                if (!d.empty()) {
                    ++diffs;
                    std::string tail;
                    for (size_t i = log.size() > 14 ? log.size() - 14 : 0; i < log.size(); ++i) tail += log[i] + " ";
                    ADD_FAILURE() << "run " << run << " op " << op << ":" << d << "\n  after: " << tail;
                    break;
                }
            }
        }
    }
}

using testval::Num;

struct Check28Rec_Keys : InputBuiltinsWindow {
    static double Check(const char* name, int32_t key)
    {
        RValue r = CallBuiltin(name, {Num(key)});
        const double v = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : -1.0;
        RValue_Release(&r);
        return v;
    }
    static void Run(const char* name, std::vector<RValue> args = {})
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // The codes 2-255 that a check reports this frame, as "65 66".
    static std::string Codes(const char* check)
    {
        std::string out;
        for (int32_t k = 2; k < IO_KEY_COUNT; ++k)
            if (Check(check, k) == 1.0) out += (out.empty() ? "" : " ") + std::to_string(k);
        return out;
    }
};

// A map that goes round (A to B, B to C, C to A) sends each key one step, not
// along the chain; a key goes up as the code it went down as, even after
// the map is undone, and a key mapped past 255 is not seen at all.
TEST_F(Check28Rec_Keys, ACyclicMapSendsEachKeyOneStep)
{
    Run("keyboard_set_map", {Num('A'), Num('B')});
    Run("keyboard_set_map", {Num('B'), Num('C')});
    Run("keyboard_set_map", {Num('C'), Num('A')});
    EXPECT_EQ(Check("keyboard_get_map", 'A'), 'B');
    EXPECT_EQ(Check("keyboard_get_map", 'C'), 'A');
    EXPECT_EQ(Check("keyboard_get_map", 300), 300);

    Push(Key(true, SDL_SCANCODE_A));
    Step();
    EXPECT_EQ(Codes("keyboard_check"), "66");
    EXPECT_EQ(IO_GetLastKey(), 'B');
    Push(Key(true, SDL_SCANCODE_C));
    Step();
    EXPECT_EQ(Codes("keyboard_check"), "65 66");
    EXPECT_EQ(Codes("keyboard_check_pressed"), "65");

    Run("keyboard_unset_map");
    Push(Key(false, SDL_SCANCODE_A));
    Push(Key(false, SDL_SCANCODE_C));
    Step();
    EXPECT_EQ(Codes("keyboard_check"), "");
    EXPECT_EQ(Codes("keyboard_check_released"), "65 66");

    Run("keyboard_set_map", {Num('A'), Num(300)});
    Push(Key(true, SDL_SCANCODE_A));
    Step();
    EXPECT_EQ(Check("keyboard_check", 1), 0.0);
    EXPECT_EQ(Check("keyboard_check", 0), 1.0);
}

// Keys and a button held when the focus goes are no longer held, and give no
// release; a key's repeat after the focus is back holds it again without a
// press, and its real up releases it once.
TEST_F(Check28Rec_Keys, KeysHeldWhenTheFocusGoesComeBackWithoutAPress)
{
    Push(Key(true, SDL_SCANCODE_A));
    Push(Key(true, SDL_SCANCODE_LSHIFT));
    Push(Button(true, SDL_BUTTON_LEFT, 10, 10));
    Step();
    EXPECT_EQ(Codes("keyboard_check"), "16 65 160");
    Push(Focus(false));
    Step();
    EXPECT_EQ(Codes("keyboard_check"), "");
    EXPECT_EQ(Codes("keyboard_check_released"), "");
    EXPECT_EQ(Check("mouse_check_button", 1), 0.0);
    EXPECT_EQ(Check("mouse_check_button_released", 1), 0.0);
    EXPECT_EQ(IO_GetKeyboardKey(), 0);

    Push(Focus(true));
    Push(Key(true, SDL_SCANCODE_A, true));
    Push(Key(true, SDL_SCANCODE_LSHIFT, true));
    Step();
    EXPECT_EQ(Codes("keyboard_check"), "16 65 160");
    EXPECT_EQ(Codes("keyboard_check_pressed"), "");
    Push(Key(false, SDL_SCANCODE_A));
    Push(Key(false, SDL_SCANCODE_LSHIFT));
    Push(Button(false, SDL_BUTTON_LEFT, 10, 10));
    Step();
    EXPECT_EQ(Codes("keyboard_check_released"), "16 65 160");
    EXPECT_EQ(Check("mouse_check_button_released", 1), 1.0);
    Step();
    EXPECT_EQ(Codes("keyboard_check_released"), "");
}

}  // namespace
