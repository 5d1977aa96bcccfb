// Reliable datagrams past the 255 entries of a peer's received ring: a
// datagram resent after its acknowledgement was lost is still a duplicate
// when more than a ring's worth of others arrived in between. And
// acknowledgements for datagrams sent to a host named otherwise than by the
// address the answers come from.
#include "NetTestUtil.h"
#include "library/DsMap.h"
#include "platform/Console.h"

using namespace net_test;

namespace {

// Microseconds, moved only by the tests, so acknowledgements and resends fall due by this value
// and not by the real time the steps take.
int64_t s_windowNow = 1000000;
int64_t WindowClock() { return s_windowNow; }

struct RelyWindowTest : NetTest {
    void SetUp() override
    {
        NetTest::SetUp();
        s_windowNow = 1000000;
        g_pNetClock = WindowClock;
    }
};

TEST_F(RelyWindowTest, AResendAfterMoreThanARingOfOthersIsStillDroppedAsADuplicate)
{
    const ReliablePeer rely = OpenReliablePeer();
    // Each payload is its own sequence number, which makes the datagram 12 + 4 = 16 bytes.
    auto send = [&](uint32_t sequence) {
        std::vector<uint8_t> payload;
        PutLE(payload, sequence);
        const std::vector<uint8_t> d = RelyDatagram(1, sequence, payload);
        sendto(rely.sender, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&rely.to), sizeof rely.to);
    };
    // The short real sleeps let loopback datagrams arrive between steps, while the test clock
    // stands still.
    auto settle = [&]() {
        for (int i = 0; i < 5; ++i) {
            Network_Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    // Sequence numbers 1..300 in small bursts, one 0.01 s apart, then the
    // first few again, as a sender whose acknowledgement was lost resends
    // them three seconds later; and the newest one again.
    for (uint32_t sequence = 1; sequence <= 300; ++sequence) {
        send(sequence);
        // Reading after every 20 keeps the datagrams from piling up in the system's receive
        // buffer, where a lost one would spoil the count of 300. The 15 bursts move the clock by
        // 0.15 s in all.
        if (sequence % 20 == 0) {
            settle();
            s_windowNow += 10000;
        }
    }
    settle();
    ASSERT_EQ(EventsOfType(3).size(), 300u);
    s_windowNow += 3000000;
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    // After 300 datagrams a ring of 255 would hold at most 46..300, so 45 is the newest number
    // that has surely left it, 1 and 2 left it long before, and 300 is still inside. All four must
    // be dropped alike.
    for (uint32_t sequence : {1u, 2u, 45u, 300u}) send(sequence);
    settle();
    g_pErrorConsole = saved;
    close(rely.sender);
    // No second delivery: the count stays at the 300 of the first round, and each resend is
    // counted once as a duplicate.
    EXPECT_EQ(EventsOfType(3).size(), 300u);
    EXPECT_EQ(rely.socket->m_drops[DROP_DUPLICATE], 4u);
    const std::string text = console.Text();
    EXPECT_NE(text.find("Already received packet 1 from"), std::string::npos) << text;
    EXPECT_NE(text.find("Already received packet 300 from"), std::string::npos) << text;
}

TEST_F(RelyWindowTest, TheRingFullOfWaitingNumbersIsAcknowledgedAtOnceInOrder)
{
    const ReliablePeer rely = OpenReliablePeer();
    // Takes one datagram sent back to the peer, or gives an empty vector when none comes within
    // waitMs. The 4096 bytes leave ample room for the full acknowledgement of 1028.
    auto received = [&](int waitMs) {
        pollfd p{rely.sender, POLLIN, 0};
        std::vector<uint8_t> d(4096);
        if (poll(&p, 1, waitMs) != 1) return std::vector<uint8_t>{};
        const ssize_t r = recv(rely.sender, d.data(), d.size(), 0);
        d.resize(r > 0 ? static_cast<size_t>(r) : 0);
        return d;
    };
    // The clock stands still: only a full ring makes the acknowledgement.
    for (uint32_t sequence = 101; sequence <= 354; ++sequence) {
        const std::vector<uint8_t> d = RelyDatagram(1, sequence, Bytes("x"));
        sendto(rely.sender, d.data(), d.size(), 0, reinterpret_cast<const sockaddr*>(&rely.to), sizeof rely.to);
        // Besides every tenth number, 353 is checked on its own: 101..353 are 253 waiting numbers,
        // one short of full, and still nothing may be sent. Number 354 is the 254th and sets the
        // acknowledgement off.
        if (sequence % 10 == 0 || sequence == 353) {
            for (int i = 0; i < 5; ++i) {
                Network_Update();
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            ASSERT_TRUE(received(0).empty()) << sequence;
        }
    }
    for (int i = 0; i < 5; ++i) {
        Network_Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::vector<uint8_t> ack = received(2000);
    close(rely.sender);
    // A 12-byte header and four bytes for each of the 254 numbers, 1028 in all.
    ASSERT_EQ(ack.size(), 12u + 254u * 4u);
    EXPECT_EQ(ack[4], 2);
    // The checksum stands in the first four bytes, lowest byte first, and covers everything after
    // them. The top byte is widened before the shift so that it cannot run into the sign bit of an
    // int.
    EXPECT_EQ(Crc32_Compute(ack.data() + 4, static_cast<int64_t>(ack.size() - 4)),
              ack[0] | (ack[1] << 8) | (ack[2] << 16) | (static_cast<uint32_t>(ack[3]) << 24));
    // The numbers stand in order of arrival: entry 0 is 101 and entry 253 is 354.
    for (uint32_t i = 0; i < 254; ++i) {
        const uint8_t* w = ack.data() + 12 + i * 4;
        ASSERT_EQ(w[0] | (w[1] << 8) | (w[2] << 16) | (static_cast<uint32_t>(w[3]) << 24), 101 + i);
    }
    EXPECT_EQ(EventsOfType(3).size(), 254u);
}

TEST_F(RelyWindowTest, TwoEndsGoOnAcknowledgingEachOthersAcknowledgementsAboutOnceASecond)
{
    int32_t ends[2];
    int32_t ports[2];
    for (int i = 0; i < 2; ++i) {
        ends[i] = NewSocket(SOCKET_UDP);
        zbSocket* s = g_SocketTable[ends[i]].socket;
        s->Bind(0);
        // Both ends must be reliable, or the second would deliver the datagram without ever
        // acknowledging it.
        s->m_reliable = true;
        sockaddr_in6 bound{};
        socklen_t length = sizeof bound;
        getsockname(s->m_handle, reinterpret_cast<sockaddr*>(&bound), &length);
        ports[i] = ntohs(bound.sin6_port);
    }
    const std::vector<uint8_t> payload = Bytes("once");
    const int32_t buffer = Buffer_Create(4, buffer_fixed, 1);
    Buffer_WriteBytesByIndex(buffer, payload.data(), 4);
    // The returned 4 counts the payload alone, without the 12-byte header.
    ASSERT_EQ(Network_SendUDP(ends[0], "localhost", ports[1], buffer, 4, true), 4);
    // Twenty seconds in steps of a tenth: each end sends an acknowledgement
    // a little over once a second, and every one is answered, so nothing is
    // ever resent and the queue holds no more than the two newest.
    for (int step = 0; step < 200; ++step) {
        s_windowNow += 100000;
        Network_Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Network_Update();
        ASSERT_LE(Rely_QueuedCount(), 2) << step;
    }
    // The next sequence number tells how many datagrams went out.
    int32_t peerPort = 0;
    // A plain socket catches one more datagram, only to read its sequence number. Both ends draw
    // from one counter, so the number covers the acknowledgements of both.
    const int peer = LoopbackSocket(SOCK_DGRAM, &peerPort);
    ASSERT_EQ(Network_SendUDP(ends[0], "127.0.0.1", peerPort, buffer, 4, true), 4);
    Buffer_Free(buffer);
    uint8_t got[64];
    pollfd p{peer, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 2000), 1);
    // 12 header bytes and the 4 of the payload; the sequence number starts at offset 8, lowest
    // byte first.
    ASSERT_EQ(recv(peer, got, sizeof got, 0), 16);
    close(peer);
    const uint32_t sequence = got[8] | (got[9] << 8) | (got[10] << 16) | (static_cast<uint32_t>(got[11]) << 24);
    // The data, then from each end one acknowledgement every 1.1 s or so.
    EXPECT_GE(sequence, 2u + 2u * 16u);
    // The 2 stands for the first data datagram and this last one. At one per 1.1 s, twenty seconds
    // hold about 18 acknowledgements from each end, giving 2 + 36 = 38, within the allowed 34..40.
    EXPECT_LE(sequence, 2u + 2u * 19u);
    // However many acknowledgements passed, the script saw only the one data datagram.
    ASSERT_EQ(EventsOfType(3).size(), 1u);
    EXPECT_EQ(EventsOfType(3)[0].bytes, payload);
}

TEST_F(RelyWindowTest, AnAcknowledgementCountsWhateverNameTheDatagramWasSentTo)
{
    // All three names lead to the same IPv4 loopback peer, so its answer comes from the same
    // address whichever was used to send.
    for (const char* host : {"localhost", "::ffff:127.0.0.1", "127.0.0.1"}) {
        SCOPED_TRACE(host);
        const int32_t a = NewSocket(SOCKET_UDP);
        g_SocketTable[a].socket->Bind(0);
        g_SocketTable[a].socket->m_reliable = true;
        int32_t peerPort = 0;
        const int peer = LoopbackSocket(SOCK_DGRAM, &peerPort);
        const std::vector<uint8_t> payload = Bytes("hello");
        const int32_t buffer = Buffer_Create(static_cast<int32_t>(payload.size()), buffer_fixed, 1);
        Buffer_WriteBytesByIndex(buffer, payload.data(), static_cast<int32_t>(payload.size()));
        ASSERT_EQ(Network_SendUDP(a, host, peerPort, buffer, static_cast<int32_t>(payload.size()), true), 5);
        Buffer_Free(buffer);
        pollfd p{peer, POLLIN, 0};
        ASSERT_EQ(poll(&p, 1, 2000), 1);
        uint8_t got[64];
        sockaddr_in from{};
        socklen_t length = sizeof from;
        const ssize_t r = recvfrom(peer, got, sizeof got, 0, reinterpret_cast<sockaddr*>(&from), &length);
        // 12 header bytes and the 5 of "hello". The datagram then stays queued until it is
        // acknowledged.
        ASSERT_EQ(r, 17);
        ASSERT_EQ(Rely_QueuedCount(), 1);
        // An acknowledgement's body lists the sequence numbers it confirms, so the four bytes can
        // be copied as they came. The 900 is the acknowledgement's own number.
        std::vector<uint8_t> numbers(got + 8, got + 12);
        const std::vector<uint8_t> ack = RelyDatagram(2, 900, numbers);
        sendto(peer, ack.data(), ack.size(), 0, reinterpret_cast<sockaddr*>(&from), length);
        // The clock does not move here, so it is the acknowledgement that has to empty the queue
        // and not the passing of time.
        for (int i = 0; i < 20 && Rely_QueuedCount() != 0; ++i) {
            Network_Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(Rely_QueuedCount(), 0);
        close(peer);
        Network_DestroySocket(a);
    }
}

TEST_F(RelyWindowTest, WhatEachEndDeliversOfShortPlainAndForeignDatagrams)
{
    const int32_t reliable = NewSocket(SOCKET_UDP);
    g_SocketTable[reliable].socket->Bind(0);
    g_SocketTable[reliable].socket->m_reliable = true;
    const int32_t plain = NewSocket(SOCKET_UDP);
    g_SocketTable[plain].socket->Bind(0);
    int32_t senderPort = 0;
    const int sender = LoopbackSocket(SOCK_DGRAM, &senderPort);
    // Four bytes for the checksum, then the type byte 0 and three more zeros; there is no sequence
    // number, so the payload begins at offset 8 and not at 12. The checksum is filled in last
    // because it covers everything from offset 4 on.
    std::vector<uint8_t> typeZero(8, 0);
    typeZero.insert(typeZero.end(), {'a', 'b', 'c'});
    const uint32_t crc = Crc32_Compute(typeZero.data() + 4, static_cast<int64_t>(typeZero.size() - 4));
    for (int i = 0; i < 4; ++i) typeZero[i] = static_cast<uint8_t>(crc >> (8 * i));
    std::vector<uint8_t> shortReliable = RelyDatagram(1, 5, {});
    shortReliable.pop_back();  // 11 bytes: no room for the sequence number
    const std::vector<uint8_t> rely = RelyDatagram(1, 6, Bytes("0123456789"));
    // An empty `delivered` means that no data event may come, and a null `line` that the console
    // is not checked. The framed datagram fails because a reliable socket takes its first four
    // bytes, the packet magic, for a checksum. The plain socket knows no such header and hands
    // over all 12 + 10 = 22 bytes.
    const struct Case {
        const char* name;
        int32_t to;
        std::vector<uint8_t> datagram;
        std::vector<std::vector<uint8_t>> delivered;
        const char* line;
    } cases[] = {
        {"type 0 carries its payload from offset 8", reliable, typeZero, {Bytes("abc")}, nullptr},
        {"fewer than 8 bytes", reliable, Bytes("1234567"), {}, nullptr},
        {"a reliable datagram of 11 bytes", reliable, shortReliable, {}, nullptr},
        {"an ordinary datagram on a reliable socket", reliable, Framed(Bytes("hello")), {},
         "does not match, discarding!"},
        {"a reliable datagram on a plain socket", plain, rely, {rely}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Events().clear();
        TErrStreamConsole console;
        tagIConsole* saved = g_pErrorConsole;
        g_pErrorConsole = &console;
        sockaddr_in6 bound{};
        socklen_t length = sizeof bound;
        getsockname(g_SocketTable[c.to].socket->m_handle, reinterpret_cast<sockaddr*>(&bound), &length);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        // Both fields hold the port in network byte order, so it is copied without conversion.
        to.sin_port = bound.sin6_port;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(sender, c.datagram.data(), c.datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        for (int i = 0; i < 10; ++i) {
            Network_Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        g_pErrorConsole = saved;
        const std::vector<Event> data = EventsOfType(3);
        // The sizes must agree before the loop below uses the index of one list in the other.
        ASSERT_EQ(data.size(), c.delivered.size()) << console.Text();
        for (size_t i = 0; i < data.size(); ++i) EXPECT_EQ(data[i].bytes, c.delivered[i]);
        if (c.line) {
            EXPECT_NE(std::string(console.Text()).find(c.line), std::string::npos) << console.Text();
        }
    }
    close(sender);
}

}  // namespace
