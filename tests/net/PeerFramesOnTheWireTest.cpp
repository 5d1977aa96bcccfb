// Peers on loopback that send what a careless or hostile client sends: login
// replies and packets cut at every place, a close in the middle of a packet,
// web-socket frames fragmented around control frames, reliable datagrams out
// of order, twice and damaged, and a data event outliving its socket.
#include <string>

#include "ConsoleCapture.h"
#include "NetTestUtil.h"
#include "platform/Console.h"

using namespace net_test;

namespace {

// One masked client frame (RFC 6455), key 1 2 3 4.
std::vector<uint8_t> Check23Frame(uint8_t first, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> f{first};
    const size_t n = payload.size();
    if (n <= 125) {
        f.push_back(static_cast<uint8_t>(0x80 | n));
    } else {
        f.push_back(0x80 | 126);
        f.push_back(static_cast<uint8_t>(n >> 8));
        f.push_back(static_cast<uint8_t>(n));
    }
    const uint8_t key[4] = {1, 2, 3, 4};
    f.insert(f.end(), key, key + 4);
    for (size_t i = 0; i < n; ++i) f.push_back(payload[i] ^ key[i & 3]);
    return f;
}

std::vector<uint8_t> Check23Join(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

std::vector<uint8_t> Check23LoginReply()
{
    std::vector<uint8_t> r;
    PutLE(r, kClientSignature1);
    PutLE(r, kClientSignature2);
    PutLE(r, 16);
    PutLE(r, 0);
    return r;
}

// The payloads of the data events, in order.
std::vector<std::string> Check23Payloads()
{
    std::vector<std::string> out;
    for (const Event& e : EventsOfType(3)) out.emplace_back(e.bytes.begin(), e.bytes.end());
    return out;
}

// Writes the bytes in pieces cut at the offsets, running the network step
// between them.
void Check23WriteCut(int fd, const std::vector<uint8_t>& bytes, std::initializer_list<size_t> cuts)
{
    size_t at = 0;
    for (size_t cut : cuts) {
        RawWrite(fd, std::vector<uint8_t>(bytes.begin() + at, bytes.begin() + cut));
        for (int i = 0; i < 3; ++i) Network_Update();
        at = cut;
    }
    RawWrite(fd, std::vector<uint8_t>(bytes.begin() + at, bytes.end()));
}

struct Check23Net : NetTest {};

}  // namespace

// A non-raw server's client sends its login reply and its packets cut across
// reads, two packets in one read, and closes in the middle of a third: every
// whole packet arrives once, in order, the cut one never, and the close is
// the disconnect event.
TEST_F(Check23Net, PacketsCutAnywhereArriveWholeAndACloseMidPacketDeliversNothing)
{
    zbServer* server = nullptr;
    const int32_t index = StartServer(server, SOCKET_TCP, false);
    const int fd = RawConnect(PortOf(server));
    ASSERT_EQ(RawRead(fd, kNetGreetingSize).size(), static_cast<size_t>(kNetGreetingSize));
    Check23WriteCut(fd, Check23LoginReply(), {1, 9, 15});
    ASSERT_EQ(RawRead(fd, 12).size(), 12u);
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
    const std::vector<uint8_t> a = Framed(Bytes("first packet"));
    Check23WriteCut(fd, Check23Join({a, Framed(Bytes("second")), Framed(Bytes("third"))}), {3, 11, 12, 20});
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(3).size() >= 3; }));
    const std::vector<uint8_t> cut = Framed(Bytes("never whole"));
    RawWrite(fd, std::vector<uint8_t>(cut.begin(), cut.begin() + 15));
    for (int i = 0; i < 3; ++i) Network_Update();
    close(fd);
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
    for (int i = 0; i < 3; ++i) Network_Update();
    EXPECT_EQ(Check23Payloads(), (std::vector<std::string>{"first packet", "second", "third"}));
    EXPECT_EQ(EventsOfType(2).size(), 1u);
    Network_DestroySocket(index);
}

