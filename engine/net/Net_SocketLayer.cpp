// The socket layer on POSIX: dual-stack IPv6 sockets (IPv4 peers as mapped
// addresses), non-blocking, connect's EINPROGRESS as would-block, poll for
// waiting, MSG_NOSIGNAL on every send, errno as readable lines. POSIX sockets
// stand in for Winsock 2.2, and getifaddrs with a netlink route socket for
// IP Helper's adapter list and its interface-change notice.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "net/Net_Socket.h"
#include "platform/Console.h"
#include "platform/Timing.h"

NetSettings g_NetSettings;
int32_t g_LastNetworkError = 0;
int64_t (*g_pNetClock)() = Timing_Time;

namespace {

bool s_netStarted = false;
// Set by every interface-change notice, and at start so that the first
// network step reads the set; taken back by the refresh.
std::atomic<uint8_t> s_interfacesChanged{1};
// The netlink route socket the kernel's IPv6 address notices arrive on
// (-1 when registering failed).
int s_interfaceNotices = -1;
std::set<uint32_t> s_interfaceSet;
char s_addressTextBuffer[256];

struct ErrorName {
    int code;
    const char* name;
    const char* text;
};
constexpr ErrorName kErrorNames[] = {
    {EINTR, "EINTR", "interrupted system call"},
    {EBADF, "EBADF", "bad file number"},
    {EACCES, "EACCES", "permission denied"},
    {EFAULT, "EFAULT", "bad address"},
    {EINVAL, "EINVAL", "invalid argument"},
    {EMFILE, "EMFILE", "too many open files"},
    {EWOULDBLOCK, "EWOULDBLOCK", "operation would block"},
    {EINPROGRESS, "EINPROGRESS", "operation now in progress"},
    {EALREADY, "EALREADY", "operation already in progress"},
    {ENOTSOCK, "ENOTSOCK", "socket operation on non-socket"},
    {EDESTADDRREQ, "EDESTADDRREQ", "destination address required"},
    {EMSGSIZE, "EMSGSIZE", "message too long"},
    {EPROTOTYPE, "EPROTOTYPE", "protocol wrong type for socket"},
    {ENOPROTOOPT, "ENOPROTOOPT", "bad protocol option / protocol not available"},
    {EPROTONOSUPPORT, "EPROTONOSUPPORT", "protocol not suppported"},
    {EOPNOTSUPP, "EOPNOTSUPP", "operation not supported on socket"},
    {ETIMEDOUT, "ETIMEDOUT", "Connection timed out."},
    {ECONNREFUSED, "ECONNREFUSED", "Connection refused."},
};

// The highest port number.
constexpr int32_t kNetMaxPort = 65535;

bool IsLinkLocal(const in6_addr& a) { return a.s6_addr[0] == 0xFE && (a.s6_addr[1] & 0xC0) == 0x80; }

void MapIPv4(const in_addr& v4, uint16_t portNetwork, sockaddr_in6* out)
{
    memset(out, 0, sizeof *out);
    out->sin6_family = AF_INET6;
    out->sin6_port = portNetwork;
    out->sin6_addr.s6_addr[10] = 0xFF;
    out->sin6_addr.s6_addr[11] = 0xFF;
    memcpy(&out->sin6_addr.s6_addr[12], &v4, 4);
}

int SetNonBlocking(int fd, bool on)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    if (flags < 0) return -1;
    return fcntl(fd, F_SETFL, on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK));
}

// The time-out as the unsigned count of milliseconds the option holds: a
// negative one is a very long wait, never a negative time the option refuses.
int SetTimeoutOption(int fd, int option, int32_t ms)
{
    const uint32_t held = static_cast<uint32_t>(ms);
    timeval tv{static_cast<time_t>(held / 1000), static_cast<suseconds_t>((held % 1000) * 1000)};
    return setsockopt(fd, SOL_SOCKET, option, &tv, sizeof tv);
}

