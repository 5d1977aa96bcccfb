// The profiler's call tree, frame totals, debugger hand-over and text report.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "OverlayGame.h"
#include "VMAsm.h"
#include "core/Code_Call.h"
#include "core/Code_Entry.h"
#include "core/Code_Function.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "debug/Debug_ProfilerReport.h"
#include "platform/Profiler.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The report's body lines, name and the three figures.
std::vector<std::string> ReportNames(const std::string& report)
{
    std::vector<std::string> names;
    std::istringstream lines(report);
    bool body = false;
    for (std::string line; std::getline(lines, line);) {
        if (body) names.push_back(line.substr(0, line.find(' ')));
        if (line.rfind("CALL ", 0) == 0) body = true;
    }
    return names;
}

struct ProfilerTest : testing::Test {
    std::string dir;
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path().string() + "/ostrel_profiler_" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        Profiler::Reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // One sampled frame: a step with the scopes nested as given by the callback.
    template <typename Body>
    static void Frame(Body body)
    {
        Profiler::BeginFrame();
        ASSERT_TRUE(g_ProfilerSampling);
        Profiler::BeginStep();
        body();
        Profiler::EndStep();
        Profiler::EndFrame();
    }
    std::string Report()
    {
        const std::string path = dir + "/report.txt";
        FILE* f = fopen(path.c_str(), "w");
        ProfilerReport_Write(f);
        fclose(f);
        return ReadAll(path);
    }
};

TEST_F(ProfilerTest, OneKeyUnderTwoParentsIsTwoNodesAndOneReportLine)
{
    ProfilerReport_Start((dir + "/p.txt").c_str(), 0, "game.win");
    const int32_t script = 7;
    for (int i = 0; i < 3; ++i) {
        Frame([&] {
            Profiler::Push(Profiler::KIND_SCOPE, Profiler::HandleStep);
            Profiler::Push(Profiler::KIND_CODE, script);
            Profiler::Pop();
            Profiler::Push(Profiler::KIND_CODE, script);  // the same node again
            Profiler::Pop();
            Profiler::Pop();
            Profiler::Push(Profiler::KIND_SCOPE, Profiler::HandleAlarm);
            Profiler::Push(Profiler::KIND_CODE, script);
            Profiler::Pop();
            Profiler::Pop();
        });
    }
    const std::vector<Profiler::Node>& nodes = Profiler::Nodes();
    // root, DoAStep, HandleStep, script under it, HandleAlarm, script under that
    ASSERT_EQ(nodes.size(), 6u);
    int32_t scriptNodes = 0;
    uint64_t scriptCalls = 0;
    for (const Profiler::Node& n : nodes) {
        if (n.key == (1u << 28 | 7u)) {
            ++scriptNodes;
            scriptCalls += n.calls;
        }
    }
    EXPECT_EQ(scriptNodes, 2);
    EXPECT_EQ(scriptCalls, 9u);
    EXPECT_EQ(nodes[1].key, (6u << 28) | Profiler::DoAStep);
    EXPECT_EQ(nodes[1].calls, 3u);
    EXPECT_EQ(Profiler::FrameTotals().frameCount, 3);

    const std::string report = Report();
    EXPECT_EQ(report.rfind("game.win (Win32)\n", 0), 0u) << report;
    EXPECT_NE(report.find("Frame Count:                   3\n"), std::string::npos) << report;
    const std::vector<std::string> names = ReportNames(report);
    // One merged line for the script (no code entries here: its name is unknown).
    EXPECT_EQ(std::count(names.begin(), names.end(), "<?>"), 1) << report;
    EXPECT_EQ(names.front(), "[DoAStep]") << report;  // the whole step is the largest total
    EXPECT_EQ(std::count(names.begin(), names.end(), "[HandleStep]"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "[HandleAlarm]"), 1);
}