// A web-socket client sends its upgrade request in two pieces with frames
// right behind it: a message fragmented around a ping, a binary message of
// two framed packets, a pong and an empty continuation. The ping is
// answered, every packet arrives once and in order.
TEST_F(Check23Net, WebSocketMessagesFragmentedAroundControlFramesArriveWhole)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_WS, true);
    const int fd = RawConnect(PortOf(server));
    const std::string request =
        "GET / HTTP/1.1\r\nHost: x\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
    const std::vector<uint8_t> packet = Framed(Bytes("fragmented over three frames"));
    const std::vector<uint8_t> frames = Check23Join({
        Check23Frame(0x02, std::vector<uint8_t>(packet.begin(), packet.begin() + 5)),
        Check23Frame(0x89, Bytes("hi")),
        Check23Frame(0x00, std::vector<uint8_t>(packet.begin() + 5, packet.begin() + 20)),
        Check23Frame(0x8A, Bytes("pong")),
        Check23Frame(0x80, std::vector<uint8_t>(packet.begin() + 20, packet.end())),
        Check23Frame(0x82, Check23Join({Framed(Bytes("one")), Framed(Bytes("two"))})),
    });
    const std::vector<uint8_t> all = Check23Join({Bytes(request), frames});
    Check23WriteCut(fd, all, {30, request.size() + 3, request.size() + 9});
    const std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
    const std::vector<uint8_t> got = RawRead(fd, reply.size() + 4);
    ASSERT_EQ(got.size(), reply.size() + 4);
    EXPECT_EQ(std::string(got.begin(), got.begin() + static_cast<ptrdiff_t>(reply.size())), reply);
    EXPECT_EQ(std::vector<uint8_t>(got.end() - 4, got.end()), (std::vector<uint8_t>{0x8A, 2, 'h', 'i'}));
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(3).size() >= 2; }));
    for (int i = 0; i < 3; ++i) Network_Update();
    // The raw server hands on each message whole.
    const std::vector<std::string> payloads = Check23Payloads();
    ASSERT_EQ(payloads.size(), 2u);
    EXPECT_EQ(payloads[0], std::string(packet.begin(), packet.end()));
    const std::vector<uint8_t> two = Check23Join({Framed(Bytes("one")), Framed(Bytes("two"))});
    EXPECT_EQ(payloads[1], std::string(two.begin(), two.end()));
    close(fd);
}

// Reliable datagrams from a peer out of order, twice, with a bad checksum,
// a short header and an acknowledgement whose list ends in a partial number:
// each good one is delivered once, the rest are dropped with their lines and
// nothing stops the socket.
TEST_F(Check23Net, ReliableDatagramsOutOfOrderTwiceAndDamagedAreDeliveredOnce)
{
    const ReliablePeer rely = OpenReliablePeer();
    ASSERT_TRUE(rely.bound);
    auto send = [&](const std::vector<uint8_t>& d) {
        sendto(rely.sender, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&rely.to), sizeof rely.to);
    };
    std::vector<uint8_t> damaged = RelyDatagram(1, 9, Framed(Bytes("damaged")));
    damaged[14] ^= 0x40;
    std::vector<uint8_t> partialAck = RelyDatagram(2, 10, {7, 0, 0, 0, 1});
    ConsoleCapture console;
    send(RelyDatagram(1, 5, Framed(Bytes("five"))));
    send(RelyDatagram(1, 3, Framed(Bytes("three"))));
    send(RelyDatagram(1, 5, Framed(Bytes("five"))));
    send(damaged);
    send({1, 2, 3, 4, 1, 0, 0, 0, 9});
    send(partialAck);
    send(RelyDatagram(1, 4, Framed(Bytes("four"))));
    send(RelyDatagram(1, 3, Framed(Bytes("three"))));
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(3).size() >= 3; }));
    for (int i = 0; i < 5; ++i) Network_Update();
    EXPECT_EQ(Check23Payloads(), (std::vector<std::string>{"five", "three", "four"}));
    const std::string text = console.error.Text();
    EXPECT_NE(text.find("Already received packet 5"), std::string::npos) << text;
    EXPECT_NE(text.find("Already received packet 3"), std::string::npos) << text;
    EXPECT_NE(text.find("RELY: crc on incoming packet"), std::string::npos) << text;
    close(rely.sender);
}

namespace {

std::vector<int32_t> s_heldBuffers;
void Check23HoldEvent(int32_t map, int32_t buffer)
{
    DsMap_DestroyIndex(map);
    if (buffer >= 0) s_heldBuffers.push_back(buffer);
}

}  // namespace

