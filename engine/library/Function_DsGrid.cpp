// The ds_grid built-ins: cells, regions, discs and grid regions, reductions,
// searches, shuffle, sort and the copies to and from motion-planning grids.
// Coordinates and sizes past the 32-bit range are held at its ends, so 2^32
// lies past the last column rather than on column 0.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/Code_Call.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "library/DsGrid.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"
#include "platform/Random.h"

// ---- Regions and discs ---------------------------------------------------------

struct CellRange {
    int64_t x0, x1, y0, y1;  // inclusive; empty when x0 > x1 or y0 > y1
};

// The last column and row in 64 bits: a grid made with the lowest int32 as a
// side has no cells, and its side minus one must not overflow.
static CellRange RegionOf(const CDS_Grid* g, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Clipping may cross the ends, and that is how a region wholly outside the grid becomes empty.
    // With a width of 10, columns 7 to -3 become 0 to 7, columns 4 to 20 become 4 to 9, and
    // columns 12 to 20 become 12 to 9, which no loop enters. The corners may come in either order,
    // because min and max sort each axis on its own.
    const int64_t lastX = static_cast<int64_t>(g->m_width) - 1, lastY = static_cast<int64_t>(g->m_height) - 1;
    return CellRange{std::max<int64_t>(std::min(x1, x2), 0), std::min<int64_t>(std::max(x1, x2), lastX),
                     std::max<int64_t>(std::min(y1, y2), 0), std::min<int64_t>(std::max(y1, y2), lastY)};
}

// floor / ceil clamped into [0, limit - 1] (NaN and infinities included).
static int64_t ClampLow(double d, int32_t limit)
{
    // The answer can be limit itself, one past the last cell. Together with ClampHigh's largest
    // answer of limit - 1 it makes an empty box: a disc spanning 47 to 53 over a width of 10 gives
    // 10 to 9. The negated test sends NaN to 0, and the comparison with limit comes before the
    // cast so that a huge double is never converted to an integer.
    d = std::floor(d);
    if (!(d >= 0.0)) return 0;
    return d > limit ? limit : static_cast<int64_t>(d);
}

// The mirror of ClampLow. NaN and anything past the end become limit - 1, and a disc wholly before
// the grid ends at -1, below ClampLow's smallest answer of 0, so the box is empty.
static int64_t ClampHigh(double d, int32_t limit)
{
    d = std::ceil(d);
    if (!(d <= limit - 1.0)) return static_cast<int64_t>(limit) - 1;
    return d < -1.0 ? -1 : static_cast<int64_t>(d);
}

// Visits the cells of a range: x outer, y inner, both ascending.
template <typename F>
static void ForRange(const CDS_Grid* g, const CellRange& r, F&& f)
{
    // With one side 0 or less there is no cell to visit, yet the other side may be very long.
    // Leaving here saves walking it, and g->Cell is not asked for a cell that does not exist.
    if (!g->HasCells()) return;
    for (int64_t x = r.x0; x <= r.x1; ++x)
        for (int64_t y = r.y0; y <= r.y1; ++y) f(x, y, g->Cell(x, y));
}

// Visits the positions of a disc over the grid as it is on entry; f(x, y)
// answers whether to go on (it may change the grid: g is not read again).
template <typename F>
static void ForDiscAt(const CDS_Grid* g, double xm, double ym, double r, F&& f)
{
    if (!g->HasCells()) return;
    // The box only narrows the search and may be a cell too wide, since it rounds outwards; the
    // distance test below decides. For a centre of 2.5 and a radius of 1 it spans columns 1 to 4,
    // of which 1 and 4 are then turned down, being 1.5 away.
    CellRange box{ClampLow(xm - r, g->m_width), ClampHigh(xm + r, g->m_width), ClampLow(ym - r, g->m_height),
                  ClampHigh(ym + r, g->m_height)};
    // Squared distances are compared, so no root is taken. A NaN centre or radius yields a box
    // over the full axis, but the comparison with NaN fails at each cell and f is not called.
    double r2 = r * r;
    for (int64_t x = box.x0; x <= box.x1; ++x)
        for (int64_t y = box.y0; y <= box.y1; ++y) {
            double dx = static_cast<double>(x) - xm, dy = static_cast<double>(y) - ym;
            // A cell exactly on the rim counts as inside. The test is on the cell's integer
            // position, not on the middle of a unit square, so a radius of 0 centred on (3, 4)
            // visits just that cell.
            if (dx * dx + dy * dy <= r2 && !f(x, y)) return;
        }
}

// ForDiscAt for callbacks that leave the grid alone: it looks up the cell through g at each step
// and cannot stop early. Work that may run script code has to use ForDiscAt and find the grid
// again itself.
template <typename F>
static void ForDisc(const CDS_Grid* g, double xm, double ym, double r, F&& f)
{
    ForDiscAt(g, xm, ym, r, [&](int64_t x, int64_t y) {
        f(x, y, g->Cell(x, y));
        return true;
    });
}

// Plain numbers skip the general conversion. For a struct RValue_ToReal runs script code, so v
// must be a held copy and not a cell inside a grid.
static double NumberOfCell(const RValue* v)
{
    return v->kind == VALUE_NUMBER ? v->val : RValue_ToReal(v);
}

