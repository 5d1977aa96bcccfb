// The network built-ins called as game code calls them, with the arguments
// game code gets wrong: kinds and ports out of range, names that are not
// hosts, sizes past the buffer, entries destroyed from their own events,
// clients past a server's limit.
#include <cmath>
#include <limits>
#include <string>

#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

// Calls the network built-ins with bad or extreme arguments and checks the return values, the
// captured events and what is left in g_SocketTable. Many tests walk a table of cases, and state
// shared between rows has to be reset by hand: g_ErrorAbortRequested after calls that may report
// an error, and Events() where events are counted or indexed. Peers are either script sockets in
// the same table or plain system sockets, and PumpUntil or Network_Update moves the network on
// between steps. Check8TableEmpty serves as the leak check once a test has destroyed what it made.
struct NetCheck8 : NetBuiltinTest {
    // Every entry of the table free.
    static bool Check8TableEmpty()
    {
        for (const SocketEntry& e : g_SocketTable)
            if (e.inUse) return false;
        return true;
    }
};

// The cases below show NaN arriving as 0: as a kind it makes a socket of kind 0, and as a send
// size it sends an empty payload.
constexpr double kCheck8Nan = std::numeric_limits<double>::quiet_NaN();

}  // namespace

// One table serves three built-ins that bind as they create. They refuse the odd kinds outright,
// whereas plain network_create_socket hands out an entry for them, as
// SocketsOfKindsWithoutAnOsSocketFailEveryUse shows.
TEST_F(NetCheck8, CreatingWithBadKindsAndPortsTakesNoEntry)
{
    int32_t tcpPort = 0, udpPort = 0;
    // Both sockets stay open until the end of the test, since the two "port in use" rows fail only
    // while something holds those ports.
    const int tcpBusy = LoopbackSocket(SOCK_STREAM, &tcpPort);
    const int udpBusy = LoopbackSocket(SOCK_DGRAM, &udpPort);
    const struct {
        const char* name;
        double kind, port;
        bool made;
    } cases[] = {
        {"kind -1", -1, 0, false},
        {"kind 3", 3, 0, false},
        {"kind 4", 4, 0, false},
        {"kind 5", 5, 0, false},
        {"kind 8", 8, 0, false},
        {"kind 99", 99, 0, false},
        {"kind NaN (0)", kCheck8Nan, 0, true},
        {"port 0", 0, 0, true},
        {"port -1", 0, -1, false},
        {"port 65536", 0, 65536, false},
        {"port 1e12", 0, 1e12, false},
        {"tcp port in use", 0, double(tcpPort), false},
        {"udp port in use", 1, double(udpPort), false},
    };
    for (const char* builtin : {"network_create_socket_ext", "network_create_server", "network_create_server_raw"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(builtin) + ": " + c.name);
            ConsoleCapture console;
            const bool server = std::string(builtin) != "network_create_socket_ext";
            // The server forms take a client limit as third argument; the socket form takes only
            // kind and port.
            const double r = server ? Call(builtin, {N(c.kind), N(c.port), N(4)}) : Call(builtin, {N(c.kind), N(c.port)});
            EXPECT_EQ(r >= 0, c.made) << r;
            // A made entry is given back at once, so the same empty-table check holds for rows
            // that succeed and rows that fail.
            if (r >= 0) Call("network_destroy", {N(r)});
            EXPECT_TRUE(Check8TableEmpty());
            g_ErrorAbortRequested = false;
        }
    }
    close(tcpBusy);
    close(udpBusy);
}

