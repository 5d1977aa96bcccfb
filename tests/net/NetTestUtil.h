// Shared pieces of the network tests: the posted events kept as plain
// records, raw POSIX peers on loopback, and a pump that runs the network step
// until a condition holds (or a generous bound catches a hang).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "SocketRead.h"
#include "core/IBuffer.h"
#include "core/RValue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "net/Net_Socket.h"
#include "net/Net_Table.h"

namespace net_test {

// One posted network event: its keys and, for data, the buffer's bytes.
struct Event {
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;
    std::vector<uint8_t> bytes;
    std::vector<std::string> order;  // the keys
    double N(const char* key) const
    {
        auto it = numbers.find(key);
        return it == numbers.end() ? -999 : it->second;
    }
};

inline std::vector<Event>& Events()
{
    static std::vector<Event> events;
    return events;
}

inline void CaptureEvent(int32_t map, int32_t buffer)
{
    Event e;
    if (CDS_Map* m = DsMap_Get(map)) {
        m->ForEach([&](DsMapEntry* entry) {
            const std::string key = RValue_GetText(&entry->key);
            e.order.push_back(key);
            if (KindOf(&entry->value) == VALUE_STRING) e.texts[key] = RValue_GetText(&entry->value);
            else e.numbers[key] = RValue_AsReal(&entry->value);
        });
    }
    DsMap_DestroyIndex(map);
    if (IBuffer* b = Buffer_Get(buffer)) e.bytes.assign(b->Data(), b->Data() + b->UsedSize());
    if (buffer >= 0) Buffer_Free(buffer);
    Events().push_back(std::move(e));
}

inline std::vector<Event> EventsOfType(int type)
{
    std::vector<Event> out;
    for (const Event& e : Events())
        if (e.N("type") == type) out.push_back(e);
    return out;
}

struct NetTest : ::testing::Test {
    void SetUp() override
    {
        Network_Init();
        Network_FreeAllSockets();
        Events().clear();
        g_pNetworkPostEvent = CaptureEvent;
        g_NetSettings = NetSettings{};
        g_NetSettings.connectTimeoutMs = 3000;
        Rely_Reset();
    }
    void TearDown() override
    {
        Network_FreeAllSockets();
        Events().clear();
        g_pNetClock = DefaultClock();
    }
    static int64_t (*DefaultClock())() { return s_defaultClock; }
    static inline int64_t (*s_defaultClock)() = g_pNetClock;

    // Runs the network step until done() holds; false after about 5 s.
    static bool PumpUntil(const std::function<bool()>& done) { return ::PumpUntil(Network_Update, done); }
};

// A server of ours on an ephemeral loopback port (the port it got).
inline int32_t StartServer(zbServer*& server, int32_t kind, bool raw, int32_t maxClients = 10)
{
    const int32_t index = Network_AllocSlot();
    server = new zbServer(raw);
    g_SocketTable[index].server = server;
    EXPECT_EQ(server->Start(kind, 0, maxClients, false), 0);
    server->SetId(index);
    sockaddr_in6 bound{};
    socklen_t length = sizeof bound;
    getsockname(server->m_listen->m_handle, reinterpret_cast<sockaddr*>(&bound), &length);
    server->m_listen->m_port = ntohs(bound.sin6_port);
    return index;
}

inline int32_t PortOf(zbServer* server) { return server->m_listen->m_port; }

// A plain blocking TCP client of the loopback port.
inline int RawConnect(int32_t port, const char* host = "127.0.0.1")
{
    const bool v6 = strchr(host, ':') != nullptr;
    const int fd = socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (v6) {
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET6, host, &a.sin6_addr);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    } else {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, host, &a.sin_addr);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    return fd;
}

// Reads exactly n bytes (or fewer when the peer closes), within about 5 s.
inline std::vector<uint8_t> RawRead(int fd, size_t n, bool pumpServers = true)
{
    return ReadExactly(fd, n, pumpServers ? Network_Update : nullptr);
}

