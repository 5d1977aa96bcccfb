// ds_grid: width x height cells (row by row), the cell operation, the pool,
// the CSV loader that fills a grid with the fields of a file and the copies
// to and from motion-planning grids. The built-ins (cells, regions, discs,
// reductions, searches, shuffle, sort, resize) are in Function_DsGrid.cpp.
#pragma once

#include <cstdint>

#include "core/RValue.h"
#include "library/DsPool.h"

// Cell operations.
enum DsGridOp : int32_t { DSGRID_SET = 1, DSGRID_ADD = 2, DSGRID_MULTIPLY = 3 };

class CDS_Grid {
public:
    CDS_Grid(int32_t width, int32_t height);
    ~CDS_Grid();
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    // Releases every cell; then width x height cells of the number 0 (no
    // cells when either is below 1).
    void SetSize(int32_t width, int32_t height);
    bool HasCells() const { return m_cells != nullptr; }
    bool Inside(int64_t x, int64_t y) const { return m_cells && x >= 0 && y >= 0 && x < m_width && y < m_height; }
    RValue* Cell(int64_t x, int64_t y) const { return &m_cells[x + y * static_cast<int64_t>(m_width)]; }

    RValue* m_cells = nullptr;
    int32_t m_width = 0;
    int32_t m_height = 0;
    DS_GCProxy* m_proxy = nullptr;
};

extern DsPool<CDS_Grid> g_DsGridPool;

// Cells of a width x height grid: none when either is below 1.
inline int64_t DsGrid_CellCount(int32_t width, int32_t height)
{
    return (width >= 1 && height >= 1) ? static_cast<int64_t>(width) * height : 0;
}

void DsGrid_ApplyOp(CDS_Grid* grid, int32_t op, RValue* cell, const RValue* value);

// A new grid in the lowest free slot; its index.
int32_t DsGrid_Create(int32_t width, int32_t height);
CDS_Grid** DsGrid_GetPool(int32_t* outUsed);
int32_t DsGrid_CountInUse(int32_t* lastIndex, int32_t* used);
void DsGrid_DestroyIndex(int32_t index);
// Sets one cell to a string; a bad grid, position or a null text is ignored.
void DsGrid_SetCellString(CDS_Grid* grid, int32_t column, int32_t row, const char* text);
// Installs the checking or the non-checking ds_grid_set / ds_grid_get
// (Function_DsGrid.cpp).
void DsGrid_SetReleaseMode(bool checks);

// Reads a CSV file (save area first, then the bundle) into a new grid of
// strings: its index, or -1 when the file is missing or empty.
int32_t Support_LoadCSV(const char* name);

// The copies between a motion-planning grid and a ds_grid of the same size
// (mp_grid_to_ds_grid, ds_grid_to_mp_grid): a blocked cell reads -1, a free
// one 0; into the motion grid a cell is blocked when it (or what the function
// answers for it, its x and its y) is non-zero. Reported and left alone when
// either grid is missing or the sizes differ.
void DsGrid_CopyFromMotionGrid(int32_t grid, int32_t dsGrid);
void DsGrid_CopyToMotionGrid(int32_t grid, int32_t dsGrid, const RValue* function);

// Attaches the ds_grid rows (Function_DsGrid.cpp).
void DsGrid_RegisterBuiltins();
