/*
 * Keeps two-dimensional grids of script values in an index-addressed pool, changes single cells by
 * set, add or multiply, and exchanges whole grids with CSV text and motion-planning grids.
 * Creation hands out a pool index, and the CSV and motion-planning code turns that index back into
 * a pointer when it needs the cells. A cell owns its value, so the old value is released before a
 * new one is initialised over it. Copying to a motion grid can run script code between cells, so
 * grid pointers are looked up again after such a call.
 */
#include "library/DsGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Code_Call.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "objects/MotionPlanning.h"
#include "platform/Csv.h"

// The pool holds plain pointers: releasing an index does not delete the grid, so
// DsGrid_DestroyIndex does both.
DsPool<CDS_Grid> g_DsGridPool;

// ---- CDS_Grid ------------------------------------------------------------------

CDS_Grid::CDS_Grid(int32_t width, int32_t height)
{
    // SetSize reads m_cells before assigning anything, so that member must already be null at this
    // point.
    SetSize(width, height);
}

CDS_Grid::~CDS_Grid()
{
    // A size of 0 by 0 releases the cell values and gives up the array without making a new one.
    SetSize(0, 0);
    DsProxy_Detach(&m_proxy);
}

// Resizing discards the contents: nothing is carried over to the new size. When the new array is
// refused, the requested width and height stay although there are no cells, so a matching size
// alone does not prove that cells can be read.
void CDS_Grid::SetSize(int32_t width, int32_t height)
{
    // Counted from the old size, hence before the members change below. A grid left without cells
    // has a size but no array, and counts as 0.
    int64_t old = m_cells ? DsGrid_CellCount(m_width, m_height) : 0;
    for (int64_t i = 0; i < old; ++i) {
        RValue_Release(&m_cells[i]);
        // Left undefined so that the shrinking below cannot meet a value already released.
        RValue_InitUndefined(&m_cells[i]);
    }
    DsValues_Resize(&m_cells, static_cast<int32_t>(old), 0);
    m_width = width;
    m_height = height;
    int64_t n = DsGrid_CellCount(width, height);
    if (n > 0 && !DsValues_Resize(&m_cells, 0, n)) m_cells = nullptr;  // too large: a grid without cells
}

// ---- Cell operations -----------------------------------------------------------

static double GridNumberOf(const RValue* v)
{
    return v->kind == VALUE_NUMBER ? v->val : RValue_ToReal(v);
}

// At most 1,023 bytes of a + b, not cutting a UTF-8 sequence.
static void JoinTexts(RValue* out, const char* a, const char* b)
{
    constexpr size_t kMax = 1023;
    size_t la = strlen(a), lb = strlen(b);
    size_t total = la + lb;
    if (total > kMax) {
        total = kMax;
        // Back off to the start of a character.
        while (total > 0) {
            // This is the first byte that would be dropped; if it continues a character, the cut
            // lies inside one. With 1,022 bytes in a and a three-byte character opening b, the cut
            // at 1,023 looks at b[1], steps back to 1,022, finds the lead byte b[0] and stops,
            // leaving a alone.
            char c = total < la ? a[total] : b[total - la];
            if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) break;
            --total;
        }
    }
    char* text = static_cast<char*>(MEM_ALLOC(total + 1));
    // The cut may fall inside a, in which case the second copy takes 0 bytes.
    size_t fromA = std::min(la, total);
    memcpy(text, a, fromA);
    memcpy(text + fromA, b, total - fromA);
    text[total] = '\0';
    RValue_InitStringOwned(out, text);
}

