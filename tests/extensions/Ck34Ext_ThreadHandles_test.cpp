// A native extension library's own thread filling data structures and
// reporting errors through the runner interface record: a bad map or list
// handle there, or an error it reports, is told on the error console (and
// adds nothing), while on the main thread it stays the error game code can
// catch. The library
// is compiled by the test with the C++ compiler on PATH and started through
// the package's functions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "runner/Run_Extensions.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"

using namespace services_test;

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

struct Ck34ExtThreadHandles : NativeLibraryGameTest {
    std::string Build() { return BuildLibrary("ck34_thread", kCk34ThreadSource, "-pthread"); }
    bool Load(const std::string& library)
    {
        return LoadLibraryPackage("Ck34Thread", library, {{"fill", "ck34_fill", 1, 11, 2, {2, 2, 2}}});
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
