// A port another socket holds: the bind is tried again with address reuse,
// both failure lines are written, and the built-in that wanted the port
// gives -1 and leaves no entry behind.
#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

struct BindTest : NetBuiltinTest {
};

// A dual-stack socket of the kind on the any-address, as ours bind, holding its port.
int HoldPort(int kind, int32_t* port)
{
    const int fd = socket(AF_INET6, kind, 0);
    const int zero = 0;
    setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_addr = in6addr_any;
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    if (kind == SOCK_STREAM) listen(fd, 4);
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    *port = ntohs(a.sin6_port);
    return fd;
}

TEST_F(BindTest, APortInUseIsTriedAgainThenRefusedWithoutAnEntry)
{
    struct Case {
        const char* builtin;
        int kind;
        int32_t type;
    } cases[] = {
        {"network_create_server", SOCK_STREAM, SOCKET_TCP},
        {"network_create_server_raw", SOCK_DGRAM, SOCKET_UDP},
        {"network_create_socket_ext", SOCK_DGRAM, SOCKET_UDP},
        {"network_create_socket_ext", SOCK_STREAM, SOCKET_TCP},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.builtin);
        int32_t port = 0;
        const int holder = HoldPort(c.kind, &port);
        ConsoleCapture console;
        const double r = std::string(c.builtin) == "network_create_socket_ext"
                             ? Call(c.builtin, {N(c.type), N(port)})
                             : Call(c.builtin, {N(c.type), N(port), N(4)});
        EXPECT_EQ(r, -1);
        const std::string text = console.error.Text();
        EXPECT_NE(text.find("Can't bind port\n"), std::string::npos) << text;
        EXPECT_NE(text.find("Setting SO_REUSEADDR and retrying..."), std::string::npos) << text;
        EXPECT_NE(text.find("Can't bind port even with SO_REUSEADDR\n"), std::string::npos) << text;
        for (int32_t i = 0; i < 4; ++i) EXPECT_FALSE(g_SocketTable[i].inUse) << i;
        close(holder);
    }
}

}  // namespace
