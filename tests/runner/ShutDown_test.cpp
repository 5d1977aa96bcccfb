// The end of a pass: the final shut-down's last collection runs the dispose
// methods of what the globals still held, and a script error raised there is
// reported as an unhandled exception that ends the process with its exit code,
// not a crash; and each pass leaves nothing on the GPU state stack.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "SmallGames.h"
#include "TestValues.h"
#include "core/Code_Link.h"
#include "core/Error.h"
#include "core/Script.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"

namespace {

void ShutDownEmptyLink(CompiledCodeLink*) {}

void ShutDownThrowingDispose(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    Error_Report("dispose failed at exit");
}

// Starts the small game, leaves a struct with a throwing dispose method in a
// global, and ends the game.
[[noreturn]] void ShutDownRunAndEnd(const std::string& game)
{
    dup2(2, 1);  // the report goes to the standard output: checked with the error stream
    Run_SetCompiledLinkSource(ShutDownEmptyLink);
    if (!Run_Begin((std::filesystem::path(game).parent_path() / "ostrel").c_str(),
                   "-game \"" + game + "\""))
        _exit(90);
    RValue holder;
    RValue_InitUndefined(&holder);
    ZBObjectBase* s = RValue_SetNewStruct(&holder);
    s->AddObject("dispose", JS_NewBuiltinFunction(ShutDownThrowingDispose, 0, false), PROP_DEFAULT);
    RValue none = CallBuiltin("variable_global_set", {testval::Str("holder"), holder});
    RValue_Release(&none);
    RValue_Release(&holder);
    Run_End();
    _exit(91);  // the report ends the process itself
}

// The small game written to a folder of its own under the temporary folder
// (named after the test and the process), removed again afterwards.
struct ShutDownGameFolder {
    std::string dir, game;
    explicit ShutDownGameFolder(const char* name)
        : dir(std::filesystem::temp_directory_path().string() + "/" + name + std::to_string(getpid())),
          game(dir + "/data.win")
    {
        std::filesystem::create_directories(dir);
        const std::vector<uint8_t> bytes = smallgames::SmallGame();
        std::ofstream(game, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    ~ShutDownGameFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    ShutDownGameFolder(const ShutDownGameFolder&) = delete;
    ShutDownGameFolder& operator=(const ShutDownGameFolder&) = delete;
};

}  // namespace

TEST(ShutDownDeathTest, ADisposeErrorInTheLastCollectionIsReportedAsUnhandled)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const ShutDownGameFolder folder("ostrel_shutdown_");
    const std::string& game = folder.game;
    // Exited (whatever the code: the sanitizer's leak check may change it), not
    // killed by a signal, and the error's text on the error stream.
    EXPECT_EXIT(ShutDownRunAndEnd(game), [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 91; },
                "dispose failed at exit");
}

// Each pass of the runner starts from an empty GPU state stack: a process that
// runs more passes than the stack holds sets still gets no overflow report.
TEST(ShutDownPasses, EveryPassStartsFromAnEmptyStateStack)
{
    const ShutDownGameFolder folder("ostrel_passes_");
    const std::string &dir = folder.dir, &game = folder.game;
    GLDriver_Pin();
    Run_SetCompiledLinkSource(ShutDownEmptyLink);
    ConsoleCapture consoles;
    for (int32_t pass = 0; pass < 40; ++pass) {
        ASSERT_TRUE(Run_Begin((dir + "/ostrel").c_str(), "-game \"" + game + "\"")) << pass;
        Run_End();
    }
    EXPECT_EQ(std::string(consoles.error.Text()).find("GPU state stack has run out of space"), std::string::npos);
    Run_SetCompiledLinkSource(nullptr);
}

// A vertex format left under construction when a game ends goes with it: the
// next pass of the process starts one of its own.
TEST(ShutDownPasses, AnUnfinishedVertexFormatEndsWithItsGame)
{
    const ShutDownGameFolder folder("ostrel_formats_");
    const std::string &dir = folder.dir, &game = folder.game;
    GLDriver_Pin();
    Run_SetCompiledLinkSource(ShutDownEmptyLink);
    ConsoleCapture consoles;
    for (int32_t pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(Run_Begin((dir + "/ostrel").c_str(), "-game \"" + game + "\"")) << pass;
        // A refused start reports an error, which unwinds out of the call.
        try {
            RValue none = CallBuiltin("vertex_format_begin", {});
            RValue_Release(&none);
            none = CallBuiltin("vertex_format_add_position", {});
            RValue_Release(&none);
        } catch (...) {
            ADD_FAILURE() << "pass " << pass << " could not start a format";
        }
        Run_End();
    }
    Run_SetCompiledLinkSource(nullptr);
}
