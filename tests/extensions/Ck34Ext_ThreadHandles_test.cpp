// A native extension library's own thread filling data structures and
// reporting errors through the runner interface record: a bad map or list
// handle there, or an error it reports, is told on the error console (and
// adds nothing), while on the main thread it stays the error game code can
// catch. The library
// is compiled by the test with the C++ compiler on PATH and started through
// the package's functions.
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
#include "library/DsList.h"
#include "library/DsMap.h"
#include "runner/Run_Extensions.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"

using namespace services_test;
namespace fs = std::filesystem;

namespace {

// ck34_fill(entry, list, map) runs the record's entry 57 (map, "k", list),
// 58 (list, map), 66 (list, 5) or 3 ("worker <list> failed") on a thread of
// the library's own and gives 1 once that thread has ended.
const char* const kCk34ThreadSource = R"(
#include <cstdint>
#include <cstring>
#include <thread>
static void* s_record[99];
extern "C" {
__attribute__((visibility("default"))) void ZBExtensionInitialise(void* const* record, uint64_t)
{
    memcpy(s_record, record, sizeof s_record);
}
__attribute__((visibility("default"))) double ck34_fill(double entry, double list, double map)
{
    const int e = static_cast<int>(entry), l = static_cast<int>(list), m = static_cast<int>(map);
    std::thread worker([=] {
        if (e == 57) reinterpret_cast<void (*)(int32_t, const char*, int32_t)>(s_record[57])(m, "k", l);
        if (e == 58) reinterpret_cast<void (*)(int32_t, int32_t)>(s_record[58])(l, m);
        if (e == 66) reinterpret_cast<void (*)(int32_t, int64_t)>(s_record[66])(l, 5);
        if (e == 3) reinterpret_cast<void (*)(const char*, ...)>(s_record[3])("worker %d failed", l);
    });
    worker.join();
    return 1;
}
}
)";

struct Ck34ExtThreadHandles : NativeGameTest {
    std::string work = game + "/ck34_thread_" + tag;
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

    // The library built into the game's folder; "" when no compiler is on PATH.
    std::string Build()
    {
        if (std::system("command -v c++ >/dev/null 2>&1") != 0) return "";
        const std::string src = work + "/ck34_thread.cpp", out = work + "/ck34_thread.so";
        std::ofstream(src) << kCk34ThreadSource;
        const std::string command = "c++ -shared -fPIC -O0 -pthread -o '" + out + "' '" + src + "' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        chmod(out.c_str(), 0755);
        return out;
    }

    bool Load(const std::string& library)
    {
        PackExtension p{"ext", "Ck34Thread", "1", "", {}, {}};
        PackExtensionFile lib{library, "", "", 1, {}};
        lib.functions = {{"fill", "ck34_fill", 1, 11, 2, {2, 2, 2}}};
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
};

// A bad handle made the entry raise the script error on the library's
// thread, where nothing can catch it: the process ended. So did an error the
// library reported itself from there.
TEST_F(Ck34ExtThreadHandles, ABadHandleOnTheLibrarysThreadIsToldNotRaised)
{
    const std::string library = Build();
    if (library.empty()) GTEST_SKIP() << "no C++ compiler on PATH";
    ASSERT_TRUE(Load(library));
    const int32_t fill = Extension_FindFunction("fill");
    const int32_t map = DsMap_CreateWithPairs(0);
    const int32_t list = DsList_CreateIndex();
    struct Case {
        int entry;
        int32_t list, map;
        const char* line;
    };
    const Case table[] = {
        {57, 999, map, "argument 3 invalid reference to (ds_list)"},
        {57, list, 999, "argument 1 invalid reference to (ds_map)"},
        {58, -1, map, "argument 1 invalid reference to (ds_list)"},
        {66, 999, map, "argument 1 invalid reference to (ds_list)"},
        // An error the library reports from its thread.
        {3, 42, map, "worker 42 failed"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.entry);
        ConsoleSwap errors(g_pErrorConsole);
        std::vector<V> args = {V(c.entry), V(c.list), V(c.map)};
        std::vector<RValue> flat;
        for (V& a : args) flat.push_back(a.v);
        V result;
        ASSERT_TRUE(Extension_CallFunction(nullptr, nullptr, fill, 3, flat.data(), &result.v));
        EXPECT_DOUBLE_EQ(result.Num(), 1);
        EXPECT_NE(errors.console.All().find(c.line), std::string::npos) << errors.console.All();
    }
    EXPECT_EQ(DsMap_Get(map)->Size(), 0);
    EXPECT_EQ(DsList_GetOrError(list)->Size(), 0);

    // Good handles from the thread still fill the structures.
    const int32_t holder = DsMap_CreateWithPairs(0), held = DsList_CreateIndex();
    const int32_t items = DsList_CreateIndex(), item = DsMap_CreateWithPairs(0);
    struct Good {
        int entry;
        int32_t list, map;
    };
    for (const Good& g : {Good{57, held, holder}, Good{58, items, item}, Good{66, items, -1}}) {
        std::vector<V> args = {V(g.entry), V(g.list), V(g.map)};
        std::vector<RValue> flat;
        for (V& a : args) flat.push_back(a.v);
        V result;
        ASSERT_TRUE(Extension_CallFunction(nullptr, nullptr, fill, 3, flat.data(), &result.v));
    }
    EXPECT_EQ(DsMap_Get(holder)->Size(), 1);
    EXPECT_EQ(DsList_GetOrError(items)->Size(), 2);

    // On the main thread the errors are raised, as the built-ins raise them.
    EXPECT_NE(ReportOf([&] {
                  reinterpret_cast<void (*)(int32_t, int64_t)>(Run_ExtensionInterface().entries[66])(999, 5);
              }).find("argument 1 invalid reference to (ds_list)"),
              std::string::npos);
    EXPECT_EQ(ReportOf([&] {
                  reinterpret_cast<void (*)(const char*, ...)>(Run_ExtensionInterface().entries[3])("main %d", 7);
              }),
              "main 7");
}

}  // namespace
