// Servers seen from outside over loopback: a browser-like web-socket client
// on a non-raw server (the upgrade cut into bytes, the login inside
// fragments, control frames, the close), streams carrying impossible lengths
// and bad magic, and packets cut at random over real streams.
#include <string>

#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

// The tests create their servers with port 0 and read the real port back from the server's entry
// in g_SocketTable. The id is an index there, so it must be checked as not negative first.
struct Check32Sock : NetBuiltinTest {
    static void Check32SockAppend(std::vector<uint8_t>& to, const std::vector<uint8_t>& more)
    {
        to.insert(to.end(), more.begin(), more.end());
    }
    // The port a server of the table listens on.
    static int32_t Check32SockPort(int32_t server) { return g_SocketTable[server].server->m_listen->m_port; }
};

TEST_F(Check32Sock, ABrowserLikeClientOnANonRawWebSocketServer)
{
    const int32_t server = static_cast<int32_t>(Call("network_create_server", {N(SOCKET_WS), N(0), N(4)}));
    ASSERT_GE(server, 0);
    const int fd = RawConnect(Check32SockPort(server));
    // The key is the example of the web-socket standard, so its accept value is known beforehand.
    // Connection holds a list, in which the server has to find Upgrade.
    const std::string request =
        "GET /game HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: keep-alive, Upgrade\r\nPragma: no-cache\r\n"
        "Upgrade: websocket\r\nOrigin: http://127.0.0.1\r\nSec-WebSocket-Version: 13\r\n"
        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Extensions: permessage-deflate\r\n\r\n";
    // The request one byte a read.
    for (char c : request) {
        // A step after each byte makes the server keep an unfinished head from one update to the
        // next, even within the blank line that ends it.
        RawWrite(fd, {static_cast<uint8_t>(c)});
        Network_Update();
    }
    const std::string head =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
    // Comparing the whole head also shows that the offered compression is not taken up: the answer
    // has no extensions line.
    const std::vector<uint8_t> answer = RawRead(fd, head.size());
    EXPECT_EQ(std::string(answer.begin(), answer.end()), head);
    // The greeting as one binary message.
    std::vector<uint8_t> greeting = RawRead(fd, 2 + kNetGreetingSize);
    ASSERT_EQ(greeting.size(), 2u + kNetGreetingSize);
    EXPECT_EQ(greeting[0], 0x82);
    EXPECT_EQ(greeting[1], kNetGreetingSize);
    EXPECT_EQ(memcmp(greeting.data() + 2, kNetGreeting, kNetGreetingSize), 0);
    // The upgrade and the greeting are not enough for a connect event; that waits for the login.
    EXPECT_TRUE(EventsOfType(1).empty());

    // The login reply in two fragments with a ping between them.
    const std::vector<uint8_t> login = ClientLoginReply();
    // 0x02 opens a binary message without ending it and 0x80 ends it. The ping between them is
    // answered on its own, and before the login's answer, since the login is complete only with
    // the last fragment.
    std::vector<uint8_t> bytes = WsClientFrame(0x02, {login.begin(), login.begin() + 5});
    Check32SockAppend(bytes, WsClientFrame(0x89, Bytes("hi")));
    Check32SockAppend(bytes, WsClientFrame(0x80, {login.begin() + 5, login.end()}));
    RawWrite(fd, bytes);
    const std::vector<uint8_t> pong = RawRead(fd, 4);
    EXPECT_EQ(pong, (std::vector<uint8_t>{0x8A, 2, 'h', 'i'}));
    // Two bytes of frame header and the 12 bytes of the login's answer.
    const std::vector<uint8_t> serverAnswer = RawRead(fd, 14);
    ASSERT_EQ(serverAnswer.size(), 14u);
    EXPECT_EQ(serverAnswer[0], 0x82);
    EXPECT_EQ(serverAnswer[1], 12);
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
    const int32_t accepted = static_cast<int32_t>(EventsOfType(1)[0].N("socket"));

    // A text message of two framed packets, the second cut into the next
    // message; an empty framed packet.
    std::vector<uint8_t> packets = Framed(Bytes("first"));
    Check32SockAppend(packets, Framed(Bytes("second")));
    Check32SockAppend(packets, Framed({}));
    // The empty packet at the end is a header of 12 bytes, so 14 from the end lies two bytes
    // before the end of "second": the text message stops after "seco" and the binary one starts
    // with "nd".
    const size_t cut = packets.size() - 14;
    bytes = WsClientFrame(0x81, {packets.begin(), packets.begin() + static_cast<long>(cut)});
    Check32SockAppend(bytes, WsClientFrame(0x82, {packets.begin() + static_cast<long>(cut), packets.end()}));
    RawWrite(fd, bytes);
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(3).size() >= 3; }));
    const std::vector<Event> data = EventsOfType(3);
    ASSERT_EQ(data.size(), 3u);
    EXPECT_EQ(data[0].bytes, Bytes("first"));
    EXPECT_EQ(data[0].N("message_type"), 2);
    EXPECT_EQ(data[1].bytes, Bytes("second"));
    // A packet spread over two messages takes the type of the one that completes it, here the
    // binary one.
    EXPECT_EQ(data[1].N("message_type"), 1);
    EXPECT_EQ(data[2].N("size"), 0);
    EXPECT_EQ(data[0].N("id"), accepted);

    // The close with its status: echoed, then the connection ends.
    RawWrite(fd, WsClientFrame(0x88, {0x03, 0xE9}));
    // The server's frames are unmasked, so the echo is two bytes of header and the same status,
    // 1000.
    const std::vector<uint8_t> closing = RawRead(fd, 4);
    EXPECT_EQ(closing, (std::vector<uint8_t>{0x88, 2, 0x03, 0xE9}));
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
    EXPECT_EQ(EventsOfType(2)[0].N("socket"), accepted);
    EXPECT_FALSE(g_SocketTable[accepted].inUse);
    close(fd);
}

