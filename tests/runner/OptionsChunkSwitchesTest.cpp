// The options chunk's switches that other modules keep: bit 28 turns the file
// sandbox off (file names outside the game's folder and its save area are let
// through) and bit 29 sets the array copy-on-write rule. A game started on the
// file gets them; the game after it starts from the start values again.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "Pack_Game.h"
#include "PackedGameFile.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Code_Link.h"
#include "platform/LoadSave.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"

namespace {

using testval::Str;

void Check25DataNoCode(CompiledCodeLink*) {}

struct Check25Data_OptionSwitches : testing::Test {
    std::string root;
    // A file in neither the game's folder nor its save area.
    std::string outside;

    void SetUp() override
    {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_optswitch_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = std::filesystem::canonical(pattern).string();
        std::filesystem::create_directories(root + "/game");
        std::filesystem::create_directories(root + "/elsewhere");
        outside = root + "/elsewhere/note.txt";
        std::ofstream(outside) << "kept outside\n";
        Run_SetCompiledLinkSource(Check25DataNoCode);
        GLDriver_Pin();
    }
    void TearDown() override
    {
        Run_SetCompiledLinkSource(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    struct Seen {
        bool started = false;
        double outsideExists = -1;  // file_exists of the outside file
        bool copyOnWrite = false;
        std::string errors;
    };

    // Starts a game whose options chunk is written as given, asks what a
    // game would, and ends it.
    Seen Run(bool oldLayout, uint64_t flags)
    {
        PackGame g;
        g.header.projectName = "OptionSwitches";
        g.header.roomOrder = {0};
        g.options.oldLayout = oldLayout;
        g.options.flags = flags;
        PackRoom room;
        room.name = "room_start";
        g.rooms = {room};
        Seen seen;
        if (!PackedGame_Write(g, root + "/game/data.win")) return seen;
        ConsoleCapture consoles;
        const std::string line = "-game \"" + root + "/game/data.win\" -noaudio -savedir \"" + root + "/save\"";
        seen.started = Run_Begin((root + "/game/ostrel").c_str(), line);
        if (seen.started) {
            RValue exists = CallBuiltin("file_exists", {Str(outside.c_str())});
            seen.outsideExists = exists.val;
            RValue_Release(&exists);
            seen.copyOnWrite = g_ArrayCopyOnWrite;
            Run_End();
        }
        seen.errors = consoles.error.Text();
        return seen;
    }
};

}  // namespace

TEST_F(Check25Data_OptionSwitches, TheGameGetsItsSandboxAndCopyOnWriteSwitchesAndTheNextGameTheStartValues)
{
    const uint64_t base = PackOption_ShowCursor | PackOption_AltEnterFullScreen;
    const struct {
        const char* what;
        bool oldLayout;
        uint64_t flags;
        bool sandboxOff, copyOnWrite;
    } cases[] = {
        {"start values", false, base | PackOption_ArrayCopyOnWrite, false, true},
        {"sandbox off", false, base | PackOption_ArrayCopyOnWrite | PackOption_FileSandboxOff, true, true},
        {"copy-on-write off", false, base, false, false},
        {"both", false, base | PackOption_FileSandboxOff, true, false},
        // The older layout has neither switch: the start values hold, also
        // after a game that changed both.
        {"old layout", true, base | PackOption_FileSandboxOff, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Seen seen = Run(c.oldLayout, c.flags);
        ASSERT_TRUE(seen.started) << seen.errors;
        EXPECT_EQ(seen.outsideExists, c.sandboxOff ? 1.0 : 0.0) << seen.errors;
        EXPECT_EQ(seen.copyOnWrite, c.copyOnWrite);
        const bool refused =
            seen.errors.find("Error! not allowing file operation with filename '" + outside + "'") != std::string::npos;
        EXPECT_EQ(refused, !c.sandboxOff) << seen.errors;
        // Ended, the game leaves the start values to whatever runs next.
        EXPECT_TRUE(g_ArrayCopyOnWrite);
        EXPECT_FALSE(LoadSave_IsSandboxOff());
    }
}
