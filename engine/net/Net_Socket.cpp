// The socket object: construction, the framing of outgoing packets, the
// cutting of incoming bytes into packets with reassembly across reads, the
// receive paths and the hand-over of each packet as a data event (with the
// entry lookup the events take their address from).
#include "net/Net_Socket.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "core/IBuffer.h"
#include "library/Buffer_Manager.h"
#include "net/Net_Slots.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "sys/websocket/SysWebSocket.h"

namespace {

// Header and payload into dest (at least size + 12 bytes).
void NetFrame_Write(uint8_t* dest, const uint8_t* data, int32_t size)
{
    Net_PutWord(dest, kNetPacketMagic);
    Net_PutWord(dest + 4, kNetHeaderSize);
    Net_PutWord(dest + 8, static_cast<uint32_t>(size));
    if (size > 0) memcpy(dest + kNetHeaderSize, data, static_cast<size_t>(size));
}

// The least free room a stream read is given (a fuller buffer doubles).
constexpr size_t kNetReadRoom = 16384;

// While a web-socket client closes, our own servers are pumped this often.
constexpr int32_t kCloseSliceMs = 2;

// The joined leftover packet bytes the caller reads from; apart from the
// web-socket one, since packets are cut from a message that one may hold.
thread_local std::vector<uint8_t> t_work;

// Our client and our server read one message of the largest packet.
static_assert(kWebSocketMaxMessage == kNetMaxMessage);

}  // namespace

bool zbSocket::FitsPacket(int32_t size)
{
    if (static_cast<uint64_t>(size) <= kNetMaxPacket) return true;
    // The peer would take the length for a broken stream and close the
    // connection; the caller learns it here instead.
    ErrorConsole_Output("Socket(%d): a packet of %d bytes is over the %u a packet may hold; not sent\n", m_id, size,
                        static_cast<unsigned>(kNetMaxPacket));
    return false;
}

const char* Net_DropName(int32_t reason)
{
    static const char* const kNames[DROP_REASON_COUNT] = {"bad magic",      "oversize",  "bad checksum",
                                                          "malformed type", "unmasked client frame",
                                                          "duplicate",      "unknown peer",
                                                          "truncated"};
    return reason >= 0 && reason < DROP_REASON_COUNT ? kNames[reason] : "?";
}

void NetBytes::Append(const uint8_t* data, size_t count)
{
    if (length + count > bytes.size()) bytes.resize(length + count);
    if (count) memcpy(bytes.data() + length, data, count);
    length += count;
}

void NetBytes::JoinInto(std::vector<uint8_t>& work, const uint8_t*& cursor, const uint8_t*& end)
{
    if (length == 0) return;
    Append(cursor, static_cast<size_t>(end - cursor));
    work.assign(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(length));
    Clear();
    cursor = work.data();
    end = cursor + work.size();
}

NetReceiveBuffer::~NetReceiveBuffer() { SharedBlock_Drop(m_block, kCounts - m_lent); }

uint8_t* NetReceiveBuffer::data() const { return m_block ? m_block->Bytes() : nullptr; }

size_t NetReceiveBuffer::size() const { return m_block ? static_cast<size_t>(m_block->capacity) : 0; }

void NetReceiveBuffer::resize(size_t n)
{
    if (n <= size()) return;
    SharedBlock* grown = SharedBlock_New(n, kCounts);
    if (grown == nullptr) return;
    if (m_block) memcpy(grown->Bytes(), m_block->Bytes(), size());
    Take(grown);
}

void NetReceiveBuffer::Take(SharedBlock* block)
{
    SharedBlock_Drop(m_block, kCounts - m_lent);
    m_block = block;
    m_lent = 0;
}

bool NetReceiveBuffer::Reclaim()
{
    if (m_lent == 0) return true;
    if (m_block->counts.load(std::memory_order_acquire) == kCounts - m_lent) {
        // Every buffer lent is gone: the block is the socket's alone again.
        m_block->counts.store(kCounts, std::memory_order_relaxed);
        m_lent = 0;
        return true;
    }
    SharedBlock* fresh = SharedBlock_New(m_block->capacity, kCounts);
    if (fresh == nullptr) return false;
    Take(fresh);
    return true;
}

