// http_get_file over a file that is already there: a download whose write
// fails (the file-size limit standing in for a full disk) reports status -1
// and leaves the old file as it was.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "../platform/Services_TestUtil.h"
#include "LoopbackListen.h"
#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

// The body is four times the limit, 65536 bytes against 16384, so a download written under the
// limit cannot fit, while the same body fits once the limit is lifted.
constexpr size_t kSvcCheck15Body = 64 * 1024;
constexpr rlim_t kSvcCheck15FileLimit = 16 * 1024;

// Answers every request with kSvcCheck15Body bytes of 'n'.
struct SvcCheck15FileServer {
    int listener = -1;
    int port = 0;
    std::thread acceptor;
    SvcCheck15FileServer()
    {
        // The socket must be listening before the thread starts, because the thread passes it to
        // accept at once.
        listener = Loopback_Listen(4, &port);
        acceptor = std::thread([this] {
            for (;;) {
                const int c = accept(listener, nullptr, nullptr);
                // The loop ends only here, when accept fails after the destructor shuts the
                // listener down.
                if (c < 0) return;
                std::string in = Loopback_ReadRequestHead(c);
                const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSvcCheck15Body) +
                                          "\r\nConnection: close\r\n\r\n" + std::string(kSvcCheck15Body, 'n');
                // With MSG_NOSIGNAL a client that has gone away gives a send error instead of a
                // SIGPIPE, which would end the whole test process.
                send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
                close(c);
            }
        });
    }
    ~SvcCheck15FileServer()
    {
        // The shutdown wakes a thread blocked in accept; with close alone it could stay blocked
        // and the join below would hang.
        shutdown(listener, SHUT_RDWR);
        close(listener);
        acceptor.join();
    }
};

// The value 1 doubles as "no final status yet", which the test's polling loops wait on.
double g_svcCheck15FileStatus = 1;

void SvcCheck15FileRecord(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_HTTP) return;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    V key("status");
    DsMapEntry* e = m ? m->Find(&key.v) : nullptr;
    // Events with status 1 are passed over, so polling goes on until another status, such as -1 or
    // 0, arrives.
    if (e && e->value.val != 1) g_svcCheck15FileStatus = e->value.val;
}

struct SvcCheck15HttpFile : ServicesTest {
    void (*saved)(CRoom*, int32_t, int32_t) = nullptr;
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("http_get_file") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        saved = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = SvcCheck15FileRecord;
        g_svcCheck15FileStatus = 1;
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        g_pSequenceDispatchObjectEvent = saved;
        // The folder set by the test belongs to a TempDir local to its body, which is already
        // destroyed here.
        LoadSave_SetSaveFolder(nullptr);
        ServicesTest::TearDown();
    }
};

std::string SvcCheck15Contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

TEST_F(SvcCheck15HttpFile, AFailedWriteLeavesTheFileThatWasThere)
{
    SvcCheck15FileServer server;
    svc_test::TempDir save;
    LoadSave_SetSaveFolder(save.path.c_str());
    const std::string old = "the level pack saved before";
    std::ofstream(save.path + "/pack.dat", std::ios::binary) << old;

    const std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/pack";
    ASSERT_GE(Call("http_get_file", {V(url.c_str()), V("pack.dat")}).Num(), 0);
    // Files may not grow past 16 KiB while the answer is written.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit capped = saved;
    // Only the soft limit is lowered; with the hard limit kept, the process may raise it again
    // afterwards.
    capped.rlim_cur = kSvcCheck15FileLimit;
    // SIGXFSZ ends the process by default. Ignored before the limit is set, it lets an oversized
    // write fail with an error instead.
    void (*savedSignal)(int) = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &capped), 0);
    // At 5 ms a round this gives up after roughly ten seconds, leaving the status at 1 so that the
    // check below fails rather than hangs.
    for (int i = 0; i < 2000 && g_svcCheck15FileStatus == 1; ++i) {
        Http_ProcessResponses();
        if (g_svcCheck15FileStatus == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The limit is lifted before the signal's old action returns, so no write meets the limit with
    // the default action in place.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedSignal);

    EXPECT_EQ(g_svcCheck15FileStatus, -1);
    const std::string kept = SvcCheck15Contents(save.path + "/pack.dat");
    EXPECT_TRUE(kept == old) << "the file now holds " << kept.size() << " bytes";

    // Without the limit the download replaces the file whole.
    g_svcCheck15FileStatus = 1;
    ASSERT_GE(Call("http_get_file", {V(url.c_str()), V("pack.dat")}).Num(), 0);
    // This loop runs only because the status was set back to 1; the -1 from the first download
    // would end it at once.
    for (int i = 0; i < 2000 && g_svcCheck15FileStatus == 1; ++i) {
        Http_ProcessResponses();
        if (g_svcCheck15FileStatus == 1) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(g_svcCheck15FileStatus, 0);
    const std::string replaced = SvcCheck15Contents(save.path + "/pack.dat");
    EXPECT_TRUE(replaced == std::string(kSvcCheck15Body, 'n')) << "the file holds " << replaced.size() << " bytes";
}
