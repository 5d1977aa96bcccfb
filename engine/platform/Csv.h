// Reader of comma-separated text files: every field is kept as text.
#pragma once

#include <cstdint>

// Receives a parsed file: Begin once with the grid's size (columns = fields
// of the first row, rows = non-empty lines), then one SetCell per field that
// fits. Cells of short rows are never set.
class CsvCellSink {
public:
    virtual ~CsvCellSink() = default;
    virtual bool Begin(int32_t columns, int32_t rows) = 0;
    virtual void SetCell(int32_t column, int32_t row, const char* text) = 0;
};

// Rows of text (up to size or its first zero byte): CR LF, LF and CR line ends
// count once, empty lines make no rows, line ends inside quotes belong to
// their field.
int32_t Support_CountCSVRows(const char* text, int32_t size);
// One pointer per row into text (which is changed: line ends outside quotes
// become zero bytes). A new block (memory manager), null for an empty text or
// rowCount <= 0.
char** Support_SplitCSVLines(char* text, int32_t rowCount, int32_t size);
// Parses text in place and hands the cells to sink. False for an empty text.
bool Support_ParseCSV(char* text, int32_t size, CsvCellSink* sink);
// Reads the named file (save area first, then the bundle) and parses it; a
// leading UTF-8 byte-order mark is skipped. False, with a line on the error
// console, when the file is missing, unreadable or holds no rows.
bool Support_ReadCSV(const char* name, CsvCellSink* sink);