bool NetReceiveBuffer::LendsFrom(const uint8_t* p, size_t n) const
{
    if (!m_lending || m_block == nullptr) return false;
    const auto at = reinterpret_cast<uintptr_t>(p);
    const auto start = reinterpret_cast<uintptr_t>(m_block->Bytes());
    return at >= start && n <= m_block->capacity && at - start <= m_block->capacity - n;
}

SharedBlock* NetReceiveBuffer::Lend()
{
    ++m_lent;
    return m_block;
}

zbSocket::zbSocket(int32_t type) : m_type(type) { g_LastNetworkError = 0; }

zbSocket::zbSocket(int handle, int32_t type, bool withReceiveBuffer) : zbSocket(type)
{
    m_handle = handle;
    if (withReceiveBuffer) m_receive.resize(4096);
}

zbSocket::~zbSocket()
{
    DestroyWebSocketClient();
    delete m_url;
    delete m_packetBuffer;
    Close();
    if (m_broadcastHandle >= 0) close(m_broadcastHandle);
}

void zbSocket::AllocReceiveBuffer(int32_t size) { m_receive.resize(static_cast<size_t>(size)); }

void zbSocket::Drop(int32_t reason)
{
    if (reason < 0 || reason >= DROP_REASON_COUNT) return;
    ++m_drops[reason];
    if (g_NetSettings.debug)
        ErrorConsole_Output("Socket(%d): dropped (%s), %u so far\n", m_id, Net_DropName(reason), m_drops[reason]);
}

int32_t zbSocket::SendPacket(const uint8_t* data, int32_t size)
{
    if (size < 0 || !FitsPacket(size)) return -1;
    if (g_NetSettings.debug) {
        ErrorConsole_Output("WRI : ");
        Console_HexDump(data, size);
    }
    const size_t total = static_cast<size_t>(size) + kNetHeaderSize;
    if (m_send.size() < total) m_send.resize(total);
    NetFrame_Write(m_send.data(), data, size);
    const int32_t sent = Write(m_send.data(), static_cast<int32_t>(total));
    if (sent > 0 && static_cast<size_t>(sent) < total) EndCutStream();
    return sent;
}

void zbSocket::EndCutStream()
{
    // The peer would read the next packet's bytes as this one's rest: the
    // connection ends both ways instead, and is seen lost at both ends.
    ErrorConsole_Output("Socket(%d): a packet was cut short, closing the connection\n", m_id);
    if (m_handle >= 0) shutdown(m_handle, SHUT_RDWR);
}

int32_t zbSocket::SendPacketTo(const char* host, int32_t port, const uint8_t* data, int32_t size, bool withHeader,
                               const in6_pktinfo* from)
{
    if (size < 0) return -1;
    const size_t total = static_cast<size_t>(size) + (withHeader ? kNetHeaderSize : 0);
    if (m_send.size() < total) m_send.resize(total);
    if (withHeader) NetFrame_Write(m_send.data(), data, size);
    else if (size > 0) memcpy(m_send.data(), data, static_cast<size_t>(size));
    const int32_t r = SendTo(host, port, m_send.data(), static_cast<int32_t>(total), from);
    return r < 0 ? r : static_cast<int32_t>(total);
}

