// The synchronous network_connect against peers that answer the handshake
// wrongly, in part or not at all: the call returns -1 with the step's line
// (a silent peer once the connect time-out passes), and the socket connects
// again afterwards.
#include <atomic>

#include "NetBuiltinTest.h"

using namespace net_test;

namespace {

struct Ck46NetSyncHandshake : NetServerTest {};

std::vector<uint8_t> Ck46Greeting() { return std::vector<uint8_t>(kNetGreeting, kNetGreeting + kNetGreetingSize); }

// The whole answer is three little-endian values, the two signatures and then 12. The table's
// cut-short rows send just its first 8 bytes.
std::vector<uint8_t> Ck46Answer()
{
    std::vector<uint8_t> out;
    PutLE(out, kServerSignature1);
    PutLE(out, kServerSignature2);
    PutLE(out, 12);
    return out;
}

TEST_F(Ck46NetSyncHandshake, APeerAnsweringWronglyInPartOrNotAtAllFailsTheConnect)
{
    const std::vector<uint8_t> answer = Ck46Answer();
    // How the peer ends a row decides the line expected. The same 8 bytes of the answer give a
    // time-out while the connection stays open, and a format mismatch once the peer closes it.
    struct Case {
        const char* name;
        std::vector<uint8_t> greeting;  // written at once
        std::vector<uint8_t> reply;     // written after the login reply
        bool closes;                    // the peer closes after writing
        double result;
        const char* line;
    } cases[] = {
        {"another greeting", Bytes(std::string("TX:Kelvor-Connecx", kNetGreetingSize)), {}, false, -1, "Handshake step 1 failed (format mismatch)"},
        {"a greeting cut short, then the close", Bytes("TX:Kelvor"), {}, true, -1,
         "Handshake step 1 failed (format mismatch)"},
        {"no greeting", {}, {}, false, -1, "Handshake step 1 timed out"},
        {"an answer cut short", Ck46Greeting(), {answer.begin(), answer.begin() + 8}, false, -1,
         "Handshake step 2 timed out"},
        {"an answer cut short, then the close", Ck46Greeting(), {answer.begin(), answer.begin() + 8}, true, -1,
         "Handshake step 2 failed (format mismatch)"},
        {"an answer of other words", Ck46Greeting(), Bytes("0123456789ab"), false, -1,
         "Handshake step 2 failed (format mismatch)"},
        // Last: the same socket connects after every failure above.
        {"greeting and answer", Ck46Greeting(), answer, false, 0, "Handshake completed."},
    };
    Call("network_set_config", {N(0), N(300)});
    const int32_t client = static_cast<int32_t>(Call("network_create_socket", {N(SOCKET_TCP)}));
    ASSERT_GE(client, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Neighbouring rows expect the same line, so text left from the row before could satisfy
        // this one's check.
        console.Clear();
        std::atomic<bool> done{false};
        // The connect below blocks this thread, so the peer has to answer from another one. It
        // captures the row and the flag by reference and is joined before either goes away.
        std::thread server([&] {
            const int fd = accept(listener, nullptr, nullptr);
            if (fd < 0) return;
            // MSG_NOSIGNAL keeps a client that has already hung up from killing the test process
            // with SIGPIPE.
            if (!c.greeting.empty()) send(fd, c.greeting.data(), c.greeting.size(), MSG_NOSIGNAL);
            if (!c.reply.empty()) {
                uint8_t login[16];
                size_t got = 0;
                pollfd p{fd, POLLIN, 0};
                // A stream may deliver the 16 bytes in pieces, say 10 and then 6, so reads add up
                // until all are in, the client closes or 2 seconds pass without data.
                while (got < sizeof login && poll(&p, 1, 2000) == 1) {
                    const ssize_t r = recv(fd, login + got, sizeof login - got, 0);
                    if (r <= 0) break;
                    got += static_cast<size_t>(r);
                }
                send(fd, c.reply.data(), c.reply.size(), MSG_NOSIGNAL);
            }
            // Closing early would turn the rows that expect a time-out into mismatches.
            if (!c.closes)
                while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            close(fd);
        });
        const double r = Call("network_connect", {N(client), S("127.0.0.1"), N(port)});
        // Must come before the join: a peer that keeps its connection open loops until this is
        // set.
        done = true;
        server.join();
        EXPECT_EQ(r, c.result);
        EXPECT_NE(Text().find(c.line), std::string::npos) << Text();
    }
    Call("network_destroy", {N(client)});
    Events().clear();
}

}  // namespace
