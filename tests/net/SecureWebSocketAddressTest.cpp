// A wss URL that names its server by address (wss://127.0.0.1:port): the
// server's certificate must name that address among its IP entries.
#include <string>

#include "NetTestUtil.h"
#include "TlsFront.h"
#include "platform/Console.h"
#include "sys/websocket/SysWebSocket.h"

using namespace net_test;

namespace {

struct Check27Net_SecureAddress : NetTest {
    void TearDown() override
    {
        g_WebSocketCAFile.clear();
        NetTest::TearDown();
    }
};

}  // namespace

// The address was checked as a host name, which no certificate's IP entry
// matches: a server with a certificate made out to its address was refused
// ("hostname mismatch"). A certificate naming another address, or only a
// host name, is still refused.
TEST_F(Check27Net_SecureAddress, ACertificateIsCheckedAgainstTheAddressTheUrlNames)
{
    zbServer* server = nullptr;
    StartServer(server, SOCKET_WS, false);
    const struct {
        const char* subjectAltName;
        int32_t connected;
    } cases[] = {
        {"IP:127.0.0.1", 0},
        {"IP:127.0.0.2", -1},
        {"DNS:localhost", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.subjectAltName);
        TlsFront front(PortOf(server), c.subjectAltName);
        g_WebSocketCAFile = front.caFile;
        TErrStreamConsole console;
        tagIConsole* saved = g_pErrorConsole;
        g_pErrorConsole = &console;
        const int32_t client = NewSocket(SOCKET_WSS);
        const int32_t r = g_SocketTable[client].socket->ConnectWrap(
            ("wss://127.0.0.1:" + std::to_string(front.port) + "/game").c_str(), 0, true);
        g_pErrorConsole = saved;
        EXPECT_EQ(r, c.connected) << console.Text();
        if (c.connected < 0) {
            EXPECT_NE(std::string(console.Text()).find("TLS connection to 127.0.0.1 refused"), std::string::npos)
                << console.Text();
        }
        Network_DestroySocket(client);
        // The accepted connection goes before the next front starts.
        PumpUntil([&] { return server->m_clientCount == 0; });
    }
}
