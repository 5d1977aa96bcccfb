// The listening server and the server side of web sockets (RFC 6455): the
// upgrade from HTTP, the frame reader and the frame writer; the freeing of
// table entries (a server goes with the clients it accepted) and the pass
// over every server.
#include "net/Net_Socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

#include "core/IBuffer.h"
#include "library/BufferBase64.h"
#include "net/Net_Slots.h"
#include "platform/Console.h"
#include "platform/Sha1.h"
#include "sys/websocket/SysWebSocket.h"

NetDebuggerHooks g_NetDebuggerHooks;

namespace {

constexpr int32_t kClientTableSize = 1024;
constexpr char kWebSocketGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

// Bytes of the web-socket leftover joined with new ones.
thread_local std::vector<uint8_t> t_wsWork;

// The longest upgrade request waited for; a longer one is refused.
constexpr uint64_t kMaxUpgradeRequest = 16384;

// Where the request's blank line ends, or null while it has none.
const uint8_t* UpgradeRequestEnd(const uint8_t* bytes, uint64_t count)
{
    const uint8_t* end = bytes + count;
    static constexpr uint8_t kLineThenCrLf[] = {'\n', '\r', '\n'};
    static constexpr uint8_t kLineThenLf[] = {'\n', '\n'};
    const uint8_t* a = std::search(bytes, end, kLineThenCrLf, kLineThenCrLf + 3);
    const uint8_t* b = std::search(bytes, end, kLineThenLf, kLineThenLf + 2);
    return a != end && (b == end || a < b) ? a + 3 : (b != end ? b + 2 : nullptr);
}

// The length of the upgrade request the bytes start with, up to and with its
// blank line (the upgrade reads lines ended by CR LF or by a lone LF, so any
// mix of the two ends it): the client's first frames may follow in the same
// read. 0 while an HTTP request still lacks its blank line; all of the bytes
// when they are no request (refused by the upgrade) or a request too long
// (refused by the upgrade too).
uint64_t UpgradeRequestLength(const uint8_t* bytes, uint64_t count)
{
    if (count == 0) return 0;
    const uint8_t* blankEnd = UpgradeRequestEnd(bytes, count);
    if (memcmp(bytes, "GET ", std::min<uint64_t>(count, 4)) != 0) return count;
    if (blankEnd != nullptr) return static_cast<uint64_t>(blankEnd - bytes);
    return count >= kMaxUpgradeRequest ? count : 0;
}

// Frees what the entry holds (a server with the clients it accepted, or a
// socket, taken out of any server's clients) and empties it.
void ClearEntry(int32_t index)
{
    SocketEntry& e = g_SocketTable[index];
    if (e.server) {
        for (int32_t i = 0; i < kSocketTableSize; ++i) {
            SocketEntry& c = g_SocketTable[i];
            if (!c.inUse || !c.serverClient || c.socket == nullptr) continue;
            if (!e.server->RemoveClient(c.socket)) continue;
            delete c.socket;
            c = SocketEntry{};
        }
        e.server->Close();
        delete e.server;
    } else if (e.socket) {
        for (int32_t i = 0; i < kSocketTableSize; ++i)
            if (g_SocketTable[i].inUse && g_SocketTable[i].server) g_SocketTable[i].server->RemoveClient(e.socket);
        e.socket->Close();
        e.socket->m_state = CONN_CLOSED;
        delete e.socket;
    }
    Rely_Forget(index);
    e = SocketEntry{};
}

}  // namespace

void Network_DestroySocket(int32_t index)
{
    if (index < 0 || index >= kSocketTableSize) {
        ErrorConsole_Output("FreeSocket: Specified socket %d invalid\n", index);
        return;
    }
    SocketLock lock;
    if (g_SocketTable[index].inUse) ClearEntry(index);
}

