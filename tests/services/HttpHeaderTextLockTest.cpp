// The texts of http_request's header pairs are made without the
// data-structure lock held: a struct's toString is game code, and game code
// that posts an event or starts a request takes the request list's lock,
// which every other thread takes before the data-structure lock.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <thread>

#include "ServicesTestUtil.h"
#include "core/Struct.h"
#include "library/Async_Queue.h"
#include "objects/Event_Kinds.h"

using namespace services_test;

namespace {

struct Check21Http_HeaderTextLock : ServicesTest {
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("http_request") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        ServicesTest::TearDown();
    }
};

std::thread g_headerTextPoster;

// Another thread posts an event just as the header's text is made (an audio
// or video notification, say), and the text's game code then posts one of
// its own.
void Check21HttpPostingToString(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    g_headerTextPoster = std::thread([] { Async_PostEvent(-1, ASYNC_SYSTEM_EVENT); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Call("event_perform_async", {V(ASYNC_SYSTEM_EVENT), V(-1)});
    RValue_SetString(&result, "v");
}

void Check21HttpHeaderTextPosts()
{
    alarm(10);  // a deadlock ends the child
    const V map = Call("ds_map_create");
    V text;
    RValue_SetNewStruct(&text.v)->AddObject("toString", JS_NewBuiltinFunction(Check21HttpPostingToString, 0, false),
                                             PROP_DEFAULT);
    Call("ds_map_add", {map, V("X-Text"), text});
    // Headers are built before the address is looked at: no request is made.
    const double id = Call("http_request", {V("ftp://127.0.0.1/"), V("GET"), map, V("")}).Num();
    g_headerTextPoster.join();
    _exit(id == -1 && Async_PendingCount() == 2 ? 0 : 1);
}

TEST_F(Check21Http_HeaderTextLock, AHeaderTextThatPostsAnEventWhileAnotherThreadPostsGoesOn)
{
    // A child started afresh: a forked copy of this process can inherit a
    // lock another thread held at the fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Check21HttpHeaderTextPosts(), testing::ExitedWithCode(0), "");
}

}  // namespace
