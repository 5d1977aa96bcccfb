// Reliable datagrams across the games one process runs (a follow-on game
// loads in the same process): a peer that outlives the first game still
// knows its sequence numbers, so the next game's must not repeat them.
#include <gtest/gtest.h>

#include "NetTestUtil.h"
#include "NetRunnerGame.h"
#include "TestValues.h"

using namespace net_test;

namespace {

struct Check23Net_RelyAcrossGames : NetRunnerGameTest {
    // One reliable datagram of a fresh reliable socket to the port; the
    // sequence number the peer reads.
    static uint32_t SendOne(int peer, int32_t peerPort)
    {
        const double socket = Call("network_create_socket", {testval::Num(SOCKET_UDP)});
        EXPECT_GE(socket, 0);
        Call("network_set_config", {testval::Num(2), testval::Num(socket)});
        const int32_t buffer = Buffer_Create(4, buffer_fixed, 1);
        Buffer_Get(buffer)->m_usedSize = 4;
        EXPECT_EQ(Call("network_send_udp",
                       {testval::Num(socket), testval::Str("127.0.0.1"), testval::Num(peerPort), testval::Num(buffer),
                        testval::Num(4)}),
                  4);
        Buffer_Free(buffer);
        uint8_t got[64] = {};
        pollfd p{peer, POLLIN, 0};
        EXPECT_EQ(poll(&p, 1, 2000), 1);
        EXPECT_EQ(recv(peer, got, sizeof got, 0), 16);
        return Net_GetWord(got + 8);
    }
};

// The first game sent reliable datagrams numbered from 1; the next game
// numbered its own from 1 again. A peer still running holds those numbers
// as received and dropped the next game's datagrams as duplicates, without
// acknowledging them, so they were lost after their last resend.
TEST_F(Check23Net_RelyAcrossGames, TheNextGameGoesOnWithTheSequenceNumbers)
{
    int32_t peerPort = 0;
    const int peer = LoopbackSocket(SOCK_DGRAM, &peerPort);
    Step(1);
    const uint32_t first = SendOne(peer, peerPort);
    const uint32_t second = SendOne(peer, peerPort);
    EXPECT_GT(second, first);

    NextGame();
    Step(1);
    EXPECT_GT(SendOne(peer, peerPort), second);
    close(peer);
}

}  // namespace
