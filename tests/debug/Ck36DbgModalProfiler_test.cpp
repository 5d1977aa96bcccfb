// The profiler around modal dialogs while a debugger is connected: a game the
// debugger paused during the dialog is not profiled once the dialog closes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "LinkClient.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "platform/Profiler.h"

using namespace link_test;

namespace {

struct Ck36DbgModalProfiler : testing::Test {
    GameHeader savedHeader = g_GameHeader;
    std::unique_ptr<Client> client;
    void SetUp() override
    {
        Profiler::Start(nullptr, 0, true);
        client = StartLinkWithClient(false);
        ASSERT_NE(client, nullptr);
        // The debugger turns the profiler on (status poll flags bit 0).
        client->Ask(1, PollPayload(1, 1));
        Profiler::BeginFrame();
        ASSERT_TRUE(g_ProfilerSampling);
        Profiler::EndFrame();
    }
    void TearDown() override
    {
        client.reset();
        Debug_LinkReset();
        Profiler::Reset();
        g_GameHeader = savedHeader;
    }
    // Sends a request with nothing here pumping: the keep-alive thread
    // serves it (within about 5 s).
    static bool Ck36ServedByKeepAlive(Client& c, uint32_t command, bool paused)
    {
        c.Send(Request(command));
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (Debug_IsPaused() != paused && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return Debug_IsPaused() == paused;
    }
};

// The dialog's end resumed the profiler whatever the debugger had done
// meanwhile: a pause served during the dialog left the game held with the
// profiler running, and every held frame was measured and handed to the
// debugger as a frame of the game (a pause outside a dialog measures none).
TEST_F(Ck36DbgModalProfiler, APauseDuringADialogKeepsTheProfilerSuspendedAfterIt)
{
    client->pump = false;  // the main thread is inside the dialog from here
    Debug_BeginModal();
    EXPECT_FALSE(g_ProfilerSampling);
    ASSERT_TRUE(Ck36ServedByKeepAlive(*client, 3, true));
    Debug_EndModal();
    client->pump = true;
    Profiler::BeginFrame();
    EXPECT_FALSE(g_ProfilerSampling) << "the game is paused";
    Profiler::EndFrame();

    // Resumed, it is profiled again; a dialog that ends with the game running
    // resumes the profiler as before.
    client->Send(Request(4));
    ASSERT_TRUE(PumpUntil([] { return !Debug_IsPaused(); }));
    Profiler::BeginFrame();
    EXPECT_TRUE(g_ProfilerSampling);
    Profiler::EndFrame();
    client->pump = false;
    Debug_BeginModal();
    ASSERT_TRUE(Ck36ServedByKeepAlive(*client, 3, true));
    ASSERT_TRUE(Ck36ServedByKeepAlive(*client, 4, false));
    Debug_EndModal();
    client->pump = true;
    Profiler::BeginFrame();
    EXPECT_TRUE(g_ProfilerSampling);
    Profiler::EndFrame();
}

}  // namespace