int32_t zbSocket::SendWebSocket(const uint8_t* data, int32_t size, bool withHeader, bool isText)
{
    if (m_type != SOCKET_WS && m_type != SOCKET_WSS) return -1;
    if (m_owner == nullptr && m_wsClient == nullptr) return -1;
    if (size < 0 || (withHeader && !FitsPacket(size))) return -1;
    std::vector<uint8_t> framed;
    if (withHeader) {
        framed.resize(static_cast<size_t>(size) + kNetHeaderSize);
        NetFrame_Write(framed.data(), data, size);
        data = framed.data();
    }
    const int32_t length = withHeader ? size + kNetHeaderSize : size;
    if (m_owner == nullptr) return m_wsClient->Send(data, static_cast<size_t>(length), isText) ? size : -1;
    int32_t capacity = static_cast<int32_t>(m_send.size());
    if (!WebSocketFrame_Write(m_send.data(), capacity, data, length, isText)) {
        m_send.resize(static_cast<size_t>(capacity));
        WebSocketFrame_Write(m_send.data(), capacity, data, length, isText);
    }
    const int32_t sent = Write(m_send.data(), capacity);
    if (sent > 0 && sent < capacity) EndCutStream();
    return sent == capacity ? size : -1;
}

bool zbSocket::UnpackTXE(const uint8_t*& cursor, const uint8_t*& end, const uint8_t*& packet, int32_t& packetSize)
{
    // An incomplete packet from an earlier read goes in front of the new bytes.
    m_leftover.JoinInto(t_work, cursor, end);
    const uint64_t available = static_cast<uint64_t>(end - cursor);
    const bool datagram = Socket_IsDatagram(m_type);
    auto keep = [&]() {
        if (datagram) {
            if (available == 0) return false;
            packet = cursor;
            packetSize = static_cast<int32_t>(available);
            cursor = end;
            return true;
        }
        m_leftover.Append(cursor, available);
        cursor = end;
        return false;
    };
    if (m_owner != nullptr && m_state == CONN_LOGIN) {
        if (available < 16) return keep();
        packet = cursor;
        packetSize = 16;
        cursor += 16;
        return true;
    }
    if ((m_owner != nullptr && m_state == CONN_WS_UPGRADE) || (m_raw && Socket_IsStream(m_type))) {
        if (available == 0) return false;
        packet = cursor;
        packetSize = static_cast<int32_t>(available);
        cursor = end;
        return true;
    }
    if (available < static_cast<uint64_t>(kNetHeaderSize)) return keep();
    const uint32_t magic = Net_GetWord(cursor);
    const uint32_t headerSize = Net_GetWord(cursor + 4);
    uint64_t total = 0;
    int32_t skip = 0;
    // The length word as the peer meant it, for the line of one refused.
    int64_t announced = 0;
    if (magic == kNetPacketMagic && headerSize == static_cast<uint32_t>(kNetHeaderSize)) {
        announced = Net_GetWord(cursor + 8);
        total = static_cast<uint64_t>(announced) + kNetHeaderSize;
        skip = kNetHeaderSize;
    } else if (magic == kNetDebugMagic && headerSize == 44) {
        const int32_t t = static_cast<int32_t>(Net_GetWord(cursor + 8));
        announced = t;
        total = t < kNetHeaderSize ? UINT64_MAX : static_cast<uint64_t>(t);
        if (m_debugger && total > kNetMaxPacket + kNetHeaderSize && !datagram) {
            // A length no packet can have, on a debugger connection: its
            // header goes to the link, which closes the connection with its
            // reason; the rest of the bytes is dropped.
            packet = cursor;
            packetSize = kNetHeaderSize;
            cursor = end;
            return true;
        }
    } else {
        if (datagram) return keep();
        ErrorConsole_Output(
            "WARNING: Discarding malformed data on socket %d - are you mixing raw/non-raw network APIs?\n", m_id);
        Drop(DROP_BAD_MAGIC);
        cursor = end;
        return false;
    }
    if (total > kNetMaxPacket + kNetHeaderSize) {
        // A datagram is all there is of it: one announcing more than it holds
        // is delivered whole, as any incomplete one.
        if (datagram) return keep();
        // On a stream, a length no peer of ours sends: nothing is kept, and
        // the owner closes the connection.
        ErrorConsole_Output(
            "Socket(%d): the peer announced a packet of %lld bytes, which no packet may have; "
            "closing the connection\n",
            m_id, static_cast<long long>(announced));
        Drop(DROP_OVERSIZE);
        cursor = end;
        m_broken = true;
        return false;
    }
    if (available < total) return keep();
    packet = cursor + skip;
    packetSize = static_cast<int32_t>(total) - skip;
    cursor += total;
    return true;
}