TEST_F(NetCheck8, ConnectingToNamesThatAreNotHostsFails)
{
    // Longer than 65535 characters, so a length kept in 16 bits would not hold it.
    const std::string huge(70000, 'a');
    const struct {
        const char* name;
        std::string host;
        double port;
    } cases[] = {
        {"empty", "", 80},           {"spaces", "not a host", 80},  {"huge", huge, 80},
        {"port -1", "127.0.0.1", -1}, {"port 65536", "127.0.0.1", 65536}, {"port NaN", "127.0.0.1", kCheck8Nan},
        {"bad v4", "256.1.1.1", 80}, {"bad v6", ":::1", 80},
    };
    for (const char* builtin : {"network_connect", "network_connect_raw", "network_connect_async",
                                "network_connect_raw_async"}) {
        for (int32_t type : {SOCKET_TCP, SOCKET_WS}) {
            for (const auto& c : cases) {
                SCOPED_TRACE(std::string(builtin) + " " + std::to_string(type) + ": " + c.name);
                ConsoleCapture console;
                const double socket = Call("network_create_socket", {N(type)});
                ASSERT_GE(socket, 0);
                const double r = Call(builtin, {N(socket), S(c.host.c_str()), N(c.port)});
                // The waiting forms have to answer a negative code. The async forms may do so too,
                // when the argument is refused up front, or may start the attempt and report its
                // failure by event.
                if (std::string(builtin).find("async") == std::string::npos || r < 0) {
                    EXPECT_LT(r, 0);
                } else {
                    // Started: the attempt ends later, and fails.
                    EXPECT_EQ(r, socket);
                    // Events are cleared after each row, so a type 4 event found here belongs to
                    // this row's attempt.
                    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(4).empty(); }));
                    EXPECT_EQ(EventsOfType(4).back().N("succeeded"), 0);
                }
                Call("network_destroy", {N(socket)});
                Events().clear();
                g_ErrorAbortRequested = false;
            }
        }
    }
    EXPECT_TRUE(Check8TableEmpty());
}

TEST_F(NetCheck8, ResolvingOddNames)
{
    const std::string huge(5000, 'b');
    const struct {
        std::string host;
        const char* expected;  // null: anything but a crash
    } cases[] = {
        {"", ""},         {"localhost", "127.0.0.1"}, {"127.0.0.1", "127.0.0.1"}, {"::1", "::1"},
        {"256.1.1.1", ""}, {huge, ""},                {"%s%s%n", ""},             {"::ffff:127.0.0.1", "127.0.0.1"},
        {"fe80::1%lo", nullptr},
    };
    for (const auto& c : cases) {
        // Cut to 40 characters so that the 5000-character name does not flood a failure message.
        SCOPED_TRACE(c.host.substr(0, 40));
        RValue r = CallBuiltin("network_resolve", {S(c.host.c_str())});
        ASSERT_EQ(KindOf(&r), VALUE_STRING);
        if (c.expected) {
            EXPECT_STREQ(RValue_GetText(&r), c.expected);
        }
        // The result belongs to the caller, so it is released on each pass.
        RValue_Release(&r);
    }
}

// Sizes are clamped to between 0 and the buffer's 8 bytes: -5 and NaN send 0, 3 sends 3, and 100
// sends 8. network_send_raw answers the payload size alone, while network_send_packet adds its
// header to the count.
TEST_F(NetCheck8, SendSizesAreHeldToTheBuffer)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_TCP, true);
    const double client = Call("network_create_socket", {N(SOCKET_TCP)});
    // Neither side uses the login here: the server is started raw and the client connects raw, so
    // bytes reach the data events just as they were sent.
    ASSERT_EQ(Call("network_connect_raw", {N(client), S("127.0.0.1"), N(PortOf(server))}), 0);
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
    const int32_t buffer = Buffer_Create(8, 1, 1);
    IBuffer* b = Buffer_Get(buffer);
    for (int i = 0; i < 8; ++i) b->Data()[i] = static_cast<uint8_t>('a' + i);
    b->m_usedSize = 8;
    const struct {
        double size;
        double expected;
    } cases[] = {{0, 0}, {-5, 0}, {3, 3}, {100, 8}, {kCheck8Nan, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        Events().clear();
        EXPECT_EQ(Call("network_send_raw", {N(client), N(buffer), N(c.size)}), c.expected);
        EXPECT_EQ(Call("network_send_packet", {N(client), N(buffer), N(c.size)}), c.expected + kNetHeaderSize);
        // buffer + 1 names no buffer, so this send and the broadcast below fail and add nothing to
        // the bytes counted at the server.
        EXPECT_LT(Call("network_send_udp", {N(client), S("127.0.0.1"), N(PortOf(server)), N(buffer + 1), N(c.size)}), 0);
        EXPECT_LT(Call("network_send_broadcast", {N(client), N(PortOf(server)), N(buffer + 1), N(c.size)}), 0);
        // A raw server does not strip headers. For size 3 it sees 3 raw bytes, then a header and 3
        // more, which is 6 + kNetHeaderSize.
        const size_t want = static_cast<size_t>(c.expected * 2 + kNetHeaderSize);
        size_t got = 0;
        EXPECT_TRUE(PumpUntil([&] {
            // TCP may join or split the two sends, so bytes are summed over all data events. The
            // sum restarts on each poll because the whole list is counted again.
            got = 0;
            for (const Event& e : EventsOfType(3)) got += e.bytes.size();
            return got >= want;
        }));
        EXPECT_EQ(got, want);
        g_ErrorAbortRequested = false;
    }
    Buffer_Free(buffer);
    // A deleted buffer sends nothing.
    EXPECT_EQ(Call("network_send_raw", {N(client), N(buffer), N(4)}), -1);
    EXPECT_EQ(Call("network_send_packet", {N(client), N(buffer), N(4)}), -1);
    g_ErrorAbortRequested = false;
}

