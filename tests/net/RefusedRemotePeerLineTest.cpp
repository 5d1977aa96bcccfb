// Listeners answer this machine only unless every interface is opened: a peer
// reaching one through an address of another interface is refused, and the
// console says so once for the socket instead of the game seeing nothing.
#include <ifaddrs.h>

#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

// An IPv4 address of this machine off the loopback interface, or "".
std::string OffLoopbackAddress()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return "";
    std::string found;
    for (ifaddrs* i = list; i && found.empty(); i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
        const auto* a = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        if ((ntohl(a->sin_addr.s_addr) >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &a->sin_addr, text, sizeof text)) found = text;
    }
    freeifaddrs(list);
    return found;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

struct Check28Sock_RemotePeers : NetBuiltinTest {};

TEST_F(Check28Sock_RemotePeers, ARefusedPeerIsSaidOnceASocketAndOpeningEveryInterfaceTakesIt)
{
    const std::string address = OffLoopbackAddress();
    if (address.empty()) GTEST_SKIP() << "no address off the loopback interface";
    ConsoleCapture console;
    const int32_t server = static_cast<int32_t>(Call("network_create_server_raw", {N(SOCKET_TCP), N(0), N(4)}));
    ASSERT_GE(server, 0);
    const int32_t port = g_SocketTable[server].server->m_listen->m_port;
    const int32_t udp = static_cast<int32_t>(Call("network_create_socket_ext", {N(SOCKET_UDP), N(0)}));
    ASSERT_GE(udp, 0);
    sockaddr_in6 bound{};
    socklen_t length = sizeof bound;
    getsockname(g_SocketTable[udp].socket->m_handle, reinterpret_cast<sockaddr*>(&bound), &length);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = bound.sin6_port;
    inet_pton(AF_INET, address.c_str(), &to.sin_addr);
    const int sender = socket(AF_INET, SOCK_DGRAM, 0);

    // Two connections and two datagrams from the other interface.
    const int first = RawConnect(port, address.c_str());
    const int second = RawConnect(port, address.c_str());
    for (int i = 0; i < 2; ++i)
        ASSERT_EQ(sendto(sender, "hello", 5, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 5);
    ASSERT_TRUE(PumpUntil([&] {
        return g_SocketTable[server].server->m_listen->m_drops[DROP_UNKNOWN_PEER] == 2 &&
               g_SocketTable[udp].socket->m_drops[DROP_UNKNOWN_PEER] == 2;
    }));
    EXPECT_TRUE(Events().empty());
    const std::string& text = console.error.m_text;
    EXPECT_EQ(Count(text, "Socket(" + std::to_string(server) + "): refused " + address + ", a peer off this machine"), 1u)
        << text;
    EXPECT_EQ(Count(text, "Socket(" + std::to_string(udp) + "): refused " + address + ", a peer off this machine"), 1u)
        << text;
    EXPECT_EQ(Count(text, "OSTREL_NET_ALL_INTERFACES=1"), 2u) << text;
    close(first);
    close(second);

    // Opened to every interface, the same peer is taken.
    g_NetSettings.allInterfaces = true;
    const int third = RawConnect(port, address.c_str());
    ASSERT_EQ(sendto(sender, "again", 5, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 5);
    ASSERT_TRUE(PumpUntil([] { return !EventsOfType(1).empty() && !EventsOfType(3).empty(); }));
    EXPECT_EQ(EventsOfType(1)[0].texts.at("ip"), address);
    EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("again"));
    EXPECT_EQ(Count(console.error.m_text, "a peer off this machine"), 2u);
    close(third);
    close(sender);
}

}  // namespace