int32_t FreeSocket(zbSocket* socket)
{
    SocketLock lock;
    for (int32_t i = 0; i < kSocketTableSize; ++i) {
        if (!g_SocketTable[i].inUse || g_SocketTable[i].socket != socket) continue;
        ClearEntry(i);
        return i;
    }
    return -1;
}

void Network_PumpServers()
{
    SocketLock lock;
    for (int32_t i = 0; i < kSocketTableSize; ++i)
        if (g_SocketTable[i].inUse && g_SocketTable[i].server) g_SocketTable[i].server->Process();
}

std::string WebSocket_AcceptValue(const std::string& key)
{
    SHA1Context context;
    SHA1_Begin(&context);
    SHA1_Add(&context, key.data(), key.size());
    SHA1_Add(&context, kWebSocketGuid, sizeof kWebSocketGuid - 1);
    if (!SHA1_Finish(&context)) return std::string();
    uint8_t digest[20];
    for (int i = 0; i < 5; ++i)
        for (int b = 0; b < 4; ++b) digest[i * 4 + b] = static_cast<uint8_t>(context.intermediateHash[i] >> (24 - 8 * b));
    return Base64_EncodeBytes(digest, 20);
}

bool WebSocketFrame_Write(uint8_t* buffer, int32_t& capacity, const uint8_t* data, int32_t length, bool isText)
{
    const int32_t header = length <= 125 ? 2 : length <= 65535 ? 4 : 10;
    const int32_t needed = header + length;
    if (capacity < needed || buffer == nullptr) {
        capacity = needed;
        return false;
    }
    buffer[0] = isText ? 0x81 : 0x82;
    if (header == 2) {
        buffer[1] = static_cast<uint8_t>(length);
    } else if (header == 4) {
        buffer[1] = 126;
        buffer[2] = static_cast<uint8_t>(length >> 8);
        buffer[3] = static_cast<uint8_t>(length);
    } else {
        buffer[1] = 127;
        for (int i = 0; i < 8; ++i) buffer[2 + i] = static_cast<uint8_t>(static_cast<uint64_t>(length) >> (56 - 8 * i));
    }
    if (length > 0) memcpy(buffer + header, data, static_cast<size_t>(length));
    capacity = needed;
    return true;
}

// ---- the frame reader (on the socket a server accepted) ----

