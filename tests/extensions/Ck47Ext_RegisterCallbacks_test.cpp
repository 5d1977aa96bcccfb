// A function whose name holds "RegisterCallbacks" gets the four engine entry
// points (post an event, make a map, add a number, add a text) when it is
// defined, and again at each definition; a thread of the library's own then
// fills a map and posts it as an asynchronous event.
#include <gtest/gtest.h>

#include <string>

#include "../core/ValueTest.h"
#include "NativeGameTest.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"

namespace Ck47Ext {

using namespace services_test;

// The entry points arrive as char* because the definition declares four text arguments, but each
// holds a function's address and is cast back before it is called. The create call passes a count
// of 1, then one key with a number and a null text, so the map starts with "first" = 1.5.
// ck47_post joins its worker before it returns, so the map is filled and the event posted by the
// time the caller sees the index.
const char* const kCk47CallbacksSource = R"(
#include <cstdint>
#include <thread>
static void* s_callbacks[4];
static int s_registered = 0;
extern "C" {
__attribute__((visibility("default"))) double ck47_RegisterCallbacks(char* post, char* create, char* addReal,
                                                                     char* addText)
{
    s_callbacks[0] = post;
    s_callbacks[1] = create;
    s_callbacks[2] = addReal;
    s_callbacks[3] = addText;
    return ++s_registered;
}
__attribute__((visibility("default"))) double ck47_registered() { return s_registered; }
// Made, filled and posted on a thread of the library's own; gives the map.
__attribute__((visibility("default"))) double ck47_post(double value)
{
    int32_t map = -1;
    std::thread worker([&] {
        const char* none = nullptr;
        map = reinterpret_cast<int32_t (*)(int32_t, ...)>(s_callbacks[1])(1, "first", 1.5, none);
        reinterpret_cast<bool (*)(int32_t, const char*, double)>(s_callbacks[2])(map, "value", value);
        reinterpret_cast<bool (*)(int32_t, const char*, const char*)>(s_callbacks[3])(map, "text", "from the thread");
        reinterpret_cast<void (*)(int32_t, int32_t)>(s_callbacks[0])(map, 70);
    });
    worker.join();
    return map;
}
}
)";

struct Ck47ExtRegisterCallbacks : NativeLibraryGameTest {
    void SetUp() override
    {
        NativeLibraryGameTest::SetUp();
        Async_ClearRequests();
    }
    void TearDown() override
    {
        // The posted event is not dispatched by the test, so it would still be queued for whatever
        // runs next.
        Async_ClearRequests();
        NativeLibraryGameTest::TearDown();
    }
    // rest holds what follows the two names: two zeros, the argument count, then one type per
    // argument, 0 for a number and 1 for text. {0, 0, 1, 0} thus declares one number.
    V Define(const std::string& library, const char* function, std::vector<V> rest)
    {
        std::vector<V> args = {V(library.c_str()), V(function)};
        for (V& v : rest) args.push_back(v);
        return Call("external_define", args);
    }
};

TEST_F(Ck47ExtRegisterCallbacks, TheLibrarysThreadPostsAMapThroughTheCallbacks)
{
    const std::string library = BuildLibrary("ck47_callbacks", kCk47CallbacksSource, "-pthread");
    if (library.empty()) GTEST_SKIP() << "no C++ compiler";
    // Defined first, under a name without "RegisterCallbacks", so the count can be read while it
    // is still 0.
    const V registered = Define(library, "ck47_registered", {V(0), V(0), V(0)});
    ASSERT_GE(registered.Num(), 0);
    EXPECT_DOUBLE_EQ(Call("external_call", {registered}).Num(), 0);
    const V reg = Define(library, "ck47_RegisterCallbacks", {V(0), V(0), V(4), V(1), V(1), V(1), V(1)});
    ASSERT_GE(reg.Num(), 0);
    // The test makes no call to reg itself, so this 1 comes from the definition alone.
    EXPECT_DOUBLE_EQ(Call("external_call", {registered}).Num(), 1);
    // Defined again: the same entry, given the callbacks again.
    EXPECT_DOUBLE_EQ(Define(library, "ck47_RegisterCallbacks", {V(0), V(0), V(4), V(1), V(1), V(1), V(1)}).Num(),
                     reg.Num());
    EXPECT_DOUBLE_EQ(Call("external_call", {registered}).Num(), 2);

    const V post = Define(library, "ck47_post", {V(0), V(0), V(1), V(0)});
    ASSERT_GE(post.Num(), 0);
    // Taken before the call, so that the check below measures only what the library's thread adds.
    const int32_t pending = Async_PendingCount();
    const int32_t map = static_cast<int32_t>(Call("external_call", {post, V(42.25)}).Num());
    ASSERT_NE(DsMap_Get(map), nullptr);
    // "first" from the creation, then "value" and "text" added one by one.
    EXPECT_EQ(DsMap_Get(map)->Size(), 3);
    EXPECT_EQ(Async_PendingCount(), pending + 1);
    // Find takes a key by address, so each key needs a named value that outlives the lookup.
    V key("value"), text("text"), first("first");
    const DsMapEntry* value = DsMap_Get(map)->Find(&key.v);
    ASSERT_NE(value, nullptr);
    EXPECT_DOUBLE_EQ(value->value.val, 42.25);
    const DsMapEntry* words = DsMap_Get(map)->Find(&text.v);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(TextOf(words->value), "from the thread");
    const DsMapEntry* one = DsMap_Get(map)->Find(&first.v);
    ASSERT_NE(one, nullptr);
    EXPECT_DOUBLE_EQ(one->value.val, 1.5);
}

}  // namespace Ck47Ext