TEST_F(NetCheck8, TimeoutsAndConfigOutOfRange)
{
    const double socket = Call("network_create_socket", {N(SOCKET_UDP)});
    // The system handle is needed to read the options back from the kernel, which shows what was
    // really set.
    const int handle = g_SocketTable[static_cast<int32_t>(socket)].socket->m_handle;
    // Every value is taken, as the unsigned milliseconds the options hold: a
    // negative one is a very long wait, not a failure.
    for (int32_t ms : {-1, -500, -1000, 0, 250, INT32_MAX, INT32_MIN}) {
        SCOPED_TRACE(ms);
        ConsoleCapture console;
        EXPECT_EQ(Call("network_set_timeout", {N(socket), N(ms), N(ms)}), 0);
        // The cast wraps a negative value: -1 becomes 4294967295 ms, so the kernel should hold
        // 4294967 whole seconds. INT32_MIN becomes 2147483648 ms, or 2147483 seconds.
        const uint32_t held = static_cast<uint32_t>(ms);
        for (int option : {SO_RCVTIMEO, SO_SNDTIMEO}) {
            timeval tv{};
            socklen_t length = sizeof tv;
            ASSERT_EQ(getsockopt(handle, SOL_SOCKET, option, &tv, &length), 0);
            // Only whole seconds are compared, because the kernel may round the part below a
            // second. For 250 ms that means 0.
            EXPECT_EQ(tv.tv_sec, static_cast<time_t>(held / 1000));
        }
    }
    // Each value is tried first as the argument and then as the option number. The answers are not
    // checked; the calls only have to return.
    for (double ms : {-1.0, 1e12, kCheck8Nan}) {
        ConsoleCapture console;
        Call("network_set_config", {N(0), N(ms)});
        Call("network_set_config", {N(ms), N(socket)});
        g_ErrorAbortRequested = false;
    }
    // Option numbers outside the known range are refused with -1, even though the socket itself is
    // valid.
    for (double option : {-1.0, 8.0, 1e12}) {
        ConsoleCapture console;
        EXPECT_EQ(Call("network_set_config", {N(option), N(socket)}), -1);
        g_ErrorAbortRequested = false;
    }
    Call("network_destroy", {N(socket)});
}

namespace {

// What the event hook destroys when an event of its type arrives: the
// event's own "socket" (or "id") entry, as a script's Networking event would.
int s_check8DestroyOnType = 0;
// Names the event key that holds the table index to destroy. The test sets it together with
// s_check8DestroyOnType before it installs the hook.
const char* s_check8DestroyKey = "socket";

// Stands in for CaptureEvent as the event callback. The event is captured first, so the test can
// still wait for it, and the entry is then destroyed while the network code is in the middle of
// posting. The second destroy repeats the call on an index that has just been freed.
void Check8DestroyingHook(int32_t map, int32_t buffer)
{
    CaptureEvent(map, buffer);
    const Event& e = Events().back();
    if (e.N("type") != s_check8DestroyOnType) return;
    // Copied out before the destroys: if one of them led to another captured event, the list could
    // grow and e might no longer be valid.
    const double index = e.N(s_check8DestroyKey);
    RValue r = CallBuiltin("network_destroy", {testval::Num(index)});
    RValue_Release(&r);
    r = CallBuiltin("network_destroy", {testval::Num(index)});
    RValue_Release(&r);
}

}  // namespace

