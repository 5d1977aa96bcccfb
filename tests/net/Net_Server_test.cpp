// Our server with our client and with raw POSIX peers on loopback: the
// handshake, connect and disconnect events, refusal past the maximum, the
// web-socket upgrade and frames.
#include <atomic>

#include "NetTestUtil.h"
#include "platform/Console.h"

using namespace net_test;

namespace {

// Copies the greeting constant into a vector, so that one check can compare it with what RawRead
// returns and a test can spoil its own copy.
std::vector<uint8_t> Greeting() { return std::vector<uint8_t>(kNetGreeting, kNetGreeting + kNetGreetingSize); }

// A raw client that has passed the engine's login with a non-raw server.
int LoggedInClient(int32_t port, const char* host = "127.0.0.1")
{
    // The order is the handshake's own: the server speaks first with its greeting, the client
    // replies with its login, and the server closes the exchange with 12 bytes. Reading all of
    // them here leaves the stream at the first packet.
    const int fd = RawConnect(port, host);
    EXPECT_EQ(RawRead(fd, kNetGreetingSize), Greeting());
    RawWrite(fd, ClientLoginReply());
    EXPECT_EQ(RawRead(fd, 12).size(), 12u);
    return fd;
}

// Adds nothing to NetTest; a type of its own gives these tests their suite name.
struct ServerTest : NetTest {};

TEST_F(ServerTest, OurClientConnectsToOurServerAndExchangesPackets)
{
    zbServer* server = nullptr;
    // The false asks for a server that is not raw, one that runs the engine's handshake.
    // StartServer returns the table index and sets the pointer.
    const int32_t serverIndex = StartServer(server, SOCKET_TCP, false);
    for (const char* host : {"127.0.0.1", "::1"}) {
        SCOPED_TRACE(host);
        // Both rounds share one server, so events left by the IPv4 round would spoil the counts of
        // the IPv6 one.
        Events().clear();
        const int32_t client = NewSocket(SOCKET_TCP);
        zbSocket* s = g_SocketTable[client].socket;
        // Returns only once the server's 12-byte answer has been checked.
        ASSERT_EQ(s->ConnectWrap(host, PortOf(server), true), 0);
        // The connect event may still be queued when ConnectWrap returns; the flush posts it to
        // where EventsOfType looks.
        Network_FlushEvents();
        // Events are told apart by number: 1 is a connect, 2 a disconnect, 3 received data.
        const std::vector<Event> connects = EventsOfType(1);
        ASSERT_EQ(connects.size(), 1u);
        EXPECT_EQ(connects[0].N("id"), serverIndex);
        EXPECT_EQ(connects[0].N("port"), PortOf(server));
        EXPECT_EQ(connects[0].numbers.size() + connects[0].texts.size(), 6u);
        // The event's "id" is the server's own index, while "socket" is the new entry made for the
        // accepted client. Data events then carry that entry as their "id".
        const int32_t accepted = static_cast<int32_t>(connects[0].N("socket"));
        EXPECT_TRUE(g_SocketTable[accepted].serverClient);

        std::vector<uint8_t> payload = Bytes("hello server");
        // The result counts the packet header too: 12 bytes of header and 12 of "hello server"
        // make 24.
        EXPECT_EQ(s->SendPacket(payload.data(), static_cast<int32_t>(payload.size())), 24);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
        EXPECT_EQ(EventsOfType(3)[0].bytes, payload);
        EXPECT_EQ(EventsOfType(3)[0].N("id"), accepted);

        // The client goes: one disconnect event, the entry freed.
        Network_DestroySocket(client);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
        // PumpUntil stops at the first disconnect event, so one more step gives a second one the
        // chance to show before the count is checked.
        Network_Update();
        EXPECT_EQ(EventsOfType(2).size(), 1u);
        EXPECT_FALSE(g_SocketTable[accepted].inUse);
        EXPECT_EQ(server->m_clientCount, 0);
    }
}

TEST_F(ServerTest, HandshakeFailsOnAnythingButTheExactGreeting)
{
    // The result is what ConnectWrap must return, and the line a piece of text that the error
    // console must hold afterwards.
    struct Case {
        const char* name;
        std::vector<uint8_t> greeting;
        std::vector<uint8_t> answer;
        int32_t result;
        const char* line;
    };
    std::vector<uint8_t> goodAnswer;
    PutLE(goodAnswer, kServerSignature1);
    PutLE(goodAnswer, kServerSignature2);
    PutLE(goodAnswer, 12);
    std::vector<uint8_t> badAnswer = goodAnswer;
    // One flipped bit keeps the answer at its full length, so the client must fail on the content
    // and not on a short read. The greeting below is spoiled in the same way.
    badAnswer[0] ^= 1;
    std::vector<uint8_t> wrongGreeting = Greeting();
    wrongGreeting[3] = 'k';
    const Case cases[] = {
        {"the engine's greeting and answer", Greeting(), goodAnswer, 0, "Synchronous connection completed"},
        {"another greeting", wrongGreeting, goodAnswer, -1, "Handshake step 1 failed (format mismatch)"},
        {"another answer", Greeting(), badAnswer, -1, "Handshake step 2 failed (format mismatch)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t port = 0;
        const int lfd = LoopbackSocket(SOCK_STREAM, &port);
        // Set by the peer just before it answers and read here while that thread may still run,
        // hence atomic. With the peer's 100 ms pause, a connect that returned before the answer
        // came would find it false.
        std::atomic<bool> answered{false};
        std::vector<uint8_t> login;
        std::thread peer([&] {
            const int fd = accept(lfd, nullptr, nullptr);
            RawWrite(fd, c.greeting);
            login = RawRead(fd, 16, false);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            answered = true;
            // A client that failed at the greeting may have closed already; without MSG_NOSIGNAL
            // the write could raise SIGPIPE and end the whole test program.
            send(fd, c.answer.data(), c.answer.size(), MSG_NOSIGNAL);
            RawRead(fd, 1, false);  // until the client closes
            close(fd);
        });
        TErrStreamConsole console;
        tagIConsole* saved = g_pErrorConsole;
        g_pErrorConsole = &console;
        const int32_t client = NewSocket(SOCKET_TCP);
        const int32_t r = g_SocketTable[client].socket->ConnectWrap("127.0.0.1", port, true);
        // Only EXPECT may be used until the console is restored: an ASSERT would return with the
        // peer thread unjoined, which terminates the program, and with g_pErrorConsole pointing at
        // a dead object.
        if (r == 0) {
            EXPECT_TRUE(answered.load());
        }
        // Must come before the join, because the peer waits for this close before it ends.
        Network_DestroySocket(client);
        peer.join();
        g_pErrorConsole = saved;
        close(lfd);
        EXPECT_EQ(r, c.result);
        EXPECT_NE(std::string(console.Text()).find(c.line), std::string::npos) << console.Text();
        // After a wrong greeting the client gives up at step 1, so there is no login to compare.
        // The vector may be read here because the peer has been joined.
        if (c.greeting == Greeting()) {
            EXPECT_EQ(login, ClientLoginReply());
        }
    }
}

TEST_F(ServerTest, RawServerPostsConnectAtAcceptAndRefusesPastTheMaximum)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_TCP, true, 1);
    const int first = RawConnect(PortOf(server));
    // The first client must hold the only place before the second connects, or either of them
    // could be the one refused.
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
    // The farewell has six bytes and the read below asks for seven, so an exact match also shows
    // that the stream ended behind it.
    const int second = RawConnect(PortOf(server), "::1");
    // The client past the maximum reads the farewell and the close.
    EXPECT_EQ(RawRead(second, 7), Bytes("TX:BYE"));
    // The refused client is neither counted nor announced to scripts.
    EXPECT_EQ(server->m_clientCount, 1);
    EXPECT_EQ(EventsOfType(1).size(), 1u);
    // Raw: bytes go to scripts as they come, no greeting was sent.
    RawWrite(first, Bytes("raw"));
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
    EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("raw"));
    close(first);
    close(second);
}

