// The web-socket client's worker: connect, TLS, upgrade, frames.
#include "sys/websocket/SysWebSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "sys/SysHost.h"

std::string g_WebSocketCAFile;

namespace {

constexpr char kGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr size_t kMaxResponseHeader = 16384;
// The most of a refused upgrade's body that is reported.
constexpr size_t kMaxReportedBody = 65536;

std::string Base64Of(const uint8_t* bytes, size_t size)
{
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), bytes, static_cast<int>(size));
    out.resize(static_cast<size_t>(n));
    return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The worker's waits are cut into slices this long so that it notices a stop.
constexpr int kSliceMs = 20;

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The value of a header of an HTTP answer (name in lower case), without the
// blanks and tabs around it (HTTP allows them on either side); empty when it
// is not there.
std::string HeaderValue(const std::string& header, const char* lowerName)
{
    size_t line = 0;
    while (line < header.size()) {
        size_t next = header.find("\r\n", line);
        if (next == std::string::npos) next = header.size();
        const std::string text = header.substr(line, next - line);
        line = next + 2;
        const size_t colon = text.find(':');
        if (colon == std::string::npos) continue;
        std::string name = text.substr(0, colon);
        for (char& c : name) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
        if (name != lowerName) continue;
        size_t v = colon + 1;
        size_t e = text.size();
        while (v < e && (text[v] == ' ' || text[v] == '\t')) ++v;
        while (e > v && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
        return text.substr(v, e - v);
    }
    return {};
}

// The path as a request target: blanks, control and non-ASCII bytes and the
// characters no URL may hold bare become %XX escapes ('%' itself stays, as
// text already escaped), so the text can neither break the request line nor
// add header lines of its own.
std::string EscapedPath(const std::string& path)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : path) {
        const auto b = static_cast<unsigned char>(c);
        if (b > 0x20 && b < 0x7F && strchr("\"<>\\^`{|}", c) == nullptr) {
            out += c;
            continue;
        }
        out += '%';
        out += kHex[b >> 4];
        out += kHex[b & 0x0F];
    }
    return out;
}

// Whether text can stand as a header value: no line break or other control
// byte that would end the header early and start lines of its own.
bool IsHeaderValue(const std::string& text)
{
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        if ((b < 0x20 && b != '\t') || b == 0x7F) return false;
    }
    return true;
}

// A host name lookup on a thread of its own, which shares only this record
// with the client's worker: a worker told to stop leaves the lookup, which
// may take minutes with a resolver that does not answer, to end on its own
// and free what it found, so that destroying the client never waits for it.
struct HostLookup {
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    int result = 0;
    addrinfo* answers = nullptr;
};

// getaddrinfo's result for a stream connection, with the answers in *out;
// EAI_CANCELED when stop was set before the lookup ended.
int LookUpHost(const std::string& host, const std::string& port, const std::atomic<bool>& stop, addrinfo** out)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    auto lookup = std::make_shared<HostLookup>();
    try {
        std::thread([lookup, host, port, hints] {
            addrinfo* answers = nullptr;
            const int result = getaddrinfo(host.c_str(), port.c_str(), &hints, &answers);
            std::lock_guard<std::mutex> hold(lookup->lock);
            if (lookup->abandoned) {
                if (result == 0) freeaddrinfo(answers);
                return;
            }
            lookup->result = result;
            lookup->answers = answers;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the lookup runs here.
        return getaddrinfo(host.c_str(), port.c_str(), &hints, out);
    }
    std::unique_lock<std::mutex> hold(lookup->lock);
    while (!lookup->finished) {
        if (stop) {
            lookup->abandoned = true;
            return EAI_CANCELED;
        }
        lookup->done.wait_for(hold, std::chrono::milliseconds(kSliceMs));
    }
    *out = lookup->answers;
    return lookup->result;
}

}  // namespace

