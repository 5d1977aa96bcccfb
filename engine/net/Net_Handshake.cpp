// The client side of a connection: the connect (synchronous, or started here
// and finished one frame at a time), and the engine's handshake with a server
// of its own kind: greeting, login reply, answer.
#include <poll.h>
#include <sys/socket.h>

#include <cstring>

#include "net/Net_Slots.h"
#include "net/Net_Socket.h"
#include "platform/Console.h"
#include "sys/websocket/SysWebSocket.h"

namespace {

// The clock counts microseconds and the setting milliseconds, hence the factor of 1000: a limit of
// 5000 is passed once more than 5,000,000 ticks have gone by. The cast comes before the
// multiplication so that a large limit does not overflow 32 bits.
bool TimedOut(int64_t start, int64_t now) { return now - start > static_cast<int64_t>(g_NetSettings.connectTimeoutMs) * 1000; }

}  // namespace

// Gives 2 when the n bytes are in the buffer, 1 when they are not here yet and the caller should
// try again, and 0 when they cannot come any more. It does not wait for them.
int32_t zbSocket::ReadExactly(uint8_t* buffer, int32_t n)
{
    // A web socket hands over whole messages, so the length has to match n exactly. The test
    // before the copy also keeps a longer message from running past the caller's buffer.
    if (m_wsClient != nullptr) {
        const uint8_t* message = nullptr;
        size_t size = 0;
        bool isText = false;
        if (!m_wsClient->Receive(message, size, isText)) return m_wsClient->IsClosed() ? 0 : 1;
        if (size != static_cast<size_t>(n)) return 0;
        memcpy(buffer, message, size);
        return 2;
    }
    // A peer that closed (a server refusing with "TX:BYE", say) sent all it
    // will: fewer bytes than the message then fail at once. Looked at before
    // the count, since every byte sent before the close is here by then.
    pollfd p{m_handle, POLLRDHUP, 0};
    // A timeout of 0 makes this a look at the state, not a wait. Without a handle there is nothing
    // to ask.
    const bool closed = m_handle >= 0 && poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
    // Counting first leaves a partial message in the socket: with 5 of 12 bytes here nothing is
    // read, and a later call takes all 12 together.
    if (BytesAvailable() < n) return closed ? 0 : 1;
    return Read(buffer, n, MSG_DONTWAIT) == n ? 2 : 0;
}

