// http_request with header maps whose texts run game code that changes or
// destroys the map, and the HTTP built-ins given addresses that are not ones.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackListen.h"
#include "HttpEventsTest.h"
#include "ServicesTestUtil.h"
#include "core/Struct.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Steps.h"
#include "platform/MemoryManager.h"
#include "services/Http_Requests.h"

using namespace services_test;

namespace {

// A loopback server that keeps each request's head and answers "ok".
struct SvcCheck8Server {
    int listener = -1;
    int port = 0;
    std::thread acceptor;
    std::mutex lock;
    std::vector<std::string> heads;

    SvcCheck8Server()
    {
        listener = Loopback_Listen(8, &port);
        acceptor = std::thread([this] {
            for (;;) {
                const int c = accept(listener, nullptr, nullptr);
                if (c < 0) return;
                std::string in = Loopback_ReadRequestHead(c);
                {
                    std::lock_guard<std::mutex> hold(lock);
                    heads.push_back(in.substr(0, in.find("\r\n\r\n") + 2));
                }
                const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
                close(c);
            }
        });
    }
    ~SvcCheck8Server()
    {
        shutdown(listener, SHUT_RDWR);
        close(listener);
        acceptor.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
};

std::vector<std::pair<double, double>> g_svcCheck8Results;  // id, status

void SvcCheck8Record(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_HTTP) return;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (m == nullptr) return;
    V idKey("id"), statusKey("status");
    DsMapEntry* id = m->Find(&idKey.v);
    DsMapEntry* status = m->Find(&statusKey.v);
    if (id && status && status->value.val != 1) g_svcCheck8Results.emplace_back(id->value.val, status->value.val);
}

struct SvcCheck8Http : HttpEventsTest<SvcCheck8Record> {
    void SetUp() override
    {
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        HttpEventsTest::SetUp();
        g_svcCheck8Results.clear();
    }
    // The status of the request's result (waits up to 10 s for it).
    static double StatusOf(double id)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            Http_ProcessResponses();
            for (const auto& [got, status] : g_svcCheck8Results)
                if (got == id) return status;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "no result for request " << id;
        return 1;
    }
};

// The header map the game code below works on.
int32_t g_svcCheck8Map = -1;

void SvcCheck8DestroyingToString(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Call("ds_map_destroy", {V::Ref(REFTYPE_DS_MAP, g_svcCheck8Map)});
    RValue_SetString(&result, "v");
}

void SvcCheck8ClearingToString(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Call("ds_map_clear", {V::Ref(REFTYPE_DS_MAP, g_svcCheck8Map)});
    RValue_SetString(&result, "v");
}

// Two hundred pairs more: the map's table regrows.
void SvcCheck8GrowingToString(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    for (int i = 0; i < 200; ++i)
        Call("ds_map_set", {V::Ref(REFTYPE_DS_MAP, g_svcCheck8Map), V(("X-Grown-" + std::to_string(i)).c_str()), V(i)});
    RValue_SetString(&result, "v");
}

void SvcCheck8FailingToString(RValue&, CInstance*, CInstance*, int32_t, RValue*)
{
    Error_Report("svcCheck8 toString failed");
}

V SvcCheck8Texted(TBuiltinFunction toString)
{
    V s;
    RValue_SetNewStruct(&s.v)->AddObject("toString", JS_NewBuiltinFunction(toString, 0, false), PROP_DEFAULT);
    return s;
}

}  // namespace

// A header value's toString that destroys, empties or grows the header map:
// the headers are the pairs the map held when the request was made, none read
// from freed memory, and the request goes out with them.
TEST_F(SvcCheck8Http, HeaderTextsThatChangeTheMapSendThePairsItHeld)
{
    SvcCheck8Server server;
    const struct {
        const char* name;
        TBuiltinFunction toString;
    } cases[] = {
        {"destroying", SvcCheck8DestroyingToString},
        {"clearing", SvcCheck8ClearingToString},
        {"growing", SvcCheck8GrowingToString},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const V map = Call("ds_map_create");
        g_svcCheck8Map = map.Index();
        for (int i = 0; i < 8; ++i)
            Call("ds_map_set", {map, V(("X-Plain-" + std::to_string(i)).c_str()), V(i)});
        Call("ds_map_set", {map, V("X-Texted"), SvcCheck8Texted(c.toString)});

        const double id =
            Call("http_request", {V(server.Url("/h").c_str()), V("GET"), map, V("")}).Num();
        ASSERT_GE(id, 0);
        EXPECT_EQ(StatusOf(id), 0);
        std::lock_guard<std::mutex> hold(server.lock);
        ASSERT_FALSE(server.heads.empty());
        const std::string& head = server.heads.back();
        for (int i = 0; i < 8; ++i)
            EXPECT_NE(head.find("\r\nX-Plain-" + std::to_string(i) + ": " + std::to_string(i) + "\r\n"),
                      std::string::npos)
                << head;
        EXPECT_NE(head.find("\r\nX-Texted: v\r\n"), std::string::npos) << head;
        EXPECT_EQ(head.find("X-Grown-"), std::string::npos) << head;
        if (Call("ds_exists", {map, V(DS_TYPE_MAP)}).Num() != 0) Call("ds_map_destroy", {map});
    }
}

