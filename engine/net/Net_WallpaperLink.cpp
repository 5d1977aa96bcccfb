// The link to the live-wallpaper host: one TCP connection to the loopback
// port, outside the socket table (the network step and the network events
// never see it). Packets both ways are a u32 little-endian length and that
// many bytes of JSON text. The link pings every interval, starts a new
// connection at the next ping time after it lost one, and checks every
// packet's length against the bytes it holds: a packet longer than the
// buffers, or one the host cut off by closing, is dropped and counted and
// the connection closed, so the next ping time reconnects.
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/ZBObjectBase.h"
#include "library/Json.h"
#include "net/Net_Wallpaper.h"
#include "platform/Console.h"

namespace {

NetworkManager* s_link = nullptr;

constexpr char kPingText[] = "{\"type\": \"ping\"}";

void CloseLink(NetworkManager* m)
{
    ++m->closes;
    delete m->socket;
    m->socket = nullptr;
    m->connected = false;
    m->pending.clear();
}

// Counts the drop; a packet that leaves the stream out of step closes the link.
void DropPacket(NetworkManager* m, int32_t reason, bool close)
{
    ++m->drops[reason];
    if (m->socket) m->socket->Drop(reason);
    ErrorConsole_Output("Wallpaper link: packet dropped (%s)%s\n", Net_DropName(reason),
                        close ? ", reconnecting at the next ping" : "");
    if (close) CloseLink(m);
}

int32_t PortSetting()
{
    const char* text = getenv("OSTREL_WALLPAPER_PORT");
    if (text == nullptr || *text == 0) return kWallpaperDefaultPort;
    char* end = nullptr;
    const long port = strtol(text, &end, 10);
    if (*end != 0 || port < 1 || port > 65535) {
        ErrorConsole_Output("OSTREL_WALLPAPER_PORT '%s' is not a port; using %d\n", text, kWallpaperDefaultPort);
        return kWallpaperDefaultPort;
    }
    return static_cast<int32_t>(port);
}

// A connection in progress that completed (or failed) since the last look.
void UpdateConnecting(NetworkManager* m)
{
    if (m->socket == nullptr || m->connected) return;
    const int32_t r = m->socket->PollConnect();
    if (r > 0) m->connected = true;
    else if (r < 0) CloseLink(m);
}

}  // namespace

void NetworkManager_Receive(NetworkManager* m, const uint8_t* bytes, size_t count)
{
    m->pending.insert(m->pending.end(), bytes, bytes + count);
    std::vector<uint8_t> work;
    work.swap(m->pending);
    size_t at = 0;
    std::string message;
    while (work.size() - at >= 4) {
        const uint64_t n = Net_GetWord(work.data() + at);
        if (n > static_cast<uint64_t>(kWallpaperMaxText)) {
            DropPacket(m, DROP_OVERSIZE, true);
            return;
        }
        if (work.size() - at - 4 < n) break;
        message.assign(reinterpret_cast<const char*>(work.data() + at + 4), static_cast<size_t>(n));
        DebugConsole_Output("NetworkManager::Process, processing message of %i bytes: %s.\n", static_cast<int>(n),
                            message.c_str());
        at += 4 + static_cast<size_t>(n);
        const uint32_t closes = m->closes;
        NetworkManager_HandlePacket(m, message.c_str());
        // A reply that failed closed the link: the rest of the stream goes with it.
        if (m->closes != closes) return;
    }
    work.erase(work.begin(), work.begin() + static_cast<ptrdiff_t>(at));
    m->pending.swap(work);
}

NetworkManager* NetworkManager_Get() { return s_link; }

void NetworkManager_Init()
{
    if (s_link) return;
    s_link = new NetworkManager();
    s_link->port = PortSetting();
    s_link->receive.resize(kWallpaperMaxText);
    NetworkManager_Connect(s_link);
}

void NetworkManager_Free()
{
    if (s_link == nullptr) return;
    CloseLink(s_link);
    delete s_link;
    s_link = nullptr;
}

void NetworkManager_Connect(NetworkManager* m)
{
    if (m->socket) return;
    Network_Init();
    m->socket = new zbSocket(SOCKET_TCP);
    m->connected = false;
    m->pending.clear();
    ++m->connects;
    if (m->socket->Create() != 0 && m->socket->m_handle < 0) {
        ErrorConsole_Output("Error connecting socket to %s:%i. Error code: %i, errno: %i!\n", m->host.c_str(),
                            m->port, -1, errno);
        CloseLink(m);
        return;
    }
    ErrorConsole_Output("Connecting to %s:%i...\n", m->host.c_str(), m->port);
    const bool savedAsync = g_NetSettings.asyncConnect;
    g_NetSettings.asyncConnect = true;
    const int32_t r = m->socket->Connect(m->host.c_str(), m->port);
    const int error = errno;
    g_NetSettings.asyncConnect = savedAsync;
    if (r < 0) {
        ErrorConsole_Output("Error connecting socket to %s:%i. Error code: %i, errno: %i!\n", m->host.c_str(),
                            m->port, r, error);
        CloseLink(m);
    }
}