// Multiplies a destination cell by a source cell. A struct cell multiplies as
// its number, from its valueOf run on a held copy: script code that may change
// or destroy either grid, both found again after it. False when one went.
static bool MultiplyPair(CDS_Grid** dst, int32_t dstIndex, int64_t dx, int64_t dy, const CDS_Grid** src,
                         int32_t srcIndex, int64_t sx, int64_t sy)
{
    RValue* cell = (*dst)->Cell(dx, dy);
    const RValue* value = (*src)->Cell(sx, sy);
    // Only a pair with a struct in it, and no string, needs the slow path. The others go straight
    // to DsGrid_ApplyOp, which also settles what a string does in a multiplication.
    if (((cell->kind & KIND_MASK) != VALUE_STRUCT && (value->kind & KIND_MASK) != VALUE_STRUCT) ||
        cell->kind == VALUE_STRING || value->kind == VALUE_STRING) {
        DsGrid_ApplyOp(*dst, DSGRID_MULTIPLY, cell, value);
        return true;
    }
    // Both copies are taken before either conversion, because the first valueOf may already free
    // the cell that the second would read.
    RValue a, b;
    RValue_CopyConstruct(&a, cell);
    RValue_CopyConstruct(&b, value);
    const double n = NumberOfCell(&a);
    const double m = NumberOfCell(&b);
    RValue_Release(&a);
    RValue_Release(&b);
    *dst = g_DsGridPool.Get(dstIndex);
    *src = g_DsGridPool.Get(srcIndex);
    // The pointers are written back through dst and src, so the caller's loop goes on with the
    // grids as they are now. A lost grid ends the walk, while a grid that merely shrank past this
    // position skips the one cell and lets the walk continue.
    if (*dst == nullptr || *src == nullptr) return false;
    if (!(*src)->Inside(sx, sy) || !(*dst)->Inside(dx, dy)) return true;
    cell = (*dst)->Cell(dx, dy);
    // The product replaces whatever the cell holds by now, even if the script stored something
    // else there meanwhile; n and m come from the values held before it ran.
    RValue_Release(cell);
    RValue_InitReal(cell, n * m);
    return true;
}

// Applies op from a source rectangle onto the destination at (xpos, ypos),
// in an order that reads every source cell before it is overwritten.
static void GridRegionOp(CDS_Grid* dst, int32_t dstIndex, const CDS_Grid* src, int32_t srcIndex, int32_t op,
                         int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t xpos, int32_t ypos)
{
    if (!dst->HasCells() || !src->HasCells()) return;
    // A negative xpos cuts that many columns off the start of the source, as they would land
    // before column 0. For source columns 0 to 4 and xpos -2, sx0 becomes 2 and ox below becomes
    // -2, so column 2 lands on 0 and column 4 on 2.
    int64_t sx0 = std::max<int64_t>(std::min(x1, x2), 0) + (xpos < 0 ? -static_cast<int64_t>(xpos) : 0);
    int64_t sx1 = std::min<int64_t>(std::max(x1, x2), src->m_width - 1);
    int64_t sy0 = std::max<int64_t>(std::min(y1, y2), 0) + (ypos < 0 ? -static_cast<int64_t>(ypos) : 0);
    int64_t sy1 = std::min<int64_t>(std::max(y1, y2), src->m_height - 1);
    // Offsets from source to destination, taken from the clipped corner. A region starting at
    // column -1 with xpos 5 is clipped to start at 0, and column 0 lands on 5.
    int64_t ox = std::max<int64_t>(xpos, 0) - sx0;
    int64_t oy = std::max<int64_t>(ypos, 0) - sy0;
    // The far edge is cut to what the destination can take. For source columns 0 to 4, an offset
    // of 3 and a destination 6 wide, 4 + 3 lies past column 5, so sx1 becomes 2.
    if (sx1 + ox > dst->m_width - 1) sx1 = dst->m_width - 1 - ox;
    if (sy1 + oy > dst->m_height - 1) sy1 = dst->m_height - 1 - oy;
    if (sx0 > sx1 || sy0 > sy1) return;
    // The direction matters when source and destination are one grid and the rectangles overlap.
    // Moving columns 0 to 2 right by one has to go 2 to 3, 1 to 2, 0 to 1; going upwards would
    // smear column 0 over the rest. With ox at 0 the rows decide in the same way, and with ox not
    // 0 each column is read from a different one, so the row order is free.
    int64_t xStart = ox > 0 ? sx1 : sx0, xStep = ox > 0 ? -1 : 1;
    int64_t yStart = oy > 0 ? sy1 : sy0, yStep = oy > 0 ? -1 : 1;
    // nx and ny count the steps while x and y may run down, so one loop condition serves both
    // directions.
    for (int64_t x = xStart, nx = 0; nx <= sx1 - sx0; x += xStep, ++nx) {
        for (int64_t y = yStart, ny = 0; ny <= sy1 - sy0; y += yStep, ++ny) {
            // The rectangle was clipped for the sizes on entry. A valueOf run by MultiplyPair can
            // resize either grid in mid-walk, so each position is checked against the present
            // sizes.
            if (!src->Inside(x, y) || !dst->Inside(x + ox, y + oy)) continue;
            if (op == DSGRID_MULTIPLY) {
                if (!MultiplyPair(&dst, dstIndex, x + ox, y + oy, &src, srcIndex, x, y)) return;
                continue;
            }
            DsGrid_ApplyOp(dst, op, dst->Cell(x + ox, y + oy), src->Cell(x, y));
        }
    }
}

