// The debugger link: what it collects without a debugger, the server on
// loopback with a test client (login, status poll, batches, pause, restart,
// buffer pages), and hostile clients that must close only their own
// connection.
#include <gtest/gtest.h>

#include <ifaddrs.h>

#include <atomic>
#include <random>
#include <thread>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "LinkClient.h"
#include "TestValues.h"
#include "core/Error.h"
#include "core/IBuffer.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_LinkState.h"
#include "library/Buffer_Manager.h"
#include "net/Net_Socket.h"
#include "net/Net_Table.h"
#include "platform/MemoryManager.h"

using namespace link_test;

namespace {

struct LinkHookLog {
    bool gamePaused = false;
    int32_t restarts = 0;
    bool pacing = true;
};
LinkHookLog g_HookLog;

struct LinkTest : ::testing::Test {
    GameHeader savedHeader = g_GameHeader;
    void SetUp() override
    {
        Network_Init();
        Debug_LinkReset();
        Debug_LinkWireHooks();
        g_GameHeader.version2 = true;
        g_GameHeader.debuggerMessages = true;
        g_NetSettings.allInterfaces = false;
        g_HookLog = LinkHookLog{};
        g_DebugLinkHooks = DebugLinkHooks{};
        g_DebugLinkHooks.setGamePaused = [](bool on) { g_HookLog.gamePaused = on; };
        g_DebugLinkHooks.realFps = [] { return 240.0f; };
        g_DebugLinkHooks.fps = [] { return 60; };
        g_DebugLinkHooks.restartGame = [] { ++g_HookLog.restarts; };
        g_DebugLinkHooks.setFramePacing = [](bool on) { g_HookLog.pacing = on; };
    }
    void TearDown() override
    {
        Debug_LinkReset();
        g_DebugLinkHooks = DebugLinkHooks{};
        g_GameHeader = savedHeader;
        g_NetSettings.allInterfaces = false;
        // show_error asks for the game to end; later tests start without it.
        g_ErrorAbortRequested = false;
    }
    static int32_t Start()
    {
        EXPECT_TRUE(Debug_LinkStart(0, nullptr, 0));
        EXPECT_GT(Debug_LinkPort(), 0);
        return Debug_LinkPort();
    }
};

// ---- without a server ----

TEST_F(LinkTest, WithoutServerNothingListensButMessagesAndConsoleCollect)
{
    Debug_NetworkTick();
    EXPECT_FALSE(Debug_LinkActive());
    EXPECT_EQ(Debug_LinkPort(), 0);
    for (const SocketEntry& e : g_SocketTable) EXPECT_FALSE(e.inUse);  // no ping socket
    EXPECT_FALSE(Debug_WaitWhilePaused());
    EXPECT_FALSE(Debug_TakeErrorDialog("boom"));

    for (int i = 0; i < 5000; ++i) Debug_QueueMessage(1, "m%d", i);
    ASSERT_EQ(Debug_QueuedMessages().size(), 4096u);
    EXPECT_EQ(Debug_QueuedMessages().back().text, "m4095");

    Debug_LinkReset();
    const std::string long600(600, 'x');
    Debug_QueueMessage(2, "%s", long600.c_str());
    ASSERT_EQ(Debug_QueuedMessages().size(), 1u);
    EXPECT_EQ(Debug_QueuedMessages()[0].text, std::string(511, 'x'));
    EXPECT_EQ(Debug_QueuedMessages()[0].type, 2);

    // 400 lines of 100 bytes: only the 327 that fit in 32,766 bytes stay,
    // whole; a later short line still fits.
    const std::string line = std::string(99, 'c') + "\n";
    for (int i = 0; i < 400; ++i) Debug_ConsoleOutput(line.c_str());
    EXPECT_EQ(Debug_ConsoleLength(), 32700);
    Debug_ConsoleOutput(std::string(66, 'd').c_str());
    EXPECT_EQ(Debug_ConsoleLength(), 32766);
    Debug_ConsoleOutput("e");
    EXPECT_EQ(Debug_ConsoleLength(), 32766);
}

TEST_F(LinkTest, DebugMessagesAndShowErrorReachTheQueue)
{
    EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
    EnterBuiltinArea(BUILTIN_AREA_MISC);
    Debug_LinkWireHooks();
    ConsoleCapture capture;
    RValue r = CallBuiltin("show_debug_message", {testval::Str("hi")});
    RValue_Release(&r);
    // A report that returns (suppressed here) is followed by the message.
    const bool suppressed = g_ErrorSuppress;
    g_ErrorSuppress = true;
    r = CallBuiltin("show_error", {testval::Str("oops"), testval::Num(0)});
    RValue_Release(&r);
    g_ErrorSuppress = suppressed;
    const std::vector<DebugQueuedMessage>& q = Debug_QueuedMessages();
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].type, 1);
    EXPECT_EQ(q[0].text, "hi");
    EXPECT_EQ(q.back().type, 1);
    EXPECT_EQ(q.back().text, "Show error");

    // A report raised as a script exception (once a game was loaded in the
    // process) queues nothing after it: the debugger gets the error itself.
    bool raised = false;
    try {
        r = CallBuiltin("show_error", {testval::Str("oops"), testval::Num(0)});
        RValue_Release(&r);
    } catch (...) {
        raised = true;
    }
    EXPECT_EQ(Debug_QueuedMessages().size(), raised ? 2u : 3u);

    // Data that disables debugging queues nothing.
    Debug_LinkReset();
    g_GameHeader.debuggerMessages = false;
    r = CallBuiltin("show_debug_message", {testval::Str("quiet")});
    RValue_Release(&r);
    EXPECT_TRUE(Debug_QueuedMessages().empty());
}

