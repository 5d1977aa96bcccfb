// A datagram socket connected with network_connect_raw to one peer and then
// to another: the second connect points its sends at the new peer, as a
// connect of a datagram socket only names where its datagrams go.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

namespace Ck45NetDatagramConnect {

using namespace net_test;

struct Ck45NetDatagramConnect : NetBuiltinTest {};

// What reached fd within a short while.
std::vector<uint8_t> Ck45DgReceived(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 500) != 1) return {};
    uint8_t data[256];
    const ssize_t n = recv(fd, data, sizeof data, MSG_DONTWAIT);
    return n < 0 ? std::vector<uint8_t>{} : std::vector<uint8_t>(data, data + n);
}

TEST_F(Ck45NetDatagramConnect, ASecondConnectPointsTheSocketAtTheNewPeer)
{
    int32_t firstPort = 0, secondPort = 0, boundPort = 0;
    const int first = LoopbackSocket(SOCK_DGRAM, &firstPort);
    const int second = LoopbackSocket(SOCK_DGRAM, &secondPort);
    // A free port for the socket to be bound to.
    close(LoopbackSocket(SOCK_DGRAM, &boundPort));
    const double s = Call("network_create_socket_ext", {N(SOCKET_UDP), N(boundPort)});
    ASSERT_GE(s, 0);
    const int32_t buffer = Buffer_Create(4, buffer_fixed, 1);
    Buffer_WriteBytesByIndex(buffer, reinterpret_cast<const uint8_t*>("ping"), 4);

    EXPECT_EQ(Call("network_connect_raw", {N(s), S("127.0.0.1"), N(firstPort)}), 0);
    EXPECT_EQ(Call("network_send_raw", {N(s), N(buffer), N(4)}), 4);
    EXPECT_EQ(Ck45DgReceived(first), Bytes("ping"));
    {
        ConsoleCapture console;
        EXPECT_EQ(Call("network_connect_raw", {N(s), S("127.0.0.1"), N(secondPort)}), 0) << console.error.Text();
    }
    EXPECT_EQ(Call("network_send_raw", {N(s), N(buffer), N(4)}), 4);
    EXPECT_EQ(Ck45DgReceived(second), Bytes("ping"));
    EXPECT_TRUE(Ck45DgReceived(first).empty());

    // The socket kept its port: a datagram from the new peer to it arrives.
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(boundPort));
    ASSERT_EQ(sendto(second, "back", 4, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 4);
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
    EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("back"));

    Buffer_Free(buffer);
    close(first);
    close(second);
}

}  // namespace Ck45NetDatagramConnect

namespace Ck45NetDatagramConnect {

// The old peer was gone: the datagram sent to it came back refused, and the
// system holds that refusal for the socket. It belongs to the old peer; the
// connect to the new one succeeds, waiting or not, and keeps the handle.
TEST_F(Ck45NetDatagramConnect, ARefusalFromTheOldPeerDoesNotFailTheConnectToTheNext)
{
    for (const char* connect : {"network_connect_raw", "network_connect_raw_async"}) {
        SCOPED_TRACE(connect);
        Events().clear();
        int32_t gonePort = 0, nextPort = 0;
        close(LoopbackSocket(SOCK_DGRAM, &gonePort));
        const int next = LoopbackSocket(SOCK_DGRAM, &nextPort);
        const double s = Call("network_create_socket", {N(SOCKET_UDP)});
        ASSERT_GE(s, 0);
        const int32_t buffer = Buffer_Create(4, buffer_fixed, 1);
        Buffer_WriteBytesByIndex(buffer, reinterpret_cast<const uint8_t*>("ping"), 4);
        ASSERT_EQ(Call("network_connect_raw", {N(s), S("127.0.0.1"), N(gonePort)}), 0);
        EXPECT_EQ(Call("network_send_raw", {N(s), N(buffer), N(4)}), 4);
        // The refusal has come back by now.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const double made = std::string(connect) == "network_connect_raw" ? 0 : s;
        {
            ConsoleCapture console;
            EXPECT_EQ(Call(connect, {N(s), S("127.0.0.1"), N(nextPort)}), made) << console.error.Text();
            if (made != 0) {
                ASSERT_TRUE(PumpUntil([] { return !EventsOfType(4).empty(); }));
                EXPECT_EQ(EventsOfType(4)[0].N("succeeded"), 1) << console.error.Text();
            }
        }
        EXPECT_EQ(Call("network_send_raw", {N(s), N(buffer), N(4)}), 4);
        EXPECT_EQ(Ck45DgReceived(next), Bytes("ping"));
        Buffer_Free(buffer);
        Call("network_destroy", {N(s)});
        close(next);
    }
}

}  // namespace Ck45NetDatagramConnect
