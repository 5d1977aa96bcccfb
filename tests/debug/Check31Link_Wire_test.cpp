// The debugger link's bytes on the wire where no other check looks: the ping
// datagram sent while no debugger is connected, requests cut across reads or
// sent together with the login reply, the status poll of older data, and the
// pages of stacks, queues, maps and priority queues that start past their
// first element.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "LinkClient.h"
#include "LinkGame.h"
#include "TestValues.h"
#include "data/Header.h"
#include "debug/Debug_Link.h"
#include "debug/Debug_LinkState.h"
#include "net/Net_Socket.h"

using namespace link_test;
using testval::Num;

namespace {

struct Check31LinkWire : ::testing::Test {
    GameHeader savedHeader = g_GameHeader;
    void SetUp() override
    {
        Network_Init();
        Debug_LinkReset();
        Debug_LinkWireHooks();
        g_GameHeader.version2 = true;
    }
    void TearDown() override
    {
        Debug_LinkReset();
        g_DebugLinkHooks = DebugLinkHooks{};
        g_GameHeader = savedHeader;
    }
};

std::vector<uint8_t> Check31LinkLoginReply()
{
    std::vector<uint8_t> reply;
    Put32(reply, kClientSignature1);
    Put32(reply, kClientSignature2);
    Put32(reply, 16);
    Put32(reply, 0);
    return reply;
}

// "TXE:Ping" behind the 12-byte packet header goes to the editor's port until
// a debugger logs in; the login frees the ping socket.
TEST_F(Check31LinkWire, PingDatagramUntilADebuggerLogsIn)
{
    const int editor = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(editor, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    socklen_t length = sizeof at;
    ASSERT_EQ(getsockname(editor, reinterpret_cast<sockaddr*>(&at), &length), 0);
    ASSERT_TRUE(Debug_LinkStart(0, nullptr, ntohs(at.sin_port)));
    const int32_t pingSocket = g_DebugLink.pingSocket;
    ASSERT_GE(pingSocket, 0);
    // The first goes once half a second has passed on the engine's clock.
    pollfd p{editor, POLLIN, 0};
    bool arrived = false;
    for (int i = 0; i < 100 && !arrived; ++i) {
        Debug_NetworkTick();
        arrived = poll(&p, 1, 50) == 1;
    }
    ASSERT_TRUE(arrived);
    uint8_t datagram[64];
    const ssize_t n = recv(editor, datagram, sizeof datagram, 0);
    const std::vector<uint8_t> got(datagram, datagram + (n > 0 ? n : 0));
    std::vector<uint8_t> expected;
    Put32(expected, kNetPacketMagic);
    Put32(expected, 12);
    Put32(expected, 8);
    for (char ch : std::string("TXE:Ping")) expected.push_back(static_cast<uint8_t>(ch));
    EXPECT_EQ(got, expected);

    Client c(Debug_LinkPort());
    ASSERT_TRUE(c.Login());
    EXPECT_EQ(g_DebugLink.pingSocket, -1);
    EXPECT_FALSE(g_SocketTable[pingSocket].inUse);
    close(editor);
}

// A request in the same segment as the login reply, one cut into single
// bytes, and two and a half requests in one segment are each answered once,
// in order.
TEST_F(Check31LinkWire, RequestsCutAcrossReadsOrJoinedAreAnsweredInOrder)
{
    ASSERT_TRUE(Debug_LinkStart(0, nullptr, 0));
    Client c(Debug_LinkPort());
    std::vector<uint8_t> first = Check31LinkLoginReply();
    const std::vector<uint8_t> poll = Request(1, PollPayload(9));
    first.insert(first.end(), poll.begin(), poll.end());
    c.Send(first);
    ASSERT_EQ(c.Read(kNetGreetingSize).size(), static_cast<size_t>(kNetGreetingSize));
    ASSERT_EQ(c.Read(12).size(), 12u);
    const auto echoOf = [](const std::vector<uint8_t>& reply) {
        Cursor cur{reply};
        EXPECT_EQ(cur.U32(), 1u);
        cur.U32();
        return cur.U32();
    };
    EXPECT_EQ(echoOf(c.Reply()), 9u);
    EXPECT_TRUE(Debug_IsConnected());

    for (uint8_t byte : Request(1, PollPayload(10))) {
        c.Send({byte});
        Debug_NetworkTick();
    }
    EXPECT_EQ(echoOf(c.Reply()), 10u);

    std::vector<uint8_t> joined = Request(1, PollPayload(11));
    const std::vector<uint8_t> selected = Request(15);
    const std::vector<uint8_t> last = Request(1, PollPayload(12));
    joined.insert(joined.end(), selected.begin(), selected.end());
    joined.insert(joined.end(), last.begin(), last.begin() + 10);
    c.Send(joined);
    for (int i = 0; i < 3; ++i) Debug_NetworkTick();
    c.Send(std::vector<uint8_t>(last.begin() + 10, last.end()));
    EXPECT_EQ(echoOf(c.Reply()), 11u);
    const std::vector<uint8_t> picked = c.Reply();
    Cursor cur{picked};
    EXPECT_EQ(cur.U32(), 15u);
    EXPECT_EQ(cur.S32(), -1);
    EXPECT_EQ(echoOf(c.Reply()), 12u);
    EXPECT_TRUE(Debug_IsConnected());
}

// Older data: the frame rate as one average, no message queue.
TEST_F(Check31LinkWire, StatusPollOfOlderDataHasTheAverageAndNoMessages)
{
    g_GameHeader.version2 = false;
    g_DebugLinkHooks.realFps = [] { return 100.0f; };
    ASSERT_TRUE(Debug_LinkStart(0, nullptr, 0));
    Client c(Debug_LinkPort());
    ASSERT_TRUE(c.Login());
    for (int i = 0; i < 4; ++i) Debug_NetworkTick();
    Debug_QueueMessage(1, "kept for newer data only");
    Debug_TakeConsoleText();
    const std::vector<uint8_t> reply = c.Ask(1, PollPayload(3));
    Cursor cur{reply};
    EXPECT_EQ(cur.U32(), 1u);
    EXPECT_EQ(cur.U32(), 0u);  // running
    EXPECT_EQ(cur.U32(), 3u);
    EXPECT_EQ(cur.S32(), 100);
    cur.U32();  // heap words
    cur.U64();
    cur.Str();                 // console
    EXPECT_EQ(cur.U32(), 0u);  // no profiler frame
    EXPECT_EQ(cur.Left(), 0u);
}

// A link reset after a runner game: that game's hooks go with it. Its
// quit-pending hook read the quit it had ended on, and every stop of the
// next link (a pause, a breakpoint) ran on at once.
TEST_F(Check31LinkWire, AResetLinkStopsThoughAnEndedGameHadTakenAQuit)
{
    g_DebugLinkHooks.quitPending = [] { return true; };  // the ended game's
    std::unique_ptr<Client> client = StartLinkWithClient(true);
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(Debug_IsPaused());
    client->pump = false;
    std::atomic<bool> resumeSent{false};
    std::thread debugger([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        resumeSent = true;
        client->Send(Request(4));
    });
    EXPECT_FALSE(Debug_WaitWhilePaused());
    EXPECT_TRUE(resumeSent) << "the wait held until the debugger resumed the game";
    debugger.join();
}

struct Check31LinkPages : LinkGameTest {
    void SetUp() override
    {
        LinkGameTest::SetUp();
        if (Function_FindBuiltin("ds_stack_create") < 0) EnterBuiltinArea(BUILTIN_AREA_DS);
    }
    int32_t Make(const char* name)
    {
        RValue r = CallBuiltin(name, {});
        const int32_t index = static_cast<int32_t>(r.val);
        RValue_Release(&r);
        return index;
    }
    static void Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        RValue_Release(&r);
    }
    // One page request; the cursor stands after its kind, index and start.
    std::vector<uint8_t> Page(uint32_t kind, int32_t index, int32_t start)
    {
        std::vector<uint8_t> p;
        Put32(p, 1);
        Put32(p, kind);
        Put32(p, static_cast<uint32_t>(index));
        Put32(p, static_cast<uint32_t>(start));
        std::vector<uint8_t> reply = client->Ask(13, p);
        EXPECT_GE(reply.size(), 20u);
        if (reply.size() >= 20) reply.erase(reply.begin(), reply.begin() + 20);
        return reply;
    }
};

std::vector<double> Check31LinkNumbers(Cursor& c, uint32_t count, bool withPriority = false)
{
    std::vector<double> out;
    for (uint32_t i = 0; i < count && c.Left() > 0; ++i) {
        EXPECT_EQ(c.U32(), static_cast<uint32_t>(VALUE_NUMBER));
        out.push_back(c.F64());
        if (withPriority) out.push_back(c.F64());
    }
    return out;
}

TEST_F(Check31LinkPages, StacksQueuesMapsAndPrioritiesPagedFromAStart)
{
    const int32_t stack = Make("ds_stack_create");
    const int32_t queue = Make("ds_queue_create");
    const int32_t pq = Make("ds_priority_create");
    const int32_t map = Make("ds_map_create");
    for (int i = 0; i < 5; ++i) {
        Call("ds_stack_push", {Num(stack), Num(i)});
        Call("ds_queue_enqueue", {Num(queue), Num(i)});
        Call("ds_priority_add", {Num(pq), Num(i * 10), Num(i)});
        Call("ds_map_add", {Num(map), Num(i), Num(i * 100)});
    }
    Call("ds_queue_dequeue", {Num(queue)});

    struct Case {
        uint32_t kind;
        int32_t index, start;
        uint32_t size, count;
        std::vector<double> values;  // priorities and map pairs flattened
    };
    const std::vector<Case> cases = {
        {2, stack, 1, 5, 4, {3, 2, 1, 0}},  // from the top down, one below it
        {3, queue, 1, 4, 3, {2, 3, 4}},     // from the head (1 once 0 left) plus one
        {4, pq, 2, 5, 3, {20, 2, 30, 3, 40, 4}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        const std::vector<uint8_t> page = Page(k.kind, k.index, k.start);
        Cursor c{page};
        EXPECT_EQ(c.U32(), k.size);
        ASSERT_EQ(c.U32(), k.count);
        EXPECT_EQ(Check31LinkNumbers(c, k.count, k.kind == 4), k.values);
        EXPECT_EQ(c.Left(), 0u);
    }
    // A map page skips start pairs of its iteration order: each pair whole.
    const std::vector<uint8_t> page = Page(1, map, 3);
    Cursor c{page};
    EXPECT_EQ(c.U32(), 5u);
    ASSERT_EQ(c.U32(), 2u);
    for (int i = 0; i < 2; ++i) {
        const std::vector<double> pair = Check31LinkNumbers(c, 2);
        ASSERT_EQ(pair.size(), 2u);
        EXPECT_EQ(pair[1], pair[0] * 100);
    }
    EXPECT_EQ(c.Left(), 0u);
    // Indices no structure can have: the missing marker alone.
    for (uint32_t kind = 0; kind < 6; ++kind)
        for (int32_t index : {-1, 0x7FFFFFFF}) {
            const std::vector<uint8_t> none = Page(kind, index, 0);
            EXPECT_EQ(none, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF})) << kind << " " << index;
        }
    Call("ds_stack_destroy", {Num(stack)});
    Call("ds_queue_destroy", {Num(queue)});
    Call("ds_priority_destroy", {Num(pq)});
    Call("ds_map_destroy", {Num(map)});
}

}  // namespace

namespace {

// The loopback address named for the debug server (as the command line's
// -debugserveraddress 127.0.0.1 does) opens nothing to peers off this
// machine: naming it turned on the networking layer's switch that makes every
// listener of the run, the game's own servers too, answer them.
TEST_F(Check31LinkWire, ANamedLoopbackAddressLeavesOtherMachinesRefused)
{
    g_NetSettings.allInterfaces = false;
    ConsoleCapture consoles;
    ASSERT_TRUE(Debug_LinkStart(0, "127.0.0.1", 0));
    EXPECT_FALSE(g_NetSettings.allInterfaces);
    EXPECT_EQ(std::string(consoles.error.Text()).find("WARNING"), std::string::npos) << consoles.error.Text();
    EXPECT_NE(std::string(consoles.release.Text()).find("Debugger: listening on 127.0.0.1 port"), std::string::npos);
    Client c(Debug_LinkPort());
    EXPECT_TRUE(c.Login());
    g_NetSettings.allInterfaces = false;
}

}  // namespace