// ---- Built-ins -----------------------------------------------------------------

#define GRID_ARG(g)                                                                   \
    int32_t g##Index = -1;                                                            \
    CDS_Grid* g = DsPool_Resolve(args, 0, REFTYPE_DS_GRID, g_DsGridPool, &g##Index); \
    if (g == nullptr) return;

// The grid found again once later arguments are read (they may have run
// script code that destroyed or resized it).
#define GRID_AGAIN(g)                                             \
    g = DsPool_Again(g_DsGridPool, g##Index, 0, REFTYPE_DS_GRID); \
    if (g == nullptr) return;

// The operand of a cell operation: a struct multiplies as its number, made
// once before the grid is touched (its valueOf is script code).
struct GridOperand {
    RValue v;
    // True when a struct was converted, which means script code ran and grid or cell pointers
    // taken earlier must be fetched again.
    bool converted = false;
    GridOperand(int32_t op, const RValue* value)
    {
        // The other operations keep a struct as it is: setting a cell to a struct stores the
        // struct, not its number.
        converted = op == DSGRID_MULTIPLY && (value->kind & KIND_MASK) == VALUE_STRUCT;
        if (converted) RValue_InitReal(&v, RValue_ToReal(value));
        else RValue_CopyConstruct(&v, value);
    }
    ~GridOperand() { RValue_Release(&v); }
    // The destructor releases v, so a member-wise copy would release the same value twice.
    GridOperand(const GridOperand&) = delete;
    GridOperand& operator=(const GridOperand&) = delete;
};

static void BoundsMessage(int32_t index, const CDS_Grid* g, int32_t x, int32_t y)
{
    ReleaseConsole_Output("Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n", index, x, y, g->m_width,
                          g->m_height);
}

static const char* RunningName()
{
    return g_CurrentBuiltin ? g_CurrentBuiltin->name : "<unknown>";
}

// The two sizes are held to the int32 range and passed on as they are, negative ones included; the
// result is a typed reference rather than a bare number.
static void F_DsGridCreate(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    int32_t w = ZBGetInt32Held(args, 0), h = ZBGetInt32Held(args, 1);
    RValue_InitRef(&result, REFTYPE_DS_GRID, DsGrid_Create(w, h));
}

static void F_DsGridDestroy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    // GRID_ARG declares g and gIndex, and returns from the function when the argument names no
    // live grid, so nothing below it runs for a grid that was already destroyed.
    GRID_ARG(g);
    DsGrid_DestroyIndex(gIndex);
}

static void F_DsGridCopy(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    GRID_ARG(g);
    CDS_Grid* src = DsPool_Resolve(args, 1, REFTYPE_DS_GRID, g_DsGridPool);
    // Copying a grid onto itself must stop here: g->SetSize(0, 0) further down would clear the
    // very grid whose sides are read afterwards.
    if (src == nullptr || src == g) return;
    // The copy is made in new storage before the old cells go: a copy the
    // memory cannot hold leaves the grid as it was.
    const int64_t n = src->HasCells() ? DsGrid_CellCount(src->m_width, src->m_height) : 0;
    // Stays null when the source has no cells, and the grid then ends up with no storage but with
    // the source's sides.
    RValue* fresh = nullptr;
    if (n > 0 && !DsValues_Resize(&fresh, 0, n)) return;
    DsProxy_CopyRule(&g->m_proxy, src->m_proxy, DS_TYPE_GRID, g);
    {
        DsStoreScope scope(&g->m_proxy, DS_TYPE_GRID, g, nullptr);
        for (int64_t i = 0; i < n; ++i) RValue_CopyConstruct(&fresh[i], &src->m_cells[i]);
    }
    // Gives up the old cells first, since m_cells is overwritten on the next line. The sides are
    // then set by hand: asking SetSize for the new size would make storage of its own beside
    // fresh.
    g->SetSize(0, 0);
    g->m_cells = fresh;
    g->m_width = src->m_width;
    g->m_height = src->m_height;
}

static void F_DsGridResize(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    GRID_ARG(g);
    // Both sizes are read before the grid is found again and before its old size is looked at,
    // since reading an argument may run script code that resizes it.
    int32_t w = ZBGetInt32Held(args, 1), h = ZBGetInt32Held(args, 2);
    GRID_AGAIN(g);
    RValue* fresh = nullptr;
    int64_t n = DsGrid_CellCount(w, h);
    // The new storage comes first, so a size that cannot be had leaves the grid with its cells and
    // sides unchanged.
    if (n > 0 && !DsValues_Resize(&fresh, 0, n)) return;
    int64_t oldN = g->HasCells() ? DsGrid_CellCount(g->m_width, g->m_height) : 0;
    // The overlap of old and new sizes. Going from 3 by 2 to 2 by 4 keeps 2 by 2: cell (1, 1)
    // moves from slot 1 + 1 * 3 = 4 to slot 1 + 1 * 2 = 3, and column 2 is released.
    int32_t keepW = std::min(g->m_width, w), keepH = std::min(g->m_height, h);
    for (int64_t y = 0; y < g->m_height && oldN > 0; ++y) {
        for (int64_t x = 0; x < g->m_width; ++x) {
            RValue* cell = g->Cell(x, y);
            if (fresh && x < keepW && y < keepH) {
                // A bitwise move: whatever the value owns passes to the new slot, so the old one
                // must not be released as well. The slot's index is worked out with the new width,
                // as rows lie one after another.
                memcpy(static_cast<void*>(&fresh[x + y * static_cast<int64_t>(w)]), cell, sizeof(RValue));
            } else {
                RValue_Release(cell);
            }
        }
    }
    // Only the array is freed. Each old cell has by now been either moved or released, and
    // releasing them here would hit values that fresh owns.
    MEM_FREE(g->m_cells);
    g->m_cells = fresh;
    g->m_width = w;
    g->m_height = h;
}

static void F_DsGridWidth(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    GRID_ARG(g);
    RValue_InitReal(&result, g->m_width);
}

static void F_DsGridHeight(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    GRID_ARG(g);
    RValue_InitReal(&result, g->m_height);
}

static void F_DsGridClear(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    GRID_ARG(g);
    if (!g->HasCells()) return;
    // Opened once for the whole fill rather than per cell, as the same value goes into each of
    // them.
    DsStoreScope scope(&g->m_proxy, DS_TYPE_GRID, g, &args[1]);
    int64_t n = DsGrid_CellCount(g->m_width, g->m_height);
    for (int64_t i = 0; i < n; ++i) RValue_Assign(&g->m_cells[i], &args[1]);
}

// The cell at (x, y) of the grid at index, with the bounds check; null
// (after the message) outside the grid or when the grid went.
static RValue* CheckedCell(CDS_Grid** g, int32_t index, int32_t x, int32_t y)
{
    *g = DsPool_Again(g_DsGridPool, index, 0, REFTYPE_DS_GRID);
    if (*g == nullptr) return nullptr;
    if ((*g)->Inside(x, y)) return (*g)->Cell(x, y);
    BoundsMessage(index, *g, x, y);
    return nullptr;
}

// Multiplies the cell at (x, y), if the grid still has it, by value (no
// struct by now). A struct cell multiplies as its number, from its valueOf:
// script code that may change or destroy the grid, found again after it.
// False when the grid went.
static bool MultiplyAt(CDS_Grid** g, int32_t index, int64_t x, int64_t y, const RValue* value)
{
    // Answers true, not false: an earlier cell's valueOf may have shrunk the grid, and the
    // caller's walk should still reach the positions that are left.
    if (!(*g)->Inside(x, y)) return true;
    RValue* cell = (*g)->Cell(x, y);
    if ((cell->kind & KIND_MASK) == VALUE_STRUCT && value->kind != VALUE_STRING) {
        // The struct is held while its valueOf runs, because that script may overwrite the cell
        // and drop the last reference to it.
        RValue held;
        RValue_CopyConstruct(&held, cell);
        const double n = RValue_ToReal(&held);
        RValue_Release(&held);
        if ((*g = g_DsGridPool.Get(index)) == nullptr) return false;
        if (!(*g)->Inside(x, y)) return true;
        cell = (*g)->Cell(x, y);
        // The struct gives way to its number first, and the common multiplication below then works
        // on it. A struct worth 4 times 3 is stored as 4 and then becomes 12.
        RValue_Release(cell);
        RValue_InitReal(cell, n);
    }
    DsGrid_ApplyOp(*g, DSGRID_MULTIPLY, cell, value);
    return true;
}

// The shared body of the single-cell writes. resultForm says what the script gets back: 0 nothing,
// 1 the value passed in, 2 the value the cell held before. The last two are used with DSGRID_SET
// only; the multiply branch returns before either is looked at.
static void CellOp(RValue& result, RValue* args, int32_t op, int32_t resultForm)
{
    GRID_ARG(g);
    const int32_t x = ZBGetInt32Held(args, 1), y = ZBGetInt32Held(args, 2);
    // The bounds check comes before the operand is made, so a position outside the grid gives its
    // message without running a struct's valueOf.
    RValue* cell = CheckedCell(&g, gIndex, x, y);
    if (cell == nullptr) return;
    const GridOperand value(op, &args[3]);
    // The conversion may have destroyed or resized the grid, so the cell pointer from above is
    // stale and is looked up again with the same checks.
    if (value.converted && (cell = CheckedCell(&g, gIndex, x, y)) == nullptr) return;
    if (op == DSGRID_MULTIPLY) {
        MultiplyAt(&g, gIndex, x, y, &value.v);
        return;
    }
    // Must come before the operation, which overwrites the cell.
    if (resultForm == 2) RValue_Assign(&result, cell);
    DsGrid_ApplyOp(g, op, cell, &value.v);
    if (resultForm == 1) RValue_Assign(&result, &args[3]);
}

static void F_DsGridSet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CellOp(result, args, DSGRID_SET, 0);
}

