// The waits of the tests that talk to the engine's servers over a socket:
// each lasts about 5 s at the most and runs `pump` (the engine's side of the
// connection: the link's tick, the network step; null when another thread
// runs it) between its polls.
#pragma once

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using SocketPump = void (*)();

// Exactly n bytes from fd, fewer when the peer closes or the time runs out.
inline std::vector<uint8_t> ReadExactly(int fd, size_t n, SocketPump pump)
{
    std::vector<uint8_t> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (out.size() < n && std::chrono::steady_clock::now() < deadline) {
        if (pump) pump();
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 2) != 1) continue;
        uint8_t chunk[65536];
        const ssize_t r = recv(fd, chunk, std::min(sizeof chunk, n - out.size()), 0);
        if (r <= 0) break;
        out.insert(out.end(), chunk, chunk + r);
    }
    return out;
}

// Runs pump until done() holds; false when the time runs out.
inline bool PumpUntil(SocketPump pump, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        pump();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// One HTTP request from fd, blocking: its head and the body its Content-Length
// announces (fewer bytes when the peer closes), with where the head ends and
// the body's length; false when the peer closes before the head ends.
inline bool ReadHttpRequest(int fd, std::string* in, size_t* headEnd, size_t* bodyLength)
{
    char buffer[4096];
    while ((*headEnd = in->find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        in->append(buffer, static_cast<size_t>(n));
    }
    *bodyLength = 0;
    for (const char* name : {"Content-Length: ", "content-length: "})
        if (const size_t at = in->find(name); at != std::string::npos && at < *headEnd)
            *bodyLength = std::stoul(in->substr(at + strlen(name)));
    while (in->size() < *headEnd + 4 + *bodyLength) {
        const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        in->append(buffer, static_cast<size_t>(n));
    }
    return true;
}
