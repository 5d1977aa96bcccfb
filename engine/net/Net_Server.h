// The listening server: one listening socket and a table of up to 1,024
// sockets polled together. A pass accepts clients, greets them, checks their
// login reply, upgrades web-socket clients from HTTP, reads their packets
// and notices disconnections. The web-socket frame writer lives here too.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "net/Net_Table.h"

class zbSocket;
class IBuffer;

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
