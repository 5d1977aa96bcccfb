// The "Code Error" dialog of a shown error, through a scripted dialog
// back-end: an exception nothing catches shows it with Abort alone and ends
// the game; an error the game may go on from offers Ignore as well, and the
// user's answer decides; "-noerrors", "-headless" and a connected debugger
// keep it away.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ServicesTestUtil.h"
#include "TestValues.h"
#include "core/Debug_Hooks.h"
#include "core/Error.h"
#include "core/Room_Switch.h"
#include "sys/window/SysDialogs.h"

using namespace services_test;

namespace Ck44Err {

std::vector<SysDialogRequest> g_ck44ErrShown;
bool g_ck44ErrAbort = true;  // the scripted user's button: Abort, else Ignore

bool Ck44ErrScriptedDialog(const SysDialogRequest& request, SysDialogAnswer* answer)
{
    g_ck44ErrShown.push_back(request);
    answer->ok = g_ck44ErrAbort;
    return true;
}

bool Ck44ErrDebuggerTakes(const char*) { return true; }

constexpr const char* kCk44ErrRule = "\r\n___________________________________________\r\n";

struct Ck44ErrDialog : ServicesTest {
    ErrorDisplaySettings displayWas = g_ErrorDisplay;

    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("show_error") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        SysDialog_SetBackend(Ck44ErrScriptedDialog);
        g_ck44ErrShown.clear();
        g_ck44ErrAbort = true;
        g_ErrorDisplay = ErrorDisplaySettings();
        Ck44ErrClearShownState();
    }
    void TearDown() override
    {
        SysDialog_SetBackend(nullptr);
        g_ErrorDebuggerHook = nullptr;
        g_ErrorDisplay = displayWas;
        Ck44ErrClearShownState();
        ServicesTest::TearDown();
    }
    static void Ck44ErrClearShownState()
    {
        g_ErrorAbortRequested = false;
        g_ErrorOccurred = false;
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
    }
    static bool Ck44ErrGameEnds() { return g_ErrorAbortRequested && g_RoomSwitchCode == ROOM_SWITCH_ABORT; }
};

TEST_F(Ck44ErrDialog, AnExceptionNothingCatchesShowsTheDialogWithAbortAloneAndEndsTheGame)
{
    RValue thrown;
    RValue_InitUndefined(&thrown);
    bool caught = false;
    try {
        RValue r = CallBuiltin("show_error", {testval::Str("Ck44Err: the game broke"), testval::Num(1)});
        RValue_Release(&r);
    } catch (const ZBTXSException& e) {
        caught = true;
        RValue_CopyConstruct(&thrown, &e.m_value);
    }
    ASSERT_TRUE(caught) << "show_error raised no exception";
    // What the catch point of an event does with an exception no try took.
    EXPECT_EQ(Exception_HandleUnhandled(&thrown), 1);
    RValue_Release(&thrown);

    ASSERT_EQ(g_ck44ErrShown.size(), 1u);
    const SysDialogRequest& shown = g_ck44ErrShown[0];
    EXPECT_EQ(shown.kind, SYS_DIALOG_ERROR);
    EXPECT_EQ(shown.caption, "Code Error");
    EXPECT_FALSE(shown.canIgnore);
    // The dialog's layout: the rule, then each line ended with CR LF.
    EXPECT_EQ(shown.prompt.rfind(kCk44ErrRule, 0), 0u) << shown.prompt;
    EXPECT_NE(shown.prompt.find("Ck44Err: the game broke\r\n"), std::string::npos) << shown.prompt;
    EXPECT_TRUE(Ck44ErrGameEnds());
    EXPECT_TRUE(g_ErrorOccurred);
}

TEST_F(Ck44ErrDialog, AnErrorTheGameMayGoOnFromOffersIgnoreAndTheAnswerDecides)
{
    const struct {
        const char* what;
        bool abortPressed;
        bool ends;
    } cases[] = {
        {"Abort", true, true},
        {"Ignore", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_ck44ErrShown.clear();
        Ck44ErrClearShownState();
        g_ck44ErrAbort = c.abortPressed;
        Error_ShowMessage("Ck44Err: an event failed\n\tat its third line", false);
        ASSERT_EQ(g_ck44ErrShown.size(), 1u);
        EXPECT_EQ(g_ck44ErrShown[0].caption, "Code Error");
        EXPECT_TRUE(g_ck44ErrShown[0].canIgnore);
        EXPECT_EQ(g_ck44ErrShown[0].prompt,
                  std::string(kCk44ErrRule) + "Ck44Err: an event failed\r\n       at its third line");
        EXPECT_EQ(Ck44ErrGameEnds(), c.ends);
        EXPECT_TRUE(g_ErrorOccurred);
    }
}

TEST_F(Ck44ErrDialog, NoErrorsHeadlessAndADebuggerKeepTheDialogAway)
{
    const struct {
        const char* what;
        bool showErrors, headless, debugger;
        bool ends;  // the error asks to go on: only the dialog could end the game
    } cases[] = {
        {"-noerrors", false, false, false, false},
        {"-headless", true, true, false, false},
        {"debugger", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g_ck44ErrShown.clear();
        Ck44ErrClearShownState();
        g_ErrorDisplay.showErrors = c.showErrors;
        g_ErrorDisplay.headless = c.headless;
        g_ErrorDebuggerHook = c.debugger ? Ck44ErrDebuggerTakes : nullptr;
        ConsoleSwap release(g_pReleaseConsole);
        Error_ShowMessage("Ck44Err: kept from the dialog", false);
        EXPECT_TRUE(g_ck44ErrShown.empty());
        EXPECT_EQ(Ck44ErrGameEnds(), c.ends);
        EXPECT_NE(release.console.All().find("ERROR!!! :: Ck44Err: kept from the dialog"), std::string::npos);
        // An error that asks to end the game ends it without a dialog too.
        Ck44ErrClearShownState();
        Error_ShowMessage("Ck44Err: kept from the dialog, ending", true);
        EXPECT_TRUE(g_ck44ErrShown.empty());
        EXPECT_TRUE(Ck44ErrGameEnds());
        g_ErrorDebuggerHook = nullptr;
    }
}

TEST_F(Ck44ErrDialog, WithoutADisplayTheDialogPrintsTheTextAndAborts)
{
    // The system dialogs, not the scripted ones, with no display to show on.
    SysDialog_SetBackend(nullptr);
    const char* driverWas = getenv("SDL_VIDEODRIVER");
    const std::string driverSaved = driverWas ? driverWas : "";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ConsoleSwap error(g_pErrorConsole);
    Error_ShowMessage("Ck44Err: nobody to ask", false);
    if (driverWas) setenv("SDL_VIDEODRIVER", driverSaved.c_str(), 1);
    else unsetenv("SDL_VIDEODRIVER");
    EXPECT_NE(error.console.All().find("Code Error: "), std::string::npos) << error.console.All();
    EXPECT_NE(error.console.All().find("Ck44Err: nobody to ask"), std::string::npos) << error.console.All();
    EXPECT_TRUE(Ck44ErrGameEnds());
}

}  // namespace Ck44Err
