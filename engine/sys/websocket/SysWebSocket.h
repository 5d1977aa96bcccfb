// Our web-socket client (RFC 6455) for script sockets of types ws and wss, in
// place of the desktop system's HTTP client API and its web-socket upgrade:
// one worker thread per client connects, runs TLS for wss (OpenSSL, with the
// peer's certificate and host name verified), sends the HTTP upgrade, checks
// the accept value, then sends masked frames from a queue and gathers the
// server's frames into whole messages the game thread takes one at a time.
// The worker's socket is non-blocking and its waits short, so connecting is
// bounded by the connect time-out; the host name is looked up on a thread of
// its own, which a client destroyed meanwhile leaves to end by itself. Destroying a connected client runs the
// closing handshake (a Close frame, then the server's answer), bounded by
// kWebSocketCloseWaitMs.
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
// The largest message a server may send: the largest packet (16 MiB) with
// its 12-byte header.
constexpr uint64_t kWebSocketMaxMessage = 16u * 1024u * 1024u + 12u;
// First bytes of the control frames (FIN set): Close and Pong.
constexpr uint8_t kWebSocketFinClose = 0x88;
constexpr uint8_t kWebSocketFinPong = 0x8A;
// The status code of a normal closure.
constexpr uint16_t kWebSocketCloseNormal = 1000;
// How long closing a connected client waits for the server's Close.
constexpr int32_t kWebSocketCloseWaitMs = 500;

// The client's reader of the server's frames: the bytes not yet cut (from
// at on) and the fragments of the message they continue (inMessage: one
// was begun and its final piece has not come yet).
struct WebSocketFrameReader {
    std::vector<uint8_t> in;
    size_t at = 0;
    std::vector<uint8_t> fragments;
    bool fragmentsText = false;
    bool inMessage = false;
};
enum WebSocketFrameKind : int32_t {
    WSFRAME_NEED_MORE,  // no whole frame left: more bytes are needed
    WSFRAME_MESSAGE,    // a whole message (its fragments joined)
    WSFRAME_PING,       // a ping, its payload to answer with
    WSFRAME_CLOSE,      // a Close, with its status code or -1
    WSFRAME_FAILED,     // the connection must end (the line is written)
};
struct WebSocketFrame {
    std::vector<uint8_t> bytes;  // the message, or the ping's payload
    bool isText = false;
    int32_t closeCode = -1;
};
void WebSocketFrames_Append(WebSocketFrameReader& reader, const uint8_t* data, size_t size);
// Cuts the next item out of the reader's bytes (pongs are skipped).
WebSocketFrameKind WebSocketFrames_Next(WebSocketFrameReader& reader, int32_t socketId, WebSocketFrame& out);

// What the head of a server's answer to the upgrade request says.
struct WebSocketAnswer {
    unsigned status = 0;         // the code after the version; 0 when unreadable
    bool switching = false;      // "HTTP/1.1 101"
    std::string accept;          // Sec-WebSocket-Accept
    size_t bodyWanted = 0;       // the body bytes to report (Content-Length, capped)
    bool chunked = false;
};
// The head is the text before the blank line. bodyCap bounds bodyWanted.
WebSocketAnswer WebSocket_ReadAnswerHead(const std::string& head, size_t bodyCap);
// The accept value a server must answer a key with.
std::string WebSocket_ClientAcceptValue(const std::string& key);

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
    // Starts closing (once): a connected client sends what is queued, then a
    // Close (1000) and waits for the server's; any other stops at once. True
    // while the closing handshake runs.
    bool Close();
    // Waits at most ms for the worker to end, never past the close deadline;
    // true when there is nothing more to wait for.
    bool WaitClosed(int32_t ms);

private:
    struct Message {
        std::vector<uint8_t> bytes;
        bool text = false;
    };
    void Run();
    bool Open();
    bool WaitReady(short events, int64_t deadlineMs);
    bool Handshake();
    void ReportBody(const WebSocketAnswer& answer);
    bool WriteAll(const uint8_t* data, size_t size);
    // One masked frame (first byte: FIN and opcode).
    bool WriteFrame(uint8_t first, const uint8_t* data, size_t size);
    int ReadSome(uint8_t* data, size_t size, int waitMs);
    bool ReadFrames();
    void AwaitCloseAnswer();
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
    std::atomic<bool> m_closing{false};  // Close() asked for the closing handshake
    bool m_closeSent = false;            // worker: our Close went out
    bool m_closeReceived = false;        // worker: the server's Close came
    bool m_finished = false;             // the worker has ended (under m_stateLock)
    std::atomic<int64_t> m_closeDeadlineMs{0};
    int m_fd = -1;
    void* m_sslContext = nullptr;
    void* m_ssl = nullptr;
    WebSocketFrameReader m_frames;  // bytes read and not yet a whole frame
    std::thread m_worker;
};
