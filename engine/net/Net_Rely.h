// Reliable datagrams: a socket in reliable mode sends its framed datagrams
// checksummed and numbered, keeps each until the peer it went to acknowledges
// it and sends it again every few seconds, a bounded number of times. The
// receiver drops damaged datagrams and duplicates, delivers each payload once
// and acknowledges in batches. Wire layout (little-endian): u32 CRC-32 of
// bytes 4..end, type byte (0 plain, 1 data, 2 acknowledgement), 3 zero bytes,
// u32 sequence number (types 1 and 2), then the payload or the list of
// acknowledged sequence numbers.
#pragma once

#include <cstdint>

class zbSocket;

constexpr int32_t kRelyHeaderSize = 12;
constexpr double kRelyAckInterval = 1.0;     // seconds
constexpr double kRelyResendInterval = 3.0;  // seconds
constexpr int32_t kRelyMaxSends = 10;        // first send and resends
constexpr double kRelyPeerIdle = 60.0;       // seconds without a datagram

// Sends size payload bytes as a reliable datagram through the table entry's
// socket; what the send returned (bytes including the 12-byte header).
int32_t Rely_Send(int32_t socketIndex, const char* host, int32_t port, const uint8_t* data, int32_t size);
// The payload of a received datagram, or null when it was consumed
// (acknowledgement, duplicate, damaged).
const uint8_t* Rely_Receive(zbSocket* socket, uint8_t* datagram, int32_t length, const char* host, int32_t port);
// The timers, once a frame under "SocketMutex".
void Rely_Update();
// Forgets every peer and queued datagram of a socket index (-1: all).
void Rely_Forget(int32_t socketIndex);
// The sequence counter back to 1, everything forgotten.
void Rely_Reset();
int32_t Rely_QueuedCount();
