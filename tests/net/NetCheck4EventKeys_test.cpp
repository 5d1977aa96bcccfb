// The keys and values of each kind of network event, in one exchange over
// loopback: a script socket connects without waiting to a raw server of
// ours, sends a packet, then goes.
#include <set>

#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

// Runs one TCP exchange over loopback and checks each event posted along the way, both its exact
// set of keys and their values. Keys turns an event's key order into a set, so a comparison
// ignores order but fails on a missing or an extra key. The test goes from connect result to
// connect, data and disconnect in that order, because each stage compares against table indices
// and ports learned in the stages before it.
struct EventKeysTest : NetBuiltinTest {
    static std::set<std::string> Keys(const Event& e) { return {e.order.begin(), e.order.end()}; }
};

TEST_F(EventKeysTest, EachKindCarriesItsKeysWithTheirValues)
{
    const int32_t server = static_cast<int32_t>(Call("network_create_server_raw", {N(SOCKET_TCP), N(0), N(4)}));
    ASSERT_GE(server, 0);
    // The server was created on port 0, so the system picked the port; it is read back from the
    // listening handle before a client can be pointed at it.
    sockaddr_in6 bound{};
    socklen_t length = sizeof bound;
    zbServer* s = g_SocketTable[server].server;
    getsockname(s->m_listen->m_handle, reinterpret_cast<sockaddr*>(&bound), &length);
    const int32_t port = ntohs(bound.sin6_port);
    s->m_listen->m_port = port;

    const int32_t client = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    ASSERT_EQ(Call("network_connect_raw_async", {N(client), S("127.0.0.1"), N(port)}), client);
    // Type 4 is the connect's outcome on the client's side, type 1 the server's notice of a new
    // client. Waiting for both leaves open which comes first.
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(4).empty() && !EventsOfType(1).empty(); }));

    const Event result = EventsOfType(4)[0];
    EXPECT_EQ(Keys(result), (std::set<std::string>{"type", "socket", "id", "succeeded", "ip", "port"}));
    EXPECT_EQ(result.N("socket"), client);
    EXPECT_EQ(result.N("id"), client);
    EXPECT_EQ(result.N("succeeded"), 1);
    EXPECT_EQ(result.N("port"), port);
    // rfind with position 0 is a prefix test: unlike the other ip values below, this text need
    // only begin with the address.
    EXPECT_EQ(result.texts.at("ip").rfind("127.0.0.1", 0), 0u);

    // The client's own port, as the server sees it.
    sockaddr_in6 local{};
    // getsockname wrote the previous result's size into length, so it is set again before reuse.
    length = sizeof local;
    getsockname(g_SocketTable[client].socket->m_handle, reinterpret_cast<sockaddr*>(&local), &length);
    const int32_t clientPort = ntohs(local.sin6_port);

    const Event connected = EventsOfType(1)[0];
    const std::set<std::string> connectKeys{"type", "id", "socket", "port", "other_port", "ip"};
    EXPECT_EQ(Keys(connected), connectKeys);
    EXPECT_EQ(connected.N("id"), server);
    const int32_t accepted = static_cast<int32_t>(connected.N("socket"));
    // Both ends live in the same process and share one table, so the accepted connection needs an
    // entry apart from the client's.
    EXPECT_NE(accepted, client);
    EXPECT_TRUE(g_SocketTable[accepted].inUse && g_SocketTable[accepted].serverClient);
    EXPECT_EQ(connected.N("port"), port);
    EXPECT_EQ(connected.N("other_port"), clientPort);
    EXPECT_EQ(connected.texts.at("ip"), "127.0.0.1");

    const int32_t buffer = Buffer_Create(5, buffer_fixed, 1);
    IBuffer* b = Buffer_Get(buffer);
    memcpy(b->Data(), "hello", 5);
    // memcpy goes past the buffer's write functions, so the used size is set by hand.
    b->m_usedSize = 5;
    EXPECT_EQ(Call("network_send_raw", {N(client), N(buffer), N(5)}), 5);
    Buffer_Free(buffer);
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
    const Event data = EventsOfType(3)[0];
    EXPECT_EQ(Keys(data), (std::set<std::string>{"type", "id", "buffer", "size", "ip", "port"}));
    EXPECT_EQ(data.N("id"), accepted);
    EXPECT_EQ(data.N("size"), 5);
    EXPECT_EQ(data.bytes, Bytes("hello"));
    EXPECT_EQ(data.texts.at("ip"), "127.0.0.1");
    // A data event carries the server's port here, not clientPort.
    EXPECT_EQ(data.N("port"), port);

    Call("network_destroy", {N(client)});
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
    const Event gone = EventsOfType(2)[0];
    EXPECT_EQ(Keys(gone), connectKeys);
    EXPECT_EQ(gone.N("id"), server);
    EXPECT_EQ(gone.N("socket"), accepted);
    EXPECT_EQ(gone.N("port"), port);
    EXPECT_EQ(gone.N("other_port"), clientPort);
    EXPECT_EQ(gone.texts.at("ip"), "127.0.0.1");
    EXPECT_FALSE(g_SocketTable[accepted].inUse);
}

}  // namespace