// Data events still waiting when their socket is destroyed keep their bytes:
// the buffers are the game's until it frees them, on a client and on a
// connection a server accepted alike.
TEST_F(Check23Net, ADataEventOutlivesTheSocketItCameFrom)
{
    s_heldBuffers.clear();
    zbServer* server = nullptr;
    const int32_t serverIndex = StartServer(server, SOCKET_TCP, true);
    const int fd = RawConnect(PortOf(server));
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
    const int32_t accepted = static_cast<int32_t>(EventsOfType(1)[0].N("socket"));
    g_pNetworkPostEvent = Check23HoldEvent;
    RawWrite(fd, Bytes("bytes the server holds"));
    ASSERT_TRUE(PumpUntil([] { return !s_heldBuffers.empty(); }));
    Network_DestroySocket(accepted);
    Network_DestroySocket(serverIndex);
    // New sockets take the freed entries and read into their own buffers.
    zbServer* again = nullptr;
    StartServer(again, SOCKET_TCP, true);
    const int fd2 = RawConnect(PortOf(again));
    for (int i = 0; i < 20; ++i) Network_Update();
    RawWrite(fd2, Bytes("later bytes over the first ones"));
    ASSERT_TRUE(PumpUntil([] { return s_heldBuffers.size() >= 2; }));
    IBuffer* first = Buffer_Get(s_heldBuffers[0]);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::string(first->Data(), first->Data() + first->UsedSize()), "bytes the server holds");
    for (int32_t id : s_heldBuffers) Buffer_Free(id);
    s_heldBuffers.clear();
    close(fd);
    close(fd2);
}

// A packet and, in the same read, a header announcing more than any packet
// may hold: the packet is delivered with its bytes intact although the
// connection it came on is freed in the same network step, before the
// events go out.
TEST_F(Check23Net, APacketReadWithTheReadThatEndsItsConnectionKeepsItsBytes)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_TCP, false);
    const int fd = RawConnect(PortOf(server));
    ASSERT_EQ(RawRead(fd, kNetGreetingSize).size(), static_cast<size_t>(kNetGreetingSize));
    RawWrite(fd, Check23LoginReply());
    ASSERT_EQ(RawRead(fd, 12).size(), 12u);
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
    std::vector<uint8_t> huge;
    PutLE(huge, kNetPacketMagic);
    PutLE(huge, 12);
    PutLE(huge, 0x7FFFFFF0u);
    const std::string text(3000, 'k');
    RawWrite(fd, Check23Join({Framed(Bytes(text)), huge}));
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
    ASSERT_EQ(Check23Payloads(), std::vector<std::string>{text});
    close(fd);
}

