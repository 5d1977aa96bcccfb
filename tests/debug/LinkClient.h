// A debugger client for the link's tests: raw POSIX on loopback, speaking the
// login handshake and the request and reply packets, with the link pumped
// (Debug_NetworkTick) while it waits so that one thread drives both ends.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "SocketRead.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "net/Net_Socket.h"

namespace link_test {

inline void Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void Put64(std::vector<uint8_t>& out, uint64_t v)
{
    Put32(out, static_cast<uint32_t>(v));
    Put32(out, static_cast<uint32_t>(v >> 32));
}
inline void PutF64(std::vector<uint8_t>& out, double d)
{
    uint64_t bits;
    memcpy(&bits, &d, sizeof bits);
    Put64(out, bits);
}
inline void PutString(std::vector<uint8_t>& out, const std::string& s)
{
    Put32(out, static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

// A request packet: magic, 44, total length, command, payload.
inline std::vector<uint8_t> Request(uint32_t command, const std::vector<uint8_t>& payload = {})
{
    std::vector<uint8_t> out;
    Put32(out, kDebugMagic);
    Put32(out, 44);
    Put32(out, static_cast<uint32_t>(16 + payload.size()));
    Put32(out, command);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// Reads little-endian fields of a reply in order.
struct Cursor {
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    size_t Left() const { return bytes.size() - at; }
    uint32_t U32()
    {
        if (Left() < 4) {
            ADD_FAILURE() << "reply too short at " << at;
            at = bytes.size();
            return 0;
        }
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
        at += 4;
        return v;
    }
    int32_t S32() { return static_cast<int32_t>(U32()); }
    uint16_t U16()
    {
        if (Left() < 2) {
            ADD_FAILURE() << "reply too short at " << at;
            at = bytes.size();
            return 0;
        }
        const uint16_t v = static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
        at += 2;
        return v;
    }
    uint64_t U64()
    {
        const uint64_t low = U32();
        return low | (static_cast<uint64_t>(U32()) << 32);
    }
    double F64()
    {
        const uint64_t b = U64();
        double d;
        memcpy(&d, &b, sizeof d);
        return d;
    }
    float F32()
    {
        const uint32_t b = U32();
        float f;
        memcpy(&f, &b, sizeof f);
        return f;
    }
    // u32 length with the 0 counted, the bytes, the 0.
    std::string Str()
    {
        const uint32_t n = U32();
        if (n == 0 || n > Left()) {
            ADD_FAILURE() << "bad string length " << n;
            at = bytes.size();
            return {};
        }
        std::string s(reinterpret_cast<const char*>(&bytes[at]), n - 1);
        at += n;
        return s;
    }
    std::vector<uint8_t> Take(size_t n)
    {
        if (n > Left()) n = Left();
        std::vector<uint8_t> out(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at + n));
        at += n;
        return out;
    }
};

// Runs the link's tick until done() holds; false after about 5 s.
inline bool PumpUntil(const std::function<bool()>& done) { return ::PumpUntil(Debug_NetworkTick, done); }

struct Client {
    int fd = -1;
    bool pump = true;  // tick the link while waiting (false: another thread does)

    // ipv6: to ::1 instead of 127.0.0.1.
    explicit Client(int32_t port, bool pumpLink = true, bool ipv6 = false) : pump(pumpLink)
    {
        fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM, 0);
        const int one = 1;
        setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (ipv6) {
            sockaddr_in6 a{};
            a.sin6_family = AF_INET6;
            a.sin6_port = htons(static_cast<uint16_t>(port));
            a.sin6_addr = in6addr_loopback;
            EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
            return;
        }
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    }
    ~Client() { Close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void Close()
    {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    // A close that resets the connection (no orderly shut-down).
    void Reset()
    {
        const linger l{1, 0};
        setsockopt(fd, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        Close();
    }
    void Send(const std::vector<uint8_t>& bytes)
    {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t r = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (r <= 0) return;  // the link may already have closed us
            sent += static_cast<size_t>(r);
            if (pump) Debug_NetworkTick();
        }
    }
    // Exactly n bytes, fewer when the peer closes or after about 5 s.
    std::vector<uint8_t> Read(size_t n) { return ReadExactly(fd, n, pump ? Debug_NetworkTick : nullptr); }
    // True when the link closed the connection (within about 5 s).
    bool Closed()
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline) {
            if (pump) Debug_NetworkTick();
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 2) != 1) continue;
            uint8_t chunk[4096];
            const ssize_t r = recv(fd, chunk, sizeof chunk, 0);
            if (r <= 0) return true;
        }
        return false;
    }
    bool Login()
    {
        const std::vector<uint8_t> greeting = Read(kNetGreetingSize);
        if (greeting.size() != static_cast<size_t>(kNetGreetingSize)) return false;
        std::vector<uint8_t> reply;
        Put32(reply, kClientSignature1);
        Put32(reply, kClientSignature2);
        Put32(reply, 16);
        Put32(reply, 0);
        Send(reply);
        const std::vector<uint8_t> answer = Read(12);
        if (answer.size() != 12) return false;
        if (pump) PumpUntil([] { return Debug_IsConnected(); });
        return Debug_IsConnected() || !pump;
    }
    // One reply packet (magic, length, rest), the bytes after the magic and
    // length words: command word first.
    std::vector<uint8_t> Reply()
    {
        const std::vector<uint8_t> head = Read(8);
        if (head.size() != 8) return {};
        Cursor c{head};
        EXPECT_EQ(c.U32(), kDebugMagic);
        const uint32_t length = c.U32();
        if (length < 8 || length > (64u << 20)) return {};
        return Read(length - 8);
    }
    std::vector<uint8_t> Ask(uint32_t command, const std::vector<uint8_t>& payload = {})
    {
        Send(Request(command, payload));
        return Reply();
    }
};

