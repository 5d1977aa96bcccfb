// Timelines: the moment lists and their searches, the "TMLN" chunk and the
// timeline table, the timeline built-ins, and instances running a timeline.
#include <cstring>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "animation/TimeLine.h"
#include "data/Code_Chunks.h"
#include "objects/Event_Steps.h"

using namespace objtest;

namespace {

using TV = ds_test::V;

TV TlCall(const char* name, std::vector<TV> args = {}) { return ds_test::Call(name, std::move(args)); }

// Each moment's code logs the step it runs at.
void LogMoment(CInstance*, CInstance*) { Log().push_back("moment " + std::to_string(g_CurrentEventNumber)); }

struct TimeLineTest : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        TimeLine_FreeAll();
        if (Function_FindBuiltin("timeline_add") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
    void TearDown() override
    {
        TimeLine_FreeAll();
        GameTest::TearDown();
    }
    // An object "ticker" and the timelines (slots), their moments running LogMoment.
    bool Load(const std::vector<std::optional<PackTimeline>>& timelines, std::string* errors = nullptr)
    {
        PackGame g = TickerTimelineGame(timelines);
        Table().assign(1, LogMoment);
        return LoadPacked(g, errors);
    }
    static std::vector<int32_t> Steps(const CTimeLine* t)
    {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < t->GetMomentCount(); ++i) out.push_back(t->GetMomentTime(i));
        return out;
    }
};

}  // namespace

TEST_F(TimeLineTest, MomentsStaySortedAndTheSearchesFindThem)
{
    TV line = TlCall("timeline_add");
    EXPECT_EQ(static_cast<uint32_t>(line.v.v64 >> 32), 0x1000008u);
    for (int step : {30, 10, 20}) TlCall("timeline_moment_add_script", {line, TV(step), TV(100000 + step)});
    CTimeLine* t = TimeLine_Get(line.Index());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(Steps(t), (std::vector<int32_t>{10, 20, 30}));
    EXPECT_EQ(TlCall("timeline_size", {line}).Num(), 3);
    EXPECT_EQ(TlCall("timeline_max_moment", {line}).Num(), 30);
    // A step that has a moment keeps its action.
    TlCall("timeline_moment_add_script", {line, TV(20), TV(100099)});
    EXPECT_EQ(t->GetMomentEvent(1), (uintptr_t(100020) << 1) | 1);

    TlCall("timeline_moment_clear", {line, TV(20)});
    TlCall("timeline_moment_clear", {line, TV(25)});  // no moment there: nothing
    EXPECT_EQ(Steps(t), (std::vector<int32_t>{10, 30}));
    EXPECT_EQ(t->GetMomentEvent(0), (uintptr_t(100010) << 1) | 1);
    EXPECT_EQ(t->GetMomentEvent(1), (uintptr_t(100030) << 1) | 1);
    EXPECT_EQ(TlCall("timeline_size", {line}).Num(), 2);

    // FindMoment: first at or after; FindMomentAtOrBefore: last at or before.
    TlCall("timeline_moment_clear", {line, TV(30)});
    TlCall("timeline_moment_add_script", {line, TV(20), TV(1)});
    struct {
        double t;
        int32_t atOrAfter, atOrBefore;
    } cases[] = {{9.5, 0, -1}, {10, 0, 0}, {15, 1, 0}, {20, 1, 1}, {20.5, 2, 1}, {99, 2, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(t->FindMoment(c.t), c.atOrAfter) << c.t;
        EXPECT_EQ(t->FindMomentAtOrBefore(c.t), c.atOrBefore) << c.t;
    }
    EXPECT_EQ(t->FindMomentExact(20), 1);
    EXPECT_EQ(t->FindMomentExact(15), -1);
    TlCall("timeline_clear", {line});
    EXPECT_EQ(t->FindMoment(5), 0);
    EXPECT_EQ(t->FindMomentAtOrBefore(5), -1);
    EXPECT_EQ(TlCall("timeline_max_moment", {line}).Num(), 0);
    g_ErrorSuppress = true;
    EXPECT_EQ(TlCall("timeline_max_moment", {TV(7)}).Num(), -1);
    g_ErrorSuppress = false;
    EXPECT_EQ(ReportOf([&] { EXPECT_FALSE(TlCall("timeline_exists", {TV(7)}).v.val); }), "");
}

TEST_F(TimeLineTest, TheChunkFillsTheTableAndDeletingClosesTheGap)
{
    ASSERT_TRUE(Load({PackTimeline{"tl_a", {{1, 0}, {4, 0}}}, std::nullopt, PackTimeline{"tl_c", {}}}));
    EXPECT_EQ(TimeLine_Count(), 3);
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_STREQ(TimeLine_GetName(1), "<undefined>");
    EXPECT_STREQ(TimeLine_GetName(-5), "<undefined>");
    EXPECT_EQ(Steps(TimeLine_Get(0)), (std::vector<int32_t>{1, 4}));
    EXPECT_EQ(TlCall("asset_get_type", {TV("tl_c")}).Num(), 8);
    EXPECT_EQ(TlCall("asset_get_index", {TV("tl_c")}).Index(), 2);

    EXPECT_EQ(TimeLine_Add(), 3);
    EXPECT_STREQ(TimeLine_GetName(3), "__newtimeline3");
    EXPECT_EQ(TlCall("timeline_delete", {TV(0)}).Num(), 1);
    EXPECT_EQ(TimeLine_Count(), 4);
    EXPECT_EQ(TimeLine_FindByName("tl_c"), 1);
    EXPECT_EQ(TimeLine_FindByName("tl_a"), -1);
    EXPECT_STREQ(TimeLine_GetName(2), "__newtimeline3");
    EXPECT_FALSE(TimeLine_Exists(3));
    EXPECT_FALSE(TimeLine_Delete(-1));
    EXPECT_FALSE(TimeLine_Delete(4));
    // Past the table's end the reference is refused; an empty slot inside it
    // is read and found missing.
    EXPECT_EQ(ReportOf([&] { TlCall("timeline_delete", {TV(4)}); }),
              "timeline_delete argument 1 invalid reference to (timeline)");
    EXPECT_EQ(ReportOf([&] { EXPECT_EQ(TlCall("timeline_delete", {TV(3)}).Num(), 0); }),
              "Trying to delete non-existing timeline.");
}

// The memory report counts the slots that hold a timeline.
TEST_F(TimeLineTest, ResourceCountsCountTheTimelines)
{
    if (Function_FindBuiltin("debug_event") < 0) EnterBuiltinArea(BUILTIN_AREA_MISC);
    ASSERT_TRUE(Load({PackTimeline{"tl_a", {}}, std::nullopt, PackTimeline{"tl_c", {}}}));
    TlCall("timeline_add");
    TV counts = TlCall("debug_event", {TV("ResourceCounts"), TV(true)});
    RValue* n = counts.v.pObj->FindValue("timelineCount");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->val, 3);
}

