// The profiler driven as the frame loop and the debugger drive it: recursion,
// switching off inside a frame, the debugger's words and the report's lines.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "data/Header.h"
#include "debug/Debug_ProfilerReport.h"
#include "platform/LoadSave.h"
#include "platform/Profiler.h"

namespace {

struct ProfilerCheck : testing::Test {
    std::string dir;
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path().string() + "/ostrel_profcheck_" + std::to_string(getpid());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override
    {
        Profiler::Reset();
        LoadSave_SetSaveFolder(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::vector<std::string> ReportLines()
    {
        const std::string path = dir + "/report.txt";
        FILE* f = fopen(path.c_str(), "w");
        ProfilerReport_Write(f);
        fclose(f);
        std::ifstream in(path);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

uint32_t WordAt(const std::vector<uint8_t>& out, size_t i)
{
    return static_cast<uint32_t>(out[4 * i] | out[4 * i + 1] << 8 | out[4 * i + 2] << 16 | out[4 * i + 3] << 24);
}

float FloatAt(const std::vector<uint8_t>& out, size_t i)
{
    const uint32_t w = WordAt(out, i);
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

constexpr uint32_t CodeKey(uint32_t id) { return 1u << 28 | id; }

}  // namespace

// A code entry that runs itself three deep makes a chain of three nodes, each
// the child of the one before; the report merges them into one line.
TEST_F(ProfilerCheck, RecursionIsAChainOfNodesAndOneReportLine)
{
    ProfilerReport_Start((dir + "/p.txt").c_str(), 0, "g");
    for (int frame = 0; frame < 2; ++frame) {
        Profiler::BeginFrame();
        for (int depth = 0; depth < 3; ++depth) Profiler::Push(Profiler::KIND_CODE, 5);
        for (int depth = 0; depth < 3; ++depth) Profiler::Pop();
        Profiler::EndFrame();
    }
    const std::vector<Profiler::Node>& nodes = Profiler::Nodes();
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].firstChild, 1);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(nodes[i].key, CodeKey(5)) << i;
        EXPECT_EQ(nodes[i].calls, 2u) << i;
        EXPECT_EQ(nodes[i].nextSibling, -1) << i;
        EXPECT_EQ(nodes[i].firstChild, i < 3 ? i + 1 : -1) << i;
    }
    EXPECT_GE(nodes[1].total, nodes[2].total);
    EXPECT_GE(nodes[2].total, nodes[3].total);

    const std::vector<std::string> lines = ReportLines();
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[0], "g (Win32)");
    EXPECT_EQ(lines[1].substr(0, 31), "Frame Count:                   ");
    EXPECT_EQ(lines[1].substr(31), "2");
    EXPECT_EQ(lines[2].substr(0, 31), "Frame total ms:                ");
    EXPECT_EQ(lines[3].substr(0, 31), "Average frame time(ms):        ");
    EXPECT_EQ(lines[4].substr(0, 31), "Average step time(ms):         ");
    EXPECT_EQ(lines[4].substr(31), "0.00");  // no game step was measured
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], std::string("CALL") + std::string(47, ' ') + "MS/FRAME     MS/CALL      CALLS/FRAME");
    EXPECT_EQ(lines[7].substr(0, 4), "<?> ");  // no code entry has a name here
    EXPECT_EQ(lines[7].substr(lines[7].size() - 6), " 3.000");  // six calls in two frames
}

// Switched off inside a frame: the frame is not counted and scopes left open
// are not closed by later pops; the next sampled frame starts from the root.
TEST_F(ProfilerCheck, SwitchingOffInsideAFrame)
{
    ProfilerReport_Start(nullptr, 0, "g");
    Profiler::SetEnabled(true);
    Profiler::BeginFrame();
    Profiler::Push(Profiler::KIND_SCOPE, Profiler::DrawRoom);
    Profiler::Pop();
    Profiler::EndFrame();
    Profiler::BeginFrame();
    {
        PROFILER_SCOPE(HandleStep);
        Profiler::SetEnabled(false);
        EXPECT_FALSE(g_ProfilerSampling);
    }
    Profiler::EndFrame();
    EXPECT_EQ(Profiler::FrameTotals().frameCount, 1);
    Profiler::SetEnabled(true);
    Profiler::BeginFrame();
    EXPECT_TRUE(g_ProfilerSampling);
    Profiler::Push(Profiler::KIND_SCOPE, Profiler::HandleMouse);
    Profiler::Pop();
    Profiler::EndFrame();

    const std::vector<Profiler::Node>& nodes = Profiler::Nodes();
    ASSERT_EQ(nodes.size(), 4u);  // root, DrawRoom, HandleStep, HandleMouse
    EXPECT_EQ(nodes[2].key, 6u << 28 | Profiler::HandleStep);
    EXPECT_EQ(nodes[2].calls, 0u);  // never closed
    EXPECT_EQ(nodes[2].firstChild, -1);
    EXPECT_EQ(nodes[3].key, 6u << 28 | Profiler::HandleMouse);
    EXPECT_EQ(nodes[2].nextSibling, 3);  // a child of the root, not of HandleStep
    EXPECT_EQ(Profiler::FrameTotals().frameCount, 2);
}

