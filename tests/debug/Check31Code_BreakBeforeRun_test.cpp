// A debugger connected to a bytecode game started by the runner sets a
// breakpoint in code that has not run yet (code entries are made the first
// time they run) and sees the game stop there when it does.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "LinkClient.h"
#include "Pack_Game.h"
#include "PackedGameFile.h"
#include "VMAsm.h"
#include "core/Code_Call.h"
#include "core/Code_Link.h"
#include "core/Variable.h"
#include "debug/Debug_Link.h"
#include "objects/Instance_Iterator.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"

using namespace link_test;
using namespace VMAsmTypes;

namespace {

// Checks that a debugger can stop a bytecode game in code whose entry does not exist yet. The
// fixture writes a small game with three code entries to a temporary folder and starts it with a
// debug server. The test pauses it, takes the step code's block from the game description and sets
// a breakpoint 8 bytes into that block. From then on two threads share the work: the main thread
// runs frames and is held inside one when the breakpoint hits, while the second polls, records
// where the game stopped and lets it go. The empty link source leaves bytecode as the game's only
// code.
void Check31CodeNoLink(CompiledCodeLink*) {}

constexpr int32_t kCheck31CodeCount = 1000;  // an instance variable (no built-in name)
constexpr uint32_t kCheck31CodeAdd = 0x0C;
// These are positions in the codeEntries list that SetUp builds, where entry 0 is the create
// event, so reordering that list means changing them too.
constexpr uint32_t kCheck31CodeStepIndex = 1, kCheck31CodeMomentIndex = 2;

// The defaults stand for a reference the parser never met: index 0xFFFFFFFF and block 0 both fail
// the test's checks.
struct Check31CodeRef {
    uint32_t index = 0xFFFFFFFFu;
    uint64_t block = 0;
};

// The code references of object 0's step event and of timeline 0's first
// moment in a game description.
struct Check31CodeDescribed {
    Check31CodeRef step, moment;
};

// Reads the whole reply front to back, since the wanted references can only be reached by
// consuming every field before them. The Left() tests end the loops on a reply that is too short,
// whatever count it claimed. Mismatches are reported with EXPECT because ASSERT cannot be used in
// a function that returns a value.
Check31CodeDescribed Check31CodeParse(const std::vector<uint8_t>& reply)
{
    Check31CodeDescribed d;
    Cursor c{reply};
    EXPECT_EQ(c.U32(), 2u);
    c.Take(12);  // "VER_", 17, platform
    EXPECT_EQ(c.U32(), 0x434F4445u);
    for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) {
        c.U32();
        c.Str();
    }
    EXPECT_EQ(c.U32(), 0x4F424A5Fu);
    for (uint32_t types = c.U32(), t = 0; t < types && c.Left() > 0; ++t) {
        const uint32_t object = c.U32();
        c.Take(20);
        c.Str();
        // Each of the 15 event types has its own count, present even when it is zero.
        for (uint32_t type = 0; type < 15; ++type)
            for (uint32_t events = c.U32(), e = 0; e < events && c.Left() > 0; ++e) {
                const uint32_t sub = c.U32();
                Check31CodeRef ref;
                ref.index = c.U32();
                ref.block = c.U64();
                c.Str();
                // Type 3 with sub-event 0 is how SetUp registers the step event of object 0.
                if (object == 0 && type == 3 && sub == 0) d.step = ref;
            }
    }
    EXPECT_EQ(c.U32(), 0x53435254u);
    for (uint32_t n = c.U32(), s = 0; s < n && c.Left() > 0; ++s) {
        // The 16 further bytes come only when the first word is not 0xFFFFFFFF; the name follows
        // in both cases.
        if (c.U32() != 0xFFFFFFFFu) c.Take(16);
        c.Str();
    }
    EXPECT_EQ(c.U32(), 0x46554E43u);
    for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) c.Str();
    for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) {
        c.S32();
        c.Str();
    }
    EXPECT_EQ(c.U32(), 0x43434F44u);
    for (uint32_t rooms = c.U32(), r = 0; r < rooms && c.Left() > 0; ++r) {
        c.Str();
        // A room's 8-byte block is likewise there only when its code index is not 0xFFFFFFFF.
        if (c.U32() != 0xFFFFFFFFu) c.U64();
        for (uint32_t n = c.U32(), i = 0; i < n && c.Left() > 0; ++i) {
            c.Take(12);
            c.Str();
            c.U32();
        }
    }
    EXPECT_EQ(c.U32(), 0x544D4C4Eu);
    for (uint32_t lines = c.U32(), t = 0; t < lines && c.Left() > 0; ++t) {
        c.Str();
        for (uint32_t n = c.U32(), m = 0; m < n && c.Left() > 0; ++m) {
            c.U32();
            Check31CodeRef ref;
            ref.index = c.U32();
            ref.block = c.U64();
            if (t == 0 && m == 0) d.moment = ref;
        }
    }
    // Leftover bytes would mean that some field above was read with the wrong size.
    EXPECT_EQ(c.Left(), 0u);
    return d;
}

