// Built-ins and the network step against raw peers on loopback that send
// bytes no peer of ours would: framing cut at every byte, packets cut short
// or announced too long, peers gone mid-packet, a full server, sockets
// destroyed from their own events, datagrams to nowhere, IPv6 and bad hosts.
#include <string>

#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

struct Check20Net_Peers : NetBuiltinTest {
    // A non-raw stream server of ours; its port.
    int32_t Check20Server(double& server, int32_t maxClients = 8)
    {
        server = Call("network_create_server", {N(SOCKET_TCP), N(0), N(maxClients)});
        EXPECT_GE(server, 0);
        if (server < 0) return -1;
        return g_SocketTable[static_cast<int32_t>(server)].server->m_listen->m_port;
    }
    // A raw client logged in to it; the accepted socket's index by accepted.
    int Check20Login(int32_t port, double& accepted, const char* host = "127.0.0.1")
    {
        const int fd = RawConnect(port, host);
        EXPECT_EQ(RawRead(fd, kNetGreetingSize).size(), static_cast<size_t>(kNetGreetingSize));
        Events().clear();
        RawWrite(fd, ClientLoginReply());
        EXPECT_EQ(RawRead(fd, 12).size(), 12u);
        EXPECT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
        accepted = EventsOfType(1).empty() ? -1 : EventsOfType(1)[0].N("socket");
        Events().clear();
        return fd;
    }
    // A raw web-socket client upgraded on a new server of ours and logged in.
    int Check20WebSocketLogin(double& accepted);
};

}  // namespace

// A packet sent one byte a read is delivered once, whole, after its last.
TEST_F(Check20Net_Peers, APacketCutAtEveryByteIsDeliveredOnceWhole)
{
    double server = -1, accepted = -1;
    const int32_t port = Check20Server(server);
    const int fd = Check20Login(port, accepted);
    const std::vector<uint8_t> wire = Framed(Bytes("one byte at a time"));
    for (uint8_t byte : wire) {
        RawWrite(fd, {byte});
        for (int i = 0; i < 3; ++i) Network_Update();
    }
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
    ASSERT_EQ(EventsOfType(3).size(), 1u);
    EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("one byte at a time"));
    EXPECT_EQ(EventsOfType(3)[0].N("id"), accepted);
    close(fd);
}

// A peer that goes away with a packet begun, or announces one longer than any
// packet may be, is disconnected; nothing of its packet is delivered.
TEST_F(Check20Net_Peers, APeerGoneMidPacketOrAnnouncingTooMuchIsDisconnected)
{
    double server = -1;
    const int32_t port = Check20Server(server);
    struct Case {
        const char* name;
        uint32_t announced;
        size_t sent;
    } cases[] = {{"cut short", 100, 40},
                 {"header cut", 100, 7},
                 {"too long", 0xFFFFFFF0u, 64},
                 {"one past the largest", static_cast<uint32_t>(kNetMaxPacket) + 1, 64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        double accepted = -1;
        const int fd = Check20Login(port, accepted);
        std::vector<uint8_t> wire;
        PutLE(wire, kNetPacketMagic);
        PutLE(wire, 12);
        PutLE(wire, c.announced);
        wire.resize(std::max<size_t>(c.sent + 12, 12), 0x5A);
        wire.resize(std::min(wire.size(), c.sent + 12));
        if (c.sent < 12) wire.resize(c.sent);
        RawWrite(fd, wire);
        for (int i = 0; i < 5; ++i) Network_Update();
        if (c.announced <= kNetMaxPacket) close(fd);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
        EXPECT_TRUE(EventsOfType(3).empty());
        EXPECT_EQ(EventsOfType(2)[0].N("socket"), accepted);
        EXPECT_FALSE(g_SocketTable[static_cast<int32_t>(accepted)].inUse);
        if (c.announced > kNetMaxPacket) close(fd);
        Events().clear();
    }
}

// Destroying the socket from its own data event leaves the packets behind it,
// read in the same pass, whole; the step goes on with the other sockets.
TEST_F(Check20Net_Peers, ASocketDestroyedInItsOwnDataEventLeavesLaterEventsWhole)
{
    double server = -1, accepted = -1, other = -1;
    const int32_t port = Check20Server(server);
    const int fd = Check20Login(port, accepted);
    const int fd2 = Check20Login(port, other);
    static double s_destroy;
    s_destroy = accepted;
    g_pNetworkPostEvent = [](int32_t map, int32_t buffer) {
        CaptureEvent(map, buffer);
        const Event& e = Events().back();
        if (e.N("type") == 3 && e.N("id") == s_destroy) {
            RValue r = CallBuiltin("network_destroy", {testval::Num(s_destroy)});
            RValue_Release(&r);
        }
    };
    std::vector<uint8_t> wire = Framed(std::vector<uint8_t>(3000, 1));
    for (int i = 2; i < 6; ++i) {
        const std::vector<uint8_t> more = Framed(std::vector<uint8_t>(1000 * i, static_cast<uint8_t>(i)));
        wire.insert(wire.end(), more.begin(), more.end());
    }
    RawWrite(fd, wire);
    RawWrite(fd2, Framed(Bytes("still here")));
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(3).size() >= 6; }));
    const std::vector<Event> data = EventsOfType(3);
    for (size_t i = 0; i < 5; ++i) {
        const Event* e = nullptr;
        int seen = 0;
        for (const Event& d : data)
            if (d.N("id") == accepted && seen++ == static_cast<int>(i)) e = &d;
        ASSERT_NE(e, nullptr) << i;
        EXPECT_EQ(e->bytes, std::vector<uint8_t>(i == 0 ? 3000 : 1000 * (i + 1), static_cast<uint8_t>(i + 1))) << i;
    }
    EXPECT_FALSE(g_SocketTable[static_cast<int32_t>(accepted)].inUse);
    close(fd);
    close(fd2);
}

