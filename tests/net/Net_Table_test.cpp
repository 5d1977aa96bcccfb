// The socket table through the "Networking.." built-ins: the 1,024 entries,
// reuse of the lowest index, a destroyed server taking its clients, the
// configuration options, the argument counts, raw connects that never run
// the handshake, sends clamped to the buffer's used size, and the events not
// yet posted dropped when the table is emptied.
#include <memory>

#include "Builtins.h"
#include "NetTestUtil.h"
#include "TestValues.h"
#include "core/Error.h"

using namespace net_test;

namespace {

double Real(const RValue& v) { return RValue_AsReal(&v); }

struct TableTest : NetTest {
    void SetUp() override
    {
        NetTest::SetUp();
        if (Function_FindBuiltin("network_create_socket") < 0) EnterBuiltinArea(BUILTIN_AREA_NETWORKING);
    }
    static double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double out = Real(r);
        RValue_Release(&r);
        return out;
    }
    static RValue N(double d) { return testval::Num(d); }
    static RValue S(const char* s) { return testval::Str(s); }
    // The body called with a block of exactly the arguments given: a read
    // past them is out of bounds, which the sanitized build stops at.
    static double CallBody(const char* name, std::vector<RValue> args)
    {
        TBuiltinFunction fn = nullptr;
        Function_GetInfo(Function_FindBuiltin(name), nullptr, &fn, nullptr);
        EXPECT_NE(fn, nullptr) << name;
        if (fn == nullptr) return -999;
        std::unique_ptr<RValue[]> block(new RValue[args.size()]);
        for (size_t i = 0; i < args.size(); ++i) block[i] = args[i];
        RValue r;
        RValue_InitUndefined(&r);
        fn(r, nullptr, nullptr, static_cast<int32_t>(args.size()), block.get());
        for (RValue& a : args) RValue_Release(&a);
        const double out = Real(r);
        RValue_Release(&r);
        return out;
    }
};

TEST_F(TableTest, AllEntriesInUseThenTheLowestFreedIndexIsReused)
{
    for (int32_t i = 0; i < kSocketTableSize; ++i) ASSERT_EQ(Call("network_create_socket", {N(SOCKET_TCP)}), i);
    g_ErrorSuppress = true;
    g_ErrorFlag = false;
    EXPECT_EQ(Call("network_create_socket", {N(SOCKET_TCP)}), -1);
    EXPECT_TRUE(g_ErrorFlag);
    g_ErrorFlag = false;
    EXPECT_EQ(Call("network_create_server", {N(SOCKET_TCP), N(0), N(4)}), -1);
    EXPECT_TRUE(g_ErrorFlag);
    g_ErrorSuppress = false;
    Call("network_destroy", {N(0)});
    EXPECT_EQ(Call("network_create_socket", {N(SOCKET_TCP)}), 0);
}

TEST_F(TableTest, DestroyingAServerFreesTheSocketsItAccepted)
{
    zbServer* server = nullptr;
    const int32_t index = StartServer(server, SOCKET_TCP, true);
    const int a = RawConnect(PortOf(server));
    const int b = RawConnect(PortOf(server), "::1");
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(1).size() == 2; }));
    const int32_t first = static_cast<int32_t>(EventsOfType(1)[0].N("socket"));
    const int32_t second = static_cast<int32_t>(EventsOfType(1)[1].N("socket"));
    EXPECT_TRUE(g_SocketTable[first].inUse && g_SocketTable[second].inUse);
    EXPECT_EQ(EventsOfType(1)[1].texts.at("ip"), "::1");
    Call("network_destroy", {N(index)});
    for (int32_t i : {index, first, second}) EXPECT_FALSE(g_SocketTable[i].inUse) << i;
    close(a);
    close(b);
}