std::string WebSocket_ClientAcceptValue(const std::string& key)
{
    const std::string joined = key + kGuid;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(joined.data(), joined.size(), digest, &length, EVP_sha1(), nullptr);
    return Base64Of(digest, length);
}

WebSocketAnswer WebSocket_ReadAnswerHead(const std::string& head, size_t bodyCap)
{
    WebSocketAnswer answer;
    answer.switching = head.compare(0, 12, "HTTP/1.1 101") == 0;
    const size_t space = head.find(' ');
    if (space != std::string::npos) {
        // Digits only, and no more than a status code has: no overflow.
        for (size_t i = space + 1; i < head.size() && i < space + 4 && IsDigit(head[i]); ++i)
            answer.status = answer.status * 10 + static_cast<unsigned>(head[i] - '0');
    }
    answer.accept = HeaderValue(head, "sec-websocket-accept");
    const std::string lengthText = HeaderValue(head, "content-length");
    answer.bodyWanted = bodyCap;
    if (!lengthText.empty()) {
        // strtoull saturates at its largest value, which the cap takes.
        const unsigned long long n = strtoull(lengthText.c_str(), nullptr, 10);
        if (n < bodyCap) answer.bodyWanted = static_cast<size_t>(n);
    }
    answer.chunked = HeaderValue(head, "transfer-encoding").find("chunked") != std::string::npos;
    return answer;
}

void WebSocketFrames_Append(WebSocketFrameReader& reader, const uint8_t* data, size_t size)
{
    if (reader.at > 0) {
        // What was cut goes before new bytes are kept.
        reader.in.erase(reader.in.begin(), reader.in.begin() + static_cast<ptrdiff_t>(reader.at));
        reader.at = 0;
    }
    reader.in.insert(reader.in.end(), data, data + size);
}

WebSocketFrameKind WebSocketFrames_Next(WebSocketFrameReader& reader, int32_t socketId, WebSocketFrame& out)
{
    for (;;) {
        const size_t available = reader.in.size() - reader.at;
        if (available < 2) return WSFRAME_NEED_MORE;
        const uint8_t* f = reader.in.data() + reader.at;
        const bool fin = (f[0] & 0x80) != 0;
        const int opcode = f[0] & 0x0F;
        if (f[1] & 0x80) {
            SysHost_Error("Socket(%d): masked frame from the server, closing\n", socketId);
            return WSFRAME_FAILED;
        }
        uint64_t length = f[1] & 0x7F;
        size_t header = 2;
        if (length == 126) {
            if (available < 4) return WSFRAME_NEED_MORE;
            length = (static_cast<uint64_t>(f[2]) << 8) | f[3];
            header = 4;
        } else if (length == 127) {
            if (available < 10) return WSFRAME_NEED_MORE;
            length = 0;
            for (int i = 0; i < 8; ++i) length = (length << 8) | f[2 + i];
            header = 10;
        }
        if (length > kWebSocketMaxMessage || reader.fragments.size() + length > kWebSocketMaxMessage) {
            SysHost_Error("Socket(%d): WebSocket message too long, closing\n", socketId);
            return WSFRAME_FAILED;
        }
        if (available < header + length) return WSFRAME_NEED_MORE;
        const uint8_t* body = f + header;
        reader.at += header + static_cast<size_t>(length);
        if (opcode >= 8 && !fin) {
            // A control frame is never cut into pieces: its rest would be
            // taken for a piece of a message.
            SysHost_Error("Socket(%d): fragmented WebSocket control frame from the server, closing\n", socketId);
            return WSFRAME_FAILED;
        }
        if (opcode == 8) {
            out.closeCode = length >= 2 ? (body[0] << 8) | body[1] : -1;
            return WSFRAME_CLOSE;
        }
        if (opcode == 9) {
            // Control frames carry at most 125 bytes; a longer ping goes unanswered.
            if (length > 125) continue;
            out.bytes.assign(body, body + length);
            return WSFRAME_PING;
        }
        if (opcode == 10) continue;
        if (opcode > 2) {
            SysHost_Error("Socket(%d): WebSocket frame of unknown opcode %d from the server, closing\n", socketId, opcode);
            return WSFRAME_FAILED;
        }
        // A continuation belongs to the message begun before it, and a new
        // message waits for the last one's final piece: otherwise pieces
        // would be joined to a message they are no part of, or lost.
        if (opcode == 0 && !reader.inMessage) {
            SysHost_Error("Socket(%d): WebSocket continuation frame with no message begun, closing\n", socketId);
            return WSFRAME_FAILED;
        }
        if (opcode != 0 && reader.inMessage) {
            SysHost_Error("Socket(%d): WebSocket message begun before the last one ended, closing\n", socketId);
            return WSFRAME_FAILED;
        }
        if (opcode != 0) {
            reader.fragments.clear();
            reader.fragmentsText = opcode == 1;
        }
        reader.fragments.insert(reader.fragments.end(), body, body + length);
        reader.inMessage = !fin;
        if (!fin) continue;
        out.bytes = std::move(reader.fragments);
        out.isText = reader.fragmentsText;
        reader.fragments.clear();
        return WSFRAME_MESSAGE;
    }
}

