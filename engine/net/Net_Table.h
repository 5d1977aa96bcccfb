// The socket table's operations above the sockets: making, destroying and
// freeing the entries, sends by index and the network step, which polls
// every entry once a frame (the table itself, its lock and the events are
// net/Net_Slots.h).
#pragma once

#include <cstdint>

#include "net/Net_Slots.h"

class IBuffer;
class zbSocket;
class zbServer;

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

// The events of an entry, with its socket's address and port (the buffer
// as for Network_PostDataFrom).
void Network_PostData(int32_t id, IBuffer* buffer, int32_t size, int32_t messageType);
void Network_PostConnectResult(int32_t id, bool succeeded);

// Attaches the bodies of the "Networking.." area; clears the table.
void Network_RegisterBuiltins();
