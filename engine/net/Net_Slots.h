// The slot table under the sockets: scripts see sockets and servers as
// indices into one process-wide table of 1,024 entries under the re-entrant
// "SocketMutex". Connect, disconnect, data and connect-result events are kept
// while the lock is held and posted to the asynchronous queue after it is
// released, so "SocketMutex" is never held while "DsMutex" or "HttpMutex" is
// taken: the event maps are made under "DsMutex" alone, then the queue takes
// "HttpMutex" before "DsMutex". A network built-in run from an asynchronous
// event (inside both) may take "SocketMutex" without a deadlock.
#pragma once

#include <cstdint>

class IBuffer;
class zbSocket;
class zbServer;

constexpr int32_t kSocketTableSize = 1024;
// The largest number of clients a server may take (its table holds 1,024
// sockets, the listening one and the reserve included).
constexpr int32_t kServerMaxClients = 1014;
// The asynchronous sub-kind of network events.
constexpr int32_t kNetworkEventKind = 68;

struct SocketEntry {
    bool inUse = false;
    bool serverClient = false;
    zbSocket* socket = nullptr;
    zbServer* server = nullptr;
    // Which taking of the place this is (never 0 while in use): one who
    // keeps an index tells a socket made there since from its own.
    uint32_t taken = 0;
};
extern SocketEntry g_SocketTable[kSocketTableSize];

void SocketMutex_Lock();
void SocketMutex_Unlock();
struct SocketLock {
    SocketLock() { SocketMutex_Lock(); }
    ~SocketLock() { SocketMutex_Unlock(); }
    SocketLock(const SocketLock&) = delete;
    SocketLock& operator=(const SocketLock&) = delete;
};

// The lowest free entry, marked in use; -1 when the table is full.
int32_t Network_AllocSlot();
// One past the highest entry ever taken since the table was last emptied:
// nothing at or above it is in use.
int32_t Network_TableEnd();
// Once every entry is free: the end back to 0, the events kept so far
// discarded (a data event's buffer with it) and the event maps kept for
// reuse released.
void Network_ResetSlots();

void Network_PostConnect(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort, const char* ip,
                         bool connected);
// A data event from the address and port. The buffer (not yet in the
// registry: it takes its slot when the event is posted) goes with the event
// and is deleted after it.
void Network_PostDataFrom(int32_t id, int32_t port, const char* ip, IBuffer* buffer, int32_t size,
                          int32_t messageType);
void Network_PostConnectResultFrom(int32_t id, int32_t port, const char* ip, bool succeeded);
// Posts the events kept so far; called without "SocketMutex" held.
void Network_FlushEvents();
// Where a finished event map goes when set (tests look); null: the
// asynchronous queue, a flush's events posted together.
// Seam for tests/net and tests/fuzz.
extern void (*g_pNetworkPostEvent)(int32_t map, int32_t buffer);

// While the network step polls the table, the events its thread raises wait
// in the thread's own list and join the shared one together when the scope
// ends (one hold of the lock a step, not one an event). Only the outermost
// scope collects, should a step run inside another.
class NetworkStepEvents {
public:
    NetworkStepEvents();
    ~NetworkStepEvents();
    NetworkStepEvents(const NetworkStepEvents&) = delete;
    NetworkStepEvents& operator=(const NetworkStepEvents&) = delete;

private:
    bool m_outermost = false;
};
