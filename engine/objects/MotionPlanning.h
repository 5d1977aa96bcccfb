// Motion planning: the linear and potential planners (one step of an
// instance, or a whole route written into a path) and the motion-planning
// grids (CGrid) with their breadth-first route search.
#pragma once

#include <cstdint>

struct RValue;
class CInstance;
class CPath;

// The placement tests the planners ask: each places self at (x, y), tests and
// puts it back. They are the collision commands; tests may put others in
// (null: every position counts as free).
// Same-folder: the collision commands by default (MotionPlanning); a seam for tests/objects.
extern bool (*g_pCommandPlaceFree)(CInstance* self, float x, float y);
extern bool (*g_pCommandPlaceEmpty)(CInstance* self, float x, float y, int32_t target);
extern bool (*g_pCommandPlaceMeeting)(CInstance* self, float x, float y, int32_t target);

// Drawing of a grid cell (filled rectangle with four corner colours); nothing
// is drawn without it. Filled by render/Graphics_Primitive.cpp (Draw_RectangleColour).
extern void (*g_pMotionGridDrawRect)(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                                     uint32_t c4, bool outline);

// Target of the planners: TARGET_ALL (-3) for the plain forms (checkall
// chooses PlaceEmpty over PlaceFree), an object or instance for the _object
// forms (free where self does not meet it).
float MotionPlan_PointDirection(float x1, float y1, float x2, float y2);
bool MotionPlan_LinearStep(CInstance* self, float xgoal, float ygoal, float step, int32_t target, bool checkall);
bool MotionPlan_LinearPath(CInstance* self, int32_t path, float xgoal, float ygoal, float step, int32_t target,
                           bool checkall);
bool MotionPlan_TryDirection(CInstance* self, float direction, float step, int32_t target, bool checkall);
bool MotionPlan_PotentialStep(CInstance* self, float xgoal, float ygoal, float step, int32_t target, bool checkall);
bool MotionPlan_PotentialPath(CInstance* self, int32_t path, float xgoal, float ygoal, float step, float factor,
                              int32_t target, bool checkall);

struct PotentialSettings {
    float maxRotation = 30;
    float rotationStep = 10;
    float ahead = 3;
    bool onSpot = true;
};
extern PotentialSettings g_PotentialSettings;
void MotionPlan_SetPotentialSettings(float maxrot, float rotstep, float ahead, bool onspot);

// The most cells a grid may have (the limit of the data-structure grids it
// converts to and from): 512 MB of cells.
constexpr int64_t kMotionGridMaxCells = int64_t(1) << 27;

class CGrid {
public:
    CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    bool Inside(int32_t h, int32_t v) const { return h >= 0 && v >= 0 && h < m_columns && v < m_rows; }
    int32_t& Cell(int32_t h, int32_t v) { return m_cells[v + h * m_rows]; }
    void ClearAll();
    void SetCell(int32_t h, int32_t v, int32_t value);
    void SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
    void AddInstance(CInstance* instance, bool prec);
    // False (path unchanged) when start or goal lies outside or on a blocked cell, or no route exists.
    // Whole coordinates: their cells are found in integer arithmetic.
    bool FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool allowdiag);
    void Draw();

    int32_t m_left, m_top;
    int32_t m_cellWidth, m_cellHeight;
    int32_t m_columns, m_rows;
    int32_t* m_cells = nullptr;
    int32_t m_cellCount = 0;
};

int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                          int32_t cellHeight);
CGrid* MotionGrid_Get(int32_t id);
void MotionGrid_Destroy(int32_t id);
// Grids in use; *last = highest used slot (-1 none), *slots = table length.
int32_t MotionGrid_Count(int32_t* last, int32_t* slots);
void MotionGrid_FreeAll();