// A host name that gave no address: the connect or send fails, and says why
// (the web-socket client writes the same line).
void ReportUnresolved(int32_t id, const char* host)
{
    ErrorConsole_Output("Socket(%d): Cannot resolve %s\n", id, host ? host : "");
}

// One datagram's message for recvmsg/sendmsg: its peer address, its bytes,
// and room for the control block naming this machine's address it came to
// or leaves from.
struct SocketLayer_PacketMessage {
    iovec part;
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in6_pktinfo))] = {};
    msghdr message{};
    SocketLayer_PacketMessage(sockaddr_in6* peer, void* bytes, size_t length) : part{bytes, length}
    {
        message.msg_name = peer;
        message.msg_namelen = sizeof *peer;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    SocketLayer_PacketMessage(const SocketLayer_PacketMessage&) = delete;
    SocketLayer_PacketMessage& operator=(const SocketLayer_PacketMessage&) = delete;
};

}  // namespace

int32_t Network_Init()
{
    if (s_netStarted) return 0;
    s_netStarted = true;
    const char* all = getenv("OSTREL_NET_ALL_INTERFACES");
    g_NetSettings.allInterfaces = all != nullptr && strcmp(all, "1") == 0;
    Network_WatchInterfaces();
    return 0;
}

void Network_ResetSettings()
{
    const NetSettings defaults;
    g_NetSettings.connectTimeoutMs = defaults.connectTimeoutMs;
    g_NetSettings.asyncConnect = defaults.asyncConnect;
}

bool Network_WatchInterfaces()
{
    // What changed before the registration is not known: the set is read afresh.
    Network_OnInterfaceChange();
    if (s_interfaceNotices >= 0) close(s_interfaceNotices);
    s_interfaceNotices = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_IPV6_IFADDR;
    if (s_interfaceNotices < 0 || bind(s_interfaceNotices, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        const int error = errno;
        if (s_interfaceNotices >= 0) close(s_interfaceNotices);
        s_interfaceNotices = -1;
        ErrorConsole_Output("Unable to register for network interface change events (%u)\n",
                            static_cast<unsigned>(error));
        return false;
    }
    return true;
}

void Network_OnInterfaceChange() { s_interfacesChanged.store(1); }

bool Network_RefreshInterfaces()
{
    // Every notice waiting is taken now; one reading of the set answers them
    // all. A queue that overflowed lost notices, so it counts as one too.
    if (s_interfaceNotices >= 0) {
        alignas(nlmsghdr) char notice[8192];
        for (;;) {
            const ssize_t r = recv(s_interfaceNotices, notice, sizeof notice, MSG_DONTWAIT);
            if (r > 0 || (r < 0 && errno == ENOBUFS)) Network_OnInterfaceChange();
            else if (!(r < 0 && errno == EINTR)) break;
        }
    }
    if (s_interfacesChanged.exchange(0) == 0) return false;
    s_interfaceSet.clear();
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return true;
    for (ifaddrs* i = list; i; i = i->ifa_next) {
        if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET6) continue;
        const auto* a = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
        if (IsLinkLocal(a->sin6_addr)) s_interfaceSet.insert(if_nametoindex(i->ifa_name));
    }
    freeifaddrs(list);
    return true;
}

const std::set<uint32_t>& Network_GetInterfaceSet() { return s_interfaceSet; }

