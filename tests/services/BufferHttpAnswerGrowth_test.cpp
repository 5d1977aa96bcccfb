// An http_request answering into a buffer copies the answer in on the main
// thread when it is delivered and never reads the buffer meanwhile: the game
// may still grow or resize the buffer while the request is in flight, and
// the answer then lands at its position. Only buffer_delete is refused until
// then. A holder that reads the block in place (a sound made from it) keeps
// the block, from the game's writes and from the answer alike.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "HttpEventsTest.h"
#include "LoopbackListen.h"
#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "platform/Console.h"

using namespace services_test;

namespace {

double g_check32BufHttpResult = -99;
double g_check32BufHttpStatus = -99;

double Check32BufHttpField(int32_t map, const char* key)
{
    CDS_Map* m = DsMap_Get(map);
    if (m == nullptr) return -99;
    V k(key);
    DsMapEntry* e = m->Find(&k.v);
    return e ? e->value.val : -99;
}

void Check32BufHttpRecord(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_HTTP) return;
    const double status = Check32BufHttpField(g_AsyncLoadMap, "status");
    if (status == 1) return;  // progress
    g_check32BufHttpStatus = status;
    g_check32BufHttpResult = Check32BufHttpField(g_AsyncLoadMap, "result");
}

struct Check32Buf_HttpAnswerGrowth : HttpEventsTest<Check32BufHttpRecord> {
    // Answers every request with "hello".
    LoopbackConnections server{8, [](int c) {
                                   Loopback_ReadRequestHead(c);
                                   const std::string answer =
                                       "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
                                   send(c, answer.data(), answer.size(), MSG_NOSIGNAL);
                                   close(c);
                               }};

    void SetUp() override
    {
        // Before the queue's set-up: entering the area resets the event hooks.
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        HttpEventsTest::SetUp();
        Buffer_FreeAll();
        g_check32BufHttpResult = g_check32BufHttpStatus = -99;
    }
    void TearDown() override
    {
        HttpEventsTest::TearDown();
        Buffer_FreeAll();
    }
    // An http_request answering into the (empty) buffer.
    void Ask(int32_t b)
    {
        const int32_t headers = DsMap_CreateWithPairs(0);
        const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/";
        EXPECT_GE(Call("http_request", {V(url.c_str()), V("GET"), V::Ref(REFTYPE_DS_MAP, headers), V(b)}).Num(), 0);
    }
    // Steps the queue until the answer is delivered (or 10 s pass).
    static bool Delivered()
    {
        for (int i = 0; i < 2000 && g_check32BufHttpStatus == -99; ++i) {
            Http_ProcessResponses();
            if (g_check32BufHttpStatus == -99) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return g_check32BufHttpStatus != -99;
    }
    static std::string Bytes(int32_t b, int32_t offset, int32_t count)
    {
        const IBuffer* buf = Buffer_Get(b);
        if (buf == nullptr || offset + count > buf->Size()) return "<outside>";
        return std::string(reinterpret_cast<const char*>(buf->Data()) + offset, static_cast<size_t>(count));
    }
};

TEST_F(Check32Buf_HttpAnswerGrowth, TheBufferGrowsWhileTheRequestIsInFlight)
{
    const int32_t b = static_cast<int32_t>(Call("buffer_create", {V(1), V(int(buffer_grow)), V(1)}).Num());
    Ask(b);
    ASSERT_EQ(Buffer_Get(b)->m_pendingOperations, 1);
    EXPECT_EQ(ReportOf([&] {
                  EXPECT_EQ(Call("buffer_write", {V(b), V(buffer_text), V("ABCDEFGH")}).Num(), 0);
                  Call("buffer_resize", {V(b), V(12)});
              }),
              "");
    EXPECT_EQ(Call("buffer_get_size", {V(b)}).Num(), 12);
    EXPECT_EQ(ReportOf([&] { Call("buffer_delete", {V(b)}); }), "Cannot delete buffer, it's in use by 1 others");

    ASSERT_TRUE(Delivered());
    EXPECT_EQ(g_check32BufHttpStatus, 0);
    // The answer lands at the position the writes left, and grows the buffer past it.
    EXPECT_EQ(g_check32BufHttpResult, 13);
    EXPECT_EQ(Bytes(b, 0, 13), "ABCDEFGHhello");
    EXPECT_EQ(Buffer_Get(b)->m_pendingOperations, 0);
    EXPECT_EQ(ReportOf([&] { Call("buffer_delete", {V(b)}); }), "");
    EXPECT_EQ(Buffer_Get(b), nullptr);
}

// Raised as a buffer sound raises it: the game's growth is refused with the
// holder alone counted, and the answer copies only what fits.
TEST_F(Check32Buf_HttpAnswerGrowth, AnInPlaceHolderKeepsTheBlockUnderIt)
{
    const int32_t b = static_cast<int32_t>(Call("buffer_create", {V(4), V(int(buffer_grow)), V(1)}).Num());
    IBuffer* buffer = Buffer_Get(b);
    ++buffer->m_pendingOperations;
    Ask(b);
    const uint8_t* block = buffer->Data();
    EXPECT_EQ(ReportOf([&] { Call("buffer_resize", {V(b), V(64)}); }), "Cannot resize buffer, it's in use by 1 others");
    EXPECT_EQ(ReportOf([&] { Call("buffer_delete", {V(b)}); }), "Cannot delete buffer, it's in use by 2 others");

    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    const bool delivered = Delivered();
    g_pErrorConsole = saved;
    ASSERT_TRUE(delivered);
    EXPECT_NE(
        console.m_text.find("http_request: Cannot grow buffer " + std::to_string(b) + ", it's in use by 1 others"),
        std::string::npos)
        << console.m_text;
    EXPECT_EQ(buffer->Data(), block);
    EXPECT_EQ(buffer->Size(), 4);
    EXPECT_EQ(Bytes(b, 0, 4), "hell");
    EXPECT_EQ(buffer->m_pendingOperations, 1);
    --buffer->m_pendingOperations;
}

}  // namespace