TEST_F(Check32Sock, StreamsOfImpossibleLengthsAndBadMagic)
{
    const int32_t server = static_cast<int32_t>(Call("network_create_server", {N(SOCKET_TCP), N(0), N(4)}));
    ASSERT_GE(server, 0);
    const int32_t port = Check32SockPort(server);
    // The field closes says what the server does with the header: drop the connection, or discard
    // the bytes and go on reading packets from it.
    const struct {
        const char* name;
        uint32_t magic, header, length;
        bool closes;
    } cases[] = {
        {"length 0xFFFFFFFF", kNetPacketMagic, 12, 0xFFFFFFFFu, true},
        {"length past the largest", kNetPacketMagic, 12, static_cast<uint32_t>(kNetMaxPacket) + 1, true},
        {"debug magic, length 0", kNetDebugMagic, 44, 0, true},
        {"bad magic", 0x12345678u, 12, 5, false},
        {"header size 13", kNetPacketMagic, 13, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The waits below look for any event of a type, so those of the previous case must be
        // gone.
        Events().clear();
        const int fd = RawConnect(port);
        EXPECT_EQ(RawRead(fd, kNetGreetingSize).size(), static_cast<size_t>(kNetGreetingSize));
        // The login is completed first, so that the bad header is read as a packet and not as a
        // failed handshake.
        RawWrite(fd, ClientLoginReply());
        EXPECT_EQ(RawRead(fd, 12).size(), 12u);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
        ConsoleCapture console;
        std::vector<uint8_t> bad;
        PutLE(bad, c.magic);
        PutLE(bad, c.header);
        PutLE(bad, c.length);
        // With the 12 bytes already there this makes 76, enough to fill even the 44-byte header
        // that the debug case announces.
        bad.resize(bad.size() + 64, 'x');
        RawWrite(fd, bad);
        if (c.closes) {
            ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
            EXPECT_TRUE(EventsOfType(3).empty());
        } else {
            // A stream keeps no borders between writes. These steps let the server deal with the
            // bad bytes before the good packet follows; otherwise one read could return both.
            for (int i = 0; i < 5; ++i) Network_Update();
            EXPECT_TRUE(EventsOfType(2).empty());
            RawWrite(fd, Framed(Bytes("after")));
            ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
            EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("after"));
        }
        close(fd);
        // Takes in the disconnect of this case now, so that it does not turn up among the events
        // of the next one. Where the server has already closed, the event is there and the wait
        // ends at once.
        PumpUntil([] { return !EventsOfType(2).empty(); });
    }
}