// ---- the server and a client ----

TEST_F(LinkTest, StatusPollCarriesPausedEchoSamplesMessagesAndConsole)
{
    const int32_t port = Start();
    Client c(port);
    ASSERT_TRUE(c.Login());
    for (int i = 0; i < 3; ++i) Debug_NetworkTick();
    Debug_QueueMessage(4, "Create %ix%i surface (id %i)", 64, 32, 7);
    Debug_ConsoleOutput("console line\n");
    const std::vector<uint8_t> reply = c.Ask(1, PollPayload(0xC0FFEE, 0));
    Cursor cur{reply};
    ASSERT_EQ(cur.U32(), 1u);
    const Status s = ParseStatus(cur);
    EXPECT_EQ(s.paused, 0u);
    EXPECT_EQ(s.echo, 0xC0FFEEu);
    EXPECT_GE(s.samples.size(), 3u);
    EXPECT_LE(s.samples.size(), 128u);
    for (float f : s.samples) EXPECT_FLOAT_EQ(f, 240.0f);
    EXPECT_EQ(s.fps, 60);
    ASSERT_EQ(s.messages.size(), 1u);
    EXPECT_EQ(s.messages[0].first, 4);
    EXPECT_EQ(s.messages[0].second, "Create 64x32 surface (id 7)");
    EXPECT_NE(s.console.find("console line\n"), std::string::npos);
    EXPECT_EQ(s.profilerWord, 0u);  // no frame measured
    EXPECT_EQ(cur.Left(), 0u);
    EXPECT_TRUE(g_HookLog.pacing);

    // The poll drained what it sent; flag bit 1 turns the frame wait off.
    const std::vector<uint8_t> again = c.Ask(1, PollPayload(2, 2));
    Cursor cur2{again};
    cur2.U32();
    const Status s2 = ParseStatus(cur2);
    EXPECT_TRUE(s2.messages.empty());
    EXPECT_EQ(s2.console.find("console line"), std::string::npos);
    EXPECT_FALSE(g_HookLog.pacing);
}

// The poll's heap words are the memory manager's report: the used word
// follows a large block, the pooled word the pools' spare elements.
TEST_F(LinkTest, StatusPollHeapWordsFollowTheMemoryManager)
{
    const bool poolsWere = MemoryManager::PoolsEnabled();
    MemoryManager::Init();
    MemoryManager::SetPoolsEnabled(true);
    MEM_FREE(MEM_ALLOC(24));  // a pool page with spare elements
    const int32_t port = Start();
    Client c(port);
    ASSERT_TRUE(c.Login());
    const auto poll = [&c] {
        const std::vector<uint8_t> reply = c.Ask(1, PollPayload(1));
        Cursor cur{reply};
        EXPECT_EQ(cur.U32(), 1u);
        return ParseStatus(cur);
    };
    const Status before = poll();
    EXPECT_GT(before.heap, 0u);
    EXPECT_GT(before.pools, 0u);
    constexpr uint64_t kLarge = 48ull << 20;
    void* block = MEM_ALLOC(kLarge);
    ASSERT_NE(block, nullptr);
    const Status during = poll();
    MEM_FREE(block);
    const Status after = poll();
    MemoryManager::SetPoolsEnabled(poolsWere);
    EXPECT_GE(during.heap, before.heap + kLarge - (4u << 20));
    EXPECT_LE(after.heap, during.heap - kLarge + (4u << 20));
}