// Hands back the new value, as a prefix assignment would.
static void F_DsGridSetPre(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CellOp(result, args, DSGRID_SET, 1);
}

// Hands back the value that was replaced, as a postfix form would.
static void F_DsGridSetPost(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CellOp(result, args, DSGRID_SET, 2);
}

static void F_DsGridAdd(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CellOp(result, args, DSGRID_ADD, 0);
}

static void F_DsGridMultiply(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    CellOp(result, args, DSGRID_MULTIPLY, 0);
}

// Outside the grid the message is printed and result is left as the caller set it up.
static void F_DsGridGet(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    GRID_ARG(g);
    const int32_t x = ZBGetInt32Held(args, 1), y = ZBGetInt32Held(args, 2);
    if (RValue* cell = CheckedCell(&g, gIndex, x, y)) RValue_Assign(&result, cell);
}

// Release-mode forms: no message; a position outside the grid touches nothing.
static void F_DsGridSetUnchecked(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    GRID_ARG(g);
    int32_t x = ZBGetInt32Held(args, 1), y = ZBGetInt32Held(args, 2);
    GRID_AGAIN(g);
    if (g->Inside(x, y)) DsGrid_ApplyOp(g, DSGRID_SET, g->Cell(x, y), &args[3]);
}

static void F_DsGridGetUnchecked(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    GRID_ARG(g);
    int32_t x = ZBGetInt32Held(args, 1), y = ZBGetInt32Held(args, 2);
    GRID_AGAIN(g);
    if (g->Inside(x, y)) RValue_Assign(&result, g->Cell(x, y));
}