// Walks the linked list of the code entries made so far, so false means that the code at this
// index has no entry yet.
bool Check31CodeEntryMade(uint32_t index)
{
    for (const CCode* c = g_pFirstCode; c != nullptr; c = c->m_next)
        if (static_cast<uint32_t>(c->m_index) == index) return true;
    return false;
}

struct Check31CodeBreakBeforeRun : testing::Test {
    std::string folder;
    VirtualFrameClock clock;
    ConsoleCapture consoles;
    bool started = false;
    std::unique_ptr<Client> client;

    void SetUp() override
    {
        GLDriver_Pin();
        std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_breakfirst_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        auto entry = [](const char* name, std::vector<uint8_t> code) {
            PackCodeEntry e;
            e.name = name;
            e.bytecode = std::move(code);
            return e;
        };
        VMAsm create, step, moment;
        create.PushD(0).Conv(D, V).PopVar(-1, kCheck31CodeCount, V);
        // The variable push fills the first 8 bytes, which puts the PushD at offset 8, where the
        // test sets its breakpoint.
        step.PushVar(-1, kCheck31CodeCount).PushD(1).Bin(kCheck31CodeAdd, V, D).PopVar(-1, kCheck31CodeCount, V);
        // Pushes a value and drops it. Nothing in the game starts this timeline, so its code stays
        // unrun and the description has to cover it all the same.
        moment.PushImm(4).PopZ(I);
        PackGame g;
        g.header.projectName = "BreakFirst";
        g.header.windowWidth = 320;
        g.header.windowHeight = 240;
        g.header.roomOrder = {0};
        g.codeEntries = {entry("gml_Object_obj_counter_Create_0", create.Bytes()),
                         entry("gml_Object_obj_counter_Step_0", step.Bytes()),
                         entry("gml_Timeline_tl_unused_0", moment.Bytes())};
        PackObjectType counter;
        counter.name = "obj_counter";
        // Each event is its type, sub-event and code index: create runs entry 0 and step runs
        // entry 1.
        counter.events = {{0, 0, 0}, {3, 0, static_cast<int32_t>(kCheck31CodeStepIndex)}};
        g.objects = {counter};
        g.timelines = {PackTimeline{"tl_unused", {PackMoment{5, static_cast<int32_t>(kCheck31CodeMomentIndex)}}}};
        PackRoom room;
        room.name = "room_breakfirst";
        room.width = 320;
        room.height = 240;
        PackRoomInstance placed;
        placed.objectIndex = 0;
        placed.id = 100001;
        room.instances = {placed};
        g.rooms = {room};
        ASSERT_TRUE(PackedGame_Write(g, folder + "/data.win"));
        Run_SetCompiledLinkSource(Check31CodeNoLink);
        Run_SetFrameClock(&clock);
        // The port is given as 0 and the one really in use is read back with Debug_LinkPort(). The
        // result is kept in a member so that TearDown ends only a run that began.
        started = Run_Begin((folder + "/ostrel").c_str(), "-game \"" + folder + "/data.win\" -noaudio -savedir \"" +
                                                              folder + "/save\" -debugserver 0");
        ASSERT_TRUE(started) << consoles.error.Text();
    }
    // The client goes before the run it is connected to, and the clock and link source are taken
    // back only once the run has ended. The error code keeps a failed folder removal from
    // throwing.
    void TearDown() override
    {
        client.reset();
        if (started) Run_End();
        Run_SetFrameClock(nullptr);
        Run_SetCompiledLinkSource(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // Gives -1 when the instance or variable is missing or the value is not a number. The counter
    // starts at 0 and only grows, so -1 cannot be mistaken for a real count.
    static double Count()
    {
        ZBObjectBase* counter = Instance_FirstOfTarget(nullptr, nullptr, 0);
        if (counter == nullptr) return -1;
        RValue v;
        RValue_InitUnset(&v);
        if (!Variable_GetValue(counter, kCheck31CodeCount, NO_ARRAY_INDEX, &v, false, false)) return -1;
        const double d = KindOf(&v) == VALUE_NUMBER ? v.val : -1;
        RValue_Release(&v);
        return d;
    }
};

TEST_F(Check31CodeBreakBeforeRun, ABreakpointInCodeNotRunYetStopsTheGameWhenItRuns)
{
    ASSERT_FALSE(Check31CodeEntryMade(kCheck31CodeStepIndex)) << "the step event has not run yet";
    client = std::make_unique<Client>(Debug_LinkPort());
    ASSERT_TRUE(client->Login());
    client->Send(Request(3));
    ASSERT_TRUE(PumpUntil([] { return Debug_IsPaused(); }));

    const Check31CodeDescribed d = Check31CodeParse(client->Ask(2));
    EXPECT_EQ(d.moment.index, kCheck31CodeMomentIndex);
    EXPECT_NE(d.moment.block, 0u) << "a timeline moment's code that has not run has a block";
    ASSERT_EQ(d.step.index, kCheck31CodeStepIndex);
    ASSERT_NE(d.step.block, 0u) << "the step event's code has a block before it first runs";
    // With the low 32 bits clear, an offset can be added without touching the rest: block
    // 0x100000000 plus 8 gives 0x100000008.
    EXPECT_EQ(d.step.block & 0xFFFFFFFFu, 0u);
    EXPECT_EQ(Count(), 0.0) << "describing the game ran none of its code";

    // A breakpoint at the step's second instruction (PushD at 8), then the game resumes.
    std::vector<uint8_t> breakpoint;
    Put32(breakpoint, 1);
    Put64(breakpoint, d.step.block + 8);
    Put32(breakpoint, 1);
    Put32(breakpoint, 0);  // no condition
    client->Send(Request(9, breakpoint));
    client->Send(Request(4));
    // Requests are answered in order, so this reply shows that the breakpoint and the resume
    // before it have been handled.
    client->Ask(1, PollPayload(0));
    ASSERT_FALSE(Debug_IsPaused());

    // The debugger waits on its own thread while the game runs frames here.
    client->pump = false;
    // Atomic because the main loop reads it while the other thread runs. The plain variables
    // beside it are read here only after join().
    std::atomic<bool> done{false};
    bool stopped = false;
    uint64_t block = 0;
    uint32_t offset = 0;
    std::thread debugger([&] {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (uint32_t i = 1; !stopped && std::chrono::steady_clock::now() < deadline; ++i) {
            const std::vector<uint8_t> status = client->Ask(1, PollPayload(i));
            // Bytes 0 to 3 repeat the command and byte 4 begins the paused word; the size test
            // covers an empty or short reply.
            stopped = status.size() >= 8 && status[4] == 1;
        }
        if (stopped) {
            const std::vector<uint8_t> state = client->Ask(11, std::vector<uint8_t>(4, 0));  // no flags
            Cursor c{state};
            c.U32();  // command
            c.U32();  // paused
            c.U32();  // heap
            c.U64();
            block = c.U64();
            offset = c.U32();
        }
        // The breakpoint off and the game resumed (also when no stop came, so that none comes later).
        breakpoint[12] = 0;
        // The breakpoint must be off before the resume. Otherwise the next frame's step event
        // would stop again with nobody left to resume it, and Run_Step() would not return. Byte 12
        // is the on switch, behind a 4-byte word and the 8-byte address.
        client->Send(Request(9, breakpoint));
        client->Send(Request(4));
        client->Ask(1, PollPayload(0));
        done = true;
    });
    // At 1 ms or more a frame, 100000 frames last at least 100 seconds, well past the debugger's
    // 10-second deadline.
    for (int32_t frames = 0; !done && frames < 100000; ++frames) {
        Run_Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    debugger.join();
    client->pump = true;
    ASSERT_TRUE(stopped) << "the game stopped at the breakpoint";
    EXPECT_EQ(block, d.step.block) << "in the step event's code";
    EXPECT_EQ(offset, 8u);
    for (int32_t i = 0; i < 3; ++i) Run_Step();
    // The step event adds 1 a frame from 0, so three more frames give at least 3, however many ran
    // before the stop.
    EXPECT_GE(Count(), 3.0) << "the game runs on past the breakpoint once it is off";
}

}  // namespace