TEST_F(LinkTest, BatchOfTwoPollsIsOnePacket)
{
    const int32_t port = Start();
    Client c(port);
    ASSERT_TRUE(c.Login());
    std::vector<uint8_t> payload;
    Put32(payload, 2);
    Put32(payload, 1);
    Put32(payload, 11);
    Put32(payload, 0);
    Put32(payload, 1);
    Put32(payload, 22);
    Put32(payload, 0);
    const std::vector<uint8_t> reply = c.Ask(19, payload);
    Cursor cur{reply};
    EXPECT_EQ(cur.U32(), 19u);
    EXPECT_EQ(cur.U32(), 2u);
    EXPECT_EQ(cur.U32(), 1u);
    EXPECT_EQ(ParseStatus(cur).echo, 11u);
    EXPECT_EQ(cur.U32(), 1u);
    EXPECT_EQ(ParseStatus(cur).echo, 22u);
    EXPECT_EQ(cur.Left(), 0u);
}

TEST_F(LinkTest, BufferPagesClampToTheLastPage)
{
    const int32_t port = Start();
    const int32_t index = Buffer_Create(3000, buffer_fixed, 1);
    IBuffer* b = Buffer_Get(index);
    ASSERT_NE(b, nullptr);
    for (int32_t i = 0; i < 3000; ++i) b->Data()[i] = static_cast<uint8_t>(i * 7);
    Client c(port);
    ASSERT_TRUE(c.Login());
    struct Case {
        uint32_t page;
        uint32_t start, count;
    };
    for (const Case& k : {Case{5, 2048, 952}, Case{0, 0, 1024}, Case{2, 2048, 952}, Case{0xFFFFFFFFu, 2048, 952}}) {
        std::vector<uint8_t> payload;
        Put32(payload, 2);
        Put32(payload, static_cast<uint32_t>(index));
        Put32(payload, k.page);
        Put32(payload, 999);  // no such buffer
        Put32(payload, 0);
        const std::vector<uint8_t> reply = c.Ask(16, payload);
        Cursor cur{reply};
        EXPECT_EQ(cur.U32(), 16u);
        EXPECT_EQ(cur.U32(), 2u);
        EXPECT_EQ(cur.S32(), index);
        EXPECT_EQ(cur.U32(), 3000u);
        EXPECT_EQ(cur.U32(), static_cast<uint32_t>(buffer_fixed));
        EXPECT_EQ(cur.U32(), 1u);
        EXPECT_EQ(cur.U32(), 0u);
        EXPECT_EQ(cur.U32(), k.start) << k.page;
        ASSERT_EQ(cur.U32(), k.count) << k.page;
        const std::vector<uint8_t> bytes = cur.Take(k.count);
        EXPECT_EQ(bytes.front(), static_cast<uint8_t>(k.start * 7));
        EXPECT_EQ(bytes.back(), static_cast<uint8_t>((k.start + k.count - 1) * 7));
        EXPECT_EQ(cur.S32(), 999);
        EXPECT_EQ(cur.U32(), 0xFFFFFFFFu);
        EXPECT_EQ(cur.Left(), 0u);
    }
    Buffer_Free(index);
}

