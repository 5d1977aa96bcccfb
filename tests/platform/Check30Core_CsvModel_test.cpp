// The CSV reader against a plain model of its rules, over every short text
// made of letters, commas, quotes and both line-end characters: row count,
// width, and each cell that is set.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/Csv.h"

namespace {

using Check30CoreCells = std::map<std::pair<int32_t, int32_t>, std::string>;

struct Check30CoreCsvSink : CsvCellSink {
    int32_t columns = -1;
    int32_t rows = -1;
    Check30CoreCells cells;
    bool Begin(int32_t c, int32_t r) override
    {
        columns = c;
        rows = r;
        return true;
    }
    void SetCell(int32_t c, int32_t r, const char* text) override { cells[{c, r}] = text; }
};

// The rows of a text: outside quotes a CR or LF ends a row unless it is the
// first character or follows another line end; inside quotes a doubled
// quote stays inside and any other quote leaves. Each row keeps its text.
std::vector<std::string> Check30CoreRows(const std::string& text)
{
    std::vector<std::string> rows;
    std::string row;
    bool quoted = false, begun = false, afterLineEnd = false;
    const size_t end = std::min(text.find('\0'), text.size());
    for (size_t i = 0; i < end; ++i) {
        const char c = text[i];
        if (!quoted && (c == '\r' || c == '\n')) {
            if (i > 0 && !afterLineEnd) {
                rows.push_back(row);
                row.clear();
                begun = false;
            }
            afterLineEnd = true;
            continue;
        }
        if (c == '"') {
            if (quoted && i + 1 < end && text[i + 1] == '"') {
                row += text[i++];
            } else {
                quoted = !quoted;
            }
        }
        row += c;
        begun = true;
        afterLineEnd = false;
    }
    if (begun) rows.push_back(row);
    return rows;
}

// The fields of one row: commas outside quotes separate them, quotes are
// not part of a field and a doubled quote inside quotes is one quote.
std::vector<std::string> Check30CoreFields(const std::string& row)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
            fields.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

}  // namespace

TEST(Check30CoreCsv, ParserAgreesWithTheQuotingAndLineEndRules)
{
    std::mt19937 rng(30);
    const char alphabet[] = {'a', ',', '"', '\r', '\n', 'b'};
    for (int round = 0; round < 100000; ++round) {
        std::string text;
        const int length = static_cast<int>(rng() % 12);
        for (int i = 0; i < length; ++i) text += alphabet[rng() % sizeof alphabet];

        const std::vector<std::string> rows = Check30CoreRows(text);
        Check30CoreCells expected;
        int32_t columns = 0;
        if (!rows.empty()) columns = static_cast<int32_t>(Check30CoreFields(rows[0]).size());
        for (size_t j = 0; j < rows.size(); ++j) {
            const std::vector<std::string> fields = Check30CoreFields(rows[j]);
            for (size_t k = 0; k < fields.size() && static_cast<int32_t>(k) < columns; ++k)
                expected[{static_cast<int32_t>(k), static_cast<int32_t>(j)}] = fields[k];
        }

        std::string copy = text;
        Check30CoreCsvSink sink;
        const bool made = Support_ParseCSV(copy.data(), static_cast<int32_t>(copy.size()), &sink);
        ASSERT_EQ(made, !rows.empty()) << "[" << text << "]";
        if (!made) continue;
        ASSERT_EQ(sink.rows, static_cast<int32_t>(rows.size())) << "[" << text << "]";
        ASSERT_EQ(sink.columns, columns) << "[" << text << "]";
        ASSERT_EQ(sink.cells, expected) << "[" << text << "]";
    }
}
