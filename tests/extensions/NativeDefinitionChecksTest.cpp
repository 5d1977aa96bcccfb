// Native functions used other than their definitions say: definitions that
// found no function (a library the engine opened for one must not stay loaded
// behind the game's back, so a free really unloads it) and calls with another
// number of arguments than the definition's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"
#include "platform/LoadSave.h"
#include "platform/Paths.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"

using namespace services_test;
namespace fs = std::filesystem;

namespace {

const std::string kFreeLibrary = OSTREL_EXT_LIBRARY;

struct Check24ExtNative : NativeGameTest {
    std::string cases = game + "/check24_cases_" + tag;

    void SetUp() override
    {
        NativeGameTest::SetUp();
        fs::create_directories(cases);
    }
    void TearDown() override
    {
        NativeGameTest::TearDown();
        fs::remove_all(cases);
    }

    // A copy of the test library of its own, so its counters start at 0
    // whatever other tests loaded.
    std::string Copy(const char* name)
    {
        const std::string path = cases + "/" + name;
        fs::copy_file(kFreeLibrary, path, fs::copy_options::overwrite_existing);
        chmod(path.c_str(), 0755);
        return path;
    }
    static V Define(const std::string& library, const char* function)
    {
        return Call("external_define", {V(library.c_str()), V(function), V(0), V(0), V(0)});
    }
};

// A definition that found no function in a library no other definition held
// left the library open: the free closed only the later definition's share,
// the library stayed loaded and a definition after the free got its old
// state back (the counter went on from 2 instead of starting again).
TEST_F(Check24ExtNative, AFreeAfterAFailedDefinitionUnloadsTheLibrary)
{
    struct Case {
        const char* name;
        int failedDefinitionsFirst;
    };
    for (const Case& c : {Case{"failed_once.so", 1}, Case{"plain.so", 0}, Case{"failed_thrice.so", 3}}) {
        SCOPED_TRACE(c.name);
        const std::string library = Copy(c.name);
        g_ErrorSuppress = true;
        for (int i = 0; i < c.failedDefinitionsFirst; ++i) EXPECT_DOUBLE_EQ(Define(library, "ext_not_there").Num(), -1);
        g_ErrorSuppress = false;
        const V start = Define(library, "ext_game_start");
        ASSERT_GE(start.Num(), 0);
        EXPECT_DOUBLE_EQ(Call("external_call", {start}).Num(), 1);
        EXPECT_DOUBLE_EQ(Call("external_call", {start}).Num(), 2);
        Call("external_free", {V(DLL_GetFunction(static_cast<int32_t>(start.Num()))->libraryPath)});
        EXPECT_DOUBLE_EQ(Call("external_call", {start}).Num(), 0) << "freed";
        const V again = Define(library, "ext_game_start");
        EXPECT_EQ(again.Num(), start.Num());
        EXPECT_DOUBLE_EQ(Call("external_call", {again}).Num(), 1) << "loaded afresh after the free";
    }
}

// A call with another number of arguments than the definition's calls
// nothing and gives 0, as before, but said nothing: a game passing one
// argument too few saw only a 0 it could not tell from an answer.
TEST_F(Check24ExtNative, ACallWithAnotherArgumentCountSaysWhy)
{
    const V add = Call("external_define", {V(kFreeLibrary.c_str()), V("ext_add"), V(0), V(0), V(2), V(0), V(0)});
    ASSERT_GE(add.Num(), 0);
    struct Case {
        std::vector<V> args;
        double result;
        bool line;
    };
    const Case table[] = {{{add, V(1), V(2)}, 3, false},
                          {{add, V(1)}, 0, true},
                          {{add, V(1), V(2), V(3)}, 0, true},
                          {{add}, 0, true},
                          {{V(-1)}, -1, false}};
    for (const Case& c : table) {
        ConsoleSwap errors(g_pErrorConsole);
        EXPECT_DOUBLE_EQ(Call("external_call", c.args).Num(), c.result) << c.args.size();
        const std::string all = errors.console.All();
        EXPECT_EQ(all.find("ext_add") != std::string::npos, c.line) << all;
        if (c.line) {
            EXPECT_NE(all.find("takes 2 arguments, called with " + std::to_string(c.args.size() - 1)),
                      std::string::npos)
                << all;
        }
    }
}

}  // namespace
