// The "Networking.." built-ins (sockets and servers as table indices) and the
// live wallpaper's wallpaper_set_config.
#include <string>

#include "core/Code_Function.h"
#include "core/Error.h"
#include "core/IBuffer.h"
#include "core/RValue.h"
#include "net/Net_Slots.h"
#include "net/Net_Socket.h"
#include "net/Net_Table.h"
#include "net/Net_Wallpaper.h"
#include "platform/Console.h"

namespace {

// Socket and buffer indices are read as ids: NaN or a number past the int32
// range names none, where its low word would name entry 0. Types, ports,
// sizes and times are held at the range's ends, so 2^32 + 80 is no port 80
// and a size past the range counts past the buffer's end.
constexpr int32_t kNoIndex = -1;

int32_t IndexArg(RValue* args, int32_t i) { return ZBGetIdHeld(args, i, kNoIndex); }

// The entry's own socket when the index names an entry in use.
zbSocket* OwnSocket(int32_t index)
{
    if (index < 0 || index >= kSocketTableSize || !g_SocketTable[index].inUse) return nullptr;
    return g_SocketTable[index].socket;
}

// A connection still in the engine's handshake is not made for the game yet:
// the server takes the first bytes after its greeting for the login reply,
// so a send now would cost the connection. It fails, as one before the
// connection is made does.
bool InHandshake(const zbSocket* s)
{
    if (!s->m_handshakeRunning) return false;
    ErrorConsole_Output("Socket(%d): the connection is still in its handshake; nothing sent\n", s->m_id);
    return true;
}

int32_t CreateSocket(int32_t type)
{
    if (type == SOCKET_BLUETOOTH) {
        Error_Report("Error: Bluetooth not yet implemented");
        return -1;
    }
    const int32_t index = Network_NewSocket(type);
    if (index < 0) Error_Report("Cannot allocate any more sockets");
    return index;
}

void F_NetworkCreateSocket(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(&result, -1);
    Network_Init();
    SocketLock lock;
    RValue_InitReal(&result, CreateSocket(ZBGetInt32Held(args, 0)));
}

void F_NetworkCreateSocketExt(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(&result, -1);
    Network_Init();
    SocketLock lock;
    const int32_t type = ZBGetInt32Held(args, 0);
    const int32_t index = CreateSocket(type);
    if (index < 0) return;
    zbSocket* s = g_SocketTable[index].socket;
    s->m_listener = true;
    if (s->Create() != 0 && s->m_handle < 0) {
        Network_DestroySocket(index);
        return;
    }
    if (type != 3) {
        // The port's conversion may run game code that destroys the socket.
        const int32_t port = ZBGetInt32Held(args, 1);
        s = OwnSocket(index);
        if (s == nullptr) return;
        if (s->Bind(port) != 0) {
            Network_DestroySocket(index);
            return;
        }
    }
    RValue_InitReal(&result, index);
}

void CreateServer(RValue& result, RValue* args, bool raw)
{
    RValue_InitReal(&result, -1);
    Network_Init();
    SocketLock lock;
    const auto [type, port, maxClients] = ZBGetInt32sHeld<3>(args, 0);
    if (maxClients > kServerMaxClients) {
        Error_Report("Maximum number of clients for server must be less than %d on this platform", kServerMaxClients);
        return;
    }
    if (maxClients < 1) {
        Error_Report("Maximum number of clients for server cannot be less than 1");
        return;
    }
    if (type == SOCKET_BLUETOOTH) {
        Error_Report("Error: Bluetooth not yet implemented");
        return;
    }
    if (type == SOCKET_WSS) {
        Error_Report("Error: WSS not yet implemented");
        return;
    }
    const int32_t index = Network_AllocSlot();
    if (index < 0) {
        Error_Report("Cannot allocate anymore sockets");
        return;
    }
    auto* server = new zbServer(raw);
    g_SocketTable[index].server = server;
    if (server->Start(type, port, maxClients, false) != 0) {
        server->Close();
        delete server;
        g_SocketTable[index] = SocketEntry{};
        return;
    }
    server->SetId(index);
    RValue_InitReal(&result, index);
}

void F_NetworkCreateServer(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CreateServer(result, args, false);
}

void F_NetworkCreateServerRaw(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CreateServer(result, args, true);
}

// Connects a socket found in the table.
int32_t ConnectSocket(zbSocket* s, const char* url, int32_t port, bool raw, bool async)
{
    s->m_raw = raw;
    const bool savedAsync = g_NetSettings.asyncConnect;
    if (async) g_NetSettings.asyncConnect = true;
    int32_t r;
    // A raw connection never runs the handshake: the waiting form connects
    // directly, and clears a handshake flag an earlier connect left, since
    // the asynchronous-connect setting finishes it in the network step.
    if (raw && !async && !(s->m_type == SOCKET_WS || s->m_type == SOCKET_WSS)) {
        s->m_handshakeWanted = false;
        r = s->Connect(url, port);
    } else {
        r = s->ConnectWrap(url, port, !raw);
    }
    g_NetSettings.asyncConnect = savedAsync;
    return r;
}

// The four connect built-ins: raw or not, waiting or not.
void Connect(RValue& result, int32_t argc, RValue* args, bool raw, bool async)
{
    RValue_InitReal(&result, raw && !async ? -1 : 0);
    Network_Init();
    if (!raw && argc != 3) {
        Error_Report("Illegal argument count");
        return;
    }
    const int32_t index = IndexArg(args, 0);
    if (index < 0) {
        Error_Report("Illegal socket index");
        return;
    }
    int32_t r = -1;
    {
        SocketLock lock;
        zbSocket* s = OwnSocket(index);
        if (s != nullptr) {
            // The conversions may run game code that destroys the socket: it
            // is looked up again after them.
            const std::string address = ZBGetString(args, 1);
            const int32_t port = ZBGetInt32Held(args, 2);
            s = OwnSocket(index);
            if (s != nullptr && g_SocketTable[index].serverClient) {
                // A connection a server accepted is the server's: a connect
                // would close it under the server, which would never see it
                // go (no disconnect event, its place kept for good).
                ErrorConsole_Output("Socket(%d): a connection a server accepted cannot connect\n", index);
                s = nullptr;
            } else if (s != nullptr) {
                r = ConnectSocket(s, address.c_str(), port, raw, async);
            }
        }
        if (s == nullptr) {
            // No socket of its own to connect: a failure. 0 would read as a
            // connection made, or from the asynchronous forms as socket 0.
            RValue_InitReal(&result, -1);
            return;
        }
    }
    Network_FlushEvents();
    if (async) RValue_InitReal(&result, r >= 0 ? index : -1);
    else RValue_InitReal(&result, r);
}

void F_NetworkConnect(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Connect(result, argc, args, false, false);
}
void F_NetworkConnectRaw(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Connect(result, argc, args, true, false);
}
void F_NetworkConnectAsync(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Connect(result, argc, args, false, true);
}
void F_NetworkConnectRawAsync(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    Connect(result, argc, args, true, true);
}

void F_NetworkSendPacket(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(&result, -1);
    SocketLock lock;
    const int32_t index = IndexArg(args, 0);
    zbSocket* s = Network_EntrySocket(index);
    if (s == nullptr) return;
    if (s->m_raw && Socket_IsStream(s->m_type))
        ErrorConsole_Output(
            "WARNING: network_send_packet() called on RAW socket - you appear to be mixing raw/non-raw APIs.\n");
    const int32_t buffer = IndexArg(args, 1);
    int32_t size = ZBGetInt32Held(args, 2);
    s = Network_EntrySocket(index);  // the conversions may have destroyed it
    if (s == nullptr) return;
    IBuffer* b = Network_SendBuffer(buffer, size);
    if (b == nullptr || InHandshake(s)) return;
    if (s->m_type == SOCKET_WS || s->m_type == SOCKET_WSS)
        RValue_InitReal(&result, s->SendWebSocket(b->Data(), size, true, false));
    else RValue_InitReal(&result, s->SendPacket(b->Data(), size));
}

void F_NetworkSendRaw(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitReal(&result, -1);
    SocketLock lock;
    // Read in the script's order, all before the options are checked.
    const int32_t index = IndexArg(args, 0);
    const int32_t buffer = IndexArg(args, 1);
    int32_t size = ZBGetInt32Held(args, 2);
    const int32_t options = argc > 3 ? ZBGetInt32Held(args, 3) : 0;
    // Both kind bits is the combined-use error, whatever other bits are set.
    constexpr int32_t kBinaryAndText = 3;
    if ((options & kBinaryAndText) == kBinaryAndText) {
        Error_Report("network_send_raw() - Invalid combined use of network_send_binary and network_send_text");
        return;
    }
    if (options > 3 || options < 0) {
        Error_Report("network_send_raw() - Invalid 'options' parameter");
        return;
    }
    zbSocket* s = Network_EntrySocket(index);
    if (s == nullptr) return;
    if (!s->m_raw && Socket_IsStream(s->m_type))
        ErrorConsole_Output(
            "WARNING: network_send_raw() called on NON-RAW socket - you appear to be mixing raw/non-raw APIs.\n");
    IBuffer* b = Network_SendBuffer(buffer, size);
    if (b == nullptr || InHandshake(s)) return;
    if (s->m_type == SOCKET_WS || s->m_type == SOCKET_WSS) {
        RValue_InitReal(&result, s->SendWebSocket(b->Data(), size, false, (options & 2) != 0));
        return;
    }
    if (options & 1)
        ErrorConsole_Output(
            "network_send_raw() - Invalid use of network_send_binary option with non-WebSocket socket\n");
    else if (options & 2)
        ErrorConsole_Output("network_send_raw() - Invalid use of network_send_text option with non-WebSocket socket\n");
    RValue_InitReal(&result, s->Write(b->Data(), size));
}

void F_NetworkSendBroadcast(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(&result, -1);
    SocketLock lock;
    const int32_t index = IndexArg(args, 0);
    zbSocket* s = Network_EntrySocket(index);
    if (s == nullptr) return;
    // The conversions may run game code that destroys the socket or deletes
    // the buffer: both are looked up after them.
    const int32_t port = ZBGetInt32Held(args, 1);
    const int32_t buffer = IndexArg(args, 2);
    int32_t size = ZBGetInt32Held(args, 3);
    s = Network_EntrySocket(index);
    if (s == nullptr) return;
    IBuffer* b = Network_SendBuffer(buffer, size);
    if (b == nullptr) {
        Error_Report("Illegal Buffer ID");
        return;
    }
    const int32_t r = s->Broadcast(port, b->Data(), size);
    RValue_InitReal(&result, r < 0 ? r : size);
}

void SendUdp(RValue& result, RValue* args, bool withHeader)
{
    Network_Init();
    const int32_t index = IndexArg(args, 0);
    const char* host = ZBGetString(args, 1);
    const int32_t port = ZBGetInt32Held(args, 2);
    const int32_t buffer = IndexArg(args, 3);
    const int32_t size = ZBGetInt32Held(args, 4);
    RValue_InitReal(&result, Network_SendUDP(index, host, port, buffer, size, withHeader));
}
void F_NetworkSendUdp(RValue& result, CInstance*, CInstance*, int32_t, RValue* args) { SendUdp(result, args, true); }
void F_NetworkSendUdpRaw(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    SendUdp(result, args, false);
}

void F_NetworkResolve(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    Network_Init();
    char text[64];
    if (!Network_ResolveToText(ZBGetString(args, 0), text, sizeof text)) text[0] = 0;
    RValue_InitString(&result, text);
}

void F_NetworkDestroy(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(&result, -1);
    Network_DestroySocket(IndexArg(args, 0));
}

void F_NetworkSetTimeout(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RValue_InitReal(&result, 0);
    SocketLock lock;
    const int32_t index = IndexArg(args, 0);
    if (Network_EntrySocket(index) == nullptr) return;
    const auto [receiveMs, sendMs] = ZBGetInt32sHeld<2>(args, 1);
    // Looked up again: the conversions may have destroyed the socket.
    if (zbSocket* s = Network_EntrySocket(index)) RValue_InitReal(&result, s->SetTimeouts(receiveMs, sendMs));
}

void F_NetworkSetConfig(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    RValue_InitReal(&result, 0);
    SocketLock lock;
    // Only the arguments given are read: a missing value sets nothing and a
    // missing index names no entry.
    const int32_t option = argc > 0 ? ZBGetInt32Held(args, 0) : -1;
    const bool haveValue = argc > 1;
    // Options 0 and 1 read their value themselves; the others read an index.
    const int32_t index = haveValue && option > 1 ? IndexArg(args, 1) : kNoIndex;
    const bool server =
        index >= 0 && index < kSocketTableSize && g_SocketTable[index].inUse && g_SocketTable[index].server != nullptr;
    switch (option) {
    case 0:
        if (haveValue) g_NetSettings.connectTimeoutMs = ZBGetInt32Held(args, 1);
        return;
    case 1:
        if (haveValue) g_NetSettings.asyncConnect = ZBGetBool(args, 1);
        return;
    case 2:
    case 3:
        if (server) {
            Error_Report(option == 2 ? "unable to enable reliable UDP on a server it must be a socket"
                                     : "unable to disable reliable UDP on a server it must be a socket");
            return;
        }
        if (zbSocket* s = OwnSocket(index)) s->m_reliable = option == 2;
        return;
    case 4:
        if (zbSocket* s = Network_EntrySocket(index)) RValue_InitReal(&result, s->SetHardClose());
        return;
    case 5:
        if (server) {
            Error_Report("unable to set WS Protocol on a server it must be a socket");
            return;
        }
        if (OwnSocket(index) != nullptr) {
            const std::string protocol = argc > 2 ? ZBGetString(args, 2) : "";
            // Looked up again: the conversion may have destroyed the socket.
            if (zbSocket* s = OwnSocket(index)) s->m_wsProtocol = protocol;
        }
        return;
    case 6:
    case 7:
        if (zbSocket* s = Network_EntrySocket(index)) {
            s->m_multicast = option == 6;
            if (s->m_type == SOCKET_UDP)
                s->UpdateMulticastGroups(option == 6 ? Network_GetInterfaceSet() : std::set<uint32_t>{});
        }
        return;
    default:
        Error_Report("network_set_config : unknown parameter");
        RValue_InitReal(&result, -1);
        return;
    }
}

}  // namespace

