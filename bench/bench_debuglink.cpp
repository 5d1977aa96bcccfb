// The debugger link on loopback: a status poll asked and answered beside a
// raw echo of the same bytes over a plain socket pair, and the per-frame
// tick with an idle debugger connected beside the tick without a server
// (the tick must add under 0.1 ms to a frame); and the interpreter running a
// counting loop with a debugger connected (dispatch by slot and the step
// check before every instruction) beside the same loop without one, and the
// slot dispatch alone.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "VMAsm.h"
#include "core/Code_Entry.h"
#include "core/Code_Variable.h"
#include "core/RValue.h"
#include "core/VM_Exec.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "net/Net_Socket.h"
#include "platform/Console.h"

namespace {

struct BenchLinkQuiet : tagIConsole {
    void Output(const char*, ...) override {}
};

void BenchLink_Put(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

std::vector<uint8_t> BenchLink_Poll()
{
    std::vector<uint8_t> p;
    BenchLink_Put(p, kDebugMagic);
    BenchLink_Put(p, 44);
    BenchLink_Put(p, 24);
    BenchLink_Put(p, 1);
    BenchLink_Put(p, 7);
    BenchLink_Put(p, 0);
    return p;
}

// Reads n bytes, ticking the link while waiting when asked.
bool BenchLink_Read(int fd, uint8_t* out, size_t n, bool tick)
{
    size_t got = 0;
    for (int spins = 0; got < n && spins < 1000000; ++spins) {
        if (tick) Debug_NetworkTick();
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, tick ? 0 : 1) != 1) continue;
        const ssize_t r = recv(fd, out + got, n - got, 0);
        if (r <= 0) return false;
        got += static_cast<size_t>(r);
    }
    return got == n;
}

int BenchLink_Connect(int32_t port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    return fd;
}

// A logged-in debugger client of a fresh link.
int BenchLink_Client()
{
    static BenchLinkQuiet quiet;
    g_pErrorConsole = &quiet;
    g_pDebugConsole = &quiet;
    g_pReleaseConsole = &quiet;
    g_GameHeader.version2 = true;
    Network_Init();
    Debug_LinkReset();
    Debug_LinkWireHooks();
    Debug_LinkStart(0, nullptr, 0);
    const int fd = BenchLink_Connect(Debug_LinkPort());
    uint8_t greeting[kNetGreetingSize];
    BenchLink_Read(fd, greeting, sizeof greeting, true);
    std::vector<uint8_t> login;
    BenchLink_Put(login, kClientSignature1);
    BenchLink_Put(login, kClientSignature2);
    BenchLink_Put(login, 16);
    BenchLink_Put(login, 0);
    send(fd, login.data(), login.size(), MSG_NOSIGNAL);
    uint8_t answer[12];
    BenchLink_Read(fd, answer, sizeof answer, true);
    while (!Debug_IsConnected()) Debug_NetworkTick();
    return fd;
}

void BM_StatusPollOnLoopback(benchmark::State& state)
{
    const int fd = BenchLink_Client();
    const std::vector<uint8_t> poll = BenchLink_Poll();
    std::vector<uint8_t> reply(1 << 16);
    int64_t bytes = 0;
    for (auto _ : state) {
        send(fd, poll.data(), poll.size(), MSG_NOSIGNAL);
        uint8_t head[8];
        if (!BenchLink_Read(fd, head, 8, true)) state.SkipWithError("no reply");
        uint32_t length;
        memcpy(&length, head + 4, 4);
        if (length < 8 || length - 8 > reply.size()) state.SkipWithError("bad reply");
        BenchLink_Read(fd, reply.data(), length - 8, true);
        bytes = length;
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
    close(fd);
    Debug_LinkReset();
}
BENCHMARK(BM_StatusPollOnLoopback);

// The same request and reply sizes echoed by a plain peer: a socket pair on
// loopback with the echo done in the same thread.
void BM_RawEchoOnLoopback(benchmark::State& state)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listener, 1);
    socklen_t length = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &length);
    const int client = BenchLink_Connect(ntohs(a.sin_port));
    const int server = accept(listener, nullptr, nullptr);
    const int one = 1;
    setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    close(listener);
    const std::vector<uint8_t> poll = BenchLink_Poll();
    // The size of the link's reply to the same poll (no samples, messages
    // or console text): 59 bytes.
    const std::vector<uint8_t> answer(59, 0x5A);
    std::vector<uint8_t> in(poll.size()), back(answer.size());
    for (auto _ : state) {
        send(client, poll.data(), poll.size(), MSG_NOSIGNAL);
        BenchLink_Read(server, in.data(), in.size(), false);
        send(server, answer.data(), answer.size(), MSG_NOSIGNAL);
        BenchLink_Read(client, back.data(), back.size(), false);
    }
    close(client);
    close(server);
}
BENCHMARK(BM_RawEchoOnLoopback);

