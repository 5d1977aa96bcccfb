// Packet framing on real loopback sockets: the bytes on the wire, packets
// cut across reads and joined in one read, bad bytes dropped and counted,
// and a length no packet may have closing the connection.
#include <atomic>
#include <map>
#include <string>

#include "NetTestUtil.h"
#include "library/Async_Queue.h"
#include "objects/Event_Steps.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

using namespace net_test;

namespace {

// A raw POSIX listener on an ephemeral loopback port.
struct RawListener {
    int fd = -1;
    int32_t port = 0;
    // The default member initialisers have run by now, so the port LoopbackSocket writes through
    // the pointer is not reset to 0 afterwards.
    RawListener() { fd = LoopbackSocket(SOCK_STREAM, &port); }
    // The caller owns the descriptor returned; the fixture keeps it in peer and closes it in
    // TearDown.
    int Accept() const { return accept(fd, nullptr, nullptr); }
    ~RawListener() { close(fd); }
};

// Script socket on one end, plain POSIX descriptor on the other, so a test decides exactly which
// bytes cross. index and peer describe the latest connection only: a test that connects again
// first closes peer, sets it to -1 and destroys the script socket.
struct FramingTest : NetTest {
    RawListener listener;
    int32_t index = -1;
    int peer = -1;
    // Our script socket connected (without the handshake) to the raw peer.
    void ConnectScriptSocket()
    {
        index = NewSocket(SOCKET_TCP);
        // Connecting before accepting works on one thread because the kernel completes the
        // connection in the listener's backlog. The ASSERT macros return from the function they
        // stand in, so this helper has to be void.
        ASSERT_EQ(g_SocketTable[index].socket->Connect("127.0.0.1", listener.port), 0);
        peer = listener.Accept();
        ASSERT_GE(peer, 0);
    }
    void TearDown() override
    {
        // A peer a test closed itself is -1 here, which keeps the same descriptor number from
        // being closed twice.
        if (peer >= 0) close(peer);
        NetTest::TearDown();
    }
    // Copies the bytes of the type 3 (data) events in the order they are listed, leaving other
    // event types out of the comparison.
    std::vector<std::vector<uint8_t>> Payloads() const
    {
        std::vector<std::vector<uint8_t>> out;
        for (const Event& e : EventsOfType(3)) out.push_back(e.bytes);
        return out;
    }
};

TEST_F(FramingTest, TwentyBytePayloadIsThirtyTwoBytesOnTheWire)
{
    ConnectScriptSocket();
    std::vector<uint8_t> payload(20);
    for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<uint8_t>(0xA0 + i);
    // SendPacket answers with the bytes put on the wire, 12 of header plus 20 of payload, not with
    // the payload size alone.
    EXPECT_EQ(g_SocketTable[index].socket->SendPacket(payload.data(), 20), 32);
    const std::vector<uint8_t> wire = RawRead(peer, 32, false);
    // Three little-endian 32-bit words: the magic 0xDEADC0DE, the header size 12 and the payload
    // size 20 (0x14). They are spelled out rather than built with Framed, so the layout is checked
    // independently of that helper.
    std::vector<uint8_t> expected = {0xDE, 0xC0, 0xAD, 0xDE, 0x0C, 0, 0, 0, 0x14, 0, 0, 0};
    expected.insert(expected.end(), payload.begin(), payload.end());
    EXPECT_EQ(wire, expected);
}

TEST_F(FramingTest, ReadsAreCutIntoWholePackets)
{
    const std::vector<uint8_t> a = Framed(Bytes("first packet"));
    const std::vector<uint8_t> b = Framed(Bytes("second"));
    std::vector<uint8_t> both = a;
    both.insert(both.end(), b.begin(), b.end());
    // Nineteen bytes, more than a 12-byte header, so the magic can be judged without waiting for
    // the next read. The whole run adds one to the counter, not one for each byte.
    std::vector<uint8_t> garbage = Bytes("not a header at all");
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> reads;
        std::vector<std::vector<uint8_t>> payloads;
        uint32_t badMagic;
    };
    // The first case cuts a 24-byte packet into 5, 9 and 10 bytes: the first cut falls inside the
    // header, the second two bytes into the payload. In the last case a header announcing length 0
    // still makes one event, with no bytes in it.
    const Case cases[] = {
        {"one packet over three reads",
         {{a.begin(), a.begin() + 5}, {a.begin() + 5, a.begin() + 14}, {a.begin() + 14, a.end()}},
         {Bytes("first packet")},
         0},
        {"two packets in one read", {both}, {Bytes("first packet"), Bytes("second")}, 0},
        {"bad bytes, then a packet", {garbage, b}, {Bytes("second")}, 1},
        {"an empty payload", {Framed({})}, {{}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection for each case starts with no leftover partial packet and with its drop
        // counters at zero, so badMagic can be compared as an absolute number.
        ConnectScriptSocket();
        Events().clear();
        for (const std::vector<uint8_t>& read : c.reads) {
            RawWrite(peer, read);
            // Each write is read on its own before the next is sent.
            pollfd p{g_SocketTable[index].socket->m_handle, POLLIN, 0};
            ASSERT_EQ(poll(&p, 1, 5000), 1);
            Network_Update();
        }
        PumpUntil([&] { return Payloads().size() >= c.payloads.size(); });
        // PumpUntil stops as soon as enough payloads are there; one more update gives a surplus
        // packet the chance to show up and fail the comparison.
        Network_Update();
        EXPECT_EQ(Payloads(), c.payloads);
        EXPECT_EQ(g_SocketTable[index].socket->m_drops[DROP_BAD_MAGIC], c.badMagic);
        close(peer);
        peer = -1;
        Network_DestroySocket(index);
    }
}

TEST_F(FramingTest, TenThousandPacketsThroughOneByteAndCoalescedWrites)
{
    ConnectScriptSocket();
    constexpr int kPackets = 10000;
    std::vector<uint8_t> stream;
    for (int i = 0; i < kPackets; ++i) {
        // Payloads run from 0 to 40 filler bytes, followed by the packet's number in four bytes.
        // Packet 100 has 100 % 41 = 18 filler bytes, so 22 bytes of payload and 34 on the wire.
        std::vector<uint8_t> payload(static_cast<size_t>(i % 41));
        for (size_t k = 0; k < payload.size(); ++k) payload[k] = static_cast<uint8_t>(i + k);
        PutLE(payload, static_cast<uint32_t>(i));
        const std::vector<uint8_t> f = Framed(payload);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    // The relay: the same stream re-split into 1-byte and coalesced writes.
    std::thread relay([&] {
        // Single bytes cut headers apart, while a 4096-byte write joins dozens of packets, since
        // no packet here is longer than 56 bytes. The stream is about 360 KB, so the writes need
        // their own thread: sending it all before reading could block on full socket buffers.
        const size_t sizes[] = {1, 1, 1, 3, 700, 1, 17, 4096, 1, 2};
        size_t at = 0;
        for (size_t k = 0; at < stream.size(); ++k) {
            const size_t n = std::min(sizes[k % 10], stream.size() - at);
            ssize_t sent = 0;
            while (sent < static_cast<ssize_t>(n)) {
                // send may take only part of the chunk, so the loop resumes at the first unsent
                // byte. MSG_NOSIGNAL turns a closed connection into an error return instead of a
                // SIGPIPE that would end the test program.
                const ssize_t r = send(peer, stream.data() + at + sent, n - sent, MSG_NOSIGNAL);
                if (r <= 0) return;
                sent += r;
            }
            at += n;
        }
    });
    // The result is kept and asserted only after the join: an ASSERT returns from the test at
    // once, and destroying a std::thread that is still joinable terminates the program.
    const bool all = PumpUntil([&] { return Events().size() >= kPackets; });
    relay.join();
    ASSERT_TRUE(all);
    // All event types are counted here, so an additional event of another kind fails the test as
    // well.
    ASSERT_EQ(Events().size(), static_cast<size_t>(kPackets));
    for (int i = 0; i < kPackets; ++i) {
        const std::vector<uint8_t>& got = Events()[static_cast<size_t>(i)].bytes;
        ASSERT_EQ(got.size(), static_cast<size_t>(i % 41) + 4) << i;
        // The number sits in the last four bytes, least significant first. The top byte is cast
        // before its shift because a uint8_t promotes to signed int, where a shift by 24 could
        // reach the sign bit.
        const uint32_t number = got[got.size() - 4] | (got[got.size() - 3] << 8) | (got[got.size() - 2] << 16) |
                                (static_cast<uint32_t>(got[got.size() - 1]) << 24);
        ASSERT_EQ(number, static_cast<uint32_t>(i));
    }
}

TEST_F(FramingTest, HugeAnnouncedLengthClosesTheConnection)
{
    ConnectScriptSocket();
    std::vector<uint8_t> header;
    PutLE(header, kNetPacketMagic);
    PutLE(header, 12);
    // One more than the largest int32_t, so the length would turn negative if it were handled as a
    // signed number. No payload follows: the 12 header bytes alone have to trigger the close.
    PutLE(header, 0x80000000u);
    RawWrite(peer, header);
    zbSocket* s = g_SocketTable[index].socket;
    // A negative m_handle marks the closed connection. The zbSocket object itself stays in its
    // table entry, which is why its drop counters can still be read below.
    ASSERT_TRUE(PumpUntil([&] { return s->m_handle < 0; }));
    EXPECT_EQ(s->m_drops[DROP_OVERSIZE], 1u);
    EXPECT_TRUE(Events().empty());
    // The peer sees the close; the table goes on.
    EXPECT_TRUE(RawRead(peer, 1, true).empty());
    EXPECT_GE(NewSocket(SOCKET_TCP), 0);
}

TEST_F(FramingTest, RawSocketDeliversWhatOneReadReturned)
{
    ConnectScriptSocket();
    // Without this flag the text would be searched for a packet header and dropped as bad bytes.
    // With it the 11 bytes arrive as they were read.
    g_SocketTable[index].socket->m_raw = true;
    RawWrite(peer, Bytes("plain bytes"));
    ASSERT_TRUE(PumpUntil([&] { return !Events().empty(); }));
    EXPECT_EQ(Events()[0].bytes, Bytes("plain bytes"));
    EXPECT_EQ(Events()[0].N("id"), index);
    EXPECT_EQ(Events()[0].N("size"), 11);
}

// What a script's Networking event sees when the events go through the
// asynchronous queue: async_load with the data keys and values and a buffer
// holding the payload, both gone after the event. Rounds of packets reuse
// the event maps (with the pools on, as in the runner, and off); a key a
// script added to one event's map appears in no later event.
struct QueuedEvent {
    std::map<std::string, std::string> pairs;  // the values as text
    std::vector<uint8_t> bytes;
    int32_t map = -1, buffer = -1;
};
std::vector<QueuedEvent> g_queuedEvents;
// One-shot: the hook clears it after adding its key, so only a single event's map is changed.
bool g_addToNextEvent = false;

void FramingQueue_SeeEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub != kNetworkEventKind) return;
    QueuedEvent e;
    e.map = g_AsyncLoadMap;
    // Held to the end of the hook, because the map pointer is used again after the walk over its
    // entries.
    DsLock lock;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    ASSERT_NE(m, nullptr);
    m->ForEach([&](DsMapEntry* entry) {
        // A value without text is a number, written as an integer so that 3.0 compares as "3".
        const char* text = RValue_GetText(&entry->value);
        e.pairs[RValue_GetText(&entry->key)] = text ? text : std::to_string(static_cast<int64_t>(entry->value.val));
    });
    e.buffer = std::stoi(e.pairs["buffer"]);
    // The bytes are copied while the event runs, since the buffer no longer exists once it is
    // over.
    if (IBuffer* b = Buffer_Get(e.buffer)) e.bytes.assign(b->Data(), b->Data() + b->UsedSize());
    // The pairs were copied before this, so the new key is not in this event's own record. If the
    // map were reused without being emptied, it would appear in the next event's pairs.
    if (g_addToNextEvent) {
        RValue key, one;
        RValue_InitString(&key, "added by the event");
        RValue_InitReal(&one, 1);
        m->Add(&key, &one);
        RValue_Release(&key);
        g_addToNextEvent = false;
    }
    g_queuedEvents.push_back(e);
}

TEST_F(FramingTest, DataEventsThroughTheQueueCarryTheirMapAndBuffer)
{
    void (*savedHook)(CRoom*, int32_t, int32_t) = g_pSequenceDispatchObjectEvent;
    const bool pooled = MemoryManager::PoolsEnabled();
    MemoryManager::Init();
    g_pSequenceDispatchObjectEvent = FramingQueue_SeeEvent;
    // With no post hook the events go into the asynchronous queue instead of the list Events()
    // returns.
    g_pNetworkPostEvent = nullptr;
    for (bool pools : {true, false}) {
        SCOPED_TRACE(pools ? "pools on" : "pools off");
        MemoryManager::SetPoolsEnabled(pools);
        ConnectScriptSocket();
        sockaddr_in self{};
        socklen_t length = sizeof self;
        // The accepted descriptor's own address is the remote address from the script socket's
        // side, so its port is the one the events must report.
        getsockname(peer, reinterpret_cast<sockaddr*>(&self), &length);
        const std::string peerPort = std::to_string(ntohs(self.sin_port));
        // The empty string makes a packet with no payload, which must still bring a buffer and a
        // size of 0.
        const std::vector<std::vector<std::string>> rounds = {{"alpha", "beta"}, {"gamma", ""}, {"delta"}};
        for (size_t r = 0; r < rounds.size(); ++r) {
            g_queuedEvents.clear();
            g_addToNextEvent = r == 0;
            std::vector<uint8_t> wire;
            for (const std::string& p : rounds[r]) {
                const std::vector<uint8_t> f = Framed(Bytes(p));
                wire.insert(wire.end(), f.begin(), f.end());
            }
            RawWrite(peer, wire);
            // Delivery takes two steps: the pump reads packets and queues their events, then
            // Http_ProcessResponses runs them, which calls the hook.
            ASSERT_TRUE(PumpUntil([&] {
                Http_ProcessResponses();
                return g_queuedEvents.size() >= rounds[r].size();
            }));
            ASSERT_EQ(g_queuedEvents.size(), rounds[r].size());
            for (size_t i = 0; i < rounds[r].size(); ++i) {
                const QueuedEvent& e = g_queuedEvents[i];
                // The maps must match exactly, so a missing key fails as much as a surplus one.
                // The buffer number cannot be known beforehand and is therefore compared with
                // itself; its content is checked separately.
                const std::map<std::string, std::string> expected = {
                    {"type", "3"},    {"id", std::to_string(index)}, {"buffer", e.pairs.at("buffer")},
                    {"size", std::to_string(rounds[r][i].size())}, {"ip", "127.0.0.1"}, {"port", peerPort}};
                std::map<std::string, std::string> seen = e.pairs;
                if (r == 0 && i == 0) seen.erase("added by the event");
                EXPECT_EQ(seen, expected) << r << " " << i;
                EXPECT_EQ(e.bytes, Bytes(rounds[r][i]));
                // Both ids were valid inside the hook and must resolve to nothing now, which shows
                // that the event's buffer and map were released.
                EXPECT_EQ(Buffer_Get(e.buffer), nullptr);
                EXPECT_EQ(DsMap_Get(e.map), nullptr);
            }
        }
        close(peer);
        peer = -1;
        Network_DestroySocket(index);
    }
    // The pool setting and the hook are global, so the values found at the start are put back for
    // the tests that follow.
    MemoryManager::SetPoolsEnabled(pooled);
    g_pSequenceDispatchObjectEvent = savedHook;
}

// Events waiting in the queue while later reads arrive: each buffer keeps
// the bytes of its own packet, whatever the reads after it brought and
// whatever an event's script writes into its buffer.
std::vector<std::vector<uint8_t>> g_heldPayloads;

void FramingHeld_SeeEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub != kNetworkEventKind) return;
    DsLock lock;
    CDS_Map* m = DsMap_Get(g_AsyncLoadMap);
    ASSERT_NE(m, nullptr);
    RValue key;
    RValue_InitString(&key, "buffer");
    DsMapEntry* entry = m->Find(&key);
    RValue_Release(&key);
    ASSERT_NE(entry, nullptr);
    IBuffer* b = Buffer_Get(static_cast<int32_t>(entry->value.val));
    ASSERT_NE(b, nullptr);
    // Copied first, then overwritten with X: if a waiting event shared this memory, its own
    // payload would later read as X bytes.
    g_heldPayloads.emplace_back(b->Data(), b->Data() + b->UsedSize());
    memset(b->Data(), 'X', static_cast<size_t>(b->UsedSize()));
}

