// A TCP socket of the tests' own servers, listening on a free loopback port,
// and a server that answers each connection on a thread of its own.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The listening socket; its port in *port.
inline int Loopback_Listen(int backlog, int* port)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr*>(&a), &n);
    *port = ntohs(a.sin_port);
    listen(listener, backlog);
    return listener;
}

// A request's head read from a connection: up to and with its blank line
// (what came with it past that too), or what came before the peer closed.
inline std::string Loopback_ReadRequestHead(int c)
{
    std::string in;
    char buffer[4096];
    while (in.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = recv(c, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        in.append(buffer, static_cast<size_t>(n));
    }
    return in;
}

// Accepts connections on a loopback port and answers each on a thread of its
// own; the destructor stops accepting and waits for every answer. Declared
// after what the answers use, it goes (and joins them) before it.

class LoopbackConnections {
public:
    LoopbackConnections(int backlog, std::function<void(int)> answer) : m_answer(std::move(answer))
    {
        m_listener = Loopback_Listen(backlog, &m_port);
        m_acceptor = std::thread([this] {
            for (;;) {
                const int c = accept(m_listener, nullptr, nullptr);
                if (c < 0) return;
                m_answers.emplace_back([this, c] { m_answer(c); });
            }
        });
    }
    ~LoopbackConnections()
    {
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        m_acceptor.join();
        for (std::thread& t : m_answers) t.join();
    }
    LoopbackConnections(const LoopbackConnections&) = delete;
    LoopbackConnections& operator=(const LoopbackConnections&) = delete;
    int Port() const { return m_port; }

private:
    std::function<void(int)> m_answer;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_acceptor;
    std::vector<std::thread> m_answers;
};
