// A connect that does not wait, with the handshake: the server's side played
// by a plain socket, the outcome one non-blocking-connect event per attempt,
// posted only once the answer was checked, or at the first fault.
#include "NetTestUtil.h"
#include "platform/Console.h"

using namespace net_test;

namespace {

// Network time in microseconds, moved only by the tests: connectTimeoutMs is 3000, and the
// time-out cases step this by about 3000000.
int64_t s_asyncNow = 1000000;
int64_t AsyncClock() { return s_asyncNow; }

std::vector<uint8_t> AsyncGreeting() { return std::vector<uint8_t>(kNetGreeting, kNetGreeting + kNetGreetingSize); }

std::vector<uint8_t> AsyncAnswer(uint32_t first)
{
    std::vector<uint8_t> d;
    PutLE(d, first);
    PutLE(d, kServerSignature2);
    PutLE(d, 12);
    return d;
}

struct AsyncHandshakeTest : NetTest {
    void SetUp() override
    {
        // The base set-up runs first because it resets g_NetSettings, which would wipe
        // asyncConnect. Its TearDown puts the default clock back.
        NetTest::SetUp();
        s_asyncNow = 1000000;
        g_pNetClock = AsyncClock;
        g_NetSettings.asyncConnect = true;
    }
    static void Steps(int n)
    {
        for (int i = 0; i < n; ++i) {
            Network_Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST_F(AsyncHandshakeTest, OneEventAfterTheAnswerOrAtTheFirstFault)
{
    enum Peer { GOOD, OTHER_GREETING, OTHER_ANSWER, CLOSES, SILENT, NO_ANSWER };
    const struct Case {
        const char* name;
        Peer peer;
        int succeeded;
        const char* line;
    } cases[] = {
        {"greeting and answer", GOOD, 1, "Socket(%d): Handshake completed."},
        {"another greeting", OTHER_GREETING, 0, "Handshake step 1 failed (format mismatch)"},
        {"another answer", OTHER_ANSWER, 0, "Handshake step 2 failed (format mismatch)"},
        {"the server closes at once", CLOSES, 0, "Handshake step 1 failed"},
        {"no greeting within the time-out", SILENT, 0, "Handshake step 1 timed out"},
        {"no answer within the time-out", NO_ANSWER, 0, "Handshake step 2 timed out"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events().clear();
        int32_t port = 0;
        const int listener = LoopbackSocket(SOCK_STREAM, &port);
        TErrStreamConsole console;
        tagIConsole* saved = g_pErrorConsole;
        g_pErrorConsole = &console;
        const int32_t client = NewSocket(SOCKET_TCP);
        zbSocket* s = g_SocketTable[client].socket;
        // The client and the server's side share one thread, so the call has to return before
        // accept runs; the listening socket's backlog holds the connection until then.
        ASSERT_EQ(s->ConnectWrap("127.0.0.1", port, true), 0);
        const int peer = accept(listener, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        // The connection stands but no greeting was sent, so no outcome may be posted yet.
        Steps(5);
        EXPECT_TRUE(EventsOfType(4).empty());
        switch (c.peer) {
        case GOOD:
        case OTHER_ANSWER:
        case NO_ANSWER: {
            RawWrite(peer, AsyncGreeting());
            Steps(5);
            EXPECT_TRUE(EventsOfType(4).empty());
            // The client wrote its 16-byte reply during the steps above, so the read need not pump
            // the network step.
            std::vector<uint8_t> login = RawRead(peer, 16, false);
            ASSERT_EQ(login.size(), 16u);
            if (c.peer == NO_ANSWER) {
                // Exactly 3000 ms, the time-out itself, must not yet fail the attempt; the further
                // 2 ms must.
                s_asyncNow += 3000000;
                Steps(3);
                EXPECT_TRUE(EventsOfType(4).empty());  // not yet past the time-out
                s_asyncNow += 2000;
            } else {
                // Flipping the lowest bit of the first signature leaves the length and the other
                // fields valid, so only the comparison of the signature can fail.
                RawWrite(peer, AsyncAnswer(c.peer == GOOD ? kServerSignature1 : kServerSignature1 ^ 1));
            }
            break;
        }
        case OTHER_GREETING: {
            std::vector<uint8_t> other = AsyncGreeting();
            // One changed byte at unchanged length tests the content of the greeting and not its
            // size.
            other[3] = 'k';
            RawWrite(peer, other);
            break;
        }
        case CLOSES:
            close(listener);
            break;
        case SILENT:
            s_asyncNow += 3002000;
            break;
        }
        if (c.peer == CLOSES) shutdown(peer, SHUT_RDWR);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(4).empty(); }));
        // Further steps give a wrongly repeated event the chance to show before the count is
        // checked.
        Steps(5);
        // The console lives only for this pass, so the global pointer must leave it before the
        // pass ends.
        g_pErrorConsole = saved;
        ASSERT_EQ(EventsOfType(4).size(), 1u) << console.Text();
        EXPECT_EQ(EventsOfType(4)[0].N("succeeded"), c.succeeded);
        EXPECT_EQ(EventsOfType(4)[0].N("id"), client);
        EXPECT_FALSE(s->m_handshakeRunning);
        // Only a completed handshake keeps the descriptor; after a fault m_handle is negative.
        EXPECT_EQ(s->m_handle >= 0, c.succeeded == 1);
        std::string line = c.line;
        if (line.find("%d") != std::string::npos) line = "Socket(" + std::to_string(client) + "): Handshake completed.";
        EXPECT_NE(std::string(console.Text()).find(line), std::string::npos) << console.Text();
        close(peer);
        // CLOSES has already closed the listener, and a second close could hit a descriptor that
        // has since been given the same number.
        if (c.peer != CLOSES) close(listener);
        Network_DestroySocket(client);
    }
}

}  // namespace
