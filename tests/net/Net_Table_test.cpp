// The socket table through the "Networking.." built-ins: the 1,024 entries,
// reuse of the lowest index, a destroyed server taking its clients, the
// configuration options and sends clamped to the buffer's used size.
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

TEST_F(TableTest, ResolveGivesTheIPv4FormOfLocalhost)
{
    RValue r = CallBuiltin("network_resolve", {S("localhost")});
    EXPECT_STREQ(RValue_GetText(&r), "127.0.0.1");
    RValue_Release(&r);
}

}  // namespace
