// HTTP requests from start to end as a game sees them: the game ending with
// requests both running and waiting for a slot, and a download whose folder
// turns into a link out of the save area while it runs.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../platform/Services_TestUtil.h"
#include "HttpEventsTest.h"
#include "LoopbackListen.h"
#include "ServicesTestUtil.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "platform/LoadSave.h"
#include "services/Http_Requests.h"

using namespace services_test;

namespace {

// "/hold" is answered once released (or when the test ends), every other
// path at once with "hello".
struct Check31HttpHoldServer {
    std::atomic<bool> release{false};
    void Answer(int c)
    {
        std::string in = Loopback_ReadRequestHead(c);
        if (in.find(" /hold ") != std::string::npos)
            while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        shutdown(c, SHUT_WR);
        close(c);
    }
    LoopbackConnections connections{32, [this](int c) { Answer(c); }};
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(connections.Port()) + path; }
};

// Lets the held answers go before the server joins its threads.
struct Check31HttpReleaseAtEnd {
    Check31HttpHoldServer& server;
    ~Check31HttpReleaseAtEnd() { server.release = true; }
};

struct Check31HttpResult {
    double id;
    double status;
    std::string result;
};
std::vector<Check31HttpResult> g_check31HttpResults;
int g_check31HttpProgress = 0;

double Check31HttpNumber(CDS_Map* m, const char* name)
{
    V key(name);
    DsMapEntry* e = m->Find(&key.v);
    return e ? e->value.val : -99;
}

void Check31HttpKeep(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_HTTP) return;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (m == nullptr) return;
    const double status = Check31HttpNumber(m, "status");
    if (status == 1) {
        ++g_check31HttpProgress;
        return;
    }
    V key("result");
    DsMapEntry* e = m->Find(&key.v);
    const char* text = e ? RValue_GetText(&e->value) : nullptr;
    g_check31HttpResults.push_back({Check31HttpNumber(m, "id"), status, text ? text : ""});
}

struct Check31HttpLifecycle : HttpEventsTest<Check31HttpKeep> {
    void SetUp() override
    {
        HttpEventsTest::SetUp();
        g_check31HttpResults.clear();
        g_check31HttpProgress = 0;
    }
    void TearDown() override
    {
        LoadSave_SetSaveFolder(nullptr);
        HttpEventsTest::TearDown();
    }
    // Runs frames until n results have arrived (or a long wait has passed).
    static void WaitResults(size_t n)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (g_check31HttpResults.size() < n && std::chrono::steady_clock::now() < deadline) {
            Http_ProcessResponses();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

}  // namespace

// The game ends with eight requests running and three waiting for a slot:
// none of them is delivered afterwards, even once the server answers, the
// slots are free again, and the next game's requests all start at once and
// are answered.
TEST_F(Check31HttpLifecycle, GameEndWithRequestsRunningAndWaiting)
{
    Check31HttpHoldServer server;
    Check31HttpReleaseAtEnd releaseAtEnd{server};
    std::vector<double> held;
    for (int i = 0; i < HTTP_MAX_RUNNING + 3; ++i)
        held.push_back(Call("http_get", {V(server.Url("/hold").c_str())}).Num());
    for (int frame = 0; frame < 5; ++frame) {
        Http_ProcessResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(HTTP_RunningCount(), HTTP_MAX_RUNNING);
    EXPECT_EQ(HTTP_StateOf(static_cast<int32_t>(held.back())), ASYNC_STATE_WAIT_GET);

    Async_ClearRequests();  // as the game's end does
    EXPECT_EQ(HTTP_RunningCount(), 0);
    EXPECT_EQ(Async_PendingCount(), 0);
    server.release = true;
    for (int frame = 0; frame < 40; ++frame) {
        Http_ProcessResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(g_check31HttpResults.empty());
    EXPECT_EQ(g_check31HttpProgress, 0);

    std::vector<double> next;
    for (int i = 0; i < HTTP_MAX_RUNNING; ++i) next.push_back(Call("http_get", {V(server.Url("/text").c_str())}).Num());
    EXPECT_EQ(HTTP_RunningCount(), HTTP_MAX_RUNNING);
    for (double id : next) EXPECT_NE(HTTP_StateOf(static_cast<int32_t>(id)), ASYNC_STATE_WAIT_GET) << id;
    WaitResults(next.size());
    ASSERT_EQ(g_check31HttpResults.size(), next.size());
    for (const Check31HttpResult& r : g_check31HttpResults) {
        EXPECT_NE(std::find(next.begin(), next.end(), r.id), next.end()) << r.id;
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.result, "hello");
    }
}

// The save area's folder a download was started into is replaced by a link
// out of the save area before the answer arrives: the file is not written
// through the link, and the result says so.
TEST_F(Check31HttpLifecycle, AFolderTurnedIntoALinkOutDuringTheDownloadIsRefused)
{
    Check31HttpHoldServer server;
    Check31HttpReleaseAtEnd releaseAtEnd{server};
    svc_test::TempDir save;
    svc_test::TempDir outside;
    LoadSave_SetSaveFolder(save.path.c_str());
    svc_test::CaptureErrors errors;
    const double id = Call("http_get_file", {V(server.Url("/hold").c_str()), V("levels/pack.dat")}).Num();
    ASSERT_GE(id, 0);
    ASSERT_TRUE(std::filesystem::is_directory(save.path + "/levels"));
    std::filesystem::remove_all(save.path + "/levels");
    std::filesystem::create_directory_symlink(outside.path, save.path + "/levels");
    server.release = true;
    WaitResults(1);
    ASSERT_EQ(g_check31HttpResults.size(), 1u);
    EXPECT_EQ(g_check31HttpResults[0].id, id);
    EXPECT_EQ(g_check31HttpResults[0].status, -1);
    EXPECT_FALSE(std::filesystem::exists(outside.path + "/pack.dat"));
    EXPECT_NE(errors.Text().find("leaves the save area"), std::string::npos) << errors.Text();
}