TEST_F(TableTest, ConfigurationOptions)
{
    const int32_t udp = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_UDP)}));
    zbServer* server = nullptr;
    const int32_t serverIndex = StartServer(server, SOCKET_TCP, false);
    struct Case {
        const char* name;
        int32_t option;
        int32_t index;
        double result;
        bool error;
    };
    const Case cases[] = {
        {"reliable on", 2, udp, 0, false},       {"reliable on a server", 2, serverIndex, 0, true},
        {"protocol on a server", 5, serverIndex, 0, true}, {"an unknown option", 8, udp, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
        EXPECT_EQ(Call("network_set_config", {N(c.option), N(c.index)}), c.result);
        EXPECT_EQ(g_ErrorFlag, c.error);
        g_ErrorSuppress = false;
    }
    EXPECT_TRUE(g_SocketTable[udp].socket->m_reliable);
}

TEST_F(TableTest, SetConfigReadsOnlyTheArgumentsGiven)
{
    g_NetSettings.connectTimeoutMs = 1234;
    g_NetSettings.asyncConnect = true;
    // An option alone sets nothing, and names no socket.
    for (int option = 0; option <= 7; ++option) {
        SCOPED_TRACE(option);
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
        EXPECT_EQ(CallBody("network_set_config", {N(option)}), 0);
        EXPECT_FALSE(g_ErrorFlag);
        g_ErrorSuppress = false;
    }
    EXPECT_EQ(g_NetSettings.connectTimeoutMs, 1234);
    EXPECT_TRUE(g_NetSettings.asyncConnect);
    // No option at all is an unknown one.
    g_ErrorSuppress = true;
    g_ErrorFlag = false;
    EXPECT_EQ(CallBody("network_set_config", {}), -1);
    EXPECT_TRUE(g_ErrorFlag);
    g_ErrorSuppress = false;
    // With their values the settings change.
    EXPECT_EQ(CallBody("network_set_config", {N(0), N(250)}), 0);
    EXPECT_EQ(CallBody("network_set_config", {N(1), N(0)}), 0);
    EXPECT_EQ(g_NetSettings.connectTimeoutMs, 250);
    EXPECT_FALSE(g_NetSettings.asyncConnect);
}

TEST_F(TableTest, SendRawTakesThreeArgumentsAndAnOptionalFourth)
{
    int32_t port = 0;
    const int listener = LoopbackSocket(SOCK_STREAM, &port);
    const int32_t index = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    zbSocket* s = g_SocketTable[index].socket;
    s->m_raw = true;
    ASSERT_EQ(s->Connect("127.0.0.1", port), 0);
    const int peer = accept(listener, nullptr, nullptr);
    const int32_t buffer = Buffer_Create(8, buffer_grow, 1);
    const uint8_t bytes[5] = {'h', 'e', 'l', 'l', 'o'};
    Buffer_WriteBytesByIndex(buffer, bytes, 5);
    EXPECT_NE(ReportedScriptError([&] { Call("network_send_raw", {N(index), N(buffer)}); })
                  .find("network_send_raw() - wrong number of arguments"),
              std::string::npos);
    EXPECT_EQ(Call("network_send_raw", {N(index), N(buffer), N(5)}), 5);
    EXPECT_EQ(Call("network_send_raw", {N(index), N(buffer), N(2), N(0)}), 2);
    EXPECT_EQ(RawRead(peer, 7, false), Bytes("hellohe"));
    Buffer_Free(buffer);
    close(peer);
    close(listener);
}

// A handshake connect that failed leaves the socket closed with its handshake
// flag on; a raw connect of the same socket must not run the handshake.
TEST_F(TableTest, RawConnectsNeverRunTheHandshakeAnEarlierConnectAskedFor)
{
    int32_t closedPort = 0;
    close(LoopbackSocket(SOCK_STREAM, &closedPort));  // nothing listens there now
    int32_t rawPort = 0;
    const int listener = LoopbackSocket(SOCK_STREAM, &rawPort);
    const struct {
        const char* builtin;
        bool asyncSetting;
    } cases[] = {{"network_connect_raw_async", false}, {"network_connect_raw", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.builtin);
        g_NetSettings.asyncConnect = false;
        const int32_t index = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
        zbSocket* s = g_SocketTable[index].socket;
        Call("network_connect_async", {N(index), S("127.0.0.1"), N(closedPort)});
        ASSERT_TRUE(PumpUntil([&] { return !s->m_connecting; }));
        ASSERT_LT(s->m_handle, 0);
        Events().clear();
        g_NetSettings.asyncConnect = c.asyncSetting;
        EXPECT_GE(Call(c.builtin, {N(index), S("127.0.0.1"), N(rawPort)}), 0);
        const int peer = accept(listener, nullptr, nullptr);
        ASSERT_TRUE(PumpUntil([] { return !EventsOfType(4).empty(); }));
        for (int i = 0; i < 5; ++i) Network_Update();
        ASSERT_EQ(EventsOfType(4).size(), 1u);
        EXPECT_EQ(EventsOfType(4)[0].N("succeeded"), 1);
        EXPECT_FALSE(s->m_handshakeRunning);
        close(peer);
        Call("network_destroy", {N(index)});
    }
    close(listener);
}

