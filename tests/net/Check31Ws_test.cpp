// A script's web-socket client socket against a small server of the test's
// own on loopback: the upgrade's key and accept value, refused upgrades,
// every kind of frame the server may send, the client's masked frames, and
// a server that goes in the middle of a frame. Everything goes through the
// built-ins as game code calls them.
#include <string>
#include <vector>

#include "NetBuiltinTest.h"
#include "platform/Console.h"
#include "sys/websocket/SysWebSocket.h"

using namespace net_test;

namespace {

// The value of a header line of an HTTP request ("Name: value").
std::string Check31WsHeader(const std::string& request, const std::string& name)
{
    // The line break before the name and the colon after it are part of the search, so a name
    // inside the request line or inside a longer header name does not match. The case must match
    // too, and a missing header gives an empty string.
    const size_t at = request.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    // Skips the line break and the ": " besides the name: for "Host" the value starts 8 bytes
    // after the match.
    const size_t start = at + 4 + name.size();
    return request.substr(start, request.find("\r\n", start) - start);
}

// One unmasked server frame.
std::vector<uint8_t> Check31WsFrame(uint8_t first, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> f{first};
    const uint64_t n = payload.size();
    // The length takes its shortest form, big-endian: 300 becomes 126, 0x01, 0x2C, and 100000
    // becomes 127 and eight bytes that end in 0x01, 0x86, 0xA0. The top bit of the second byte
    // stays clear, which marks the frame as unmasked.
    if (n <= 125) {
        f.push_back(static_cast<uint8_t>(n));
    } else if (n <= 65535) {
        f.push_back(126);
        f.push_back(static_cast<uint8_t>(n >> 8));
        f.push_back(static_cast<uint8_t>(n));
    } else {
        f.push_back(127);
        for (int i = 7; i >= 0; --i) f.push_back(static_cast<uint8_t>(n >> (8 * i)));
    }
    f.insert(f.end(), payload.begin(), payload.end());
    return f;
}

// A frame the client sent: its first byte, whether it was masked, the payload unmasked.
struct Check31WsClientFrame {
    int first = -1;
    bool masked = false;
    std::vector<uint8_t> payload;
};

// Takes the next frame off the stream, so the calls must follow the order in which the client
// sent. Network_Update goes into each read because the client under test is driven from this same
// thread.
Check31WsClientFrame Check31WsReadFrame(int fd)
{
    Check31WsClientFrame out;
    const std::vector<uint8_t> head = ReadExactly(fd, 2, Network_Update);
    // Without a header, first stays -1, which equals no byte value, so a test's comparison fails
    // instead of matching by chance.
    if (head.size() < 2) return out;
    out.first = head[0];
    out.masked = (head[1] & 0x80) != 0;
    uint64_t n = head[1] & 0x7F;
    if (n == 126) {
        const std::vector<uint8_t> l = ReadExactly(fd, 2, Network_Update);
        n = (static_cast<uint64_t>(l[0]) << 8) | l[1];
    } else if (n == 127) {
        const std::vector<uint8_t> l = ReadExactly(fd, 8, Network_Update);
        n = 0;
        for (uint8_t b : l) n = (n << 8) | b;
    }
    // XOR with a zero mask changes nothing, so one loop serves masked and unmasked frames. The
    // four mask bytes repeat along the payload: byte 5 uses mask[1].
    std::vector<uint8_t> mask(4, 0);
    if (out.masked) mask = ReadExactly(fd, 4, Network_Update);
    out.payload = ReadExactly(fd, static_cast<size_t>(n), Network_Update);
    for (size_t i = 0; i < out.payload.size(); ++i) out.payload[i] ^= mask[i & 3];
    return out;
}

struct Check31WsTest : NetServerTest {
    // The last upgrade request, filled by AcceptRequest. Key and AnswerSwitching work from it, so
    // they have to come after that call.
    std::string request;

