// The profile report of a game whose code entries are made as they first run:
// a periodic report written before an entry ran names it in the reports after.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Code_Call.h"
#include "core/Code_Entry.h"
#include "core/Code_Link.h"
#include "core/VM_Data.h"
#include "debug/Debug_ProfilerReport.h"
#include "platform/Profiler.h"

namespace {

struct Ck36DbgProfileReport : testing::Test {
    std::string dir =
        std::filesystem::temp_directory_path().string() + "/ostrel_ck36_report_" + std::to_string(getpid());
    std::string path = dir + "/profile.txt";
    void SetUp() override
    {
        std::filesystem::create_directories(dir);
        ProfilerReport_Start(path.c_str(), 0, "game.win");
    }
    void TearDown() override
    {
        Profiler::Reset();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    // One sampled frame that runs each entry once inside the step.
    static void Ck36Frame(const std::vector<CCode*>& entries)
    {
        Profiler::BeginFrame();
        Profiler::BeginStep();
        for (CCode* code : entries) {
            RValue result;
            RValue_InitUndefined(&result);
            Code_Execute(nullptr, nullptr, code, &result, false);
            RValue_Release(&result);
        }
        Profiler::EndStep();
        Profiler::EndFrame();
    }
    // The report's body lines by their name column.
    std::vector<std::string> Ck36Names()
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        std::istringstream lines(text.str());
        std::vector<std::string> names;
        bool body = false;
        for (std::string line; std::getline(lines, line);) {
            if (body) names.push_back(line.substr(0, line.find(' ')));
            if (line.rfind("CALL ", 0) == 0) body = true;
        }
        return names;
    }
};

// The names were taken once, at the first report, from the entries made by
// then; an entry the game made later (its event ran for the first time after
// that report) was "<?>" in every later report, the final one included.
TEST_F(Ck36DbgProfileReport, AnEntryFirstRunAfterAPeriodicReportIsNamedInTheNextOne)
{
    CCode early(901, 0);
    early.m_name = "gml_Object_obj_early_Step_0";
    Ck36Frame({&early});
    Profiler::Dump();  // what a periodic dump at a frame's end writes
    std::vector<std::string> names = Ck36Names();
    EXPECT_EQ(std::count(names.begin(), names.end(), "gml_Object_obj_early_Step_0"), 1);

    CCode late(902, 0);
    late.m_name = "gml_Object_obj_late_Alarm_0";
    Ck36Frame({&early, &late});
    Profiler::Dump();
    CCode later(903, 0);
    later.m_name = "gml_Script_scr_later";
    Ck36Frame({&later, &early});
    Profiler::DumpIfRequested();  // the report at shut-down
    names = Ck36Names();
    for (const char* name : {"gml_Object_obj_early_Step_0", "gml_Object_obj_late_Alarm_0", "gml_Script_scr_later"})
        EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
    EXPECT_EQ(std::count(names.begin(), names.end(), "<?>"), 0);
}

void Ck36EndRow() {}
CompiledFunctionEntry g_Ck36Rows[1] = {{"txs_Global_gml_GameEnd_0", Ck36EndRow, nullptr}};
bool Ck36EntryRecord(int32_t index, VMEntryCode* out)
{
    if (index != 1) return false;
    out->name = "gml_Object_obj_boss_Other_3";
    return true;
}

// The game-end code runs in an entry made for that run and deleted after it,
// before the report at shut-down: its line read "<?>". Code of the game is
// named by the game's own row or data-file record when no entry holds it.
TEST_F(Ck36DbgProfileReport, CodeWhoseEntryWentBeforeTheReportIsNamedByTheGame)
{
    CompiledFunctionEntry* const savedRows = g_CompiledFunctions;
    const int32_t savedCount = g_CompiledFunctionCount;
    const VMDataHooks savedHooks = g_VMDataHooks;
    g_CompiledFunctions = g_Ck36Rows;
    g_CompiledFunctionCount = 1;
    g_VMDataHooks.entryCode = Ck36EntryRecord;
    {
        CCode gameEnd(0, 0);  // as game_end runs each entry of the game-end list
        Ck36Frame({&gameEnd});
    }
    Profiler::BeginFrame();
    Profiler::Push(Profiler::KIND_CODE, 1);  // the bracket of an entry of the data file
    Profiler::Pop();
    Profiler::EndFrame();
    Profiler::DumpIfRequested();
    const std::vector<std::string> names = Ck36Names();
    g_CompiledFunctions = savedRows;
    g_CompiledFunctionCount = savedCount;
    g_VMDataHooks = savedHooks;
    EXPECT_EQ(std::count(names.begin(), names.end(), "txs_Global_gml_GameEnd_0"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "gml_Object_obj_boss_Other_3"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "<?>"), 0);
}

}  // namespace