TEST_F(FramingTest, HeldEventsKeepTheirBytesAcrossLaterReads)
{
    void (*savedHook)(CRoom*, int32_t, int32_t) = g_pSequenceDispatchObjectEvent;
    g_pSequenceDispatchObjectEvent = FramingHeld_SeeEvent;
    g_pNetworkPostEvent = nullptr;
    // Requests left in the queue by an earlier test would be counted in Async_PendingCount and end
    // the waits below too early.
    Async_ClearRequests();
    ConnectScriptSocket();
    const std::vector<std::vector<std::string>> steps = {{"first", "second"}, {"third"}, {"fourth", "fifth"}};
    std::vector<std::vector<uint8_t>> sent;
    int32_t waiting = 0;
    for (size_t s = 0; s < steps.size(); ++s) {
        std::vector<uint8_t> wire;
        for (const std::string& p : steps[s]) {
            const std::vector<uint8_t> f = Framed(Bytes(p));
            wire.insert(wire.end(), f.begin(), f.end());
            sent.push_back(Bytes(p));
        }
        RawWrite(peer, wire);
        waiting += static_cast<int32_t>(steps[s].size());
        // Nothing is dispatched while waiting, so the count adds up: 2 after the first step, 3
        // after the second, then 2 again for the last because the queue was emptied in between.
        ASSERT_TRUE(PumpUntil([&] { return Async_PendingCount() >= waiting; }));
        // The first two reads wait together; the third comes once they went.
        if (s == 1) {
            Http_ProcessResponses();
            EXPECT_EQ(Async_PendingCount(), 0);
            waiting = 0;
        }
    }
    Http_ProcessResponses();
    EXPECT_EQ(g_heldPayloads, sent);
    g_heldPayloads.clear();
    g_pSequenceDispatchObjectEvent = savedHook;
}

