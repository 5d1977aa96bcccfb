#include "objects/MotionPlanning.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "core/Error.h"
#include "core/RValue.h"
#include "objects/Command_Collision.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "objects/Instance_Iterator.h"
#include "objects/Path.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

namespace {
bool PlaceMeeting(CInstance* self, float x, float y, int32_t target)
{
    return Command_PlaceMeeting(self, target, x, y);
}
}  // namespace

bool (*g_pCommandPlaceFree)(CInstance*, float, float) = Command_PlaceFree;
bool (*g_pCommandPlaceEmpty)(CInstance*, float, float, int32_t) = Command_PlaceEmpty;
bool (*g_pCommandPlaceMeeting)(CInstance*, float, float, int32_t) = PlaceMeeting;
void (*g_pMotionGridDrawRect)(float, float, float, float, uint32_t, uint32_t, uint32_t, uint32_t, bool) = nullptr;

PotentialSettings g_PotentialSettings;

namespace {

constexpr float PI_F = 3.1415927f;

// The most steps a route planner takes. A route needing more has a goal
// farther off than float positions step towards, or a step below their
// precision: positions stop changing only after some 2^24 steps, each
// testing places and adding a point to the path.
constexpr int32_t kMotionPlanMaxRouteSteps = 1 << 20;

bool IsFree(CInstance* self, float x, float y, int32_t target, bool checkall)
{
    if (target == TARGET_ALL) {
        if (checkall) return g_pCommandPlaceEmpty ? g_pCommandPlaceEmpty(self, x, y, TARGET_ALL) : true;
        return g_pCommandPlaceFree ? g_pCommandPlaceFree(self, x, y) : true;
    }
    return g_pCommandPlaceMeeting ? !g_pCommandPlaceMeeting(self, x, y, target) : true;
}

// Squared in double: a float square overflows from some 1.8e19 on, which
// put a goal that far off at no finite distance (no step towards it, no
// route to it).
double MotionPlanDistanceWide(float x1, float y1, float x2, float y2)
{
    const double dx = double{x2} - x1, dy = double{y2} - y1;
    return std::sqrt(dx * dx + dy * dy);
}

float Distance(float x1, float y1, float x2, float y2)
{
    return static_cast<float>(MotionPlanDistanceWide(x1, y1, x2, y2));
}

// A route's goal and start must be finite places some finite distance
// apart: towards infinity a step is not a number and a route never ends.
bool RouteEndsFinite(const char* name, CInstance* self, float xgoal, float ygoal)
{
    const float x = self->m_x, y = self->m_y;
    if (std::isfinite(Distance(x, y, xgoal, ygoal))) return true;
    ErrorConsole_Output("%s :: no route from (%g, %g) to (%g, %g)\n", name, static_cast<double>(x),
                        static_cast<double>(y), static_cast<double>(xgoal), static_cast<double>(ygoal));
    return false;
}

// Moves to the goal or one step towards it; true when the goal lay within the step.
bool StepTowards(CInstance* self, float xgoal, float ygoal, float step, int32_t target, bool checkall)
{
    const float x = self->m_x, y = self->m_y;
    // In double: between finite places at the far ends of the float range
    // the distance passes the float range, which left the step towards
    // such a goal at no length (self stayed, turned to direction 0).
    const double d = MotionPlanDistanceWide(x, y, xgoal, ygoal);
    float cx = xgoal, cy = ygoal;
    bool reached = true;
    if (!(d <= step)) {
        // In double, as the distance: the offset times the step overflows a float.
        cx = static_cast<float>(x + (double{xgoal} - x) * step / d);
        cy = static_cast<float>(y + (double{ygoal} - y) * step / d);
        reached = false;
    }
    // A candidate that is no finite place (a goal at infinity or no number,
    // a step that is no number) is never taken: the instance keeps its place.
    if (std::isfinite(cx) && std::isfinite(cy) && IsFree(self, cx, cy, target, checkall)) {
        self->SetDirection(MotionPlan_PointDirection(x, y, cx, cy));
        self->SetPosition(cx, cy);
    }
    return reached;
}

void StartRoute(CPath* path, CInstance* self)
{
    path->Clear();
    path->SetKind(0);
    path->SetClosed(false);
    path->AddPoint(self->m_x, self->m_y, 100);
}

CPath* RouteTarget(int32_t path)
{
    CPath* p = Path_Data(path);
    if (p == nullptr) Error_Report("Trying to assign to a non-existing path.");
    return p;
}

// The built-in a planner runs for, by its target (the plain forms plan
// against everything).
const char* RouteName(const char* plain, const char* object, int32_t target)
{
    return target == TARGET_ALL ? plain : object;
}

void ReportRouteTooLong(const char* name)
{
    ErrorConsole_Output("%s :: no route within %d steps\n", name, kMotionPlanMaxRouteSteps);
}

float Normalise(float a)
{
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360.0f : a;
}

// The cell of a coordinate along one axis, by floor: truncation would put a
// place or a rectangle's end within a cell before the grid's first column or
// row into that column or row. 64-bit, so coordinates at the ends of the
// 32-bit range do not overflow.
int64_t GridCellFloorOf(int64_t coordinate, int32_t origin, int32_t size)
{
    const int64_t d = coordinate - origin;
    return d >= 0 ? d / size : -((-d + size - 1) / size);
}

// The room coordinate of a cell's edge; 64-bit, so cells lying beyond the
// 32-bit range (a grid of large cells) do not overflow.
float GridEdgeOf(int64_t cell, int32_t origin, int32_t size)
{
    return static_cast<float>(origin + cell * static_cast<int64_t>(size));
}

// Potential step without its result; the goal lies farther than one step.
void PotentialTurnAndStep(CInstance* self, float xgoal, float ygoal, float step, int32_t target, bool checkall)
{
    const float g = MotionPlan_PointDirection(self->m_x, self->m_y, xgoal, ygoal);
    const PotentialSettings& s = g_PotentialSettings;
    for (float r = 0; r < 180; r += s.rotationStep) {
        if (MotionPlan_TryDirection(self, g - r, step, target, checkall)) return;
        if (MotionPlan_TryDirection(self, g + r, step, target, checkall)) return;
    }
    // An infinite max rotation turns to no direction: the motion's speeds
    // would be no numbers, and the next step put the instance at no place.
    const float turned = self->m_direction + s.maxRotation;
    if (s.onSpot && std::isfinite(turned)) self->SetDirection(turned);
}

// The breadth-first queue: a ring of cell indices with a power-of-two capacity.
struct SearchQueue {
    int32_t* items = nullptr;
    int32_t capacity = 0, read = 0, write = 0, count = 0;