// The status poll's words: figures, nodes in table order with their links,
// then the samples of each frame (ticks of that frame, links packed in one word).
TEST_F(ProfilerCheck, DebuggerWordsAndSamples)
{
    ProfilerReport_Start(nullptr, 0, "g");
    Profiler::SetEnabled(true);
    for (int frame = 0; frame < 2; ++frame) {
        Profiler::BeginFrame();
        Profiler::BeginStep();
        Profiler::Push(Profiler::KIND_SCOPE, Profiler::HandleStep);
        Profiler::Pop();
        Profiler::Push(Profiler::KIND_BUILTIN, 3);
        Profiler::Pop();
        Profiler::EndStep();
        Profiler::EndFrame();
    }
    const Profiler::Totals totals = Profiler::FrameTotals();
    std::vector<uint8_t> out;
    Profiler::WriteToDebugger(out);
    // frames, three totals, count, 4 nodes x 5, samples flag, 2 x (3 + 4 x 3)
    ASSERT_EQ(out.size(), 4u * (5 + 20 + 1 + 30));
    EXPECT_EQ(WordAt(out, 0), 2u);
    EXPECT_FLOAT_EQ(FloatAt(out, 1), static_cast<float>(totals.frameTotal) / 1000.0f);
    EXPECT_FLOAT_EQ(FloatAt(out, 2), static_cast<float>(totals.stepTotal) / 1000.0f);
    EXPECT_FLOAT_EQ(FloatAt(out, 3), static_cast<float>(totals.wallTotal) / 1000.0f);
    EXPECT_EQ(WordAt(out, 4), 4u);
    const struct {
        uint32_t code, calls;
        int32_t firstChild, nextSibling;
    } nodes[] = {{0, 0, 1, -1}, {600000u + Profiler::DoAStep, 2, 2, -1}, {600000u + Profiler::HandleStep, 2, -1, 3},
                 {3, 2, -1, -1}};
    for (size_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(WordAt(out, 5 + 5 * n), nodes[n].code);
        EXPECT_EQ(WordAt(out, 6 + 5 * n), nodes[n].calls);
        EXPECT_EQ(static_cast<int32_t>(WordAt(out, 8 + 5 * n)), nodes[n].firstChild);
        EXPECT_EQ(static_cast<int32_t>(WordAt(out, 9 + 5 * n)), nodes[n].nextSibling);
    }
    EXPECT_EQ(WordAt(out, 25), 1u);
    for (size_t frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        const size_t base = 26 + 15 * frame;
        EXPECT_EQ(WordAt(out, base + 2), 4u);
        uint64_t ticks = 0;
        for (size_t n = 0; n < 4; ++n) {
            EXPECT_EQ(WordAt(out, base + 3 + 3 * n), nodes[n].code);
            ticks += WordAt(out, base + 4 + 3 * n);
            const uint32_t links = static_cast<uint32_t>(nodes[n].nextSibling) << 16 |
                                   (static_cast<uint32_t>(nodes[n].firstChild) & 0xFFFF);
            EXPECT_EQ(WordAt(out, base + 5 + 3 * n), links);
        }
        // One frame's ticks only: the per-frame figures start again at each frame.
        EXPECT_LE(ticks, 3u * WordAt(out, base) + 3u);
    }
    // A new collection: the next poll before any frame writes one 0 word.
    out.clear();
    Profiler::WriteToDebugger(out);
    EXPECT_EQ(out, std::vector<uint8_t>(4, 0));
}

// A report file name without a folder goes into the save area.
TEST_F(ProfilerCheck, BareReportNameGoesIntoTheSaveArea)
{
    const std::string save = std::filesystem::canonical(dir).string();
    LoadSave_SetSaveFolder(save.c_str());
    ProfilerReport_Start("prof.txt", 0, "g");
    EXPECT_EQ(Profiler::DumpFile(), save + "/prof.txt");
    Profiler::BeginFrame();
    Profiler::EndFrame();
    Profiler::DumpIfRequested();
    EXPECT_TRUE(std::filesystem::exists(save + "/prof.txt"));
}

// A game of the new format keeps no per-frame samples for the debugger: the
// poll ends with the word 0 after the nodes.
TEST_F(ProfilerCheck, NewFormatGameKeepsNoSamples)
{
    struct FormatFlag {
        bool saved = g_GameHeader.version2;
        FormatFlag() { g_GameHeader.version2 = true; }
        ~FormatFlag() { g_GameHeader.version2 = saved; }
    } flag;
    ProfilerReport_Start(nullptr, 0, "g");
    EXPECT_FALSE(Profiler::RecordsSamples());
    Profiler::SetEnabled(true);
    Profiler::BeginFrame();
    Profiler::Push(Profiler::KIND_SCOPE, Profiler::DrawRoom);
    Profiler::Pop();
    Profiler::EndFrame();
    EXPECT_TRUE(Profiler::Samples().empty());
    std::vector<uint8_t> out;
    Profiler::WriteToDebugger(out);
    ASSERT_EQ(out.size(), 4u * (5 + 2 * 5 + 1));  // figures, two nodes, no samples
    EXPECT_EQ(WordAt(out, 4), 2u);
    EXPECT_EQ(WordAt(out, 15), 0u);
}
