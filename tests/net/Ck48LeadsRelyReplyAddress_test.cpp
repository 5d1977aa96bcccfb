// The acknowledgement of a reliable datagram leaves from the address of this
// machine the datagram arrived at: a socket bound to every address would
// otherwise answer from the address the route back picks, and a peer that
// takes answers only from where it sent (a connected socket, or a peer on
// another machine) never sees it. A datagram sent to 127.0.0.2 is answered
// from 127.0.0.2, one sent to 127.0.0.1 from 127.0.0.1.
#include <arpa/inet.h>
#include <poll.h>

#include <chrono>
#include <string>
#include <thread>

#include "NetTestUtil.h"
#include "library/DsMap.h"

using namespace net_test;

namespace {

int64_t s_ck48RelyNow = 1000000;
int64_t Ck48RelyClock() { return s_ck48RelyNow; }

struct Ck48LeadsRelyReplyAddress : NetTest {
    void SetUp() override
    {
        NetTest::SetUp();
        s_ck48RelyNow = 1000000;
        g_pNetClock = Ck48RelyClock;
    }
};

TEST_F(Ck48LeadsRelyReplyAddress, TheAcknowledgementLeavesFromTheAddressTheDatagramCameTo)
{
    const ReliablePeer rely = OpenReliablePeer();
    ASSERT_TRUE(rely.bound);
    uint32_t sequence = 7;
    for (const char* address : {"127.0.0.2", "127.0.0.1", "127.0.0.2"}) {
        SCOPED_TRACE(address);
        // An earlier acknowledgement sent again is not this one.
        uint8_t stale[256];
        while (recv(rely.sender, stale, sizeof stale, MSG_DONTWAIT) > 0) {
        }
        sockaddr_in to = rely.to;
        ASSERT_EQ(inet_pton(AF_INET, address, &to.sin_addr), 1);
        const std::vector<uint8_t> d = RelyDatagram(1, sequence, {1, 2, 3});
        ASSERT_EQ(sendto(rely.sender, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to),
                  static_cast<ssize_t>(d.size()));
        // Past the acknowledgement interval: the step sends the waiting number.
        for (int i = 0; i < 5; ++i) {
            Network_Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        s_ck48RelyNow += static_cast<int64_t>(kRelyAckInterval * 1e6) + 100000;
        Network_Update();

        pollfd p{rely.sender, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 2000), 1);
        uint8_t reply[256];
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t r = recvfrom(rely.sender, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
        ASSERT_GE(r, kRelyHeaderSize + 4);
        EXPECT_EQ(reply[4], 2);  // an acknowledgement
        EXPECT_EQ(reply[kRelyHeaderSize], sequence & 0xFF);
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        EXPECT_EQ(std::string(text), address);
        EXPECT_EQ(from.sin_port, rely.to.sin_port);
        ++sequence;
    }
    close(rely.sender);
}

}  // namespace
