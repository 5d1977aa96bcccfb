// Loopback throughput of 1 KiB framed packets turned into data events by the
// network step, beside plain send / recv of the same bytes on the same
// socket pair in the same run. Framing must keep at least half the raw rate.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "net/Net_Socket.h"
#include "net/Net_Table.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

namespace {

constexpr int kPacketBytes = 1024;
constexpr int kBatch = 128;

int64_t s_events = 0;

void BenchNet_Count(int32_t map, int32_t buffer)
{
    ++s_events;
    DsMap_DestroyIndex(map);
    if (buffer >= 0) Buffer_Free(buffer);
}

struct BenchNetQuiet : tagIConsole {
    void Output(const char*, ...) override {}
};

// A script socket (table entry) connected to a plain peer on loopback.
struct Pair {
    int32_t index = -1;
    int peer = -1;
    Pair()
    {
        static BenchNetQuiet quiet;
        g_pErrorConsole = &quiet;
        g_pNetworkPostEvent = BenchNet_Count;
        // The runner starts the memory manager's pools before anything else;
        // without them every small allocation would take the heap path.
        MemoryManager::Init();
        Network_Init();
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(listener, 1);
        socklen_t length = sizeof a;
        getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
        index = Network_NewSocket(SOCKET_TCP);
        Ours()->Connect("127.0.0.1", ntohs(a.sin_port));
        peer = accept(listener, nullptr, nullptr);
        close(listener);
    }
    zbSocket* Ours() const { return g_SocketTable[index].socket; }
};

Pair& SharedPair()
{
    static Pair pair;
    return pair;
}

std::vector<uint8_t> Stream(bool framed)
{
    std::vector<uint8_t> out;
    for (int p = 0; p < kBatch; ++p) {
        if (framed) {
            const uint32_t words[3] = {kNetPacketMagic, 12, kPacketBytes};
            for (uint32_t w : words)
                for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(w >> (8 * i)));
        }
        for (int i = 0; i < kPacketBytes; ++i) out.push_back(static_cast<uint8_t>(p + i));
    }
    return out;
}

void SendAll(int fd, const std::vector<uint8_t>& bytes, size_t& at)
{
    while (at < bytes.size()) {
        const ssize_t r = send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r <= 0) return;
        at += static_cast<size_t>(r);
    }
}

void BM_Net_FramedPacketsToEvents(benchmark::State& st)
{
    Pair& pair = SharedPair();
    const std::vector<uint8_t> stream = Stream(true);
    for (auto _ : st) {
        const int64_t target = s_events + kBatch;
        size_t at = 0;
        while (s_events < target) {
            SendAll(pair.peer, stream, at);
            Network_Update();
        }
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * kBatch * kPacketBytes);
}
BENCHMARK(BM_Net_FramedPacketsToEvents);

void BM_Net_RawSendRecv(benchmark::State& st)
{
    Pair& pair = SharedPair();
    const std::vector<uint8_t> stream = Stream(false);
    std::vector<uint8_t> in(65536);
    for (auto _ : st) {
        size_t at = 0, got = 0;
        while (got < stream.size()) {
            SendAll(pair.peer, stream, at);
            const ssize_t r = recv(pair.Ours()->m_handle, in.data(), in.size(), MSG_DONTWAIT);
            if (r > 0) got += static_cast<size_t>(r);
        }
        benchmark::DoNotOptimize(in.data());
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * kBatch * kPacketBytes);
}
BENCHMARK(BM_Net_RawSendRecv);

}  // namespace