bool WebSocketUrl_Parse(const char* text, bool secureByDefault, WebSocketUrl* out, std::string* error)
{
    const std::string s = text ? text : "";
    auto fail = [&]() {
        if (error) *error = "Invalid WebSocket URL '" + s + "'";
        return false;
    };
    WebSocketUrl url;
    url.secure = secureByDefault ? 1 : 0;
    size_t host = 0;
    if (s.size() >= 3) {
        const size_t colon = s.find("://");
        if (colon != std::string::npos) {
            const std::string scheme = s.substr(0, colon);
            if (scheme == "ws") url.secure = 0;
            else if (scheme == "wss") url.secure = 1;
            else return fail();
            host = colon + 1;
            while (host < s.size() && s[host] == '/') ++host;
        }
    }
    size_t at = host;
    while (at < s.size() && s[at] != ':' && s[at] != '/') ++at;
    url.host = s.substr(host, at - host);
    if (url.host.empty()) return fail();
    url.port = url.secure ? 443 : 80;
    if (at < s.size() && s[at] == ':') {
        ++at;
        if (at >= s.size() || !IsDigit(s[at])) return fail();
        uint32_t port = 0;
        while (at < s.size() && IsDigit(s[at])) {
            port = port * 10 + static_cast<uint32_t>(s[at] - '0');
            if (port > 65535) return fail();
            ++at;
        }
        url.port = static_cast<int32_t>(port);
    }
    if (at == s.size()) url.path = "/";
    else if (s[at] == '/') url.path = s.substr(at);
    else return fail();
    *out = url;
    return true;
}

WebSocketClient::WebSocketClient(int32_t socketId, const WebSocketUrl& url, const char* protocol,
                                 int32_t connectTimeoutMs)
    : m_id(socketId), m_url(url), m_protocol(protocol ? protocol : ""), m_timeoutMs(connectTimeoutMs)
{
    m_worker = std::thread([this] { Run(); });
}

WebSocketClient::~WebSocketClient()
{
    Close();
    WaitClosed(kWebSocketCloseWaitMs);
    m_stop = true;
    if (m_worker.joinable()) m_worker.join();
    if (m_ssl) SSL_free(static_cast<SSL*>(m_ssl));
    if (m_sslContext) SSL_CTX_free(static_cast<SSL_CTX*>(m_sslContext));
    if (m_fd >= 0) close(m_fd);
}

void WebSocketClient::SetState(Status status)
{
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        m_status = status;
    }
    m_stateChanged.notify_all();
}

int WebSocketClient::GetStatus()
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_status;
}

