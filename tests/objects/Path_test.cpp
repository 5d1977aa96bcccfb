// Paths: generation (straight, smooth, open, closed), sampling by length,
// the table, and the "PATH" chunk written and read back.
#include <gtest/gtest.h>

#include "ConsoleCapture.h"
#include "Pack_Game.h"
#include "data/Code_Chunks.h"
#include "objects/Path.h"
#include "runner/Run_DataFile.h"

namespace {

// The path table is global, so it is emptied on both sides of each test; Table below counts on its
// first new path getting index 0.
struct Paths : testing::Test {
    void SetUp() override { Path_FreeAll(); }
    void TearDown() override { Path_FreeAll(); }
};

}  // namespace

TEST_F(Paths, NewPathDefaultsAndSettings)
{
    CPath p;
    EXPECT_TRUE(p.GetClosed());
    EXPECT_EQ(p.GetKind(), 0);
    EXPECT_EQ(p.GetPrecision(), 4);
    EXPECT_EQ(p.GetLength(), 0);
    float x, y, s;
    // Sampling a path with no points still fills all three outputs: the origin, at speed 100.
    p.GetPosition(0.5f, &x, &y, &s);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(s, 100);
    p.SetPrecision(12);
    // Precision is capped at 8, so 12 reads back as 8.
    EXPECT_EQ(p.GetPrecision(), 8);
    p.SetKind(5);
    EXPECT_EQ(p.GetKind(), 0);
    // No point 3 exists: a point out of range reads with speed 1, unlike the 100 that sampling an
    // empty path gives.
    EXPECT_EQ(p.GetPoint(3).speed, 1);
}

TEST_F(Paths, GeneratedPoints)
{
    CPath closed;
    closed.AddPoint(0, 0, 100);
    closed.AddPoint(30, 40, 100);
    // A closed path gets its first point again at the end, so two points generate three and the
    // length counts the way back: 50 out and 50 home.
    ASSERT_EQ(closed.GetGeneratedCount(), 3);
    EXPECT_EQ(closed.GetGenerated()[2].x, 0);
    EXPECT_EQ(closed.GetLength(), 100);

    CPath smooth;
    smooth.SetKind(1);
    smooth.SetClosed(false);
    smooth.AddPoint(5, 6, 100);
    ASSERT_EQ(smooth.GetGeneratedCount(), 2);  // one point: twice
    smooth.AddPoint(50, 6, 100);
    ASSERT_EQ(smooth.GetGeneratedCount(), 2);  // two points: just those
    smooth.AddPoint(50, 60, 100);
    EXPECT_GT(smooth.GetGeneratedCount(), 3);
    EXPECT_EQ(smooth.GetGenerated()[0].x, 5);
    EXPECT_EQ(smooth.GetGenerated()[smooth.GetGeneratedCount() - 1].y, 60);
    // Changing the precision regenerates the points at once, with no further AddPoint; at 0 the
    // curve is not subdivided.
    smooth.SetPrecision(0);
    EXPECT_EQ(smooth.GetGeneratedCount(), 2);
}

TEST_F(Paths, SamplingIsByLength)
{
    CPath p;
    p.SetClosed(false);
    p.AddPoint(0, 0, 100);
    p.AddPoint(10, 0, 50);
    p.AddPoint(100, 0, 150);
    // The path is 100 long, so 0.5 is 50 along: past the first segment of 10 and 40 into the
    // second of 90. The speed is blended by the same 40/90 between 50 and 150, about 94.4.
    EXPECT_EQ(p.GetXAt(0.5f), 50);  // not the middle point (10)
    EXPECT_NEAR(p.GetSpeedAt(0.5f), 50 + 100 * (40.0f / 90.0f), 1e-3);
    // Positions outside 0 to 1 are held to the ends.
    EXPECT_EQ(p.GetXAt(-1), 0);
    EXPECT_EQ(p.GetXAt(2), 100);
    EXPECT_EQ(p.GetXAt(0.05f), 5);
}

TEST_F(Paths, Table)
{
    int32_t a = Path_Add();
    int32_t b = Path_Add();
    EXPECT_STREQ(Path_GetName(a), "__newpath0");
    EXPECT_STREQ(Path_GetName(b), "__newpath1");
    Path_Data(a)->AddPoint(1, 2, 100);
    int32_t c = Path_Duplicate(a);
    EXPECT_EQ(c, 2);
    EXPECT_EQ(Path_Data(c)->GetPoint(0).y, 2);
    {
        ConsoleCapture capture;
        EXPECT_FALSE(Path_Assign(a, a));
        EXPECT_NE(std::string(capture.error.Text()).find("ERROR: Can not assign a path to itself!"), std::string::npos);
    }
    EXPECT_TRUE(Path_Delete(b));
    EXPECT_FALSE(Path_Delete(b));
    // Deleting empties the slot but keeps it, so the later index stays valid: three slots, two in
    // use.
    EXPECT_EQ(Path_GetCount(), 3);
    EXPECT_EQ(Path_CountUsed(), 2);
    EXPECT_STREQ(Path_GetName(b), "<undefined>");
    // Assigning to the emptied slot fills it again with a copy of the source's one point.
    EXPECT_TRUE(Path_Assign(b, a));
    EXPECT_EQ(Path_Data(b)->GetNumPoints(), 1);
    EXPECT_EQ(Path_Duplicate(99), -1);
    // The duplicate is named after its own index, not after its source.
    EXPECT_EQ(Path_FindByName("__newpath2"), 2);
    EXPECT_EQ(Path_FindByName("nope"), -1);
}

TEST_F(Paths, ChunkRoundTrip)
{
    PackGame g;
    g.header.projectName = "PathTests";
    PackPath one;
    one.name = "route";
    one.kind = 1;
    one.closed = 0;
    one.precision = 3;
    one.points = {{0, 0, 100}, {40, 0, 80}, {40, 40, 100}};
    PackPath twin = one;
    twin.kind = 0;
    // The empty middle entry must keep its index, so that twin loads as 2 and not 1.
    g.paths = {one, std::nullopt, twin};
    static std::vector<uint8_t> file;
    std::string error;
    ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
    ConsoleCapture capture;
    RunnerUnloadGame();
    Form_ResetChunkLoaders();
    Path_RegisterChunkLoader();
    ASSERT_TRUE(Code_Load(file.data(), static_cast<uint32_t>(file.size())));
    ASSERT_TRUE(LoadGameChunks(file.data(), static_cast<uint32_t>(file.size()))) << capture.error.Text();
    EXPECT_EQ(Path_GetCount(), 3);
    EXPECT_FALSE(Path_Exists(1));
    EXPECT_STREQ(Path_GetName(1), "<undefined>");
    EXPECT_EQ(Path_FindByName("route"), 0);  // a name used twice: the lower index
    CPath* p = Path_Data(0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetKind(), 1);
    EXPECT_FALSE(p->GetClosed());
    EXPECT_EQ(p->GetPrecision(), 3);
    EXPECT_EQ(p->GetPoint(1).speed, 80);
    // Straight and open: 40 across and 40 down, with no closing diagonal.
    EXPECT_EQ(Path_Data(2)->GetLength(), 80);
    RunnerUnloadGame();
    Form_ResetChunkLoaders();
}
