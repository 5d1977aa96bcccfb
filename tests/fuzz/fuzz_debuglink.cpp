// Fuzz target: the debugger link's packets. The input is what a debugger
// sends on its connection, fed in two reads (cut where the second byte says)
// through the framing of a debugger connection and the server's packet
// handler into the link, as the debug server's pass feeds them. The first
// byte's bits choose whether the login reply comes first (else the
// connection starts logged in), version-2 data and a game paused before the
// first packet. A few data structures and a buffer give the data requests
// something to page through.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Exception.h"
#include "core/GC.h"
#include "core/IBuffer.h"
#include "core/RValue.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_LinkWire.h"
#include "library/Buffer_Manager.h"
#include "library/DsGrid.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "library/DsQueue.h"
#include "net/Net_Socket.h"
#include "net/Net_Table.h"
#include "platform/Console.h"

namespace {

struct FuzzLinkQuiet : tagIConsole {
    void Output(const char*, ...) override {}
};

void FuzzLink_Discard(int32_t map, int32_t buffer)
{
    DsMap_DestroyIndex(map);
    if (buffer >= 0) Buffer_Free(buffer);
}

// The structures the data requests of the seeds name (list, map, grid,
// stack, queue and priority 0, buffer 0 in a fresh process). The queue has
// given up its first entry, so that its head is past the storage's start.
void FuzzLink_MakeData()
{
    const int32_t list = DsList_CreateIndex();
    for (int64_t i = 0; i < 5; ++i) DsList_AddInt64(list, i * 7);
    const int32_t map = DsMap_CreateWithPairs(0);
    DsMap_AddReal(map, "speed", 2.5);
    DsMap_AddStringLocked(map, "name", "probe");
    CDS_Grid* grid = g_DsGridPool.Get(DsGrid_Create(3, 2));
    DsGrid_SetCellString(grid, 1, 1, "cell");
    auto* stack = new CDS_Stack();
    auto* queue = new CDS_Queue();
    auto* priority = new CDS_Priority();
    for (int32_t i = 0; i < 4; ++i) {
        RValue value, weight;
        RValue_InitReal(&value, i * 3);
        RValue_InitString(&weight, i % 2 ? "odd" : "even");
        stack->Push(&value);
        queue->Enqueue(&weight);
        priority->Add(&weight, &value);
        RValue_Release(&weight);
    }
    RValue first;
    RValue_InitUndefined(&first);
    queue->Dequeue(&first);
    RValue_Release(&first);
    g_DsStackPool.Insert(stack);
    g_DsQueuePool.Insert(queue);
    g_DsPriorityPool.Insert(priority);
    const int32_t buffer = Buffer_Create(3000, buffer_grow, 1);
    std::vector<uint8_t> bytes(3000);
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    Buffer_WriteBytesByIndex(buffer, bytes.data(), static_cast<int32_t>(bytes.size()));
}

void FuzzLink_Feed(zbServer& server, zbSocket& client, const std::vector<uint8_t>& read)
{
    const uint8_t* cursor = read.data();
    const uint8_t* end = cursor + read.size();
    const uint8_t* packet = nullptr;
    int32_t size = 0;
    for (int guard = 0; guard < 100000 && !client.m_broken && client.m_state != CONN_CLOSED &&
                        client.UnpackTXE(cursor, end, packet, size);
         ++guard)
        server.ProcessPacket(&client, packet, size, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzLinkQuiet quiet;
    g_pErrorConsole = &quiet;
    g_pReleaseConsole = &quiet;
    g_pDebugConsole = &quiet;
    g_pNetworkPostEvent = FuzzLink_Discard;
    static const bool ready = [] {
        Network_Init();
        FuzzLink_MakeData();
        return true;
    }();
    (void)ready;
    if (size < 2) return 0;
    const uint8_t flags = data[0];
    const size_t cut = 2 + (size > 2 ? data[1] % (size - 1) : 0);
    // Exact copies of the input, so that a read past either end is caught.
    const std::vector<uint8_t> a(data + 2, data + (cut < size ? cut : size));
    const std::vector<uint8_t> b(data + (cut < size ? cut : size), data + size);

    Debug_LinkReset();
    Debug_LinkWireHooks();
    g_GameHeader.version2 = (flags & 2) != 0;
    zbServer server(false);
    server.m_kind = SOCKET_TCP;
    zbSocket client(SOCKET_TCP);
    client.m_owner = &server;
    client.m_debugger = true;
    client.m_state = (flags & 1) != 0 ? CONN_LOGIN : CONN_CONNECTED;
    if (client.m_state == CONN_CONNECTED) g_NetDebuggerHooks.setConnected(true);
    if ((flags & 4) != 0) Debug_SetPaused(true);
    FuzzLink_Feed(server, client, a);
    FuzzLink_Feed(server, client, b);
    // The connection goes as the server's pass lets a debugger go.
    g_NetDebuggerHooks.resetBreakpoints();
    g_NetDebuggerHooks.setPaused(false);
    if (Debug_IsConnected()) g_NetDebuggerHooks.setConnected(false);
    Debug_LinkReset();
    Network_FlushEvents();
    // What the watches made (their scratch instance, the errors they raised)
    // goes as a game's frame would collect it.
    Exception_Reset();
    GC_Collect();
    return 0;
}

namespace {

// A request as a debugger writes it, through the link's own writer: magic,
// the header word, the total length, the command, the payload.
std::vector<uint8_t> FuzzLink_Request(int32_t command, const DebugWriter& payload = DebugWriter{})
{
    DebugWriter w;
    w.U32(kDebugMagic);
    w.U32(kDebugRequestHeader);
    w.U32(0);
    w.S32(command);
    w.Raw(payload.bytes.data(), payload.bytes.size());
    w.PatchU32(8, static_cast<uint32_t>(w.bytes.size()));
    return w.bytes;
}

}  // namespace

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    DebugWriter login;
    login.U32(kClientSignature1);
    login.U32(kClientSignature2);
    login.U32(16);
    login.U32(0);
    DebugWriter poll;
    poll.U32(7);
    poll.S32(1);
    DebugWriter batch;
    batch.S32(2);
    batch.S32(1);
    batch.Raw(poll.bytes.data(), poll.bytes.size());
    batch.S32(15);
    DebugWriter pages;
    pages.S32(2);
    pages.S32(0);
    pages.U32(0);
    pages.S32(0);
    pages.U32(2);
    DebugWriter ds;
    ds.U32(6);
    for (const int32_t kind : {0, 1, 2, 3, 4, 5}) {
        ds.U32(static_cast<uint32_t>(kind));
        ds.S32(0);
        ds.S32(kind == 5 ? 1 : -1);
    }
    DebugWriter set;
    set.U32(1);  // ds_map 0, key position 0, a string value
    set.S32(0);
    set.S32(0);
    set.S32(0);
    set.U32(1);
    set.String("fast");
    // A number into the queue's last entry and the stack's top.
    DebugWriter setQueue;
    setQueue.U32(3);
    setQueue.S32(0);
    setQueue.S32(2);
    setQueue.S32(0);
    setQueue.U32(0);
    setQueue.F64(9.5);
    DebugWriter setStack;
    setStack.U32(2);
    setStack.S32(0);
    setStack.S32(0);
    setStack.S32(0);
    setStack.U32(0);
    setStack.F64(-1);
    DebugWriter instances;
    instances.U32(1);
    instances.S32(100000);
    DebugWriter handles;
    handles.U32(1);
    handles.U64(1);
    DebugWriter arrays;
    arrays.U32(1);
    arrays.U64(1);
    arrays.S32(0);
    DebugWriter state;
    state.S32(8);
    DebugWriter step;
    step.U32(1);
    DebugWriter none;
    none.U32(0);

    const std::vector<std::vector<uint8_t>> requests = {
        FuzzLink_Request(1, poll),       FuzzLink_Request(19, batch),    FuzzLink_Request(16, pages),
        FuzzLink_Request(13, ds),        FuzzLink_Request(17, set),      FuzzLink_Request(17, setQueue),
        FuzzLink_Request(17, setStack), FuzzLink_Request(7, instances),
        FuzzLink_Request(8, handles),    FuzzLink_Request(12, arrays),   FuzzLink_Request(11, state),
        FuzzLink_Request(3),             FuzzLink_Request(6, step),      FuzzLink_Request(4),
        FuzzLink_Request(2),             FuzzLink_Request(15),           FuzzLink_Request(21),
        FuzzLink_Request(9, none),       FuzzLink_Request(10, none),     FuzzLink_Request(18, none),
        FuzzLink_Request(14),            FuzzLink_Request(20),
    };
    std::vector<std::vector<uint8_t>> seeds;
    // Each request alone on a connection already logged in (version-2 data,
    // running), cut in its middle.
    for (const std::vector<uint8_t>& r : requests) {
        std::vector<uint8_t> seed{2, static_cast<uint8_t>(r.size() / 2)};
        seed.insert(seed.end(), r.begin(), r.end());
        seeds.push_back(seed);
    }
    // The login reply, then every request in turn, paused, cut after the login.
    std::vector<uint8_t> session{1 | 2 | 4, 16};
    session.insert(session.end(), login.bytes.begin(), login.bytes.end());
    for (const std::vector<uint8_t>& r : requests) session.insert(session.end(), r.begin(), r.end());
    seeds.push_back(session);
    return seeds;
}