int WebSocketClient::WaitConnected(int32_t ms)
{
    std::unique_lock<std::mutex> lock(m_stateLock);
    auto done = [&] { return m_status != CONNECTING; };
    if (ms < 0) m_stateChanged.wait(lock, done);
    else m_stateChanged.wait_for(lock, std::chrono::milliseconds(ms), done);
    return m_status;
}

bool WebSocketClient::Send(const uint8_t* data, size_t size, bool isText)
{
    if (m_lost) {
        SysHost_Error("Attempted to send packet on closed WebSocket\n");
        return false;
    }
    if (GetStatus() != CONNECTED) return false;
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_outgoing.push_back(Message{std::vector<uint8_t>(data, data + size), isText});
    return true;
}

bool WebSocketClient::Receive(const uint8_t*& data, size_t& size, bool& isText)
{
    std::lock_guard<std::mutex> lock(m_queueLock);
    if (m_incoming.empty()) return false;
    m_current = std::move(m_incoming.front());
    m_incoming.pop_front();
    data = m_current.bytes.data();
    size = m_current.bytes.size();
    isText = m_current.text;
    return true;
}

bool WebSocketClient::IsClosed() { return m_lost; }

bool WebSocketClient::Close()
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    if (m_closeDeadlineMs == 0) {
        m_closeDeadlineMs = SteadyMs() + kWebSocketCloseWaitMs;
        if (m_status == CONNECTED && !m_lost && !m_finished) m_closing = true;
        else m_stop = true;
    }
    return m_closing && !m_finished;
}

bool WebSocketClient::WaitClosed(int32_t ms)
{
    std::unique_lock<std::mutex> lock(m_stateLock);
    const int64_t deadline = m_closeDeadlineMs;
    const int64_t now = SteadyMs();
    int64_t wait = ms;
    if (deadline > 0 && deadline - now < wait) wait = deadline - now;
    if (wait > 0) m_stateChanged.wait_for(lock, std::chrono::milliseconds(wait), [&] { return m_finished; });
    return m_finished || (deadline > 0 && SteadyMs() >= deadline);
}

// Waits in short slices for the socket to be ready, so that destroying the
// client (which sets m_stop) never waits on the network; false when stopped
// or past the deadline (steady-clock milliseconds; 0: none).
bool WebSocketClient::WaitReady(short events, int64_t deadlineMs)
{
    while (!m_stop) {
        pollfd p{m_fd, events, 0};
        if (poll(&p, 1, kSliceMs) == 1) return true;
        if (deadlineMs > 0 && SteadyMs() >= deadlineMs) return false;
    }
    return false;
}

bool WebSocketClient::Open()
{
    // The connect time-out bounds the connect and the TLS greeting (none when 0).
    const int64_t deadline = m_timeoutMs > 0 ? SteadyMs() + m_timeoutMs : 0;
    addrinfo* answers = nullptr;
    const int found = LookUpHost(m_url.host, std::to_string(m_url.port), m_stop, &answers);
    if (found == EAI_CANCELED) return false;  // the client is being destroyed
    if (found != 0) {
        SysHost_Error("Socket(%d): Cannot resolve %s\n", m_id, m_url.host.c_str());
        return false;
    }
    // Non-blocking from the start: a silent host, or one that never answers
    // the TLS greeting, runs into the connect time-out instead of holding
    // the worker (and the game thread that destroys the client) indefinitely.
    for (addrinfo* a = answers; a && m_fd < 0 && !m_stop; a = a->ai_next) {
        const int fd = socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0) continue;
        m_fd = fd;
        int error = 0;
        socklen_t length = sizeof error;
        if (connect(fd, a->ai_addr, a->ai_addrlen) != 0 &&
            (errno != EINPROGRESS || !WaitReady(POLLOUT, deadline) ||
             getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0)) {
            close(fd);
            m_fd = -1;
        }
    }
    freeaddrinfo(answers);
    if (m_fd < 0) return false;  // the worker writes the failure line
    const int one = 1;
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (!m_url.secure) return true;
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    m_sslContext = context;
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    if (g_WebSocketCAFile.empty()) SSL_CTX_set_default_verify_paths(context);
    else SSL_CTX_load_verify_locations(context, g_WebSocketCAFile.c_str(), nullptr);
    SSL* ssl = SSL_new(context);
    m_ssl = ssl;
    SSL_set_tlsext_host_name(ssl, m_url.host.c_str());
    // The certificate must name the host we asked for.
    SSL_set1_host(ssl, m_url.host.c_str());
    SSL_set_fd(ssl, m_fd);
    for (;;) {
        const int r = SSL_connect(ssl);
        if (r == 1) return true;
        const int why = SSL_get_error(ssl, r);
        if ((why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) &&
            WaitReady(why == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline))
            continue;
        const long verify = SSL_get_verify_result(ssl);
        SysHost_Error("Socket(%d): TLS connection to %s refused (%s)\n", m_id, m_url.host.c_str(),
                      verify != X509_V_OK ? X509_verify_cert_error_string(verify)
                      : why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE ? "timed out"
                                                                                  : "handshake failed");
        return false;
    }
}