// Random bytes, cut at random places, at every kind of entry a peer reaches:
// nothing crashes, and afterwards the server still greets and serves a new
// client.
TEST_F(Check23Net, RandomBytesAtEveryEntryLeaveItServing)
{
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    auto noise = [&](size_t n, bool framed) {
        std::vector<uint8_t> out;
        while (out.size() < n) {
            const uint32_t pick = next() % 6;
            if (framed && pick == 0) {
                const std::vector<uint8_t> f = Framed(std::vector<uint8_t>(next() % 40, 'p'));
                out.insert(out.end(), f.begin(), f.end());
            } else if (framed && pick == 1) {
                PutLE(out, kNetPacketMagic);
                PutLE(out, 12);
                PutLE(out, next() % 100000);
            } else if (pick == 2) {
                out.push_back(static_cast<uint8_t>(0x80 | (next() % 16)));
                out.push_back(static_cast<uint8_t>(next()));
            } else {
                out.push_back(static_cast<uint8_t>(next()));
            }
        }
        return out;
    };
    for (int32_t kind : {SOCKET_TCP, SOCKET_WS}) {
        for (bool raw : {false, true}) {
            SCOPED_TRACE(std::to_string(kind) + (raw ? " raw" : ""));
            Network_FreeAllSockets();
            zbServer* server = nullptr;
            StartServer(server, kind, raw);
            for (int round = 0; round < 40; ++round) {
                const int fd = RawConnect(PortOf(server));
                std::vector<uint8_t> bytes;
                if (kind == SOCKET_WS && round % 2 == 0) {
                    bytes = Bytes(
                        "GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: k\r\n\r\n");
                    for (int i = 0; i < 20; ++i) {
                        std::vector<uint8_t> body = noise(next() % 60, true);
                        const std::vector<uint8_t> f = Check23Frame(static_cast<uint8_t>(next() % 3 | (next() % 2 ? 0x80 : 0)), body);
                        bytes.insert(bytes.end(), f.begin(), f.end());
                    }
                } else if (!raw && kind == SOCKET_TCP && round % 2 == 0) {
                    bytes = Check23LoginReply();
                    const std::vector<uint8_t> n = noise(400, true);
                    bytes.insert(bytes.end(), n.begin(), n.end());
                } else {
                    bytes = noise(400, true);
                }
                size_t at = 0;
                while (at < bytes.size()) {
                    const size_t piece = std::min<size_t>(bytes.size() - at, 1 + next() % 64);
                    send(fd, bytes.data() + at, piece, MSG_NOSIGNAL);
                    at += piece;
                    if (next() % 3 == 0) Network_Update();
                }
                for (int i = 0; i < 4; ++i) Network_Update();
                close(fd);
                for (int i = 0; i < 4; ++i) Network_Update();
            }
            for (int i = 0; i < 10; ++i) Network_Update();
            EXPECT_EQ(server->m_clientCount, 0);
            const int fd = RawConnect(PortOf(server));
            if (!raw && kind == SOCKET_TCP) {
                EXPECT_EQ(RawRead(fd, kNetGreetingSize).size(), static_cast<size_t>(kNetGreetingSize));
            } else if (raw && kind == SOCKET_TCP) {
                Events().clear();
                RawWrite(fd, Bytes("still here"));
                EXPECT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
            }
            close(fd);
        }
    }
    // And datagrams at a reliable socket.
    const ReliablePeer rely = OpenReliablePeer();
    ASSERT_TRUE(rely.bound);
    for (int i = 0; i < 300; ++i) {
        std::vector<uint8_t> d = noise(next() % 40, i % 2 == 0);
        if (d.size() >= 8 && i % 3 != 0) {
            d[4] = static_cast<uint8_t>(next() % 3);
            const uint32_t crc = Crc32_Compute(d.data() + 4, static_cast<int64_t>(d.size() - 4));
            for (int k = 0; k < 4; ++k) d[k] = static_cast<uint8_t>(crc >> (8 * k));
        }
        sendto(rely.sender, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&rely.to), sizeof rely.to);
        if (i % 10 == 0) Network_Update();
    }
    for (int i = 0; i < 10; ++i) Network_Update();
    close(rely.sender);
}

namespace {
int64_t s_check23Now = 1000000;
int64_t Check23Clock() { return s_check23Now; }
}  // namespace

// A reliable datagram still waiting for its acknowledgement when its socket
// is destroyed is not sent again, neither by the socket that takes the
// entry next nor later.
TEST_F(Check23Net, AReliableDatagramOfADestroyedSocketIsNotSentAgain)
{
    g_pNetClock = Check23Clock;
    int32_t peerPort = 0;
    const int peer = LoopbackSocket(SOCK_DGRAM, &peerPort);
    const int32_t first = NewSocket(SOCKET_UDP);
    g_SocketTable[first].socket->m_reliable = true;
    const int32_t buffer = Buffer_Create(4, buffer_fixed, 1);
    Buffer_Get(buffer)->m_usedSize = 4;
    ASSERT_EQ(Network_SendUDP(first, "127.0.0.1", peerPort, buffer, 4, true), 4);
    EXPECT_EQ(Rely_QueuedCount(), 1);
    Network_DestroySocket(first);
    EXPECT_EQ(Rely_QueuedCount(), 0);
    const int32_t second = NewSocket(SOCKET_UDP);
    EXPECT_EQ(second, first);
    g_SocketTable[second].socket->m_reliable = true;
    for (int i = 0; i < 4; ++i) {
        s_check23Now += 3500000;
        Network_Update();
    }
    uint8_t got[64];
    int datagrams = 0;
    while (recv(peer, got, sizeof got, MSG_DONTWAIT) > 0) ++datagrams;
    EXPECT_EQ(datagrams, 1);
    Buffer_Free(buffer);
    close(peer);
}