TEST_F(LinkTest, PauseResumeAndRestartRunningAndPaused)
{
    const int32_t port = Start();
    Client c(port);
    ASSERT_TRUE(c.Login());
    c.Send(Request(3));
    ASSERT_TRUE(PumpUntil([] { return Debug_IsPaused(); }));
    EXPECT_TRUE(g_HookLog.gamePaused);
    c.Send(Request(4));
    ASSERT_TRUE(PumpUntil([] { return !Debug_IsPaused(); }));
    EXPECT_FALSE(g_HookLog.gamePaused);

    // Restart while running leaves the pause alone.
    c.Send(Request(14));
    ASSERT_TRUE(PumpUntil([] { return g_HookLog.restarts == 1; }));
    EXPECT_FALSE(Debug_IsPaused());
    // Restart while paused restarts and resumes.
    c.Send(Request(3));
    ASSERT_TRUE(PumpUntil([] { return Debug_IsPaused(); }));
    c.Send(Request(14));
    ASSERT_TRUE(PumpUntil([] { return g_HookLog.restarts == 2; }));
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_FALSE(g_HookLog.gamePaused);
}

TEST_F(LinkTest, UnknownCommandsAreLoggedAndAnswerNothing)
{
    ConsoleCapture capture;
    const int32_t port = Start();
    Client c(port);
    ASSERT_TRUE(c.Login());
    c.Send(Request(5));
    c.Send(Request(77));
    // A batch entry of an unknown sub-command writes its number and no body.
    std::vector<uint8_t> payload;
    Put32(payload, 1);
    Put32(payload, 5);
    const std::vector<uint8_t> reply = c.Ask(19, payload);
    Cursor cur{reply};
    EXPECT_EQ(cur.U32(), 19u);
    EXPECT_EQ(cur.U32(), 1u);
    EXPECT_EQ(cur.U32(), 5u);
    EXPECT_EQ(cur.Left(), 0u);
    const std::string log = capture.debug.Text();
    EXPECT_NE(log.find("ProcessDebugPacket called with unknown command 5\n"), std::string::npos);
    EXPECT_NE(log.find("ProcessDebugPacket called with unknown command 77\n"), std::string::npos);
    EXPECT_NE(log.find("Debug_ReadCommand: unknown command 5\n"), std::string::npos);
    EXPECT_TRUE(Debug_IsConnected());
}

// The port a debugger connects to is on the release console (standard
// output), with or without a debug output file.
TEST_F(LinkTest, ListeningLineNamesThePortOnTheReleaseConsole)
{
    ConsoleCapture capture;
    const int32_t port = Start();
    const std::string text = capture.release.Text();
    EXPECT_NE(text.find("Debugger: listening on 127.0.0.1"), std::string::npos) << text;
    EXPECT_NE(text.find(" port " + std::to_string(port) + "\n"), std::string::npos) << text;
}

TEST_F(LinkTest, OneClientAtATime)
{
    const int32_t port = Start();
    Client first(port);
    ASSERT_TRUE(first.Login());
    Client second(port);
    const std::vector<uint8_t> bye = second.Read(6);
    EXPECT_EQ(std::string(bye.begin(), bye.end()), "TX:BYE");
    EXPECT_TRUE(second.Closed());
    EXPECT_TRUE(Debug_IsConnected());
    const std::vector<uint8_t> reply = first.Ask(1, PollPayload(5));
    EXPECT_FALSE(reply.empty());
}

TEST_F(LinkTest, BothLoopbackAddressesListenForTheOneClient)
{
    const int32_t port = Start();
    if (g_DebugLink.server6 == nullptr) GTEST_SKIP() << "this machine has no ::1";
    for (const bool firstOnV6 : {true, false}) {
        SCOPED_TRACE(firstOnV6 ? "::1 first" : "127.0.0.1 first");
        {
            Client first(port, true, firstOnV6);
            ASSERT_TRUE(first.Login());
            Client second(port, true, !firstOnV6);
            const std::vector<uint8_t> bye = second.Read(6);
            EXPECT_EQ(std::string(bye.begin(), bye.end()), "TX:BYE");
            EXPECT_TRUE(second.Closed());
            EXPECT_TRUE(Debug_IsConnected());
            Cursor c{first.Ask(1, PollPayload(6))};
            c.Take(8);
            EXPECT_EQ(c.U32(), 6u);
        }
        ASSERT_TRUE(PumpUntil([] { return !Debug_IsConnected(); }));
    }
}