bool zbSocket::NextWebSocketMessage(const uint8_t*& cursor, const uint8_t*& end, const uint8_t*& message,
                                    int32_t& length, bool& isText)
{
    if (m_type != SOCKET_WS) {
        if (cursor >= end) return false;
        message = cursor;
        length = static_cast<int32_t>(end - cursor);
        isText = false;
        cursor = end;
        return true;
    }
    if (m_state == CONN_WS_UPGRADE) {
        // The upgrade request, which may come in several reads; frames sent
        // right behind it stay for the frame reader once it is done.
        m_wsLeftover.JoinInto(t_wsWork, cursor, end);
        const uint64_t request = UpgradeRequestLength(cursor, static_cast<uint64_t>(end - cursor));
        if (request == 0) {
            m_wsLeftover.Append(cursor, static_cast<size_t>(end - cursor));
            cursor = end;
            return false;
        }
        message = cursor;
        length = static_cast<int32_t>(request);
        isText = false;
        cursor += request;
        return true;
    }
    m_wsLeftover.JoinInto(t_wsWork, cursor, end);
    while (cursor < end) {
        const uint64_t available = static_cast<uint64_t>(end - cursor);
        if (available < 2) break;
        const uint8_t first = cursor[0];
        const bool fin = (first & 0x80) != 0;
        const int32_t opcode = first & 0x0F;
        const bool masked = (cursor[1] & 0x80) != 0;
        uint64_t payload = cursor[1] & 0x7F;
        uint64_t header = 2;
        if (payload == 126) {
            if (available < 4) break;
            payload = (static_cast<uint64_t>(cursor[2]) << 8) | cursor[3];
            header = 4;
        } else if (payload == 127) {
            if (available < 10) break;
            payload = 0;
            for (int i = 0; i < 8; ++i) payload = (payload << 8) | cursor[2 + i];
            header = 10;
        }
        if (payload > kNetMaxMessage || m_wsMessage.length + payload > kNetMaxMessage) {
            const uint64_t announced = payload > kNetMaxMessage ? payload : m_wsMessage.length + payload;
            ErrorConsole_Output(
                "Socket(%d): the peer announced a web-socket message of %llu bytes, over the %llu "
                "one may hold; closing the connection\n",
                m_id, static_cast<unsigned long long>(announced), static_cast<unsigned long long>(kNetMaxMessage));
            Drop(DROP_OVERSIZE);
            m_broken = true;
            cursor = end;
            return false;
        }
        if (masked) header += 4;
        if (available < header + payload) break;
        uint8_t* body = const_cast<uint8_t*>(cursor) + header;
        const uint8_t* frameEnd = cursor + header + payload;
        if (!masked && opcode <= 2) {
            // Every frame a client sends is masked. A piece of a fragmented
            // message takes the whole message with it: the pieces left would
            // be handed on as the message, some of its bytes missing.
            Drop(DROP_UNMASKED_FRAME);
            if (opcode == 0 || !fin) {
                m_wsMessage.Clear();
                m_wsMessageDropped = !fin;
            }
            cursor = frameEnd;
            continue;
        }
        if (opcode <= 2 && m_wsMessageDropped) {
            if (opcode == 0) {
                // The rest of a message dropped for an unmasked piece.
                if (fin) m_wsMessageDropped = false;
                cursor = frameEnd;
                continue;
            }
            m_wsMessageDropped = false;  // a new message starts
        }
        if (masked) {
            const uint8_t* key = body - 4;
            for (uint64_t i = 0; i < payload; ++i) body[i] ^= key[i & 3];
        }
        if (opcode <= 2) {
            if (opcode == 1) m_wsMessageText = true;
            else if (opcode == 2) m_wsMessageText = false;
            cursor = frameEnd;
            if (fin && opcode != 0 && m_wsMessage.length == 0) {
                message = body;
                length = static_cast<int32_t>(payload);
                isText = m_wsMessageText;
                return true;
            }
            if (opcode != 0) m_wsMessage.Clear();
            m_wsMessage.Append(body, payload);
            if (!fin) continue;
            message = m_wsMessage.bytes.data();
            length = static_cast<int32_t>(m_wsMessage.length);
            isText = m_wsMessageText;
            m_wsMessage.Clear();
            return true;
        }
        if (opcode == 8) {
            if (payload >= 2) ErrorConsole_Output("Socket(%d): Connection closed, error code %d.\n", m_id, (body[0] << 8) | body[1]);
            else ErrorConsole_Output("Socket(%d): Connection closed, no error.\n", m_id);
            // The closing handshake: a Close of our own echoing the status
            // code, then the owner closes the TCP connection, so that the
            // peer need not wait out its close time-out.
            const uint8_t reply[4] = {kWebSocketFinClose, static_cast<uint8_t>(payload >= 2 ? 2 : 0),
                                      payload >= 2 ? body[0] : uint8_t(0), payload >= 2 ? body[1] : uint8_t(0)};
            Write(reply, payload >= 2 ? 4 : 2);
            m_broken = true;
            cursor = end;
            return false;
        }
        if (opcode == 9 || opcode == 10) {
            if (opcode == 9 && payload <= 125) {
                uint8_t pong[2 + 125];
                pong[0] = kWebSocketFinPong;
                pong[1] = static_cast<uint8_t>(payload);
                memcpy(pong + 2, body, payload);
                // A pong that cannot go out whole ends the connection: a peer
                // that reads none of them would otherwise hold the game for a
                // send time-out per ping, and one cut short leaves the stream
                // out of step.
                const int32_t size = static_cast<int32_t>(2 + payload);
                if (Write(pong, size) < size) {
                    ErrorConsole_Output("Socket(%d): the peer does not take its pongs; closing the connection\n", m_id);
                    m_broken = true;
                    cursor = end;
                    return false;
                }
            }
            cursor = frameEnd;
            continue;
        }
        ErrorConsole_Output("Socket(%d): Unknown WebSocket opcode %d (header is 0x%x, length is %d)\n", m_id, opcode,
                            first, static_cast<int32_t>(available));
        // The frame is whole and its length known: it goes alone. Dropping
        // the rest of the read would lose the frames behind it and leave the
        // tail of one begun there to be read as frames of its own.
        Drop(DROP_MALFORMED_TYPE);
        cursor = frameEnd;
    }
    if (cursor < end) m_wsLeftover.Append(cursor, static_cast<size_t>(end - cursor));
    cursor = end;
    return false;
}