TEST_F(ServerTest, ClientGoneMidPacketOrOversizeIsFreedWithOneDisconnect)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_TCP, false);
    // closeAfter tells who ends the connection: the test in the first case, the server in the
    // second, where the peer stays open and only the bad length can bring the disconnect.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool closeAfter;
    };
    // A packet header alone: magic, 12, then the payload length. 0x80000000 is 2147483648, one
    // more than a signed 32-bit integer can hold.
    std::vector<uint8_t> huge;
    PutLE(huge, kNetPacketMagic);
    PutLE(huge, 12);
    PutLE(huge, 0x80000000u);
    std::vector<uint8_t> half = Framed(Bytes("a packet cut short"));
    // The whole packet is 12 bytes of header and 18 of text, 30 in all; 20 leaves the header
    // complete and only 8 bytes of the payload.
    half.resize(20);
    const Case cases[] = {{"gone mid-packet", half, true}, {"a 2^31 length", huge, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events().clear();
        const int fd = LoggedInClient(PortOf(server));
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
        const int32_t accepted = static_cast<int32_t>(EventsOfType(1)[0].N("socket"));
        RawWrite(fd, c.bytes);
        if (c.closeAfter) close(fd);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
        // Further steps let a repeated disconnect, or a data event made from the partial packet,
        // appear before the checks.
        for (int i = 0; i < 5; ++i) Network_Update();
        EXPECT_EQ(EventsOfType(2).size(), 1u);
        EXPECT_TRUE(EventsOfType(3).empty());
        EXPECT_FALSE(g_SocketTable[accepted].inUse);
        EXPECT_EQ(server->m_clientCount, 0);
        // The first case closed its descriptor above; closing it again could hit a descriptor
        // reused since.
        if (!c.closeAfter) close(fd);
    }
    // The server goes on taking clients.
    const int again = LoggedInClient(PortOf(server));
    close(again);
}