TEST_F(ProfilerTest, ReportNamesEachKind)
{
    ProfilerReport_Start((dir + "/p.txt").c_str(), 0, "g");
    int32_t builtin = -1;
    if (!Function_Find("profiled_builtin", &builtin)) {
        Function_Add("profiled_builtin", [](RValue&, CInstance*, CInstance*, int32_t, RValue*) {}, 0);
        ASSERT_TRUE(Function_Find("profiled_builtin", &builtin));
    }
    Frame([&] {
        const struct {
            int32_t kind, id;
        } keys[] = {{Profiler::KIND_SCOPE, Profiler::ParticleSystem_UpdateAll},
                    {Profiler::KIND_SCOPE, Profiler::SCOPE_COUNT},
                    {Profiler::KIND_BUILTIN, builtin},
                    {Profiler::KIND_BUILTIN, 0x0FFFFFF},
                    {3, 1}};
        for (const auto& k : keys) {
            Profiler::Push(k.kind, k.id);
            Profiler::Pop();
        }
    });
    const std::vector<std::string> names = ReportNames(Report());
    EXPECT_EQ(std::count(names.begin(), names.end(), "[ParticleSystem_UpdateAll]"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "<?>"), 3);  // scope past the table, built-in past it, kind 3
    EXPECT_EQ(std::count(names.begin(), names.end(), "profiled_builtin"), 1);
}

// Built-ins called by index are bracketed on every path through the table
// (the common inline call, the checked call, more arguments than the stack
// holds, a call from bytecode): calls of one built-in merge into one line; nothing is recorded
// while the profiler is off.
TEST_F(ProfilerTest, BuiltinCallsByIndexAreBracketed)
{
    static int32_t s_calls = 0;
    int32_t builtin = -1;
    if (!Function_Find("profiled_by_index", &builtin)) {
        Function_Add("profiled_by_index", [](RValue&, CInstance*, CInstance*, int32_t, RValue*) { ++s_calls; }, 0);
        ASSERT_TRUE(Function_Find("profiled_by_index", &builtin));
    }
    std::vector<RValue> values(20);
    for (RValue& v : values) RValue_InitUndefined(&v);
    std::vector<RValue*> args;
    for (RValue& v : values) args.push_back(&v);
    VMAsm code;  // bytecode calling the built-in by its row
    code.Call(builtin, 0).PopZ(VMAsmTypes::V).Exit();
    std::vector<uint8_t> bytes = code.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    const auto callAll = [&] {
        RValue result;
        RValue_InitUndefined(&result);
        Builtin_Call(nullptr, nullptr, result, 0, builtin, args.data());
        Builtin_CallChecked(nullptr, nullptr, result, 1, builtin, args.data());
        Builtin_Call(nullptr, nullptr, result, 20, builtin, args.data());  // past the stack array: heap copies
        EXPECT_TRUE(VM_ExecuteBuffer(&buffer, "profiled", nullptr, nullptr, &result, 0, nullptr));
    };
    const uint32_t key = static_cast<uint32_t>(Profiler::KIND_BUILTIN) << 28 | static_cast<uint32_t>(builtin);
    const auto nodesOf = [&] {  // the root (node 0) is no call
        return std::count_if(Profiler::Nodes().begin() + 1, Profiler::Nodes().end(),
                             [&](const Profiler::Node& n) { return n.key == key && n.calls == 4; });
    };

    callAll();  // before the profiler starts
    ProfilerReport_Start((dir + "/p.txt").c_str(), 0, "g");
    Frame([&] {
        callAll();
        PROFILER_SCOPE(HandleStep);
        callAll();
    });
    EXPECT_EQ(s_calls, 12);
    EXPECT_EQ(nodesOf(), 2);  // one under the step, one under the scope
    std::istringstream lines(Report());
    int32_t found = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("profiled_by_index ", 0) != 0) continue;
        ++found;
        EXPECT_EQ(line.substr(line.size() - 5), "8.000") << line;  // eight calls in the one frame
    }
    EXPECT_EQ(found, 1);

    Profiler::SetEnabled(false);
    const size_t before = Profiler::Nodes().size();
    Profiler::BeginFrame();
    callAll();
    Profiler::EndFrame();
    EXPECT_EQ(Profiler::Nodes().size(), before);
}

TEST_F(ProfilerTest, IntervalZeroWritesOnlyWhenAsked)
{
    const std::string path = dir + "/once.txt";
    ProfilerReport_Start(path.c_str(), 0, "g");
    for (int i = 0; i < 5; ++i) Frame([] {});
    EXPECT_FALSE(std::filesystem::exists(path));
    Profiler::DumpIfRequested();
    EXPECT_NE(ReadAll(path).find("Frame Count:                   5\n"), std::string::npos);
}

