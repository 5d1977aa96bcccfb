// video_open of an address whose server takes the connection and never
// answers: the open reads the stream's head on the game's own thread, so it
// must give up rather than hold the game for as long as the server does.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "../library/DsTestUtil.h"
#include "ConsoleCapture.h"
#include "LoopbackListen.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "runner/Run_Video.h"

namespace {

// Longer than the open may wait for an answer.
constexpr int kServerHoldsMs = 30000;

// Takes one connection, reads the request and says nothing, holding the
// connection until the test lets go or the hold is over.
class Check22Video_SilentServer {
public:
    Check22Video_SilentServer()
    {
        listener_ = Loopback_Listen(1, &port_);
        thread_ = std::thread([this] { Serve(); });
    }
    ~Check22Video_SilentServer()
    {
        letGo_ = true;
        thread_.join();
        close(listener_);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/clip.mp4"; }
    bool HungUpFirst() const { return hungUpFirst_; }

private:
    void Serve()
    {
        pollfd waiting{listener_, POLLIN, 0};
        if (poll(&waiting, 1, kServerHoldsMs) != 1) return;
        const int client = accept(listener_, nullptr, nullptr);
        if (client < 0) return;
        char request[4096];
        recv(client, request, sizeof request, 0);
        for (int i = 0; i < kServerHoldsMs / 10 && !letGo_; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        hungUpFirst_ = !letGo_;
        close(client);
    }
    int listener_ = -1, port_ = 0;
    std::thread thread_;
    std::atomic<bool> letGo_{false}, hungUpFirst_{false};
};

}  // namespace

TEST(Check22Video_Open, AServerThatNeverAnswersIsGivenUpOn)
{
    if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
    if (Function_FindBuiltin("video_open") < 0) EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    Video_Reset();
    ConsoleCapture capture;
    {
        Check22Video_SilentServer server;
        ds_test::Call("video_open", {ds_test::V(server.Url().c_str())});
        EXPECT_FALSE(server.HungUpFirst());
    }
    EXPECT_EQ(ds_test::Call("video_get_status").Num(), 0);
    EXPECT_NE(std::string(capture.error.Text()).find("did not give the stream's head within 10 s"), std::string::npos) << capture.error.Text();
    EXPECT_NE(std::string(capture.error.Text()).find("Video player being freed"), std::string::npos);
    // The refusal leaves no player behind: the next open is not refused.
    capture.error.Clear();
    ds_test::Call("video_open", {ds_test::V("no_such_clip.mp4")});
    EXPECT_EQ(std::string(capture.error.Text()).find("Please close video player"), std::string::npos);
    Video_Reset();
}