// Moves the handshake on by at most one step per call: 0 is failure, 1 means call again, 2 is
// done. Both the waiting loop in ConnectWrap and the per-frame UpdateConnect drive it, after
// setting m_handshakeStep to 0. The steps run 0, 1, 3; the log calls the last one step 2.
int32_t zbSocket::ProcessTXEHandshake()
{
    const int64_t now = g_pNetClock();
    // Gives 1 while the current step still has time and 0 after that. The division drops the rest,
    // so with a limit of 5000 a step fails from 5,001,000 microseconds on.
    auto timeoutRule = [&](int step) {
        if ((now - m_handshakeStepStart) / 1000 <= g_NetSettings.connectTimeoutMs) return 1;
        ErrorConsole_Output("Socket(%d): Handshake step %d timed out (start=%lld, now=%lld).\n", m_id, step,
                            static_cast<long long>(m_handshakeStepStart), static_cast<long long>(now));
        return 0;
    };
    if (m_handshakeStep == 0) {
        m_handshakeStepStart = now;
        if (!m_handshakeWanted) {
            ErrorConsole_Output("ProcessTXEHandshake shouldn't happen %d\n", m_id);
            return 2;
        }
        ErrorConsole_Output("Starting TXE handshake for socket(%d) at t=%lld\n", m_id, static_cast<long long>(now));
        m_handshakeStep = 1;
        return 1;
    }
    if (m_handshakeStep == 1) {
        uint8_t greeting[kNetGreetingSize];
        const int32_t r = ReadExactly(greeting, kNetGreetingSize);
        if (r == 1) return timeoutRule(1);
        // The order matters: the greeting array is filled only when r is 2, so the comparison must
        // not run after a failed read.
        if (r == 0 || memcmp(greeting, kNetGreeting, kNetGreetingSize) != 0) {
            ErrorConsole_Output("Socket(%d): Handshake step 1 failed (format mismatch).\n", m_id);
            return 0;
        }
        // Four words: two signatures, the length of the whole reply (16) and a zero. The server's
        // answer below carries its own length, 12, in its third word likewise.
        uint8_t reply[16];
        Net_PutWord(reply, kClientSignature1);
        Net_PutWord(reply + 4, kClientSignature2);
        Net_PutWord(reply + 8, 16);
        Net_PutWord(reply + 12, 0);
        // The bytes go out the way this socket talks: through its own web socket client, as a web
        // socket frame when it has an owner, or as plain bytes. A partly sent reply counts as
        // failed, since the rest is not sent later.
        const bool sent = m_wsClient ? m_wsClient->Send(reply, 16, false)
                          : m_owner ? SendWebSocket(reply, 16, false, false) == 16
                                    : Write(reply, 16) == 16;
        if (!sent) {
            ErrorConsole_Output("Socket(%d): Handshake step 1 failed (send).\n", m_id);
            return 0;
        }
        ErrorConsole_Output("Socket(%d): Handshake step 1 completed.\n", m_id);
        // The wait for the answer gets a full time limit of its own, so the whole handshake may
        // last about twice the setting.
        m_handshakeStepStart = now;
        m_handshakeStep = 3;
        return timeoutRule(1);
    }
    if (m_handshakeStep == 3) {
        uint8_t answer[12];
        const int32_t r = ReadExactly(answer, 12);
        if (r == 1) return timeoutRule(2);
        if (r == 2) {
            const uint32_t w0 = Net_GetWord(answer), w1 = Net_GetWord(answer + 4), w2 = Net_GetWord(answer + 8);
            if (w0 == kServerSignature1 && w1 == kServerSignature2 && w2 == 12) {
                ErrorConsole_Output("ProcessTXEHandshakeData2 returning true %d\n", m_id);
                ErrorConsole_Output("Socket(%d): Handshake completed.\n", m_id);
                return 2;
            }
            ErrorConsole_Output("ProcessTXEHandshakeData2 failed SIG1 %d SIG2 %d Size %d\n", static_cast<int32_t>(w0),
                                static_cast<int32_t>(w1), static_cast<int32_t>(w2));
        }
        ErrorConsole_Output("Socket(%d): Handshake step 2 failed (format mismatch).\n", m_id);
        return 0;
    }
    return 1;
}

// Returns 0 once connected, handshake included, or a negative number on failure. With the
// asynchronous setting, 0 says only that the connect has begun, and UpdateConnect reports how it
// ends.
int32_t zbSocket::ConnectWrap(const char* url, int32_t port, bool handshake)
{
    const bool web = m_type == SOCKET_WS || m_type == SOCKET_WSS;
    if (web) {
        WebSocketUrl parsed;
        // The checks that can refuse the address or port come before any member changes, so a
        // refused call leaves a connect already under way alone.
        if (!WebSocketUrl_Parse(url, m_type == SOCKET_WSS, &parsed, nullptr)) {
            ErrorConsole_Output("Unable to parse WebSocket URL '%s'\n", url ? url : "");
            return -1;
        }
        if (m_type == SOCKET_WSS && !parsed.secure) {
            ErrorConsole_Output(
                "Socket type is eSocketType_wss, but URL (%s) is insecure - upgrading to wss://\n", url);
            parsed.secure = 1;
            // Only port 80 moves to the secure default; 8080, say, stays. A port argument other
            // than 0 then replaces either.
            if (parsed.port == 80) parsed.port = 443;
        }
        if (port != 0) {
            if (!Network_CheckPort(m_id, port)) return -1;
            parsed.port = port;
        }
        if (m_wsConnecting || m_handshakeRunning) {
            // As Connect does: an asynchronous connect still connecting or
            // in its handshake loses its client to this call (below), so it
            // ends now with its failed event.
            m_wsConnecting = false;
            m_handshakeRunning = false;
            Network_PostConnectResult(m_id, false);
        }
        delete m_url;
        m_url = new WebSocketUrl(parsed);
        snprintf(m_addressText, sizeof m_addressText, "%s", parsed.host.c_str());
        m_port = parsed.port;
    }
    m_handshakeWanted = handshake;
    m_connectStart = g_pNetClock();
    const int32_t r = web ? 0 : Connect(url, port);
    if (web) StartWebSocketClient();
    if (r != 0) {
        // A positive error code is turned into -1, because callers take any result of 0 or more as
        // success.
        const int32_t shown = r < 0 ? r : -1;
        ErrorConsole_Output("Socket ConnectWrap failed error:%d\n", shown);
        return shown;
    }
    if (g_NetSettings.asyncConnect) {
        ErrorConsole_Output("ConnectWrap with g_network_async_connect setting handshake state to %d %d\n",
                            handshake ? 1 : 0, m_id);
        return 0;
    }
    if (web) {
        ErrorConsole_Output("Socket(%d): Waiting for synchronous connection to %s to complete...\n", m_id,
                            m_url->host.c_str());
        int answer = 0;
        // The wait is cut into short slices so that a server run by this same process can accept
        // and answer in between. When time runs out answer is still 0, which fails below like a
        // refused connection.
        while (g_pNetClock() < m_connectStart + static_cast<int64_t>(g_NetSettings.connectTimeoutMs) * 1000) {
            answer = m_wsClient->WaitConnected(50);
            Network_PumpServers();
            if (answer != 0) break;
        }
        // Cleared on success and failure alike, or UpdateConnect would go on to post an event for
        // a connect whose result is returned here.
        m_wsConnecting = false;
        if (answer != 1) {
            DestroyWebSocketClient();
            return -1;
        }
    }
    if (m_handshakeWanted) {
        m_handshakeStep = 0;
        int32_t step = 1;
        do {
            step = ProcessTXEHandshake();
            // A server this process runs itself answers while we wait.
            Network_PumpServers();
            // Pauses for up to a millisecond unless data arrives, to keep the loop from spinning.
            // The loop ends by itself, as each handshake step times out.
            if (step == 1) {
                pollfd p{m_handle, POLLIN, 1};
                poll(&p, 1, 1);
            }
        } while (step == 1);
        if (step == 0) {
            DestroyWebSocketClient();
            m_wsConnecting = false;
            Close();
            return -1;
        }
    }
    ErrorConsole_Output("Socket(%d): Synchronous connection completed\n", m_id);
    return 0;
}