TEST_F(ServerTest, WrongLoginReplyFreesTheClientWithoutAnEvent)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_TCP, false);
    const int fd = RawConnect(PortOf(server));
    EXPECT_EQ(RawRead(fd, kNetGreetingSize), Greeting());
    std::vector<uint8_t> reply = ClientLoginReply();
    // Flipping every bit of the first byte makes it differ whatever its value is, with the length
    // unchanged.
    reply[0] ^= 0xFF;
    RawWrite(fd, reply);
    EXPECT_TRUE(RawRead(fd, 1).empty());  // closed
    EXPECT_EQ(server->m_clientCount, 0);
    // A server that is not raw holds back the connect event until the login is accepted, so a
    // client that fails there must not cause a disconnect event either.
    EXPECT_TRUE(Events().empty());
    int32_t used = 0;
    for (const SocketEntry& e : g_SocketTable) used += e.inUse ? 1 : 0;
    EXPECT_EQ(used, 1);  // the server alone
    close(fd);
}

// ---- web sockets ----

TEST(WebSocketFrames, AcceptValueOfTheStandardsExample)
{
    // The value is the SHA-1 of the key joined to the protocol's fixed GUID, in base64: 20 bytes
    // become 28 characters. UpgradeRequest sends the same key, so the upgrade test expects this
    // value again.
    EXPECT_EQ(WebSocket_AcceptValue("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocketFrames, HeaderSizeFollowsTheLength)
{
    // The lengths sit on both sides of each limit. Up to 125 the second byte is the length itself;
    // 126 announces a 16-bit length and 127 a 64-bit one. The mask bit stays clear, as these are a
    // server's frames.
    const struct {
        int32_t length;
        int32_t header;
        uint8_t second;
    } cases[] = {{0, 2, 0}, {125, 2, 125}, {126, 4, 126}, {65535, 4, 126}, {65536, 10, 127}, {70000, 10, 127}};
    for (const auto& c : cases) {
        std::vector<uint8_t> data(static_cast<size_t>(c.length), 'x');
        int32_t capacity = 0;
        // With no room the call fails but stores the size needed in capacity, which then sizes the
        // buffer for the second call. For 126 bytes that is 4 + 126 = 130.
        EXPECT_FALSE(WebSocketFrame_Write(nullptr, capacity, data.data(), c.length, true));
        ASSERT_EQ(capacity, c.header + c.length);
        std::vector<uint8_t> frame(static_cast<size_t>(capacity));
        ASSERT_TRUE(WebSocketFrame_Write(frame.data(), capacity, data.data(), c.length, true));
        // 0x81 is the final-fragment bit with the text opcode, which the last argument selects.
        EXPECT_EQ(frame[0], 0x81);
        EXPECT_EQ(frame[1], c.second);
        // The 64-bit length fills bytes 2 to 9, highest first. 70000 is 0x011170, so bytes 7, 8
        // and 9 hold 01, 11 and 70.
        if (c.length == 70000) {
            EXPECT_EQ(frame[9] | (frame[8] << 8) | (frame[7] << 16), 70000);
        }
    }
}

// Only the spelling of the "Upgrade" header's name varies. The Connection value is a list, so the
// server has to find its token behind "keep-alive".
std::string UpgradeRequest(const char* upgradeName = "Upgrade")
{
    return std::string("GET /chat HTTP/1.1\r\nHost: localhost\r\n") + upgradeName +
           ": websocket\r\nConnection: keep-alive, Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
           "Sec-WebSocket-Version: 13\r\n\r\n";
}

TEST_F(ServerTest, WebSocketUpgradeThenFragmentsMakeOneMessage)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_WS, true);
    const int fd = RawConnect(PortOf(server));
    RawWrite(fd, Bytes(UpgradeRequest()));
    const std::string expected =
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n\r\n";
    // Reads exactly the expected length: any extra byte would stay in the stream and shift the
    // frame read further down.
    const std::vector<uint8_t> reply = RawRead(fd, expected.size());
    EXPECT_EQ(std::string(reply.begin(), reply.end()), expected);
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));

    // Three fragments (text, continuation, final continuation), one unmasked
    // frame in between that is dropped and counted.
    std::vector<uint8_t> bytes = WsClientFrame(0x01, Bytes("one "));
    // A complete binary frame, unmasked through the last argument. Dropping it must not end or
    // alter the text message that is still being gathered.
    const std::vector<uint8_t> unmasked = WsClientFrame(0x82, Bytes("bad"), false);
    bytes.insert(bytes.end(), unmasked.begin(), unmasked.end());
    for (const auto& f : {WsClientFrame(0x00, Bytes("two ")), WsClientFrame(0x80, Bytes("three"))})
        bytes.insert(bytes.end(), f.begin(), f.end());
    // Sent in two writes cut inside a frame.
    RawWrite(fd, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 9));
    // The first frame takes 10 bytes: 2 of header, 4 of mask and 4 of "one ". Cut at 9, it lacks
    // its last payload byte until this write.
    RawWrite(fd, std::vector<uint8_t>(bytes.begin() + 9, bytes.end()));
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
    for (int i = 0; i < 5; ++i) Network_Update();
    ASSERT_EQ(EventsOfType(3).size(), 1u);
    EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("one two three"));
    EXPECT_EQ(EventsOfType(3)[0].N("message_type"), 2);
    const int32_t accepted = static_cast<int32_t>(EventsOfType(1)[0].N("socket"));
    EXPECT_EQ(g_SocketTable[accepted].socket->m_drops[DROP_UNMASKED_FRAME], 1u);

    // Our answer: one unmasked binary frame; 70,000 bytes take a 10-byte header.
    std::vector<uint8_t> big(70000, 'z');
    std::vector<uint8_t> frame;
    // A second thread drains the socket while the send runs, since 70,010 bytes may not fit into
    // the kernel's buffers. The result counts the payload only, unlike SendPacket's.
    std::thread reader([&] { frame = RawRead(fd, 70010, false); });
    EXPECT_EQ(g_SocketTable[accepted].socket->SendWebSocket(big.data(), 70000, false, false), 70000);
    reader.join();
    ASSERT_EQ(frame.size(), 70010u);
    EXPECT_EQ(frame[0], 0x82);
    EXPECT_EQ(frame[1], 127);
    close(fd);
}

