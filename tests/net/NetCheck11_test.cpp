// Peers that come and go: a server destroyed while its clients are still
// connected and made again on its port, a socket connected again after its
// peer went away or while it is still there, and a connect on a connection
// a server accepted.
#include <poll.h>

#include <string>

#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

struct NetCheck11 : NetBuiltinTest {
    // Whether a connection waits on the listening fd, within about ms.
    static bool Check11Pending(int listener, int ms)
    {
        pollfd p{listener, POLLIN, 0};
        return poll(&p, 1, ms) == 1;
    }
    // Whether the server entry has taken a client (greeted it, for a
    // server that greets), its count being up.
    static bool Check11Accepted(double server)
    {
        return g_SocketTable[static_cast<int32_t>(server)].server->m_clientCount == 1;
    }
};

}  // namespace

// The connections the old server accepted wind down after it is gone while
// their peers keep their ends open; the port is free for a new server at
// once, which takes new clients.
TEST_F(NetCheck11, AServerDestroyedWithClientsConnectedStartsAgainOnItsPort)
{
    const struct {
        const char* builtin;
        int32_t type;
    } cases[] = {
        {"network_create_server_raw", SOCKET_TCP},
        {"network_create_server", SOCKET_TCP},
        {"network_create_server_raw", SOCKET_WS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.builtin) + " " + std::to_string(c.type));
        Events().clear();
        const double first = Call(c.builtin, {N(c.type), N(0), N(4)});
        ASSERT_GE(first, 0);
        const int32_t port = g_SocketTable[static_cast<int32_t>(first)].server->m_listen->m_port;
        const int old = RawConnect(port);
        // Accepted (greeted, for the server that greets) before it goes.
        ASSERT_TRUE(PumpUntil([&] { return Check11Accepted(first); }));
        Call("network_destroy", {N(first)});

        const double again = Call(c.builtin, {N(c.type), N(port), N(4)});
        ASSERT_GE(again, 0) << "the port was refused";
        const int fresh = RawConnect(port);
        EXPECT_TRUE(PumpUntil([&] { return Check11Accepted(again); }));
        Call("network_destroy", {N(again)});
        close(old);
        close(fresh);
    }
}

// A connect on a socket whose handle still holds its earlier connection: the
// system would call that connection made, whether its peer is gone or still
// there, and nothing would reach the new peer. It fails instead and the
// handle closes; the next connect reaches the new peer.
TEST_F(NetCheck11, ConnectingASocketThatHoldsAConnectionFailsThenConnectsAnew)
{
    const int32_t buffer = Buffer_Create(5, buffer_fixed, 1);
    memcpy(Buffer_Get(buffer)->Data(), "again", 5);
    Buffer_Get(buffer)->m_usedSize = 5;
    for (const bool async : {false, true}) {
        for (const bool peerGone : {true, false}) {
            SCOPED_TRACE(std::string(async ? "async" : "waiting") + (peerGone ? ", peer gone" : ", peer there"));
            Events().clear();
            const char* connect = async ? "network_connect_raw_async" : "network_connect_raw";
            int32_t oldPort = 0, newPort = 0;
            const int oldListener = LoopbackSocket(SOCK_STREAM, &oldPort);
            const double socket = Call("network_create_socket", {N(SOCKET_TCP)});
            const double made = async ? socket : 0;
            ASSERT_EQ(Call(connect, {N(socket), S("127.0.0.1"), N(oldPort)}), made);
            ASSERT_TRUE(Check11Pending(oldListener, 5000));
            int oldPeer = accept(oldListener, nullptr, nullptr);
            if (async) {
                ASSERT_TRUE(PumpUntil([] { return EventsOfType(4).size() == 1; }));
            }
            if (peerGone) {
                // The peer restarts: its end and its listener close, and a
                // new listener opens.
                close(oldPeer);
                oldPeer = -1;
                for (int i = 0; i < 3; ++i) Network_Update();
            }
            const int newListener = LoopbackSocket(SOCK_STREAM, &newPort);
            {
                ConsoleCapture console;
                EXPECT_EQ(Call(connect, {N(socket), S("127.0.0.1"), N(newPort)}), -1);
                const std::string text = console.error.Text();
                EXPECT_NE(text.find("failed"), std::string::npos) << text;
            }
            for (int i = 0; i < 3; ++i) Network_Update();
            EXPECT_FALSE(Check11Pending(newListener, 0));
            EXPECT_EQ(EventsOfType(4).size(), async ? 1u : 0u);

            ASSERT_EQ(Call(connect, {N(socket), S("127.0.0.1"), N(newPort)}), made);
            ASSERT_TRUE(Check11Pending(newListener, 5000));
            const int newPeer = accept(newListener, nullptr, nullptr);
            if (async) {
                ASSERT_TRUE(PumpUntil([] { return EventsOfType(4).size() == 2; }));
                EXPECT_EQ(EventsOfType(4)[1].N("succeeded"), 1);
            }
            EXPECT_EQ(Call("network_send_raw", {N(socket), N(buffer), N(5)}), 5);
            EXPECT_EQ(RawRead(newPeer, 5), Bytes("again"));
            Call("network_destroy", {N(socket)});
            close(newPeer);
            if (oldPeer >= 0) close(oldPeer);
            close(newListener);
            close(oldListener);
        }
    }
    Buffer_Free(buffer);
}

// A connect on the index of a connection a server accepted (the "socket" of
// its connect event) fails and leaves the connection to the server: its
// bytes still arrive, and its end frees its place with the disconnect event.
TEST_F(NetCheck11, ConnectingAConnectionAServerAcceptedLeavesItToTheServer)
{
    for (const char* connect : {"network_connect_raw", "network_connect", "network_connect_raw_async"}) {
        SCOPED_TRACE(connect);
        Events().clear();
        const double server = Call("network_create_server_raw", {N(SOCKET_TCP), N(0), N(1)});
        const int32_t port = g_SocketTable[static_cast<int32_t>(server)].server->m_listen->m_port;
        const int peer = RawConnect(port);
        ASSERT_TRUE(PumpUntil([] { return EventsOfType(1).size() == 1; }));
        const double accepted = EventsOfType(1)[0].N("socket");
        {
            ConsoleCapture console;
            EXPECT_EQ(Call(connect, {N(accepted), S("127.0.0.1"), N(port)}), -1);
        }
        RawWrite(peer, Bytes("still here"));
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); }));
        EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("still here"));
        close(peer);
        ASSERT_TRUE(PumpUntil([] { return EventsOfType(2).size() == 1; }));
        EXPECT_EQ(g_SocketTable[static_cast<int32_t>(server)].server->m_clientCount, 0);
        Call("network_destroy", {N(server)});
    }
}
