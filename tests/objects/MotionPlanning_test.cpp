// Motion planning: grid route search (direction preference, no corner
// cutting, blocked ends), grid cells and rectangles, and the linear and
// potential planners stepping towards a goal around blocked positions.
#include <cmath>

#include "ConsoleCapture.h"
#include "Event_TestGame.h"
#include "library/DsGrid.h"
#include "objects/Geometry.h"
#include "objects/MotionPlanning.h"
#include "objects/Path.h"

using namespace objtest;

namespace {

// Positions with x in [s_blockLeft, s_blockRight] are taken (all y), or every
// position when s_blockAll is set.
float s_blockLeft = 1e9f, s_blockRight = -1e9f;
bool s_blockAll = false;
int s_placeCalls = 0;
bool Free(CInstance*, float x, float)
{
    ++s_placeCalls;
    return !s_blockAll && !(x >= s_blockLeft && x <= s_blockRight);
}
bool Empty(CInstance* self, float x, float y, int32_t) { return Free(self, x, y); }
bool Meeting(CInstance* self, float x, float y, int32_t) { return !Free(self, x, y); }

struct Planning : GameTest {
    CPath* path = nullptr;
    int32_t pathIndex = -1;
    decltype(g_pCommandPlaceFree) savedFree = nullptr;
    decltype(g_pCommandPlaceEmpty) savedEmpty = nullptr;
    decltype(g_pCommandPlaceMeeting) savedMeeting = nullptr;

    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"thing"}}));
        Path_FreeAll();
        pathIndex = Path_Add();
        path = Path_Data(pathIndex);
        savedFree = g_pCommandPlaceFree;
        savedEmpty = g_pCommandPlaceEmpty;
        savedMeeting = g_pCommandPlaceMeeting;
        g_pCommandPlaceFree = Free;
        g_pCommandPlaceEmpty = Empty;
        g_pCommandPlaceMeeting = Meeting;
        s_blockLeft = 1e9f;
        s_blockRight = -1e9f;
        s_blockAll = false;
        s_placeCalls = 0;
        g_PotentialSettings = PotentialSettings{};
    }
    void TearDown() override
    {
        g_pCommandPlaceFree = savedFree;
        g_pCommandPlaceEmpty = savedEmpty;
        g_pCommandPlaceMeeting = savedMeeting;
        MotionGrid_FreeAll();
        Path_FreeAll();
        GameTest::TearDown();
    }
    std::vector<std::pair<float, float>> Points() const
    {
        std::vector<std::pair<float, float>> out;
        for (int32_t i = 0; i < path->GetNumPoints(); ++i) out.emplace_back(path->GetPoint(i).x, path->GetPoint(i).y);
        return out;
    }
};

using P = std::vector<std::pair<float, float>>;

}  // namespace

TEST_F(Planning, GridPathPrefersLeftThenRightThenUpThenDown)
{
    CGrid* g = MotionGrid_Get(MotionGrid_Create(0, 0, 3, 3, 10, 10));
    ASSERT_NE(g, nullptr);
    // Backtracking from the goal prefers left, so the route runs down the left edge first.
    ASSERT_TRUE(g->FindPath(path, 5, 5, 25, 25, false));
    EXPECT_EQ(Points(), (P{{5, 5}, {5, 15}, {5, 25}, {15, 25}, {25, 25}}));
    EXPECT_FALSE(path->GetClosed());
    // The search leaves no distances behind.
    for (int32_t i = 0; i < g->m_cellCount; ++i) EXPECT_EQ(g->m_cells[i], 0);

    // Backwards the preference gives the mirror route (right before down).
    ASSERT_TRUE(g->FindPath(path, 25, 25, 5, 5, false));
    EXPECT_EQ(Points(), (P{{25, 25}, {25, 15}, {25, 5}, {15, 5}, {5, 5}}));

    // Same cell: start and goal only, as given.
    ASSERT_TRUE(g->FindPath(path, 2, 3, 7, 8, false));
    EXPECT_EQ(Points(), (P{{2, 3}, {7, 8}}));
}

