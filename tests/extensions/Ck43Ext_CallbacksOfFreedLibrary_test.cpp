// A library freed by external_free while the engine still holds a completion
// handler and clean-up of its own (an HTTP request it started through the
// runner interface): the handlers still run when the request ends, and only
// then is the library closed.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"
#include "library/Async_Queue.h"

namespace Ck43Ext {

using namespace services_test;

// Copies the record at start; its function starts a GET whose handlers
// announce themselves; the start count tells a fresh load from one kept.
const char* const kCk43HttpLibrary = R"(
#include <cstdint>
#include <cstdio>
#include <cstring>
extern "C" {
static void* s_entries[99];
static int s_initialised = 0;
static int Ck43Complete(void*, void*, int32_t*) { fputs("ck43: complete\n", stdout); fflush(stdout); return 0; }
static void Ck43Cleanup(void*) { fputs("ck43: cleanup\n", stdout); fflush(stdout); }
__attribute__((visibility("default"))) void ZBExtensionInitialise(void* const* record, uint64_t size)
{
    memcpy(s_entries, record, size < sizeof s_entries ? size : sizeof s_entries);
    ++s_initialised;
}
__attribute__((visibility("default"))) double ck43_fetch(const char* url)
{
    using Get = void (*)(const char*, const char*, int (*)(void*, void*, int32_t*), void (*)(void*), void*);
    reinterpret_cast<Get>(s_entries[33])(url, nullptr, Ck43Complete, Ck43Cleanup, nullptr);
    return 1;
}
__attribute__((visibility("default"))) double ck43_initialised() { return s_initialised; }
}
)";

// Runs the frame's asynchronous step until the library's clean-up has
// announced itself; what the library wrote meanwhile.
std::string Ck43DrainUntilCleanup()
{
    std::string out;
    for (int i = 0; i < 2000; ++i) {
        Http_ProcessResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        fflush(stdout);
        out += testing::internal::GetCapturedStdout();
        if (out.find("cleanup") != std::string::npos) break;
        testing::internal::CaptureStdout();
    }
    return out;
}

struct Ck43ExtCallbacksOfFreedLibrary : NativeLibraryGameTest {
    void SetUp() override
    {
        NativeLibraryGameTest::SetUp();
        if (Function_FindBuiltin("http_get") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        NativeLibraryGameTest::TearDown();
    }
};

TEST_F(Ck43ExtCallbacksOfFreedLibrary, AFreedLibrarysPendingRequestEndsInItsOwnHandlers)
{
    const std::string library = BuildLibrary("ck43_http", kCk43HttpLibrary);
    if (library.empty()) GTEST_SKIP() << "no C++ compiler";
    ASSERT_TRUE(LoadLibraryPackage("ck43", library, {{"ck43_fetch", "ck43_fetch", 1, 0, 2, {1}}}));
    const V fetch = Call("external_define", {V(library.c_str()), V("ck43_fetch"), V(0), V(0), V(1), V(1)});
    ASSERT_GE(fetch.Num(), 0);
    const std::string path = DLL_GetFunction(static_cast<int32_t>(fetch.Num()))->libraryPath;

    testing::internal::CaptureStdout();
    // Nothing listens on port 9 of this machine: the request fails soon.
    EXPECT_DOUBLE_EQ(Call("external_call", {fetch, V("http://127.0.0.1:9/ck43")}).Num(), 1);
    Call("external_free", {V(path.c_str())});
    // Freed: its functions give 0 at once.
    EXPECT_DOUBLE_EQ(Call("external_call", {fetch, V("http://127.0.0.1:9/ck43")}).Num(), 0);
    EXPECT_EQ(Ck43DrainUntilCleanup(), "ck43: complete\nck43: cleanup\n");

    // Closed once the handlers are done: defined again, it loads afresh and
    // its initialiser gets the record again, as after any free.
    const V initialised = Call("external_define", {V(library.c_str()), V("ck43_initialised"), V(0), V(0), V(0)});
    ASSERT_GE(initialised.Num(), 0);
    EXPECT_DOUBLE_EQ(Call("external_call", {initialised}).Num(), 1);
}

TEST_F(Ck43ExtCallbacksOfFreedLibrary, ALibraryDefinedAgainWhileItsHandlersWaitStaysLoadedAfterThem)
{
    const std::string library = BuildLibrary("ck43_http_again", kCk43HttpLibrary);
    if (library.empty()) GTEST_SKIP() << "no C++ compiler";
    ASSERT_TRUE(LoadLibraryPackage("ck43", library, {{"ck43_fetch", "ck43_fetch", 1, 0, 2, {1}}}));
    const V fetch = Call("external_define", {V(library.c_str()), V("ck43_fetch"), V(0), V(0), V(1), V(1)});
    ASSERT_GE(fetch.Num(), 0);
    const std::string path = DLL_GetFunction(static_cast<int32_t>(fetch.Num()))->libraryPath;

    testing::internal::CaptureStdout();
    EXPECT_DOUBLE_EQ(Call("external_call", {fetch, V("http://127.0.0.1:9/ck43")}).Num(), 1);
    Call("external_free", {V(path.c_str())});
    // Still loaded for the handlers: defined again it is the same library,
    // which never started again and keeps the record it got.
    const V initialised = Call("external_define", {V(library.c_str()), V("ck43_initialised"), V(0), V(0), V(0)});
    ASSERT_GE(initialised.Num(), 0);
    EXPECT_DOUBLE_EQ(Call("external_call", {initialised}).Num(), 1);
    EXPECT_EQ(Ck43DrainUntilCleanup(), "ck43: complete\nck43: cleanup\n");
    // The close that waited for the handlers leaves the new definition's hold.
    EXPECT_DOUBLE_EQ(Call("external_call", {initialised}).Num(), 1);
}

}  // namespace Ck43Ext