// The emptied last slot is read like any index of the table: the built-ins
// find no timeline there and answer -1 or do nothing, without a report.
TEST_F(TimeLineTest, AnEmptySlotReadsAsAMissingTimeline)
{
    ASSERT_TRUE(Load({PackTimeline{"tl_a", {{1, 0}}}, std::nullopt, PackTimeline{"tl_c", {{2, 0}}}}));
    EXPECT_EQ(ReportOf([&] {
                  EXPECT_EQ(TlCall("timeline_size", {TV(1)}).Num(), -1);
                  EXPECT_EQ(TlCall("timeline_max_moment", {TV(1)}).Num(), -1);
                  TlCall("timeline_clear", {TV(1)});
                  TlCall("timeline_moment_clear", {TV(1), TV(1)});
                  TlCall("timeline_moment_add_script", {TV(1), TV(5), TV(100000)});
              }),
              "");
    EXPECT_FALSE(TimeLine_Exists(1));
    EXPECT_EQ(TlCall("timeline_size", {TV(2)}).Num(), 1);
    EXPECT_EQ(ReportOf([&] { TlCall("timeline_size", {TV(3)}); }),
              "timeline_size argument 1 invalid reference to (timeline)");
}

TEST_F(TimeLineTest, BrokenChunksAreRefusedWithALine)
{
    // A moment whose code entry the link does not have.
    std::string errors;
    EXPECT_FALSE(Load({PackTimeline{"tl_bad", {{1, 5}}}}, &errors));
    EXPECT_NE(errors.find("Bad TMLN chunk: timeline moment 0 names code entry 5"), std::string::npos) << errors;
    EXPECT_FALSE(TimeLine_Exists(0));
    // Moments out of step order.
    EXPECT_FALSE(Load({PackTimeline{"tl_back", {{4, 0}, {1, 0}}}}, &errors));
    EXPECT_NE(errors.find("out of step order"), std::string::npos) << errors;
}