// Starts the link on a free loopback port with version-2 data and logs a
// client in; paused: the client then pauses the game (handles handed out
// stay valid between requests while it is paused).
inline std::unique_ptr<Client> StartLinkWithClient(bool paused)
{
    Network_Init();
    Debug_LinkReset();
    Debug_LinkWireHooks();
    g_GameHeader.version2 = true;
    if (!Debug_LinkStart(0, nullptr, 0)) {
        ADD_FAILURE() << "the link did not start";
        return nullptr;
    }
    auto client = std::make_unique<Client>(Debug_LinkPort());
    EXPECT_TRUE(client->Login());
    if (paused) {
        client->Send(Request(3));
        EXPECT_TRUE(PumpUntil([] { return Debug_IsPaused(); }));
    }
    return client;
}

inline std::vector<uint8_t> PollPayload(uint32_t echo, int32_t flags = 0)
{
    std::vector<uint8_t> p;
    Put32(p, echo);
    Put32(p, static_cast<uint32_t>(flags));
    return p;
}

// A parsed status poll body (version-2 data).
struct Status {
    uint32_t paused = 0, echo = 0;
    std::vector<float> samples;
    int32_t fps = 0;
    uint32_t heap = 0;
    uint64_t pools = 0;
    std::vector<std::pair<uint16_t, std::string>> messages;
    std::string console;
    uint32_t profilerWord = 0;
};

inline Status ParseStatus(Cursor& c)
{
    Status s;
    s.paused = c.U32();
    s.echo = c.U32();
    const uint32_t n = c.U32();
    for (uint32_t i = 0; i < n && c.Left() >= 4; ++i) s.samples.push_back(c.F32());
    s.fps = c.S32();
    s.heap = c.U32();
    s.pools = c.U64();
    const uint16_t m = c.U16();
    for (uint16_t i = 0; i < m && c.Left() > 0; ++i) {
        const uint16_t type = c.U16();
        s.messages.emplace_back(type, c.Str());
    }
    s.console = c.Str();
    s.profilerWord = c.U32();
    return s;
}

}  // namespace link_test