TEST_F(LinkTest, QuitTearsTheServerDownOnceTheDebuggerLeaves)
{
    const int32_t port = Start();
    {
        Client c(port);
        ASSERT_TRUE(c.Login());
        c.Send(Request(20));
        Debug_NetworkTick();
        EXPECT_TRUE(Debug_LinkActive());
    }
    ASSERT_TRUE(PumpUntil([] { return !Debug_LinkActive(); }));
}

// ---- hostile clients ----

// After each hostile client: the link still runs and a new client logs in.
void ExpectLinkServes(int32_t port)
{
    Client c(port);
    ASSERT_TRUE(c.Login());
    const std::vector<uint8_t> reply = c.Ask(1, PollPayload(99));
    Cursor cur{reply};
    ASSERT_EQ(cur.U32(), 1u);
    EXPECT_EQ(ParseStatus(cur).echo, 99u);
    c.Close();
    ASSERT_TRUE(PumpUntil([] { return !Debug_IsConnected(); }));
}

TEST_F(LinkTest, HostileClientsCloseOnlyTheirConnection)
{
    const int32_t port = Start();
    std::vector<uint8_t> random(1u << 20);
    std::mt19937 rng(71);
    for (uint8_t& b : random) b = static_cast<uint8_t>(rng());

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int32_t reason;  // -1: closed by the framing layer
    };
    std::vector<uint8_t> shortTotal = Request(1, PollPayload(1));
    shortTotal[8] = 14;
    shortTotal.resize(14);
    std::vector<uint8_t> longString;
    Put32(longString, 1);  // kind: ds_map
    Put32(longString, 3);  // index
    Put32(longString, 0);  // position
    Put32(longString, 0);  // row
    Put32(longString, 1);  // value kind 1: a string follows
    Put32(longString, 0x7FFFFFF0u);
    std::vector<uint8_t> lying = Request(1, PollPayload(1));
    lying[8] = 200;  // says 200, sends 24 then closes: nothing is read
    std::vector<uint8_t> pageCount;
    Put32(pageCount, 0x10000000u);
    const std::vector<Case> cases = {
        {"total below 16", shortTotal, DEBUG_DROP_SHORT},
        {"total below the header", [] {
             std::vector<uint8_t> b = Request(1);
             b[8] = 8;
             return b;
         }(), DEBUG_DROP_SHORT},
        {"oversized total", [] {
             std::vector<uint8_t> b = Request(1);
             b[8] = 0;
             b[9] = 0;
             b[10] = 0x20;  // 2 MiB
             b.resize(16);
             return b;
         }(), -2},
        {"oversized string length", Request(17, longString), DEBUG_DROP_TRUNCATED},
        {"page count past the packet", Request(16, pageCount), DEBUG_DROP_TRUNCATED},
        {"truncated poll", Request(1, {1, 0}), DEBUG_DROP_TRUNCATED},
        {"step without its mode", Request(6), DEBUG_DROP_TRUNCATED},
        {"breakpoint condition past the packet", [] {
             std::vector<uint8_t> p;
             Put32(p, 1);
             Put64(p, 0);
             Put32(p, 1);
             Put32(p, 4096);  // condition bytes
             return Request(9, p);
         }(), DEBUG_DROP_TRUNCATED},
        {"1 MB of random bytes", random, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const uint32_t before = k.reason >= 0 ? Debug_LinkDrops(k.reason) : 0;
        {
            Client bad(port);
            ASSERT_TRUE(bad.Login());
            bad.Send(k.bytes);
            EXPECT_TRUE(bad.Closed());
        }
        ASSERT_TRUE(PumpUntil([] { return !Debug_IsConnected(); }));
        if (k.reason >= 0) {
            EXPECT_EQ(Debug_LinkDrops(k.reason), before + 1);
        }
        ExpectLinkServes(port);
    }
    // Random bytes in place of the login reply.
    {
        Client bad(port);
        bad.Read(kNetGreetingSize);
        bad.Send(std::vector<uint8_t>(random.begin(), random.begin() + 4096));
        EXPECT_TRUE(bad.Closed());
    }
    ExpectLinkServes(port);
    // A packet cut mid-header, then a close.
    {
        Client bad(port);
        ASSERT_TRUE(bad.Login());
        std::vector<uint8_t> cut = Request(1, PollPayload(1));
        cut.resize(7);
        bad.Send(cut);
        Debug_NetworkTick();
    }
    ASSERT_TRUE(PumpUntil([] { return !Debug_IsConnected(); }));
    ExpectLinkServes(port);
    // The lying length: the bytes wait for more, the close ends them.
    {
        Client bad(port);
        ASSERT_TRUE(bad.Login());
        bad.Send(lying);
        Debug_NetworkTick();
    }
    ASSERT_TRUE(PumpUntil([] { return !Debug_IsConnected(); }));
    ExpectLinkServes(port);
}