// Carries an asynchronous connect forward without blocking. The three parts follow one another
// within a call, so a connection made just now starts its handshake at once. The result event is
// posted only at the final outcome.
void zbSocket::UpdateConnect()
{
    const int64_t now = g_pNetClock();
    const bool timedOut = TimedOut(m_connectStart, now);
    if (m_connecting) {
        const int32_t r = PollConnect();
        if (r == 0) {
            // The time limit counts only while the connect is still pending: one found complete in
            // a late frame is accepted.
            if (!timedOut) return;
            ErrorConsole_Output("Socket(%d): Socket connection timed out (start=%lld, now=%lld)\n", m_id,
                                static_cast<long long>(m_connectStart), static_cast<long long>(now));
            m_connecting = false;
            Close();
            Network_PostConnectResult(m_id, false);
            return;
        }
        m_connecting = false;
        if (r < 0) {
            Close();
            Network_PostConnectResult(m_id, false);
            return;
        }
        if (m_handshakeWanted) {
            m_handshakeStep = 0;
            m_handshakeRunning = true;
        } else {
            Network_PostConnectResult(m_id, true);
        }
    }
    if (m_wsConnecting) {
        // A missing client reads as failed, so the connect ends with its event instead of staying
        // open for good.
        const int status = m_wsClient ? m_wsClient->GetStatus() : WebSocketClient::FAILED;
        if (status == WebSocketClient::CONNECTING && timedOut) {
            ErrorConsole_Output("Socket(%d): WebSocket connection timed out (start=%lld, now=%lld)\n", m_id,
                                static_cast<long long>(m_connectStart), static_cast<long long>(now));
            DestroyWebSocketClient();
            m_wsConnecting = false;
            Network_PostConnectResult(m_id, false);
        } else if (status == WebSocketClient::CONNECTED) {
            m_wsConnecting = false;
            // The success event is held back until the handshake is through, since the game may
            // not send before that.
            if (m_handshakeWanted) {
                m_handshakeStep = 0;
                m_handshakeRunning = true;
            } else {
                Network_PostConnectResult(m_id, true);
            }
        } else if (status == WebSocketClient::FAILED) {
            DestroyWebSocketClient();
            m_wsConnecting = false;
            Network_PostConnectResult(m_id, false);
        }
    }
    if (m_handshakeRunning) {
        // A result of 1 changes nothing here, and the next call carries on from the stored step.
        const int32_t r = ProcessTXEHandshake();
        if (r == 0) {
            DestroyWebSocketClient();
            Close();
            m_handshakeRunning = false;
            Network_PostConnectResult(m_id, false);
        } else if (r == 2) {
            m_handshakeRunning = false;
            Network_PostConnectResult(m_id, true);
        }
    }
}