zbSocket* Network_EntrySocket(int32_t index)
{
    if (index < 0 || index >= kSocketTableSize || !g_SocketTable[index].inUse) return nullptr;
    if (g_SocketTable[index].socket) return g_SocketTable[index].socket;
    return g_SocketTable[index].server ? g_SocketTable[index].server->m_listen : nullptr;
}

void Network_PostData(int32_t id, IBuffer* buffer, int32_t size, int32_t messageType)
{
    SocketLock lock;
    const zbSocket* s = Network_EntrySocket(id);
    Network_PostDataFrom(id, s ? s->m_port : 0, s ? s->m_addressText : nullptr, buffer, size, messageType);
}

void Network_PostConnectResult(int32_t id, bool succeeded)
{
    SocketLock lock;
    const zbSocket* s = Network_EntrySocket(id);
    Network_PostConnectResultFrom(id, s ? s->m_port : 0, s ? s->m_addressText : nullptr, succeeded);
}

void zbSocket::DeliverData(int32_t size, const uint8_t* data, int32_t messageType)
{
    if (data == nullptr) data = m_receive.data();
    if (g_NetSettings.debug) {
        ErrorConsole_Output("RCV : ");
        Console_HexDump(data, size);
    }
    // A packet read whole into the receive buffer is looked into where it
    // lies; any other is copied. The buffer takes its slot when the event is
    // posted.
    IBuffer* b = size > 0 && m_receive.LendsFrom(data, static_cast<size_t>(size))
                     ? Buffer_NewShared(m_receive.Lend(), const_cast<uint8_t*>(data), size)
                     : Buffer_NewCopy(data, size);
    if (b == nullptr) return;
    Network_PostData(m_id, b, size, messageType);
}

bool zbSocket::Receive(zbServer* server)
{
    if ((m_type == SOCKET_WS || m_type == SOCKET_WSS) && m_owner == nullptr) {
        const uint8_t* message = nullptr;
        size_t length = 0;
        bool isText = false;
        if (m_wsClient == nullptr || !m_wsClient->Receive(message, length, isText)) return false;
        do {
            const uint8_t* c = message;
            const uint8_t* e = message + length;
            const uint8_t* packet = nullptr;
            int32_t size = 0;
            // Every packet of the message; the start of one that runs on into
            // the next message is kept for it.
            bool cut = false;
            while (!m_broken && UnpackTXE(c, e, packet, size)) {
                cut = true;
                if (server) server->ProcessPacket(this, packet, size, isText ? 2 : 1);
                else DeliverData(size, packet, isText ? 2 : 1);
            }
            if (!cut && m_leftover.length == 0)
                ErrorConsole_Output("Got a WebSocket message, but UnpackTXE() didn't like it, dropping!\n");
        } while (!m_broken && m_wsClient->Receive(message, length, isText));
        return true;
    }
    if (m_receive.empty()) return false;
    // Events of the last read may still look into the buffer: it is read
    // from the start. Without memory for a fresh block, the bytes wait.
    if (!m_receive.Reclaim()) return true;
    // Reads everything waiting: a read that fills the free room may have left
    // more, so the buffer grows and reads again; one that does not took all.
    // The first read always happens: that is how a closed peer shows.
    size_t used = 0;
    for (;;) {
        if (m_receive.size() - used < kNetReadRoom) m_receive.resize(std::max(m_receive.size() * 2, used + kNetReadRoom));
        const size_t room = std::min<size_t>(m_receive.size() - used, INT32_MAX);
        if (room == 0) break;
        const int32_t r = Read(m_receive.data() + used, static_cast<int32_t>(room), MSG_DONTWAIT);
        if (r < 1) break;
        used += static_cast<size_t>(r);
        if (static_cast<size_t>(r) < room) break;
    }
    if (used == 0) return false;
    const uint8_t* cursor = m_receive.data();
    const uint8_t* end = cursor + used;
    auto dispatch = [&](const uint8_t* bytes, int32_t size, int32_t messageType) {
        if (server) server->ProcessPacket(this, bytes, size, messageType);
        else DeliverData(size, bytes, messageType);
    };
    // Packets cut from these bytes may be lent while they are cut.
    struct Lending {
        NetReceiveBuffer& buffer;
        explicit Lending(NetReceiveBuffer& b) : buffer(b) { buffer.m_lending = true; }
        ~Lending() { buffer.m_lending = false; }
    } lending(m_receive);
    if (m_owner != nullptr && m_type == SOCKET_WS) {
        const uint8_t* message = nullptr;
        int32_t length = 0;
        bool isText = false;
        while (!m_broken && m_state != CONN_CLOSED && NextWebSocketMessage(cursor, end, message, length, isText)) {
            const uint8_t* c = message;
            const uint8_t* e = message + length;
            const uint8_t* packet = nullptr;
            int32_t size = 0;
            while (!m_broken && m_state != CONN_CLOSED && UnpackTXE(c, e, packet, size))
                dispatch(packet, size, isText ? 2 : 1);
        }
        return true;
    }
    const uint8_t* packet = nullptr;
    int32_t size = 0;
    while (!m_broken && m_state != CONN_CLOSED && UnpackTXE(cursor, end, packet, size)) dispatch(packet, size, 0);
    return true;
}