TEST_F(Planning, GridPathDiagonalsNeverCutCorners)
{
    CGrid* g = MotionGrid_Get(MotionGrid_Create(0, 0, 3, 3, 10, 10));
    ASSERT_TRUE(g->FindPath(path, 5, 5, 25, 25, true));
    EXPECT_EQ(Points(), (P{{5, 5}, {15, 15}, {25, 25}}));

    // Without diagonals no step changes both coordinates.
    ASSERT_TRUE(g->FindPath(path, 5, 5, 25, 25, false));
    P pts = Points();
    for (size_t i = 2; i + 1 < pts.size(); ++i)
        EXPECT_TRUE(pts[i].first == pts[i - 1].first || pts[i].second == pts[i - 1].second) << i;

    // One of the two cells beside the diagonal blocked: go round it.
    g->SetCell(1, 0, -1);
    ASSERT_TRUE(g->FindPath(path, 5, 5, 15, 15, true));
    EXPECT_EQ(Points(), (P{{5, 5}, {5, 15}, {15, 15}}));
    // Both blocked: the diagonal between them is never taken.
    g->SetCell(0, 1, -1);
    path->Clear();
    path->AddPoint(1, 2, 100);
    EXPECT_FALSE(g->FindPath(path, 5, 5, 15, 15, true));
    EXPECT_EQ(Points(), (P{{1, 2}}));  // unchanged
}

TEST_F(Planning, GridPathBlockedOrOutsideEndsFail)
{
    CGrid* g = MotionGrid_Get(MotionGrid_Create(0, 0, 4, 4, 10, 10));
    path->AddPoint(1, 1, 100);
    g->SetCell(3, 3, -1);
    EXPECT_FALSE(g->FindPath(path, 5, 5, 35, 35, false));  // goal blocked
    EXPECT_FALSE(g->FindPath(path, 35, 35, 5, 5, false));  // start blocked
    EXPECT_FALSE(g->FindPath(path, 5, 5, 45, 5, false));   // goal outside
    EXPECT_FALSE(g->FindPath(path, -15, 5, 5, 5, false));  // column -1
    EXPECT_EQ(Points(), (P{{1, 1}}));                      // unchanged
    // A wall cutting the grid in two: no route.
    for (int32_t v = 0; v < 4; ++v) g->SetCell(2, v, -1);
    EXPECT_FALSE(g->FindPath(path, 5, 5, 35, 5, true));
    for (int32_t i = 0; i < g->m_cellCount; ++i) EXPECT_LE(g->m_cells[i], 0);
}

TEST_F(Planning, GridCellsAndRectangles)
{
    int32_t id = MotionGrid_Create(0, 0, 4, 3, 8, 8);
    CGrid* g = MotionGrid_Get(id);
    g->SetRectangle(0, 0, 0, 0, -1);
    EXPECT_EQ(g->Cell(0, 0), -1);
    int blocked = 0;
    for (int32_t i = 0; i < g->m_cellCount; ++i) blocked += g->m_cells[i] == -1;
    EXPECT_EQ(blocked, 1);
    // Corners in any order, clipped to the grid.
    g->SetRectangle(100, 100, 9, 9, -1);
    EXPECT_EQ(g->Cell(1, 1), -1);
    EXPECT_EQ(g->Cell(3, 2), -1);
    EXPECT_EQ(g->Cell(1, 0), 0);
    g->SetRectangle(-50, -50, 100, 100, 0);
    for (int32_t i = 0; i < g->m_cellCount; ++i) EXPECT_EQ(g->m_cells[i], 0);
    // Column-major storage: (h, v) at v + h * rows.
    g->SetCell(2, 1, -1);
    EXPECT_EQ(g->m_cells[1 + 2 * 3], -1);
    g->SetCell(4, 0, -1);  // outside: nothing
    g->SetCell(-1, 0, -1);

    // Slots are reused; an invalid id does nothing.
    int32_t id2 = MotionGrid_Create(0, 0, 1, 1, 1, 1);
    MotionGrid_Destroy(id);
    EXPECT_EQ(MotionGrid_Get(id), nullptr);
    EXPECT_EQ(MotionGrid_Create(0, 0, 1, 1, 1, 1), id);
    int32_t last = 0, slots = 0;
    EXPECT_EQ(MotionGrid_Count(&last, &slots), 2);
    EXPECT_EQ(last, id2);
    MotionGrid_Destroy(99);
    // Cells of no width are refused rather than divided by later.
    ConsoleCapture capture;
    EXPECT_EQ(MotionGrid_Create(0, 0, 4, 4, 0, 8), -1);
    EXPECT_NE(std::string(capture.error.Text()).find("mp_grid_create"), std::string::npos);
}