bool WebSocketClient::WriteAll(const uint8_t* data, size_t size)
{
    SSL* ssl = static_cast<SSL*>(m_ssl);
    size_t sent = 0;
    while (sent < size) {
        short wait = POLLOUT;
        if (ssl) {
            const int r = SSL_write(ssl, data + sent, static_cast<int>(size - sent));
            if (r > 0) {
                sent += static_cast<size_t>(r);
                continue;
            }
            const int why = SSL_get_error(ssl, r);
            if (why != SSL_ERROR_WANT_READ && why != SSL_ERROR_WANT_WRITE) return false;
            if (why == SSL_ERROR_WANT_READ) wait = POLLIN;
        } else {
            const ssize_t r = send(m_fd, data + sent, size - sent, MSG_NOSIGNAL);
            if (r > 0) {
                sent += static_cast<size_t>(r);
                continue;
            }
            if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
        }
        // A peer that stops reading holds the write only until the client is destroyed.
        if (!WaitReady(wait, 0)) return false;
    }
    return true;
}

// Bytes read (0: nothing within the wait), -1 when the connection ended.
int WebSocketClient::ReadSome(uint8_t* data, size_t size, int waitMs)
{
    SSL* ssl = static_cast<SSL*>(m_ssl);
    if (!(ssl && SSL_pending(ssl) > 0)) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, waitMs) != 1) return 0;
    }
    if (ssl) {
        const int r = SSL_read(ssl, data, static_cast<int>(size));
        if (r > 0) return r;
        const int why = SSL_get_error(ssl, r);
        // Part of a record, or a renegotiation: more bytes are needed first.
        return why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE ? 0 : -1;
    }
    const ssize_t r = recv(m_fd, data, size, 0);
    if (r > 0) return static_cast<int>(r);
    return r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
}