void NetworkManager_Process(NetworkManager* m)
{
    UpdateConnecting(m);
    const int64_t now = g_pNetClock();
    if (now - m->lastPing >= m->pingInterval) {
        m->lastPing = now;
        // A connection still not made a whole interval after it started is begun again.
        if (m->socket && !m->connected && now - m->socket->m_connectStart >= m->pingInterval) CloseLink(m);
        NetworkManager_Connect(m);
        UpdateConnecting(m);
        if (m->socket == nullptr) return;
        if (m->connected) {
            const int32_t r = NetworkManager_Send(m, kPingText, static_cast<int32_t>(sizeof kPingText - 1));
            if (r < 0) return;
        }
    }
    if (m->socket == nullptr || !m->connected) return;

    const int32_t r = m->socket->Read(m->receive.data(), kWallpaperMaxText, MSG_DONTWAIT);
    if (r < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) return;
        ErrorConsole_Output("Wallpaper link: read failed (errno %d), reconnecting at the next ping\n", errno);
        CloseLink(m);
        return;
    }
    if (r == 0) {
        // The host closed the connection; a packet it had begun is lost.
        if (!m->pending.empty()) DropPacket(m, DROP_TRUNCATED, false);
        DebugConsole_Output("Wallpaper link: the host closed the connection\n");
        CloseLink(m);
        return;
    }
    DebugConsole_Output("NetworkManager::Process, read %i bytes.\n", r);
    NetworkManager_Receive(m, m->receive.data(), static_cast<size_t>(r));
}

int32_t NetworkManager_Send(NetworkManager* m, const char* text, int32_t length)
{
    if (m->socket == nullptr || !m->connected || length < 0) return -1;
    if (length > kWallpaperMaxText) {
        ErrorConsole_Output("Wallpaper link: a packet of %d bytes is over the %d a packet may hold; not sent\n", length,
                            kWallpaperMaxText);
        return -1;
    }
    m->send.resize(4 + static_cast<size_t>(length));
    Net_PutWord(m->send.data(), static_cast<uint32_t>(length));
    if (length > 0) memcpy(m->send.data() + 4, text, static_cast<size_t>(length));
    const int32_t total = static_cast<int32_t>(m->send.size());
    const int32_t r = m->socket->Write(m->send.data(), total);
    if (r < 0) {
        ErrorConsole_Output("Error sending packet. Error code: %i!\n", r);
        CloseLink(m);
    } else if (r < total) {
        // The host would read whatever follows as the rest of this packet.
        ErrorConsole_Output("Wallpaper link: a packet went out cut short (%d of %d bytes), reconnecting at the next ping\n",
                            r, total);
        CloseLink(m);
    }
    return r;
}

void NetworkManager_HandlePacket(NetworkManager* m, const char* text)
{
    // What the host sends is reported on the error console, never raised as a script error.
    WallpaperHostReports hostReports;
    RValue packet;
    RValue_InitUndefined(&packet);
    if (!JSON_TextToRValue(&packet, text)) {
        ErrorConsole_Output("JSON parse error of packet.\n");
        ++m->drops[DROP_MALFORMED_TYPE];
        return;
    }
    ZBObjectBase* object = Wallpaper_StructOf(&packet);
    if (object == nullptr) {
        ErrorConsole_Output("Unsupported structure of packet.\n");
        ++m->drops[DROP_MALFORMED_TYPE];
        RValue_Release(&packet);
        return;
    }
    const RValue* typeValue = Wallpaper_Member(object, "type");
    const char* type = typeValue && KindOf(typeValue) == VALUE_STRING ? RValue_GetText(typeValue) : nullptr;
    const RValue* value = Wallpaper_Member(object, "value");
    if (type == nullptr) {
        // No type: nothing to do.
    } else if (strcmp(type, "config_update") == 0) {
        Wallpaper_ApplyUpdateValue(value);
    } else if (strcmp(type, "config_reset") == 0) {
        Wallpaper_Reset();
    } else if (strcmp(type, "connected") == 0) {
        if (value) Wallpaper_ApplyUpdateValue(value);
        Wallpaper_SendDefinition();
        Wallpaper_SendConfig();
    }
    RValue_Release(&packet);
}