    void Clear() { read = write = count = 0; }
    // False when the queue could not grow (out of memory); nothing is queued.
    bool Push(int32_t v)
    {
        if (items == nullptr) {
            items = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * 4096u));
            if (items == nullptr) return false;
            capacity = 4096;
        } else if (count == capacity) {
            auto* grown = static_cast<int32_t*>(MEM_ALLOC(sizeof(int32_t) * static_cast<uint64_t>(capacity) * 2));
            if (grown == nullptr) return false;
            for (int32_t i = 0; i < count; ++i) grown[i] = items[(read + i) & (capacity - 1)];
            MEM_FREE(items);
            items = grown;
            capacity *= 2;
            read = 0;
            write = count;
        }
        items[write] = v;
        write = (write + 1) & (capacity - 1);
        ++count;
        return true;
    }
    int32_t Pop()
    {
        int32_t v = items[read];
        read = (read + 1) & (capacity - 1);
        --count;
        return v;
    }
    void Free()
    {
        MEM_FREE(items);
        items = nullptr;
        capacity = 0;
        Clear();
    }
};

SearchQueue s_queue;
CGrid** s_grids = nullptr;
int32_t s_gridSlots = 0;

}  // namespace

float MotionPlan_PointDirection(float x1, float y1, float x2, float y2)
{
    const float dx = x2 - x1, dy = y2 - y1;
    if (dx == 0) {
        if (dy > 0) return 270;
        if (dy < 0) return 90;
        return 0;
    }
    const float a = std::atan2(dy, dx) * 180.0f / PI_F;
    return a <= 0 ? -a : 360.0f - a;
}

bool MotionPlan_LinearStep(CInstance* self, float xgoal, float ygoal, float step, int32_t target, bool checkall)
{
    if (self->m_x == xgoal && self->m_y == ygoal) return true;
    return StepTowards(self, xgoal, ygoal, step, target, checkall);
}