TEST_F(ProfilerTest, UnopenableReportFileIsReportedAndProfilingGoesOn)
{
    ProfilerReport_Start((dir + "/no/such/folder/p.txt").c_str(), 0, "g");
    Frame([] {});
    Profiler::DumpIfRequested();
    Frame([] {});
    EXPECT_EQ(Profiler::FrameTotals().frameCount, 2);
}

TEST_F(ProfilerTest, SwitchesTakeEffectAtTheirTime)
{
    ProfilerReport_Start(nullptr, 0, "g");  // no file: only while the debugger asks
    Profiler::BeginFrame();
    EXPECT_FALSE(g_ProfilerSampling);
    Profiler::SetEnabled(true);
    EXPECT_FALSE(g_ProfilerSampling);  // not before the next frame start
    Profiler::EndFrame();
    Profiler::BeginFrame();
    EXPECT_TRUE(g_ProfilerSampling);
    Profiler::SetSuspended(true);
    EXPECT_FALSE(g_ProfilerSampling);  // at once
    Profiler::EndFrame();
    Profiler::SetSuspended(false);
    Profiler::BeginFrame();
    EXPECT_TRUE(g_ProfilerSampling);
    Profiler::SetEnabled(false);
    EXPECT_FALSE(g_ProfilerSampling);
    Profiler::EndFrame();
}

TEST_F(ProfilerTest, DebuggerPollHandsOverAndStartsAgain)
{
    ProfilerReport_Start(nullptr, 0, "g");
    Profiler::SetEnabled(true);
    std::vector<uint8_t> out;
    Profiler::WriteToDebugger(out);  // before any frame
    EXPECT_EQ(out, std::vector<uint8_t>(4, 0));

    Profiler::BeginFrame();
    Profiler::Push(Profiler::KIND_SCOPE, Profiler::DrawRoom);
    Profiler::Pop();
    out.clear();
    Profiler::WriteToDebugger(out);  // during the frame
    EXPECT_EQ(out, std::vector<uint8_t>(4, 0));
    Profiler::EndFrame();

    ASSERT_EQ(Profiler::Samples().size(), 3u + 3u * 2u);  // frame time, step, count, two nodes
    EXPECT_EQ(Profiler::Samples()[2], 2);
    EXPECT_EQ(Profiler::Samples()[6], 600000 + Profiler::DrawRoom);
    out.clear();
    Profiler::WriteToDebugger(out);
    auto word = [&](size_t i) {
        return static_cast<uint32_t>(out[4 * i] | out[4 * i + 1] << 8 | out[4 * i + 2] << 16 | out[4 * i + 3] << 24);
    };
    EXPECT_EQ(word(0), 1u);                  // frames
    EXPECT_EQ(word(4), 2u);                  // nodes
    EXPECT_EQ(word(10), 600000u + Profiler::DrawRoom);
    EXPECT_EQ(word(11), 1u);                 // calls
    EXPECT_EQ(word(15), 1u);                 // samples follow
    EXPECT_EQ(out.size(), 4u * (16 + 9));
    EXPECT_TRUE(Profiler::Samples().empty());
    EXPECT_EQ(Profiler::Nodes().size(), 1u);
    EXPECT_EQ(Profiler::FrameTotals().frameCount, 0);
}

TEST_F(ProfilerTest, ScopeGuardPopsOnUnwindAndOnlyWhileSampling)
{
    ProfilerReport_Start((dir + "/p.txt").c_str(), 0, "g");
    PROFILER_SCOPE(DrawRoom);  // not sampling: no node
    Profiler::BeginFrame();
    try {
        PROFILER_SCOPE(SpriteDraw);
        throw 1;
    } catch (int) {
    }
    Profiler::Push(Profiler::KIND_SCOPE, Profiler::HandleMouse);  // joins the root again
    Profiler::Pop();
    Profiler::EndFrame();
    const std::vector<Profiler::Node>& nodes = Profiler::Nodes();
    ASSERT_EQ(nodes.size(), 3u);
    EXPECT_EQ(nodes[1].calls, 1u);
    EXPECT_EQ(nodes[0].firstChild, 1);
    EXPECT_EQ(nodes[1].nextSibling, 2);
}

