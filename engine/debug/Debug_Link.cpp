// The debugger link: the debug server and its one connection, pause and
// wait, the per-frame tick with its ping and frame-rate samples, and the
// message queue and console buffer the status poll drains.
#include "debug/Debug_Link.h"

#include <netinet/in.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "core/Debug_Hooks.h"
#include "core/Error.h"
#include "core/VM_Break.h"
#include "data/Header.h"
#include "debug/Debug_LinkState.h"
#include "input/IO_Mapping.h"
#include "input/IO_State.h"
#include "net/Net_Socket.h"
#include "net/Net_Table.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"
#include "platform/Console.h"
#include "platform/List.h"
#include "platform/Profiler.h"
#include "platform/Timing.h"
#include "sys/SysText.h"

DebugLinkState g_DebugLink;
DebugLinkHooks g_DebugLinkHooks;

const char* Debug_DropName(int32_t reason)
{
    static const char* const kNames[DEBUG_DROP_REASON_COUNT] = {
        "short packet", "length mismatch", "oversize packet", "truncated field",
        "unknown handle", "not a debugger packet", "replies not read", "no login", "reply too large"};
    return reason >= 0 && reason < DEBUG_DROP_REASON_COUNT ? kNames[reason] : "?";
}

// ---- the server ----

namespace {

enum class LoopbackKind { None, V4, V6 };

// Binds the listening socket to the address (or a loopback address) and
// listens; quiet: a failure is not reported (the optional ::1 listener).
bool BindListener(zbSocket* listen, const char* address, LoopbackKind loopback, int32_t port, bool quiet)
{
    sockaddr_in6 where{};
    if (loopback == LoopbackKind::None) {
        if (!Network_ResolveAddress(address, &where)) {
            ErrorConsole_Output("Debugger: cannot resolve address %s\n", address);
            return false;
        }
    } else {
        where.sin6_family = AF_INET6;
        if (loopback == LoopbackKind::V4) {
            // The IPv4 loopback address on the dual-stack socket.
            where.sin6_addr.s6_addr[10] = 0xFF;
            where.sin6_addr.s6_addr[11] = 0xFF;
            where.sin6_addr.s6_addr[12] = 127;
            where.sin6_addr.s6_addr[15] = 1;
        } else {
            where.sin6_addr = in6addr_loopback;
            const int only = 1;
            setsockopt(listen->m_handle, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        }
    }
    where.sin6_port = htons(static_cast<uint16_t>(port));
    const int one = 1;
    setsockopt(listen->m_handle, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (bind(listen->m_handle, reinterpret_cast<sockaddr*>(&where), sizeof where) != 0) {
        if (!quiet) ErrorConsole_Output("Debugger: cannot bind port %d (errno %d)\n", port, errno);
        return false;
    }
    return listen->Listen(5) == 0;
}

// A debug server of one client on one listening socket; null when it cannot
// be bound.
zbServer* MakeServer(const char* address, LoopbackKind loopback, int32_t port, bool quiet)
{
    auto* server = new zbServer(false);
    server->m_kind = SOCKET_TCP;
    server->m_maxClients = 1;
    server->m_listen = new zbSocket(SOCKET_TCP);
    server->m_listen->m_debugger = true;
    server->m_listen->m_listener = true;
    if (server->m_listen->Create() != 0 || server->m_listen->m_handle < 0 ||
        !BindListener(server->m_listen, address, loopback, port, quiet)) {
        delete server;
        return nullptr;
    }
    server->m_clients.assign(kSocketTableSize, nullptr);  // the listening socket first
    server->m_clients[0] = server->m_listen;
    return server;
}

int32_t BoundPort(int handle)
{
    sockaddr_in6 bound{};
    socklen_t length = sizeof bound;
    if (getsockname(handle, reinterpret_cast<sockaddr*>(&bound), &length) != 0) return 0;
    return ntohs(bound.sin6_port);
}

}  // namespace

namespace {
zbSocket* FindClient();
}  // namespace

bool Debug_LinkStart(int32_t port, const char* address, int32_t pingPort)
{
    if (g_DebugLink.server != nullptr) return true;
    const bool named = address != nullptr && address[0] != 0;
    // A loopback address named reaches no peer off this machine: the game's
    // own listeners keep refusing such peers, and there is nothing to warn of.
    sockaddr_in6 resolved{};
    const bool remote = named && !(Network_ResolveAddress(address, &resolved) && Network_IsLoopback(resolved));
    zbServer* server = MakeServer(address, named ? LoopbackKind::None : LoopbackKind::V4, port, false);
    if (server == nullptr) return false;
    g_DebugLink.port = BoundPort(server->m_listen->m_handle);
    server->m_listen->m_port = g_DebugLink.port;
    if (!named) {
        // ::1 on the same port beside 127.0.0.1, when this machine has it.
        g_DebugLink.server6 = MakeServer(nullptr, LoopbackKind::V6, g_DebugLink.port, true);
        if (g_DebugLink.server6 != nullptr) g_DebugLink.server6->m_listen->m_port = g_DebugLink.port;
        else DebugConsole_Output("Debugger: no listener on ::1 (errno %d)\n", errno);
    }
    g_DebugLink.server = server;
    if (remote) {
        // Accepting peers off this machine is an opt-in of the person starting
        // the game; the accept-time check is the networking layer's switch,
        // taken back at the game's end (Debug_LinkReset).
        if (!g_NetSettings.allInterfaces) g_DebugLink.openedAllInterfaces = true;
        g_NetSettings.allInterfaces = true;
        ErrorConsole_Output(
            "WARNING: the debug server listens on %s port %d: anyone who can reach it can read and change the "
            "game's data; every listener of this run now answers peers off this machine\n",
            address, g_DebugLink.port);
    }
    ReleaseConsole_Output("Debugger: listening on %s port %d\n",
                        named ? address : g_DebugLink.server6 ? "127.0.0.1 and ::1" : "127.0.0.1", g_DebugLink.port);
    g_DebugLink.consoleForwarding = true;
    if (pingPort > 0) {
        g_DebugLink.pingEnabled = true;
        g_DebugLink.editorAddress = named ? address : "127.0.0.1";
        g_DebugLink.editorPort = pingPort;
        SocketLock lock;
        g_DebugLink.pingSocket = Network_NewSocket(SOCKET_UDP);
        if (g_DebugLink.pingSocket >= 0) g_DebugLink.pingTaken = g_SocketTable[g_DebugLink.pingSocket].taken;
    }
    return true;
}

void Debug_LinkStop()
{
    Debug_EndModal();
    if (g_DebugLink.server == nullptr) return;
    while (FindClient() != nullptr) Debug_LinkDropClient(-1);
    DebuggerDestroyIPSocket();
    for (zbServer** server : {&g_DebugLink.server, &g_DebugLink.server6}) {
        if (*server == nullptr) continue;
        (*server)->Close();
        delete *server;
        *server = nullptr;
    }
    g_DebugLink.port = 0;
    g_DebugLink.consoleForwarding = false;
}

bool Debug_LinkActive() { return g_DebugLink.server != nullptr; }
int32_t Debug_LinkPort() { return g_DebugLink.port; }
uint32_t Debug_LinkDrops(int32_t reason)
{
    return reason >= 0 && reason < DEBUG_DROP_REASON_COUNT ? g_DebugLink.drops[reason] : 0;
}

// ---- the connection ----

namespace {

zbSocket* FindClient()
{
    for (zbServer* server : {g_DebugLink.server, g_DebugLink.server6}) {
        if (server == nullptr) continue;
        for (zbSocket* s : server->m_clients)
            if (s != nullptr && s != server->m_listen) return s;
    }
    return nullptr;
}

void ForgetConnection()
{
    g_DebugLink.client = nullptr;
    g_DebugLink.outbox.clear();
    g_DebugLink.outboxSent = 0;
    g_DebugLink.outboxParts.clear();
    g_DebugLink.outboxRegular = 0;
    g_DebugLink.outboxOversize = 0;
    g_DebugLink.handles.clear();
    g_DebugLink.handleOf.clear();
    g_DebugLink.nextHandle = 1;
    // A new debugger has not been sent the variable names yet.
    g_DebugLink.descriptionNames = 0;
    g_DebugLink.clientGarbageSeen = 0;
}

// The bytes sent from the outbox's front leave the replies they were of.
void TakeFromParts(size_t sent)
{
    auto& parts = g_DebugLink.outboxParts;
    while (sent > 0 && !parts.empty()) {
        DebugLinkState::OutboxPart& part = parts.front();
        const size_t n = std::min(sent, part.bytes);
        part.bytes -= n;
        sent -= n;
        (part.oversize ? g_DebugLink.outboxOversize : g_DebugLink.outboxRegular) -= n;
        if (part.bytes == 0) parts.pop_front();
    }
}

void FlushOutbox()
{
    zbSocket* c = g_DebugLink.client;
    std::vector<uint8_t>& out = g_DebugLink.outbox;
    size_t& done = g_DebugLink.outboxSent;
    if (c == nullptr || out.empty() || c->m_handle < 0) return;
    const ssize_t r = send(c->m_handle, out.data() + done, out.size() - done, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (r > 0) {
        done += static_cast<size_t>(r);
        TakeFromParts(static_cast<size_t>(r));
        // The sent bytes leave the front only once they are half of it, so
        // that a large reply is not moved up after every pass.
        if (done == out.size()) {
            out.clear();
            done = 0;
        } else if (done >= out.size() / 2) {
            out.erase(out.begin(), out.begin() + static_cast<ptrdiff_t>(done));
            done = 0;
        }
    } else if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) c->m_broken = true;
}

uint32_t GarbageDrops(const zbSocket* c) { return c->m_drops[DROP_BAD_MAGIC] + c->m_drops[DROP_OVERSIZE]; }

}  // namespace

void Debug_LinkDropClient(int32_t reason)
{
    zbSocket* c = g_DebugLink.client != nullptr ? g_DebugLink.client : FindClient();
    if (c == nullptr) return;
    if (reason >= 0 && reason < DEBUG_DROP_REASON_COUNT) {
        ++g_DebugLink.drops[reason];
        ErrorConsole_Output("Debugger: connection closed (%s)\n", Debug_DropName(reason));
    }
    Debug_ResetBreakpoints();
    Debug_SetPaused(false);
    if (g_DebugLink.connected) Debug_SetConnected(false);
    zbServer* owner = c->m_owner != nullptr ? c->m_owner : g_DebugLink.server;
    owner->RemoveClient(c);
    c->Close();
    delete c;
    ForgetConnection();
}

void Debug_SendBytes(zbSocket* client, const uint8_t* data, size_t size)
{
    if (client == nullptr || client->m_handle < 0 || client->m_broken) return;
    std::vector<uint8_t>& out = g_DebugLink.outbox;
    size_t sent = 0;
    if (out.empty()) {
        const ssize_t r = send(client->m_handle, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            client->m_broken = true;
            return;
        }
        if (r > 0) sent = static_cast<size_t>(r);
    }
    if (sent == size) return;
    // A reply larger than the limit (a big image, the side file) is queued
    // whole and goes out over several passes, as are several of them up to
    // the reply cap together: replies to requests the debugger sends
    // meanwhile wait behind them, and only those count against the limit.
    // A client that leaves replies unread goes.
    if (g_DebugLink.outboxRegular > kDebugOutboxMax) {
        ++g_DebugLink.drops[DEBUG_DROP_BACKLOG];
        ErrorConsole_Output("Debugger: connection closed (%s)\n", Debug_DropName(DEBUG_DROP_BACKLOG));
        client->m_broken = true;
        return;
    }
    const size_t rest = size - sent;
    const bool oversize = rest > kDebugOutboxMax && g_DebugLink.outboxOversize + rest <= kDebugReplyMax;
    out.insert(out.end(), data + sent, data + size);
    g_DebugLink.outboxParts.push_back({rest, oversize});
    (oversize ? g_DebugLink.outboxOversize : g_DebugLink.outboxRegular) += rest;
}

// ---- the link state ----

bool Debug_IsConnected() { return g_DebugLink.connected; }

void Debug_SetConnected(bool on)
{
    // A client that goes before it has logged in was never the debugger: the
    // frame-rate wait and a profiler running for its report file are left
    // as they are.
    if (!on && !g_DebugLink.connected) {
        ForgetConnection();
        return;
    }
    g_DebugLink.connected = on;
    DebugConsole_Output(on ? "Debugger connected\n" : "Debugger disconnected\n");
    ForgetConnection();
    Debug_SetInterpreterWatch(on);
    if (on) {
        g_DebugLink.client = FindClient();
        if (g_DebugLink.client) g_DebugLink.clientGarbageSeen = GarbageDrops(g_DebugLink.client);
        return;
    }
    g_DebugLink.framePacing = true;
    if (g_DebugLinkHooks.setFramePacing) g_DebugLinkHooks.setFramePacing(true);
    g_DebugLink.profilerOn = false;
    Profiler::SetEnabled(false);
}

bool Debug_IsPaused() { return g_DebugLink.paused; }

namespace {

// raise: a resumed game's window comes to the front (not for a game that is
// ending).
void SetPaused(bool on, bool raise)
{
    Profiler::SetSuspended(on);
    const bool was = g_DebugLink.paused;
    g_DebugLink.paused = on;
    if (g_DebugLinkHooks.setGamePaused) g_DebugLinkHooks.setGamePaused(on);
    g_DebugLink.stepStartLine = -1;
    g_DebugLink.stepStartCode = nullptr;
    // The game runs on from here, possibly to another stop before the next
    // tick: what was handed out while it stood may be collected meanwhile.
    if (!on && was) Debug_ExpireHandles();
    if (on) g_DebugLink.raiseAfterModal = false;
    if (!on && was && raise && g_DebugLinkHooks.raiseWindow) {
        // The window is the main thread's, which a modal dialog holds: the
        // game comes to the front once the dialog has closed, not over it.
        if (Debug_OnModalThread()) g_DebugLink.raiseAfterModal = true;
        else g_DebugLinkHooks.raiseWindow();
    }
}

bool QuitPending() { return g_DebugLinkHooks.quitPending && g_DebugLinkHooks.quitPending(); }

}  // namespace

void Debug_SetPaused(bool on) { SetPaused(on, true); }

int32_t Debug_StepMode() { return g_DebugLink.stepMode; }

void Debug_ResetBreakpoints()
{
    // The code gets its own words back before the table forgets them.
    VM_ClearBreakpoints();
    VM_ResetBreakpoints();
    Debug_ForgetBreakConditions();
}

namespace {

// Whether the ping socket's place still holds the socket the link made
// there (the game's network_destroy takes any index); under the socket lock.
bool PingSocketHeld()
{
    const int32_t index = g_DebugLink.pingSocket;
    return index >= 0 && index < kSocketTableSize && g_SocketTable[index].inUse &&
           g_SocketTable[index].taken == g_DebugLink.pingTaken;
}

}  // namespace

void DebuggerDestroyIPSocket()
{
    if (g_DebugLink.pingSocket >= 0) {
        DebugConsole_Output("DebuggerDestroyIPSocket %d\n", g_DebugLink.pingSocket);
        SocketLock lock;
        // Not a socket the game made in its place after destroying it.
        if (PingSocketHeld()) Network_DestroySocket(g_DebugLink.pingSocket);
        g_DebugLink.pingSocket = -1;
    }
    g_DebugLink.pingEnabled = false;
}

// ---- the tick ----

namespace {

void EndOutlivedKeepAlive();

// Passes of PumpServer under way on this thread. Game code a request runs
// (a watch) may open a modal dialog meanwhile: no keep-alive thread may pump
// the server then, as the pass it would wait for is the dialog's caller.
thread_local int32_t t_PumpDepth = 0;

void PumpServer()
{
    zbServer* server = g_DebugLink.server;
    if (server == nullptr) return;
    struct Depth {
        Depth() { ++t_PumpDepth; }
        ~Depth() { --t_PumpDepth; }
        Depth(const Depth&) = delete;
        Depth& operator=(const Depth&) = delete;
    } depth;
    FlushOutbox();
    // One client for both listeners: while one holds it the other refuses.
    zbServer* const servers[2] = {server, g_DebugLink.server6};
    for (zbServer* s : servers) {
        if (s == nullptr || g_DebugLink.server == nullptr) continue;
        const zbSocket* holder = FindClient();
        s->m_maxClients = holder == nullptr || holder->m_owner == s ? 1 : 0;
        s->Process();
    }
    if (g_DebugLink.server == nullptr) return;
    zbSocket* c = FindClient();
    if (c == nullptr) {
        if (g_DebugLink.client != nullptr || g_DebugLink.clientSince != 0) ForgetConnection();
        g_DebugLink.clientSince = 0;
        return;
    }
    const int64_t now = Timing_Time();
    if (g_DebugLink.clientSince == 0) g_DebugLink.clientSince = now;
    if (!g_DebugLink.connected && now - g_DebugLink.clientSince > kDebugLoginTimeoutUs) {
        Debug_LinkDropClient(DEBUG_DROP_LOGIN_TIMEOUT);
        g_DebugLink.clientSince = 0;
        return;
    }
    // Bytes the framing layer threw away as no packet of ours: the peer does
    // not speak the protocol, so it goes.
    if (g_DebugLink.client == c && GarbageDrops(c) != g_DebugLink.clientGarbageSeen) {
        Debug_LinkDropClient(DEBUG_DROP_GARBAGE);
        g_DebugLink.clientSince = 0;
        return;
    }
    // A request announcing more than a request may hold is refused before
    // its bytes are waited for.
    if (c->m_leftover.length >= 12 && Net_GetWord(c->m_leftover.bytes.data()) == kDebugMagic &&
        Net_GetWord(c->m_leftover.bytes.data() + 8) > static_cast<uint32_t>(kDebugRequestMax)) {
        Debug_LinkDropClient(DEBUG_DROP_OVERSIZE);
        g_DebugLink.clientSince = 0;
        return;
    }
    if (g_DebugLink.client == c && c->m_broken) {
        Debug_LinkDropClient(-1);
        g_DebugLink.clientSince = 0;
    }
}

void SendPing()
{
    SocketLock lock;
    DebugConsole_Output("PingIP %s Port:%d\n", g_DebugLink.editorAddress.c_str(), g_DebugLink.editorPort);
    if (!PingSocketHeld()) return;
    zbSocket* s = Network_EntrySocket(g_DebugLink.pingSocket);
    if (s == nullptr) return;
    static const uint8_t kPing[8] = {'T', 'X', 'E', ':', 'P', 'i', 'n', 'g'};
    const int32_t sent = s->SendPacketTo(g_DebugLink.editorAddress.c_str(), g_DebugLink.editorPort, kPing, 8, true);
    DebugConsole_Output("---sent= %d\n", sent);
    if (sent > 0) ++g_DebugLink.pingsSent;
}

void AddSample()
{
    const float sample = g_DebugLinkHooks.realFps ? g_DebugLinkHooks.realFps() : 0.0f;
    if (g_GameHeader.version2) {
        if (static_cast<int32_t>(g_DebugLink.samples.size()) < kDebugSampleMax) g_DebugLink.samples.push_back(sample);
    } else {
        g_DebugLink.sampleTotal += sample;
        ++g_DebugLink.sampleCount;
    }
}

}  // namespace

void Debug_NetworkTick()
{
    if (g_DebugLink.server == nullptr) return;
    EndOutlivedKeepAlive();
    const int64_t now = Timing_Time();
    g_DebugLink.lastTick = now;
    if (!g_DebugLink.paused) Debug_ExpireHandles();
    VM_ClearBreakpoints();
    PumpServer();
    // A restart holds them disarmed until the next room switch.
    if (!g_DebugLink.breakpointsHeld) VM_ArmBreakpoints();
    // The game runs on until the next tick and may stop before it: what this
    // pass handed out while it ran stands for nothing then.
    if (!g_DebugLink.paused) Debug_ExpireHandles();
    if (g_DebugLink.pingEnabled && !g_DebugLink.connected && now - g_DebugLink.lastPing > kDebugPingIntervalUs) {
        g_DebugLink.lastPing = now;
        SendPing();
    }
    if (g_DebugLink.paused) Debug_PickInstanceAtMouse();
    if (!g_DebugLink.paused) AddSample();
    if (!g_DebugLink.connected && g_DebugLink.quitRequested) {
        DebugConsole_Output("Killing debug server\n");
        g_DebugLink.quitRequested = false;
        Debug_LinkStop();
    }
}

void Debug_PickInstanceAtMouse()
{
    const IORawState& raw = IO_Raw();
    const uint8_t left = raw.mouseHeld[0];
    if (left == g_DebugLink.lastLeftButton) return;
    g_DebugLink.lastLeftButton = left;
    if (left == 0) return;
    g_DebugLink.selectedInstance = -1;
    int32_t x = 0, y = 0;
    IO_WindowToRoom(raw.mouseX, raw.mouseY, &x, &y);
    List<CInstance*>& list = Instance_GetActiveList(nullptr);
    for (int32_t i = 0; i < list.Count(); ++i) {
        CInstance* inst = list[i];
        if ((inst->m_instanceFlags & INSTANCE_SKIP_MASK) != 0) continue;
        if (inst->CollisionPoint(static_cast<float>(x), static_cast<float>(y), true)) {
            g_DebugLink.selectedInstance = inst->m_id;
            return;
        }
    }
}

bool Debug_WaitWhilePaused()
{
    if (g_DebugLink.server == nullptr) return false;
    // A game whose window was closed runs on to its end and stops no more: a
    // pause kept after the wait would stop it again before every instruction
    // (and each breakpoint hit would wait), pumping the window and the link
    // each time.
    if (QuitPending()) {
        if (g_DebugLink.paused) SetPaused(false, false);
        return false;
    }
    EndOutlivedKeepAlive();
    Debug_SetPaused(true);
    for (;;) {
        Debug_PickInstanceAtMouse();
        g_DebugLink.lastTick = Timing_Time();
        if (g_DebugLinkHooks.pumpMessages) g_DebugLinkHooks.pumpMessages();
        PumpServer();
        if (g_DebugLink.stepMode >= 0) return true;
        if (!g_DebugLink.paused || g_DebugLink.server == nullptr) return false;
        if (QuitPending()) {
            SetPaused(false, false);
            return false;
        }
        usleep(2000);
    }
}

// ---- modal dialogs ----

namespace {

// The keep-alive thread that serves the link while a modal dialog holds the
// main thread.
struct ModalKeepAlive {
    std::atomic<bool> stop{false};
    std::thread thread;
};
std::unique_ptr<ModalKeepAlive> g_ModalKeepAlive;

constexpr int32_t kModalPumpIntervalUs = 16000;

// After serving the debugger outside a tick (a dialog, an error): changing
// the breakpoint table wrote the code's own words back, so they are armed
// again as after a tick's pass; debugger code never stops.
void RearmAfterWait()
{
    if (!g_DebugLink.breakpointsHeld && !g_DebugLink.evaluating) VM_ArmBreakpoints();
}

void ModalHook(bool begin, bool notice)
{
    if (!begin) {
        Debug_EndModal();
        return;
    }
    if (!g_DebugLink.connected || g_DebugLink.server == nullptr) return;
    if (notice && g_GameHeader.debuggerMessages) Debug_QueueMessage(1, "Show modal dialog");
    // Opened by a request this thread is serving: the pass goes on serving
    // the link once the dialog is closed.
    if (t_PumpDepth > 0) return;
    Debug_BeginModal();
}

}  // namespace

void Debug_BeginModal()
{
    Profiler::SetSuspended(true);
    if (g_ModalKeepAlive != nullptr) return;
    g_DebugLink.modalDsUnavailable = false;
    g_ModalKeepAlive = std::make_unique<ModalKeepAlive>();
    ModalKeepAlive* keep = g_ModalKeepAlive.get();
    keep->thread = std::thread([keep] {
        pthread_setname_np(pthread_self(), "Debugger Thread");
        while (!keep->stop.load()) {
            PumpServer();
            usleep(kModalPumpIntervalUs);
        }
    });
}

namespace {

// Ends the keep-alive thread; rearm: the breakpoints are armed again (not
// while the caller stands at a stop, whose instruction is still to run
// without them).
void EndKeepAlive(bool rearm)
{
    g_ModalKeepAlive->stop = true;
    g_ModalKeepAlive->thread.join();
    g_ModalKeepAlive.reset();
    // The dialog's caller runs on: handles handed out meanwhile go, as at a
    // tick.
    if (!g_DebugLink.paused) Debug_ExpireHandles();
    if (rearm) RearmAfterWait();
    // A resume served meanwhile raises the window now.
    const bool raise = g_DebugLink.raiseAfterModal && !g_DebugLink.paused;
    g_DebugLink.raiseAfterModal = false;
    if (raise && g_DebugLinkHooks.raiseWindow) g_DebugLinkHooks.raiseWindow();
    // Only once the keep-alive thread has ended: a pause it serves last also
    // sets the profiler's state. A game the debugger paused meanwhile stays
    // unprofiled until it is resumed, as after a pause outside a dialog.
    Profiler::SetSuspended(g_DebugLink.paused);
}

}  // namespace

void Debug_EndModal()
{
    if (g_ModalKeepAlive != nullptr) EndKeepAlive(true);
}

bool Debug_OnModalThread()
{
    return g_ModalKeepAlive != nullptr && std::this_thread::get_id() == g_ModalKeepAlive->thread.get_id();
}

namespace {

// The main thread serving the link itself is held in no dialog: a keep-alive
// thread still running belongs to a dialog whose end was never told (its
// built-in raised a script error in between) and would pump the server
// beside it.
void EndOutlivedKeepAlive()
{
    if (g_ModalKeepAlive == nullptr || Debug_OnModalThread()) return;
    DebugConsole_Output("Debugger: a modal dialog ended without closing its keep-alive thread\n");
    // The tick arms the breakpoints after its pass, a wait's caller after the wait.
    EndKeepAlive(false);
}

}  // namespace

bool Debug_TakeErrorDialog(const char* text)
{
    // Reached while debugger code runs, the report is of an exception that
    // game code it made run let through to a catch point of the engine (an
    // event's), or of the evaluation's own stop: the game would end over
    // code only the debugger asked for. The evaluation ends instead, as
    // failed.
    if (t_DebugEvaluating) {
        DebugConsole_Output("Debugger: the evaluated code ended with: %s\n", text ? text : "");
        RValue reason;
        RValue_InitString(&reason, "debugger code ended by an error nothing caught");
        ZBTXSException stop(&reason);
        RValue_Release(&reason);
        throw stop;
    }
    if (!g_DebugLink.connected || g_DebugLink.server == nullptr) return false;
    g_DebugLink.pendingError = text ? text : "";
    g_DebugLink.hasPendingError = true;
    g_DebugLink.stepMode = -1;
    Debug_WaitWhilePaused();
    RearmAfterWait();
    g_DebugLink.hasPendingError = false;
    g_DebugLink.pendingError.clear();
    return true;
}

const char* Debug_PendingError() { return g_DebugLink.hasPendingError ? g_DebugLink.pendingError.c_str() : nullptr; }

// ---- collected material ----

void Debug_QueueMessage(int32_t type, const char* format, ...)
{
    if (static_cast<int32_t>(g_DebugLink.messages.size()) >= kDebugQueueMax) {
        g_DebugLink.overflow = true;
        return;
    }
    // One byte past what is kept: a longer text is cut before a character,
    // not inside one, which needs the byte after the cut.
    char text[kDebugMessageMax + 2];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    const size_t length = SysText_CutBeforeCharacter(text, strnlen(text, sizeof text), kDebugMessageMax);
    if (g_DebugLink.messages.capacity() == 0) g_DebugLink.messages.reserve(64);
    g_DebugLink.messages.push_back(DebugQueuedMessage{static_cast<uint16_t>(type), std::string(text, length)});
}

namespace {

// Console lines come from every thread that writes one (a web-socket
// client's worker, a loader), the status poll empties the text on the link's.
std::mutex s_ConsoleTextMutex;

}  // namespace

void Debug_ConsoleOutput(const char* text)
{
    if (text == nullptr) return;
    std::lock_guard<std::mutex> lock(s_ConsoleTextMutex);
    if (g_DebugLink.console.empty()) g_DebugLink.console.assign(kDebugConsoleSize, 0);
    const size_t length = strlen(text);
    if (static_cast<size_t>(g_DebugLink.consoleLength) + length > static_cast<size_t>(kDebugConsoleLimit)) return;
    memcpy(g_DebugLink.console.data() + g_DebugLink.consoleLength, text, length);
    g_DebugLink.consoleLength += static_cast<int32_t>(length);
    g_DebugLink.console[g_DebugLink.consoleLength] = 0;
}

const std::vector<DebugQueuedMessage>& Debug_QueuedMessages() { return g_DebugLink.messages; }
int32_t Debug_ConsoleLength()
{
    std::lock_guard<std::mutex> lock(s_ConsoleTextMutex);
    return g_DebugLink.consoleLength;
}

std::string Debug_TakeConsoleText()
{
    std::lock_guard<std::mutex> lock(s_ConsoleTextMutex);
    if (g_DebugLink.console.empty()) return {};
    std::string text(g_DebugLink.console.data(), static_cast<size_t>(g_DebugLink.consoleLength));
    g_DebugLink.consoleLength = 0;
    g_DebugLink.console[0] = 0;
    return text;
}
void Debug_SetConsoleForwarding(bool on) { g_DebugLink.consoleForwarding = on; }

// ---- wiring ----

namespace {

void EchoToQueue(int32_t type, const char* text) { Debug_QueueMessage(type, "%s", text ? text : ""); }

void ForwardConsole(const char* text)
{
    if (g_DebugLink.consoleForwarding) Debug_ConsoleOutput(text);
}

void NetProcessPacket(zbSocket* client, IBuffer*, const uint8_t* data, int32_t size)
{
    Debug_ProcessPacket(client, data, size);
}

void NetSetPaused(bool on) { Debug_SetPaused(on); }

bool DebuggerCodeRunning() { return t_DebugEvaluating; }

}  // namespace

void Debug_LinkWireHooks()
{
    g_pDebugEchoHook = EchoToQueue;
    g_DebuggerConsoleHook = ForwardConsole;
    g_ErrorDebuggerHook = Debug_TakeErrorDialog;
    g_ErrorDebuggerCodeHook = DebuggerCodeRunning;
    g_DebugModalHook = ModalHook;
    g_NetDebuggerHooks.processPacket = NetProcessPacket;
    g_NetDebuggerHooks.destroyIPSocket = DebuggerDestroyIPSocket;
    g_NetDebuggerHooks.setConnected = Debug_SetConnected;
    g_NetDebuggerHooks.setPaused = NetSetPaused;
    g_NetDebuggerHooks.resetBreakpoints = Debug_ResetBreakpoints;
    Debug_WireBreakHooks();
}

void Debug_LinkReset()
{
    Debug_LinkStop();
    // The next game of the process (a follow-on game) was not started with
    // this one's remote debug server.
    if (g_DebugLink.openedAllInterfaces) g_NetSettings.allInterfaces = false;
    Debug_SetInterpreterWatch(false);
    Debug_DropScratchInstance();
    {
        // Another thread may be adding a console line to the text meanwhile.
        std::lock_guard<std::mutex> lock(s_ConsoleTextMutex);
        g_DebugLink = DebugLinkState{};
    }
    // The hooks of the layers above too: those of an ended game read its
    // state (a quit it took makes every stop run on).
    g_DebugLinkHooks = DebugLinkHooks{};
}