inline void RawWrite(int fd, const std::vector<uint8_t>& bytes)
{
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

inline void PutLE(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// The wire image of a framed packet.
inline std::vector<uint8_t> Framed(const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> out;
    PutLE(out, kNetPacketMagic);
    PutLE(out, 12);
    PutLE(out, static_cast<uint32_t>(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// The reply a client of ours sends to a server's login: both signatures, the
// header size and no flags.
inline std::vector<uint8_t> ClientLoginReply()
{
    std::vector<uint8_t> out;
    PutLE(out, kClientSignature1);
    PutLE(out, kClientSignature2);
    PutLE(out, 16);
    PutLE(out, 0);
    return out;
}

// A web-socket frame as a client sends it: the first byte as given, the
// length in one or three bytes, and the payload masked unless told not to.
inline std::vector<uint8_t> WsClientFrame(uint8_t first, const std::vector<uint8_t>& payload, bool masked = true)
{
    std::vector<uint8_t> f{first};
    const uint8_t mask = masked ? 0x80 : 0;
    if (payload.size() <= 125) {
        f.push_back(static_cast<uint8_t>(mask | payload.size()));
    } else {
        f.push_back(mask | 126);
        f.push_back(static_cast<uint8_t>(payload.size() >> 8));
        f.push_back(static_cast<uint8_t>(payload.size()));
    }
    const uint8_t key[4] = {0x12, 0x34, 0x56, 0x78};
    if (masked) f.insert(f.end(), key, key + 4);
    for (size_t i = 0; i < payload.size(); ++i) f.push_back(masked ? payload[i] ^ key[i & 3] : payload[i]);
    return f;
}

inline int32_t NewSocket(int32_t type) { return Network_NewSocket(type); }

// A plain IPv4 socket bound to an ephemeral loopback port (a listening one
// for SOCK_STREAM); its port through port.
inline int LoopbackSocket(int kind, int32_t* port)
{
    const int fd = socket(AF_INET, kind, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    if (kind == SOCK_STREAM) listen(fd, 4);
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    *port = ntohs(a.sin_port);
    return fd;
}

// A reliable datagram as the wire carries it: the checksum of the rest, the
// type byte, the sequence number and the body.
inline std::vector<uint8_t> RelyDatagram(uint8_t type, uint32_t sequence, const std::vector<uint8_t>& body)
{
    std::vector<uint8_t> d(12, 0);
    d[4] = type;
    for (int i = 0; i < 4; ++i) d[8 + i] = static_cast<uint8_t>(sequence >> (8 * i));
    d.insert(d.end(), body.begin(), body.end());
    const uint32_t crc = Crc32_Compute(d.data() + 4, static_cast<int64_t>(d.size() - 4));
    for (int i = 0; i < 4; ++i) d[i] = static_cast<uint8_t>(crc >> (8 * i));
    return d;
}

// A reliable datagram socket of the table bound to an ephemeral port (bound:
// whether that worked), and a plain loopback datagram socket, sender, with
// the address that reaches the reliable one, to.
struct ReliablePeer {
    int32_t index = -1;
    zbSocket* socket = nullptr;
    bool bound = false;
    sockaddr_in to{};
    int sender = -1;
    int32_t senderPort = 0;
};

inline ReliablePeer OpenReliablePeer()
{
    ReliablePeer p;
    p.index = NewSocket(SOCKET_UDP);
    p.socket = g_SocketTable[p.index].socket;
    p.bound = p.socket->Bind(0) == 0;
    p.socket->m_reliable = true;
    sockaddr_in6 bound{};
    socklen_t length = sizeof bound;
    getsockname(p.socket->m_handle, reinterpret_cast<sockaddr*>(&bound), &length);
    p.to.sin_family = AF_INET;
    p.to.sin_port = bound.sin6_port;
    p.to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    p.sender = LoopbackSocket(SOCK_DGRAM, &p.senderPort);
    return p;
}

}  // namespace net_test