// The runner with "-profiledump NAME 0": the report is written once, at the
// end of the run, into the save folder.
struct ProfileDumpRun : overlaygame::OverlayGameTest {
    uint8_t debugDisable = 0;  // the game's data allows debugging
    ProfileDumpRun() { extraArguments = "-profiledump profile.txt 0"; }
    void AdjustGame(PackGame& g) override { g.header.debugDisable = debugDisable; }
};

// A game whose data disables debugging is not profiled: no report is written.
struct ProfileDumpOfUndebuggableGame : ProfileDumpRun {
    ProfileDumpOfUndebuggableGame() { debugDisable = 1; }
};

TEST_F(ProfileDumpOfUndebuggableGame, WritesNoReport)
{
    Step(2);
    EXPECT_FALSE(Profiler::IsStarted());
    Run_End();
    started = false;
    EXPECT_FALSE(std::filesystem::exists(folder + "/save/profile.txt"));
}

TEST_F(ProfileDumpRun, ReportIsWrittenOnceAtShutDownWithTheFramePhases)
{
    // An instance drawing a sprite of its own (no draw event: the default draw).
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(8, 8, 0xFFFFFFFFu);
    auto* sprite = new CSprite();
    sprite->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t spriteIndex = Sprite_Add(sprite);
    RValue inst = CallBuiltin("instance_create_depth", {testval::Num(40), testval::Num(40), testval::Num(0), testval::Num(0)});
    RValue set = CallBuiltin("variable_instance_set", {inst, testval::Str("sprite_index"), testval::Num(spriteIndex)});
    RValue_Release(&set);
    RValue_Release(&inst);
    Step(4);
    const std::string path = folder + "/save/profile.txt";
    EXPECT_FALSE(std::filesystem::exists(path));
    Run_End();
    started = false;
    const std::string report = ReadAll(path);
    EXPECT_NE(report.find("Frame Count:                   4\n"), std::string::npos) << report;
    const std::vector<std::string> names = ReportNames(report);
    for (const char* scope :
         {"[DoAStep]", "[Start_Frame]", "[End_Frame]", "[RoomSpeedSync]", "[HandleStep]", "[HandleAlarm]",
          "[HandleMouse]", "[HandleOther]", "[HandleCollision]", "[HandleInstanceMovement]", "[UpdateActiveLists]",
          "[ParticleSystem_UpdateAll]", "[DrawRoom]", "[DrawTheRoom]", "[SpriteDraw]"})
        EXPECT_EQ(std::count(names.begin(), names.end(), scope), 1) << scope << "\n" << report;
}

// A code entry run from two phases: a node under each, one line in the report.
TEST_F(ProfileDumpRun, CodeEntriesAreBracketedAndMergedInTheReport)
{
    Step(1);  // sampling from here to the end of the run
    constexpr int32_t kEntry = 900;
    {
        CCode code(kEntry, 0);
        for (int32_t phase : {Profiler::HandleStep, Profiler::HandleAlarm}) {
            ProfilerScopeGuard scope(Profiler::KIND_SCOPE, phase);
            RValue result;
            RValue_InitUndefined(&result);
            Code_Execute(nullptr, nullptr, &code, &result, false);
        }
    }
    int32_t nodes = 0;
    for (const Profiler::Node& n : Profiler::Nodes()) {
        if (n.key != (1u << 28 | kEntry)) continue;
        ++nodes;
        EXPECT_EQ(n.calls, 1u);
    }
    EXPECT_EQ(nodes, 2);
    Run_End();
    started = false;
    const std::string report = ReadAll(folder + "/save/profile.txt");
    std::istringstream lines(report);
    int32_t codeLines = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("<?>", 0) != 0) continue;  // the entry has no name in this game
        ++codeLines;
        EXPECT_EQ(line.substr(line.size() - 5), "2.000") << line;  // two calls in the one frame
    }
    EXPECT_EQ(codeLines, 1) << report;
}

}  // namespace
