// An empty payload sent reliably reaches the other end as an empty packet,
// as it does when sent plainly: the receiver acknowledges it, so dropping it
// there would lose it for good.
#include "ConsoleCapture.h"
#include "NetTestUtil.h"

using namespace net_test;

namespace {

int32_t BoundUdpSocket(bool reliable, int32_t* port)
{
    const int32_t index = NewSocket(SOCKET_UDP);
    zbSocket* s = g_SocketTable[index].socket;
    s->Bind(0);
    s->m_reliable = reliable;
    sockaddr_in6 a{};
    socklen_t length = sizeof a;
    getsockname(s->m_handle, reinterpret_cast<sockaddr*>(&a), &length);
    *port = ntohs(a.sin6_port);
    return index;
}

using RelyEmptyTest = NetTest;

TEST_F(RelyEmptyTest, AnEmptyPayloadArrivesAsOneEmptyPacketWhetherReliableOrNot)
{
    for (bool reliable : {false, true}) {
        SCOPED_TRACE(reliable ? "reliable" : "plain");
        Events().clear();
        int32_t fromPort = 0, toPort = 0;
        const int32_t from = BoundUdpSocket(reliable, &fromPort);
        const int32_t to = BoundUdpSocket(reliable, &toPort);
        const int32_t buffer = Buffer_Create(4, buffer_fixed, 1);
        Network_SendUDP(from, "127.0.0.1", toPort, buffer, 0, true);
        Buffer_Free(buffer);
        ConsoleCapture console;
        ASSERT_TRUE(PumpUntil([&] {
            for (const Event& e : EventsOfType(3))
                if (e.N("id") == to) return true;
            return false;
        }));
        const std::vector<Event> data = EventsOfType(3);
        ASSERT_EQ(data.size(), 1u);
        EXPECT_EQ(data[0].N("size"), 0);
        EXPECT_EQ(data[0].N("port"), fromPort);
        EXPECT_EQ(std::string(console.error.Text()).find("didn't like it"), std::string::npos);
        Network_DestroySocket(from);
        Network_DestroySocket(to);
    }
}

}  // namespace
