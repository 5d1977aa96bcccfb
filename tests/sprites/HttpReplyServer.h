// A loopback HTTP server that answers every connection with one fixed
// response, for the tests of downloads into sprites.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "LoopbackListen.h"

// Answers every connection on a loopback port with one fixed HTTP response;
// keeps each request (head and body) it answered.
struct AddExtServer {
    int listener = -1;
    int port = 0;
    std::string response;
    std::thread thread;
    // Set by the destructor and read by the server thread once accept returns.
    std::atomic<bool> stop{false};
    // Guards requests, which the server thread appends to while a test may be copying it.
    std::mutex lock;
    std::vector<std::string> requests;

    explicit AddExtServer(std::string reply) : response(std::move(reply))
    {
        // Listening starts before the thread does, so listener and port are set when the thread
        // first reads them and Url is valid once the constructor returns.
        listener = Loopback_Listen(4, &port);
        thread = std::thread([this] {
            for (;;) {
                const int c = accept(listener, nullptr, nullptr);
                if (c < 0 || stop) {
                    if (c >= 0) close(c);
                    return;
                }
                char head[2048];
                std::string got;
                // A request may arrive in pieces, so reading goes on until the head and its
                // announced body are in; a peer that closes early ends the loop and is still
                // recorded and answered.
                while (got.find("\r\n\r\n") == std::string::npos || got.size() < RequestLength(got)) {
                    const ssize_t r = recv(c, head, sizeof head, 0);
                    if (r <= 0) break;
                    got.append(head, size_t(r));
                }
                {
                    std::lock_guard<std::mutex> guard(lock);
                    // Recorded before the reply goes out, so a client that has its response finds
                    // its request in Requests().
                    requests.push_back(got);
                }
                // MSG_NOSIGNAL makes a send to a closed peer fail instead of raising SIGPIPE.
                send(c, response.data(), response.size(), MSG_NOSIGNAL);
                close(c);
            }
        });
    }
    ~AddExtServer()
    {
        // Set before the shutdown that wakes the blocked accept, so the thread sees it and returns
        // for the join.
        stop = true;
        shutdown(listener, SHUT_RDWR);
        close(listener);
        thread.join();
    }
    std::string Url(const char* path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }
    std::vector<std::string> Requests()
    {
        std::lock_guard<std::mutex> guard(lock);
        return requests;
    }
    // The head's length plus the body its Content-Length announces.
    static size_t RequestLength(const std::string& got)
    {
        const size_t end = got.find("\r\n\r\n");
        if (end == std::string::npos) return SIZE_MAX;
        size_t body = 0;
        for (const char* name : {"Content-Length: ", "content-length: "}) {
            const size_t at = got.find(name);
            // The search must hit before the blank line, so body text is not taken for a header.
            // With the blank line at 60 and a length of 5, the result is 60 + 4 + 5 = 69.
            if (at != std::string::npos && at < end) body = std::stoul(got.substr(at + strlen(name)));
        }
        return end + 4 + body;
    }
};

// Any status but 200 gets the reason "Not Found".
inline std::string AddExtReply(int status, const std::vector<uint8_t>& body)
{
    std::string r = "HTTP/1.0 " + std::to_string(status) + (status == 200 ? " OK" : " Not Found") +
                    "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    r.append(body.begin(), body.end());
    return r;
}
