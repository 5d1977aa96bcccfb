// Reliable datagrams: the peers seen, the resend queue and the timers.
#include "net/Net_Socket.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <list>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "library/DsMap.h"  // Crc32_Compute
#include "net/Net_Slots.h"
#include "platform/Console.h"

namespace {

constexpr int32_t kRingSize = 255;
// How long a received sequence number still counts as a duplicate: longer
// than a sender goes on resending (kRelyMaxSends sends, kRelyResendInterval
// apart), whatever number of other datagrams arrived in between.
constexpr double kRelySeenKeep = kRelyPeerIdle;
static_assert(kRelySeenKeep > kRelyMaxSends * kRelyResendInterval);

struct RelyPeer {
    std::string host;
    int32_t port = 0;
    int32_t socketIndex = -1;
    // The address of this machine its last datagram came to: the
    // acknowledgements leave from it, where the peer looks for them.
    in6_pktinfo local{};
    uint32_t ring[kRingSize] = {};
    uint8_t readIndex = 0;
    uint8_t writeIndex = 0;
    // Ring entries written so far: the zeros the ring starts with are no
    // number received (a peer may number a datagram 0, its counter wrapping).
    int32_t filled = 0;
    int64_t lastAck = 0;
    int64_t lastSeen = 0;
    // Every number received within kRelySeenKeep, oldest first in the order.
    std::unordered_set<uint32_t> seen;
    std::deque<std::pair<int64_t, uint32_t>> seenOrder;
};

struct RelyQueued {
    uint32_t sequence = 0;
    std::vector<uint8_t> datagram;
    std::string host;
    std::string address;  // the host as the address its answers come from
    int32_t port = 0;
    int32_t socketIndex = -1;
    in6_pktinfo local{};  // the address it leaves from; all 0: the route's
    int64_t sent = 0;
    int32_t sends = 1;
};

uint32_t s_nextSequence = 1;
std::list<RelyPeer> s_peers;
std::list<RelyQueued> s_queue;

std::vector<uint8_t> RelyBuild(uint8_t type, uint32_t sequence, const uint8_t* body, size_t size)
{
    std::vector<uint8_t> d(kRelyHeaderSize + size, 0);
    d[4] = type;
    Net_PutWord(d.data() + 8, sequence);
    if (size) memcpy(d.data() + kRelyHeaderSize, body, size);
    Net_PutWord(d.data(), Crc32_Compute(d.data() + 4, static_cast<int64_t>(d.size() - 4)));
    return d;
}

int32_t RelySendRaw(int32_t socketIndex, const std::string& host, int32_t port, const std::vector<uint8_t>& d,
                    const in6_pktinfo& local)
{
    if (socketIndex < 0 || socketIndex >= kSocketTableSize) return -1;
    zbSocket* s = g_SocketTable[socketIndex].socket;
    if (!g_SocketTable[socketIndex].inUse || s == nullptr) return -1;
    return s->SendPacketTo(host.c_str(), port, d.data(), static_cast<int32_t>(d.size()), false, &local);
}

// `address` is the host as the address its answers come from.
void RelyQueue(int32_t socketIndex, const char* host, const char* address, int32_t port, uint32_t sequence,
               std::vector<uint8_t> d, const in6_pktinfo& local)
{
    RelyQueued q;
    q.local = local;
    q.sequence = sequence;
    q.datagram = std::move(d);
    q.host = host;
    q.address = address;
    q.port = port;
    q.socketIndex = socketIndex;
    q.sent = g_pNetClock();
    s_queue.push_back(std::move(q));
}

void RelySendAcks(RelyPeer& peer)
{
    const int32_t n = (peer.writeIndex - peer.readIndex + kRingSize) % kRingSize;
    if (n == 0) return;
    std::vector<uint8_t> numbers(static_cast<size_t>(n) * 4);
    for (int32_t i = 0; i < n; ++i) Net_PutWord(numbers.data() + i * 4, peer.ring[(peer.readIndex + i) % kRingSize]);
    const uint32_t sequence = s_nextSequence++;
    std::vector<uint8_t> d = RelyBuild(2, sequence, numbers.data(), numbers.size());
    RelySendRaw(peer.socketIndex, peer.host, peer.port, d, peer.local);
    RelyQueue(peer.socketIndex, peer.host.c_str(), peer.host.c_str(), peer.port, sequence, std::move(d), peer.local);
    peer.readIndex = peer.writeIndex;
    peer.lastAck = g_pNetClock();
}

// Whether an acknowledgement from host:port through the socket comes from
// the peer the datagram went to. A datagram sent to an address of this
// machine is answered by a socket bound to every address from the address
// its route back picks, which may be another of this machine's: any of them
// is the same peer.
bool RelyFromPeer(const RelyQueued& q, const char* host, int32_t port, int32_t socketIndex)
{
    if (q.port != port || q.socketIndex != socketIndex) return false;
    if (q.address == host) return true;
    return Network_IsThisMachine(q.address.c_str()) && Network_IsThisMachine(host);
}

RelyPeer* RelyFindPeer(int32_t socketIndex, const char* host, int32_t port)
{
    for (RelyPeer& p : s_peers)
        if (p.socketIndex == socketIndex && p.port == port && p.host == host) return &p;
    return nullptr;
}

// False for a duplicate.
bool RelyRecord(zbSocket* socket, const char* host, int32_t port, uint32_t sequence)
{
    RelyPeer* peer = RelyFindPeer(socket->m_id, host, port);
    if (peer == nullptr) {
        s_peers.emplace_back();
        peer = &s_peers.back();
        peer->host = host;
        peer->port = port;
        peer->socketIndex = socket->m_id;
        peer->lastAck = g_pNetClock();
    } else {
        // The ring holds only the last 255 numbers: a resend can come back
        // after more than that many others, so the recent ones are kept too.
        const int64_t now = g_pNetClock();
        while (!peer->seenOrder.empty() &&
               static_cast<double>(now - peer->seenOrder.front().first) / 1e6 > kRelySeenKeep) {
            peer->seen.erase(peer->seenOrder.front().second);
            peer->seenOrder.pop_front();
        }
        bool duplicate = peer->seen.count(sequence) != 0;
        for (int32_t i = 0; i < peer->filled; ++i) duplicate = duplicate || peer->ring[i] == sequence;
        if (duplicate) {
            ErrorConsole_Output("Already received packet %d from %s:%d\n", static_cast<int32_t>(sequence), host, port);
            socket->Drop(DROP_DUPLICATE);
            return false;
        }
    }
    peer->lastSeen = g_pNetClock();
    peer->local = socket->m_arrivedAt;
    if (peer->seen.insert(sequence).second) peer->seenOrder.emplace_back(peer->lastSeen, sequence);
    peer->ring[peer->writeIndex] = sequence;
    peer->writeIndex = static_cast<uint8_t>((peer->writeIndex + 1) % kRingSize);
    peer->filled = std::min(peer->filled + 1, kRingSize);
    if ((peer->writeIndex - peer->readIndex + kRingSize) % kRingSize == kRingSize - 1) RelySendAcks(*peer);
    return true;
}

}  // namespace

