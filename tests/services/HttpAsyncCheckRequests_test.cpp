// HTTP requests still in flight when the game ends: the asynchronous list is
// cleared without delivering them, and what each request held goes with it.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "../platform/Services_TestUtil.h"
#include "LoopbackListen.h"
#include "ServicesTestUtil.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

// A loopback port that takes connections (the kernel's backlog) and never
// answers: a request to it stays in flight.
struct SilentServer {
    int listener = -1;
    int port = 0;
    SilentServer() { listener = Loopback_Listen(8, &port); }
    ~SilentServer() { close(listener); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port) + "/never"; }
};

struct HttpInFlightTest : ServicesTest {
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("http_get") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        if (Function_FindBuiltin("buffer_delete") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        Buffer_FreeAll();
        LoadSave_SetSaveFolder(nullptr);
        ServicesTest::TearDown();
    }
};

// A request answering into a buffer keeps the buffer in use only while it
// can still answer: once the list is cleared, buffer_delete works again. The
// file name an http_get_file request carries is freed with it too (the leak
// checker of the sanitizer build sees it otherwise).
TEST_F(HttpInFlightTest, ClearedRequestsLetGoOfTheirBufferAndFileName)
{
    SilentServer server;
    svc_test::TempDir save;
    LoadSave_SetSaveFolder(save.path.c_str());
    EXPECT_GE(Call("http_get_file", {V(server.Url().c_str()), V("reply.txt")}).Num(), 0);
    const int32_t buffer = Buffer_Create(16, buffer_grow, 1);
    ASSERT_GE(buffer, 0);
    EXPECT_GE(Call("http_request", {V(server.Url().c_str()), V("GET"), V(-1), V(buffer)}).Num(), 0);
    EXPECT_EQ(ReportOf([&] { Call("buffer_delete", {V(buffer)}); }), "Cannot delete buffer, it's in use by 1 others");

    Async_ClearRequests();
    EXPECT_EQ(Async_PendingCount(), 0);
    EXPECT_EQ(ReportOf([&] { Call("buffer_delete", {V(buffer)}); }), "");
    EXPECT_EQ(Buffer_Get(buffer), nullptr);
}

}  // namespace