// Each row starts a new server, lets the hook destroy an entry during the event, and then keeps
// stepping the network to show that nothing still relies on the freed entry.
TEST_F(NetCheck8, DestroyingFromTheEntrysOwnEvent)
{
    const struct {
        const char* name;
        int type;
        const char* key;
    } cases[] = {
        {"the client from its connect event", 1, "socket"},
        {"the client from its data event", 3, "id"},
        {"the server from a connect event", 1, "id"},
        {"the server from a data event", 3, "id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Events().clear();
        zbServer* server = nullptr;
        const int32_t serverIndex = StartServer(server, SOCKET_TCP, true);
        // Type and key are set before the hook goes in, and the hook before the peer connects, so
        // the first matching event already triggers the destroy.
        s_check8DestroyOnType = c.type;
        s_check8DestroyKey = c.key;
        g_pNetworkPostEvent = Check8DestroyingHook;
        const int fd = RawConnect(PortOf(server));
        // Two writes, so that more data may still be waiting when the first event destroys its
        // entry.
        RawWrite(fd, Bytes("first"));
        RawWrite(fd, Bytes("second"));
        const bool done = PumpUntil([&] { return !EventsOfType(c.type).empty(); });
        // A few more steps on what is left.
        for (int i = 0; i < 4; ++i) Network_Update();
        // Plain capturing returns before the peer closes, so events from the cleanup destroy
        // nothing more.
        g_pNetworkPostEvent = CaptureEvent;
        EXPECT_TRUE(done);
        close(fd);
        for (int i = 0; i < 4; ++i) Network_Update();
        // When a connect event was keyed by "id", the hook has already destroyed the server, and
        // this call then meets a freed index.
        Network_DestroySocket(serverIndex);
        EXPECT_TRUE(Check8TableEmpty());
    }
}

TEST_F(NetCheck8, AServerDestroyedWithClientsFreesThem)
{
    const double server = Call("network_create_server", {N(SOCKET_TCP), N(0), N(8)});
    ASSERT_GE(server, 0);
    const int32_t port = g_SocketTable[static_cast<int32_t>(server)].server->m_listen->m_port;
    // Asks the system for the bound port on its own, so that m_port is compared with the real one
    // and not with itself.
    sockaddr_in6 bound{};
    socklen_t length = sizeof bound;
    getsockname(g_SocketTable[static_cast<int32_t>(server)].server->m_listen->m_handle,
                reinterpret_cast<sockaddr*>(&bound), &length);
    // A server on port 0 tells its events the port it listens on.
    EXPECT_EQ(port, ntohs(bound.sin6_port));
    std::vector<double> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(Call("network_create_socket", {N(SOCKET_TCP)}));
        ASSERT_EQ(Call("network_connect", {N(clients.back()), S("127.0.0.1"), N(ntohs(bound.sin6_port))}), 0);
    }
    // All three clients must have been accepted before the server goes, or there would be no
    // server-side entries whose release could be checked.
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(1).size() == 3; }));
    for (const Event& e : EventsOfType(1)) EXPECT_EQ(e.N("port"), ntohs(bound.sin6_port));
    Call("network_destroy", {N(server)});
    // Destroyed again on purpose: a second call on the freed index has to do no harm.
    Call("network_destroy", {N(server)});
    for (const Event& e : EventsOfType(1)) EXPECT_FALSE(g_SocketTable[static_cast<int32_t>(e.N("socket"))].inUse);
    // The script's own sockets are entries of their own, apart from the accepted ones, and have to
    // be destroyed before the table can be empty.
    for (double c : clients) Call("network_destroy", {N(c)});
    EXPECT_TRUE(Check8TableEmpty());
}

// Five peers connect to a server limited to three. Only the accepted ones give connect events, so
// the event counts below leave out the two refused.
TEST_F(NetCheck8, ClientsPastTheLimitAreRefusedAndSlotsReused)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_TCP, true, 3);
    std::vector<int> fds;
    for (int i = 0; i < 5; ++i) fds.push_back(RawConnect(PortOf(server)));
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(1).size() == 3; }));
    // The two past the limit are told so and closed.
    for (int i = 3; i < 5; ++i) EXPECT_EQ(RawRead(fds[i], 16), Bytes("TX:BYE"));
    EXPECT_EQ(server->m_clientCount, 3);
    // Connecting and going again and again keeps taking the freed slot.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        close(fds[0]);
        // The disconnect has to be seen before reconnecting; until then the server still counts
        // three clients and would refuse the new one.
        ASSERT_TRUE(PumpUntil([&] { return EventsOfType(2).size() == static_cast<size_t>(round + 1); }));
        fds[0] = RawConnect(PortOf(server));
        // Three connects came before the loop and each round adds one, so round 0 waits for 4 and
        // round 19 for 23.
        ASSERT_TRUE(PumpUntil([&] { return EventsOfType(1).size() == static_cast<size_t>(round + 4); }));
        // The newest client took the very entry that the last disconnect gave back.
        EXPECT_EQ(EventsOfType(1).back().N("socket"), EventsOfType(2).back().N("socket"));
        EXPECT_EQ(server->m_clientCount, 3);
    }
    for (int fd : fds) close(fd);
    // 20 disconnects from the rounds plus the 3 clients still connected. The two refused peers
    // never count.
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(2).size() == 23; }));
    EXPECT_EQ(server->m_clientCount, 0);
}

