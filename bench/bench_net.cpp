// Loopback throughput of 1 KiB framed packets turned into data events: the
// network step reads and cuts the stream, each packet becomes an event map
// with its buffer posted to the asynchronous queue, and the queue's step
// delivers every event as the game's frame does (async_load set, the Other
// event raised, map and buffer freed after it). Beside it, plain send / recv
// of the same bytes on the same socket pair in the same run. Framing must
// keep at least half the raw rate.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "library/Async_Queue.h"
#include "net/Net_Socket.h"
#include "net/Net_Table.h"
#include "objects/Event_Steps.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

namespace {

constexpr int kPacketBytes = 1024;
constexpr int kBatch = 128;

int64_t s_events = 0;

// Stands in for the instances' asynchronous Network event: counts what the
// queue delivers.
void BenchNet_Count(CRoom*, int32_t, int32_t sub)
{
    if (sub == kNetworkEventKind) ++s_events;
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
        g_pSequenceDispatchObjectEvent = BenchNet_Count;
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

// Wall time of the stages of a loop, reported per packet beside the rate:
// what the framed path spends beyond the raw one shows stage by stage.
struct BenchNetStages {
    using Clock = std::chrono::steady_clock;
    double ns[3] = {};
    Clock::time_point last = Clock::now();
    void Start() { last = Clock::now(); }
    void End(int stage)
    {
        const Clock::time_point now = Clock::now();
        ns[stage] += std::chrono::duration<double, std::nano>(now - last).count();
        last = now;
    }
    void Report(benchmark::State& st, std::initializer_list<const char*> names) const
    {
        const double packets = static_cast<double>(st.iterations()) * kBatch;
        int stage = 0;
        for (const char* name : names) st.counters[name] = ns[stage++] / packets;
        st.SetBytesProcessed(static_cast<int64_t>(st.iterations()) * kBatch * kPacketBytes);
    }
};

// The peer sends a batch of framed packets; the network step reads, cuts and
// posts them; the queue's step delivers them as the frame does.
void BM_Net_FramedPacketsToEvents(benchmark::State& st)
{
    Pair& pair = SharedPair();
    const std::vector<uint8_t> stream = Stream(true);
    BenchNetStages stages;
    for (auto _ : st) {
        const int64_t target = s_events + kBatch;
        size_t at = 0;
        while (s_events < target) {
            stages.Start();
            SendAll(pair.peer, stream, at);
            stages.End(0);
            Network_Update();
            stages.End(1);
            Http_ProcessResponses();
            stages.End(2);
        }
    }
    stages.Report(st, {"send_ns", "update_ns", "deliver_ns"});
}
BENCHMARK(BM_Net_FramedPacketsToEvents);

void BM_Net_RawSendRecv(benchmark::State& st)
{
    Pair& pair = SharedPair();
    const std::vector<uint8_t> stream = Stream(false);
    std::vector<uint8_t> in(65536);
    BenchNetStages stages;
    for (auto _ : st) {
        size_t at = 0, got = 0;
        while (got < stream.size()) {
            stages.Start();
            SendAll(pair.peer, stream, at);
            stages.End(0);
            const ssize_t r = recv(pair.Ours()->m_handle, in.data(), in.size(), MSG_DONTWAIT);
            stages.End(1);
            if (r > 0) got += static_cast<size_t>(r);
        }
        benchmark::DoNotOptimize(in.data());
    }
    stages.Report(st, {"send_ns", "recv_ns"});
}
BENCHMARK(BM_Net_RawSendRecv);

}  // namespace