// ---- the server ----

zbServer::zbServer(bool raw) : m_raw(raw)
{
    Network_Init();
    m_receive.resize(65536);
}

zbServer::~zbServer() { Close(); }

int32_t zbServer::Start(int32_t kind, int32_t port, int32_t maxClients, bool debugger)
{
    m_maxClients = maxClients;
    m_kind = kind;
    if (kind == SOCKET_BLUETOOTH) return -1;
    if (kind >= kSocketTypeCount) {
        // No socket type has this number: the caller learns why it was refused.
        ErrorConsole_Output("Error: Can't open main server socket (no socket type %d)\n", kind);
        return -1;
    }
    delete m_listen;
    m_listen = new zbSocket(kind);
    m_listen->m_debugger = debugger;
    m_listen->m_listener = true;
    m_listen->Create();
    if (m_listen->m_handle < 0) {
        ErrorConsole_Output("Error: Can't open main server socket\n");
        delete m_listen;
        m_listen = nullptr;
        return -1;
    }
    int32_t r = m_listen->Bind(port);
    if (r != 0) {
        ErrorConsole_Output("cannot bind port ");
        delete m_listen;
        m_listen = nullptr;
        return r;
    }
    if (Socket_IsStream(kind)) {
        r = m_listen->Listen(5);
        if (r != 0) {
            ErrorConsole_Output("cannot listen on selected port");
            delete m_listen;
            m_listen = nullptr;
            return r;
        }
    } else {
        m_listen->m_packetBuffer = new IBuffer(131072, buffer_grow, 1);
        m_listen->AllocReceiveBuffer(65536);
    }
    // Port 0 binds to a port the system picks: the events tell the one it is.
    m_listen->m_port = port;
    sockaddr_in6 bound{};
    socklen_t length = sizeof bound;
    if (port == 0 && getsockname(m_listen->m_handle, reinterpret_cast<sockaddr*>(&bound), &length) == 0)
        m_listen->m_port = ntohs(bound.sin6_port);
    m_clients.assign(kClientTableSize, nullptr);
    m_clients[0] = m_listen;
    return 0;
}

void zbServer::SetId(int32_t index)
{
    m_id = index;
    if (m_listen) m_listen->m_id = index;
}

void zbServer::Close()
{
    delete m_listen;
    m_listen = nullptr;
    m_clients.clear();
}

bool zbServer::AddClient(zbSocket* socket)
{
    for (zbSocket*& slot : m_clients) {
        if (slot != nullptr) continue;
        slot = socket;
        return true;
    }
    return false;
}

bool zbServer::RemoveClient(zbSocket* socket)
{
    for (zbSocket*& slot : m_clients) {
        if (slot != socket || slot == m_listen) continue;
        slot = nullptr;
        --m_clientCount;
        return true;
    }
    return false;
}

