// The interaction built-ins and the device-mouse and virtual-key bodies, as
// game code calls them through the built-in table.
#include <cmath>
#include <string>
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "input/Function_Input.h"
#include "input/IO_Events.h"
#include "input/IO_Mapping.h"
#include "platform/LoadSave.h"
#include "services/Function_OS.h"
#include "sys/window/SysDialogs.h"

namespace {

using testval::Num;
using testval::Str;

// Checks the interaction built-ins by calling them by name through the built-in table and
// comparing what they return with the input state. A test either writes the current frame's flags
// directly through IO_Frame(), which the next call reads at once, or pushes SDL events and runs
// Step(), which turns queued events into frame state. Call does the table lookup and the argument
// handling, and Real narrows its result to a number. The dialog tests add a scripted backend, so
// no real window has to be answered.
struct Interaction : InputWindow {
    void SetUp() override
    {
        InputWindow::SetUp();
        EnterInputBuiltins();
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
    }
    // Undoes SetUp in reverse: the built-in table goes before the window layer that the base
    // fixture owns.
    void TearDown() override
    {
        g_ErrorSuppress = false;
        Function_Free();
        InputWindow::TearDown();
    }
    // The arguments are taken by value and released here after the call, so a test can pass fresh
    // strings without keeping them. The result belongs to the caller, which must release it when
    // it holds a string.
    static RValue Call(const char* name, std::vector<RValue> args = {})
    {
        const int32_t index = Function_FindBuiltin(name);
        // An unknown name fails the test but doesn't stop it; the call below is then skipped and
        // the result stays undefined.
        EXPECT_GE(index, 0) << name;
        std::vector<RValue*> ptrs;
        // The pointers refer to the elements of args, so args must not grow or shrink between here
        // and the call.
        for (RValue& a : args) ptrs.push_back(&a);
        RValue result{};
        result.kind = VALUE_UNDEFINED;
        if (index >= 0) Builtin_Call(nullptr, nullptr, result, static_cast<int32_t>(args.size()), index, ptrs.data());
        for (RValue& a : args) RValue_Release(&a);
        return result;
    }
    // Reads only the number and drops the rest of the result, so use it for built-ins that return
    // a number; a string result would never be released.
    static double Real(const char* name, std::vector<RValue> args = {}) { return Call(name, std::move(args)).val; }
};

TEST_F(Interaction, KeyboardCheckTable)
{
    struct Case {
        const char* fn;
        int32_t key;
        double expect;
    };
    // Nothing at all held.
    for (const Case& c : {Case{"keyboard_check", 0, 1}, Case{"keyboard_check", 1, 0}, Case{"keyboard_check", 'A', 0}})
        EXPECT_EQ(Real(c.fn, {Num(c.key)}), c.expect) << c.fn << " " << c.key;
    // Only key 5 held: codes 0-7 count here.
    IO_Frame().keyHeld[5] = 1;
    EXPECT_EQ(Real("keyboard_check", {Num(0)}), 0);
    EXPECT_EQ(Real("keyboard_check", {Num(1)}), 1);
    IO_Frame().keyHeld[5] = 0;

    // Each key sits in a different one of the three states, so a check that reads the wrong array
    // shows up.
    IO_Frame().keyHeld['A'] = 1;
    IO_Frame().keyPressed['B'] = 1;
    IO_Frame().keyReleased['C'] = 1;
    // Code 1 asks for any key and code 0 for none, each within its own state: pressed 0 gives 0
    // because 'B' is pressed. Codes with no key behind them (-5, 256, 300) give 0.
    const Case cases[] = {
        {"keyboard_check", 'A', 1},           {"keyboard_check", 'B', 0},
        {"keyboard_check", 300, 0},           {"keyboard_check", -5, 0},
        {"keyboard_check_pressed", 'B', 1},   {"keyboard_check_pressed", 1, 1},
        {"keyboard_check_pressed", 0, 0},     {"keyboard_check_pressed", 'A', 0},
        {"keyboard_check_released", 'C', 1},  {"keyboard_check_released", 'A', 0},
        {"keyboard_check_released", 1, 1},    {"keyboard_check_released", 256, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Real(c.fn, {Num(c.key)}), c.expect) << c.fn << " " << c.key;
    EXPECT_TRUE(IO_KeyboardCheck('A'));
}

TEST_F(Interaction, MouseCheckTable)
{
    IO_Frame().mouseHeld[4] = 1;  // X2 of device 0
    // The flags of all devices share one array, at device * IO_BUTTON_COUNT + button - 1.
    IO_Frame().mousePressed[2 * IO_BUTTON_COUNT + 0] = 1;  // device 2, button 1
    struct Case {
        const char* fn;
        std::vector<double> args;
        double expect;
    };
    // Button -1 means any and 0 means none, counted per device. Button 5 is index 4, so it is held
    // on device 0. The press on device 2 doesn't count for device 0, whose pressed check of 0
    // gives 1. Device 10 and button 6 give 0.
    const Case cases[] = {
        {"mouse_check_button", {-1}, 1},
        {"mouse_check_button", {0}, 0},
        {"mouse_check_button", {5}, 1},
        {"mouse_check_button", {1}, 0},
        {"mouse_check_button", {6}, 0},
        {"mouse_check_button_pressed", {0}, 1},
        {"device_mouse_check_button_pressed", {2, 1}, 1},
        {"device_mouse_check_button_pressed", {2, -1}, 1},
        {"device_mouse_check_button", {2, 0}, 1},
        {"device_mouse_check_button_released", {10, -1}, 0},
        {"Zabro_MouseCheckButton", {0, 5}, 1},
    };
    for (const Case& c : cases) {
        std::vector<RValue> args;
        for (double a : c.args) args.push_back(Num(a));
        EXPECT_EQ(Real(c.fn, args), c.expect) << c.fn;
    }

    // mouse_clear(-1) releases every button until a new press.
    Push(Button(true, SDL_BUTTON_LEFT, 1, 1));
    Step();
    ASSERT_EQ(Real("mouse_check_button", {Num(1)}), 1);
    Call("mouse_clear", {Num(-1)});
    EXPECT_EQ(Real("mouse_check_button", {Num(-1)}), 0);
    // No button-up event was pushed, so this step shows that a button still down doesn't come back
    // as held.
    Step();
    EXPECT_EQ(Real("mouse_check_button", {Num(-1)}), 0);
}

TEST_F(Interaction, KeyMapDirectChecksAndSynthesis)
{
    Call("keyboard_set_map", {Num('A'), Num('B')});
    EXPECT_EQ(Real("keyboard_get_map", {Num('A')}), 'B');
    // Without a map each key stands for itself, so 'A' gives 'A' again.
    Call("keyboard_unset_map");
    EXPECT_EQ(Real("keyboard_get_map", {Num('A')}), 'A');

    // A synthesised key travels through the event queue like a real one.
    Call("keyboard_key_press", {Num('G')});
    Step();
    EXPECT_EQ(Real("keyboard_check_pressed", {Num('G')}), 1);
    EXPECT_EQ(Real("keyboard_check_direct", {Num('G')}), 1);
    EXPECT_EQ(Real("keyboard_check_direct", {Num(1)}), 1);
    Call("keyboard_key_release", {Num('G')});
    Step();
    EXPECT_EQ(Real("keyboard_check_released", {Num('G')}), 1);
    EXPECT_EQ(Real("keyboard_check_direct", {Num('G')}), 0);

    // keyboard_clear and io_clear pump the queue, then clear.
    Call("keyboard_key_press", {Num('H')});
    // The press of 'H' is still queued here. If the clear didn't take it off the queue first, the
    // next Step would deliver it and the key would be held after all.
    Call("keyboard_clear", {Num('H')});
    Step();
    EXPECT_EQ(Real("keyboard_check", {Num('H')}), 0);
    Call("keyboard_key_press", {Num('J')});
    Call("io_clear");
    Step();
    // Code 1 covers any key, so neither 'H' nor 'J' may be left over.
    EXPECT_EQ(Real("keyboard_check", {Num(1)}), 0);

    const bool numLock = Real("keyboard_get_numlock") != 0;
    // Switches to the opposite of the state found, so the check works whichever way Num Lock was
    // at the start.
    Call("keyboard_set_numlock", {Num(numLock ? 0 : 1)});
    EXPECT_EQ(Real("keyboard_get_numlock") != 0, !numLock);
}

TEST_F(Interaction, DeviceMousePositions)
{
    IO_Frame().deviceX[3] = 17;
    IO_Frame().deviceY[3] = 29;
    EXPECT_EQ(Real("device_mouse_x", {Num(3)}), 17);
    EXPECT_EQ(Real("Zabro_MouseY", {Num(3)}), 29);
}

// The scripted dialog: records what was asked and answers with g_reply.
std::vector<SysDialogRequest> g_asked;
// Copied into every answer and kept until a test changes it, so a text set once also goes with
// later replies.
SysDialogAnswer g_reply;
bool ScriptedDialog(const SysDialogRequest& request, SysDialogAnswer* answer)
{
    g_asked.push_back(request);
    *answer = g_reply;
    return true;
}

struct InteractionDialogs : Interaction {
    void SetUp() override
    {
        Interaction::SetUp();
        SysDialog_SetBackend(ScriptedDialog);
        // The request list and the reply are globals shared by the tests, so each one starts with
        // them empty.
        g_asked.clear();
        g_reply = SysDialogAnswer();
    }
    void TearDown() override
    {
        SysDialog_SetBackend(nullptr);
        Interaction::TearDown();
    }
    // Each dialog clears the held keys, so a test calls this again before the next one. A failed
    // ASSERT leaves only this helper, not the test that called it.
    void HoldA()
    {
        Push(Key(true, SDL_SCANCODE_A));
        Step();
        ASSERT_EQ(Real("keyboard_check", {Num('A')}), 1);
    }
};

TEST_F(InteractionDialogs, ModalDialogsAnswerAndClearTheFrameState)
{
    HoldA();
    Call("show_message", {Str("hi")});
    EXPECT_EQ(Real("keyboard_check", {Num('A')}), 0);  // cleared after the dialog

    g_reply.ok = true;
    HoldA();
    EXPECT_EQ(Real("show_question", {Str("Sure?")}), 1);
    EXPECT_EQ(Real("keyboard_check", {Num('A')}), 0);
    // One request after two dialogs: show_message didn't go through the scripted backend, only the
    // question did.
    ASSERT_EQ(g_asked.size(), 1u);
    EXPECT_EQ(g_asked[0].kind, SYS_DIALOG_QUESTION);
    EXPECT_EQ(g_asked[0].prompt, "Sure?");

    g_reply.text = "42.5";
    // The typed text is read as a real number and not rounded: "42.5" gives 42.5. The default 7
    // reaches the dialog as the text "7".
    EXPECT_EQ(Real("get_integer", {Str("How many?"), Num(7)}), 42.5);
    EXPECT_EQ(g_asked.back().kind, SYS_DIALOG_INPUT);
    EXPECT_EQ(g_asked.back().defaultText, "7");
    RValue entered = Call("get_string", {Str("Name?"), Str("Ann")});
    EXPECT_STREQ(RValue_GetText(&entered), "42.5");
    RValue_Release(&entered);

    // The reply still carries "42.5", so these checks show that a cancelled dialog ignores its
    // text: get_integer gives undefined, get_string an empty string and show_question 0.
    g_reply.ok = false;  // cancelled
    EXPECT_EQ(Call("get_integer", {Str("How many?"), Num(7)}).kind & KIND_MASK, VALUE_UNDEFINED);
    RValue cancelled = Call("get_string", {Str("Name?"), Str("Ann")});
    EXPECT_STREQ(RValue_GetText(&cancelled), "");
    RValue_Release(&cancelled);
    EXPECT_EQ(Real("show_question", {Str("Sure?")}), 0);

    Call("show_info");
    EXPECT_NE(std::string(consoles.error.Text()).find("show_info(str) not supported\n"), std::string::npos);
}

TEST_F(InteractionDialogs, FileDialogsOpenTheChosenNameToTheGame)
{
    // The allow lists are global, so names left from elsewhere could make the checks below pass or
    // fail wrongly.
    LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
    LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
    g_reply.ok = true;
    g_reply.text = "/elsewhere/level.txt";
    RValue chosen = Call("get_open_filename", {Str("Text|*.txt"), Str("level.txt")});
    EXPECT_STREQ(RValue_GetText(&chosen), "/elsewhere/level.txt");
    RValue_Release(&chosen);
    EXPECT_EQ(g_asked.back().kind, SYS_DIALOG_OPEN_FILE);
    EXPECT_TRUE(LoadSave_MatchAllowedList(&g_LoadSaveReadAllowList, "/elsewhere/level.txt"));
    // A name chosen for opening may be read but not written.
    EXPECT_FALSE(LoadSave_MatchAllowedList(&g_LoadSaveWriteAllowList, "/elsewhere/level.txt"));

    g_reply.text = "/elsewhere/out.sav";
    // The arguments are filter, name, folder and caption; the last two must arrive in the
    // request's own fields.
    RValue saved = Call("get_save_filename_ext", {Str(""), Str("out.sav"), Str("/elsewhere"), Str("Save as")});
    RValue_Release(&saved);
    EXPECT_EQ(g_asked.back().kind, SYS_DIALOG_SAVE_FILE);
    EXPECT_EQ(g_asked.back().caption, "Save as");
    EXPECT_EQ(g_asked.back().folder, "/elsewhere");
    EXPECT_TRUE(LoadSave_MatchAllowedList(&g_LoadSaveWriteAllowList, "/elsewhere/out.sav"));

    // The chosen name is let through as that one name (any case), nothing beside or below it.
    EXPECT_TRUE(LoadSave_MatchAllowedList(&g_LoadSaveReadAllowList, "/elsewhere/LEVEL.txt"));
    EXPECT_FALSE(LoadSave_MatchAllowedList(&g_LoadSaveReadAllowList, "/elsewhere/secret"));
    EXPECT_FALSE(LoadSave_MatchAllowedList(&g_LoadSaveReadAllowList, "/elsewhere/level.txt/x"));
    // A star in a chosen name must not act as a wildcard that opens the whole folder.
    g_reply.text = "/elsewhere/*";
    RValue star = Call("get_open_filename", {Str(""), Str("")});
    RValue_Release(&star);
    EXPECT_FALSE(LoadSave_MatchAllowedList(&g_LoadSaveReadAllowList, "/elsewhere/secret"));

    g_reply.ok = false;
    RValue none = Call("get_open_filename", {Str(""), Str("")});
    EXPECT_STREQ(RValue_GetText(&none), "");
    RValue_Release(&none);
    LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
    LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
}

TEST_F(Interaction, HighScoreRowsUseTheTable)
{
    Call("highscore_clear");
    Call("highscore_add", {Str("Ann"), Num(500)});
    Call("highscore_add", {Str("Bob"), Num(900)});
    // Rows count from 1 with the highest score first, so Bob's 900, added second, is row 1 and
    // Ann's 500 moves to row 2. Rows 0 and 11 are outside the table and give 0 or an empty name.
    EXPECT_EQ(Real("highscore_value", {Num(1)}), 900);
    EXPECT_EQ(Real("highscore_value", {Num(2)}), 500);
    RValue name = Call("highscore_name", {Num(2)});
    EXPECT_STREQ(RValue_GetText(&name), "Ann");
    RValue_Release(&name);
    RValue outside = Call("highscore_name", {Num(11)});
    EXPECT_STREQ(RValue_GetText(&outside), "");
    RValue_Release(&outside);
    EXPECT_EQ(Real("highscore_value", {Num(0)}), 0);
    // Drawn through the text module (its pixels are checked with the fonts); without a device it draws nothing.
    Call("draw_highscore", {Num(0), Num(0), Num(200), Num(95)});
    EXPECT_EQ(std::string(consoles.error.Text()), "");
    Call("highscore_clear");
}

TEST_F(Interaction, RawAndGuiMousePositions)
{
    const GUISettings saved = g_IO.gui;
    IO_Frame().deviceX[3] = 17;
    IO_Frame().deviceY[3] = 29;
    EXPECT_EQ(Real("device_mouse_raw_x", {Num(3)}), 17);
    EXPECT_EQ(Real("Zabro_MouseYRaw", {Num(3)}), 29);
    // An unknown device gives 0 for the raw position but undefined for the GUI position.
    EXPECT_EQ(Real("device_mouse_raw_x", {Num(10)}), 0);
    EXPECT_EQ(Call("device_mouse_x_to_gui", {Num(10)}).kind & KIND_MASK, VALUE_UNDEFINED);
    // Without a window shown the GUI position is the window position, and the
    // virtual keys are touched through the same matrix.
    EXPECT_EQ(Real("device_mouse_x_to_gui", {Num(3)}), 17);
    EXPECT_EQ(Real("device_mouse_y_to_gui", {Num(3)}), 29);
    float m[16];
    IO_GetGUIInverse(m);
    // The point is multiplied as a row vector, with the translation in m[12] and m[13]. Under an
    // identity matrix x is 17 * 1 + 29 * 0 + 0 = 17.
    EXPECT_FLOAT_EQ(17 * m[0] + 29 * m[4] + m[12], 17);
    EXPECT_FLOAT_EQ(17 * m[1] + 29 * m[5] + m[13], 29);
    IO_Frame().deviceX[3] = IO_Frame().deviceY[3] = 0;
    g_IO.gui = saved;
}

}  // namespace