void Network_RegisterBuiltins()
{
    // A new pass starts with an empty table.
    Network_FreeAllSockets();
    static const BuiltinFunctionRow kRows[] = {
        {"network_create_socket", F_NetworkCreateSocket, 1},
        {"network_create_socket_ext", F_NetworkCreateSocketExt, 2},
        {"network_create_server", F_NetworkCreateServer, 3},
        {"network_create_server_raw", F_NetworkCreateServerRaw, 3},
        {"network_connect", F_NetworkConnect, 3},
        {"network_connect_raw", F_NetworkConnectRaw, 3},
        {"network_connect_async", F_NetworkConnectAsync, 3},
        {"network_connect_raw_async", F_NetworkConnectRawAsync, 3},
        {"network_send_packet", F_NetworkSendPacket, 3},
        {"network_send_raw", F_NetworkSendRaw, 3},
        {"network_send_broadcast", F_NetworkSendBroadcast, 4},
        {"network_send_udp", F_NetworkSendUdp, 5},
        {"network_send_udp_raw", F_NetworkSendUdpRaw, 5},
        {"network_resolve", F_NetworkResolve, 1},
        {"network_destroy", F_NetworkDestroy, 1},
        {"network_set_timeout", F_NetworkSetTimeout, 3},
        {"network_set_config", F_NetworkSetConfig, -1},
    };
    Function_Attach(kRows);
}

namespace {

void F_WallpaperSetConfig(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    if (KindOf(&args[0]) != VALUE_ARRAY) {
        Error_Report("Error in LiveWallpaper config definition. Expected array.");
        return;
    }
    if (!Wallpaper_SetConfig(&args[0])) Error_Report("Error parsing LiveWallpaper initial config.");
}

}  // namespace

void Wallpaper_RegisterBuiltins()
{
    static const BuiltinFunctionRow kRows[] = {{"wallpaper_set_config", F_WallpaperSetConfig, 1}};
    Function_Attach(kRows);
}