void zbServer::ReadPeerName(zbSocket* socket)
{
    sockaddr_in6 peer{};
    socklen_t length = sizeof peer;
    if (getpeername(socket->m_handle, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return;
    Network_AddressToText(peer, socket->m_addressText, sizeof socket->m_addressText);
    socket->m_otherPort = ntohs(peer.sin6_port);
}

void zbServer::Process()
{
    if (m_listen == nullptr) return;
    if (Socket_IsStream(m_kind)) StreamPass();
    else DatagramPass();
}

void zbServer::DatagramPass()
{
    zbSocket* s = m_listen;
    for (;;) {
        const int32_t n = s->BytesAvailable();
        while (m_receive.size() < static_cast<size_t>(n)) m_receive.resize(m_receive.size() + 32768);
        const char* from = nullptr;
        int32_t port = 0;
        const int32_t r = s->ReadFrom(m_receive.data(), static_cast<int32_t>(m_receive.size()), MSG_DONTWAIT, &from,
                                      &port);
        if (r < 0) break;
        if (r == 0) continue;
        snprintf(s->m_addressText, sizeof s->m_addressText, "%s", from ? from : "");
        s->m_port = port;
        s->m_otherPort = port;
        ProcessPacket(s, m_receive.data(), r, 0);
    }
}

void zbServer::Refuse(zbSocket* socket)
{
    ReadPeerName(socket);
    ErrorConsole_Output("Client Refused: %s\n", socket->m_addressText);
    if (socket->Write("TX:BYE", 6) < 6) ErrorConsole_Output("send error");
    delete socket;
}

void zbServer::AcceptClient()
{
    const int handle = m_listen->Accept();
    if (handle < 0) return;
    auto* socket = new zbSocket(handle, m_kind, true);
    socket->m_owner = this;
    socket->m_raw = m_raw;
    socket->m_debugger = m_listen->m_debugger;
    socket->ConfigureAccepted();
    if (!g_NetSettings.allInterfaces && !Network_IsLoopback(m_listen->m_acceptAddress)) {
        m_listen->RefuseRemotePeer(m_listen->m_acceptAddress);
        delete socket;
        return;
    }
    if (m_clientCount >= m_maxClients) {
        Refuse(socket);
        return;
    }
    int32_t index = -1;
    if (!socket->m_debugger) {
        index = Network_AllocSlot();
        if (index < 0) {
            Refuse(socket);
            return;
        }
        g_SocketTable[index].serverClient = true;
        g_SocketTable[index].socket = socket;
    }
    ++m_clientCount;
    AddClient(socket);
    ReadPeerName(socket);
    ErrorConsole_Output("Client(%d) Connected: %s\n", index, socket->m_addressText);
    socket->m_port = m_listen->m_port;
    socket->m_id = index;
    if (!m_raw && m_kind != SOCKET_WS) {
        socket->m_state = CONN_LOGIN;
        if (socket->Write(kNetGreeting, kNetGreetingSize) < kNetGreetingSize) {
            // A client that cannot be greeted leaves the table and its entry.
            ErrorConsole_Output("send error");
            RemoveClient(socket);
            if (index >= 0) FreeSocket(socket);
            else delete socket;
            return;
        }
    }
    if (socket->m_debugger) socket->m_packetBuffer = new IBuffer(131072, buffer_grow, 1);
    if (m_kind == SOCKET_WS) {
        socket->m_state = CONN_WS_UPGRADE;
    } else if (m_raw) {
        socket->m_state = CONN_CONNECTED;
        Network_PostConnect(m_id, index, socket->m_port, socket->m_otherPort, socket->m_addressText, true);
    }
}

void zbServer::Disconnect(zbSocket* client)
{
    ErrorConsole_Output("Client(%d) Disconnected: %s\n", client->m_id, client->m_addressText);
    const int32_t port = client->m_port, otherPort = client->m_otherPort;
    char address[64];
    memcpy(address, client->m_addressText, sizeof address);
    const int32_t before = client->m_state;
    if (client->m_debugger) {
        if (g_NetDebuggerHooks.resetBreakpoints) g_NetDebuggerHooks.resetBreakpoints();
        if (g_NetDebuggerHooks.setPaused) g_NetDebuggerHooks.setPaused(false);
        if (g_NetDebuggerHooks.setConnected) g_NetDebuggerHooks.setConnected(false);
    }
    RemoveClient(client);
    client->Close();
    client->m_state = CONN_CLOSED;
    if (client->m_debugger) {
        delete client;
        return;
    }
    const int32_t index = FreeSocket(client);
    if (before == CONN_CONNECTED || before == CONN_WS_UPGRADE)
        Network_PostConnect(m_id, index, port, otherPort, address, false);
}

void zbServer::StreamPass()
{
    SocketLock lock;
    std::vector<pollfd> fds;
    std::vector<zbSocket*> ready;
    for (zbSocket* s : m_clients) {
        if (s == nullptr || s->m_handle < 0) continue;
        fds.push_back(pollfd{s->m_handle, POLLIN, 0});
        ready.push_back(s);
    }
    const int n = poll(fds.data(), fds.size(), 0);
    if (n < 0) Network_ReportError(errno);
    if (n <= 0) return;
    for (size_t i = 0; i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        zbSocket* s = ready[i];
        if (s == m_listen) {
            AcceptClient();
            continue;
        }
        const bool read = s->Receive(this);
        if (s->m_state == CONN_CLOSED) {
            // Refused by its own packet (a wrong login reply or upgrade request).
            if (s->m_debugger) delete s;
            else FreeSocket(s);
            continue;
        }
        if (!read || s->m_broken) Disconnect(s);
    }
}

void zbServer::ProcessPacket(zbSocket* client, const uint8_t* data, int32_t size, int32_t messageType)
{
    const bool datagram = !Socket_IsStream(m_kind);
    if (!datagram && client->m_state == CONN_WS_UPGRADE) {
        UpgradeWebSocket(client, data, size);
        return;
    }
    if (!datagram && client->m_state == CONN_LOGIN) {
        if (size >= 12 && Net_GetWord(data) == kClientSignature1 && Net_GetWord(data + 4) == kClientSignature2 &&
            Net_GetWord(data + 8) == 16) {
            uint8_t answer[12];
            Net_PutWord(answer, kServerSignature1);
            Net_PutWord(answer + 4, kServerSignature2);
            Net_PutWord(answer + 8, 12);
            if (m_kind == SOCKET_WS) client->SendWebSocket(answer, 12, false, false);
            else client->Write(answer, 12);
            if (client->m_debugger) {
                if (g_NetDebuggerHooks.destroyIPSocket) g_NetDebuggerHooks.destroyIPSocket();
                if (g_NetDebuggerHooks.setConnected) g_NetDebuggerHooks.setConnected(true);
            } else {
                Network_PostConnect(m_id, client->m_id, client->m_port, client->m_otherPort, client->m_addressText,
                                    true);
            }
            client->m_state = CONN_CONNECTED;
            return;
        }
        // The pass that read the packet frees the client.
        ErrorConsole_Output("ERROR: login failed\n");
        RemoveClient(client);
        client->m_state = CONN_CLOSED;
        return;
    }
    if (client->m_state == CONN_CONNECTED || datagram) {
        if (client->m_debugger && size >= 8 && Net_GetWord(data) == kNetDebugMagic && Net_GetWord(data + 4) == 44) {
            if (client->m_packetBuffer) client->m_packetBuffer->m_position = 0;
            if (g_NetDebuggerHooks.processPacket) g_NetDebuggerHooks.processPacket(client, client->m_packetBuffer, data, size);
            return;
        }
        if (client->m_debugger) {
            // No socket of the game holds a debugger connection (it has no
            // table entry): any other packet is dropped, never a data event
            // of socket -1 handed to the game.
            ErrorConsole_Output("Socket(%d): a packet of %d bytes that is no debugger request; dropped\n",
                                client->m_id, size);
            client->Drop(DROP_MALFORMED_TYPE);
            return;
        }
        if (datagram && size >= 12 && Net_GetWord(data) == kNetPacketMagic && Net_GetWord(data + 4) == 12 &&
            static_cast<uint64_t>(Net_GetWord(data + 8)) <= static_cast<uint64_t>(size - 12)) {
            const int32_t payload = static_cast<int32_t>(Net_GetWord(data + 8));
            client->DeliverData(payload, data + 12, messageType);
            return;
        }
        client->DeliverData(size, data, messageType);
    }
}

void zbServer::UpgradeWebSocket(zbSocket* client, const uint8_t* data, int32_t size)
{
    auto fail = [&](const char* reason) {
        ErrorConsole_Output("Socket(%d): WS handshake failed (%s).\n", client->m_id, reason);
        RemoveClient(client);
        client->m_state = CONN_CLOSED;
    };
    if (size < 4 || memcmp(data, "GET", 3) != 0) {
        ErrorConsole_Output("Socket(%d): WS handshake failed (%s).\n", client->m_id, "first packet isn't a HTTP request");
        ErrorConsole_Output("Request data:");
        const int32_t shown = size < 256 ? size : 256;
        for (int32_t i = 0; i < shown; ++i) {
            if (data[i] > 31) ErrorConsole_Output(" %c", data[i]);
            else ErrorConsole_Output(" %02x", data[i]);
        }
        ErrorConsole_Output("\n");
        RemoveClient(client);
        client->m_state = CONN_CLOSED;
        return;
    }
    // A request that reached the longest length waited for without its
    // blank line: its lines after that would be read as frames.
    if (static_cast<uint64_t>(size) >= kMaxUpgradeRequest &&
        UpgradeRequestEnd(data, static_cast<uint64_t>(size)) == nullptr)
        return fail("request too long");
    bool upgradeSeen = false, upgradeOk = false, connectionSeen = false, connectionOk = false;
    std::string key;
    const char* p = reinterpret_cast<const char*>(data);
    const char* end = p + size;
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
        const std::string line(p, lineEnd);
        p = lineEnd;
        if (p < end && *p == '\r') ++p;
        if (p < end && *p == '\n') ++p;
        // Every value is read within its own line.
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string name = line.substr(0, colon);
        const std::string value = colon + 2 <= line.size() ? line.substr(colon + 2) : std::string();
        if (name == "Upgrade") {
            upgradeSeen = true;
            upgradeOk = value.compare(0, 9, "websocket") == 0;
            if (!upgradeOk) return fail("'Upgrade' is not 'websocket'");
        } else if (name == "Connection") {
            connectionSeen = true;
            connectionOk = value.find("Upgrade") != std::string::npos;
            if (!connectionOk) return fail("'Connection' does not contain 'Upgrade'");
        } else if (name == "Sec-WebSocket-Key") {
            key = value;
        }
    }
    if (key.empty()) return fail("'Sec-WebSocket-Key' was not sent");
    if (!connectionSeen) return fail("'Connection' was not sent");
    if (!upgradeSeen) return fail("'Upgrade' was not sent");
    const std::string reply = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Accept: " +
                              WebSocket_AcceptValue(key) + "\r\n\r\n";
    client->Write(reply.data(), static_cast<int32_t>(reply.size()));
    ErrorConsole_Output("Socket(%d): WebSocket handshake completed, switching to WS protocol.\n", client->m_id);
    if (m_raw) {
        client->m_state = CONN_CONNECTED;
        Network_PostConnect(m_id, client->m_id, client->m_port, client->m_otherPort, client->m_addressText, true);
    } else {
        client->m_state = CONN_LOGIN;
        client->SendWebSocket(reinterpret_cast<const uint8_t*>(kNetGreeting), kNetGreetingSize, false, false);
    }
}
