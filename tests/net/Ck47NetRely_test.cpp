// Reliable datagrams between two sockets of the game when the peer is
// reached at one address of this machine and answers from another: a
// socket bound to every address answers from the address the route to the
// sender picks, so a datagram sent to 127.0.0.2 is acknowledged from
// 127.0.0.1.
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "ConsoleCapture.h"
#include "NetBuiltinTest.h"

namespace Ck47NetRely {

using namespace net_test;

int64_t s_ck47RelyNow = 1000000;
int64_t Ck47RelyClock() { return s_ck47RelyNow; }

struct Ck47NetRely : NetBuiltinTest {
    void SetUp() override
    {
        NetBuiltinTest::SetUp();
        s_ck47RelyNow = 1000000;
        g_pNetClock = Ck47RelyClock;
    }
    // A reliable datagram socket bound to a free port (the port through port).
    double ReliableSocket(int32_t* port)
    {
        close(LoopbackSocket(SOCK_DGRAM, port));
        const double s = Call("network_create_socket_ext", {N(SOCKET_UDP), N(*port)});
        EXPECT_GE(s, 0);
        Call("network_set_config", {N(2), N(s)});
        return s;
    }
    // Runs the network step over seconds of the virtual clock, a tenth of a
    // second a time, letting the datagrams of each step arrive.
    static void Run(double seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds * 10); ++i) {
            s_ck47RelyNow += 100000;
            for (int k = 0; k < 3; ++k) {
                Network_Update();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    }
};

TEST_F(Ck47NetRely, ADatagramAnsweredFromAnotherAddressOfThisMachineIsAcknowledged)
{
    int32_t portA = 0, portB = 0;
    const double a = ReliableSocket(&portA);
    const double b = ReliableSocket(&portB);
    const int32_t buffer = Buffer_Create(5, buffer_fixed, 1);
    Buffer_WriteBytesByIndex(buffer, reinterpret_cast<const uint8_t*>("hello"), 5);
    ConsoleCapture console;
    ASSERT_EQ(Call("network_send_udp", {N(a), S("127.0.0.2"), N(portB), N(buffer), N(5)}), 5);
    // Past every resend the sender would make.
    Run(kRelyMaxSends * kRelyResendInterval + 5);
    const std::vector<Event> data = EventsOfType(3);
    ASSERT_EQ(data.size(), 1u) << console.error.Text();
    EXPECT_EQ(data[0].N("id"), b);
    EXPECT_EQ(data[0].bytes, Bytes("hello"));
    const std::string text = console.error.Text();
    EXPECT_EQ(text.find("Already received packet 1 from"), std::string::npos) << text;
    EXPECT_EQ(text.find("not acknowledged"), std::string::npos) << text;
    Buffer_Free(buffer);
}

// Only this machine's addresses stand for one another: a peer elsewhere
// must answer from the address its datagram went to.
TEST_F(Ck47NetRely, OnlyAddressesOfThisMachineAreTakenForIt)
{
    struct Case {
        const char* text;
        bool local;
    };
    for (const Case& c : {Case{"127.0.0.1", true}, Case{"127.0.0.2", true}, Case{"127.255.1.9", true},
                          Case{"::1", true}, Case{"::ffff:127.0.0.3", true}, Case{"192.0.2.1", false},
                          Case{"198.51.100.7", false}, Case{"2001:db8::1", false}, Case{"fe80::1%999999", false},
                          Case{"localhost", false}, Case{"", false}, Case{"127.0.0.1.5", false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Network_IsThisMachine(c.text), c.local);
    }
    EXPECT_FALSE(Network_IsThisMachine(nullptr));
}

}  // namespace Ck47NetRely
