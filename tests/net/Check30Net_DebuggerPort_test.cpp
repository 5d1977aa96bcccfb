// A peer logged in on the debugger's port that sends the engine's own
// packets: they are no debugger request, and no socket of the game holds
// that connection, so none of them reaches the game as a networking event.
#include "NetBuiltinTest.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"

using namespace net_test;

namespace {

struct Check30NetDebuggerPort : NetBuiltinTest {
    void SetUp() override
    {
        NetBuiltinTest::SetUp();
        Debug_LinkReset();
        Debug_LinkWireHooks();
        g_GameHeader.version2 = true;
    }
    void TearDown() override
    {
        Debug_LinkReset();
        NetBuiltinTest::TearDown();
    }
};

// The login of the engine's handshake, read and answered with the link ticked.
bool Check30NetLogin(int fd)
{
    if (ReadExactly(fd, kNetGreetingSize, Debug_NetworkTick).size() != static_cast<size_t>(kNetGreetingSize))
        return false;
    std::vector<uint8_t> reply;
    PutLE(reply, kClientSignature1);
    PutLE(reply, kClientSignature2);
    PutLE(reply, 16);
    PutLE(reply, 0);
    RawWrite(fd, reply);
    return ReadExactly(fd, 12, Debug_NetworkTick).size() == 12u;
}

TEST_F(Check30NetDebuggerPort, EnginePacketsOnTheDebuggerPortReachNoGameSocket)
{
    ASSERT_TRUE(Debug_LinkStart(0, nullptr, 0));
    // A socket of the game's own, so that an event with its id would show.
    const int32_t own = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    ASSERT_GE(own, 0);
    const int fd = RawConnect(Debug_LinkPort());
    ASSERT_TRUE(Check30NetLogin(fd));
    ASSERT_TRUE(::PumpUntil(Debug_NetworkTick, [] { return Debug_IsConnected(); }));

    // Framed packets, a raw one, and one split over two writes.
    RawWrite(fd, Framed(Bytes("engine packet")));
    RawWrite(fd, Framed({}));
    std::vector<uint8_t> split = Framed(Bytes("in two parts"));
    RawWrite(fd, std::vector<uint8_t>(split.begin(), split.begin() + 7));
    for (int i = 0; i < 20; ++i) Debug_NetworkTick();
    RawWrite(fd, std::vector<uint8_t>(split.begin() + 7, split.end()));
    for (int i = 0; i < 50; ++i) {
        Debug_NetworkTick();
        Network_Update();
    }
    for (const Event& e : Events())
        ADD_FAILURE() << "event of type " << e.N("type") << " for socket " << e.N("id") << " ("
                      << std::string(e.bytes.begin(), e.bytes.end()) << ")";
    // Dropped, each said on the console; the debugger stays logged in.
    EXPECT_TRUE(Debug_IsConnected());
    close(fd);
}

}  // namespace
