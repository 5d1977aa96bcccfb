// Fuzz target: the bytes as a debugger's watch. The input is the code of one
// watch (with a string table of two texts), sent as command 10 to the link's
// packet reader for a client on one end of a socket pair; the reply is read
// from the other end and must be one well-formed answer: the watch's id and
// a value, "Unable to evaluate" for code the verifier refuses or that fails.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzInterpreter.h"
#include "VMAsm.h"
#include "core/Exception.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_LinkState.h"
#include "debug/Debug_LinkTypes.h"
#include "net/Net_Socket.h"

namespace {

void FuzzWatch_Put32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void FuzzWatch_PutString(std::vector<uint8_t>& out, const std::string& s)
{
    FuzzWatch_Put32(out, static_cast<uint32_t>(s.size()));
    out.insert(out.end(), s.begin(), s.end());
}

uint32_t FuzzWatch_Get32(const std::vector<uint8_t>& in, size_t at)
{
    if (at + 4 > in.size()) abort();  // a reply cut short
    uint32_t v;
    memcpy(&v, &in[at], 4);
    return v;
}

struct FuzzWatchWorld {
    FuzzInterpreterQuiet quiet;
    FuzzWatchWorld() { FuzzInterpreter_Start(&quiet); }
};

std::vector<uint8_t> FuzzWatch_Seed(int which)
{
    using namespace VMAsmTypes;
    VMAsm a;
    switch (which) {
    case 0: a.PushImm(2).PushImm(3).Bin(0x0C, I, I).Conv(I, V).Ret(); break;
    case 1: a.Op(0xC0, 7).Raw(0).Conv(S, V).Ret(); break;  // the watch's own text
    case 2: a.Label(1).Branch(0xB6, 1); break;             // runs out of its budget
    case 3: a.Raw(0xFFFF0000u); break;                     // a bare break word
    case 4: a.Raw(0x12060000u); break;                     // not.s of an empty stack
    case 5: a.Op(0xC0, 7).Raw(1).Break(-99).Ret(); break;  // a string, then an unknown break
    default: a.PushD(4).Conv(D, V).PushVar(-7, 100000).Bin(0x0C, V, V).Ret(); break;  // an unset local
    }
    return a.Bytes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzWatchWorld world;
    (void)world;
    if (size > 65536 || FuzzInterpreter_NamesRootContainer(data, size)) return 0;
    std::vector<uint8_t> payload;
    FuzzWatch_Put32(payload, 1);   // one watch
    FuzzWatch_Put32(payload, 77);  // its id
    FuzzWatch_PutString(payload, "watch");
    FuzzWatch_Put32(payload, static_cast<uint32_t>(size));
    payload.insert(payload.end(), data, data + size);
    FuzzWatch_Put32(payload, 0);  // variables
    FuzzWatch_Put32(payload, 0);  // functions
    FuzzWatch_Put32(payload, 2);  // the string table
    FuzzWatch_PutString(payload, "ab");
    FuzzWatch_PutString(payload, "12");
    FuzzWatch_Put32(payload, 0);  // string pushes
    std::vector<uint8_t> request;
    FuzzWatch_Put32(request, kDebugMagic);
    FuzzWatch_Put32(request, kDebugRequestHeader);
    FuzzWatch_Put32(request, static_cast<uint32_t>(16 + payload.size()));
    FuzzWatch_Put32(request, 10);
    request.insert(request.end(), payload.begin(), payload.end());

    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) return 0;
    fcntl(fds[1], F_SETFL, O_NONBLOCK);
    std::vector<uint8_t> reply;
    {
        zbSocket client(fds[0], SOCKET_TCP, false);
        Debug_ProcessPacket(&client, request.data(), static_cast<int32_t>(request.size()));
        if (client.m_broken) abort();  // a well-formed request is answered, not dropped
        uint8_t chunk[4096];
        for (;;) {
            const ssize_t n = recv(fds[1], chunk, sizeof(chunk), 0);
            if (n <= 0) break;
            reply.insert(reply.end(), chunk, chunk + n);
        }
    }
    close(fds[1]);
    g_DebugLink.outbox.clear();
    // magic, length, command 10, one watch: its id, then its value.
    if (FuzzWatch_Get32(reply, 0) != kDebugMagic || FuzzWatch_Get32(reply, 4) != reply.size() ||
        FuzzWatch_Get32(reply, 8) != 10 || FuzzWatch_Get32(reply, 12) != 1 || FuzzWatch_Get32(reply, 16) != 77)
        abort();
    FuzzWatch_Get32(reply, 20);  // the value's kind
    Exception_Reset();
    GC_Collect();
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    std::vector<std::vector<uint8_t>> seeds;
    for (int i = 0; i < 7; i++) seeds.push_back(FuzzWatch_Seed(i));
    return seeds;
}