// A server at its limit says so to the next client and closes it; a place
// freed by a client leaving is taken by the next.
TEST_F(Check20Net_Peers, AFullServerRefusesTheNextClientAndTakesOneWhenAPlaceFrees)
{
    double server = -1;
    const int32_t port = Check20Server(server, 2);
    double a = -1, b = -1;
    const int fa = Check20Login(port, a);
    const int fb = Check20Login(port, b);
    const int fc = RawConnect(port);
    EXPECT_EQ(RawRead(fc, 6), Bytes("TX:BYE"));
    EXPECT_EQ(RawRead(fc, 1).size(), 0u);
    close(fc);
    close(fa);
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
    double d = -1;
    const int fd = Check20Login(port, d);
    EXPECT_GE(d, 0);
    close(fb);
    close(fd);
}

// Many clients at once each get their own packets.
TEST_F(Check20Net_Peers, ManyClientsEachGetTheirOwnPackets)
{
    double server = -1;
    const int32_t port = Check20Server(server, 200);
    std::vector<int> fds;
    std::vector<double> ids;
    for (int i = 0; i < 150; ++i) {
        double id = -1;
        fds.push_back(Check20Login(port, id));
        ids.push_back(id);
    }
    for (size_t i = 0; i < fds.size(); ++i) RawWrite(fds[i], Framed(Bytes("c" + std::to_string(i))));
    ASSERT_TRUE(PumpUntil([&] { return EventsOfType(3).size() >= fds.size(); }));
    for (const Event& e : EventsOfType(3)) {
        const auto at = std::find(ids.begin(), ids.end(), e.N("id"));
        ASSERT_NE(at, ids.end());
        EXPECT_EQ(e.bytes, Bytes("c" + std::to_string(at - ids.begin())));
    }
    for (int fd : fds) close(fd);
}