int32_t Rely_Send(int32_t socketIndex, const char* host, int32_t port, const uint8_t* data, int32_t size)
{
    if (size < 0) return -1;
    const uint32_t sequence = s_nextSequence++;
    std::vector<uint8_t> d = RelyBuild(1, sequence, data, static_cast<size_t>(size));
    const int32_t r = RelySendRaw(socketIndex, host, port, d, in6_pktinfo{});
    // Acknowledgements name the sender by address: a datagram sent to
    // "localhost" or to a name is answered from its numeric address. A host
    // the send could not resolve is not looked up again.
    char address[64];
    const bool resolved = r >= 0 && Network_ResolveToText(host, address, sizeof address);
    RelyQueue(socketIndex, host, resolved ? address : host, port, sequence, std::move(d), in6_pktinfo{});
    return r;
}

const uint8_t* Rely_Receive(zbSocket* socket, uint8_t* datagram, int32_t length, const char* host, int32_t port)
{
    if (length < 8) return nullptr;
    const uint8_t type = datagram[4];
    if ((type == 1 || type == 2) && length < kRelyHeaderSize) return nullptr;
    if (Crc32_Compute(datagram + 4, length - 4) != Net_GetWord(datagram)) {
        ErrorConsole_Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", host, port);
        socket->Drop(DROP_BAD_CHECKSUM);
        return nullptr;
    }
    if (type == 0) return datagram + 8;
    if (type == 1) return RelyRecord(socket, host, port, Net_GetWord(datagram + 8)) ? datagram + kRelyHeaderSize : nullptr;
    if (type == 2) {
        if (!RelyRecord(socket, host, port, Net_GetWord(datagram + 8))) return nullptr;
        for (int32_t at = kRelyHeaderSize; at + 4 <= length; at += 4) {
            const uint32_t sequence = Net_GetWord(datagram + at);
            bool matched = false;
            for (auto it = s_queue.begin(); it != s_queue.end(); ++it) {
                if (it->sequence != sequence) continue;
                // Only the peer a datagram went to may acknowledge it.
                if (!RelyFromPeer(*it, host, port, socket->m_id)) continue;
                s_queue.erase(it);
                matched = true;
                break;
            }
            if (!matched) socket->Drop(DROP_UNKNOWN_PEER);
        }
        return nullptr;
    }
    ErrorConsole_Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", host, port);
    socket->Drop(DROP_MALFORMED_TYPE);
    return nullptr;
}

void Rely_Update()
{
    const int64_t now = g_pNetClock();
    for (auto it = s_peers.begin(); it != s_peers.end();) {
        if (static_cast<double>(now - it->lastAck) / 1e6 > kRelyAckInterval) RelySendAcks(*it);
        // A peer silent for a long time with nothing waiting is forgotten.
        const bool idle = static_cast<double>(now - it->lastSeen) / 1e6 > kRelyPeerIdle && it->readIndex == it->writeIndex;
        it = idle ? s_peers.erase(it) : std::next(it);
    }
    std::list<RelyQueued> resent;
    while (!s_queue.empty() && static_cast<double>(now - s_queue.front().sent) / 1e6 > kRelyResendInterval) {
        RelyQueued q = std::move(s_queue.front());
        s_queue.pop_front();
        if (q.sends >= kRelyMaxSends) {
            ErrorConsole_Output("RELY: packet %u to %s:%d not acknowledged after %d sends, giving up\n", q.sequence,
                                q.host.c_str(), q.port, q.sends);
            continue;
        }
        if (RelySendRaw(q.socketIndex, q.host, q.port, q.datagram, q.local) < 0) continue;
        q.sent = now;
        ++q.sends;
        resent.push_back(std::move(q));
    }
    s_queue.splice(s_queue.end(), resent);
}

void Rely_Forget(int32_t socketIndex)
{
    s_peers.remove_if([&](const RelyPeer& p) { return socketIndex < 0 || p.socketIndex == socketIndex; });
    s_queue.remove_if([&](const RelyQueued& q) { return socketIndex < 0 || q.socketIndex == socketIndex; });
}

void Rely_Reset()
{
    Rely_Forget(-1);
    s_nextSequence = 1;
}

int32_t Rely_QueuedCount() { return static_cast<int32_t>(s_queue.size()); }
