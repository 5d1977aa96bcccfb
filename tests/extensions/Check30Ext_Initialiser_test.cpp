// A native extension library whose initialiser is declared as the C++
// function the runner interface describes (no extern "C"): the binding finds
// it under its C++ name, calls it once with the record and its size, and a
// library exporting both that and the C name is still initialised once.
// The libraries are compiled by the test with the C++ compiler on PATH.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"
#include "Pack_Extensions.h"
#include "Pack_Strings.h"
#include "data/Wad.h"
#include "platform/LoadSave.h"
#include "platform/Paths.h"
#include "runner/Run_Extensions.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"

using namespace services_test;
namespace fs = std::filesystem;

namespace {

// The initialiser as a C++ function; `both` adds the C one as well. Each call
// adds one to a counter and keeps the size it was handed.
std::string Check30ExtSource(bool both)
{
    std::string s = R"(
#include <cstdint>
struct ZBRunnerInterface;
static unsigned long s_size = 0;
static int s_calls = 0;
__attribute__((visibility("default"))) void ZBExtensionInitialise(const ZBRunnerInterface*, unsigned long size)
{
    s_size = size;
    ++s_calls;
}
extern "C" __attribute__((visibility("default"))) double a30_record_size() { return static_cast<double>(s_size); }
extern "C" __attribute__((visibility("default"))) double a30_init_calls() { return s_calls; }
)";
    if (both)
        s += R"(extern "C" __attribute__((visibility("default"))) bool ZBExtensionInitialise(const void*, uint64_t size)
{
    s_size = size;
    ++s_calls;
    return true;
}
)";
    return s;
}

struct Check30ExtInitialiser : NativeGameTest {
    std::string work = game + "/check30_init_" + tag;
    std::vector<uint8_t> file;

    void SetUp() override
    {
        NativeGameTest::SetUp();
        fs::create_directories(work);
        Extension_SetRunnerInterface(&Run_ExtensionInterface(), sizeof(ZBRunnerInterface));
    }
    void TearDown() override
    {
        NativeGameTest::TearDown();
        fs::remove_all(work);
    }

    // The library built from the source into the game's folder; "" when no
    // compiler is on PATH.
    std::string Build(const std::string& name, const std::string& source)
    {
        if (std::system("command -v c++ >/dev/null 2>&1") != 0) return "";
        const std::string src = work + "/" + name + ".cpp", out = work + "/" + name + ".so";
        std::ofstream(src) << source;
        const std::string command = "c++ -shared -fPIC -O0 -o '" + out + "' '" + src + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        chmod(out.c_str(), 0755);
        return out;
    }

    bool Load(const std::string& library)
    {
        PackExtension p{"ext", "Check30Init", "1", "", {}, {}};
        PackExtensionFile lib{library, "", "", 1, {}};
        lib.functions = {{"record_size", "a30_record_size", 1, 11, 2, {}},
                         {"init_calls", "a30_init_calls", 2, 11, 2, {}}};
        p.files.push_back(lib);
        PackForm form;
        Pack_WriteEXTN(form, {p});
        Pack_WriteSTRG(form);
        std::string error;
        EXPECT_TRUE(form.Finish(file, &error)) << error;
        for (uint32_t at = 8; at + 8 <= file.size();) {
            uint32_t length = 0;
            memcpy(&length, file.data() + at + 4, 4);
            if (memcmp(file.data() + at, "EXTN", 4) == 0) {
                g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
                WadChunk chunk{Wad_Tag("EXTN"), at + 8, length, file.data() + at + 8};
                return Extension_LoadChunk(chunk);
            }
            at += 8 + length;
        }
        ADD_FAILURE() << "no EXTN chunk";
        return false;
    }

    static double CallNumber(const char* name)
    {
        V result;
        EXPECT_TRUE(Extension_CallFunction(nullptr, nullptr, Extension_FindFunction(name), 0, nullptr, &result.v));
        return result.Num();
    }
};

TEST_F(Check30ExtInitialiser, AnInitialiserDeclaredInCxxGetsTheRecordOnce)
{
    struct Case {
        const char* what;
        bool both;
    };
    for (const Case& c : {Case{"C++ name only", false}, Case{"C++ and C names", true}}) {
        SCOPED_TRACE(c.what);
        const std::string library = Build(c.both ? "a30_both" : "a30_cxx", Check30ExtSource(c.both));
        if (library.empty()) GTEST_SKIP() << "no C++ compiler on PATH";
        ConsoleSwap release(g_pReleaseConsole);
        ASSERT_TRUE(Load(library));
        EXPECT_DOUBLE_EQ(CallNumber("record_size"), sizeof(ZBRunnerInterface));
        EXPECT_DOUBLE_EQ(CallNumber("init_calls"), 1);
        // A name the library does not export is no console line.
        EXPECT_EQ(release.console.All(), "");
    }
}

}  // namespace