TEST_F(NetCheck8, DatagramSendsToBadPortsAndHosts)
{
    int32_t port = 0;
    const int peer = LoopbackSocket(SOCK_DGRAM, &port);
    const double socket = Call("network_create_socket", {N(SOCKET_UDP)});
    const int32_t buffer = Buffer_Create(4, 1, 1);
    Buffer_Get(buffer)->m_usedSize = 4;
    const struct {
        const char* host;
        double port, size;
        bool sent;
    } cases[] = {
        {"127.0.0.1", double(port), 4, true}, {"127.0.0.1", double(port), 0, true},
        {"127.0.0.1", double(port), -3, true}, {"127.0.0.1", double(port), 99, true},
        {"127.0.0.1", -1, 4, false},           {"127.0.0.1", 65536, 4, false},
        {"", double(port), 4, false},          {"256.0.0.1", double(port), 4, false},
        {"255.255.255.255", double(port), 4, false},
    };
    for (const char* builtin : {"network_send_udp", "network_send_udp_raw"}) {
        const bool framed = std::string(builtin) == "network_send_udp";
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(builtin) + " " + c.host + ":" + std::to_string(c.port) + " " +
                         std::to_string(c.size));
            ConsoleCapture console;
            const double r = Call(builtin, {N(socket), S(c.host), N(c.port), N(buffer), N(c.size)});
            // The clamp expected of the built-in: -3 counts as 0 and 99 as the 4 bytes in use.
            const double payload = c.size < 0 ? 0 : c.size > 4 ? 4 : c.size;
            if (c.sent) {
                EXPECT_EQ(r, payload + (framed ? kNetHeaderSize : 0));
                uint8_t got[64];
                pollfd p{peer, POLLIN, 0};
                // Polling first makes a lost datagram fail the test after 5 seconds, where recv
                // would block. An empty datagram also makes the peer readable, and recv then
                // returns 0.
                ASSERT_EQ(poll(&p, 1, 5000), 1);
                EXPECT_EQ(recv(peer, got, sizeof got, 0), r);
            } else {
                EXPECT_LT(r, 0);
            }
        }
    }
    Buffer_Free(buffer);
    close(peer);
}