bool Network_ResolveAddress(const char* host, sockaddr_in6* out)
{
    if (host == nullptr) return false;
    if (strcmp(host, "localhost") == 0) host = "127.0.0.1";
    addrinfo hints{};
    hints.ai_flags = AI_ALL | AI_ADDRCONFIG | AI_V4MAPPED;
    hints.ai_family = AF_UNSPEC;
    addrinfo* answers = nullptr;
    g_LastNetworkError = getaddrinfo(host, nullptr, &hints, &answers);
    if (g_LastNetworkError != 0) {
        // Numeric addresses need no configured interface.
        hints.ai_flags = AI_NUMERICHOST;
        g_LastNetworkError = getaddrinfo(host, nullptr, &hints, &answers);
        if (g_LastNetworkError != 0) return false;
    }
    sockaddr_in6 v4{}, v6{};
    bool haveV4 = false, haveV6 = false;
    for (addrinfo* a = answers; a; a = a->ai_next) {
        if (a->ai_family == AF_INET) {
            const auto* s = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            MapIPv4(s->sin_addr, s->sin_port, &v4);
            haveV4 = true;
        } else if (a->ai_family == AF_INET6) {
            const auto* s = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
            if (IN6_IS_ADDR_V4MAPPED(&s->sin6_addr)) {
                v4 = *s;
                haveV4 = true;
            } else {
                v6 = *s;
                haveV6 = true;
            }
        }
    }
    freeaddrinfo(answers);
    if (!haveV4 && !haveV6) return false;
    *out = haveV4 ? v4 : v6;
    return true;
}

bool Network_AddressToText(const sockaddr_in6& address, char* buffer, size_t size)
{
    if (size == 0) return false;
    buffer[0] = 0;
    if (address.sin6_family == AF_INET) {
        const auto& v4 = reinterpret_cast<const sockaddr_in&>(address);
        return inet_ntop(AF_INET, &v4.sin_addr, buffer, static_cast<socklen_t>(size)) != nullptr;
    }
    if (address.sin6_family != AF_INET6) return false;
    if (IN6_IS_ADDR_V4MAPPED(&address.sin6_addr)) {
        if (!inet_ntop(AF_INET, &address.sin6_addr.s6_addr[12], buffer, static_cast<socklen_t>(size))) {
            buffer[0] = 0;
            return false;
        }
        return true;
    }
    if (!inet_ntop(AF_INET6, &address.sin6_addr, buffer, static_cast<socklen_t>(size))) {
        buffer[0] = 0;
        return false;
    }
    if (IsLinkLocal(address.sin6_addr)) {
        const size_t used = strlen(buffer);
        snprintf(buffer + used, size - used, "%%%u", address.sin6_scope_id);
    }
    return true;
}

bool Network_ResolveToText(const char* host, char* buffer, size_t size)
{
    sockaddr_in6 address{};
    return Network_ResolveAddress(host, &address) && Network_AddressToText(address, buffer, size);
}

bool Network_IsLoopback(const sockaddr_in6& address)
{
    if (address.sin6_family != AF_INET6) return false;
    if (IN6_IS_ADDR_LOOPBACK(&address.sin6_addr)) return true;
    return IN6_IS_ADDR_V4MAPPED(&address.sin6_addr) && address.sin6_addr.s6_addr[12] == 127;
}

bool Network_IsThisMachine(const char* text)
{
    if (text == nullptr) return false;
    // A link-local address names its interface after '%'.
    char address[64];
    snprintf(address, sizeof address, "%s", text);
    char* percent = strchr(address, '%');
    const uint32_t scope = percent ? static_cast<uint32_t>(strtoul(percent + 1, nullptr, 10)) : 0;
    if (percent) *percent = 0;
    in_addr v4{};
    in6_addr v6{};
    const bool isV4 = inet_pton(AF_INET, address, &v4) == 1;
    if (!isV4 && inet_pton(AF_INET6, address, &v6) != 1) return false;
    if (!isV4 && IN6_IS_ADDR_V4MAPPED(&v6)) {
        memcpy(&v4, &v6.s6_addr[12], 4);
        return Network_IsThisMachine(inet_ntop(AF_INET, &v4, address, sizeof address));
    }
    // The whole of 127.0.0.0/8 and ::1 reach this machine.
    if (isV4 ? (ntohl(v4.s_addr) >> 24) == 127 : IN6_IS_ADDR_LOOPBACK(&v6)) return true;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next) {
        if (!i->ifa_addr) continue;
        if (isV4 && i->ifa_addr->sa_family == AF_INET) {
            found = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == v4.s_addr;
        } else if (!isV4 && i->ifa_addr->sa_family == AF_INET6) {
            const auto* a = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
            found = memcmp(&a->sin6_addr, &v6, sizeof v6) == 0 && (!IsLinkLocal(v6) || a->sin6_scope_id == scope);
        }
    }
    freeifaddrs(list);
    return found;
}

