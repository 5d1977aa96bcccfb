// The sockets a game made end with it: its last pass's clean-up closes them,
// so that a peer sees the connection go when the game ends rather than when
// the process does, and no socket of the game outlives its shut-down.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"

namespace {

using testval::Num;
using testval::Str;

// A listening loopback TCP socket and its port.
int GameEndListen(int32_t* port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(listen(fd, 4), 0);
    socklen_t length = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    *port = ntohs(a.sin_port);
    return fd;
}

// A built-in's result as a number.
double GameEndCall(const char* name, std::vector<RValue> args)
{
    RValue r = CallBuiltin(name, std::move(args));
    const double d = RValue_AsReal(&r);
    RValue_Release(&r);
    return d;
}

// True when fd has something to read (or its end) within ms.
bool GameEndReadable(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, ms) == 1;
}

struct GameEndSocketsTest : runnerroom::RunnerRoomGameTest {
    GameEndSocketsTest() { projectName = "GameEndSockets"; }
};

TEST_F(GameEndSocketsTest, APeerSeesTheGamesConnectionsCloseAtItsEnd)
{
    int32_t port = 0;
    const int listener = GameEndListen(&port);
    // Two sockets: one connected by a raw connect, one made and never used.
    const double socket = GameEndCall("network_create_socket", {Num(0)});
    ASSERT_GE(socket, 0);
    ASSERT_GE(GameEndCall("network_create_socket", {Num(0)}), 0);
    ASSERT_EQ(GameEndCall("network_connect_raw", {Num(socket), Str("127.0.0.1"), Num(port)}), 0);
    ASSERT_TRUE(GameEndReadable(listener, 5000));
    const int peer = accept(listener, nullptr, nullptr);
    ASSERT_GE(peer, 0);
    Step(2);
    EXPECT_FALSE(GameEndReadable(peer, 0)) << "the game's connection stands while it runs";

    Run_End();
    started = false;
    ASSERT_TRUE(GameEndReadable(peer, 2000)) << "the connection outlived the game";
    char byte = 0;
    // Closed or reset, as network_destroy ends a connection.
    const ssize_t got = recv(peer, &byte, 1, 0);
    EXPECT_TRUE(got == 0 || (got < 0 && errno == ECONNRESET)) << got << " " << errno;
    close(peer);
    close(listener);
}

}  // namespace