// The region of arguments 1 to 4 over the grid at index, found again once
// they are read; null when the grid went.
static CDS_Grid* RegionArgs(RValue* args, int32_t index, CellRange* r)
{
    // All four corners are read before the grid is looked up, as reading any of them may run
    // script code. When the grid is gone *r is left as it was, so callers must test the answer
    // before using the range.
    const auto [x1, y1, x2, y2] = ZBGetInt32sHeld<4>(args, 1);
    CDS_Grid* g = DsPool_Again(g_DsGridPool, index, 0, REFTYPE_DS_GRID);
    if (g) *r = RegionOf(g, x1, y1, x2, y2);
    return g;
}

// Sets, adds to or multiplies each cell of a rectangle. Corners and operand are read first, then
// the grid is found again, and only then is the region clipped, so the clipping uses the size the
// grid has after any script code.
static void RegionOp(RValue* args, int32_t op)
{
    GRID_ARG(g);
    const auto [x1, y1, x2, y2] = ZBGetInt32sHeld<4>(args, 1);
    const GridOperand value(op, &args[5]);
    GRID_AGAIN(g);
    const CellRange r = RegionOf(g, x1, y1, x2, y2);
    if (op == DSGRID_MULTIPLY) {
        // A grid of no cells (one side 0) has nothing to walk, however wide
        // the other side and the region are.
        if (!g->HasCells()) return;
        // Not ForRange, which keeps one grid pointer for the whole walk: MultiplyAt may run a
        // cell's valueOf and move g to a new address, or find the grid gone and end the loop.
        for (int64_t x = r.x0; x <= r.x1; ++x)
            for (int64_t y = r.y0; y <= r.y1; ++y)
                if (!MultiplyAt(&g, gIndex, x, y, &value.v)) return;
        return;
    }
    ForRange(g, r, [&](int64_t, int64_t, RValue* cell) { DsGrid_ApplyOp(g, op, cell, &value.v); });
}

static void F_DsGridSetRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { RegionOp(args, DSGRID_SET); }
static void F_DsGridAddRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { RegionOp(args, DSGRID_ADD); }
static void F_DsGridMultiplyRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    RegionOp(args, DSGRID_MULTIPLY);
}

static void DiscOp(RValue* args, int32_t op)
{
    GRID_ARG(g);
    double xm = ZBGetReal(args, 1), ym = ZBGetReal(args, 2), r = ZBGetReal(args, 3);
    const GridOperand value(op, &args[4]);
    GRID_AGAIN(g);
    if (op == DSGRID_MULTIPLY) {
        // g is captured by reference, so a pointer renewed by MultiplyAt serves the next cell too.
        // ForDiscAt works from the box it computed on entry, and positions that a resize removed
        // are skipped by MultiplyAt's own check.
        ForDiscAt(g, xm, ym, r, [&](int64_t x, int64_t y) { return MultiplyAt(&g, gIndex, x, y, &value.v); });
        return;
    }
    ForDisc(g, xm, ym, r, [&](int64_t, int64_t, RValue* cell) { DsGrid_ApplyOp(g, op, cell, &value.v); });
}

static void F_DsGridSetDisk(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { DiscOp(args, DSGRID_SET); }
static void F_DsGridAddDisk(RValue&, CInstance*, CInstance*, int32_t, RValue* args) { DiscOp(args, DSGRID_ADD); }
static void F_DsGridMultiplyDisk(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    DiscOp(args, DSGRID_MULTIPLY);
}

static void GridRegionBuiltin(RValue* args, int32_t op)
{
    GRID_ARG(g);
    int32_t srcIndex = -1;
    CDS_Grid* src = DsPool_Resolve(args, 1, REFTYPE_DS_GRID, g_DsGridPool, &srcIndex);
    if (src == nullptr) return;
    const auto [x1, y1, x2, y2, xpos, ypos] = ZBGetInt32sHeld<6>(args, 2);
    // Reading the six numbers may have destroyed either grid, so both are looked up again, the
    // destination as argument 0 and the source as argument 1. They may be the same grid;
    // GridRegionOp's walking order allows for that.
    GRID_AGAIN(g);
    if ((src = DsPool_Again(g_DsGridPool, srcIndex, 1, REFTYPE_DS_GRID)) == nullptr) return;
    GridRegionOp(g, gIndex, src, srcIndex, op, x1, y1, x2, y2, xpos, ypos);
}

static void F_DsGridSetGridRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    GridRegionBuiltin(args, DSGRID_SET);
}

static void F_DsGridAddGridRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    GridRegionBuiltin(args, DSGRID_ADD);
}