TEST_F(Planning, GridToDsGridCopiesCells)
{
    CGrid* g = MotionGrid_Get(MotionGrid_Create(0, 0, 3, 2, 8, 8));
    g->SetCell(2, 1, -1);
    int32_t ds = DsGrid_Create(3, 2);
    DsGrid_CopyFromMotionGrid(0, ds);
    int32_t used = 0;
    CDS_Grid* d = DsGrid_GetPool(&used)[ds];
    EXPECT_EQ(RValue_AsReal(d->Cell(2, 1)), -1.0);
    EXPECT_EQ(RValue_AsReal(d->Cell(0, 0)), 0.0);
    // And back, a non-zero value blocking.
    RValue_InitReal(d->Cell(0, 1), 5);
    DsGrid_CopyToMotionGrid(0, ds, nullptr);
    EXPECT_EQ(g->Cell(0, 1), -1);
    EXPECT_EQ(g->Cell(2, 1), -1);
    EXPECT_EQ(g->Cell(1, 1), 0);
    int32_t other = DsGrid_Create(2, 2);
    EXPECT_NE(ReportOf([&] { DsGrid_CopyFromMotionGrid(0, other); }).find("grid sizes do not match"), std::string::npos);
    EXPECT_NE(ReportOf([&] { DsGrid_CopyFromMotionGrid(7, ds); }).find("Invalid source or destination grid"),
              std::string::npos);
    DsGrid_DestroyIndex(ds);
    DsGrid_DestroyIndex(other);
}

TEST_F(Planning, LinearStepMovesTowardsTheGoal)
{
    CInstance* i = Create(0, 0, 0);
    EXPECT_FALSE(MotionPlan_LinearStep(i, 30, 40, 10, -3, false));
    EXPECT_NEAR(i->m_x, 6, 1e-4);
    EXPECT_NEAR(i->m_y, 8, 1e-4);
    EXPECT_NEAR(i->m_direction, MotionPlan_PointDirection(0, 0, 30, 40), 1e-4);
    EXPECT_NEAR(MotionPlan_PointDirection(0, 0, 0, 10), 270, 0);
    EXPECT_NEAR(MotionPlan_PointDirection(0, 0, 10, -10), 45, 1e-4);

    // The goal within a step but taken: reached all the same, no move.
    i->SetPosition(0, 0);
    s_blockLeft = 4;
    s_blockRight = 6;
    EXPECT_TRUE(MotionPlan_LinearStep(i, 5, 0, 10, -3, true));
    EXPECT_EQ(i->m_x, 0);

    // A path round nothing: straight to the goal.
    s_blockLeft = 1e9f;
    EXPECT_TRUE(MotionPlan_LinearPath(i, pathIndex, 25, 0, 10, -3, false));
    EXPECT_EQ(Points(), (P{{0, 0}, {10, 0}, {20, 0}, {25, 0}}));
    EXPECT_EQ(i->m_x, 0);  // put back
    // A wall in the way: the path stops where it stuck.
    s_blockLeft = 15;
    s_blockRight = 100;
    EXPECT_FALSE(MotionPlan_LinearPath(i, pathIndex, 50, 0, 10, 3, false));
    EXPECT_EQ(Points(), (P{{0, 0}, {10, 0}}));
    EXPECT_EQ(i->m_x, 0);
}