// A connect time-out below zero is no time at all: a waiting connect to a
// host that does not answer fails at once, as the asynchronous one does,
// instead of waiting for ever.
TEST_F(TableTest, NegativeConnectTimeOutFailsAWaitingConnectAtOnce)
{
    // A listener whose queue is full: the kernel drops further connection
    // requests, so a connect to it stays in progress.
    int32_t port = 0;
    const int listener = LoopbackSocket(SOCK_STREAM, &port);
    listen(listener, 0);
    std::vector<int> queued;
    for (int i = 0; i < 2; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        queued.push_back(fd);
    }
    Call("network_set_config", {N(0), N(-1)});
    const int32_t index = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    EXPECT_EQ(Call("network_connect_raw", {N(index), S("127.0.0.1"), N(port)}), -1);
    EXPECT_LT(g_SocketTable[index].socket->m_handle, 0);
    for (int fd : queued) close(fd);
    close(listener);
}

TEST_F(TableTest, SendsNeverReadPastTheBuffersUsedSize)
{
    const int32_t udp = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_UDP)}));
    int32_t port = 0;
    const int fd = LoopbackSocket(SOCK_DGRAM, &port);
    const int32_t buffer = Buffer_Create(64, buffer_grow, 1);
    const uint8_t bytes[5] = {1, 2, 3, 4, 5};
    Buffer_WriteBytesByIndex(buffer, bytes, 5);
    // Asked for a million bytes of a buffer holding five: five go out.
    EXPECT_EQ(Call("network_send_udp_raw", {N(udp), S("127.0.0.1"), N(port), N(buffer), N(1000000)}), 5);
    uint8_t got[16];
    EXPECT_EQ(recv(fd, got, sizeof got, 0), 5);
    Buffer_Free(buffer);
    close(fd);
}

// The servers' own passes keep their events for the next flush; emptying the
// table (a game restart) drops them with their buffers, so none reaches the
// next run.
TEST_F(TableTest, EmptyingTheTableDropsTheEventsNotYetPosted)
{
    for (const bool emptied : {false, true}) {
        SCOPED_TRACE(emptied ? "emptied before the flush" : "flushed");
        zbServer* server = nullptr;
        StartServer(server, SOCKET_TCP, true);
        const int fd = RawConnect(PortOf(server));
        const uint8_t bytes[3] = {1, 2, 3};
        ASSERT_EQ(send(fd, bytes, sizeof bytes, 0), 3);
        // The accept and the read, without the step that would post them.
        for (int i = 0; i < 20; ++i) {
            Network_PumpServers();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (emptied) Network_FreeAllSockets();
        Network_FlushEvents();
        EXPECT_EQ(EventsOfType(1).size(), emptied ? 0u : 1u);
        EXPECT_EQ(EventsOfType(3).size(), emptied ? 0u : 1u);
        close(fd);
        Network_FreeAllSockets();
        Events().clear();
    }
}

TEST_F(TableTest, ResolveGivesTheIPv4FormOfLocalhost)
{
    RValue r = CallBuiltin("network_resolve", {S("localhost")});
    EXPECT_STREQ(RValue_GetText(&r), "127.0.0.1");
    RValue_Release(&r);
}

}  // namespace