// Sends one byte stream in two pieces, cut at a different place each time. However it is cut, the
// server must give one connect, twelve data events and one disconnect.
TEST_F(NetCheck8, ALoginAndPacketsCutAnyWayGiveTheirEventsOnce)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_TCP, false);
    std::vector<uint8_t> stream;
    PutLE(stream, kClientSignature1);
    PutLE(stream, kClientSignature2);
    PutLE(stream, 16);
    PutLE(stream, 0);
    const size_t loginEnd = stream.size();
    std::vector<std::vector<uint8_t>> payloads;
    // Payload i holds i * 7 bytes of one letter, from an empty one for 'A' up to 77 bytes of 'L'.
    // The empty payload must give its event as well, with size 0.
    for (int i = 0; i < 12; ++i) {
        payloads.push_back(std::vector<uint8_t>(static_cast<size_t>(i * 7), static_cast<uint8_t>('A' + i)));
        const std::vector<uint8_t> f = Framed(payloads.back());
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // A last packet announcing more than is ever sent.
    std::vector<uint8_t> cut;
    // Announces 1000 bytes but is cut off at 40 with its header, so it must never become a data
    // event; the peer closes while it is still incomplete.
    PutLE(cut, kNetPacketMagic);
    PutLE(cut, 12);
    PutLE(cut, 1000);
    cut.resize(40, 'z');
    stream.insert(stream.end(), cut.begin(), cut.end());
    // The cuts fall inside the login, exactly at its end, a few bytes into the packets, further
    // on, and one byte before the end of the stream.
    for (size_t cutAt : {size_t(5), loginEnd, loginEnd + 3, loginEnd + 13, stream.size() - 1}) {
        SCOPED_TRACE(cutAt);
        Events().clear();
        const int fd = RawConnect(PortOf(server));
        // The server speaks first on a connection that is not raw, so its greeting is read before
        // the login is sent.
        ASSERT_EQ(RawRead(fd, kNetGreetingSize).size(), static_cast<size_t>(kNetGreetingSize));
        RawWrite(fd, std::vector<uint8_t>(stream.begin(), stream.begin() + static_cast<ptrdiff_t>(cutAt)));
        // Steps the server between the two writes, so that it has a chance to handle the first
        // piece alone and must keep the remainder.
        for (int i = 0; i < 3; ++i) Network_Update();
        RawWrite(fd, std::vector<uint8_t>(stream.begin() + static_cast<ptrdiff_t>(cutAt), stream.end()));
        ASSERT_TRUE(PumpUntil([&] { return EventsOfType(3).size() == payloads.size(); }));
        close(fd);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
        ASSERT_EQ(EventsOfType(1).size(), 1u);
        const std::vector<Event> data = EventsOfType(3);
        ASSERT_EQ(data.size(), payloads.size());
        for (size_t i = 0; i < data.size(); ++i) {
            EXPECT_EQ(data[i].bytes, payloads[i]);
            EXPECT_EQ(data[i].N("size"), static_cast<double>(payloads[i].size()));
            EXPECT_EQ(data[i].N("id"), EventsOfType(1)[0].N("socket"));
            EXPECT_EQ(data[i].N("port"), PortOf(server));
        }
        EXPECT_EQ(EventsOfType(2).size(), 1u);
        // The disconnect names the same entry as the connect.
        EXPECT_EQ(EventsOfType(2)[0].N("socket"), EventsOfType(1)[0].N("socket"));
        EXPECT_EQ(server->m_clientCount, 0);
    }
}

// For these kinds network_create_socket still answers an index, but the entry cannot be used:
// connects and sends each return a negative code.
TEST_F(NetCheck8, SocketsOfKindsWithoutAnOsSocketFailEveryUse)
{
    int32_t port = 0;
    const int listener = LoopbackSocket(SOCK_STREAM, &port);
    const int32_t buffer = Buffer_Create(4, 1, 1);
    Buffer_Get(buffer)->m_usedSize = 4;
    for (double kind : {-1.0, 3.0, 4.0, 5.0, 8.0, 99.0, 1e12}) {
        SCOPED_TRACE(kind);
        ConsoleCapture console;
        const double socket = Call("network_create_socket", {N(kind)});
        ASSERT_GE(socket, 0);
        EXPECT_LT(Call("network_connect_raw", {N(socket), S("127.0.0.1"), N(port)}), 0);
        EXPECT_LT(Call("network_connect", {N(socket), S("127.0.0.1"), N(port)}), 0);
        EXPECT_LT(Call("network_connect_async", {N(socket), S("127.0.0.1"), N(port)}), 0);
        EXPECT_LT(Call("network_send_raw", {N(socket), N(buffer), N(4)}), 0);
        EXPECT_LT(Call("network_send_packet", {N(socket), N(buffer), N(4)}), 0);
        EXPECT_LT(Call("network_send_udp", {N(socket), S("127.0.0.1"), N(port), N(buffer), N(4)}), 0);
        // The answers are not checked. Setting options and timeouts, and stepping the network with
        // such an entry in the table, only has to leave it fit to be destroyed.
        for (double option : {2.0, 4.0, 6.0, 7.0, 3.0}) Call("network_set_config", {N(option), N(socket)});
        Call("network_set_timeout", {N(socket), N(10), N(10)});
        for (int i = 0; i < 3; ++i) Network_Update();
        Call("network_destroy", {N(socket)});
        EXPECT_TRUE(Check8TableEmpty());
        g_ErrorAbortRequested = false;
    }
    Buffer_Free(buffer);
    close(listener);
}

