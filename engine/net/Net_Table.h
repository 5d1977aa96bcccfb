// The socket table: scripts see sockets and servers as indices into one
// process-wide table of 1,024 entries under the re-entrant "SocketMutex".
// The network step polls every entry once a frame; connect, disconnect, data
// and connect-result events are kept while the lock is held and posted to the
// asynchronous queue after it is released, so "SocketMutex" is never held
// while "DsMutex" or "HttpMutex" is taken: the event maps are made under
// "DsMutex" alone, then the queue takes "HttpMutex" before "DsMutex". A
// network built-in run from an asynchronous event (inside both) may take
// "SocketMutex" without a deadlock.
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

int32_t Network_AllocSlot();
// The entry's socket, a server entry's listening socket standing for it;
// null for an index out of range or not in use.
zbSocket* Network_EntrySocket(int32_t index);
// A new script socket in the lowest free entry (a 64 KiB receive buffer; a
// datagram socket gets its OS socket at once); -1 when the table is full.
int32_t Network_NewSocket(int32_t type);
void Network_DestroySocket(int32_t index);
// Frees the entry holding the socket; its index, or -1.
int32_t FreeSocket(zbSocket* socket);
void Network_FreeAllSockets();
void Network_PumpServers();
// The per-frame step: every entry polled, the reliable-datagram timers, then
// the events raised on the way posted.
void Network_Update();
// A buffer's bytes and the size a send may take: never past the used size
// (null for no such buffer).
IBuffer* Network_SendBuffer(int32_t buffer, int32_t& size);
int32_t Network_SendUDP(int32_t index, const char* host, int32_t port, int32_t buffer, int32_t size, bool withHeader);

void Network_PostConnect(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort, const char* ip,
                         bool connected);
// The buffer (not yet in the registry: it takes its slot when the event is
// posted) goes with the event and is deleted after it.
void Network_PostData(int32_t id, IBuffer* buffer, int32_t size, int32_t messageType);
void Network_PostConnectResult(int32_t id, bool succeeded);
// Posts the events kept so far; called without "SocketMutex" held.
void Network_FlushEvents();
// Where a finished event map goes when set (tests look); null: the
// asynchronous queue, a flush's events posted together.
extern void (*g_pNetworkPostEvent)(int32_t map, int32_t buffer);

// Attaches the bodies of the "Networking.." area; clears the table.
void Network_RegisterBuiltins();
