// The debugger's requests: every packet checked before use, then carried out
// in place (pause, resume, restart, quit) or answered with a reply packet
// (the status poll, batches, buffer pages and the data requests).
#include <cstring>

#include "core/IBuffer.h"
#include "core/VM_Break.h"
#include "core/VM_Trunc.h"
#include "data/DebugSideFile.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_LinkState.h"
#include "debug/Debug_LinkCode.h"
#include "debug/Debug_LinkWire.h"
#include "library/Buffer_Manager.h"
#include "net/Net_Socket.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/Mutex.h"
#include "platform/Profiler.h"

namespace {

constexpr int32_t kBufferPage = 1024;
// The bytes of a request up to and with its length word.
constexpr int32_t kDebugLengthEnd = 12;

}  // namespace

void Debug_GetHeapUsage(uint64_t* used, uint64_t* pooled)
{
    uint64_t inUse = 0, spare = 0, peak = 0;
    MemoryManager::GetHeapUsage(&inUse, &spare, &peak);
    // What the link itself holds is not the game's.
    uint64_t own = static_cast<uint64_t>(kDebugConsoleSize) + g_DebugLink.outbox.capacity();
    if (g_DebugLink.server) own += g_DebugLink.server->m_receive.size();
    *used = inUse > own ? inUse - own : 0;
    *pooled = spare;
}

bool Debug_ReplyHasRoom(DebugReader& in, const DebugWriter& out)
{
    if (out.bytes.size() <= g_DebugLink.replyMax) return in.Ok();
    in.Fail(DEBUG_DROP_REPLY_SIZE);
    return false;
}

void Debug_WriteHeapWords(DebugWriter& out)
{
    uint64_t used = 0, pooled = 0;
    Debug_GetHeapUsage(&used, &pooled);
    out.U32(used > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(used));
    out.U64(pooled);
}

namespace {

void WriteStatus(DebugReader& in, DebugWriter& out)
{
    const uint32_t echo = in.U32();
    const int32_t flags = in.S32();
    if (!in.Ok()) return;
    out.U32(g_DebugLink.paused ? 1 : 0);
    out.U32(echo);
    if (g_GameHeader.version2) {
        out.U32(static_cast<uint32_t>(g_DebugLink.samples.size()));
        for (float f : g_DebugLink.samples) out.F32(f);
        out.S32(g_DebugLinkHooks.fps ? g_DebugLinkHooks.fps() : 0);
        g_DebugLink.samples.clear();
    } else {
        // Held at the integers' ends: a frame that took no measurable time
        // has an infinite rate.
        const int32_t average =
            g_DebugLink.sampleCount > 0 ? VM_TruncHeld32(g_DebugLink.sampleTotal / g_DebugLink.sampleCount) : 0;
        out.S32(average);
        g_DebugLink.sampleTotal = 0;
        g_DebugLink.sampleCount = 0;
    }
    Debug_WriteHeapWords(out);
    if (g_GameHeader.version2) {
        std::vector<DebugQueuedMessage>& queue = g_DebugLink.messages;
        out.U16(static_cast<uint16_t>(queue.size()));
        for (const DebugQueuedMessage& m : queue) {
            out.U16(m.type);
            out.U32(static_cast<uint32_t>(m.text.size() + 1));
            out.Raw(m.text.c_str(), m.text.size() + 1);
        }
        queue.clear();
        g_DebugLink.overflow = false;
    }
    out.String(Debug_TakeConsoleText().c_str());
    const bool profiler = (flags & 1) != 0;
    if (profiler != g_DebugLink.profilerOn) {
        g_DebugLink.profilerOn = profiler;
        Profiler::SetEnabled(profiler);
    }
    const bool pacing = (flags & 2) == 0;
    if (pacing != g_DebugLink.framePacing) {
        g_DebugLink.framePacing = pacing;
        if (g_DebugLinkHooks.setFramePacing) g_DebugLinkHooks.setFramePacing(pacing);
    }
    Profiler::WriteToDebugger(out.bytes);
}

void WriteBufferPages(DebugReader& in, DebugWriter& out)
{
    const int32_t n = in.S32();
    if (!in.Count(n, 8)) return;
    // A native library's thread may copy into a buffer (growing it moves its
    // bytes) whenever the frame does not hold the buffers' lock, as between
    // frames where the link's tick runs. The keep-alive thread takes none:
    // the main thread it serves for may hold it in the frame its dialog
    // holds up, and would wait for this thread.
    MutexGuard libraries(Debug_OnModalThread() ? nullptr : Buffer_FrameMutex());
    out.U32(static_cast<uint32_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0 && !Debug_ReplyHasRoom(in, out)) return;
        const int32_t index = in.S32();
        const uint32_t page = in.U32();
        out.S32(index);
        IBuffer* b = Buffer_Get(index);
        if (b == nullptr) {
            out.U32(0xFFFFFFFFu);
            continue;
        }
        const int64_t size = b->Size();
        int64_t start = static_cast<int64_t>(page) * kBufferPage;
        if (start >= size) start = size > 0 ? (size - 1) / kBufferPage * kBufferPage : 0;
        int64_t count = size - start;
        if (count > kBufferPage) count = kBufferPage;
        if (count < 0) count = 0;
        out.U32(static_cast<uint32_t>(size));
        out.U32(b->m_type);
        out.U32(static_cast<uint32_t>(b->m_alignment));
        out.U32(static_cast<uint32_t>(b->m_position));
        out.U32(static_cast<uint32_t>(start));
        out.U32(static_cast<uint32_t>(count));
        if (count > 0) out.Raw(b->Data() + start, static_cast<size_t>(count));
    }
}

