// The socket module: the engine's socket object, the listening server and
// reliable datagrams. A server's sockets hand it their packets and it drives
// them, so they are one piece: one header, defined in several sources
// (Net_Socket.cpp framing and receiving, Net_SocketLayer.cpp the OS layer,
// Net_Handshake.cpp the client connection, Net_Server.cpp the server and
// the server side of web sockets, Net_Rely.cpp reliable datagrams). The slot
// table and the events below it are net/Net_Slots.h.
//
// The socket: one record per script socket, per connection a server
// accepted and for the wallpaper link. It owns the OS handle (POSIX,
// dual-stack IPv6, non-blocking), its buffers, the framing of packets
// (NetPacketHeader) and their reassembly across reads, and the state of a
// connection in progress. Every reader of wire bytes checks lengths against
// a cap before it allocates or moves, and counts what it drops.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "net/Net_Slots.h"

class zbServer;
class IBuffer;
class WebSocketClient;
struct SharedBlock;
struct WebSocketUrl;

enum SocketType : int32_t {
    SOCKET_TCP = 0,
    SOCKET_UDP = 1,
    SOCKET_BLUETOOTH = 2,
    SOCKET_WS = 6,
    SOCKET_WSS = 7,
};
// One past the highest socket type number.
constexpr int32_t kSocketTypeCount = 8;
inline bool Socket_IsStream(int32_t type) { return type == 0 || type == 3 || type == 6 || type == 7; }
inline bool Socket_IsDatagram(int32_t type) { return type == 1 || type == 4 || type == 5; }

