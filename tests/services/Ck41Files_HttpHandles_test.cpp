// http_request given a header map or a body buffer by a number past the int
// range (or not a number at all): that is no handle, so no map's pairs go out
// as headers, no buffer's bytes as the body, and no buffer takes the answer;
// the map or buffer whose index the number would wrap to is left alone.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>

#include "HttpEventsTest.h"
#include "LoopbackListen.h"
#include "ServicesTestUtil.h"
#include "SocketRead.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"

using namespace services_test;

namespace Ck41FilesHttpHandles {

// The whole request (head and body) comes back as the answer's body.
void EchoRequest(int c)
{
    std::string in;
    size_t headEnd = 0, length = 0;
    if (ReadHttpRequest(c, &in, &headEnd, &length)) {
        // The length counts head and body together, so both a header sent from a map and the bytes
        // sent from a buffer can be searched for in the answer's text.
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(in.size()) +
                                  "\r\nConnection: close\r\n\r\n" + in;
        // With MSG_NOSIGNAL a client that has already hung up makes send fail instead of raising
        // SIGPIPE, which would end the whole test process.
        send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    close(c);
}

// The defaults are what AnswerOf hands back on a timeout: -2 differs from the 0 the test expects,
// and text stays false unless the result was a string.
struct Answer {
    double status = -2;
    bool text = false;
    std::string result;
};
// Keyed by the request id as a double, the form in which both http_request and the event's map
// give it. It is global because RecordAnswer is a plain function with no fixture to reach.
std::map<double, Answer> g_answers;

void RecordAnswer(CRoom*, int32_t, int32_t sub)
{
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    if (sub != ASYNC_HTTP || m == nullptr) return;
    auto find = [m](const char* key) {
        V k(key);
        DsMapEntry* e = m->Find(&k.v);
        return e ? &e->value : nullptr;
    };
    const RValue* status = find("status");
    const RValue* id = find("id");
    // An event with status 1 is not kept, so AnswerOf goes on polling until one with another
    // status arrives for that id.
    if (status == nullptr || id == nullptr || status->val == 1) return;
    Answer a;
    a.status = status->val;
    if (const RValue* r = find("result"); r && KindOf(r) == VALUE_STRING) {
        a.text = true;
        a.result = RValue_GetText(r);
    }
    g_answers[id->val] = a;
}

struct Ck41FilesHttpHandles : HttpEventsTest<RecordAnswer> {
    void SetUp() override
    {
        HttpEventsTest::SetUp();
        g_answers.clear();
    }
    // Each turn processes responses and then looks for the id. A timeout is a non-fatal failure,
    // since the ASSERT macros cannot be used in a function that returns a value.
    static Answer AnswerOf(double id)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            Http_ProcessResponses();
            if (auto it = g_answers.find(id); it != g_answers.end()) return it->second;
            std::this_thread::yield();
        }
        ADD_FAILURE() << "no answer for request " << id;
        return {};
    }
};

TEST_F(Ck41FilesHttpHandles, NumbersPastTheIntRangeNameNoMapAndNoBuffer)
{
    LoopbackConnections server(8, EchoRequest);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/echo";
    const int32_t map = DsMap_CreateWithPairs(1, "X-Secret", 0.0, "from-the-map");
    const int32_t full = Buffer_Create(16, buffer_grow, 1);
    const std::string secret = "from-the-buffer";
    Buffer_WriteBytesByIndex(full, reinterpret_cast<const uint8_t*>(secret.data()), static_cast<int32_t>(secret.size()));
    // Nothing is written to this one, so an answer landing in it would show as a used size above
    // 0.
    const int32_t empty = Buffer_Create(16, buffer_grow, 1);
    // Adding or subtracting 2^32 keeps the low 32 bits: index 3 becomes 4294967299, whose low word
    // is 3 again. A double holds such sums exactly.
    const double wrap = 4294967296.0;

    // The handles themselves are used: the echo shows them.
    Answer a = AnswerOf(Call("http_request", {V(url.c_str()), V("POST"), V(map), V(full)}).Num());
    EXPECT_NE(a.result.find("X-Secret: from-the-map"), std::string::npos) << a.result;
    EXPECT_NE(a.result.find(secret), std::string::npos) << a.result;

    // The buffer cases pass -1 as the map, so that only the body argument is on trial.
    const struct {
        const char* what;
        V map, body;
    } cases[] = {
        {"map + 2^32", V(map + wrap), V("body")},
        {"map - 2^32", V(map - wrap), V("body")},
        {"full buffer + 2^32", V(-1), V(full + wrap)},
        {"full buffer - 2^32", V(-1), V(full - wrap)},
        {"empty buffer + 2^32", V(-1), V(empty + wrap)},
        {"empty buffer, NaN map", V(std::nan("")), V(empty + wrap)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const double id = Call("http_request", {V(url.c_str()), V("POST"), c.map, c.body}).Num();
        // The request must still go out with the bad handle ignored; without an id there would be
        // no answer to inspect.
        ASSERT_GE(id, 0);
        a = AnswerOf(id);
        EXPECT_EQ(a.status, 0);
        ASSERT_TRUE(a.text) << "the answer went into a buffer";
        EXPECT_EQ(a.result.find("X-Secret"), std::string::npos) << a.result;
        EXPECT_EQ(a.result.find(secret), std::string::npos) << a.result;
        EXPECT_EQ(Buffer_Get(empty)->UsedSize(), 0);
        EXPECT_EQ(Buffer_Get(empty)->m_pendingOperations, 0);
        EXPECT_EQ(Buffer_Get(full)->m_pendingOperations, 0);
    }
    Buffer_Free(full);
    Buffer_Free(empty);
    DsMap_DestroyIndex(map);
}

}  // namespace Ck41FilesHttpHandles