TEST_F(Planning, PotentialStepTurnsAroundObstacles)
{
    CInstance* i = Create(0, 0, 0);
    // Nothing in the way: straight on.
    EXPECT_FALSE(MotionPlan_PotentialStep(i, 100, 0, 5, -3, false));
    EXPECT_NEAR(i->m_x, 5, 1e-4);
    EXPECT_NEAR(i->m_y, 0, 1e-4);
    // Within one step of a free goal: onto it.
    i->SetPosition(97, 0);
    EXPECT_TRUE(MotionPlan_PotentialStep(i, 100, 0, 5, -3, false));
    EXPECT_EQ(i->m_x, 100);

    // Everything taken: it turns on the spot by the max rotation.
    i->SetPosition(0, 0);
    i->SetDirection(0);
    s_blockAll = true;
    EXPECT_FALSE(MotionPlan_PotentialStep(i, 100, 0, 5, -3, false));
    EXPECT_EQ(i->m_x, 0);
    EXPECT_NEAR(i->m_direction, 30, 1e-4);
    g_PotentialSettings.onSpot = false;
    EXPECT_FALSE(MotionPlan_PotentialStep(i, 100, 0, 5, -3, false));
    EXPECT_NEAR(i->m_direction, 30, 1e-4);

    // A path that can never move fails after 101 still steps and puts the instance back.
    g_PotentialSettings.onSpot = true;
    s_placeCalls = 0;
    EXPECT_FALSE(MotionPlan_PotentialPath(i, pathIndex, 100, 0, 5, 4, -3, false));
    EXPECT_EQ(i->m_x, 0);
    EXPECT_EQ(path->GetNumPoints(), 102);
    s_blockAll = false;
    // Free run: reaches the goal.
    EXPECT_TRUE(MotionPlan_PotentialPath(i, pathIndex, 20, 0, 5, 2, -3, false));
    EXPECT_EQ(Points().back(), (std::pair<float, float>{20, 0}));

    MotionPlan_SetPotentialSettings(0, 0, 0, false);
    EXPECT_EQ(g_PotentialSettings.maxRotation, 1);
    EXPECT_EQ(g_PotentialSettings.rotationStep, 1);
    EXPECT_EQ(g_PotentialSettings.ahead, 1);
}

namespace {

// Sprite 0: a 10x10 box with its origin at the top left corner.
bool PlanningSprite(int32_t s, CollisionSprite* out)
{
    if (s != 0) return false;
    *out = CollisionSprite{};
    out->bboxRight = 9;
    out->bboxBottom = 9;
    out->frameCount = 1;
    return true;
}

}  // namespace

// An instance blocks the cells its box covers, and none when its box lies
// wholly outside the grid, even within a cell of its edge.
TEST_F(Planning, GridAddInstancesBlocksTheCellsUnderTheBox)
{
    g_pSpriteGetCollision = PlanningSprite;
    const int32_t id = MotionGrid_Create(0, 0, 4, 3, 8, 8);
    CGrid* g = MotionGrid_Get(id);
    const struct {
        float x, y;
        std::vector<std::pair<int32_t, int32_t>> blocked;
    } cases[] = {
        {10, 2, {{1, 0}, {1, 1}, {2, 0}, {2, 1}}},
        {-9, 2, {{0, 0}, {0, 1}}},  // reaches x = 1
        {-15, 2, {}},               // left of the grid
        {10, -15, {}},              // above it
        {-15, -15, {}},
        {1e12f, 2, {}},  // far off: no cell, no conversion out of range
        {-1e12f, 2, {}},
    };
    for (const auto& c : cases) {
        g->ClearAll();
        CInstance* i = Create(0, c.x, c.y);
        i->SetSpriteIndex(0);
        g->AddInstance(i, false);
        std::vector<std::pair<int32_t, int32_t>> got;
        for (int32_t h = 0; h < 4; ++h)
            for (int32_t v = 0; v < 3; ++v)
                if (g->Cell(h, v) == -1) got.emplace_back(h, v);
        EXPECT_EQ(got, c.blocked) << "instance at " << c.x << "," << c.y;
        Command_Destroy(i);
    }
    g_pSpriteGetCollision = nullptr;
}