static void F_DsGridMultiplyGridRegion(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    GridRegionBuiltin(args, DSGRID_MULTIPLY);
}

// ---- Reductions and searches ---------------------------------------------------

static void F_DsGridGetSum(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    GRID_ARG(g);
    double sum = 0.0;
    CellRange r{};
    if ((g = RegionArgs(args, gIndex, &r)) == nullptr) return;
    // A struct cell converts through its valueOf, script code that may change
    // or destroy the grid: then the cells are held first and their copies read.
    bool scripted = false;
    // A first pass that only looks at kinds, so the usual grid without structs is summed in place
    // and pays for no copies.
    ForRange(g, r, [&](int64_t, int64_t, RValue* cell) { scripted |= (cell->kind & KIND_MASK) == VALUE_STRUCT; });
    if (!scripted) {
        // The cell's address is passed as if it were an argument array with the cell as argument
        // 0.
        ForRange(g, r, [&](int64_t, int64_t, RValue* cell) { sum += ZBGetReal(cell, 0); });
        RValue_InitReal(&result, sum);
        return;
    }
    HeldValues held;
    ForRange(g, r, [&](int64_t, int64_t, RValue* cell) { held.Add(cell); });
    // Reads the copies alone, so it makes no difference to the sum if a valueOf changes, shrinks
    // or destroys the grid.
    for (RValue& v : held.values) sum += ZBGetReal(&v, 0);
    RValue_InitReal(&result, sum);
}

static void F_DsGridGetDiskSum(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    GRID_ARG(g);
    double sum = 0.0;
    const auto [xm, ym, r] = ZBGetReals<3>(args, 1);
    GRID_AGAIN(g);
    ForDisc(g, xm, ym, r, [&](int64_t, int64_t, RValue* cell) {
        // Unlike the region sum, this converts nothing: a cell of any kind but VALUE_NUMBER adds
        // 0. No script code runs during the walk, so the cells need not be held.
        if (cell->kind == VALUE_NUMBER) sum += cell->val;
    });
    RValue_InitReal(&result, sum);
}

// Running mean over the visited cells. Those that are not VALUE_NUMBER count neither in the sum
// nor in n: cells 2, "a" and 4 give 6 / 2 = 3. With no number among them the mean is 0 rather than
// a division by zero.
struct MeanAcc {
    double sum = 0.0;
    int64_t n = 0;
    void operator()(int64_t, int64_t, RValue* cell)
    {
        if (cell->kind == VALUE_NUMBER) {
            sum += cell->val;
            ++n;
        }
    }
    double Mean() const { return n > 0 ? sum / static_cast<double>(n) : 0.0; }
};

static void F_DsGridGetMean(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    GRID_ARG(g);
    MeanAcc acc;
    CellRange r{};
    if ((g = RegionArgs(args, gIndex, &r)) == nullptr) return;
    // The lambda passes on to acc by reference; the totals have to gather in this object, because
    // Mean is read from it afterwards.
    ForRange(g, r, [&](int64_t x, int64_t y, RValue* c) { acc(x, y, c); });
    RValue_InitReal(&result, acc.Mean());
}

static void F_DsGridGetDiskMean(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    GRID_ARG(g);
    MeanAcc acc;
    const auto [xm, ym, r] = ZBGetReals<3>(args, 1);
    GRID_AGAIN(g);
    ForDisc(g, xm, ym, r, [&](int64_t x, int64_t y, RValue* c) { acc(x, y, c); });
    RValue_InitReal(&result, acc.Mean());
}

// The extreme of the visited cells by the value comparison; warns once when
// strings and other values were mixed (checks on).
struct ExtremeAcc {
    bool maximum;
    // Points into the grid's own storage, so the grid must stay unchanged from the first visit
    // until Finish has copied the value out.
    const RValue* candidate = nullptr;
    bool mixed = false;
    void operator()(int64_t, int64_t, RValue* cell)
    {
        if (candidate == nullptr) {
            candidate = cell;
            return;
        }
        // Each cell is held against the current candidate, not against all earlier cells. The flag
        // only collects; the message waits for Finish, so a large grid prints one line and not one
        // per cell.
        if (g_DsChecks && ((cell->kind == VALUE_STRING) != (candidate->kind == VALUE_STRING))) mixed = true;
        int32_t c = RValue_Compare(candidate, cell, g_DsPrecision, false);
        // The comparison is strict, so among equals the first visited stays: the lowest x, then
        // the lowest y.
        if (maximum ? c < 0 : c > 0) candidate = cell;
    }
    void Finish(RValue& result) const
    {
        if (mixed)
            ReleaseConsole_Output("Warning:: %s called on grid with mix of strings and numerical values\n",
                                  RunningName());
        // With no cell visited, as for a region outside the grid, there is no candidate and result
        // is left untouched.
        if (candidate) RValue_Assign(&result, candidate);
    }
};

static void RegionExtreme(RValue& result, RValue* args, bool maximum)
{
    GRID_ARG(g);
    ExtremeAcc acc{maximum};
    CellRange r{};
    if ((g = RegionArgs(args, gIndex, &r)) == nullptr) return;
    ForRange(g, r, [&](int64_t x, int64_t y, RValue* c) { acc(x, y, c); });
    acc.Finish(result);
}

