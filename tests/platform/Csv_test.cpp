/*
 * Checks CSV parsing from memory and from files, along with the row counter and line splitter. The
 * parser announces the grid size through Begin and then delivers fields through SetCell; GridSink
 * stores them as strings so that a whole grid can be compared at once. The file test relies on
 * process-wide save and bundle folders, which it sets first and resets at the end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Services_TestUtil.h"
#include "platform/Csv.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"

using namespace svc_test;

namespace {

// Collects cells; cells never set read as "<unset>".
struct GridSink : CsvCellSink {
    // Stays -1 until Begin runs, which lets a test tell a refused text from a delivered grid.
    int32_t columns = -1, rows = -1;
    std::vector<std::vector<std::string>> cells;
    // Has to come before any SetCell because it sizes the grid. The marker keeps a field that a
    // short row lacks distinct from one that is present but empty.
    bool Begin(int32_t c, int32_t r) override
    {
        columns = c;
        rows = r;
        cells.assign(static_cast<size_t>(r), std::vector<std::string>(static_cast<size_t>(c), "<unset>"));
        return true;
    }
    // A failed ASSERT returns at once, so a bad index is reported without writing outside the
    // grid. The text is copied, so the cells do not depend on the parser's buffer afterwards.
    void SetCell(int32_t c, int32_t r, const char* text) override
    {
        ASSERT_GE(c, 0);
        ASSERT_LT(c, columns);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, rows);
        cells[static_cast<size_t>(r)][static_cast<size_t>(c)] = text;
    }
};

using Cells = std::vector<std::vector<std::string>>;

Cells ParseText(std::string text)
{
    GridSink sink;
    // No expected grid holds this marker, so a refused parse shows up as a mismatch.
    if (!Support_ParseCSV(text.data(), static_cast<int32_t>(text.size()), &sink)) return {{"<failed>"}};
    return sink.cells;
}

}  // namespace

TEST(Csv, RowsAndFields)
{
    // Blank lines give no row, and CR, LF and CRLF each end one. In "a,b\n1,2,3,4\n5" the grid has
    // two columns, so 3 and 4 are dropped and the last row's second cell stays unset. A trailing
    // comma adds an empty field, spaces are kept, and quotes inside a field vanish while their
    // content stays.
    struct {
        const char* text;
        Cells expected;
    } cases[] = {
        {"a,b\r\nc,d\r\ne,f", {{"a", "b"}, {"c", "d"}, {"e", "f"}}},
        {"a\n\n\nb\r\n\r\nc\rd\r", {{"a"}, {"b"}, {"c"}, {"d"}}},
        {"\r\n\r\nx,y\n", {{"x", "y"}}},
        {"\"x, y\",\"say \"\"hi\"\"\"\n1,2", {{"x, y", "say \"hi\""}, {"1", "2"}}},
        {"\"multi\nline\",z\nnext,row", {{"multi\nline", "z"}, {"next", "row"}}},
        {"a,b\n1,2,3,4\n5", {{"a", "b"}, {"1", "2"}, {"5", "<unset>"}}},
        {"12,-3.5,\n", {{"12", "-3.5", ""}}},
        {"mid\"dle\"x,\"\"\n", {{"middlex", ""}}},
        {",\n,", {{"", ""}, {"", ""}}},
        {" a , b ", {{" a ", " b "}}},
    };
    for (auto& c : cases) EXPECT_EQ(ParseText(c.text), c.expected) << c.text;
}

TEST(Csv, EmptyTextsMakeNoGrid)
{
    for (const char* text : {"", "\n", "\r\n\r\n"}) {
        std::string t = text;
        GridSink sink;
        EXPECT_FALSE(Support_ParseCSV(t.data(), static_cast<int32_t>(t.size()), &sink)) << t.size();
        // The refusal must come before Begin, so the sink is untouched.
        EXPECT_EQ(sink.rows, -1);
    }
}

TEST(Csv, CountAndSplitAgree)
{
    std::string text = "\"q\r\n\",1\r\n\r\nb,2\rc,3";
    // The line end inside the quotes does not split a row and the blank line is not counted, which
    // leaves 3.
    EXPECT_EQ(Support_CountCSVRows(text.c_str(), static_cast<int32_t>(text.size())), 3);
    char** rows = Support_SplitCSVLines(text.data(), 3, static_cast<int32_t>(text.size()));
    ASSERT_NE(rows, nullptr);
    EXPECT_STREQ(rows[0], "\"q\r\n\",1");  // the row begins at its opening quote
    EXPECT_STREQ(rows[1], "b,2");
    EXPECT_STREQ(rows[2], "c,3");
    // One call releases the result; the rows are not freed singly.
    MEM_FREE(rows);
    EXPECT_EQ(Support_SplitCSVLines(text.data(), 0, 5), nullptr);
    // The walk stops at the first zero byte.
    std::string withZero("a\nb\0c\nd", 7);
    // Only a and b count; c and d lie behind the zero byte although the size of 7 covers them.
    EXPECT_EQ(Support_CountCSVRows(withZero.data(), 7), 2);
}

TEST(Csv, FileFromTheSaveAreaBeforeTheBundle)
{
    TempDir root;
    std::filesystem::create_directories(root / "run");
    // Declared after root, so it is destroyed before it.
    ChangeDir cwd(root / "run");
    LoadSave_SetBundleFolder((root / "bundle").c_str());
    LoadSave_SetSaveFolder((root / "save").c_str());

    WriteAll(root / "bundle/t.csv", "from,bundle\n");
    GridSink a;
    ASSERT_TRUE(Support_ReadCSV("t.csv", &a));
    EXPECT_EQ(a.cells, (Cells{{"from", "bundle"}}));

    // The bundle copy is still there, so this shows precedence and not just a fallback.
    WriteAll(root / "save/t.csv", "from,save\n");
    GridSink b;
    ASSERT_TRUE(Support_ReadCSV("t.csv", &b));
    EXPECT_EQ(b.cells, (Cells{{"from", "save"}}));

    GridSink c;
    EXPECT_FALSE(Support_ReadCSV("missing.csv", &c));
    WriteAll(root / "bundle/empty.csv", "");
    // The file exists, but having no rows fails just like being missing.
    EXPECT_FALSE(Support_ReadCSV("empty.csv", &c));

    // These settings outlive the test, so later tests would otherwise keep looking in its
    // temporary folders.
    LoadSave_SetBundleFolder(nullptr);
    LoadSave_SetSaveFolder(nullptr);
}

// The text need not end with a zero byte: nothing past size is read, also when
// the last row has no line end or a quote is left open up to the end.
TEST(Csv, TextEndsAtItsSize)
{
    // An unclosed quote runs to the end of the text and keeps line ends as content. In the last
    // case the doubled quote is one literal quote, so the field is still open when the text stops.
    struct {
        const char* text;
        Cells expected;
    } cases[] = {
        {"a,b\nc,d", {{"a", "b"}, {"c", "d"}}},
        {"x,\"open\nquote", {{"x", "open\nquote"}}},
        {"\"", {{""}}},
        {"a,\"b\"\"", {{"a", "b\""}}},
    };
    for (auto& c : cases) {
        // strlen leaves out the literal's zero byte, so the block built from these n bytes has no
        // terminator.
        const size_t n = strlen(c.text);
        // An exact-size block, so a read past its end is caught.
        std::vector<char> text(c.text, c.text + n);
        GridSink sink;
        ASSERT_TRUE(Support_ParseCSV(text.data(), static_cast<int32_t>(n), &sink)) << c.text;
        EXPECT_EQ(sink.cells, c.expected) << c.text;
    }
}
