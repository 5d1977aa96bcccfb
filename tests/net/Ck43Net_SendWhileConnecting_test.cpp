// Sends on a stream socket whose asynchronous connect has not completed:
// they fail at once, as a send with no connection does. They used to wait
// for the connection for ten times the send time-out (ten minutes for a
// minute's time-out), the game standing still meanwhile.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"
#include "net/Net_Slots.h"
#include "net/Net_Socket.h"

namespace Ck43Net {

using namespace net_test;

struct Ck43NetSendWhileConnecting : NetBuiltinTest {
    int listener = -1;
    int32_t port = 0;
    std::vector<int> fillers;

    // A listener whose queue is full: a further connect stays unanswered.
    void SetUp() override
    {
        NetBuiltinTest::SetUp();
        listener = LoopbackSocket(SOCK_STREAM, &port);
        listen(listener, 0);
        for (int i = 0; i < 4; ++i) {
            const int f = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(static_cast<uint16_t>(port));
            connect(f, reinterpret_cast<sockaddr*>(&a), sizeof a);
            fillers.push_back(f);
        }
    }
    void TearDown() override
    {
        for (int f : fillers) close(f);
        close(listener);
        NetBuiltinTest::TearDown();
    }
};

TEST_F(Ck43NetSendWhileConnecting, SendsBeforeTheConnectionIsMadeFailAtOnce)
{
    ConsoleCapture console;
    const int32_t buffer = Buffer_Create(16, buffer_fixed, 1);
    Buffer_WriteBytesByIndex(buffer, reinterpret_cast<const uint8_t*>("0123456789"), 10);
    for (const char* connect : {"network_connect_async", "network_connect_raw_async"}) {
        SCOPED_TRACE(connect);
        const double s = Call("network_create_socket", {N(SOCKET_TCP)});
        ASSERT_GE(s, 0);
        // A minute's send time-out.
        Call("network_set_timeout", {N(s), N(60000), N(60000)});
        ASSERT_EQ(Call(connect, {N(s), S("127.0.0.1"), N(port)}), s);
        ASSERT_TRUE(g_SocketTable[static_cast<int32_t>(s)].socket->m_connecting);
        EXPECT_LT(Call("network_send_packet", {N(s), N(buffer), N(10)}), 0);
        EXPECT_LT(Call("network_send_raw", {N(s), N(buffer), N(10)}), 0);
        EXPECT_TRUE(g_SocketTable[static_cast<int32_t>(s)].socket->m_connecting) << "the connect goes on";
        Call("network_destroy", {N(s)});
    }
    Buffer_Free(buffer);
}

}  // namespace Ck43Net
