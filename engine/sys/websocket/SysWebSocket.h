// Our web-socket client (RFC 6455) for script sockets of types ws and wss, in
// place of the desktop system's HTTP client API and its web-socket upgrade:
// one worker thread per client connects, runs TLS for wss (OpenSSL, with the
// peer's certificate and host name verified), sends the HTTP upgrade, checks
// the accept value, then sends masked frames from a queue and gathers the
// server's frames into whole messages the game thread takes one at a time.
// The worker's socket is non-blocking and its waits short, so connecting is
// bounded by the connect time-out and destroying a client never waits on the
// network.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct WebSocketUrl {
    int32_t secure = 0;
    std::string host;
    int32_t port = 80;
    std::string path = "/";
};

// False with the error text "Invalid WebSocket URL '<text>'".
bool WebSocketUrl_Parse(const char* text, bool secureByDefault, WebSocketUrl* out, std::string* error);

// Trusted certificates for wss: a PEM file, or the system's store when empty.
extern std::string g_WebSocketCAFile;
// The largest message a server may send.
constexpr uint64_t kWebSocketMaxMessage = 16u * 1024u * 1024u;

class WebSocketClient {
public:
    enum Status { CONNECTING = 0, CONNECTED = 1, FAILED = 2 };
    // Starts the worker; never blocks on the network.
    WebSocketClient(int32_t socketId, const WebSocketUrl& url, const char* protocol, int32_t connectTimeoutMs);
    ~WebSocketClient();
    WebSocketClient(const WebSocketClient&) = delete;
    WebSocketClient& operator=(const WebSocketClient&) = delete;

    int GetStatus();
    // Waits up to ms (negative: without limit) for the connection to be made
    // or to fail; the status.
    int WaitConnected(int32_t ms);
    bool Send(const uint8_t* data, size_t size, bool isText);
    // The next whole message; its bytes stay valid until the next call.
    bool Receive(const uint8_t*& data, size_t& size, bool& isText);
    bool IsClosed();

private:
    struct Message {
        std::vector<uint8_t> bytes;
        bool text = false;
    };
    void Run();
    bool Open();
    bool WaitReady(short events, int64_t deadlineMs);
    bool Handshake();
    void ReportBody(const std::string& header);
    bool WriteAll(const uint8_t* data, size_t size);
    int ReadSome(uint8_t* data, size_t size, int waitMs);
    bool ReadFrames();
    void SetState(Status status);

    int32_t m_id;
    WebSocketUrl m_url;
    std::string m_protocol;
    int32_t m_timeoutMs;
    std::mutex m_stateLock;
    std::condition_variable m_stateChanged;
    Status m_status = CONNECTING;
    std::mutex m_queueLock;
    std::deque<Message> m_outgoing;
    std::deque<Message> m_incoming;
    Message m_current;
    std::atomic<bool> m_lost{false};
    std::atomic<bool> m_stop{false};
    int m_fd = -1;
    void* m_sslContext = nullptr;
    void* m_ssl = nullptr;
    std::vector<uint8_t> m_in;  // bytes read and not yet a whole frame
    std::vector<uint8_t> m_fragments;
    bool m_fragmentsText = false;
    std::thread m_worker;
};
