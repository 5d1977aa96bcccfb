// The closing handshake against a web-socket implementation that is not
// ours: Python's `websockets` (tests/net/ws_peer.py) as a client of our
// type 6 server and as a server of our type 6 client, driven through the
// network built-ins. Skipped, with a message, when python3-websockets is not
// installed (scripts/setup installs it).
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <sstream>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "NetTestUtil.h"
#include "TestValues.h"
#include "sys/websocket/SysWebSocket.h"

extern char** environ;

using namespace net_test;

namespace {

// Debian's interpreter, the one python3-websockets installs for.
constexpr char kPeerPython[] = "/usr/bin/python3";
// How long the peer waits for a Close it is owed: the test fails on this
// wait, not on a hang.
constexpr char kPeerCloseTimeout[] = "3";

bool PeerLibraryInstalled()
{
    const std::string command = std::string(kPeerPython) + " -c 'import websockets' >/dev/null 2>&1";
    return system(command.c_str()) == 0;
}

// The peer as a child process; its standard output and error are read line
// by line while the network step runs.
struct PythonPeer {
    pid_t pid = -1;
    int out = -1;
    std::string pending;
    std::string all;  // everything it printed, for failure messages

    explicit PythonPeer(const std::vector<std::string>& arguments)
    {
        int pipeEnds[2];
        if (pipe(pipeEnds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
        posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
        std::vector<std::string> words = {kPeerPython, std::string(OSTREL_SOURCE_DIR) + "/tests/net/ws_peer.py"};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid, kPeerPython, &actions, nullptr, argv.data(), environ) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(pipeEnds[1]);
        out = pipeEnds[0];
        fcntl(out, F_SETFL, fcntl(out, F_GETFL) | O_NONBLOCK);
    }
    ~PythonPeer()
    {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0) close(out);
    }
    PythonPeer(const PythonPeer&) = delete;
    PythonPeer& operator=(const PythonPeer&) = delete;

    // The next line whose first word is `word` (its other words), running the
    // network step while it waits; empty after about 10 s or when the peer ended.
    std::vector<std::string> Line(const std::string& word)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                std::istringstream line(pending.substr(0, end));
                pending.erase(0, end + 1);
                std::vector<std::string> words;
                for (std::string w; line >> w;) words.push_back(w);
                if (!words.empty() && words[0] == word) return {words.begin() + 1, words.end()};
            }
            Network_Update();
            pollfd p{out, POLLIN, 0};
            if (poll(&p, 1, 2) != 1) continue;
            char chunk[1024];
            const ssize_t r = read(out, chunk, sizeof chunk);
            if (r <= 0) break;
            pending.append(chunk, static_cast<size_t>(r));
            all.append(chunk, static_cast<size_t>(r));
        }
        return {};
    }
};

struct WebSocketPeerTest : NetTest {
    void SetUp() override
    {
        NetTest::SetUp();
        if (!PeerLibraryInstalled())
            GTEST_SKIP() << "python3-websockets is not installed (scripts/setup installs it): no peer to close with";
        if (Function_FindBuiltin("network_create_socket") < 0) EnterBuiltinArea(BUILTIN_AREA_NETWORKING);
    }
    static double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double out = RValue_AsReal(&r);
        RValue_Release(&r);
        return out;
    }
    static RValue N(double d) { return testval::Num(d); }
    static RValue S(const std::string& s) { return testval::Str(s.c_str()); }
    static std::string Hex(uint32_t v)
    {
        char text[16];
        snprintf(text, sizeof text, "0x%08X", v);
        return text;
    }
    // A buffer holding the text, for the send built-ins.
    static int32_t TextBuffer(const std::string& text)
    {
        const int32_t buffer = Buffer_Create(static_cast<int32_t>(text.size()), buffer_grow, 1);
        Buffer_WriteBytesByIndex(buffer, reinterpret_cast<const uint8_t*>(text.data()),
                                 static_cast<int32_t>(text.size()));
        return buffer;
    }
};

