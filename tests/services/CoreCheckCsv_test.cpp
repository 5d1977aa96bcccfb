// load_csv through the built-in table, on files written into the save area:
// the grid's size, each cell's text and kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "../platform/Services_TestUtil.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "services/Function_File.h"

using namespace services_test;

namespace {

struct CsvBuiltin : ServicesTest {
    svc_test::TempDir root;
    std::unique_ptr<svc_test::ChangeDir> cwd;

    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("load_csv") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        for (const char* d : {"game", "save", "out"}) std::filesystem::create_directories(root / d);
        cwd = std::make_unique<svc_test::ChangeDir>(root / "game");
        LoadSave_SetBundleFolder((root / "game").c_str());
        LoadSave_SetSaveFolder((root / "save").c_str());
        LoadSave_SetWorkingDirectory((root / "game/").c_str());
    }
    void TearDown() override
    {
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        LoadSave_SetWorkingDirectory(nullptr);
        ServicesTest::TearDown();
    }
};

// A cell as the game sees it: its text when it is a string, else "#" and its number.
std::string CsvCellOf(const V& grid, int32_t x, int32_t y)
{
    V cell = Call("ds_grid_get", {grid, V(x), V(y)});
    if (cell.Kind() == VALUE_STRING) return cell.Text();
    if (cell.Kind() == VALUE_NUMBER) return "#" + std::to_string(static_cast<int>(cell.Num()));
    return "?kind " + std::to_string(cell.Kind());
}

using CsvGrid = std::vector<std::vector<std::string>>;

CsvGrid CsvGridOf(const V& grid)
{
    const int32_t w = static_cast<int32_t>(Call("ds_grid_width", {grid}).Num());
    const int32_t h = static_cast<int32_t>(Call("ds_grid_height", {grid}).Num());
    CsvGrid cells(static_cast<size_t>(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) cells[static_cast<size_t>(y)].push_back(CsvCellOf(grid, x, y));
    return cells;
}

}  // namespace

// Every field stays a string (also numbers); cells of short rows keep the
// grid's initial 0; extra fields of long rows are dropped.
TEST_F(CsvBuiltin, FilesInTheSaveAreaMakeGridsOfStrings)
{
    const struct {
        const char* name;
        std::string text;
        CsvGrid expected;
    } cases[] = {
        {"crlf.csv", "a,b\r\n12,-3.5\r\nx,y", {{"a", "b"}, {"12", "-3.5"}, {"x", "y"}}},
        {"lf.csv", "a,b\n\n\nc,d\n", {{"a", "b"}, {"c", "d"}}},
        {"cr.csv", "a\rb\r\r", {{"a"}, {"b"}}},
        {"quoted.csv",
         "\"one, two\",\"say \"\"hi\"\"\",\"\"\r\n\"line\r\nbreak\",,\"\"\"\"\r\n",
         {{"one, two", "say \"hi\"", ""}, {"line\r\nbreak", "", "\""}}},
        {"ragged.csv", "a,b,c\n1\n1,2,3,4,5\n,\n", {{"a", "b", "c"}, {"1", "#0", "#0"}, {"1", "2", "3"}, {"", "", "#0"}}},
        {"commas.csv", "\"a,b\",c\nd,e,f\n", {{"a,b", "c"}, {"d", "e"}}},
        {"lead.csv", "\r\n\n,x\n", {{"", "x"}}},
        {"unclosed.csv", "a,\"b\nc,d", {{"a", "b\nc,d"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        svc_test::WriteAll(root / ("save/" + std::string(c.name)), c.text);
        V grid = Call("load_csv", {V(c.name)});
        ASSERT_EQ(grid.Kind(), VALUE_REF);
        EXPECT_EQ(CsvGridOf(grid), c.expected);
        Call("ds_grid_destroy", {grid});
    }
}

TEST_F(CsvBuiltin, EmptyOrMissingFilesGiveMinusOne)
{
    svc_test::WriteAll(root / "save/empty.csv", "");
    for (const char* name : {"empty.csv", "missing.csv"}) {
        V grid = Call("load_csv", {V(name)});
        EXPECT_EQ(grid.Kind(), VALUE_NUMBER) << name;
        EXPECT_EQ(grid.Num(), -1) << name;
    }
    int32_t last = -1, used = 0;
    EXPECT_EQ(DsGrid_CountInUse(&last, &used), 0);  // no grid made for them
}

// Names that lead outside the save area and the bundle are not read.
TEST_F(CsvBuiltin, NamesOutsideBothAreasAreNotRead)
{
    svc_test::WriteAll(root / "out/secret.csv", "secret\n");
    for (const std::string& name : {std::string("../out/secret.csv"), root / "out/secret.csv",
                                   std::string("a/../../out/secret.csv")}) {
        V grid = Call("load_csv", {V(name.c_str())});
        EXPECT_EQ(grid.Kind(), VALUE_NUMBER) << name;
        EXPECT_EQ(grid.Num(), -1) << name;
    }
}

// A small file can ask for more cells than a grid may hold (its first row's
// fields times its rows): load_csv reports it as a script error, and the
// file's text and the row list it had read are given back, not left behind.
TEST_F(CsvBuiltin, AGridTooLargeToMakeIsReportedAndLeavesNothingBehind)
{
    std::string text(12000, ',');
    text += "\n";
    for (int i = 0; i < 12000; ++i) text += "a\n";
    svc_test::WriteAll(root / "save/wide.csv", text);
    EXPECT_EQ(ReportOf([] { Call("load_csv", {V("wide.csv")}); }),
              "load_csv :: data structure size 144024001 is too large");
    // Held over the call, the text alone is larger than what an error report keeps.
    const int64_t before = MemoryManager::LargeBlockBytes();
    EXPECT_NE(ReportOf([] { Call("load_csv", {V("wide.csv")}); }), "");
    EXPECT_LT(MemoryManager::LargeBlockBytes() - before, static_cast<int64_t>(text.size()));
    // The next file still loads.
    svc_test::WriteAll(root / "save/small.csv", "a,b\n");
    V grid = Call("load_csv", {V("small.csv")});
    EXPECT_EQ(CsvGridOf(grid), (CsvGrid{{"a", "b"}}));
    Call("ds_grid_destroy", {grid});
}