bool MotionPlan_LinearPath(CInstance* self, int32_t pathIndex, float xgoal, float ygoal, float step, int32_t target,
                           bool checkall)
{
    CPath* path = RouteTarget(pathIndex);
    // A step that is not a number would jump to the goal past everything
    // between: refused like a step of 0.
    if (path == nullptr || !(step > 0)) return false;
    const char* name = RouteName("mp_linear_path", "mp_linear_path_object", target);
    if (!RouteEndsFinite(name, self, xgoal, ygoal)) return false;
    const float x0 = self->m_x, y0 = self->m_y, dir0 = self->m_direction;
    StartRoute(path, self);
    bool ok;
    for (int32_t steps = 0;; ++steps) {
        if (steps == kMotionPlanMaxRouteSteps) {
            ReportRouteTooLong(name);
            ok = false;
            break;
        }
        if (self->m_x == xgoal && self->m_y == ygoal) {
            path->AddPoint(xgoal, ygoal, 100);
            ok = true;
            break;
        }
        const float px = self->m_x, py = self->m_y;
        if (StepTowards(self, xgoal, ygoal, step, target, checkall)) {
            path->AddPoint(xgoal, ygoal, 100);
            ok = true;
            break;
        }
        if (self->m_x == px && self->m_y == py) {
            ok = false;
            break;
        }
        path->AddPoint(self->m_x, self->m_y, 100);
    }
    self->SetPosition(x0, y0);
    self->SetDirection(dir0);
    return ok;
}

bool MotionPlan_TryDirection(CInstance* self, float direction, float step, int32_t target, bool checkall)
{
    float diff = std::fabs(Normalise(self->m_direction) - Normalise(direction));
    if (diff > 180) diff = 360 - diff;
    if (diff > g_PotentialSettings.maxRotation) return false;
    const float rad = direction * PI_F / 180.0f;
    const float c = std::cos(rad), s = -std::sin(rad);
    const float ahead = step * g_PotentialSettings.ahead;
    if (!IsFree(self, self->m_x + ahead * c, self->m_y + ahead * s, target, checkall)) return false;
    const float nx = self->m_x + step * c, ny = self->m_y + step * s;
    // A step that takes self past the float range (one of infinite length)
    // lands on no place, which meets nothing: never taken, as in the linear
    // step, else self was put at infinity or at no number.
    if (!std::isfinite(nx) || !std::isfinite(ny)) return false;
    if (!IsFree(self, nx, ny, target, checkall)) return false;
    self->SetDirection(direction);
    self->SetPosition(nx, ny);
    return true;
}

bool MotionPlan_PotentialStep(CInstance* self, float xgoal, float ygoal, float step, int32_t target, bool checkall)
{
    if (self->m_x == xgoal && self->m_y == ygoal) return true;
    // A goal that is no number lies in no direction and is no place to move
    // onto: not reached, the instance stays. So with a step that is no number,
    // which no distance exceeds: read as within it, the goal was taken past
    // anything between (and a step along a direction lands on no place).
    if (std::isnan(xgoal) || std::isnan(ygoal) || std::isnan(step)) return false;
    if (Distance(self->m_x, self->m_y, xgoal, ygoal) > step) {
        PotentialTurnAndStep(self, xgoal, ygoal, step, target, checkall);
        return false;
    }
    // A goal at infinity lies within an infinite step, but is no place to
    // move onto (as for the linear step): the instance stays.
    if (std::isfinite(xgoal) && std::isfinite(ygoal) && IsFree(self, xgoal, ygoal, target, checkall)) {
        self->SetDirection(MotionPlan_PointDirection(self->m_x, self->m_y, xgoal, ygoal));
        self->SetPosition(xgoal, ygoal);
    }
    return true;
}

bool MotionPlan_PotentialPath(CInstance* self, int32_t pathIndex, float xgoal, float ygoal, float step, float factor,
                              int32_t target, bool checkall)
{
    CPath* path = RouteTarget(pathIndex);
    // Not-a-number steps or factors never end the search (no length exceeds
    // the maximum or stays the same): refused like a step of 0.
    if (path == nullptr || !(factor >= 1) || !(step > 0)) return false;
    const char* name = RouteName("mp_potential_path", "mp_potential_path_object", target);
    if (!RouteEndsFinite(name, self, xgoal, ygoal)) return false;
    const float x0 = self->m_x, y0 = self->m_y, dir0 = self->m_direction;
    const float maxLength = factor * Distance(x0, y0, xgoal, ygoal);
    StartRoute(path, self);
    bool ok = false;
    int32_t still = 0;
    float length = path->GetLength();
    for (int32_t steps = 0;; ++steps) {
        if (steps == kMotionPlanMaxRouteSteps) {
            ReportRouteTooLong(name);
            break;
        }
        if (self->m_x == xgoal && self->m_y == ygoal) {
            path->AddPoint(xgoal, ygoal, 100);
            ok = true;
            break;
        }
        if (Distance(self->m_x, self->m_y, xgoal, ygoal) <= step) {
            if (IsFree(self, xgoal, ygoal, target, checkall)) {
                self->SetDirection(MotionPlan_PointDirection(self->m_x, self->m_y, xgoal, ygoal));
                self->SetPosition(xgoal, ygoal);
            }
            path->AddPoint(xgoal, ygoal, 100);
            ok = true;
            break;
        }
        PotentialTurnAndStep(self, xgoal, ygoal, step, target, checkall);
        path->AddPoint(self->m_x, self->m_y, 100);
        const float now = path->GetLength();
        if (now > maxLength) break;
        if (now != length) {
            length = now;
            still = 0;
            continue;
        }
        if (++still > 100) break;
    }
    self->SetPosition(x0, y0);
    self->SetDirection(dir0);
    return ok;
}