void SendReply(zbSocket* client, DebugWriter& out)
{
    out.PatchU32(4, static_cast<uint32_t>(out.bytes.size()));
    Debug_SendBytes(client, out.bytes.data(), out.bytes.size());
}

void ReplyToRequest(zbSocket* client, int32_t command, DebugReader& in)
{
    DebugWriter out;
    out.U32(kDebugMagic);
    out.U32(0);
    out.U32(static_cast<uint32_t>(command));
    if (command == 19) {
        const int32_t n = in.S32();
        if (!in.Count(n, 4)) return;
        out.U32(static_cast<uint32_t>(n));
        for (int32_t i = 0; i < n && in.Ok(); ++i) {
            if (i > 0 && !Debug_ReplyHasRoom(in, out)) break;
            const int32_t sub = in.S32();
            out.U32(static_cast<uint32_t>(sub));
            Debug_ReadCommand(sub, in, out);
        }
    } else {
        Debug_ReadCommand(command, in, out);
    }
    if (!in.Ok()) return;
    SendReply(client, out);
}

void Restart()
{
    g_DebugLink.breakpointsHeld = true;
    VM_ClearBreakpoints();
    if (g_DebugLinkHooks.restartGame) g_DebugLinkHooks.restartGame();
    if (g_DebugLink.paused) Debug_SetPaused(false);
}

void SendSideFile(zbSocket* client);

}  // namespace

bool Debug_ReadCommand(int32_t command, DebugReader& in, DebugWriter& out)
{
    switch (command) {
        case 1: WriteStatus(in, out); return true;
        case 15: out.S32(g_DebugLink.selectedInstance); return true;
        case 16: WriteBufferPages(in, out); return true;
        default: break;
    }
    if (Debug_WriteDataCommand(command, in, out)) return true;
    DebugConsole_Output("Debug_ReadCommand: unknown command %d\n", command);
    return false;
}

void Debug_ProcessPacket(zbSocket* client, const uint8_t* data, int32_t size)
{
    auto refuse = [&](int32_t reason) {
        ++g_DebugLink.drops[reason];
        ErrorConsole_Output("Debugger: connection closed (%s)\n", Debug_DropName(reason));
        client->m_broken = true;
    };
    if (client == nullptr || client->m_broken) return;
    // The length word is judged first: the framing hands over only the
    // header of a packet whose length no packet can have.
    if (size < kDebugLengthEnd) return refuse(DEBUG_DROP_SHORT);
    DebugReader head{data, data + size};
    const uint32_t magic = head.U32();
    const uint32_t headerSize = head.U32();
    const uint32_t total = head.U32();
    if (magic != kDebugMagic || headerSize != kDebugRequestHeader) return refuse(DEBUG_DROP_GARBAGE);
    if (total > static_cast<uint32_t>(kDebugRequestMax)) return refuse(DEBUG_DROP_OVERSIZE);
    if (total < static_cast<uint32_t>(kDebugRequestMin) || size < kDebugRequestMin) return refuse(DEBUG_DROP_SHORT);
    if (total != static_cast<uint32_t>(size)) return refuse(DEBUG_DROP_LENGTH);
    const int32_t command = head.S32();
    DebugReader in{data + kDebugRequestMin, data + size};
    Debug_BeginRequestEvaluations();
    switch (command) {
        case 2: {
            DebugWriter out;
            out.U32(kDebugMagic);
            out.U32(0);
            out.U32(2);
            Debug_WriteGameDescription(out);
            SendReply(client, out);
            break;
        }
        case 3: Debug_SetPaused(true); break;
        case 4: Debug_SetPaused(false); break;
        case 6: {
            const uint32_t mode = in.U32();
            if (in.Ok()) Debug_StartStep(mode);
            break;
        }
        case 9: Debug_SetBreakpoints(in); break;
        case 14: Restart(); break;
        case 15: ReplyToRequest(client, 15, in); break;
        case 20:
            g_DebugLink.quitRequested = true;
            DebugConsole_Output("Got Debugger quit command\n");
            break;
        case 21: SendSideFile(client); break;
        case 1:
        case 7:
        case 8:
        case 10:
        case 11:
        case 12:
        case 13:
        case 16:
        case 17:
        case 18:
        case 19: ReplyToRequest(client, command, in); break;
        default: DebugConsole_Output("ProcessDebugPacket called with unknown command %d\n", command); break;
    }
    if (!in.Ok()) refuse(in.failure);
}

namespace {

void SendSideFile(zbSocket* client)
{
    DebugWriter out;
    out.U32(kDebugMagic);
    out.U32(0);
    if (g_DebugSideFile.bytes.empty()) out.U32(0);
    else out.Raw(g_DebugSideFile.bytes.data(), g_DebugSideFile.bytes.size());
    SendReply(client, out);
    DebugConsole_Output("Debug_SendZBDebug: packet size %d\n", static_cast<int32_t>(out.bytes.size()));
}

}  // namespace