    // A ws socket of the table connecting without waiting (raw: no
    // handshake of the engine's own) to the test's server.
    int32_t ConnectAsync(bool raw, int32_t type = SOCKET_WS)
    {
        const int32_t s = static_cast<int32_t>(Call("network_create_socket", {N(type)}));
        const std::string url = "ws://127.0.0.1:" + std::to_string(port) + "/game";
        // The call gives back the socket's id before the server has answered the upgrade; the
        // outcome comes later as an event of type 4.
        EXPECT_EQ(Call(raw ? "network_connect_raw_async" : "network_connect_async", {N(s), S(url.c_str()), N(0)}), s);
        return s;
    }
    // Takes the client's connection and its upgrade request.
    bool AcceptRequest()
    {
        // Waiting with a limit of 5 s makes a client that never connects a failed test; accept
        // alone could block for good.
        pollfd p{listener, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return false;
        peer = accept(listener, nullptr, nullptr);
        size_t headEnd = 0, bodyLength = 0;
        return ReadHttpRequest(peer, &request, &headEnd, &bodyLength);
    }
    std::string Key() const { return Check31WsHeader(request, "Sec-WebSocket-Key"); }
    void Answer(const std::string& statusLine, const std::string& accept, const std::string& extra = "")
    {
        // The extra text stands before the blank line that ends the head, so it has to bring its
        // own line break.
        const std::string a = statusLine +
                              "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " + accept +
                              "\r\n" + extra + "\r\n";
        // With MSG_NOSIGNAL a connection the client has already closed gives an error here, not a
        // SIGPIPE that would end the test program.
        send(peer, a.data(), a.size(), MSG_NOSIGNAL);
    }
    void AnswerSwitching() { Answer("HTTP/1.1 101 Switching Protocols", WebSocket_ClientAcceptValue(Key())); }
    void SendBytes(const std::vector<uint8_t>& bytes) { RawWrite(peer, bytes); }
    bool AwaitConnectEvent()
    {
        return PumpUntil([] { return !EventsOfType(4).empty(); });
    }
    int32_t SendRaw(int32_t s, const std::vector<uint8_t>& bytes, int32_t options)
    {
        // An empty payload still gets a buffer of one byte; the size handed to the send stays 0.
        const int32_t b = Buffer_Create(static_cast<int32_t>(std::max<size_t>(bytes.size(), 1)), buffer_fixed, 1);
        Buffer_WriteBytesByIndex(b, bytes.data(), static_cast<int32_t>(bytes.size()));
        const int32_t r = static_cast<int32_t>(
            Call("network_send_raw", {N(s), N(b), N(static_cast<double>(bytes.size())), N(options)}));
        Buffer_Free(b);
        return r;
    }
};

TEST_F(Check31WsTest, TheUpgradeCarriesAFreshKeyAndOnlyItsAcceptValueConnects)
{
    const int32_t s = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_WS)}));
    EXPECT_EQ(Call("network_set_config", {N(5), N(s), S("chat")}), 0);
    const std::string url = "127.0.0.1:" + std::to_string(port) + "/game";
    ASSERT_EQ(Call("network_connect_raw_async", {N(s), S(url.c_str()), N(0)}), s);
    ASSERT_TRUE(AcceptRequest());
    EXPECT_EQ(Check31WsHeader(request, "Sec-WebSocket-Protocol"), "chat");
    EXPECT_EQ(Check31WsHeader(request, "Host"), "127.0.0.1:" + std::to_string(port));
    // Searching backwards from position 0 can only match at the very start, so this checks what
    // the request begins with.
    EXPECT_EQ(request.rfind("GET /game HTTP/1.1\r\n", 0), 0u) << request;
    EXPECT_EQ(Check31WsHeader(request, "Sec-WebSocket-Version"), "13");
    // The key is 16 bytes in base64: six groups of four characters, padding included.
    EXPECT_EQ(Key().size(), 24u);
    AnswerSwitching();
    ASSERT_TRUE(AwaitConnectEvent());
    const Event e = EventsOfType(4)[0];
    EXPECT_EQ(e.N("succeeded"), 1);
    EXPECT_EQ(e.N("socket"), s);
    EXPECT_EQ(e.N("id"), s);
    EXPECT_EQ(e.N("port"), port);
    EXPECT_EQ(e.texts.at("ip"), "127.0.0.1");
}