// The 12-byte header in front of every non-raw packet (little-endian words).
constexpr uint32_t kNetPacketMagic = 0xDEADC0DEu;
constexpr uint32_t kNetDebugMagic = 0xBE11C0DEu;
constexpr int32_t kNetHeaderSize = 12;
// The little-endian words of the wire formats (packet header, handshake,
// reliable datagrams).
inline uint32_t Net_GetWord(const uint8_t* p)
{
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline void Net_PutWord(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
// The largest packet payload a peer may announce; a longer one closes a
// stream connection, and a framed send of one is refused.
constexpr uint64_t kNetMaxPacket = 16u * 1024u * 1024u;
// The largest web-socket message: the largest packet with its header.
constexpr uint64_t kNetMaxMessage = kNetMaxPacket + kNetHeaderSize;

// Connection states of a socket a server accepted.
enum ConnState : int32_t { CONN_NEW = 0, CONN_LOGIN = 1, CONN_CONNECTED = 2, CONN_CLOSED = 3, CONN_WS_UPGRADE = 4 };

// Bytes dropped, by reason; tests read them and "-networkdebug" prints them.
enum NetDropReason : int32_t {
    DROP_BAD_MAGIC,
    DROP_OVERSIZE,
    DROP_BAD_CHECKSUM,
    DROP_MALFORMED_TYPE,
    DROP_UNMASKED_FRAME,
    DROP_DUPLICATE,
    DROP_UNKNOWN_PEER,
    DROP_TRUNCATED,  // the peer closed in the middle of a packet
    DROP_REASON_COUNT
};
const char* Net_DropName(int32_t reason);

// A growing byte block (only ever grows; steady traffic allocates nothing).
struct NetBytes {
    std::vector<uint8_t> bytes;
    size_t length = 0;
    void Append(const uint8_t* data, size_t count);
    void Clear() { length = 0; }
    // When bytes are kept, [cursor, end) is joined onto them, the whole moved
    // to work and the range pointed at it; otherwise nothing changes.
    void JoinInto(std::vector<uint8_t>& work, const uint8_t*& cursor, const uint8_t*& end);
};

// The receive buffer of a socket: a shared block, so that the data event of
// a packet read whole looks into its bytes where they were read instead of
// copying them. A read into a block that an event still looks into goes to
// a fresh block of the same size (the last buffer over the old one frees
// it); in steady traffic the events of one read are delivered before the
// next, so the one block is read into again.
class NetReceiveBuffer {
public:
    NetReceiveBuffer() = default;
    ~NetReceiveBuffer();
    NetReceiveBuffer(const NetReceiveBuffer&) = delete;
    NetReceiveBuffer& operator=(const NetReceiveBuffer&) = delete;

    uint8_t* data() const;
    size_t size() const;
    bool empty() const { return m_block == nullptr; }
    // Grows to at least n bytes, keeping them (never shrinks).
    void resize(size_t n);
    // Before a read from the start: makes the block one no buffer looks
    // into; false when no memory was there for a fresh one.
    bool Reclaim();
    // Whether a buffer may look into [p, p + n): the bytes lie in the block
    // and lending is on (the stream reader turns it on while it cuts what it
    // read; datagrams, read again into the same bytes, are copied).
    bool LendsFrom(const uint8_t* p, size_t n) const;
    // One count of the block for a buffer over bytes in it.
    SharedBlock* Lend();
    bool m_lending = false;

private:
    // The counts a block starts with: the socket's, less one per buffer lent.
    static constexpr int64_t kCounts = int64_t(1) << 40;
    // Gives up the socket's counts of the block for one of its own.
    void Take(SharedBlock* block);
    SharedBlock* m_block = nullptr;
    int64_t m_lent = 0;  // counts handed to buffers since the block was made or reclaimed
};

class zbSocket {
public:
    explicit zbSocket(int32_t type);
    // Takes an accepted handle; with the flag, a 4,096-byte receive buffer.
    zbSocket(int handle, int32_t type, bool withReceiveBuffer);
    ~zbSocket();
    zbSocket(const zbSocket&) = delete;
    zbSocket& operator=(const zbSocket&) = delete;

    // ---- the OS layer ----
    int32_t Create();
    // An accepted connection: non-blocking, no send delay, the time-outs.
    void ConfigureAccepted();
    int32_t Bind(int32_t port);
    int32_t Listen(int32_t backlog);
    int Accept();
    int32_t Connect(const char* host, int32_t port);
    int32_t PollConnect();
    int32_t BytesAvailable() const;
    int32_t Read(void* buffer, int32_t size, int32_t flags);
    // Source address text (valid until the next call) and port; the address
    // of this machine the datagram arrived at goes to m_arrivedAt.
    int32_t ReadFrom(void* buffer, int32_t size, int32_t flags, const char** addressText, int32_t* port);
    int32_t Write(const void* data, int32_t length);
    // With from, the datagram leaves from that address of this machine (an
    // answer from the address its question came to); the route's choice
    // when the system no longer has it.
    int32_t SendTo(const char* host, int32_t port, const void* data, int32_t length, const in6_pktinfo* from = nullptr);
    int32_t Broadcast(int32_t port, const void* data, int32_t length);
    void UpdateMulticastGroups(const std::set<uint32_t>& target);
    int32_t SetHardClose();
    int32_t SetTimeouts(int32_t receiveMs, int32_t sendMs);
    void Close();

    // ---- framing and receiving ----
    void AllocReceiveBuffer(int32_t size);
    int32_t SendPacket(const uint8_t* data, int32_t size);
    int32_t SendPacketTo(const char* host, int32_t port, const uint8_t* data, int32_t size, bool withHeader,
                         const in6_pktinfo* from = nullptr);
    int32_t SendWebSocket(const uint8_t* data, int32_t size, bool withHeader, bool isText);
    // After a framed packet or web-socket frame was cut short by the send.
    void EndCutStream();
    // Whether a framed packet of size payload bytes is one a peer of ours
    // takes on a stream; a larger one writes its line.
    bool FitsPacket(int32_t size);
    // Cuts the next packet out of [cursor, end); with bytes kept from an
    // earlier read both are moved onto the joined bytes.
    bool UnpackTXE(const uint8_t*& cursor, const uint8_t*& end, const uint8_t*& packet, int32_t& packetSize);
    bool Receive(zbServer* server);
    void ReceiveDatagrams();
    void DeliverData(int32_t size, const uint8_t* data, int32_t messageType);
    // The next complete web-socket message of a connection a server accepted.
    bool NextWebSocketMessage(const uint8_t*& cursor, const uint8_t*& end, const uint8_t*& message, int32_t& length,
                              bool& isText);

    // ---- the client connection and its handshake ----
    int32_t ConnectWrap(const char* url, int32_t port, bool handshake);
    int32_t ProcessTXEHandshake();
    int32_t ReadExactly(uint8_t* buffer, int32_t n);
    void UpdateConnect();
    void StartWebSocketClient();
    void DestroyWebSocketClient();

    void Drop(int32_t reason);
    // A peer off this machine reaching a listener that answers this machine
    // only: dropped, and the first such peer of the socket says why.
    void RefuseRemotePeer(const sockaddr_in6& from);

    int m_handle = -1;
    int m_broadcastHandle = -1;
    int32_t m_type = 0;
    int32_t m_msgFlags = 0;
    sockaddr_in6 m_acceptAddress{};
    int32_t m_state = CONN_NEW;
    bool m_debugger = false;
    bool m_connecting = false;
    bool m_wsConnecting = false;
    bool m_handshakeWanted = false;
    bool m_handshakeRunning = false;
    bool m_reliable = false;
    bool m_raw = false;
    bool m_multicast = false;
    // Bound to a port for others to reach (a server, or a socket bound by
    // network_create_socket_ext): peers off this machine are refused unless
    // listeners are open to every interface.
    bool m_listener = false;
    bool m_remoteRefusalShown = false;
    // Set when the peer announced an oversize packet, closed mid-stream or
    // sent a web-socket Close: the owner frees the connection.
    bool m_broken = false;
    int32_t m_handshakeStep = 0;
    int64_t m_handshakeStepStart = 0;
    int64_t m_connectStart = 0;
    IBuffer* m_packetBuffer = nullptr;
    NetReceiveBuffer m_receive;  // its size is the capacity
    std::vector<uint8_t> m_send;
    NetBytes m_leftover;     // an incomplete packet kept for the next read
    NetBytes m_wsLeftover;   // an incomplete web-socket frame or upgrade request
    NetBytes m_wsMessage;    // the fragments of a web-socket message
    bool m_wsMessageText = false;
    // A piece of the message in progress came unmasked: the rest of its
    // pieces are dropped with it, up to its final one.
    bool m_wsMessageDropped = false;
    int32_t m_id = -1;
    char m_addressText[64] = {};
    int32_t m_port = 0;
    // The address of this machine the last datagram read was sent to (a
    // socket bound to every address has several); unknown: ipi6_addr all 0.
    in6_pktinfo m_arrivedAt{};
    int32_t m_otherPort = 0;
    int32_t m_receiveTimeout = 120;
    int32_t m_sendTimeout = 120;
    std::string m_wsProtocol;
    zbServer* m_owner = nullptr;
    WebSocketUrl* m_url = nullptr;
    WebSocketClient* m_wsClient = nullptr;
    std::set<uint32_t> m_joined;
    uint32_t m_drops[DROP_REASON_COUNT] = {};
};

// ---- the server ----
// The listening server: one listening socket and a table of up to 1,024
// sockets polled together. A pass accepts clients, greets them, checks their
// login reply, upgrades web-socket clients from HTTP, reads their packets
// and notices disconnections. The web-socket frame writer goes with it.

// The connection handshake: an 18-byte greeting (the text and its zero), a
// 16-byte login reply and a 12-byte answer.
inline constexpr char kNetGreeting[] = "TX:Kelvor-Connect";
constexpr int32_t kNetGreetingSize = 18;
constexpr uint32_t kClientSignature1 = 0x4B4C5643u;
constexpr uint32_t kClientSignature2 = 0x1D5E7A21u;
constexpr uint32_t kServerSignature1 = 0x4B4C5653u;
constexpr uint32_t kServerSignature2 = 0x2E6F8B32u;

// What the debugger link lends the server (empty until it registers).
struct NetDebuggerHooks {
    void (*processPacket)(zbSocket* socket, IBuffer* packet, const uint8_t* data, int32_t size) = nullptr;
    void (*destroyIPSocket)() = nullptr;
    void (*setConnected)(bool connected) = nullptr;
    void (*setPaused)(bool paused) = nullptr;
    void (*resetBreakpoints)() = nullptr;
};
// Filled by debug/Debug_Link.cpp (Debug_LinkWireHooks).
extern NetDebuggerHooks g_NetDebuggerHooks;

class zbServer {
public:
    explicit zbServer(bool raw);
    ~zbServer();
    zbServer(const zbServer&) = delete;
    zbServer& operator=(const zbServer&) = delete;

    // 0, or negative when the socket cannot be made, bound or listened on.
    int32_t Start(int32_t kind, int32_t port, int32_t maxClients, bool debugger);
    void SetId(int32_t index);
    void Process();
    void Close();
    bool RemoveClient(zbSocket* socket);
    void ProcessPacket(zbSocket* client, const uint8_t* data, int32_t size, int32_t messageType);
    void UpgradeWebSocket(zbSocket* client, const uint8_t* data, int32_t size);
    static void ReadPeerName(zbSocket* socket);

    zbSocket* m_listen = nullptr;
    std::vector<zbSocket*> m_clients;  // 1,024 slots, the listening socket first
    std::vector<uint8_t> m_receive;
    int32_t m_id = -1;
    bool m_raw = false;
    int32_t m_kind = 0;
    int32_t m_maxClients = kServerMaxClients;
    int32_t m_clientCount = 0;

private:
    void StreamPass();
    void DatagramPass();
    void AcceptClient();
    void Refuse(zbSocket* socket);
    void Disconnect(zbSocket* client);
    bool AddClient(zbSocket* socket);
};

// One unmasked frame (FIN set; text or binary). When capacity is too small
// it holds the size needed afterwards and the call returns false.
bool WebSocketFrame_Write(uint8_t* buffer, int32_t& capacity, const uint8_t* data, int32_t length, bool isText);
// The Sec-WebSocket-Accept value of a key: base64 of SHA-1(key + GUID).
std::string WebSocket_AcceptValue(const std::string& key);

// ---- reliable datagrams ----
// A socket in reliable mode sends its framed datagrams
// checksummed and numbered, keeps each until the peer it went to acknowledges
// it and sends it again every few seconds, a bounded number of times. The
// receiver drops damaged datagrams and duplicates, delivers each payload once
// and acknowledges in batches. Wire layout (little-endian): u32 CRC-32 of
// bytes 4..end, type byte (0 plain, 1 data, 2 acknowledgement), 3 zero bytes,
// u32 sequence number (types 1 and 2), then the payload or the list of
// acknowledged sequence numbers.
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
// The sequence counter back to 1, everything forgotten (as a new process).
void Rely_Reset();
int32_t Rely_QueuedCount();

// ---- the table's entries that hold sockets and servers ----
// The entry's socket, a server entry's listening socket standing for it;
// null for an index out of range or not in use.
zbSocket* Network_EntrySocket(int32_t index);
void Network_DestroySocket(int32_t index);
// Frees the entry holding the socket; its index, or -1.
int32_t FreeSocket(zbSocket* socket);
// One pass of every server in the table.
void Network_PumpServers();
// The events of an entry, with its socket's address and port (the buffer
// as for Network_PostDataFrom).
void Network_PostData(int32_t id, IBuffer* buffer, int32_t size, int32_t messageType);
void Network_PostConnectResult(int32_t id, bool succeeded);

// ---- process-wide state of the socket layer ----
struct NetSettings {
    int32_t connectTimeoutMs = 50000;
    bool asyncConnect = false;
    bool debug = false;  // "-networkdebug": hex dumps and drop counts
    // Listeners answer peers on every interface only when this is set (the
    // environment variable OSTREL_NET_ALL_INTERFACES=1); else loopback only.
    bool allInterfaces = false;
};
extern NetSettings g_NetSettings;
// At a pass's start: what scripts set (the connect time-out and asynchronous
// connects) back to a fresh process's values; the switches of the command
// line and the environment stay.
void Network_ResetSettings();
extern int32_t g_LastNetworkError;
// The clock sockets read (microseconds); tests may put a virtual one here.
// Same-folder: Timing_Time by default (Net_SocketLayer); a seam for tests/net.
extern int64_t (*g_pNetClock)();

// Starts the layer once; also registers for interface-change notices.
int32_t Network_Init();
// Marks the set to be read and opens the route socket the kernel's IPv6
// address notices arrive on (again: the old one closed); false, with the
// line, when that fails.
bool Network_WatchInterfaces();
// A change notice: the next refresh reads the set again.
void Network_OnInterfaceChange();
// Reads the link-local interfaces again when a notice came since the last
// call (or at the first call); true when the set was read now.
bool Network_RefreshInterfaces();
const std::set<uint32_t>& Network_GetInterfaceSet();
// A dual-stack address for host ("localhost" is 127.0.0.1); IPv4 wins.
bool Network_ResolveAddress(const char* host, sockaddr_in6* out);
bool Network_AddressToText(const sockaddr_in6& address, char* buffer, size_t size);
bool Network_ResolveToText(const char* host, char* buffer, size_t size);
bool Network_IsLoopback(const sockaddr_in6& address);
// Whether an address text (the form Network_AddressToText writes) is one of
// this machine's: loopback, or an address of one of its interfaces.
bool Network_IsThisMachine(const char* text);
// Whether port is one a socket can bind, connect or send to (0..65535); a
// port outside writes its line with the socket's id. Ports are never cut to
// 16 bits: 65536 + n would reach port n.
bool Network_CheckPort(int32_t id, int32_t port);
// Writes the error line for errno (nothing for a code outside the table).
void Network_ReportError(int error);
void Console_HexDump(const uint8_t* data, int32_t length);