// Datagrams to a port nothing listens on, to bad hosts and over IPv6.
TEST_F(Check20Net_Peers, DatagramsToNowhereAndToBadHostsFailOrGoQuietly)
{
    const double udp = Call("network_create_socket", {N(SOCKET_UDP)});
    ASSERT_GE(udp, 0);
    const int32_t buffer = Buffer_Create(16, buffer_fixed, 1);
    Buffer_Get(buffer)->m_usedSize = 16;
    int32_t deadPort = 0;
    const int dead = LoopbackSocket(SOCK_DGRAM, &deadPort);
    close(dead);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Call("network_send_udp", {N(udp), S("127.0.0.1"), N(deadPort), N(buffer), N(16)}), 28);
        for (int k = 0; k < 3; ++k) Network_Update();
    }
    for (const char* host : {"", "256.1.1.1", "no such host", "::g", "[::1]", "1.2.3.4.5"}) {
        SCOPED_TRACE(host);
        EXPECT_LT(Call("network_send_udp", {N(udp), S(host), N(deadPort), N(buffer), N(16)}), 0);
        EXPECT_LT(Call("network_send_udp_raw", {N(udp), S(host), N(deadPort), N(buffer), N(16)}), 0);
    }
    // The socket still receives over IPv6 and IPv4 after all of it.
    const double receiver = Call("network_create_server", {N(SOCKET_UDP), N(0), N(4)});
    ASSERT_GE(receiver, 0);
    const int32_t rport = g_SocketTable[static_cast<int32_t>(receiver)].server->m_listen->m_port;
    for (const char* host : {"::1", "127.0.0.1", "localhost"}) {
        SCOPED_TRACE(host);
        Events().clear();
        EXPECT_EQ(Call("network_send_udp", {N(udp), S(host), N(rport), N(buffer), N(16)}), 28);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
        EXPECT_EQ(EventsOfType(3)[0].bytes.size(), 16u);
    }
    Buffer_Free(buffer);
}

// Connects to bad hosts fail with -1 and leave the socket usable.
TEST_F(Check20Net_Peers, ConnectsToBadHostsFailAndTheSocketConnectsAfter)
{
    double server = -1;
    const int32_t port = Check20Server(server);
    const double s = Call("network_create_socket", {N(SOCKET_TCP)});
    for (const char* host : {"", "256.1.1.1", "no such host", "::g", "1.2.3.4.5"}) {
        SCOPED_TRACE(host);
        EXPECT_EQ(Call("network_connect", {N(s), S(host), N(port)}), -1);
    }
    Events().clear();
    EXPECT_EQ(Call("network_connect", {N(s), S("::1"), N(port)}), 0);
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
}

