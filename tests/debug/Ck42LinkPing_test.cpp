// The link's ping socket lives in the game's socket table: once the game has
// destroyed that index and made a socket of its own there, the link neither
// pings from the game's socket nor destroys it when a debugger logs in.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Builtins.h"
#include "LinkClient.h"
#include "LinkGame.h"
#include "TestValues.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_LinkState.h"
#include "net/Net_Slots.h"
#include "net/Net_Table.h"
#include "net/Net_Socket.h"

using namespace link_test;

namespace Ck42LinkPing {

constexpr double kUdp = 1;  // network_socket_udp

struct Ck42LinkPing : ::testing::Test {
    GameHeader savedHeader = g_GameHeader;
    void SetUp() override
    {
        if (Function_FindBuiltin("network_create_socket") < 0) EnterBuiltinArea(BUILTIN_AREA_NETWORKING);
        Network_Init();
        Debug_LinkReset();
        Debug_LinkWireHooks();
        g_GameHeader.version2 = true;
    }
    void TearDown() override
    {
        Debug_LinkReset();
        g_DebugLinkHooks = DebugLinkHooks{};
        g_GameHeader = savedHeader;
        Network_FreeAllSockets();
    }
};

TEST_F(Ck42LinkPing, TheGamesSocketInThePingSocketsPlaceIsLeftAlone)
{
    const int editor = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(editor, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t length = sizeof at;
    ASSERT_EQ(getsockname(editor, reinterpret_cast<sockaddr*>(&at), &length), 0);
    ASSERT_TRUE(Debug_LinkStart(0, nullptr, ntohs(at.sin_port)));
    const int32_t ping = g_DebugLink.pingSocket;
    ASSERT_GE(ping, 0);

    CallBuiltinNumbers("network_destroy", {double(ping)});
    const double mine = CallBuiltinResult("network_create_socket", {testval::Num(kUdp)});
    ASSERT_EQ(mine, ping) << "the game's socket takes the freed place";
    ASSERT_TRUE(g_SocketTable[ping].inUse);
    zbSocket* const gameSocket = g_SocketTable[ping].socket;

    // No ping goes out from the game's socket.
    pollfd p{editor, POLLIN, 0};
    bool arrived = false;
    for (int i = 0; i < 24 && !arrived; ++i) {
        Debug_NetworkTick();
        arrived = poll(&p, 1, 50) == 1;
    }
    EXPECT_FALSE(arrived);

    Client c(Debug_LinkPort());
    ASSERT_TRUE(c.Login());
    EXPECT_EQ(g_DebugLink.pingSocket, -1);
    EXPECT_TRUE(g_SocketTable[ping].inUse);
    EXPECT_EQ(g_SocketTable[ping].socket, gameSocket);
    close(editor);
}

}  // namespace Ck42LinkPing
