// A raw server at its maximum: the client past it is turned away, and a place
// freed by the script destroying a client's socket, or by a client leaving,
// is taken by the next one; the destroyed client's peer sees its connection
// end and no disconnect event is posted for it.
#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

struct ServerPlacesTest : NetBuiltinTest {
};

int32_t ServerPlacesLocalPort(int fd)
{
    sockaddr_in a{};
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin_port);
}

// The client index the server's connect event gave the peer fd.
int32_t ServerPlacesClientOf(int fd)
{
    const int32_t port = ServerPlacesLocalPort(fd);
    for (const Event& e : EventsOfType(1))
        if (e.N("other_port") == port) return static_cast<int32_t>(e.N("socket"));
    return -1;
}

// Whether the peer fd's connection has ended (its read finds the end).
bool ServerPlacesEnded(int fd)
{
    uint8_t byte = 0;
    for (int i = 0; i < 500; ++i) {
        Network_Update();
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) == 1) return recv(fd, &byte, 1, 0) <= 0;
    }
    return false;
}

TEST_F(ServerPlacesTest, PlacesFreedByDestroyOrLeavingAreTakenAgain)
{
    const double server = Call("network_create_server_raw", {N(SOCKET_TCP), N(0), N(2)});
    ASSERT_EQ(server, 0);
    zbServer* s = g_SocketTable[0].server;
    sockaddr_in6 bound{};
    socklen_t length = sizeof bound;
    getsockname(s->m_listen->m_handle, reinterpret_cast<sockaddr*>(&bound), &length);
    const int32_t port = ntohs(bound.sin6_port);

    const int a = RawConnect(port);
    const int b = RawConnect(port);
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(1).size() == 2; }));
    const int32_t clientA = ServerPlacesClientOf(a);
    const int32_t clientB = ServerPlacesClientOf(b);
    ASSERT_GE(clientA, 0);
    ASSERT_GE(clientB, 0);

    ConsoleCapture console;
    const int turnedAway = RawConnect(port);
    EXPECT_EQ(RawRead(turnedAway, 6), Bytes("TX:BYE"));
    EXPECT_EQ(s->m_clientCount, 2);

    // The script lets client A go.
    Call("network_destroy", {N(clientA)});
    EXPECT_FALSE(g_SocketTable[clientA].inUse);
    EXPECT_EQ(s->m_clientCount, 1);
    EXPECT_TRUE(ServerPlacesEnded(a));
    const int c = RawConnect(port);
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(1).size() == 3; }));
    EXPECT_GE(ServerPlacesClientOf(c), 0);
    EXPECT_EQ(s->m_clientCount, 2);

    // Client B leaves by itself: one disconnect event, for B only.
    close(b);
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(2).size() == 1; }));
    EXPECT_EQ(EventsOfType(2)[0].N("socket"), clientB);
    const int d = RawConnect(port);
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(1).size() == 4; }));
    EXPECT_GE(ServerPlacesClientOf(d), 0);
    EXPECT_EQ(s->m_clientCount, 2);

    const std::string text = console.error.Text();
    size_t refusals = 0;
    for (size_t at = text.find("Client Refused"); at != std::string::npos; at = text.find("Client Refused", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 1u) << text;
    for (int i = 0; i < 5; ++i) Network_Update();
    EXPECT_EQ(EventsOfType(2).size(), 1u);
    for (const int fd : {a, turnedAway, c, d}) close(fd);
}

}  // namespace
