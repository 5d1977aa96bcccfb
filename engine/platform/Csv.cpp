#include "platform/Csv.h"

#include <cstring>
#include <memory>

#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"

namespace {

// Blocks of the memory manager held while the sink runs: a sink may raise a
// script error (a grid too large to make), which must not leak them.
struct CsvBlockFree {
    void operator()(void* block) const { MemoryManager::Free(block); }
};
template <typename T>
using CsvBlock = std::unique_ptr<T, CsvBlockFree>;

constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr int32_t kUtf8BomLength = 3;

}  // namespace

// The walk shared by counting and splitting. Outside quotes a CR or LF ends a
// row unless it stands at the start or right after another line end; any
// other character begins a row. A double quote toggles quoted mode (a doubled
// quote inside quotes toggles twice, so line ends are judged the same way as
// the field parser judges them). When rows is given, each row's first
// character is recorded and line ends outside quotes are overwritten with 0.
static int32_t WalkRows(char* text, int32_t size, char** rows, int32_t maxRows)
{
    int32_t count = 0;
    bool inQuotes = false;
    bool begun = false;
    bool previousLineEnd = false;
    for (int32_t i = 0; i < size && text[i]; ++i) {
        char c = text[i];
        if (!inQuotes && (c == '\r' || c == '\n')) {
            if (i > 0 && !previousLineEnd) {
                ++count;
                begun = false;
            }
            previousLineEnd = true;
            if (rows) text[i] = '\0';
            continue;
        }
        if (c == '"') inQuotes = !inQuotes;
        if (!begun) {
            begun = true;
            if (rows && count < maxRows) rows[count] = text + i;
        }
        previousLineEnd = false;
    }
    if (begun) ++count;
    return count;
}

int32_t Support_CountCSVRows(const char* text, int32_t size)
{
    if (!text || size <= 0) return 0;
    return WalkRows(const_cast<char*>(text), size, nullptr, 0);
}

char** Support_SplitCSVLines(char* text, int32_t rowCount, int32_t size)
{
    if (!text || !*text || rowCount <= 0 || size <= 0) return nullptr;
    char** rows = static_cast<char**>(MEM_ALLOC_CLEAR(sizeof(char*) * static_cast<uint64_t>(rowCount)));
    if (!rows) return nullptr;
    WalkRows(text, size, rows, rowCount);
    return rows;
}

static int32_t CountColumns(const char* row, const char* rowEnd)
{
    int32_t columns = 1;
    bool inQuotes = false;
    for (const char* p = row; p < rowEnd; ++p) {
        if (*p == '"') inQuotes = !inQuotes;
        else if (*p == ',' && !inQuotes) ++columns;
    }
    return columns;
}

bool Support_ParseCSV(char* text, int32_t size, CsvCellSink* sink)
{
    if (!text || size <= 0 || !sink) return false;
    // The text need not end with a zero byte: every row stops at the end of
    // the text as well as at its own (a last row without a line end, or one
    // left inside an open quote, runs to the end). Found before the split
    // cuts the rows.
    const char* textEnd = text + strnlen(text, static_cast<size_t>(size));
    int32_t rowCount = Support_CountCSVRows(text, size);
    CsvBlock<char*> rowBlock(Support_SplitCSVLines(text, rowCount, size));
    char** rows = rowBlock.get();
    if (!rows) return false;
    auto rowEndOf = [textEnd](const char* row) { return row + strnlen(row, static_cast<size_t>(textEnd - row)); };
    int32_t columns = rows[0] ? CountColumns(rows[0], rowEndOf(rows[0])) : 1;
    if (!sink->Begin(columns, rowCount)) return false;

    for (int32_t j = 0; j < rowCount; ++j) {
        const char* row = rows[j];
        if (!row) continue;
        const char* rowEnd = rowEndOf(row);
        CsvBlock<char> fieldBlock(static_cast<char*>(MEM_ALLOC(static_cast<uint64_t>(rowEnd - row) + 1)));
        char* field = fieldBlock.get();
        if (!field) continue;
        size_t n = 0;
        int32_t k = 0;
        bool inQuotes = false;
        for (const char* p = row; p < rowEnd; ++p) {
            if (inQuotes) {
                if (*p == '"') {
                    if (p + 1 < rowEnd && p[1] == '"') {
                        field[n++] = '"';
                        ++p;
                    } else {
                        inQuotes = false;
                    }
                } else {
                    field[n++] = *p;
                }
            } else if (*p == '"') {
                inQuotes = true;
            } else if (*p == ',') {
                field[n] = '\0';
                if (k < columns) sink->SetCell(k, j, field);
                ++k;
                n = 0;
            } else {
                field[n++] = *p;
            }
        }
        field[n] = '\0';
        if (k < columns) sink->SetCell(k, j, field);
    }
    return true;
}

// Each way of making no grid says why on the error console: a game that
// gets -1 cannot tell a missing file from an empty one otherwise.
bool Support_ReadCSV(const char* name, CsvCellSink* sink)
{
    if (!name || !sink) return false;
    int32_t size = 0;
    uint8_t* text = nullptr;
    if (LoadSave_SaveFileExists(name)) {
        text = LoadSave_ReadSaveFile(name, &size);
    } else if (LoadSave_BundleFileExists(name)) {
        text = LoadSave_ReadBundleFile(name, &size);
    } else {
        ErrorConsole_Output("load_csv: file '%s' not found\n", name);
        return false;
    }
    CsvBlock<uint8_t> block(text);
    if (!text) {
        ErrorConsole_Output("load_csv: file '%s' could not be read\n", name);
        return false;
    }
    // A UTF-8 byte-order mark is no text of the first field (the other text
    // readers skip it too).
    char* start = reinterpret_cast<char*>(text);
    if (size >= kUtf8BomLength && memcmp(start, kUtf8Bom, kUtf8BomLength) == 0) {
        start += kUtf8BomLength;
        size -= kUtf8BomLength;
    }
    if (Support_ParseCSV(start, size, sink)) return true;
    // A grid the sink could not make has said so itself.
    if (Support_CountCSVRows(start, size) == 0) ErrorConsole_Output("load_csv: file '%s' holds no rows\n", name);
    return false;
}