static void DiscExtreme(RValue& result, RValue* args, bool maximum)
{
    GRID_ARG(g);
    ExtremeAcc acc{maximum};
    const auto [xm, ym, r] = ZBGetReals<3>(args, 1);
    GRID_AGAIN(g);
    ForDisc(g, xm, ym, r, [&](int64_t x, int64_t y, RValue* c) { acc(x, y, c); });
    acc.Finish(result);
}

static void F_DsGridGetMax(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RegionExtreme(result, args, true);
}

static void F_DsGridGetMin(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RegionExtreme(result, args, false);
}

static void F_DsGridGetDiskMax(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DiscExtreme(result, args, true);
}

static void F_DsGridGetDiskMin(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DiscExtreme(result, args, false);
}

// 0 exists, 1 x, 2 y.
static void Answer(RValue& result, int32_t form, bool found, int64_t x, int64_t y)
{
    if (form == 0) RValue_InitReal(&result, found ? 1.0 : 0.0);
    else RValue_InitReal(&result, found ? static_cast<double>(form == 1 ? x : y) : -1.0);
}

static void RegionSearch(RValue& result, RValue* args, int32_t form)
{
    GRID_ARG(g);
    CellRange r{};
    if ((g = RegionArgs(args, gIndex, &r)) == nullptr) return;
    if (g->HasCells()) {
        // Columns are walked in the outer loop, so of several matches the one with the lowest x
        // wins, then the lowest y. ds_grid_value_x and ds_grid_value_y search separately, and name
        // the same cell as long as grid and arguments do not change in between.
        for (int64_t x = r.x0; x <= r.x1; ++x)
            for (int64_t y = r.y0; y <= r.y1; ++y)
                if (RValue_Compare(g->Cell(x, y), &args[5], g_DsPrecision, false) == 0) {
                    Answer(result, form, true, x, y);
                    return;
                }
    }
    Answer(result, form, false, 0, 0);
}

static void DiscSearch(RValue& result, RValue* args, int32_t form)
{
    GRID_ARG(g);
    bool found = false;
    int64_t fx = 0, fy = 0;
    const auto [xm, ym, r] = ZBGetReals<3>(args, 1);
    GRID_AGAIN(g);
    ForDisc(g, xm, ym, r, [&](int64_t x, int64_t y, RValue* cell) {
        // ForDisc cannot be stopped, so the flag keeps the first match and spares the comparison
        // for the cells after it.
        if (!found && RValue_Compare(cell, &args[4], g_DsPrecision, false) == 0) {
            found = true;
            fx = x;
            fy = y;
        }
    });
    Answer(result, form, found, fx, fy);
}

static void F_DsGridValueExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RegionSearch(result, args, 0);
}

static void F_DsGridValueX(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RegionSearch(result, args, 1);
}

static void F_DsGridValueY(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    RegionSearch(result, args, 2);
}

static void F_DsGridValueDiskExists(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DiscSearch(result, args, 0);
}

static void F_DsGridValueDiskX(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DiscSearch(result, args, 1);
}

static void F_DsGridValueDiskY(RValue& result, CInstance*, CInstance*, int32_t, RValue* args)
{
    DiscSearch(result, args, 2);
}

// ---- Shuffle, sort, motion planning --------------------------------------------

static void F_DsGridShuffle(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    GRID_ARG(g);
    if (!g->HasCells()) return;
    int32_t w = g->m_width, h = g->m_height;
    // Eight random swaps per cell, so a 4 by 3 grid makes 96 draws. A draw that picks the same
    // cell twice is used up without a swap.
    for (int64_t n = 8 * DsGrid_CellCount(w, h); n > 0; --n) {
        int32_t x1 = static_cast<int32_t>(Random_Int(w)), x2 = static_cast<int32_t>(Random_Int(w));
        int32_t y1 = static_cast<int32_t>(Random_Int(h)), y2 = static_cast<int32_t>(Random_Int(h));
        if (x1 == x2 && y1 == y2) continue;
        // The values trade places bit for bit, so each still has exactly one cell owning it and
        // nothing is copied or released.
        RValue t = *g->Cell(x1, y1);
        *g->Cell(x1, y1) = *g->Cell(x2, y2);
        *g->Cell(x2, y2) = t;
    }
}

static void F_DsGridSort(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    GRID_ARG(g);
    int32_t column = ZBGetInt32Held(args, 1);
    // The sign that turns the comparison round: 1 sorts upwards, -1 downwards. Rows with equal
    // keys keep their order in both directions, because the sort is stable.
    int32_t dir = ZBGetBool(args, 2) ? 1 : -1;
    GRID_AGAIN(g);
    if (column < 0 || column >= g->m_width || !g->HasCells()) return;
    // Row numbers are sorted instead of the rows, so the cells stay put while they are being
    // compared. Keys 3, 1, 2 sorted upwards give rows 1, 2, 0: the new row 0 is the old row 1.
    std::vector<int32_t> rows(static_cast<size_t>(g->m_height));
    for (int32_t i = 0; i < g->m_height; ++i) rows[static_cast<size_t>(i)] = i;
    // A merge sort: safe whatever the comparison answers; a report thrown by
    // it leaves the grid as it was.
    std::stable_sort(rows.begin(), rows.end(), [&](int32_t a, int32_t b) {
        return RValue_Compare(g->Cell(column, a), g->Cell(column, b), g_DsPrecision, false) * dir < 0;
    });
    int64_t w = g->m_width;
    uint64_t cells = static_cast<uint64_t>(DsGrid_CellCount(g->m_width, g->m_height));
    auto* sorted = static_cast<RValue*>(MEM_ALLOC(sizeof(RValue) * cells));
    if (sorted == nullptr) return;  // the memory manager has reported it: the grid stays as it was
    // Whole rows move at once, as the w cells of a row lie side by side starting at column 0. rows
    // is a permutation, so each old row is moved exactly once.
    for (int32_t j = 0; j < g->m_height; ++j)
        memcpy(static_cast<void*>(&sorted[j * w]), g->Cell(0, rows[static_cast<size_t>(j)]),
               sizeof(RValue) * static_cast<size_t>(w));
    // The values now belong to sorted, so the old array is freed without releasing its cells.
    MEM_FREE(g->m_cells);
    g->m_cells = sorted;
}