void zbSocket::StartWebSocketClient()
{
    DestroyWebSocketClient();
    m_wsClient = new WebSocketClient(m_id, *m_url, m_wsProtocol.c_str(), g_NetSettings.connectTimeoutMs);
    m_wsConnecting = true;
}

void zbSocket::DestroyWebSocketClient()
{
    if (m_wsClient == nullptr) return;
    // A connected client closes with the closing handshake; a server this
    // process runs itself answers while we wait.
    if (m_wsClient->Close())
        while (!m_wsClient->WaitClosed(kCloseSliceMs)) Network_PumpServers();
    delete m_wsClient;
    m_wsClient = nullptr;
    // As for a closed handle: a packet the connection had begun is no part
    // of the next connection the socket makes.
    m_leftover.Clear();
}

void zbSocket::ReceiveDatagrams()
{
    // Read until nothing waits: an empty datagram shows as zero bytes waiting
    // and would otherwise hold up every datagram behind it.
    if (!m_receive.Reclaim()) return;
    for (;;) {
        const int32_t n = BytesAvailable();
        if (m_receive.size() < static_cast<size_t>(n) || m_receive.empty())
            m_receive.resize(static_cast<size_t>(n) + 32768);
        const char* from = nullptr;
        int32_t fromPort = 0;
        const int32_t r = ReadFrom(m_receive.data(), static_cast<int32_t>(m_receive.size()), MSG_DONTWAIT, &from,
                                   &fromPort);
        if (r < 0) break;
        if (r == 0) continue;
        snprintf(m_addressText, sizeof m_addressText, "%s", from ? from : "");
        m_port = fromPort;
        const uint8_t* payload = m_receive.data();
        const uint8_t* end = payload + r;
        if (m_reliable) {
            payload = Rely_Receive(this, m_receive.data(), r, m_addressText, m_port);
            if (payload == nullptr) continue;
            // An empty payload is an empty packet, as a framed empty datagram
            // is; it has been acknowledged, so it is delivered here or never.
            if (payload == end) {
                DeliverData(0, payload, 0);
                continue;
            }
        }
        const uint8_t* packet = nullptr;
        int32_t size = 0;
        if (UnpackTXE(payload, end, packet, size)) DeliverData(size, packet, 0);
        else ErrorConsole_Output("Got a UDP packet, but UnpackTXE() didn't like it, dropping!\n");
    }
}
