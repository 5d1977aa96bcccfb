// A web-socket client socket connected again after its connection ended in
// the middle of a packet: the new connection's packets are cut from its own
// bytes, not joined to what the old one left.
#include "NetTestUtil.h"

using namespace net_test;

namespace {

using WebSocketReconnectTest = NetTest;

TEST_F(WebSocketReconnectTest, ANewConnectionStartsWithoutTheOldOnesCutPacket)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_WS, false);
    const std::string url = "ws://127.0.0.1:" + std::to_string(PortOf(server));
    const int32_t client = NewSocket(SOCKET_WS);
    zbSocket* s = g_SocketTable[client].socket;
    auto accepted = [&](size_t n) {
        EXPECT_TRUE(PumpUntil([&] { return EventsOfType(1).size() >= n; }));
        return g_SocketTable[static_cast<int32_t>(EventsOfType(1)[n - 1].N("socket"))].socket;
    };

    ASSERT_EQ(s->ConnectWrap(url.c_str(), 0, true), 0);
    zbSocket* first = accepted(1);
    // The start of a packet of 40 bytes, and no more of it.
    const std::vector<uint8_t> framed = Framed(std::vector<uint8_t>(40, 'x'));
    ASSERT_EQ(first->SendWebSocket(framed.data(), 20, false, false), 20);
    ASSERT_TRUE(PumpUntil([&] { return s->m_leftover.length > 0; }));

    ASSERT_EQ(s->ConnectWrap(url.c_str(), 0, true), 0);
    zbSocket* second = accepted(2);
    const std::vector<uint8_t> hello = Framed(Bytes("hello"));
    ASSERT_EQ(second->SendWebSocket(hello.data(), static_cast<int32_t>(hello.size()), false, false),
              static_cast<int32_t>(hello.size()));
    ASSERT_TRUE(PumpUntil([&] {
        for (const Event& e : EventsOfType(3))
            if (e.N("id") == client) return true;
        return false;
    }));
    std::vector<Event> data;
    for (const Event& e : EventsOfType(3))
        if (e.N("id") == client) data.push_back(e);
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0].bytes, Bytes("hello"));
}

}  // namespace