static void F_DsGridToMpGrid(RValue&, CInstance* self, CInstance* other, int32_t argc, RValue* args)
{
    // This built-in is registered with -1 arguments, the third being optional, so it checks the
    // count itself before touching args.
    if (argc < 2) {
        Error_Report("ds_grid_to_mp_grid() - wrong number of arguments");
        return;
    }
    // Ids that no int32 holds name no grid (2^32 + g is not grid g).
    const int32_t ds = ZBGetIdHeld(args, 0, -1), mp = ZBGetIdHeld(args, 1, -1);
    RValue* function = argc > 2 ? ZBGetMethod(args, 2, self, other) : nullptr;
    // A third argument that yields no method ends the call, rather than falling back to the copy
    // without a function.
    if (argc > 2 && function == nullptr) return;
    DsGrid_CopyToMotionGrid(mp, ds, function);
}

static void F_MpGridToDsGrid(RValue&, CInstance*, CInstance*, int32_t, RValue* args)
{
    const int32_t mp = ZBGetIdHeld(args, 0, -1), ds = ZBGetIdHeld(args, 1, -1);
    DsGrid_CopyFromMotionGrid(mp, ds);
}

// With checks true the forms that print a message for positions outside the grid are put in, with
// false the silent ones. The flag is also read by the min and max searches for their warning about
// mixed kinds, and by DsGrid_RegisterBuiltins.
void DsGrid_SetReleaseMode(bool checks)
{
    g_DsChecks = checks;
    Function_Replace("ds_grid_set", checks ? F_DsGridSet : F_DsGridSetUnchecked);
    Function_Replace("ds_grid_get", checks ? F_DsGridGet : F_DsGridGetUnchecked);
    // A table entered later takes the same pair.
    const BuiltinFunctionRow rows[] = {
        {"ds_grid_set", checks ? F_DsGridSet : F_DsGridSetUnchecked, 4},
        {"ds_grid_get", checks ? F_DsGridGet : F_DsGridGetUnchecked, 3},
    };
    Function_Attach(rows);
}

void DsGrid_RegisterBuiltins()
{
    // Built anew on each call rather than static, since the rows for ds_grid_set and ds_grid_get
    // depend on g_DsChecks at that moment; a static table would keep the first choice.
    const BuiltinFunctionRow kRows[] = {
        {"ds_grid_create", F_DsGridCreate, 2},
        {"ds_grid_destroy", F_DsGridDestroy, 1},
        {"ds_grid_copy", F_DsGridCopy, 2},
        {"ds_grid_resize", F_DsGridResize, 3},
        {"ds_grid_width", F_DsGridWidth, 1},
        {"ds_grid_height", F_DsGridHeight, 1},
        {"ds_grid_clear", F_DsGridClear, 2},
        {"ds_grid_set", g_DsChecks ? F_DsGridSet : F_DsGridSetUnchecked, 4},
        {"ds_grid_set_pre", F_DsGridSetPre, 4},
        {"ds_grid_set_post", F_DsGridSetPost, 4},
        {"ds_grid_add", F_DsGridAdd, 4},
        {"ds_grid_multiply", F_DsGridMultiply, 4},
        {"ds_grid_set_region", F_DsGridSetRegion, 6},
        {"ds_grid_add_region", F_DsGridAddRegion, 6},
        {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6},
        {"ds_grid_set_disk", F_DsGridSetDisk, 5},
        {"ds_grid_add_disk", F_DsGridAddDisk, 5},
        {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5},
        {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8},
        {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8},
        {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8},
        {"ds_grid_get", g_DsChecks ? F_DsGridGet : F_DsGridGetUnchecked, 3},
        {"ds_grid_get_sum", F_DsGridGetSum, 5},
        {"ds_grid_get_max", F_DsGridGetMax, 5},
        {"ds_grid_get_min", F_DsGridGetMin, 5},
        {"ds_grid_get_mean", F_DsGridGetMean, 5},
        {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4},
        {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4},
        {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4},
        {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4},
        {"ds_grid_value_exists", F_DsGridValueExists, 6},
        {"ds_grid_value_x", F_DsGridValueX, 6},
        {"ds_grid_value_y", F_DsGridValueY, 6},
        {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5},
        {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5},
        {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5},
        {"ds_grid_shuffle", F_DsGridShuffle, 1},
        {"ds_grid_sort", F_DsGridSort, 3},
        {"ds_grid_to_mp_grid", F_DsGridToMpGrid, -1},
        {"mp_grid_to_ds_grid", F_MpGridToDsGrid, 2},  // in the game area
    };
    Function_Attach(kRows);
}