bool WebSocketClient::Handshake()
{
    uint8_t nonce[16];
    RAND_bytes(nonce, sizeof nonce);
    const std::string key = Base64Of(nonce, sizeof nonce);
    std::string request = "GET " + EscapedPath(m_url.path) + " HTTP/1.1\r\nHost: " + m_url.host + ":" +
                          std::to_string(m_url.port) +
                          "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                          "\r\nSec-WebSocket-Version: 13\r\n";
    if (!m_protocol.empty()) request += "Sec-WebSocket-Protocol: " + m_protocol + "\r\n";
    request += "\r\n";
    if (!WriteAll(reinterpret_cast<const uint8_t*>(request.data()), request.size())) return false;
    std::string response;
    size_t end = std::string::npos;
    int waited = 0;
    while ((end = response.find("\r\n\r\n")) == std::string::npos) {
        if (response.size() > kMaxResponseHeader || waited > m_timeoutMs || m_stop) return false;
        uint8_t chunk[1024];
        const int r = ReadSome(chunk, sizeof chunk, 20);
        if (r < 0) return false;
        if (r == 0) waited += 20;
        response.append(reinterpret_cast<char*>(chunk), static_cast<size_t>(r));
    }
    // Bytes after the header are the first frames.
    m_frames.in.assign(response.begin() + static_cast<ptrdiff_t>(end + 4), response.end());
    m_frames.at = 0;
    response.resize(end);
    const WebSocketAnswer answer = WebSocket_ReadAnswerHead(response, kMaxReportedBody);
    if (!answer.switching) {
        // The body explains the refusal.
        SysHost_Error("Socket(%d): Bad HTTP response code from server (%u)\n", m_id, answer.status);
        ReportBody(answer);
        return false;
    }
    return answer.accept == WebSocket_ClientAcceptValue(key);
}

