// Reliable datagrams on loopback with a virtual clock: the wire layout,
// damaged, malformed and repeated datagrams, resends and their cap,
// acknowledgements only from the right peer, and a relay that loses,
// reorders and repeats datagrams on a fixed schedule.
#include <random>

#include "NetTestUtil.h"
#include "library/DsMap.h"
#include "platform/Console.h"

using namespace net_test;

namespace {

// Microseconds. Time moves only where a test adds to it, so resend delays of seconds pass without
// waiting.
int64_t s_now = 1000000;
int64_t VirtualClock() { return s_now; }

// A plain UDP socket on an ephemeral IPv4 loopback port.
struct RawUdp {
    // Must stay declared before fd: members are initialised in declaration order, and fd's
    // initialiser writes the port here. The other way round, the = 0 would wipe it.
    int32_t port = 0;
    int fd = LoopbackSocket(SOCK_DGRAM, &port);
    ~RawUdp() { close(fd); }
    void SendTo(int32_t to, const std::vector<uint8_t>& d) const
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(to));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    // The next datagram within the wait, or empty; the sender's port too.
    std::vector<uint8_t> Receive(int waitMs = 2000, int32_t* from = nullptr) const
    {
        pollfd p{fd, POLLIN, 0};
        // A timeout leaves from untouched. It gives the same empty result as a datagram of zero
        // bytes, so callers can treat empty only as nothing useful received.
        if (poll(&p, 1, waitMs) != 1) return {};
        // Larger than any UDP payload, so no datagram is cut short.
        uint8_t buffer[65536];
        sockaddr_in a{};
        socklen_t length = sizeof a;
        const ssize_t r = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&a), &length);
        if (from) *from = ntohs(a.sin_port);
        return r > 0 ? std::vector<uint8_t>(buffer, buffer + r) : std::vector<uint8_t>{};
    }
};

// Returns the port in host byte order, as RawUdp::SendTo expects it.
int32_t BoundPort(int32_t index)
{
    sockaddr_in6 a{};
    socklen_t length = sizeof a;
    getsockname(g_SocketTable[index].socket->m_handle, reinterpret_cast<sockaddr*>(&a), &length);
    return ntohs(a.sin6_port);
}

// A reliable datagram socket bound to an ephemeral port.
int32_t ReliableSocket()
{
    const int32_t index = NewSocket(SOCKET_UDP);
    g_SocketTable[index].socket->Bind(0);
    g_SocketTable[index].socket->m_reliable = true;
    return index;
}

// Reads bytes 8 to 11, least significant first. The datagram must have at least 12 bytes, as there
// is no length check.
uint32_t SequenceOf(const std::vector<uint8_t>& d)
{
    return d[8] | (d[9] << 8) | (d[10] << 16) | (static_cast<uint32_t>(d[11]) << 24);
}

int32_t SendReliable(int32_t index, int32_t port, const std::vector<uint8_t>& payload)
{
    const int32_t buffer = Buffer_Create(static_cast<int32_t>(payload.size()), buffer_fixed, 1);
    Buffer_WriteBytesByIndex(buffer, payload.data(), static_cast<int32_t>(payload.size()));
    const int32_t r = Network_SendUDP(index, "127.0.0.1", port, buffer, static_cast<int32_t>(payload.size()), true);
    // Freed straight after the send, while the datagram may still wait for its acknowledgement: a
    // resend has to work without this buffer.
    Buffer_Free(buffer);
    return r;
}