// A peer that stops reading: a framed packet the socket took only some bytes
// of is no packet, and the next packet's bytes would be read as its rest. The
// connection ends, so the peer sees it lost rather than packets cut wrongly;
// a server's client goes with its disconnect event.
TEST_F(NetCheck8, APacketCutShortBySendEndsTheConnection)
{
    // Both socket buffers are asked to be 4096 bytes while the packet is 4 << 20, or 4194304
    // bytes, so the kernel cannot take it in one go.
    const int small = 4096;
    const int32_t big = 4 << 20;
    const int32_t buffer = Buffer_Create(big, buffer_fixed, 1);
    Buffer_Get(buffer)->m_usedSize = big;
    for (const bool serverSide : {false, true}) {
        SCOPED_TRACE(serverSide ? "a server's client" : "a script socket");
        Events().clear();
        zbServer* server = nullptr;
        const int32_t serverIndex = StartServer(server, SOCKET_TCP, false);
        const double client = Call("network_create_socket", {N(SOCKET_TCP)});
        ASSERT_EQ(Call("network_connect", {N(client), S("127.0.0.1"), N(PortOf(server))}), 0);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
        const double accepted = EventsOfType(1)[0].N("socket");
        // Sender and receiver swap between the passes, so the cut is made once from the script's
        // socket and once from the server's accepted one.
        const double sender = serverSide ? accepted : client;
        const double receiver = serverSide ? client : accepted;
        zbSocket* s = g_SocketTable[static_cast<int32_t>(sender)].socket;
        setsockopt(s->m_handle, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setsockopt(g_SocketTable[static_cast<int32_t>(receiver)].socket->m_handle, SOL_SOCKET, SO_RCVBUF, &small,
                   sizeof small);
        // One millisecond of waiting for room. The receiver is not stepped during the send, so it
        // frees no space and a long timeout would only delay the cut.
        EXPECT_EQ(Call("network_set_timeout", {N(sender), N(1), N(1)}), 0);
        const double r = Call("network_send_packet", {N(sender), N(buffer), N(big)});
        // A precondition for the rest: had the kernel taken it all, there would be no cut packet
        // to test.
        ASSERT_LT(r, big + kNetHeaderSize) << "the socket took the whole packet";
        // Nothing more goes out on the connection, and its end is seen.
        const int32_t small4 = Buffer_Create(4, buffer_fixed, 1);
        Buffer_Get(small4)->m_usedSize = 4;
        EXPECT_LT(Call("network_send_packet", {N(sender), N(small4), N(4)}), 0);
        Buffer_Free(small4);
        // Whichever end did the sending, the server reports the loss by a type 2 event, and its
        // accepted entry is free afterwards.
        EXPECT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
        EXPECT_FALSE(g_SocketTable[static_cast<int32_t>(accepted)].inUse);
        // The receiver never held a complete packet, so no data event may appear.
        EXPECT_TRUE(EventsOfType(3).empty());
        // The script's socket keeps its entry after the connection is lost; its owner has to
        // destroy it.
        Call("network_destroy", {N(client)});
        Network_DestroySocket(serverIndex);
        EXPECT_TRUE(Check8TableEmpty());
    }
    Buffer_Free(buffer);
}

// An empty payload sent reliably goes out whole and is delivered: the send
// says so, as the plain send does, rather than failing (which would have
// game code send it again, and the receiver get it twice).
TEST_F(NetCheck8, AnEmptyReliableSendSucceeds)
{
    const double from = Call("network_create_socket", {N(SOCKET_UDP)});
    int32_t port = 0;
    const int peer = LoopbackSocket(SOCK_DGRAM, &port);
    const int32_t buffer = Buffer_Create(4, buffer_fixed, 1);
    Buffer_Get(buffer)->m_usedSize = 4;
    // Option 2 turns on reliable sending for this socket. Its datagrams then carry a header of
    // kRelyHeaderSize.
    Call("network_set_config", {N(2), N(from)});
    for (const double size : {0.0, -3.0, 4.0}) {
        SCOPED_TRACE(size);
        const double expected = size < 0 ? 0 : size;
        // A reliable send answers the payload size alone, while a plain network_send_udp counts
        // its header too. Size -3 is clamped to 0 and answers 0.
        EXPECT_EQ(Call("network_send_udp", {N(from), S("127.0.0.1"), N(port), N(buffer), N(size)}), expected);
        uint8_t got[64];
        pollfd p{peer, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 5000), 1);
        // On the wire the header is there even for an empty payload, so the peer receives
        // kRelyHeaderSize bytes for size 0 and 4 more for size 4.
        EXPECT_EQ(recv(peer, got, sizeof got, 0), expected + kRelyHeaderSize);
    }
    Buffer_Free(buffer);
    close(peer);
}