// A moment whose event record lists no action is an empty moment, as an
// object event without actions is: the chunk loads and the moment runs nothing.
TEST_F(TimeLineTest, AMomentWithoutActionsLoadsAndRunsNothing)
{
    PackGame g = TickerTimelineGame({PackTimeline{"tl_quiet", {{1, 0}, {2, 0}}}});
    Table().assign(1, LogMoment);
    static std::vector<uint8_t> file;  // the loaded file stays in memory
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    // The first moment's event record: its action count becomes 0.
    auto u32 = [&](size_t at) {
        uint32_t v;
        memcpy(&v, &file[at], 4);
        return v;
    };
    size_t chunk = 8;
    while (memcmp(&file[chunk], "TMLN", 4) != 0) chunk += 8 + u32(chunk + 4);
    const uint32_t record = u32(chunk + 8 + 4);
    const uint32_t event = u32(record + 12);
    ASSERT_EQ(u32(event), 1u);
    memset(&file[event], 0, 4);

    TErrStreamConsole console;
    tagIConsole* saved = g_pErrorConsole;
    g_pErrorConsole = &console;
    RunnerUnloadGame();
    Form_ResetChunkLoaders();
    Object_RegisterChunkLoader();
    Object_InitTable();
    const bool ok = Code_Load(file.data(), static_cast<uint32_t>(file.size())) &&
                    LoadGameChunks(file.data(), static_cast<uint32_t>(file.size()));
    g_pErrorConsole = saved;
    ASSERT_TRUE(ok) << console.Text();
    ASSERT_TRUE(TimeLine_Exists(0));
    EXPECT_EQ(Steps(TimeLine_Get(0)), (std::vector<int32_t>{1, 2}));

    Object_RebuildEventLists();
    CInstance* i = Create(0);
    i->SetTimelineIndex(0);
    i->SetTimelinePosition(0);
    i->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
    Log().clear();
    for (int step = 0; step < 4; ++step) Instance_UpdateTimelines();
    EXPECT_EQ(Log(), (std::vector<std::string>{"moment 2"}));
}

TEST_F(TimeLineTest, AnInstanceFiresTheMomentsInOrder)
{
    ASSERT_TRUE(Load({PackTimeline{"tl_wave", {{1, 0}, {2, 0}, {4, 0}}}}));
    Object_RebuildEventLists();
    CInstance* i = Create(0);
    i->SetTimelineIndex(0);
    i->SetTimelinePosition(0);
    i->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
    Log().clear();
    for (int step = 0; step < 6; ++step) Instance_UpdateTimelines();
    EXPECT_EQ(Log(), (std::vector<std::string>{"moment 1", "moment 2", "moment 4"}));
}

namespace {
std::string g_momentReport;
void FailingMoment(CInstance*, CInstance*)
{
    try {
        Error_Report("moment failed");
    } catch (const ZBTXSException& e) {
        g_momentReport = ExceptionMember(e, "longMessage");
    }
}
}  // namespace

// An error in a moment's code names the time line the moment belongs to.
TEST_F(TimeLineTest, AnErrorInAMomentNamesItsTimeline)
{
    ASSERT_TRUE(Load({PackTimeline{"tl_broken", {{1, 0}}}}));
    Table().assign(1, FailingMoment);
    Object_RebuildEventLists();
    CInstance* i = Create(0);
    i->SetTimelineIndex(0);
    i->SetTimelinePosition(0);
    i->m_instanceFlags |= INSTANCE_TIMELINE_RUNNING;
    g_momentReport.clear();
    for (int step = 0; step < 2; ++step) Instance_UpdateTimelines();
    EXPECT_NE(g_momentReport.find("at time step1\nof time line tl_broken:\n"), std::string::npos) << g_momentReport;
}