// A seeded run of packets of many sizes, framed, in web-socket messages of a
// few packets each for a web-socket server, the whole written in pieces cut
// at random places, with network steps between the writes: every packet
// arrives once, whole, in order.
TEST_F(Check32Sock, PacketsCutAtRandomOverRealStreams)
{
    for (const int32_t kind : {SOCKET_TCP, SOCKET_WS}) {
        SCOPED_TRACE(kind);
        Events().clear();
        const int32_t server = static_cast<int32_t>(Call("network_create_server", {N(kind), N(0), N(4)}));
        ASSERT_GE(server, 0);
        const int fd = RawConnect(Check32SockPort(server));
        if (kind == SOCKET_WS) {
            RawWrite(fd, Bytes("GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n"));
            // 129 bytes is the exact length of the answer's head for a 28-character accept value.
            // Reading more or less would shift the greeting and all that follows.
            const std::vector<uint8_t> head = RawRead(fd, 129);
            ASSERT_EQ(head.size(), 129u);
            EXPECT_EQ(RawRead(fd, 2 + kNetGreetingSize).size(), 2u + kNetGreetingSize);
            RawWrite(fd, WsClientFrame(0x82, ClientLoginReply()));
            EXPECT_EQ(RawRead(fd, 14).size(), 14u);
        } else {
            EXPECT_EQ(RawRead(fd, kNetGreetingSize).size(), static_cast<size_t>(kNetGreetingSize));
            RawWrite(fd, ClientLoginReply());
            EXPECT_EQ(RawRead(fd, 12).size(), 12u);
        }
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
        // A fixed start gives the same run every time, and a different one for each kind of
        // socket. The state must not be zero, because the shifts below would then yield nothing
        // but zeros.
        uint64_t state = 0x2545F4914F6CDD1Dull + static_cast<uint64_t>(kind);
        auto next = [&state]() {
            state ^= state << 13;
            state ^= state >> 7;
            state ^= state << 17;
            return state;
        };
        std::vector<std::vector<uint8_t>> sent;
        std::vector<uint8_t> wire;
        for (int m = 0; m < 40; ++m) {
            std::vector<uint8_t> message;
            const int count = 1 + static_cast<int>(next() % 3);
            for (int p = 0; p < count; ++p) {
                // The sizes lie on both sides of the 12-byte packet header and go from an empty
                // packet to one that needs several writes.
                const size_t sizes[] = {0, 1, 11, 12, 13, 200, 4095, 4096, 20000};
                std::vector<uint8_t> payload(sizes[next() % 9]);
                for (uint8_t& b : payload) b = static_cast<uint8_t>(next());
                Check32SockAppend(message, Framed(payload));
                sent.push_back(payload);
            }
            if (kind == SOCKET_WS) {
                // Some messages in two fragments.
                if (message.size() > 2 && next() % 2) {
                    // Half of the message can fall anywhere, inside a packet's header or its
                    // payload, so packets have to be joined across fragments.
                    const size_t half = message.size() / 2;
                    Check32SockAppend(wire, WsClientFrame(0x02, {message.begin(), message.begin() + long(half)}));
                    Check32SockAppend(wire, WsClientFrame(0x80, {message.begin() + long(half), message.end()}));
                } else {
                    Check32SockAppend(wire, WsClientFrame(0x82, message));
                }
            } else {
                Check32SockAppend(wire, message);
            }
        }
        // At most two writes between steps, so that the peer never waits on a
        // full stream.
        bool skipped = false;
        for (size_t at = 0; at < wire.size();) {
            // Pieces of 1 to 9000 bytes, so a packet of 20000 takes at least three writes while
            // small ones may share a single write.
            const size_t n = std::min<size_t>(wire.size() - at, 1 + next() % 9000);
            RawWrite(fd, {wire.begin() + long(at), wire.begin() + long(at + n)});
            at += n;
            // After a skipped step the flag goes back to false whatever the numbers say, so no
            // more than 18000 bytes are written before the next update.
            skipped = !skipped && next() % 2;
            if (!skipped) Network_Update();
        }
        ASSERT_TRUE(PumpUntil([&sent] { return EventsOfType(3).size() >= sent.size(); }));
        const std::vector<Event> got = EventsOfType(3);
        // The wait ends at this count or above it, so the exact comparison is what catches a
        // packet delivered twice.
        ASSERT_EQ(got.size(), sent.size());
        for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(got[i].bytes, sent[i]) << "packet " << i;
        close(fd);
        Call("network_destroy", {N(server)});
    }
}

}  // namespace