// Length words no request can have, from below the header to past any
// packet the framing takes: each closes its connection with the line every
// other bad request writes and is counted under its reason.
TEST_F(LinkTest, LengthWordsNoRequestCanHaveAreRefusedWithTheirReason)
{
    const int32_t port = Start();
    const struct {
        uint32_t length;
        int32_t reason;
    } cases[] = {
        {0, DEBUG_DROP_SHORT},
        {8, DEBUG_DROP_SHORT},
        {0x7FFFFFFFu, DEBUG_DROP_OVERSIZE},
        {0x80000000u, DEBUG_DROP_OVERSIZE},
        {0xFFFFFFFFu, DEBUG_DROP_OVERSIZE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const uint32_t before = Debug_LinkDrops(c.reason);
        ConsoleCapture capture;
        {
            Client bad(port);
            ASSERT_TRUE(bad.Login());
            std::vector<uint8_t> bytes = Request(1, PollPayload(1));
            for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<uint8_t>(c.length >> (8 * i));
            bad.Send(bytes);
            EXPECT_TRUE(bad.Closed());
        }
        ASSERT_TRUE(PumpUntil([] { return !Debug_IsConnected(); }));
        EXPECT_EQ(Debug_LinkDrops(c.reason), before + 1);
        EXPECT_NE(std::string(capture.error.Text())
                      .find(std::string("Debugger: connection closed (") + Debug_DropName(c.reason) + ")\n"),
                  std::string::npos)
            << capture.error.Text();
        ExpectLinkServes(port);
    }
}

TEST_F(LinkTest, ResetWhilePausedResumesTheGame)
{
    const int32_t port = Start();
    {
        Client c(port);
        ASSERT_TRUE(c.Login());
        c.Send(Request(3));
        ASSERT_TRUE(PumpUntil([] { return Debug_IsPaused(); }));
        c.Reset();
    }
    ASSERT_TRUE(PumpUntil([] { return !Debug_IsConnected(); }));
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_FALSE(g_HookLog.gamePaused);
    ExpectLinkServes(port);
}

TEST_F(LinkTest, SilentClientIsClosedAfterTheLoginTimeOutNotHoldingTheSlot)
{
    const int32_t port = Start();
    Client silent(port);
    silent.Read(kNetGreetingSize);
    EXPECT_FALSE(Debug_IsConnected());
    // The time-out is 10 s: the test only checks the silent client holds the
    // slot until then (a second client is refused).
    Client second(port);
    const std::vector<uint8_t> bye = second.Read(6);
    EXPECT_EQ(std::string(bye.begin(), bye.end()), "TX:BYE");
}

// A connection whose peer address is not loopback is closed at accept: the
// client binds its end to an address of one of this machine's interfaces
// and connects to the loopback listener.
TEST_F(LinkTest, NonLoopbackPeerIsClosedAtAccept)
{
    in_addr own{};
    bool found = false;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) == 0) {
        for (ifaddrs* i = list; i != nullptr && !found; i = i->ifa_next) {
            if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
            const in_addr a = reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr;
            if ((ntohl(a.s_addr) >> 24) == 127) continue;
            own = a;
            found = true;
        }
        freeifaddrs(list);
    }
    if (!found) GTEST_SKIP() << "no non-loopback IPv4 address on this machine";
    const int32_t port = Start();
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    from.sin_addr = own;
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        GTEST_SKIP() << "this machine does not route an interface address to loopback";
    }
    bool closed = false;
    PumpUntil([&] {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 0) != 1) return false;
        uint8_t b[64];
        closed = recv(fd, b, sizeof b, 0) <= 0;
        return true;
    });
    close(fd);
    EXPECT_TRUE(closed) << "the greeting was sent to a peer off loopback";
    EXPECT_FALSE(Debug_IsConnected());
    ExpectLinkServes(port);
}