TEST_F(Check31WsTest, AWrongAcceptOrAStatusOtherThan101FailsTheConnect)
{
    struct Case {
        const char* name;
        const char* status;
        bool rightAccept;
    };
    // Each case gets one thing wrong, either the accept value or the status, so a connect that
    // succeeds points at the check that did not hold.
    const Case cases[] = {
        {"the accept of another key", "HTTP/1.1 101 Switching Protocols", false},
        {"200 with the right accept", "HTTP/1.1 200 OK", true},
        {"403", "HTTP/1.1 403 Forbidden", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // AwaitConnectEvent is content with any event of type 4, so one left from the previous
        // case would end the wait before this connect had an outcome.
        Events().clear();
        request.clear();
        const int32_t s = ConnectAsync(true);
        ASSERT_TRUE(AcceptRequest());
        Answer(c.status,
               c.rightAccept ? WebSocket_ClientAcceptValue(Key())
                             : WebSocket_ClientAcceptValue("AAAAAAAAAAAAAAAAAAAAAA=="),
               "Content-Length: 0\r\n");
        ASSERT_TRUE(AwaitConnectEvent());
        EXPECT_EQ(EventsOfType(4)[0].N("succeeded"), 0);
        EXPECT_EQ(EventsOfType(4).size(), 1u);
        Call("network_destroy", {N(s)});
        // The system may hand the same descriptor number out again after the close, so the fixture
        // must not keep it.
        close(peer);
        peer = -1;
    }
}

TEST_F(Check31WsTest, EveryKindOfServerFrameAndTheClientsMaskedFrames)
{
    const int32_t s = ConnectAsync(true);
    ASSERT_TRUE(AcceptRequest());
    AnswerSwitching();
    ASSERT_TRUE(AwaitConnectEvent());
    ASSERT_EQ(EventsOfType(4)[0].N("succeeded"), 1);

    std::vector<uint8_t> big(100000);
    // At 100000 bytes the frame needs the eight-byte length. The pattern repeats only every 256
    // bytes, so lost or displaced pieces show up in the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    // The top bit of the first byte marks a message's last frame. 0x01, 0x00 and 0x80 are the
    // start, middle and end of one text message; the ping, 0x89, stands between them, as control
    // frames may, and must not end up in its bytes.
    SendBytes(Check31WsFrame(0x81, Bytes("text")));
    SendBytes(Check31WsFrame(0x82, Bytes("binary")));
    SendBytes(Check31WsFrame(0x01, Bytes("frag")));
    SendBytes(Check31WsFrame(0x89, Bytes("ping!")));
    SendBytes(Check31WsFrame(0x00, Bytes("men")));
    SendBytes(Check31WsFrame(0x80, Bytes("ted")));
    SendBytes(Check31WsFrame(0x82, big));
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(3).size() >= 4; })) << Text();
    // Seven frames make four events: the three fragments join into one and the ping gives none.
    const std::vector<Event> data = EventsOfType(3);
    ASSERT_EQ(data.size(), 4u);
    EXPECT_EQ(data[0].bytes, Bytes("text"));
    EXPECT_EQ(data[0].N("message_type"), 2);
    EXPECT_EQ(data[1].bytes, Bytes("binary"));
    EXPECT_EQ(data[1].N("message_type"), 1);
    EXPECT_EQ(data[2].bytes, Bytes("fragmented"));
    // The type comes from the fragment that opened the message, 0x01 for text; the later ones
    // carry no type of their own.
    EXPECT_EQ(data[2].N("message_type"), 2);
    EXPECT_EQ(data[3].bytes, big);
    EXPECT_EQ(data[3].N("size"), 100000);
    EXPECT_EQ(data[3].N("id"), s);
    EXPECT_EQ(data[3].N("port"), port);
    EXPECT_EQ(data[3].texts.at("ip"), "127.0.0.1");

    const Check31WsClientFrame pong = Check31WsReadFrame(peer);
    EXPECT_EQ(pong.first, 0x8A);
    EXPECT_TRUE(pong.masked);
    EXPECT_EQ(pong.payload, Bytes("ping!"));

    // Option 2 sends a text frame and option 1 a binary one. The result counts the payload alone,
    // without the frame's header and mask.
    EXPECT_EQ(SendRaw(s, Bytes("hello"), 2), 5);
    EXPECT_EQ(SendRaw(s, big, 1), 100000);
    const Check31WsClientFrame text = Check31WsReadFrame(peer);
    EXPECT_EQ(text.first, 0x81);
    EXPECT_TRUE(text.masked);
    EXPECT_EQ(text.payload, Bytes("hello"));
    const Check31WsClientFrame binary = Check31WsReadFrame(peer);
    EXPECT_EQ(binary.first, 0x82);
    EXPECT_TRUE(binary.masked);
    EXPECT_EQ(binary.payload, big);

    // The server's Close: answered with its code, the socket then refuses sends.
    SendBytes(Check31WsFrame(0x88, {0x03, 0xE9}));
    // The two payload bytes are the status 0x03E9, 1000, a normal closure. From here to the end of
    // the test the name close means this frame and hides the system's function.
    const Check31WsClientFrame close = Check31WsReadFrame(peer);
    EXPECT_EQ(close.first, 0x88);
    EXPECT_TRUE(close.masked);
    EXPECT_EQ(close.payload, (std::vector<uint8_t>{0x03, 0xE9}));
    // The send below is refused only once the client has noticed the end, so the test waits for
    // its console message first.
    ASSERT_TRUE(PumpUntil([&] { return Text().find("Lost connection") != std::string::npos; }));
    EXPECT_EQ(SendRaw(s, Bytes("late"), 1), -1);
    EXPECT_NE(Text().find("Attempted to send packet on closed WebSocket"), std::string::npos);
}

