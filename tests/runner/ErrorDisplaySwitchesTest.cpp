// What decides whether a shown error reaches the error dialog and whether it
// ends the game: "-headless" keeps every error out of the dialog, and the
// options chunk's abort-on-errors bit makes every shown error end the game,
// also one a connected debugger takes in place of the dialog.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "Pack_Game.h"
#include "PackedGameFile.h"
#include "core/Code_Link.h"
#include "core/Debug_Hooks.h"
#include "core/Error.h"
#include "core/GC.h"
#include "core/Room_Switch.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"

namespace {

void Check25DataErrorsNoCode(CompiledCodeLink*) {}

// A debugger link that takes every error in place of the dialog.
bool Check25DataDebuggerTakes(const char*) { return true; }

constexpr const char* kCheck25DataError = "Check25Data: a reported error";

struct Check25Data_ErrorDisplay : testing::Test {
    std::string root;
    GCSettings gcWas = g_GCSettings;
    bool automaticWas = GC_IsAutomatic();
    ErrorDisplaySettings displayWas = g_ErrorDisplay;

    void SetUp() override
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_errdisplay_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = std::filesystem::canonical(pattern).string();
        std::filesystem::create_directories(root + "/game");
        Run_SetCompiledLinkSource(Check25DataErrorsNoCode);
        GLDriver_Pin();
    }
    void TearDown() override
    {
        Run_SetCompiledLinkSource(nullptr);
        g_ErrorDebuggerHook = nullptr;
        g_ErrorAbortRequested = false;
        g_RoomSwitchCode = ROOM_SWITCH_NONE;
        // A headless start leaves the collector and the display as -headless
        // set them: the tests after this one run without it.
        g_GCSettings = gcWas;
        GC_SetAutomatic(automaticWas);
        g_ErrorDisplay = displayWas;
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    struct Seen {
        bool started = false;
        bool dialog = false;   // the error reached the dialog (the error console's copy)
        bool printed = false;  // "ERROR!!! :: " on the release console
        bool ended = false;    // the game ends at the end of the frame
        std::string errors;
    };

    // Starts the game with the switches, shows an error that does not ask to
    // end the game (as a failed event's code does), and ends the game.
    Seen ShowError(uint64_t optionFlags, const std::string& switches, bool debuggerTakes)
    {
        PackGame g;
        g.header.projectName = "ErrorDisplay";
        g.header.roomOrder = {0};
        g.options.flags = optionFlags;
        PackRoom room;
        room.name = "room_start";
        g.rooms = {room};
        Seen seen;
        if (!PackedGame_Write(g, root + "/game/data.win")) return seen;
        ConsoleCapture consoles;
        const std::string line =
            "-game \"" + root + "/game/data.win\" -noaudio -savedir \"" + root + "/save\" " + switches;
        seen.started = Run_Begin((root + "/game/ostrel").c_str(), line);
        if (seen.started) {
            if (debuggerTakes) g_ErrorDebuggerHook = Check25DataDebuggerTakes;
            const size_t errorsBefore = std::string(consoles.error.Text()).size();
            Error_ShowMessage(kCheck25DataError, false);
            g_ErrorDebuggerHook = nullptr;
            seen.dialog = std::string(consoles.error.Text()).find(kCheck25DataError, errorsBefore) != std::string::npos;
            seen.printed = std::string(consoles.release.Text()).find(std::string("ERROR!!! :: ") + kCheck25DataError) !=
                           std::string::npos;
            seen.ended = g_ErrorAbortRequested && g_RoomSwitchCode == ROOM_SWITCH_ABORT;
            g_ErrorAbortRequested = false;
            g_RoomSwitchCode = ROOM_SWITCH_NONE;
            Run_End();
        }
        seen.errors = consoles.error.Text();
        return seen;
    }
};

constexpr uint64_t kCheck25DataOptions = PackOption_ShowCursor | PackOption_AltEnterFullScreen |
                                         PackOption_ArrayCopyOnWrite;

}  // namespace

TEST_F(Check25Data_ErrorDisplay, HeadlessKeepsErrorsOutOfTheDialogAndAbortOnErrorsEndsTheGame)
{
    const struct {
        const char* what;
        uint64_t options;
        const char* switches;
        bool debuggerTakes;
        bool dialog, ended;
    } cases[] = {
        // The dialog on this platform answers "Abort".
        {"window", kCheck25DataOptions, "", false, true, true},
        // No dialog: the error is recorded and printed, and the game goes on.
        {"headless", kCheck25DataOptions, "-headless", false, false, false},
        {"headless, abort on errors", kCheck25DataOptions | PackOption_AbortOnErrors, "-headless", false, false, true},
        // A connected debugger takes the error and the game goes on, unless
        // the options say every error ends it.
        {"debugger", kCheck25DataOptions, "", true, false, false},
        {"debugger, abort on errors", kCheck25DataOptions | PackOption_AbortOnErrors, "", true, false, true},
        // "-noerrors" holds only until the options reset of the data file's read.
        {"-noerrors", kCheck25DataOptions, "-noerrors", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Seen seen = ShowError(c.options, c.switches, c.debuggerTakes);
        ASSERT_TRUE(seen.started) << seen.errors;
        EXPECT_EQ(seen.dialog, c.dialog) << seen.errors;
        EXPECT_TRUE(seen.printed);
        EXPECT_EQ(seen.ended, c.ended);
    }
}
