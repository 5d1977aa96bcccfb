// Connections that end early or are turned away: a server closing after
// part of a handshake message (the bytes it left can never make the whole
// message, so the handshake fails at once, with time standing still), a
// crowd at a server past its maximum, and a socket connected again after
// its connection was lost in the middle of a packet.
#include "NetTestUtil.h"
#include "platform/Console.h"

using namespace net_test;

namespace {

int64_t s_refusedNow = 1000000;
int64_t RefusedClock() { return s_refusedNow; }

struct RefusedTest : NetTest {
    void SetUp() override
    {
        NetTest::SetUp();
        s_refusedNow = 1000000;
        g_pNetClock = RefusedClock;
        g_NetSettings.asyncConnect = true;
    }
};

TEST_F(RefusedTest, AServerClosingMidMessageFailsTheHandshakeAtOnce)
{
    // Our own full server refusing with "TX:BYE", and a plain peer that sends
    // the greeting, takes the login reply and closes after half the answer.
    zbServer* server = nullptr;
    StartServer(server, SOCKET_TCP, false, 1);
    const int first = RawConnect(PortOf(server));
    ASSERT_EQ(RawRead(first, kNetGreetingSize).size(), static_cast<size_t>(kNetGreetingSize));

    int32_t plainPort = 0;
    const int listener = LoopbackSocket(SOCK_STREAM, &plainPort);
    const struct {
        const char* name;
        int32_t port;
        bool plain;
        const char* line;
    } cases[] = {
        {"refused by a full server", PortOf(server), false, "Handshake step 1 failed"},
        {"half an answer", plainPort, true, "Handshake step 2 failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Events().clear();
        TErrStreamConsole console;
        tagIConsole* saved = g_pErrorConsole;
        g_pErrorConsole = &console;
        const int32_t client = NewSocket(SOCKET_TCP);
        ASSERT_EQ(g_SocketTable[client].socket->ConnectWrap("127.0.0.1", c.port, true), 0);
        int peer = -1;
        if (c.plain) {
            peer = accept(listener, nullptr, nullptr);
            RawWrite(peer, std::vector<uint8_t>(kNetGreeting, kNetGreeting + kNetGreetingSize));
            EXPECT_EQ(RawRead(peer, 16).size(), 16u);
            std::vector<uint8_t> half;
            PutLE(half, kServerSignature1);
            RawWrite(peer, half);
            close(peer);
        }
        const bool ended = PumpUntil([] { return !EventsOfType(4).empty(); });
        g_pErrorConsole = saved;
        ASSERT_TRUE(ended);
        EXPECT_EQ(EventsOfType(4)[0].N("succeeded"), 0);
        EXPECT_NE(std::string(console.Text()).find(c.line), std::string::npos) << console.Text();
        Network_DestroySocket(client);
    }
    EXPECT_EQ(server->m_clientCount, 1);
    close(first);
    close(listener);
}

}  // namespace

namespace {

struct CrowdTest : NetTest {};

// Six clients at once at a server of three: the first three are greeted and
// logged in, the others read the farewell and the close; a place that frees
// up is taken by the next client.
TEST_F(CrowdTest, ClientsPastTheMaximumAreRefusedAndAFreedPlaceIsTakenAgain)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_TCP, false, 3);
    std::vector<int> fds;
    for (int i = 0; i < 6; ++i) fds.push_back(RawConnect(PortOf(server)));
    std::vector<uint8_t> login;
    PutLE(login, kClientSignature1);
    PutLE(login, kClientSignature2);
    PutLE(login, 16);
    PutLE(login, 0);
    const std::vector<uint8_t> greeting(kNetGreeting, kNetGreeting + kNetGreetingSize);
    int greeted = 0, refused = 0;
    std::vector<int> admitted;
    for (int fd : fds) {
        // Both answers are at least 6 bytes; the farewell is followed by the close.
        std::vector<uint8_t> head = RawRead(fd, 6);
        if (head == Bytes("TX:BYE")) {
            ++refused;
            EXPECT_TRUE(RawRead(fd, 1).empty());
            continue;
        }
        std::vector<uint8_t> rest = RawRead(fd, kNetGreetingSize - 6);
        head.insert(head.end(), rest.begin(), rest.end());
        EXPECT_EQ(head, greeting);
        ++greeted;
        RawWrite(fd, login);
        admitted.push_back(fd);
    }
    EXPECT_EQ(greeted, 3);
    EXPECT_EQ(refused, 3);
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(1).size() == 3; }));
    EXPECT_EQ(server->m_clientCount, 3);
    ASSERT_EQ(admitted.size(), 3u);

    close(admitted[0]);
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(2).size() == 1; }));
    EXPECT_EQ(server->m_clientCount, 2);
    const int late = RawConnect(PortOf(server));
    EXPECT_EQ(RawRead(late, kNetGreetingSize), greeting);
    RawWrite(late, login);
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(1).size() == 4; }));
    EXPECT_EQ(server->m_clientCount, 3);
    // The freed table entry is the one the newcomer got.
    EXPECT_EQ(EventsOfType(1)[3].N("socket"), EventsOfType(2)[0].N("socket"));
    for (int fd : fds) close(fd);
    close(late);
}

}  // namespace

namespace {

// A connection lost in the middle of a packet, then the socket connected
// again: the new connection's packets arrive as they were sent, with nothing
// of the old one's cut packet in front.
TEST_F(CrowdTest, AReconnectedSocketStartsWithoutTheLostConnectionsBytes)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_TCP, false);
    const int32_t client = NewSocket(SOCKET_TCP);
    zbSocket* s = g_SocketTable[client].socket;
    ASSERT_EQ(s->ConnectWrap("127.0.0.1", PortOf(server), true), 0);
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(1).size() == 1; }));
    int32_t accepted = static_cast<int32_t>(EventsOfType(1)[0].N("socket"));
    std::vector<uint8_t> cut = Framed(Bytes("twenty bytes of it!!"));
    cut.resize(20);
    ASSERT_EQ(g_SocketTable[accepted].socket->Write(cut.data(), 20), 20);
    Network_DestroySocket(accepted);
    for (int i = 0; i < 20; ++i) Network_Update();
    EXPECT_TRUE(EventsOfType(3).empty());

    // The first connect finds the old connection still there and fails
    // (closing it); the next one makes a new connection.
    EXPECT_LT(s->ConnectWrap("127.0.0.1", PortOf(server), true), 0);
    ASSERT_EQ(s->ConnectWrap("127.0.0.1", PortOf(server), true), 0);
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(1).size() == 2; }));
    accepted = static_cast<int32_t>(EventsOfType(1)[1].N("socket"));
    const std::vector<uint8_t> payload = Bytes("a whole packet on the new connection");
    ASSERT_GT(g_SocketTable[accepted].socket->SendPacket(payload.data(), static_cast<int32_t>(payload.size())), 0);
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
    for (int i = 0; i < 5; ++i) Network_Update();
    ASSERT_EQ(EventsOfType(3).size(), 1u);
    EXPECT_EQ(EventsOfType(3)[0].bytes, payload);
}

}  // namespace