void MotionPlan_SetPotentialSettings(float maxrot, float rotstep, float ahead, bool onspot)
{
    // Raised to at least 1; a value that is not a number becomes 1 too.
    g_PotentialSettings.maxRotation = maxrot >= 1 ? maxrot : 1;
    g_PotentialSettings.rotationStep = rotstep >= 1 ? rotstep : 1;
    g_PotentialSettings.ahead = ahead >= 1 ? ahead : 1;
    g_PotentialSettings.onSpot = onspot;
}

// ---- grids ----

CGrid::CGrid(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth, int32_t cellHeight)
    : m_left(left), m_top(top), m_cellWidth(cellWidth), m_cellHeight(cellHeight), m_columns(columns), m_rows(rows)
{
    m_cellCount = columns * rows;
    if (m_cellCount > 0) {
        m_cells = static_cast<int32_t*>(MEM_ALLOC_CLEAR(sizeof(int32_t) * static_cast<uint64_t>(m_cellCount)));
        // Out of memory: a grid of no cells, which its creator refuses.
        if (m_cells == nullptr) m_columns = m_rows = m_cellCount = 0;
    }
}

CGrid::~CGrid() { MEM_FREE(m_cells); }

void CGrid::ClearAll()
{
    if (m_cells) memset(m_cells, 0, sizeof(int32_t) * static_cast<uint64_t>(m_cellCount));
}

void CGrid::SetCell(int32_t h, int32_t v, int32_t value)
{
    if (Inside(h, v)) Cell(h, v) = value;
}

void CGrid::SetRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value)
{
    // A grid of no rows may still have 2^31 - 1 columns: walking them
    // finds no cell and takes seconds (so for the instances and drawing).
    if (m_cellCount == 0) return;
    const int64_t h1 = std::max<int64_t>(GridCellFloorOf(std::min(x1, x2), m_left, m_cellWidth), 0);
    const int64_t h2 = std::min<int64_t>(GridCellFloorOf(std::max(x1, x2), m_left, m_cellWidth), m_columns - 1);
    const int64_t v1 = std::max<int64_t>(GridCellFloorOf(std::min(y1, y2), m_top, m_cellHeight), 0);
    const int64_t v2 = std::min<int64_t>(GridCellFloorOf(std::max(y1, y2), m_top, m_cellHeight), m_rows - 1);
    for (int64_t h = h1; h <= h2; ++h)
        for (int64_t v = v1; v <= v2; ++v) Cell(static_cast<int32_t>(h), static_cast<int32_t>(v)) = value;
}