// TCP may hand the request over in pieces: the upgrade waits for its blank
// line, however the bytes were cut.
TEST_F(ServerTest, UpgradeRequestInSeveralReadsIsAnsweredOnce)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_WS, true);
    const std::string request = UpgradeRequest();
    // The first piece is "GE", then everything up to "Upg" of the third line, then all but the
    // last CR LF, so that the blank line is still missing.
    for (size_t cut : {size_t(2), size_t(40), request.size() - 2}) {
        SCOPED_TRACE(cut);
        Events().clear();
        const int fd = RawConnect(PortOf(server));
        RawWrite(fd, Bytes(request.substr(0, cut)));
        // Lets the server read the first piece by itself; without these steps both writes could
        // arrive in one read.
        for (int i = 0; i < 5; ++i) Network_Update();
        RawWrite(fd, Bytes(request.substr(cut)));
        const std::vector<uint8_t> reply = RawRead(fd, 12);
        EXPECT_EQ(std::string(reply.begin(), reply.end()), "HTTP/1.1 101");
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty(); }));
        close(fd);
        // Waits for this client's disconnect, which could otherwise land among the next round's
        // events after they are cleared.
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
    }
}

// A client may send its first frame in the same write as its request: the
// frame is delivered once the upgrade is done, wherever the reads were cut.
TEST_F(ServerTest, FrameRightBehindTheUpgradeRequestIsDelivered)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_WS, true);
    const std::string request = UpgradeRequest();
    std::vector<uint8_t> bytes = Bytes(request);
    const std::vector<uint8_t> frame = WsClientFrame(0x82, Bytes("first"));
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    // The frame has 11 bytes. The cuts are none at all, inside the headers, before the request's
    // last byte with the whole frame behind it, and three bytes into the frame, after its header
    // and one mask byte.
    for (size_t cut : {bytes.size(), size_t(40), request.size() - 1, request.size() + 3}) {
        SCOPED_TRACE(cut);
        Events().clear();
        const int fd = RawConnect(PortOf(server));
        RawWrite(fd, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut)));
        for (int i = 0; i < 5; ++i) Network_Update();
        // The first cut is the full length, which leaves nothing to send.
        if (cut < bytes.size())
            RawWrite(fd, std::vector<uint8_t>(bytes.begin() + static_cast<ptrdiff_t>(cut), bytes.end()));
        const std::vector<uint8_t> reply = RawRead(fd, 12);
        EXPECT_EQ(std::string(reply.begin(), reply.end()), "HTTP/1.1 101");
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
        EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("first"));
        close(fd);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
    }
}