// The body of a refused upgrade, line by line on the error console: what
// the server sent up to its Content-Length, the end of a chunked body, its
// close or the connect time-out, at most 64 KiB.
void WebSocketClient::ReportBody(const WebSocketAnswer& answer)
{
    const size_t wanted = answer.bodyWanted;
    const bool chunked = answer.chunked;
    std::string body(m_frames.in.begin(), m_frames.in.end());
    int waited = 0;
    while (body.size() < wanted && waited <= m_timeoutMs && !m_stop &&
           !(chunked && (body.compare(0, 5, "0\r\n\r\n") == 0 || body.find("\r\n0\r\n\r\n") != std::string::npos))) {
        uint8_t chunk[1024];
        const int r = ReadSome(chunk, sizeof chunk, 20);
        if (r < 0) break;
        if (r == 0) waited += 20;
        body.append(reinterpret_cast<char*>(chunk), static_cast<size_t>(r));
    }
    if (body.size() > wanted) body.resize(wanted);
    size_t at = 0;
    while (at < body.size()) {
        size_t next = body.find('\n', at);
        if (next == std::string::npos) next = body.size();
        std::string line = body.substr(at, next - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        SysHost_Error("Socket(%d): %s\n", m_id, line.c_str());
        at = next + 1;
    }
}

// Hands every whole message in the bytes read to the game thread and
// answers pings; false when the connection ends (a Close, or a fault). A
// Close the server starts is answered with its own status code.
bool WebSocketClient::ReadFrames()
{
    WebSocketFrame frame;
    for (;;) {
        switch (WebSocketFrames_Next(m_frames, m_id, frame)) {
            case WSFRAME_NEED_MORE: return true;
            case WSFRAME_MESSAGE: {
                std::lock_guard<std::mutex> lock(m_queueLock);
                m_incoming.push_back(Message{std::move(frame.bytes), frame.isText});
                frame.bytes.clear();
                break;
            }
            case WSFRAME_PING: WriteFrame(kWebSocketFinPong, frame.bytes.data(), frame.bytes.size()); break;
            case WSFRAME_CLOSE: {
                m_closeReceived = true;
                if (m_closeSent) return false;
                uint8_t code[2] = {static_cast<uint8_t>(frame.closeCode >> 8), static_cast<uint8_t>(frame.closeCode)};
                WriteFrame(kWebSocketFinClose, code, frame.closeCode >= 0 ? 2 : 0);
                return false;
            }
            default: return false;
        }
    }
}

bool WebSocketClient::WriteFrame(uint8_t first, const uint8_t* data, size_t size)
{
    // Every frame a client sends is masked with a fresh key.
    std::vector<uint8_t> frame{first};
    const uint64_t n = size;
    if (n <= 125) {
        frame.push_back(static_cast<uint8_t>(0x80 | n));
    } else if (n <= 65535) {
        frame.push_back(0x80 | 126);
        frame.push_back(static_cast<uint8_t>(n >> 8));
        frame.push_back(static_cast<uint8_t>(n));
    } else {
        frame.push_back(0x80 | 127);
        for (int i = 7; i >= 0; --i) frame.push_back(static_cast<uint8_t>(n >> (8 * i)));
    }
    uint8_t mask[4];
    RAND_bytes(mask, 4);
    frame.insert(frame.end(), mask, mask + 4);
    for (size_t i = 0; i < size; ++i) frame.push_back(data[i] ^ mask[i & 3]);
    return WriteAll(frame.data(), frame.size());
}

// Our Close (1000), then the server's bytes until its Close, the end of the
// connection or the close deadline; the destructor's stop also ends it.
void WebSocketClient::AwaitCloseAnswer()
{
    const uint8_t code[2] = {static_cast<uint8_t>(kWebSocketCloseNormal >> 8),
                             static_cast<uint8_t>(kWebSocketCloseNormal & 0xFF)};
    m_closeSent = true;
    if (!WriteFrame(kWebSocketFinClose, code, 2)) return;
    while (!m_stop && SteadyMs() < m_closeDeadlineMs) {
        uint8_t chunk[4096];
        const int r = ReadSome(chunk, sizeof chunk, kSliceMs);
        if (r < 0) return;
        if (r == 0) continue;
        WebSocketFrames_Append(m_frames, chunk, static_cast<size_t>(r));
        if (!ReadFrames()) return;
    }
}

void WebSocketClient::Run()
{
    // TLS writes go through the plain write call, which raises SIGPIPE (and
    // ends the process) on a connection the server has reset: on this
    // thread such a write fails with EPIPE instead, as a send does.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    auto finish = [this] {
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            m_finished = true;
        }
        m_stateChanged.notify_all();
    };
    // The protocol text goes into the request as a header: one holding a
    // line break would add header lines, or bytes the server reads as frames.
    const bool protocolFits = IsHeaderValue(m_protocol);
    if (!protocolFits)
        SysHost_Error("Socket(%d): Error add request headers (the protocol text holds a line break or control "
                      "character)\n",
                      m_id);
    if (!protocolFits || !Open() || !Handshake()) {
        SysHost_Error("Socket(%d): WebSocket connection failed\n", m_id);
        SetState(FAILED);
        finish();
        return;
    }
    SysHost_Error("Socket(%d): WebSocket connection established\n", m_id);
    SetState(CONNECTED);
    // Frames may have come with the answer to the upgrade, a Close among them.
    bool open = ReadFrames();
    while (open && !m_stop) {
        Message out;
        bool have = false;
        {
            std::lock_guard<std::mutex> lock(m_queueLock);
            if (!m_outgoing.empty()) {
                out = std::move(m_outgoing.front());
                m_outgoing.pop_front();
                have = true;
            }
        }
        if (have) {
            if (!WriteFrame(out.text ? 0x81 : 0x82, out.bytes.data(), out.bytes.size())) break;
            continue;
        }
        // Closing: what the game sent before has gone out.
        if (m_closing) {
            AwaitCloseAnswer();
            break;
        }
        uint8_t chunk[4096];
        const int r = ReadSome(chunk, sizeof chunk, 5);
        if (r < 0) break;
        if (r == 0) continue;
        WebSocketFrames_Append(m_frames, chunk, static_cast<size_t>(r));
        if (!ReadFrames()) break;
    }
    if (!m_stop && !m_closeSent) SysHost_Error("Socket(%d) - Lost connection to %s\n", m_id, m_url.host.c_str());
    m_lost = true;
    // Whichever way it ended, the connection is over: the server learns it
    // now, not when the game destroys the socket. TLS says goodbye only on a
    // connection that ended cleanly (no error stands on it).
    if (m_ssl && m_closeReceived) SSL_shutdown(static_cast<SSL*>(m_ssl));
    shutdown(m_fd, SHUT_RDWR);
    finish();
}