// Numbers as header values have the text every text argument gives them,
// however large: not cut at 63 characters, NaN spelled as elsewhere.
TEST_F(SvcCheck8Http, NumberHeaderValuesAreWrittenWhole)
{
    SvcCheck8Server server;
    const V map = Call("ds_map_create");
    Call("ds_map_set", {map, V("X-Big"), V(1e100)});
    Call("ds_map_set", {map, V("X-Int"), V(-3)});
    Call("ds_map_set", {map, V("X-Frac"), V(0.25)});
    Call("ds_map_set", {map, V("X-NaN"), V(std::nan(""))});
    const double id = Call("http_request", {V(server.Url("/n").c_str()), V("GET"), map, V("")}).Num();
    ASSERT_GE(id, 0);
    EXPECT_EQ(StatusOf(id), 0);
    std::lock_guard<std::mutex> hold(server.lock);
    ASSERT_EQ(server.heads.size(), 1u);
    const std::string& head = server.heads[0];
    char big[400];
    snprintf(big, sizeof big, "X-Big: %.2f", 1e100);
    for (const std::string& line : {std::string(big), std::string("X-Int: -3"), std::string("X-Frac: 0.25"),
                                   std::string("X-NaN: NaN")})
        EXPECT_NE(head.find("\r\n" + line + "\r\n"), std::string::npos) << line << "\n" << head;
    Call("ds_map_destroy", {map});
}

// A header text whose toString raises an error: the request is not made, the
// buffer meant for the answer is not held by it (nor is anything else: the
// leak check at exit sees it otherwise), and the buffer can go.
TEST_F(SvcCheck8Http, AHeaderTextRaisingAnErrorMakesNoRequestAndHoldsNothing)
{
    const V map = Call("ds_map_create");
    Call("ds_map_set", {map, V("X-Texted"), SvcCheck8Texted(SvcCheck8FailingToString)});
    const V buffer = Call("buffer_create", {V(1), V(1), V(1)});
    EXPECT_EQ(ReportOf([&] { Call("http_request", {V("http://127.0.0.1:9/h"), V("GET"), map, buffer}); }),
              "svcCheck8 toString failed");
    EXPECT_EQ(HTTP_RunningCount(), 0);
    EXPECT_EQ(ReportOf([&] { Call("buffer_delete", {buffer}); }), "");
    Call("ds_map_destroy", {map});
}

// Addresses that are not ones: those without "http://" or "https://" make no
// request; the others fail with status -1, and a line break or a control
// character in one never reaches a server as a line of its own (a space is
// sent as %20).
TEST_F(SvcCheck8Http, AddressesThatAreNotOnesSendNothing)
{
    SvcCheck8Server server;
    for (const std::string& url : {std::string("ftp://127.0.0.1/"), std::string("HTTP://127.0.0.1/"), std::string("")}) {
        EXPECT_EQ(Call("http_get", {V(url.c_str())}).Num(), -1) << url;
        EXPECT_EQ(Call("http_request", {V(url.c_str()), V("GET"), V(-1), V("")}).Num(), -1) << url;
    }
    const std::string bad[] = {server.Url("/a\r\nX-Injected: 1"), server.Url("/a\nX-Injected: 1"),
                               server.Url("/a\x01"), "http://", "http://[", "http://127.0.0.1:99999/"};
    for (const std::string& url : bad) {
        SCOPED_TRACE(url);
        const double get = Call("http_get", {V(url.c_str())}).Num();
        const double request = Call("http_request", {V(url.c_str()), V("GET"), V(-1), V("")}).Num();
        ASSERT_GE(get, 0);
        ASSERT_GE(request, 0);
        EXPECT_EQ(StatusOf(get), -1);
        EXPECT_EQ(StatusOf(request), -1);
    }
    std::lock_guard<std::mutex> hold(server.lock);
    EXPECT_TRUE(server.heads.empty()) << server.heads.front();
}