bool Network_CheckPort(int32_t id, int32_t port)
{
    if (port >= 0 && port <= kNetMaxPort) return true;
    ErrorConsole_Output("Socket(%d): port %d is out of range (0..%d)\n", id, port, kNetMaxPort);
    return false;
}

void Network_ReportError(int error)
{
    for (const ErrorName& e : kErrorNames) {
        if (e.code != error) continue;
        ErrorConsole_Output("Error (%s): %s\n", e.name, e.text);
        return;
    }
}

void Console_HexDump(const uint8_t* data, int32_t length)
{
    for (int32_t row = 0; row < length; row += 16) {
        char line[128];
        int used = snprintf(line, sizeof line, "%08x :: ", row);
        const int32_t n = length - row < 16 ? length - row : 16;
        for (int32_t i = 0; i < n; ++i) used += snprintf(line + used, sizeof line - used, " %02x", data[row + i]);
        used += snprintf(line + used, sizeof line - used, "\t");
        for (int32_t i = 0; i < n; ++i) {
            const uint8_t c = data[row + i];
            const bool shown = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
            used += snprintf(line + used, sizeof line - used, " %c", shown ? c : '.');
        }
        ErrorConsole_Output("%s\n", line);
    }
}

// ---- one socket ----

int32_t zbSocket::Create()
{
    if (m_handle < 0) {
        if (m_type == 0 || m_type == 6 || m_type == 7) m_handle = socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
        else if (m_type == 1) m_handle = socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        else return -1;
        if (m_handle < 0) {
            ErrorConsole_Output("Error: Can't create socket\n");
            return -1;
        }
    }
    int r = 0;
    if (m_type != 1) {
        const int one = 1;
        r = setsockopt(m_handle, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        if (r != 0) {
            ErrorConsole_Output("Error (0x%8x): Could not set socket option\n", errno);
            return r;
        }
        const linger l{m_debugger ? 1 : 0, 0};
        r = setsockopt(m_handle, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        if (r != 0) {
            ErrorConsole_Output("Error (0x%08x): Could not set socket option\n", errno);
            return r;
        }
    }
    const int zero = 0;
    r = setsockopt(m_handle, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    if (r != 0) {
        ErrorConsole_Output("Error attempting to set IPV6_V6ONLY\n");
        return r;
    }
    // Each datagram says which address of this machine it came to (also an
    // IPv4 one, as a mapped address), so that answers leave from it. Without
    // it they leave from the address the route picks.
    if (m_type == 1) {
        const int one = 1;
        if (setsockopt(m_handle, IPPROTO_IPV6, IPV6_RECVPKTINFO, &one, sizeof one) != 0)
            ErrorConsole_Output("Socket(%d): arrival addresses unknown, answers leave from the route's (%d)\n", m_id,
                                errno);
    }
    if (SetNonBlocking(m_handle, true) != 0) ErrorConsole_Output("Error: Can't put socket into ASYNC mode\n");
    r = SetTimeoutOption(m_handle, SO_RCVTIMEO, m_receiveTimeout);
    if (r == 0) r = SetTimeoutOption(m_handle, SO_SNDTIMEO, m_sendTimeout);
    return r;
}

void zbSocket::ConfigureAccepted()
{
    const int one = 1;
    setsockopt(m_handle, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const linger l{m_debugger ? 1 : 0, 0};
    setsockopt(m_handle, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    if (SetNonBlocking(m_handle, true) != 0) ErrorConsole_Output("Error: Can't put socket into ASYNC mode\n");
    if (SetTimeoutOption(m_handle, SO_RCVTIMEO, m_receiveTimeout) == 0) SetTimeoutOption(m_handle, SO_SNDTIMEO, m_sendTimeout);
}

int32_t zbSocket::Bind(int32_t port)
{
    if (!Network_CheckPort(m_id, port)) return -1;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_addr = in6addr_any;
    address.sin6_port = htons(static_cast<uint16_t>(port));
    if (Socket_IsStream(m_type)) {
        // Connections an earlier listener on the port accepted wind down
        // after it closed (FIN-WAIT, TIME-WAIT); the system refuses the port
        // to a socket without address reuse until they are gone, and a
        // server started again must not wait for them. Reuse still refuses a
        // port another listener holds.
        const int one = 1;
        setsockopt(m_handle, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    }
    int r = bind(m_handle, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (r == 0) return 0;
    ErrorConsole_Output("Error (0x%8x): Can't bind port\n", errno);
    ErrorConsole_Output("Setting SO_REUSEADDR and retrying...");
    const int one = 1;
    setsockopt(m_handle, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    r = bind(m_handle, reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (r != 0) ErrorConsole_Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", errno);
    return r;
}

int32_t zbSocket::Listen(int32_t backlog)
{
    const int r = listen(m_handle, backlog);
    if (r != 0) ErrorConsole_Output("Error: Can't listen to socket\n");
    return r;
}

int zbSocket::Accept()
{
    socklen_t length = sizeof m_acceptAddress;
    const int h = accept4(m_handle, reinterpret_cast<sockaddr*>(&m_acceptAddress), &length, SOCK_CLOEXEC);
    if (h < 0) Network_ReportError(errno);
    return h;
}

int32_t zbSocket::Connect(const char* host, int32_t port)
{
    if (!Network_CheckPort(m_id, port)) return -1;
    sockaddr_in6 address{};
    if (!Network_ResolveAddress(host, &address)) {
        ReportUnresolved(m_id, host);
        return -1;
    }
    address.sin6_port = htons(static_cast<uint16_t>(port));
    if (m_connecting || m_handshakeRunning) {
        // An asynchronous connect still connecting or in its handshake: this
        // call closes its connection (below), so it ends now with its failed
        // event; its handshake would otherwise go on to read, and close, the
        // connection a later call makes.
        m_connecting = false;
        m_handshakeRunning = false;
        Network_PostConnectResult(m_id, false);
    }
    char text[64];
    Network_AddressToText(address, text, sizeof text);
    snprintf(m_addressText, sizeof m_addressText, "%s", text);
    m_port = port;
    if (m_handle < 0 && Create() != 0 && m_handle < 0) return -1;
    sockaddr_in6 peer{};
    socklen_t peerLength = sizeof peer;
    // A datagram socket's connect only names where its datagrams go: a new
    // one replaces the old on the same handle, which keeps its port.
    if (Socket_IsStream(m_type) && getpeername(m_handle, reinterpret_cast<sockaddr*>(&peer), &peerLength) == 0) {
        // The handle still holds its earlier connection, whose peer may be
        // long gone: connect would report it made (a non-blocking connect
        // leaves the socket "connecting" for the system). As Winsock answers
        // such a connect, it fails and the handle closes; the next connect
        // makes a new connection.
        ErrorConsole_Output("Socket(%d): Connection to %s failed (%u)\n", m_id, host, static_cast<unsigned>(EISCONN));
        Close();
        g_LastNetworkError = EISCONN;
        return -1;
    }
    const int one = 1, zero = 0;
    setsockopt(m_handle, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const linger l{1, 0};
    if (setsockopt(m_handle, SOL_SOCKET, SO_LINGER, &l, sizeof l) != 0)
        ErrorConsole_Output("Error (0x%08x): Could not set socket option\n", errno);
    setsockopt(m_handle, IPPROTO_IPV6, IPV6_V6ONLY, &zero, sizeof zero);
    if (SetNonBlocking(m_handle, true) != 0) ErrorConsole_Output("fcntl failed with error: %d\n", errno);
    if (Socket_IsDatagram(m_type)) {
        // A refusal the old peer sent back (its port closed) waits on the
        // handle until read: it is no answer of the new peer, and would fail
        // this connect or the next send.
        int stale = 0;
        socklen_t staleLength = sizeof stale;
        getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &stale, &staleLength);
    }
    int r = connect(m_handle, reinterpret_cast<sockaddr*>(&address), sizeof address);
    g_LastNetworkError = r == 0 ? 0 : errno;
    if (r != 0 && errno != EINPROGRESS) {
        ErrorConsole_Output("Socket(%d): Connection to %s failed (%u)\n", m_id, host, static_cast<unsigned>(errno));
        Close();
        return -1;
    }
    if (g_NetSettings.asyncConnect) {
        m_connecting = true;
        m_connectStart = g_pNetClock();
        return 0;
    }
    // A time-out below zero is none at all (poll would wait for ever).
    pollfd p{m_handle, POLLOUT, 0};
    r = poll(&p, 1, std::max(g_NetSettings.connectTimeoutMs, 0));
    if (r == 1) {
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
            ErrorConsole_Output("Socket(%d): Connection to %s failed (unknown error)\n", m_id, host);
        } else if (error == 0) {
            // Connected; reads and writes of script sockets stay non-blocking.
            return 0;
        } else {
            ErrorConsole_Output("Socket(%d): Connection to %s failed (%u)\n", m_id, host, static_cast<unsigned>(error));
        }
    } else {
        ErrorConsole_Output("Socket(%d): Connection to %s failed (timeout)\n", m_id, host);
    }
    Close();
    g_LastNetworkError = -1;
    return -1;
}

int32_t zbSocket::PollConnect()
{
    if (m_handle < 0) return -1;
    pollfd p{m_handle, POLLOUT, 0};
    if (poll(&p, 1, 0) != 1) return 0;
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(m_handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
        ErrorConsole_Output("Socket(%d): Connection failed (unknown error)\n", m_id);
        return -1;
    }
    if (error != 0) {
        ErrorConsole_Output("Socket(%d): Connection failed (%u)\n", m_id, static_cast<unsigned>(error));
        return -1;
    }
    return 1;
}

int32_t zbSocket::BytesAvailable() const
{
    if (m_handle < 0) return 0;
    int n = 0;
    if (ioctl(m_handle, FIONREAD, &n) != 0) return 0;
    return n;
}

int32_t zbSocket::Read(void* buffer, int32_t size, int32_t flags)
{
    if (m_handle < 0) return -1;
    return static_cast<int32_t>(recv(m_handle, buffer, static_cast<size_t>(size), flags | m_msgFlags));
}

int32_t zbSocket::ReadFrom(void* buffer, int32_t size, int32_t flags, const char** addressText, int32_t* port)
{
    if (m_handle < 0) return -1;
    sockaddr_in6 from{};
    SocketLayer_PacketMessage m(&from, buffer, static_cast<size_t>(size));
    const ssize_t r = recvmsg(m_handle, &m.message, flags | m_msgFlags);
    if (r < 0) return static_cast<int32_t>(r);
    m_arrivedAt = in6_pktinfo{};
    for (cmsghdr* c = CMSG_FIRSTHDR(&m.message); c != nullptr; c = CMSG_NXTHDR(&m.message, c))
        if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_PKTINFO &&
            c->cmsg_len >= CMSG_LEN(sizeof(in6_pktinfo)))
            memcpy(&m_arrivedAt, CMSG_DATA(c), sizeof m_arrivedAt);
    if (addressText) {
        Network_AddressToText(from, s_addressTextBuffer, sizeof s_addressTextBuffer);
        *addressText = s_addressTextBuffer;
    }
    if (port) *port = from.sin6_family == AF_INET6 ? ntohs(from.sin6_port) : 0;
    // Datagrams from other machines to a listener are dropped unless
    // listeners are open.
    if (m_listener && !g_NetSettings.allInterfaces && !Network_IsLoopback(from)) {
        RefuseRemotePeer(from);
        return 0;
    }
    return static_cast<int32_t>(r);
}

void zbSocket::RefuseRemotePeer(const sockaddr_in6& from)
{
    Drop(DROP_UNKNOWN_PEER);
    if (m_remoteRefusalShown) return;
    // Once a socket: a flood of datagrams would otherwise be a flood of lines.
    m_remoteRefusalShown = true;
    char text[64];
    Network_AddressToText(from, text, sizeof text);
    ErrorConsole_Output(
        "Socket(%d): refused %s, a peer off this machine: listeners answer this machine only unless "
        "OSTREL_NET_ALL_INTERFACES=1 is set\n",
        m_id, text);
}

int32_t zbSocket::Write(const void* data, int32_t length)
{
    if (m_handle < 0) return -1;
    // A non-blocking stream socket may take part of a large send: the rest
    // goes out as the peer drains, waiting at most the send time-out each time.
    const auto* p = static_cast<const uint8_t*>(data);
    int32_t sent = 0;
    while (sent < length) {
        const ssize_t r = send(m_handle, p + sent, static_cast<size_t>(length - sent), MSG_NOSIGNAL | m_msgFlags);
        if (r > 0) {
            sent += static_cast<int32_t>(r);
            continue;
        }
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Socket_IsStream(m_type)) {
            // A connect still in progress has no peer to drain anything:
            // the send fails now, as one on no connection does, instead of
            // holding the game until the connection is made.
            sockaddr_in6 peer{};
            socklen_t peerLength = sizeof peer;
            if (sent == 0 && getpeername(m_handle, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) {
                errno = ENOTCONN;
                return -1;
            }
            pollfd pw{m_handle, POLLOUT, 0};
            // Ten times the time-out, held to the longest wait poll takes.
            const int64_t waitMs = m_sendTimeout > 0 ? std::min<int64_t>(int64_t(m_sendTimeout) * 10, INT32_MAX) : 1000;
            if (poll(&pw, 1, static_cast<int>(waitMs)) == 1) continue;
        }
        return sent > 0 ? sent : static_cast<int32_t>(r);
    }
    return sent;
}

int32_t zbSocket::SendTo(const char* host, int32_t port, const void* data, int32_t length, const in6_pktinfo* from)
{
    if (!Network_CheckPort(m_id, port)) return -1;
    sockaddr_in6 address{};
    if (!Network_ResolveAddress(host, &address)) {
        ReportUnresolved(m_id, host);
        return g_LastNetworkError;
    }
    address.sin6_port = htons(static_cast<uint16_t>(port));
    ssize_t r = -1;
    // The source address alone: the interface stays the route's, as for any
    // datagram to that peer. An address of the other family than the peer's
    // (or one this machine gave up) is not asked for.
    const bool fromKnown = from != nullptr && !IN6_IS_ADDR_UNSPECIFIED(&from->ipi6_addr) &&
                           (IN6_IS_ADDR_V4MAPPED(&from->ipi6_addr) != 0) == (IN6_IS_ADDR_V4MAPPED(&address.sin6_addr) != 0);
    if (fromKnown) {
        SocketLayer_PacketMessage m(&address, const_cast<void*>(data), static_cast<size_t>(length));
        cmsghdr* c = CMSG_FIRSTHDR(&m.message);
        c->cmsg_level = IPPROTO_IPV6;
        c->cmsg_type = IPV6_PKTINFO;
        c->cmsg_len = CMSG_LEN(sizeof(in6_pktinfo));
        in6_pktinfo source{};
        source.ipi6_addr = from->ipi6_addr;
        memcpy(CMSG_DATA(c), &source, sizeof source);
        r = sendmsg(m_handle, &m.message, MSG_NOSIGNAL | m_msgFlags);
    }
    if (!fromKnown || (r < 0 && (errno == EINVAL || errno == EADDRNOTAVAIL)))
        r = sendto(m_handle, data, static_cast<size_t>(length), MSG_NOSIGNAL | m_msgFlags,
                   reinterpret_cast<sockaddr*>(&address), sizeof address);
    if (r < 0) {
        Network_ReportError(errno);
        return -2;
    }
    if (r < length) return -3;
    return 0;
}

int32_t zbSocket::Broadcast(int32_t port, const void* data, int32_t length)
{
    if (!Network_CheckPort(m_id, port)) return -1;
    int32_t result = 0;
    if (m_broadcastHandle < 0) {
        m_broadcastHandle = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
        const int one = 1;
        if (m_broadcastHandle < 0) result = -1;
        else if (setsockopt(m_broadcastHandle, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0) {
            ErrorConsole_Output("Error setting SO_BROADCAST option (%u)\n", static_cast<unsigned>(errno));
            result = -1;
        }
    }
    if (m_broadcastHandle >= 0) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(static_cast<uint16_t>(port));
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        const ssize_t r = sendto(m_broadcastHandle, data, static_cast<size_t>(length), MSG_NOSIGNAL,
                                 reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (r < 0) {
            ErrorConsole_Output("Error sending broadcast message to 255.255.255.255:%d (%u)\n", port,
                                static_cast<unsigned>(errno));
            result = -2;
        } else if (r < length) {
            result = -3;
        }
    }
    if (m_multicast) {
        for (uint32_t index : s_interfaceSet) {
            sockaddr_in6 to{};
            to.sin6_family = AF_INET6;
            to.sin6_port = htons(static_cast<uint16_t>(port));
            inet_pton(AF_INET6, "FF02::1", &to.sin6_addr);
            to.sin6_scope_id = index;
            if (sendto(m_handle, data, static_cast<size_t>(length), MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&to),
                       sizeof to) < 0) {
                ErrorConsole_Output("Failed to send multicast message to [FF02::1%%%u]:%d: (%u)\n", index, port,
                                    static_cast<unsigned>(errno));
                result = -2;
            }
        }
    }
    return result;
}

void zbSocket::UpdateMulticastGroups(const std::set<uint32_t>& target)
{
    ipv6_mreq request{};
    inet_pton(AF_INET6, "FF02::1", &request.ipv6mr_multiaddr);
    for (auto it = m_joined.begin(); it != m_joined.end();) {
        if (target.count(*it)) {
            ++it;
            continue;
        }
        request.ipv6mr_interface = *it;
        if (setsockopt(m_handle, IPPROTO_IPV6, IPV6_LEAVE_GROUP, &request, sizeof request) != 0)
            ErrorConsole_Output("[Socket %d] Failed to leave multicast group FF02::1%%%u (error code %u)\n", m_id, *it,
                                static_cast<unsigned>(errno));
        it = m_joined.erase(it);
    }
    for (uint32_t index : target) {
        if (m_joined.count(index)) continue;
        request.ipv6mr_interface = index;
        if (setsockopt(m_handle, IPPROTO_IPV6, IPV6_JOIN_GROUP, &request, sizeof request) != 0) {
            ErrorConsole_Output("[Socket %d] Failed to join multicast group FF02::1%%%u (error code %u)\n", m_id,
                                index, static_cast<unsigned>(errno));
            continue;
        }
        m_joined.insert(index);
    }
}

int32_t zbSocket::SetHardClose()
{
    const linger l{1, 0};
    const int r = setsockopt(m_handle, SOL_SOCKET, SO_LINGER, &l, sizeof l);
    if (r != 0) ErrorConsole_Output("Error (0x%08x): Could not set socket option\n", errno);
    return r;
}

int32_t zbSocket::SetTimeouts(int32_t receiveMs, int32_t sendMs)
{
    m_receiveTimeout = receiveMs;
    m_sendTimeout = sendMs;
    if (m_handle < 0) return 0;
    int r = SetTimeoutOption(m_handle, SO_RCVTIMEO, receiveMs);
    if (r == 0) r = SetTimeoutOption(m_handle, SO_SNDTIMEO, sendMs);
    return r;
}

void zbSocket::Close()
{
    if (m_handle >= 0) close(m_handle);
    m_handle = -1;
    // The cut packet or frame of a connection that ended is no part of the
    // next connection the socket makes.
    m_leftover.Clear();
    m_wsLeftover.Clear();
    m_wsMessage.Clear();
    m_wsMessageDropped = false;
}
