// The socket table's operations above the sockets: a new script socket,
// emptying the table, sends by index and the network step, which polls every
// entry once a frame (the table itself, its lock and the events are
// net/Net_Slots.h; the entries' sockets and servers net/Net_Socket.h).
#pragma once

#include <cstdint>

#include "net/Net_Slots.h"

class IBuffer;

// A new script socket in the lowest free entry (a 64 KiB receive buffer; a
// datagram socket gets its OS socket at once); -1 when the table is full.
int32_t Network_NewSocket(int32_t type);
void Network_FreeAllSockets();
// The per-frame step: every entry polled, the reliable-datagram timers, then
// the events raised on the way posted.
void Network_Update();
// A buffer's bytes and the size a send may take: never past the used size
// (null for no such buffer).
IBuffer* Network_SendBuffer(int32_t buffer, int32_t& size);
int32_t Network_SendUDP(int32_t index, const char* host, int32_t port, int32_t buffer, int32_t size, bool withHeader);

// Attaches the bodies of the "Networking.." area; clears the table.
void Network_RegisterBuiltins();