// Two strings join, while two values that are neither strings nor structs sum; any other add
// replaces the cell, so adding "a" to 5 leaves "a". Multiplying leaves the cell untouched when
// either side is a string.
void DsGrid_ApplyOp(CDS_Grid* grid, int32_t op, RValue* cell, const RValue* value)
{
    bool cellString = cell->kind == VALUE_STRING, valueString = value->kind == VALUE_STRING;
    switch (op) {
    case DSGRID_ADD:
        if (cellString && valueString) {
            RValue joined;
            const char* a = RValue_GetText(cell);
            const char* b = RValue_GetText(value);
            JoinTexts(&joined, a ? a : "", b ? b : "");
            // Released after the join, because a points into the cell's own text.
            RValue_Release(cell);
            // The bytes move: joined is not released, so the cell becomes the sole owner of the
            // new text.
            memcpy(static_cast<void*>(cell), &joined, sizeof(RValue));
            return;
        }
        if (!cellString && !valueString && (cell->kind & KIND_MASK) != VALUE_STRUCT &&
            (value->kind & KIND_MASK) != VALUE_STRUCT) {
            double sum = GridNumberOf(cell) + GridNumberOf(value);
            RValue_Release(cell);
            RValue_InitReal(cell, sum);
            return;
        }
        break;  // a struct or one string: the add acts as a set
    case DSGRID_MULTIPLY: {
        if (cellString || valueString) return;
        double product = GridNumberOf(cell) * GridNumberOf(value);
        RValue_Release(cell);
        RValue_InitReal(cell, product);
        return;
    }
    default:
        break;
    }
    // Sums, products and joined texts have returned by now; the scope covers just a value stored
    // as given.
    DsStoreScope scope(&grid->m_proxy, DS_TYPE_GRID, grid, value);
    RValue_Assign(cell, value);
}

// ---- Pool ----------------------------------------------------------------------

int32_t DsGrid_Create(int32_t width, int32_t height)
{
    // A size too large for memory still yields an index, naming a grid without cells.
    return g_DsGridPool.Insert(new CDS_Grid(width, height));
}

CDS_Grid** DsGrid_GetPool(int32_t* outUsed)
{
    if (outUsed) *outUsed = g_DsGridPool.used;
    return g_DsGridPool.slots;
}

int32_t DsGrid_CountInUse(int32_t* lastIndex, int32_t* used)
{
    return g_DsGridPool.CountInUse(lastIndex, used);
}

void DsGrid_DestroyIndex(int32_t index)
{
    CDS_Grid* grid = g_DsGridPool.Get(index);
    if (grid == nullptr) return;
    // The slot is emptied first, so the index no longer names the grid while its destructor
    // releases the cells.
    g_DsGridPool.Release(index);
    delete grid;
}

void DsGrid_SetCellString(CDS_Grid* grid, int32_t column, int32_t row, const char* text)
{
    if (grid == nullptr || text == nullptr || !grid->Inside(column, row)) return;
    RValue v;
    RValue_InitString(&v, text);
    RValue_Assign(grid->Cell(column, row), &v);
    RValue_Release(&v);
}

// ---- CSV -----------------------------------------------------------------------

namespace {

// Makes the grid when the reader knows its size, then takes the fields.
struct GridCsvSink : CsvCellSink {
    // Stays -1 until Begin has made a grid, which tells the error handler below whether there is
    // one to destroy.
    int32_t index = -1;
    bool Begin(int32_t columns, int32_t rows) override
    {
        index = DsGrid_Create(columns, rows);
        return true;
    }
    void SetCell(int32_t column, int32_t row, const char* text) override
    {
        DsGrid_SetCellString(g_DsGridPool.Get(index), column, row, text);
    }
};

}  // namespace

int32_t Support_LoadCSV(const char* name)
{
    // Declared outside the try so that the handler can still read its index.
    GridCsvSink sink;
    try {
        if (name == nullptr || !Support_ReadCSV(name, &sink)) return -1;
    } catch (...) {
        // A cell text the memory refused, reported by a script error: the
        // caller never gets the grid, which goes with the error.
        if (sink.index >= 0) DsGrid_DestroyIndex(sink.index);
        throw;
    }
    return sink.index;
}

// ---- Motion planning -----------------------------------------------------------

static CDS_Grid* DsGridAt(int32_t index)
{
    int32_t used = 0;
    CDS_Grid** pool = DsGrid_GetPool(&used);
    return (pool && index >= 0 && index < used) ? pool[index] : nullptr;
}