void BM_TickWithIdleDebugger(benchmark::State& state)
{
    const int fd = BenchLink_Client();
    for (auto _ : state) Debug_NetworkTick();
    close(fd);
    Debug_LinkReset();
}
BENCHMARK(BM_TickWithIdleDebugger);

void BM_TickWithoutServer(benchmark::State& state)
{
    Debug_LinkReset();
    for (auto _ : state) Debug_NetworkTick();
}
BENCHMARK(BM_TickWithoutServer);

// for (i = 0; i < n; i++) {}: the loop's nine instructions per turn.
struct BenchLinkLoop {
    std::vector<uint8_t> bytes;
    std::unique_ptr<VMBuffer> buffer;
    std::unique_ptr<CCode> code;
    explicit BenchLinkLoop(int32_t n)
    {
        using namespace VMAsmTypes;
        constexpr int32_t kLocal = 100000;
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        VMAsm a;
        a.PushD(0).PopVar(-7, kLocal, D);
        a.Label(1).PushVar(-7, kLocal).PushI(n).Set(1, V, I).Branch(0xB8, 2);
        a.PushVar(-7, kLocal).PushImm(1).Bin(0x0C, V, I).PopVar(-7, kLocal, V).Branch(0xB6, 1);
        a.Label(2).PushVar(-7, kLocal).Ret();
        bytes = a.Bytes();
        buffer = std::make_unique<VMBuffer>(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        buffer->m_localCount = 1;
        code = std::make_unique<CCode>(0x3FFFFFF0, 0);
        code->m_name = "count";
        code->m_vmBuffer = buffer.get();
    }
    double Run()
    {
        RValue r;
        RValue_InitUndefined(&r);
        VM_ExecuteCode(code.get(), nullptr, nullptr, &r, 0, nullptr);
        const double v = RValue_AsReal(&r);
        RValue_Release(&r);
        return v;
    }
};

constexpr int32_t kBenchLinkTurns = 2000000;

void BenchLink_RunLoop(benchmark::State& state)
{
    BenchLinkLoop loop(kBenchLinkTurns);
    double r = 0;
    for (auto _ : state) r = loop.Run();
    if (r != kBenchLinkTurns) state.SkipWithError("the count is wrong");
    state.counters["s_per_turn"] =
        benchmark::Counter(static_cast<double>(kBenchLinkTurns) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_InterpreterWithoutDebugger(benchmark::State& state)
{
    Debug_LinkReset();
    BenchLink_RunLoop(state);
}
BENCHMARK(BM_InterpreterWithoutDebugger)->Unit(benchmark::kMillisecond);

// The same loop while a logged-in debugger sits idle (not stepping, no
// breakpoint): what the per-instruction hook costs.
void BM_InterpreterWithDebugger(benchmark::State& state)
{
    const int fd = BenchLink_Client();
    BenchLink_RunLoop(state);
    close(fd);
    Debug_LinkReset();
}
BENCHMARK(BM_InterpreterWithDebugger)->Unit(benchmark::kMillisecond);

// The dispatch by slot a connected debugger switches to, without the hook:
// how much of the difference above is the loop and how much the hook.
void BM_InterpreterCheckingLoopWithoutHook(benchmark::State& state)
{
    Debug_LinkReset();
    g_VMCheckingLoop = true;
    BenchLink_RunLoop(state);
    g_VMCheckingLoop = false;
}
BENCHMARK(BM_InterpreterCheckingLoopWithoutHook)->Unit(benchmark::kMillisecond);

}  // namespace