namespace {

// A masked client frame (key 1 2 3 4) of the opcode and fin bit.
std::vector<uint8_t> Check20Frame(uint8_t opcode, bool fin, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out{static_cast<uint8_t>((fin ? 0x80 : 0) | opcode)};
    if (payload.size() <= 125) {
        out.push_back(static_cast<uint8_t>(0x80 | payload.size()));
    } else {
        out.push_back(0x80 | 126);
        out.push_back(static_cast<uint8_t>(payload.size() >> 8));
        out.push_back(static_cast<uint8_t>(payload.size()));
    }
    const uint8_t key[4] = {1, 2, 3, 4};
    out.insert(out.end(), key, key + 4);
    for (size_t i = 0; i < payload.size(); ++i) out.push_back(payload[i] ^ key[i & 3]);
    return out;
}

// Reads server frames off fd until one of the opcode; its payload.
std::vector<uint8_t> Check20ReadFrame(int fd)
{
    std::vector<uint8_t> head = RawRead(fd, 2);
    if (head.size() < 2) return {};
    size_t length = head[1] & 0x7F;
    if (length == 126) {
        const std::vector<uint8_t> l = RawRead(fd, 2);
        length = (static_cast<size_t>(l[0]) << 8) | l[1];
    }
    return RawRead(fd, length);
}

// The accepted socket's index by accepted (-1 when a step failed).
int Check20Net_Peers::Check20WebSocketLogin(double& accepted)
{
    accepted = -1;
    const double server = Call("network_create_server", {N(SOCKET_WS), N(0), N(4)});
    EXPECT_GE(server, 0);
    if (server < 0) return -1;
    const int32_t port = g_SocketTable[static_cast<int32_t>(server)].server->m_listen->m_port;
    const int fd = RawConnect(port);
    RawWrite(fd, Bytes("GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                       "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"));
    std::string reply;
    while (reply.find("\r\n\r\n") == std::string::npos) {
        const std::vector<uint8_t> b = RawRead(fd, 1);
        if (b.size() != 1) {
            ADD_FAILURE() << "the upgrade reply ended early: " << reply;
            return fd;
        }
        reply += static_cast<char>(b[0]);
    }
    EXPECT_EQ(Check20ReadFrame(fd).size(), static_cast<size_t>(kNetGreetingSize));
    Events().clear();
    RawWrite(fd, Check20Frame(2, true, ClientLoginReply()));
    EXPECT_EQ(Check20ReadFrame(fd).size(), 12u);
    if (!PumpUntil([] { return !EventsOfType(1).empty(); })) {
        ADD_FAILURE() << "no connection event for the web-socket client";
        return fd;
    }
    accepted = EventsOfType(1)[0].N("socket");
    Events().clear();
    return fd;
}

}  // namespace

// A web-socket client of ours that sends its packet over fragments, a ping
// among them, one byte a read, has it delivered once; then a frame longer than
// any message ends the connection.
TEST_F(Check20Net_Peers, AWebSocketPacketInFragmentsByteByByteThenAnOversizeFrame)
{
    double accepted = -1;
    const int fd = Check20WebSocketLogin(accepted);
    ASSERT_GE(accepted, 0);
    const std::vector<uint8_t> packet = Framed(std::vector<uint8_t>(300, 7));
    std::vector<uint8_t> wire = Check20Frame(2, false, {packet.begin(), packet.begin() + 5});
    for (const auto& part :
         {Check20Frame(9, true, Bytes("ping")), Check20Frame(0, false, {packet.begin() + 5, packet.begin() + 200}),
          Check20Frame(0, true, {packet.begin() + 200, packet.end()})})
        wire.insert(wire.end(), part.begin(), part.end());
    for (uint8_t byte : wire) {
        RawWrite(fd, {byte});
        Network_Update();
    }
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
    EXPECT_EQ(EventsOfType(3).size(), 1u);
    EXPECT_EQ(EventsOfType(3)[0].bytes, std::vector<uint8_t>(300, 7));
    EXPECT_EQ(EventsOfType(3)[0].N("id"), accepted);
    // A frame announcing 2^63 - 1 bytes.
    ConsoleCapture console;
    RawWrite(fd, {0x82, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3, 4});
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
    EXPECT_NE(std::string(console.error.Text())
                  .find("announced a web-socket message of 9223372036854775807 bytes, over the 16777228"),
              std::string::npos)
        << console.error.Text();
    EXPECT_FALSE(g_SocketTable[static_cast<int32_t>(accepted)].inUse);
    close(fd);
}

// Datagrams of every odd shape reach a socket of ours: each is delivered as
// the framing says (a header claiming more or less than the datagram holds,
// an empty one, a debugger header, no header), and the socket goes on.
TEST_F(Check20Net_Peers, DatagramsOfOddShapesAreEachDeliveredAsTheirHeaderSays)
{
    const double udp = Call("network_create_server", {N(SOCKET_UDP), N(0), N(4)});
    ASSERT_GE(udp, 0);
    const int32_t port = g_SocketTable[static_cast<int32_t>(udp)].server->m_listen->m_port;
    const int fd = socket(AF_INET6, SOCK_DGRAM, 0);
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    to.sin6_port = htons(static_cast<uint16_t>(port));
    to.sin6_addr = in6addr_loopback;
    auto header = [](uint32_t magic, uint32_t second, uint32_t third) {
        std::vector<uint8_t> h;
        PutLE(h, magic);
        PutLE(h, second);
        PutLE(h, third);
        return h;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> datagram;
        size_t delivered;
    };
    std::vector<Case> cases = {
        {"short header claim",
         [&] {
             auto d = header(kNetPacketMagic, 12, 3);
             d.resize(20, 9);
             return d;
         }(),
         3},
        {"long header claim",
         [&] {
             auto d = header(kNetPacketMagic, 12, 300);
             d.resize(20, 9);
             return d;
         }(),
         20},
        {"huge claim",
         [&] {
             auto d = header(kNetPacketMagic, 12, 0xFFFFFFFFu);
             d.resize(20, 9);
             return d;
         }(),
         20},
        {"debugger header",
         [&] {
             auto d = header(kNetDebugMagic, 44, 2);
             d.resize(20, 9);
             return d;
         }(),
         20},
        {"wrong header size",
         [&] {
             auto d = header(kNetPacketMagic, 13, 2);
             d.resize(20, 9);
             return d;
         }(),
         20},
        {"five bytes", {1, 2, 3, 4, 5}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events().clear();
        ASSERT_EQ(sendto(fd, c.datagram.data(), c.datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(c.datagram.size()));
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
        EXPECT_EQ(EventsOfType(3)[0].bytes.size(), c.delivered);
        EXPECT_EQ(EventsOfType(3)[0].texts["ip"], "::1");
    }
    close(fd);
}

// A whole frame of an opcode no web socket has is dropped by itself: a frame
// begun behind it in the same read is finished by the next read and its
// packet delivered, not lost with the rest of the read and its tail taken
// for frames of its own.
TEST_F(Check20Net_Peers, AFrameOfAnUnknownOpcodeIsDroppedAloneAndTheFramesBehindItStay)
{
    double accepted = -1;
    const int fd = Check20WebSocketLogin(accepted);
    ASSERT_GE(accepted, 0);
    const std::vector<uint8_t> packet = Framed(std::vector<uint8_t>(200, 3));
    const std::vector<uint8_t> frame = Check20Frame(2, true, packet);
    std::vector<uint8_t> first = Check20Frame(3, true, Bytes("what is this"));
    first.insert(first.end(), frame.begin(), frame.begin() + 100);
    {
        ConsoleCapture console;
        RawWrite(fd, first);
        ASSERT_TRUE(PumpUntil(
            [&] { return std::string(console.error.Text()).find("Unknown WebSocket opcode 3") != std::string::npos; }));
    }
    RawWrite(fd, {frame.begin() + 100, frame.end()});
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty() || !EventsOfType(2).empty(); }));
    for (int i = 0; i < 5; ++i) Network_Update();
    ASSERT_EQ(EventsOfType(3).size(), 1u);
    EXPECT_EQ(EventsOfType(3)[0].bytes, std::vector<uint8_t>(200, 3));
    EXPECT_EQ(EventsOfType(3)[0].N("id"), accepted);
    EXPECT_TRUE(EventsOfType(2).empty());
    close(fd);
}

// A peer that announces a packet longer than any may be ends the connection
// with a line saying so, on a socket of ours connected to it as on a
// connection our server accepted.
TEST_F(Check20Net_Peers, ALengthNoPacketMayHaveClosesTheConnectionWithItsLine)
{
    std::vector<uint8_t> oversize;
    PutLE(oversize, kNetPacketMagic);
    PutLE(oversize, 12);
    PutLE(oversize, 0x7FFFFFF0u);
    oversize.resize(40, 1);
    const std::string line = "announced a packet of 2147483632 bytes";
    {
        // Our client of a raw peer that speaks the handshake.
        int32_t port = 0;
        const int listener = LoopbackSocket(SOCK_STREAM, &port);
        const double client = Call("network_create_socket", {N(SOCKET_TCP)});
        ASSERT_EQ(Call("network_connect_async", {N(client), S("127.0.0.1"), N(port)}), client);
        const int peer = accept(listener, nullptr, nullptr);
        ASSERT_GE(peer, 0);
        RawWrite(peer, std::vector<uint8_t>(kNetGreeting, kNetGreeting + kNetGreetingSize));
        EXPECT_EQ(RawRead(peer, 16).size(), 16u);
        std::vector<uint8_t> answer;
        PutLE(answer, kServerSignature1);
        PutLE(answer, kServerSignature2);
        PutLE(answer, 12);
        RawWrite(peer, answer);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(4).empty(); }));
        EXPECT_EQ(EventsOfType(4)[0].N("succeeded"), 1);
        ConsoleCapture console;
        RawWrite(peer, oversize);
        ASSERT_TRUE(PumpUntil([&] { return std::string(console.error.Text()).find(line) != std::string::npos; }))
            << console.error.Text();
        EXPECT_EQ(RawRead(peer, 1, false).size(), 0u);
        close(peer);
        close(listener);
    }
    {
        double server = -1, accepted = -1;
        const int32_t port = Check20Server(server);
        const int fd = Check20Login(port, accepted);
        ConsoleCapture console;
        RawWrite(fd, oversize);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
        EXPECT_NE(std::string(console.error.Text()).find(line), std::string::npos) << console.error.Text();
        close(fd);
    }
}