void CGrid::AddInstance(CInstance* inst, bool prec)
{
    if (m_cellCount == 0) return;
    const float e = Geometry_WholePixel() ? 0.0f : 0.0001f;
    inst->EnsureBoundingBox(false);
    // Cells by floor: truncation would put a box that ends within a cell
    // before the grid's first column or row into that column or row.
    // Far-off or undefined edges fall outside the grid (-1, or a column
    // past the last) without a conversion out of range.
    const auto cellOf = [](float v, int32_t size) {
        const float c = std::floor(v / static_cast<float>(size));
        if (!(c >= -1.0f)) return -1;
        return c > 1e9f ? 1000000000 : static_cast<int32_t>(c);
    };
    const int32_t h1 = std::max(cellOf(e + inst->m_bboxLeft - m_left, m_cellWidth), 0);
    const int32_t h2 = std::min(cellOf(inst->m_bboxRight - e - m_left, m_cellWidth), m_columns - 1);
    const int32_t v1 = std::max(cellOf(e + inst->m_bboxTop - m_top, m_cellHeight), 0);
    const int32_t v2 = std::min(cellOf(inst->m_bboxBottom - e - m_top, m_cellHeight), m_rows - 1);
    CollisionSprite cs;
    const bool haveSprite = Instance_GetCollisionSprite(inst, &cs);
    const bool hasMask = inst->m_maskIndex >= 0;
    // Without prec the box blocks every cell under it, but for a rotated
    // rectangle that is its own sprite's shape; with prec every instance is
    // tested by its shape (an instance of a precise sprite and no mask was
    // blocked over its whole box, as if prec were not asked).
    const bool outright = !prec && (hasMask || !haveSprite || cs.collisionKind != COLLISION_KIND_ROTATED);
    for (int32_t h = h1; h <= h2; ++h)
        for (int32_t v = v1; v <= v2; ++v) {
            int32_t& cell = Cell(h, v);
            if (outright) {
                cell = -1;
                continue;
            }
            if (cell == -1) continue;
            const float cx = GridEdgeOf(h, m_left, m_cellWidth), cy = GridEdgeOf(v, m_top, m_cellHeight);
            if (inst->CollisionRectangle(cx, cy, cx + m_cellWidth - 1, cy + m_cellHeight - 1, true)) cell = -1;
        }
}