// Sizes must match exactly; nothing is clipped or stretched.
void DsGrid_CopyFromMotionGrid(int32_t grid, int32_t dsGrid)
{
    CGrid* g = MotionGrid_Get(grid);
    CDS_Grid* ds = DsGridAt(dsGrid);
    if (g == nullptr || ds == nullptr) {
        Error_Report("Invalid source or destination grid");
        return;
    }
    if (g->m_columns != ds->m_width || g->m_rows != ds->m_height) {
        Error_Report("Error, grid sizes do not match (mp_grid_to_ds_grid) ");
        return;
    }
    // A grid too large for its cells keeps its size without them.
    if (!ds->HasCells()) return;
    for (int32_t x = 0; x < g->m_columns; ++x)
        for (int32_t y = 0; y < g->m_rows; ++y) {
            RValue* cell = ds->Cell(x, y);
            RValue_Release(cell);
            RValue_InitReal(cell, g->Cell(x, y));
        }
}

// Both grids of ds_grid_to_mp_grid as they are now, reported unless both
// exist with the given size.
static bool MotionGridPair(int32_t grid, int32_t dsGrid, int32_t columns, int32_t rows, CGrid** g, CDS_Grid** ds)
{
    *g = MotionGrid_Get(grid);
    *ds = DsGridAt(dsGrid);
    if (*g == nullptr || *ds == nullptr) {
        Error_Report("ds_grid_to_mp_grid :: Invalid source or destination grid");
        return false;
    }
    if ((*g)->m_columns != columns || (*g)->m_rows != rows || (*ds)->m_width != columns || (*ds)->m_height != rows) {
        Error_Report("ds_grid_to_mp_grid :: Error, grid sizes do not match");
        return false;
    }
    return true;
}

// Writes -1 for a blocked cell and 0 for a free one. The function, given value, column and row,
// decides; without one, any number but 0 blocks, so 0, 2 and NaN become 0, -1 and -1.
void DsGrid_CopyToMotionGrid(int32_t grid, int32_t dsGrid, const RValue* function)
{
    CGrid* g = MotionGrid_Get(grid);
    CDS_Grid* ds = nullptr;
    // The size at the start sets the loop bounds and is what later checks compare against, so a
    // resize midway ends the copy. Cells written before then keep their new values.
    const int32_t columns = g ? g->m_columns : 0, rows = g ? g->m_rows : 0;
    if (!MotionGridPair(grid, dsGrid, columns, rows, &g, &ds) || !ds->HasCells()) return;
    for (int32_t y = 0; y < rows; ++y)
        for (int32_t x = 0; x < columns; ++x) {
            const RValue* cell = ds->Cell(x, y);
            bool blocked;
            if (function) {
                // Released however the call ends: a script error the function
                // raises unwinds through here.
                struct Call {
                    RValue args[3];
                    RValue result;
                    Call()
                    {
                        // Set before anything can throw, so the destructor has valid values to
                        // release even if filling the arguments fails.
                        for (RValue& a : args) RValue_InitUndefined(&a);
                        RValue_InitUndefined(&result);
                    }
                    ~Call()
                    {
                        for (RValue& a : args) RValue_Release(&a);
                        RValue_Release(&result);
                    }
                } call;
                // The argument holds its own copy, since the cell may vanish with its grid during
                // the call.
                RValue_CopyConstruct(&call.args[0], cell);
                RValue_InitReal(&call.args[1], x);
                RValue_InitReal(&call.args[2], y);
                RValue_InitReal(&call.result, 0);
                RValue* argp[3] = {&call.args[0], &call.args[1], &call.args[2]};
                Method_CallValue(nullptr, nullptr, &call.result, 3, function, argp);
                blocked = RValue_ToBoolWrapper(&call.result);
                // The function may have destroyed or resized either grid.
                if (!MotionGridPair(grid, dsGrid, columns, rows, &g, &ds) || !ds->HasCells()) return;
            } else if ((cell->kind & KIND_MASK) == VALUE_STRUCT) {
                // A struct converts through its valueOf, script code that may
                // destroy or resize either grid: it runs on a held copy, and
                // both grids are found again after it.
                HeldValues held;
                held.Add(cell);
                const double d = RValue_AsReal(&held.values[0]);
                blocked = d != 0 || std::isnan(d);
                if (!MotionGridPair(grid, dsGrid, columns, rows, &g, &ds) || !ds->HasCells()) return;
            } else {
                // Other kinds convert without calling script code, so both pointers remain good.
                const double d = RValue_AsReal(cell);
                blocked = d != 0 || std::isnan(d);
            }
            g->Cell(x, y) = blocked ? -1 : 0;
        }
}