// The peer's close() is answered at once with our Close (its status code
// echoed) and the end of the connection, and scripts get the disconnect.
TEST_F(WebSocketPeerTest, OurServerAnswersAClientsCloseAndEndsTheConnection)
{
    int32_t port = 0;
    close(LoopbackSocket(SOCK_STREAM, &port));
    ConsoleCapture console;
    const int32_t server = static_cast<int32_t>(Call("network_create_server", {N(SOCKET_WS), N(port), N(4)}));
    ASSERT_GE(server, 0) << console.error.Text();
    PythonPeer peer({"client", "ws://127.0.0.1:" + std::to_string(port) + "/", Hex(kClientSignature1),
                     Hex(kClientSignature2), Hex(kServerSignature1), Hex(kServerSignature2), Hex(kNetPacketMagic),
                     kPeerCloseTimeout});
    ASSERT_EQ(peer.Line("greeting"), std::vector<std::string>{"ok"}) << peer.all;
    ASSERT_EQ(peer.Line("answer"), std::vector<std::string>{"ok"}) << peer.all;
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); })) << peer.all;
    EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("python-packet"));
    ASSERT_EQ(EventsOfType(1).size(), 1u);
    const int32_t accepted = static_cast<int32_t>(EventsOfType(1)[0].N("socket"));

    const int32_t buffer = TextBuffer("ostrel-packet");
    EXPECT_GE(Call("network_send_packet", {N(accepted), N(buffer), N(13)}), 0);
    EXPECT_EQ(peer.Line("received"), std::vector<std::string>{"ostrel-packet"}) << peer.all;
    const std::vector<std::string> closed = peer.Line("closed");
    ASSERT_EQ(closed.size(), 2u) << peer.all;
    EXPECT_EQ(closed[0], "1000") << peer.all;
    EXPECT_LT(std::stod(closed[1]), 1.0) << "the peer waited for our Close or for the end of the connection";
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(2).empty(); }));
    EXPECT_EQ(EventsOfType(2)[0].N("socket"), accepted);
    EXPECT_NE(std::string(console.error.Text())
                  .find("Socket(" + std::to_string(accepted) + "): Connection closed, error code 1000.\n"),
              std::string::npos)
        << console.error.Text();
    Buffer_Free(buffer);
    Call("network_destroy", {N(server)});
}

// network_destroy on a connected type 6 socket sends a Close (1000) and waits
// briefly for the answer, so the peer sees a normal closure.
TEST_F(WebSocketPeerTest, OurClientClosesWithACloseFrameWhenDestroyed)
{
    PythonPeer peer({"echo", kPeerCloseTimeout});
    const std::vector<std::string> port = peer.Line("port");
    ASSERT_EQ(port.size(), 1u) << peer.all;
    const int32_t client = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_WS)}));
    ASSERT_EQ(Call("network_connect_raw", {N(client), S("127.0.0.1"), N(std::stoi(port[0]))}), 0);
    const int32_t buffer = TextBuffer("echo me");
    EXPECT_EQ(Call("network_send_raw", {N(client), N(buffer), N(7)}), 7);
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(3).empty(); })) << peer.all;
    EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("echo me"));

    const auto start = std::chrono::steady_clock::now();
    Call("network_destroy", {N(client)});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(peer.Line("closed"), std::vector<std::string>{"1000"}) << peer.all;
    EXPECT_LT(seconds, kWebSocketCloseWaitMs / 1000.0);
    Buffer_Free(buffer);
}

// A Close the server starts is answered by our client with its status code.
TEST_F(WebSocketPeerTest, OurClientAnswersTheServersClose)
{
    PythonPeer peer({"closer", kPeerCloseTimeout});
    const std::vector<std::string> port = peer.Line("port");
    ASSERT_EQ(port.size(), 1u) << peer.all;
    ConsoleCapture console;
    const int32_t client = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_WS)}));
    ASSERT_EQ(Call("network_connect_raw", {N(client), S("127.0.0.1"), N(std::stoi(port[0]))}), 0);
    const std::vector<std::string> closed = peer.Line("closed");
    ASSERT_EQ(closed.size(), 2u) << peer.all;
    EXPECT_EQ(closed[0], "1000") << peer.all;
    EXPECT_LT(std::stod(closed[1]), 1.0) << "the peer waited for our Close";
    // The worker writes its line, then marks the connection lost.
    zbSocket* s = g_SocketTable[client].socket;
    ASSERT_TRUE(PumpUntil([&] { return s->m_wsClient != nullptr && s->m_wsClient->IsClosed(); }));
    EXPECT_NE(std::string(console.error.Text()).find("Lost connection to 127.0.0.1"), std::string::npos)
        << console.error.Text();
    Call("network_destroy", {N(client)});
}

}  // namespace
