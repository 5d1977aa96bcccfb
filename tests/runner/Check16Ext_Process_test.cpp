// The runner's outer edges: the start-folder tidy pass.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Code_Function.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"

namespace fs = std::filesystem;

namespace {

std::string Check16ExtReadAll(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

double Check16ExtCall(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    const double value = (r.kind & KIND_MASK) == VALUE_NUMBER ? r.val : 0;
    RValue_Release(&r);
    return value;
}

}  // namespace

// A name with "@" whose path is already taken (a file the game or the player
// put there) is left where it is: moving it would replace the file in place.
TEST(Check16ExtProcess, TidyNeverReplacesAFileAlreadyAtThePath)
{
    ConsoleCapture capture;
    const fs::path root = fs::temp_directory_path() / ("ostrel_a16ext_tidy_" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "saves");
    std::ofstream(root / "saves" / "slot1.dat") << "the player's save";
    std::ofstream(root / "saves@slot1.dat") << "shipped default";
    std::ofstream(root / "saves@slot2.dat") << "second";

    Run_TidyStartFolder(root.c_str());

    EXPECT_EQ(Check16ExtReadAll(root / "saves" / "slot1.dat"), "the player's save");
    EXPECT_TRUE(fs::exists(root / "saves@slot1.dat"));
    EXPECT_EQ(Check16ExtReadAll(root / "saves" / "slot2.dat"), "second");  // a free path still moves
    EXPECT_FALSE(fs::exists(root / "saves@slot2.dat"));
    EXPECT_NE(capture.error.m_text.find("saves@slot1.dat"), std::string::npos) << capture.error.m_text;
    fs::remove_all(root);
}

// txs_release_mode is the running game's choice: a game started after it in
// the same process ("-exit") begins with the checked bodies again, the grid's
// as well as the vertex writers'.
TEST(Check16ExtProcess, ANextPassStartsWithTheCheckedBodies)
{
    ConsoleCapture capture;
    if (Function_FindBuiltin("ds_grid_get") < 0) EnterBuiltinArea(BUILTIN_AREA_DS);
    if (Function_FindBuiltin("txs_release_mode") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    Check16ExtCall("txs_release_mode", {testval::Num(1)});

    // The next pass as the shut-down leaves it: the table is entered anew.
    Function_Free();
    LaunchSettings_Reset();
    ASSERT_TRUE(Run_PreInit());
    EnterBuiltinArea(BUILTIN_AREA_DS);
    const double grid = Check16ExtCall("ds_grid_create", {testval::Num(2), testval::Num(2)});
    capture.release.m_text.clear();
    Check16ExtCall("ds_grid_get", {testval::Num(grid), testval::Num(5), testval::Num(5)});
    EXPECT_NE(capture.release.m_text.find("index out of bounds"), std::string::npos) << capture.release.m_text;
    Check16ExtCall("ds_grid_destroy", {testval::Num(grid)});
    Function_Free();
    LaunchSettings_Reset();
}

// A port past the largest would reach the socket cut to its low 16 bits
// (70000 binding 4464): it is said and not used.
TEST(Check16ExtProcess, DebuggerPortsPastTheLargestAreNotUsed)
{
    struct Case {
        const char* line;
        int32_t server, ping;
        bool said;
    };
    for (const Case& c : {Case{"-debugserver 65535 -debugping 65535", 65535, 65535, false},
                          Case{"-debugserver 0", 0, 0, false},
                          Case{"-debugserver 70000", -1, 0, true},
                          Case{"-debugserver 6502 -debugping 65536", 6502, 0, true},
                          Case{"-debugserver 99999999999", -1, 0, true}}) {
        ConsoleCapture capture;
        LaunchSettings_Reset();
        CommandLineSwitches(c.line);
        EXPECT_EQ(g_RunState.launch.debugServerPort, c.server) << c.line;
        EXPECT_EQ(g_RunState.launch.debugPingPort, c.ping) << c.line;
        EXPECT_EQ(capture.error.m_text.find("is no port") != std::string::npos, c.said) << c.line << capture.error.m_text;
    }
    LaunchSettings_Reset();
}