bool CGrid::FindPath(CPath* path, int32_t xstart, int32_t ystart, int32_t xgoal, int32_t ygoal, bool allowdiag)
{
    // The cells of the coordinates as given: a float holds whole numbers
    // past 2^24 only to a few units, which put the start or goal of a grid
    // that lies that far out in a neighbouring cell. A cell out of the
    // 32-bit range lies outside, and so does a place up to a cell before
    // the first column or row (a start or goal outside the grid on its left
    // or top was taken as inside, one on its right or bottom not).
    const auto cellOf = [](int32_t coordinate, int32_t origin, int32_t size) {
        const int64_t c = GridCellFloorOf(coordinate, origin, size);
        return (c < 0 || c > INT32_MAX) ? -1 : static_cast<int32_t>(c);
    };
    const int32_t sh = cellOf(xstart, m_left, m_cellWidth), sv = cellOf(ystart, m_top, m_cellHeight);
    const int32_t gh = cellOf(xgoal, m_left, m_cellWidth), gv = cellOf(ygoal, m_top, m_cellHeight);
    if (!Inside(sh, sv) || !Inside(gh, gv) || Cell(sh, sv) == -1 || Cell(gh, gv) == -1) return false;

    auto usable = [this](int32_t h, int32_t v) { return Inside(h, v) && Cell(h, v) == 0; };
    Cell(sh, sv) = 1;
    s_queue.Clear();
    // A queue that cannot grow ends the search without a route.
    bool queued = s_queue.Push(sv + sh * m_rows);
    bool found = false;
    while (queued && s_queue.count > 0) {
        const int32_t index = s_queue.Pop();
        const int32_t h = index / m_rows, v = index % m_rows;
        if (h == gh && v == gv) {
            found = true;
            break;
        }
        const int32_t next = Cell(h, v) + 1;
        const bool l = usable(h - 1, v), r = usable(h + 1, v), u = usable(h, v - 1), d = usable(h, v + 1);
        auto visit = [&](int32_t nh, int32_t nv) {
            Cell(nh, nv) = next;
            if (!s_queue.Push(nv + nh * m_rows)) queued = false;
        };
        if (l) visit(h - 1, v);
        if (r) visit(h + 1, v);
        if (u) visit(h, v - 1);
        if (d) visit(h, v + 1);
        if (allowdiag) {
            if (d && l && usable(h - 1, v + 1)) visit(h - 1, v + 1);
            if (u && l && usable(h - 1, v - 1)) visit(h - 1, v - 1);
            if (d && r && usable(h + 1, v + 1)) visit(h + 1, v + 1);
            if (u && r && usable(h + 1, v - 1)) visit(h + 1, v - 1);
        }
    }

    if (!queued) ErrorConsole_Output("mp_grid_path :: out of memory for the search\n");
    if (found) {
        path->Clear();
        path->SetKind(0);
        path->SetClosed(false);
        path->AddPoint(static_cast<float>(xgoal), static_cast<float>(ygoal), 100);
        auto has = [this](int32_t h, int32_t v, int32_t n) { return Inside(h, v) && Cell(h, v) == n; };
        auto open = [this](int32_t h, int32_t v) { return Inside(h, v) && Cell(h, v) != -1; };
        int32_t h = gh, v = gv;
        while (!(h == sh && v == sv)) {
            const int32_t n = Cell(h, v) - 1;
            static const int32_t straight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            static const int32_t diagonal[4][2] = {{-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
            bool moved = false;
            for (const auto& s : straight)
                if (has(h + s[0], v + s[1], n)) {
                    h += s[0];
                    v += s[1];
                    moved = true;
                    break;
                }
            if (!moved && allowdiag)
                for (const auto& s : diagonal)
                    if (has(h + s[0], v + s[1], n) && open(h + s[0], v) && open(h, v + s[1])) {
                        h += s[0];
                        v += s[1];
                        moved = true;
                        break;
                    }
            if (!moved) break;  // cannot happen on a completed search
            if (h == sh && v == sv) break;
            path->AddPoint(GridEdgeOf(h, m_left, m_cellWidth) + m_cellWidth * 0.5f,
                           GridEdgeOf(v, m_top, m_cellHeight) + m_cellHeight * 0.5f, 100);
        }
        path->AddPoint(static_cast<float>(xstart), static_cast<float>(ystart), 100);
        path->Reverse();
    }
    for (int32_t i = 0; i < m_cellCount; ++i)
        if (m_cells[i] > 0) m_cells[i] = 0;
    return found;
}

void CGrid::Draw()
{
    if (g_pMotionGridDrawRect == nullptr || m_cellCount == 0) return;
    for (int32_t h = 0; h < m_columns; ++h)
        for (int32_t v = 0; v < m_rows; ++v) {
            const uint32_t c = Cell(h, v) == -1 ? 255u : 0x8000u;
            g_pMotionGridDrawRect(GridEdgeOf(h, m_left, m_cellWidth), GridEdgeOf(v, m_top, m_cellHeight),
                                  GridEdgeOf(h + 1, m_left, m_cellWidth), GridEdgeOf(v + 1, m_top, m_cellHeight), c, c,
                                  c, c, false);
        }
}

int32_t MotionGrid_Create(int32_t left, int32_t top, int32_t columns, int32_t rows, int32_t cellWidth,
                          int32_t cellHeight)
{
    // Cells of no width would divide by zero in every coordinate lookup; a
    // grid beyond the cell limit would take gigabytes for its cells.
    if (cellWidth < 1 || cellHeight < 1 || columns < 0 || rows < 0 ||
        static_cast<int64_t>(columns) * rows > kMotionGridMaxCells) {
        ErrorConsole_Output("mp_grid_create :: invalid grid size %d x %d cells of %d x %d\n", columns, rows, cellWidth,
                            cellHeight);
        return -1;
    }
    auto* grid = new CGrid(left, top, columns, rows, cellWidth, cellHeight);
    if (static_cast<int64_t>(columns) * rows > 0 && grid->m_cells == nullptr) {
        delete grid;
        ErrorConsole_Output("mp_grid_create :: out of memory for %d x %d cells\n", columns, rows);
        return -1;
    }
    int32_t slot = 0;
    while (slot < s_gridSlots && s_grids[slot] != nullptr) ++slot;
    if (slot == s_gridSlots) {
        s_grids = static_cast<CGrid**>(MEM_REALLOC(s_grids, sizeof(CGrid*) * static_cast<uint64_t>(s_gridSlots + 1)));
        ++s_gridSlots;
    }
    s_grids[slot] = grid;
    return slot;
}

CGrid* MotionGrid_Get(int32_t id) { return (id >= 0 && id < s_gridSlots) ? s_grids[id] : nullptr; }

void MotionGrid_Destroy(int32_t id)
{
    CGrid* g = MotionGrid_Get(id);
    if (g == nullptr) return;
    delete g;
    s_grids[id] = nullptr;
}

int32_t MotionGrid_Count(int32_t* last, int32_t* slots)
{
    int32_t n = 0, hi = -1;
    for (int32_t i = 0; i < s_gridSlots; ++i)
        if (s_grids[i]) {
            ++n;
            hi = i;
        }
    if (last) *last = hi;
    if (slots) *slots = s_gridSlots;
    return n;
}

void MotionGrid_FreeAll()
{
    for (int32_t i = 0; i < s_gridSlots; ++i) delete s_grids[i];
    MEM_FREE(s_grids);
    s_grids = nullptr;
    s_gridSlots = 0;
    s_queue.Free();
}