TEST_F(Check31WsTest, AServerGoneInTheMiddleOfAFrameDeliversNothingOfIt)
{
    const int32_t s = ConnectAsync(true);
    ASSERT_TRUE(AcceptRequest());
    AnswerSwitching();
    ASSERT_TRUE(AwaitConnectEvent());
    SendBytes(Check31WsFrame(0x82, Bytes("whole")));
    // 300 bytes need a header of 4, so the cut at 100 leaves 96 bytes of payload under a header
    // that announces 300.
    std::vector<uint8_t> cut = Check31WsFrame(0x82, std::vector<uint8_t>(300, 'x'));
    cut.resize(100);
    SendBytes(cut);
    // The first message has to be out before the close, so that what is left to lose is the cut
    // frame alone.
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
    close(peer);
    peer = -1;
    ASSERT_TRUE(PumpUntil([&] { return Text().find("Lost connection") != std::string::npos; })) << Text();
    // Further updates give a wrongly delivered remainder the chance to show before the events are
    // counted.
    for (int i = 0; i < 20; ++i) Network_Update();
    ASSERT_EQ(EventsOfType(3).size(), 1u);
    EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("whole"));
    EXPECT_EQ(SendRaw(s, Bytes("late"), 1), -1);
}

TEST_F(Check31WsTest, TheEnginesHandshakeOverTheClientsFramesThenAFramedPacket)
{
    const int32_t s = ConnectAsync(false);
    ASSERT_TRUE(AcceptRequest());
    AnswerSwitching();
    std::vector<uint8_t> greeting(kNetGreeting, kNetGreeting + kNetGreetingSize);
    SendBytes(Check31WsFrame(0x82, greeting));
    const Check31WsClientFrame login = Check31WsReadFrame(peer);
    EXPECT_EQ(login.first, 0x82);
    EXPECT_TRUE(login.masked);
    ASSERT_EQ(login.payload.size(), 16u);
    EXPECT_EQ(Net_GetWord(login.payload.data()), kClientSignature1);
    EXPECT_EQ(Net_GetWord(login.payload.data() + 4), kClientSignature2);
    EXPECT_EQ(Net_GetWord(login.payload.data() + 8), 16u);
    // Without raw mode the accepted upgrade is not yet a connection: no event may come until the
    // server has answered the login.
    for (int i = 0; i < 20; ++i) Network_Update();
    EXPECT_TRUE(EventsOfType(4).empty());
    std::vector<uint8_t> answer;
    PutLE(answer, kServerSignature1);
    PutLE(answer, kServerSignature2);
    PutLE(answer, 12);
    SendBytes(Check31WsFrame(0x82, answer));
    ASSERT_TRUE(AwaitConnectEvent());
    EXPECT_EQ(EventsOfType(4)[0].N("succeeded"), 1);
    SendBytes(Check31WsFrame(0x81, Framed(Bytes("after"))));
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
    EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("after"));
    // The type follows the web-socket frame, text here, even though its payload is one of the
    // engine's framed packets.
    EXPECT_EQ(EventsOfType(3)[0].N("message_type"), 2);
    const int32_t b = Buffer_Create(3, buffer_fixed, 1);
    Buffer_WriteBytesByIndex(b, reinterpret_cast<const uint8_t*>("abc"), 3);
    // The result is the 3 bytes of the caller's data, although the frame on the wire also carries
    // the packet's header.
    EXPECT_EQ(Call("network_send_packet", {N(s), N(b), N(3)}), 3);
    Buffer_Free(b);
    const Check31WsClientFrame packet = Check31WsReadFrame(peer);
    EXPECT_EQ(packet.first, 0x82);
    EXPECT_TRUE(packet.masked);
    EXPECT_EQ(packet.payload, Framed(Bytes("abc")));
}

TEST_F(Check31WsTest, APathOfBlanksAndLineBreaksIsSentEscapedInItsRequestLine)
{
    const int32_t s = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_WS)}));
    // The line breaks in this string are real ones. Sent as they are, the first would end the
    // request line and the text after it would stand as a header of its own.
    const std::string url =
        "ws://127.0.0.1:" + std::to_string(port) + "/lobby room\r\nX-Injected: 1\r\n\r\n?a=\"<%41>\"";
    ASSERT_EQ(Call("network_connect_raw_async", {N(s), S(url.c_str()), N(0)}), s);
    ASSERT_TRUE(AcceptRequest());
    // The escape already in the path, %41, goes out unchanged and is not escaped a second time as
    // %2541.
    EXPECT_EQ(request.substr(0, request.find("\r\n")),
              "GET /lobby%20room%0D%0AX-Injected:%201%0D%0A%0D%0A?a=%22%3C%41%3E%22 HTTP/1.1");
    EXPECT_EQ(request.find("X-Injected: 1"), std::string::npos) << request;
    AnswerSwitching();
    ASSERT_TRUE(AwaitConnectEvent());
    EXPECT_EQ(EventsOfType(4)[0].N("succeeded"), 1);
}

}  // namespace