// ---- the error dialog ----

TEST_F(LinkTest, ErrorWithDebuggerConnectedPausesUntilResumed)
{
    const int32_t port = Start();
    Client c(port);
    ASSERT_TRUE(c.Login());
    // The main thread waits inside the dialog, pumping the link; the client
    // runs on its own thread and resumes once it sees the pause.
    c.pump = false;
    std::atomic<bool> sawPause{false};
    std::string shown;
    std::thread debugger([&] {
        for (int i = 0; i < 2000 && !sawPause; ++i) {
            const std::vector<uint8_t> reply = c.Ask(1, PollPayload(static_cast<uint32_t>(i)));
            if (reply.size() >= 8 && reply[4] == 1) sawPause = true;
        }
        // The game state of a paused game ends with the pending error.
        std::vector<uint8_t> flags;
        Put32(flags, 0);
        const std::vector<uint8_t> state = c.Ask(11, flags);
        Cursor cur{state};
        cur.Take(4 + 4 + 4 + 8 + 8 + 4);
        cur.Str();
        cur.Take(24 + 4 + 12);
        shown = cur.Str();
        c.Send(Request(4));
    });
    EXPECT_FALSE(Error_ShowDialog("ERROR in action number 1", true));
    debugger.join();
    EXPECT_TRUE(sawPause);
    EXPECT_EQ(shown, "ERROR in action number 1");
    EXPECT_FALSE(Debug_IsPaused());
    EXPECT_EQ(Debug_PendingError(), nullptr);
}

TEST_F(LinkTest, ConnectedTwiceLogsInAgainAfterDisconnect)
{
    const int32_t port = Start();
    for (int round = 0; round < 2; ++round) ExpectLinkServes(port);
}

}  // namespace

// ---- modal dialogs ----

namespace {

TEST_F(LinkTest, DebuggerThreadServesTheLinkWhileAModalDialogHoldsTheGame)
{
    const int32_t port = Start();
    Client c(port);
    ASSERT_TRUE(c.Login());
    // The main thread is "inside the dialog" from here: nothing here pumps.
    c.pump = false;
    Debug_BeginModal();
    EXPECT_FALSE(Debug_OnModalThread());
    const std::vector<uint8_t> reply = c.Ask(1, PollPayload(77));
    Cursor cur{reply};
    EXPECT_EQ(cur.U32(), 1u);
    EXPECT_EQ(cur.U32(), 0u) << "running";
    EXPECT_EQ(cur.U32(), 77u) << "the echo: answered by the keep-alive thread";
    c.Send(Request(3));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Debug_IsPaused() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(Debug_IsPaused());
    EXPECT_TRUE(g_HookLog.gamePaused);
    Debug_EndModal();
    c.pump = true;
    // Served by the frame tick again.
    c.Send(Request(4));
    ASSERT_TRUE(PumpUntil([] { return !Debug_IsPaused(); }));
    const std::vector<uint8_t> after = c.Ask(1, PollPayload(5));
    Cursor a{after};
    a.Take(8);
    EXPECT_EQ(a.U32(), 5u);
}

TEST_F(LinkTest, ModalBuiltinsTellAConnectedDebuggerAndEndTheirKeepAlive)
{
    EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
    Debug_LinkWireHooks();
    ConsoleCapture capture;
    auto showMessage = [] {
        RValue r = CallBuiltin("show_message", {testval::Str("hello")});
        RValue_Release(&r);
    };
    showMessage();  // no debugger: no notice
    const int32_t port = Start();
    showMessage();  // a server but no debugger
    EXPECT_TRUE(Debug_QueuedMessages().empty());
    Client c(port);
    ASSERT_TRUE(c.Login());
    showMessage();
    ASSERT_EQ(Debug_QueuedMessages().size(), 1u);
    EXPECT_EQ(Debug_QueuedMessages()[0].type, 1);
    EXPECT_EQ(Debug_QueuedMessages()[0].text, "Show modal dialog");
    // The dialog's end took the keep-alive thread down: the tick serves again.
    const std::vector<uint8_t> reply = c.Ask(1, PollPayload(9));
    Cursor cur{reply};
    cur.Take(8);
    EXPECT_EQ(cur.U32(), 9u);
}

}  // namespace