TEST_F(ServerTest, BadUpgradeRequestsAreRefusedWithTheirReason)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_WS, true);
    // The last request lacks the key as well, yet the reason names the "Upgrade" value: that check
    // comes before the key's.
    const struct {
        std::string request;
        const char* reason;
    } cases[] = {
        {UpgradeRequest("upgrade"), "'Upgrade' was not sent"},
        {"POST / HTTP/1.1\r\n\r\n", "first packet isn't a HTTP request"},
        {"GET / HTTP/1.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n", "'Sec-WebSocket-Key' was not sent"},
        {"GET / HTTP/1.1\r\nUpgrade: h2c\r\n\r\n", "'Upgrade' is not 'websocket'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        TErrStreamConsole console;
        tagIConsole* saved = g_pErrorConsole;
        g_pErrorConsole = &console;
        const int fd = RawConnect(PortOf(server));
        RawWrite(fd, Bytes(c.request));
        // An empty read means the server closed without sending a byte, not even an HTTP error.
        // The reason goes to the error console alone.
        EXPECT_TRUE(RawRead(fd, 1).empty());
        g_pErrorConsole = saved;
        EXPECT_NE(std::string(console.Text()).find(c.reason), std::string::npos) << console.Text();
        EXPECT_EQ(server->m_clientCount, 0);
        close(fd);
    }
    // Events are not cleared between the cases, so this covers all of them: a web-socket client is
    // announced only after its upgrade, and one refused earlier leaves no event.
    EXPECT_TRUE(Events().empty());
}

}  // namespace
