// The network settings a game makes with network_set_config, across the
// games one process runs (a follow-on game named by "-exit" loads in the same
// process): each game starts from the settings a fresh process has.
#include <gtest/gtest.h>

#include "NetTestUtil.h"
#include "NetRunnerGame.h"
#include "TestValues.h"

using namespace net_test;

namespace {

struct Check22Net_SettingsAcrossGames : NetRunnerGameTest {
    void TearDown() override
    {
        g_pNetworkPostEvent = nullptr;
        NetRunnerGameTest::TearDown();
    }
};

// The first game turned asynchronous connects on and shortened the connect
// time-out; the next game's network_connect_raw, which waits for its
// connection, came back at once with the connection still under way and
// ended later with a connect-result event.
TEST_F(Check22Net_SettingsAcrossGames, TheNextGameStartsWithTheDefaultConnectSettings)
{
    Step(1);
    Call("network_set_config", {testval::Num(1), testval::Num(1)});
    Call("network_set_config", {testval::Num(0), testval::Num(1234)});
    ASSERT_TRUE(g_NetSettings.asyncConnect);

    NextGame();
    Step(1);
    EXPECT_FALSE(g_NetSettings.asyncConnect);
    EXPECT_EQ(g_NetSettings.connectTimeoutMs, NetSettings{}.connectTimeoutMs);
    // A listener that never accepts: the system completes the connection.
    int32_t port = 0;
    const int listener = LoopbackSocket(SOCK_STREAM, &port);
    Events().clear();
    g_pNetworkPostEvent = CaptureEvent;
    const double socket = Call("network_create_socket", {testval::Num(0)});
    ASSERT_GE(socket, 0);
    EXPECT_EQ(Call("network_connect_raw", {testval::Num(socket), testval::Str("127.0.0.1"), testval::Num(port)}), 0);
    zbSocket* s = Network_EntrySocket(static_cast<int32_t>(socket));
    ASSERT_NE(s, nullptr);
    EXPECT_FALSE(s->m_connecting);
    Step(3);
    EXPECT_TRUE(EventsOfType(4).empty());
    Call("network_destroy", {testval::Num(socket)});
    close(listener);
}

}  // namespace
