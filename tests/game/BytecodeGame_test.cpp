// A packed game whose object events and script are bytecode only (no compiled
// row at all), started and stepped by the runner; and the same game with an
// event entry that has neither bytecode nor a row, which the runner refuses.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "PackedGameFile.h"
#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "Pack_Game.h"
#include "VMAsm.h"
#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "core/Script.h"
#include "core/Variable.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"

namespace {

using namespace VMAsmTypes;

void BytecodeGameNoCode(CompiledCodeLink*) {}

constexpr int32_t kCount = 1000, kTotal = 1001;  // instance variables (no built-in name)
constexpr int32_t kLocalI = 100001;
constexpr uint32_t kAdd = 0x0C, kBranch = 0xB6, kBranchFalse = 0xB8;
constexpr int32_t kScriptAdd = FUNCTION_ID_SCRIPT_BASE + 0;

// Create: count = 0; total = 10.
std::vector<uint8_t> CreateCode()
{
    VMAsm a;
    a.PushD(0).Conv(D, V).PopVar(-1, kCount, V);
    a.PushD(10).Conv(D, V).PopVar(-1, kTotal, V);
    return a.Bytes();
}

// Step: count += 1; for (var i = 0; i < 4; i++) total = add(total, i).
std::vector<uint8_t> StepCode()
{
    VMAsm a;
    a.PushVar(-1, kCount).PushD(1).Bin(kAdd, V, D).PopVar(-1, kCount, V);
    a.PushD(0).Conv(D, V).PopVar(-7, kLocalI, V);
    a.Label(1).PushVar(-7, kLocalI).PushD(4).Set(1, V, D).Branch(kBranchFalse, 2);
    a.PushVar(-7, kLocalI).PushVar(-1, kTotal).Call(kScriptAdd, 2).PopVar(-1, kTotal, V);
    a.PushVar(-7, kLocalI).PushD(1).Bin(kAdd, V, D).PopVar(-7, kLocalI, V).Branch(kBranch, 1);
    a.Label(2);
    return a.Bytes();
}

// add(a, b): a + b (arguments through the argument scope).
std::vector<uint8_t> AddCode()
{
    VMAsm a;
    a.PushVar(-13, 0).PushVar(-13, 1).Bin(kAdd, V, V).RetOf(V);
    return a.Bytes();
}

struct BytecodeGameTest : testing::Test {
    std::string folder;
    VirtualFrameClock clock;
    ConsoleCapture consoles;
    bool started = false;

    void SetUp() override
    {
        GLDriver_Pin();
        std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_bytecode_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        if (started) Run_End();
        Run_SetFrameClock(nullptr);
        Run_SetCompiledLinkSource(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // Packs the game (stepCode empty: the step entry has no bytecode) and starts it.
    bool Start(const std::vector<uint8_t>& stepCode)
    {
        PackGame g;
        g.header.projectName = "Bytecode";
        g.header.windowWidth = 320;
        g.header.windowHeight = 240;
        g.header.roomOrder = {0};
        auto entry = [](const char* name, std::vector<uint8_t> code, uint16_t locals, uint16_t arguments) {
            PackCodeEntry e;
            e.name = name;
            e.bytecode = std::move(code);
            e.locals = locals;
            e.arguments = arguments;
            return e;
        };
        g.codeEntries = {entry("txs_Script_add", AddCode(), 0, 2), entry("txs_Object_counter_Create_0", CreateCode(), 0, 0),
                         entry("txs_Object_counter_Step_0", stepCode, 1, 0)};
        g.scripts = {PackScript{"add", 0, false}};
        g.variables.maxLocals = 1;
        PackObjectType counter;
        counter.name = "counter";
        counter.events = {{0, 0, 1}, {3, 0, 2}};  // Create, Step
        g.objects = {counter};
        PackRoom room;
        room.name = "room_bytecode";
        room.width = 320;
        room.height = 240;
        PackRoomInstance instance;
        instance.objectIndex = 0;
        instance.id = 100001;
        room.instances = {instance};
        g.rooms = {room};
        if (!PackedGame_Write(g, folder + "/data.win")) return false;
        Run_SetCompiledLinkSource(BytecodeGameNoCode);
        Run_SetFrameClock(&clock);
        started = Run_Begin((folder + "/ostrel").c_str(),
                            "-game \"" + folder + "/data.win\" -noaudio -savedir \"" + folder + "/save\"");
        return started;
    }
    static double Member(int32_t id)
    {
        ZBObjectBase* counter = Instance_FirstOfTarget(nullptr, nullptr, 0);
        if (counter == nullptr) return -1;
        RValue v;
        RValue_InitUnset(&v);
        if (!Variable_GetValue(counter, id, NO_ARRAY_INDEX, &v, false, false)) return -1;
        double d = v.val;
        RValue_Release(&v);
        return d;
    }
};

TEST_F(BytecodeGameTest, ObjectEventsAndScriptRunAsBytecode)
{
    ASSERT_TRUE(Start(StepCode())) << consoles.error.Text();
    for (int32_t i = 0; i < 5; ++i) Run_Step();
    const double count = Member(kCount);
    EXPECT_GE(count, 4.0);  // the first frame may come before the first step
    EXPECT_EQ(Member(kTotal), 10.0 + 6.0 * count);  // 0 + 1 + 2 + 3 added each step
    EXPECT_EQ(std::string(consoles.error.Text()).find("ERROR"), std::string::npos) << consoles.error.Text();
}

// A bytecode script run by id (script_execute, extension initialisers and the
// other callers of Script_Run) gets its arguments and leaves the caller's.
TEST_F(BytecodeGameTest, ScriptRunRunsABytecodeScript)
{
    ASSERT_TRUE(Start(StepCode())) << consoles.error.Text();
    RValue args[2];
    RValue_InitReal(&args[0], 2);
    RValue_InitReal(&args[1], 5);
    RValue result;
    RValue_InitUndefined(&result);
    EXPECT_TRUE(Script_Run(kScriptAdd, nullptr, nullptr, 2, &result, args));
    EXPECT_EQ(result.kind & KIND_MASK, VALUE_NUMBER);
    EXPECT_EQ(result.val, 7.0);
    EXPECT_EQ(args[0].val, 2.0);
    EXPECT_EQ(args[1].val, 5.0);
    RValue_Release(&result);
}

TEST_F(BytecodeGameTest, AnEntryWithNeitherBytecodeNorARowIsRefused)
{
    EXPECT_FALSE(Start({}));
    EXPECT_NE(std::string(consoles.error.Text()).find("txs_Object_counter_Step_0"), std::string::npos)
        << consoles.error.Text();
}

}  // namespace
