// Connects that fail in every way a peer can make them fail, each ending in
// one failed event; a login sent with a packet behind it; reliable datagrams
// reordered, duplicated and filling the window; sockets destroyed mid-connect.
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <thread>

#include "NetBuiltinTest.h"

namespace Ck38Net {

using namespace net_test;

// Plays the far side of the engine's connections with raw sockets and checks which events the
// script side gets. Engine calls go by name through Call, and the network then moves only as the
// test pumps it, with Frames for a fixed stretch or PumpUntil for a condition. Events gather in
// one shared list, which the looping tests clear before each case. In that list type 1 is a client
// accepted by a server, 2 its end, 3 data, and 4 the outcome of an asynchronous connect.
struct Ck38NetTest : NetServerTest {
    // For proving that nothing more happens, where there is no condition to wait for: Frames(20)
    // pumps for at least 100 ms.
    static void Frames(int n)
    {
        for (int i = 0; i < n; ++i) {
            Network_Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    static int32_t NewScriptSocket(int type) { return static_cast<int32_t>(Call("network_create_socket", {N(type)})); }
    // Asks how many bytes could be read without taking them out. It gives 0 when the query fails,
    // as n is then left alone.
    static int32_t BytesWaiting(int fd)
    {
        int n = 0;
        ioctl(fd, FIONREAD, &n);
        return n;
    }
};

// What the peer on the test's listener does once the engine connects.
enum class Ck38Peer { Refuse, HalfGreeting, WrongAnswerWords, ShortAnswerThenClose, ZeroAnswer, LongAnswer };

TEST_F(Ck38NetTest, EveryFailedAsyncConnectPostsOneFailedEventWithItsSocket)
{
    // Kept short because a peer that stops halfway and stays open leaves only the time-out to end
    // the connect.
    g_NetSettings.connectTimeoutMs = 300;
    // The text has 17 characters, so the count of 18 takes in the terminating zero byte, which is
    // part of the greeting.
    const std::string greeting("TX:Kelvor-Connect", 18);
    for (Ck38Peer kind : {Ck38Peer::Refuse, Ck38Peer::HalfGreeting, Ck38Peer::WrongAnswerWords,
                          Ck38Peer::ShortAnswerThenClose, Ck38Peer::ZeroAnswer, Ck38Peer::LongAnswer}) {
        SCOPED_TRACE(static_cast<int>(kind));
        Events().clear();
        int32_t toPort = port;
        if (kind == Ck38Peer::Refuse) {
            // Opening and closing a listener yields a port number where nobody listens any more,
            // so the connect is refused.
            const int closed = LoopbackSocket(SOCK_STREAM, &toPort);
            close(closed);
        }
        const int32_t s = NewScriptSocket(SOCKET_TCP);
        // The call returns the socket's own index once the connect is under way, even towards the
        // closed port; failure shows up only as an event.
        ASSERT_EQ(Call("network_connect_async", {N(s), S("127.0.0.1"), N(toPort)}), s);
        int fd = -1;
        if (kind != Ck38Peer::Refuse) {
            fd = accept(listener, nullptr, nullptr);
            ASSERT_GE(fd, 0);
            if (kind == Ck38Peer::HalfGreeting) {
                // The first 9 of the 18 bytes, after which the peer stays silent with the
                // connection open.
                RawWrite(fd, Bytes(greeting.substr(0, 9)));
            } else {
                RawWrite(fd, Bytes(greeting));
                // Waits for the engine's 16-byte reply to the greeting, so that the answer below
                // arrives as a step of its own and not together with the greeting.
                ASSERT_TRUE(PumpUntil([&] { return BytesWaiting(fd) >= 16; }));
                std::vector<uint8_t> answer;
                if (kind == Ck38Peer::WrongAnswerWords) {
                    // Three words make 12 bytes, the length of a proper answer, so only their
                    // content can fail the connect.
                    PutLE(answer, 1);
                    PutLE(answer, 2);
                    PutLE(answer, 12);
                } else if (kind == Ck38Peer::ShortAnswerThenClose) {
                    answer = {1, 2, 3, 4, 5};
                } else {
                    // Twelve zero bytes have the right length with the wrong content; forty also
                    // leave 28 bytes behind the answer, which must not turn into a data event.
                    answer.assign(kind == Ck38Peer::ZeroAnswer ? 12 : 40, 0);
                }
                RawWrite(fd, answer);
                // Ends only the sending side: the engine sees the stream finish after 5 of 12
                // bytes while fd stays open.
                if (kind == Ck38Peer::ShortAnswerThenClose) shutdown(fd, SHUT_WR);
            }
        }
        ASSERT_TRUE(PumpUntil([&] { return !EventsOfType(4).empty(); }));
        // Keeps pumping after the first event, so that a second one for the same failure would be
        // caught by the count below.
        Frames(20);
        const std::vector<Event> ended = EventsOfType(4);
        ASSERT_EQ(ended.size(), 1u);
        EXPECT_EQ(ended[0].N("succeeded"), 0);
        EXPECT_EQ(ended[0].N("socket"), s);
        EXPECT_EQ(ended[0].N("id"), s);
        EXPECT_EQ(ended[0].N("port"), toPort);
        EXPECT_EQ(ended[0].texts.at("ip"), "127.0.0.1");
        EXPECT_EQ(Events().size(), 1u);  // no data from a connection that failed
        // The socket failed: it sends nothing until connected again.
        const int32_t b = Buffer_Create(8, buffer_fixed, 1);
        EXPECT_LT(Call("network_send_packet", {N(s), N(b), N(8)}), 0);
        Buffer_Free(b);
        if (fd >= 0) close(fd);
        Call("network_destroy", {N(s)});
    }
}

TEST_F(Ck38NetTest, FailedWebSocketConnectsPostOneFailedEvent)
{
    // Bounds the last case, where the listener's port takes the connection but nothing ever
    // answers the upgrade.
    g_NetSettings.connectTimeoutMs = 400;
    int32_t closedPort = 0;
    close(LoopbackSocket(SOCK_STREAM, &closedPort));
    struct Case {
        int type;
        std::string url;
        const char* builtin;
    };
    // These cover a refused port by the plain, raw and secure routes, a name that can't resolve
    // because the .invalid domain is reserved for that, and a silent server.
    const std::vector<Case> cases = {
        {SOCKET_WS, "ws://127.0.0.1:" + std::to_string(closedPort), "network_connect_async"},
        {SOCKET_WS, "ws://127.0.0.1:" + std::to_string(closedPort), "network_connect_raw_async"},
        {SOCKET_WSS, "wss://127.0.0.1:" + std::to_string(closedPort), "network_connect_async"},
        {SOCKET_WS, "ws://no.such.name.invalid", "network_connect_async"},
        {SOCKET_WS, "ws://127.0.0.1:" + std::to_string(port), "network_connect_async"},  // never answers
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " " + c.builtin);
        Events().clear();
        const int32_t s = NewScriptSocket(c.type);
        // The port argument is 0 because the URL carries the port, or for the unresolvable name
        // needs none.
        EXPECT_EQ(Call(c.builtin, {N(s), S(c.url.c_str()), N(0)}), s);
        ASSERT_TRUE(PumpUntil([&] { return !EventsOfType(4).empty(); }));
        Frames(20);
        ASSERT_EQ(Events().size(), 1u);
        EXPECT_EQ(Events()[0].N("type"), 4);
        EXPECT_EQ(Events()[0].N("succeeded"), 0);
        EXPECT_EQ(Events()[0].N("socket"), s);
        Call("network_destroy", {N(s)});
    }
}

TEST_F(Ck38NetTest, SocketsDestroyedWhileConnectingPostNothingAndFreeTheirIndex)
{
    for (int type : {SOCKET_TCP, SOCKET_WS}) {
        // With 0 the socket is destroyed before any update has run; with 3 the connect has already
        // had some updates to work in.
        for (int framesFirst : {0, 3}) {
            SCOPED_TRACE(type * 10 + framesFirst);
            Events().clear();
            const int32_t s = NewScriptSocket(type);
            // A web socket gets a URL with the port inside and 0 as the port argument; a TCP
            // socket gets the bare host and the port separately.
            const std::string url = (type == SOCKET_WS ? "ws://127.0.0.1:" : "") +
                                    std::string(type == SOCKET_WS ? std::to_string(port) : "127.0.0.1");
            Call("network_connect_async", {N(s), S(url.c_str()), N(type == SOCKET_WS ? 0 : port)});
            Frames(framesFirst);
            Call("network_destroy", {N(s)});
            // The second destroy meets an index that is already free and must leave the table fit
            // for reuse.
            Call("network_destroy", {N(s)});
            // The new socket takes the same index, so a late event of the destroyed connect would
            // seem to belong to it. The frames that follow give such an event time to appear.
            EXPECT_EQ(NewScriptSocket(type), s);
            Frames(20);
            EXPECT_TRUE(Events().empty());
            Call("network_destroy", {N(s)});
            // The connections the listener took, dropped unread.
            for (pollfd w{listener, POLLIN, 0}; poll(&w, 1, 0) == 1;) close(accept(listener, nullptr, nullptr));
        }
    }
}

TEST_F(Ck38NetTest, ALoginWithAPacketBehindItConnectsAndDeliversThePacket)
{
    // Port 0 lets the system pick a free one, which is then read from the listening socket in the
    // table.
    const int32_t server = static_cast<int32_t>(Call("network_create_server", {N(SOCKET_TCP), N(0), N(4)}));
    ASSERT_GE(server, 0);
    const int32_t serverPort = g_SocketTable[server].server->m_listen->m_port;
    enum { Together, SplitLogin, HalfLoginThenClose, WrongSize };
    for (int variant : {Together, SplitLogin, HalfLoginThenClose, WrongSize}) {
        SCOPED_TRACE(variant);
        Events().clear();
        const int fd = RawConnect(serverPort);
        // The server speaks first: its 18-byte greeting has to be read before the login goes out.
        ASSERT_EQ(RawRead(fd, 18).size(), 18u);
        std::vector<uint8_t> login = ClientLoginReply();
        const std::vector<uint8_t> packet = Framed({1, 2, 3});
        if (variant == Together) {
            // Login and packet leave in one write, so the server can receive both in a single read
            // and has to keep the bytes behind the login.
            login.insert(login.end(), packet.begin(), packet.end());
            RawWrite(fd, login);
        } else if (variant == WrongSize) {
            // Only one byte changes, so the login keeps its full length and is turned down for its
            // content.
            login[8] = 17;
            RawWrite(fd, login);
        } else {
            RawWrite(fd, {login.begin(), login.begin() + 8});
            // Lets the server see the first 8 bytes by themselves before the rest, or the end of
            // the stream, arrives.
            Frames(5);
            if (variant == SplitLogin) RawWrite(fd, {login.begin() + 8, login.end()});
            else shutdown(fd, SHUT_WR);
        }
        const bool accepted = variant == Together || variant == SplitLogin;
        // An accepted login is answered with 12 bytes; a refused one gets none.
        EXPECT_EQ(RawRead(fd, 12).size(), accepted ? 12u : 0u);
        if (variant == SplitLogin) RawWrite(fd, packet);
        if (accepted) {
            ASSERT_TRUE(PumpUntil([&] { return !EventsOfType(3).empty(); }));
        }
        // Closing this end is what produces the type 2 event expected last.
        close(fd);
        Frames(15);
        // A login that fails stays invisible to the game: neither a connect nor a disconnect event
        // is posted.
        if (!accepted) {
            EXPECT_TRUE(Events().empty());
            continue;
        }
        ASSERT_EQ(Events().size(), 3u);
        EXPECT_EQ(Events()[0].N("type"), 1);
        EXPECT_EQ(Events()[1].N("type"), 3);
        EXPECT_EQ(Events()[1].bytes, (std::vector<uint8_t>{1, 2, 3}));
        // A data event names the accepted socket in "id", while connect and disconnect events name
        // it in "socket".
        EXPECT_EQ(Events()[1].N("id"), Events()[0].N("socket"));
        EXPECT_EQ(Events()[2].N("type"), 2);
        EXPECT_EQ(Events()[2].N("socket"), Events()[0].N("socket"));
        EXPECT_EQ(Events()[2].N("other_port"), Events()[0].N("other_port"));
    }
    // Refused logins leave their trace on the console only, and one line from either refused
    // variant satisfies this check.
    EXPECT_NE(Text().find("ERROR: login failed"), std::string::npos);
}

TEST_F(Ck38NetTest, ReliableDatagramsReorderedAndDuplicatedArriveOnceAndAFullWindowIsAcknowledgedAtOnce)
{
    ReliablePeer p = OpenReliablePeer();
    ASSERT_TRUE(p.bound);
    // Sends one reliable datagram with a one-byte body straight to the engine's socket, so the
    // test picks the sequence numbers freely.
    auto send = [&p](uint32_t sequence, uint8_t body) {
        const std::vector<uint8_t> d = RelyDatagram(1, sequence, {body});
        sendto(p.sender, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&p.to), sizeof p.to);
    };
    // Out of order, twice over, and a number 0 (a sender's counter wrapped).
    for (uint32_t sequence : {3u, 1u, 2u, 2u, 0u, 3u, 0u}) send(sequence, static_cast<uint8_t>(sequence + 10));
    ASSERT_TRUE(PumpUntil([&] { return EventsOfType(3).size() >= 4; }));
    // Gives a repeated datagram time to be delivered by mistake before the order is compared.
    Frames(10);
    std::vector<uint8_t> order;
    for (const Event& e : EventsOfType(3)) order.insert(order.end(), e.bytes.begin(), e.bytes.end());
    // Each body is its number plus 10, so the sequence 3, 1, 2, 2, 0, 3, 0 must arrive as 13, 11,
    // 12, 10: in order of arrival, not sorted, with the repeats gone.
    EXPECT_EQ(order, (std::vector<uint8_t>{13, 11, 12, 10}));
    EXPECT_NE(Text().find("Already received packet 2 from"), std::string::npos);
    // 254 numbers waiting fill the ring: they are acknowledged at once, in
    // the order received, without waiting for the timer.
    for (uint32_t sequence = 100; sequence < 350; ++sequence) send(sequence, 1);
    // Numbers 100 to 349 are 250 more messages, which with the 4 already delivered make the 254
    // that fill the window.
    ASSERT_TRUE(PumpUntil([&] { return EventsOfType(3).size() >= 4 + 250; }));
    std::vector<uint8_t> ack(4096);
    // Doesn't wait, so the acknowledgement must already have been sent by the time the last
    // message is delivered.
    const ssize_t n = recv(p.sender, ack.data(), ack.size(), MSG_DONTWAIT);
    // A 12-byte header and 254 numbers of 4 bytes each, 1028 bytes in all; the dropped repeats add
    // no entries.
    ASSERT_EQ(n, 12 + 254 * 4);
    EXPECT_EQ(ack[4], 2);
    // The list keeps the order of arrival, so the four early numbers come first and 100 follows
    // them.
    const std::vector<uint32_t> expectedFirst = {3, 1, 2, 0, 100};
    for (size_t i = 0; i < expectedFirst.size(); ++i) {
        const uint8_t* w = ack.data() + 12 + 4 * i;
        // Puts the number together from its bytes, lowest first, whatever the byte order of the
        // machine running the test.
        EXPECT_EQ(static_cast<uint32_t>(w[0] | w[1] << 8 | w[2] << 16 | w[3] << 24), expectedFirst[i]);
    }
    EXPECT_EQ(EventsOfType(3).size(), 4u + 250u);
    close(p.sender);
}

}  // namespace Ck38Net