struct RelyTest : NetTest {
    void SetUp() override
    {
        NetTest::SetUp();
        // Each test starts from the same time, whatever the one before added to the clock.
        s_now = 1000000;
        g_pNetClock = VirtualClock;
    }
    // Steps the network until nothing more is waiting on the sockets.
    static void Settle()
    {
        // About 20 ms of real time for loopback delivery. The virtual clock stands still
        // meanwhile, so settling never makes a resend due.
        for (int i = 0; i < 20; ++i) {
            Network_Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST_F(RelyTest, TenPayloadBytesAreTwentyTwoOnTheWireAndResentAfterThreeSeconds)
{
    const int32_t a = ReliableSocket();
    RawUdp peer;
    const std::vector<uint8_t> payload = Bytes("0123456789");
    // The answer counts the payload only, 10 bytes, while the wire carries 12 more of header.
    EXPECT_EQ(SendReliable(a, peer.port, payload), 10);
    const std::vector<uint8_t> first = peer.Receive();
    ASSERT_EQ(first.size(), 22u);
    EXPECT_EQ(first[4], 1);
    EXPECT_EQ(SequenceOf(first), 1u);
    EXPECT_EQ(first, RelyDatagram(1, 1, payload));

    // The peer never acknowledges. At 2.9 s nothing may be sent again; 0.2 s later, at 3.1 s, the
    // same datagram must come with its sequence number unchanged.
    s_now += 2900000;
    Network_Update();
    EXPECT_TRUE(peer.Receive(50).empty());
    s_now += 200000;
    Network_Update();
    EXPECT_EQ(peer.Receive(), first);
}

TEST_F(RelyTest, ResendingStopsAfterTheCapWithALine)
{
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    const int32_t a = ReliableSocket();
    RawUdp peer;
    SendReliable(a, peer.port, Bytes("x"));
    int sends = peer.Receive().empty() ? 0 : 1;
    // Each step passes the three-second wait, and three steps more than the cap would reveal a
    // resend too many. The first send counts towards kRelyMaxSends.
    for (int i = 0; i < kRelyMaxSends + 3; ++i) {
        s_now += 3100000;
        Network_Update();
        if (!peer.Receive(50).empty()) ++sends;
    }
    g_pErrorConsole = saved;
    EXPECT_EQ(sends, kRelyMaxSends);
    EXPECT_EQ(Rely_QueuedCount(), 0);
    EXPECT_NE(std::string(console.Text()).find("giving up"), std::string::npos);
}

TEST_F(RelyTest, ReceiverDropsDamagedMalformedAndRepeatedDatagrams)
{
    const int32_t b = ReliableSocket();
    zbSocket* s = g_SocketTable[b].socket;
    RawUdp peer;
    const std::vector<uint8_t> good = RelyDatagram(1, 7, Framed(Bytes("payload")));
    std::vector<uint8_t> flipped = good;
    // Flips one bit behind the 12-byte header, in the payload. The datagram keeps sequence number
    // 7, so the last case also shows that a damaged one does not mark its number as received: the
    // good one is still delivered once.
    flipped[15] ^= 0x40;
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> datagrams;
        size_t delivered;
        int32_t reason;
    };
    const Case cases[] = {
        {"a flipped byte", {flipped}, 0, DROP_BAD_CHECKSUM},
        {"type byte 7", {RelyDatagram(7, 8, Bytes("x"))}, 0, DROP_MALFORMED_TYPE},
        {"the same datagram twice", {good, good}, 1, DROP_DUPLICATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events().clear();
        // All cases share one socket whose counters keep running, so only the increase is checked.
        const uint32_t before = s->m_drops[c.reason];
        for (const std::vector<uint8_t>& d : c.datagrams) {
            peer.SendTo(BoundPort(b), d);
            Settle();
        }
        EXPECT_EQ(EventsOfType(3).size(), c.delivered);
        EXPECT_EQ(s->m_drops[c.reason], before + 1);
    }
    // Events were cleared at the start of each case, so this is the event of the repeated
    // datagram, with the inner packet header removed as well.
    ASSERT_EQ(EventsOfType(3).size(), 1u);
    EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("payload"));
}

TEST_F(RelyTest, AcknowledgementsCountOnlyFromThePeerTheDatagramWentTo)
{
    const int32_t a = ReliableSocket();
    RawUdp peer, stranger;
    SendReliable(a, peer.port, Bytes("hello"));
    const std::vector<uint8_t> sent = peer.Receive();
    ASSERT_FALSE(sent.empty());
    // The body of an acknowledgement (type 2) lists the sequence numbers it confirms, four bytes
    // each.
    std::vector<uint8_t> numbers;
    PutLE(numbers, SequenceOf(sent));
    ASSERT_EQ(Rely_QueuedCount(), 1);
    stranger.SendTo(BoundPort(a), RelyDatagram(2, 900, numbers));
    Settle();
    EXPECT_EQ(Rely_QueuedCount(), 1);
    EXPECT_EQ(g_SocketTable[a].socket->m_drops[DROP_UNKNOWN_PEER], 1u);
    // The same confirmation from the right port, under a new number of its own, 901, so that it
    // cannot be taken for a repeat of 900.
    peer.SendTo(BoundPort(a), RelyDatagram(2, 901, numbers));
    Settle();
    EXPECT_EQ(Rely_QueuedCount(), 0);
}

TEST_F(RelyTest, TwoHundredDatagramsThroughALossyRelayArriveExactlyOnce)
{
    const int32_t a = ReliableSocket();
    const int32_t b = ReliableSocket();
    // Socket a knows only facingA and b only facingB, so each side sees one unchanging peer.
    // Acknowledgements therefore reach a from the port it sent to, the only one it accepts them
    // from.
    RawUdp facingA, facingB;  // the relay's two ends
    std::mt19937 random(68);
    std::uniform_real_distribution<double> roll(0.0, 1.0);
    std::vector<std::pair<int, std::vector<uint8_t>>> held;  // delayed datagrams and their target
    auto forward = [&](const std::vector<uint8_t>& d, bool towardsB) {
        // One roll decides: below 0.30 lost, up to 0.40 held back, up to 0.90 sent once, above
        // that sent twice. Acknowledgements suffer the same as data.
        const double r = roll(random);
        if (r < 0.30) return;  // lost
        const RawUdp& out = towardsB ? facingB : facingA;
        const int32_t target = towardsB ? BoundPort(b) : BoundPort(a);
        if (r < 0.40) {
            held.emplace_back(target, d);  // delayed past the next ones (reordered)
            return;
        }
        out.SendTo(target, d);
        if (r > 0.90) out.SendTo(target, d);  // repeated
    };
    for (int i = 0; i < 200; ++i) {
        std::vector<uint8_t> payload;
        PutLE(payload, static_cast<uint32_t>(i));
        SendReliable(a, facingA.port, payload);
    }
    // The round limit ends the test if datagrams stay missing. Each round adds 1.1 s, so an
    // unacknowledged datagram becomes due again after three rounds, at 3.3 s.
    for (int round = 0; round < 400 && EventsOfType(3).size() < 200; ++round) {
        // Relay everything waiting, both ways.
        for (;;) {
            std::vector<uint8_t> d = facingA.Receive(1);
            if (d.empty()) break;
            forward(d, true);
        }
        for (;;) {
            std::vector<uint8_t> d = facingB.Receive(1);
            if (d.empty()) break;
            forward(d, false);
        }
        if (round % 3 == 2) {
            // Ports of a and b differ, so the target alone tells which relay end must send. Using
            // the other end would make the datagram come from an unknown peer.
            for (auto& [target, d] : held) (target == BoundPort(b) ? facingB : facingA).SendTo(target, d);
            held.clear();
        }
        Settle();
        s_now += 1100000;
    }
    // Counting per number catches what the total cannot: 200 events could also be one datagram
    // twice and another not at all.
    std::vector<int> seen(200, 0);
    for (const Event& e : EventsOfType(3)) {
        ASSERT_EQ(e.bytes.size(), 4u);
        const uint32_t n = e.bytes[0] | (e.bytes[1] << 8) | (e.bytes[2] << 16) | (static_cast<uint32_t>(e.bytes[3]) << 24);
        ASSERT_LT(n, 200u);
        ++seen[n];
    }
    for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)], 1) << i;
}

}  // namespace