TEST_F(FramingTest, NetworkDebugDumpsSeventeenBytesOnTwoLines)
{
    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    g_NetSettings.debug = true;
    // A socket outside the table and without a connection is enough, because DeliverData is called
    // directly with the bytes.
    zbSocket s(SOCKET_TCP);
    std::vector<uint8_t> bytes = Bytes("ABCDEFGHIJKLMNOPQ");
    // Seventeen letters are one more than a dump line holds, so Q (0x51) stands alone on a second
    // line at offset 0x10.
    s.DeliverData(17, bytes.data(), 0);
    g_NetSettings.debug = false;
    // The console is a local object, so the global pointer must stop referring to it before the
    // test returns.
    g_pErrorConsole = saved;
    Network_FlushEvents();
    const std::string text = console.Text();
    EXPECT_NE(text.find("00000000 ::  41 42 43"), std::string::npos) << text;
    EXPECT_NE(text.find("00000010 ::  51\t Q\n"), std::string::npos) << text;
}

}  // namespace

namespace {

TEST_F(NetTest, DatagramsWithTheHeaderLoseItAndOthersArriveWhole)
{
    const int32_t index = NewSocket(SOCKET_UDP);
    zbSocket* s = g_SocketTable[index].socket;
    ASSERT_EQ(s->Bind(0), 0);
    // The script socket has an IPv6 address structure yet is reached over IPv4 loopback. Its port
    // is already in network byte order and is copied into the target address unchanged.
    sockaddr_in6 bound{};
    socklen_t length = sizeof bound;
    getsockname(s->m_handle, reinterpret_cast<sockaddr*>(&bound), &length);
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = bound.sin6_port;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A header announcing more than any packet may hold: a datagram is all
    // there is of it, so it arrives whole like any other incomplete one.
    std::vector<uint8_t> huge;
    PutLE(huge, kNetPacketMagic);
    PutLE(huge, 12);
    PutLE(huge, 0x80000000u);
    huge.push_back('x');
    // An empty datagram first: it must not hold up the ones behind it.
    const std::vector<std::vector<uint8_t>> sent = {{}, Framed(Bytes("framed")), Bytes("no header here"), huge};
    for (const std::vector<uint8_t>& d : sent)
        sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // Four datagrams are sent but three events are expected, since the empty one makes none.
    ASSERT_TRUE(PumpUntil([] { return EventsOfType(3).size() >= 3; }));
    EXPECT_EQ(EventsOfType(3)[0].bytes, Bytes("framed"));
    EXPECT_EQ(EventsOfType(3)[1].bytes, Bytes("no header here"));
    EXPECT_EQ(EventsOfType(3)[1].texts.at("ip"), "127.0.0.1");
    EXPECT_EQ(EventsOfType(3)[2].bytes, huge);
    // On a stream the same header closes the connection and counts as oversize; here the socket
    // stays open and nothing is counted.
    EXPECT_EQ(s->m_drops[DROP_OVERSIZE], 0u);
    EXPECT_GE(s->m_handle, 0);
    close(fd);
}

}  // namespace
