// load_csv through the built-in table: files that make no grid give -1, leave
// no grid behind and say on the error console why, naming the file; a file
// saved with a UTF-8 byte-order mark reads as without it.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../services/ServicesTestUtil.h"
#include "Services_TestUtil.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

struct Check28Plat_LoadCsv : ServicesTest {
    svc_test::TempDir root;
    std::unique_ptr<svc_test::ChangeDir> cwd;
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("load_csv") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        for (const char* d : {"game", "save"}) std::filesystem::create_directories(root / d);
        cwd = std::make_unique<svc_test::ChangeDir>(root / "game");
        LoadSave_SetBundleFolder((root / "game").c_str());
        LoadSave_SetSaveFolder((root / "save").c_str());
    }
    void TearDown() override
    {
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        ServicesTest::TearDown();
    }
};

}  // namespace

TEST_F(Check28Plat_LoadCsv, FilesThatMakeNoGridSayWhy)
{
    svc_test::WriteAll(root / "save/empty.csv", "");
    svc_test::WriteAll(root / "game/blank.csv", "\r\n\n\r");
    svc_test::WriteAll(root / "save/mark.csv", "\xEF\xBB\xBF\r\n");
    std::filesystem::create_directories(root / "save/folder.csv");
    // 2 GiB, sparse: larger than a whole-file read takes.
    svc_test::WriteAll(root / "save/huge.csv", "a,b\n");
    std::filesystem::resize_file(root / "save/huge.csv", uint64_t{1} << 31);
    const struct {
        const char* name;
        const char* line;
    } cases[] = {
        {"missing.csv", "load_csv: file 'missing.csv' not found\n"},
        {"empty.csv", "load_csv: file 'empty.csv' holds no rows\n"},
        {"blank.csv", "load_csv: file 'blank.csv' holds no rows\n"},
        {"mark.csv", "load_csv: file 'mark.csv' holds no rows\n"},  // the mark alone
        {"folder.csv", "load_csv: file 'folder.csv' not found\n"},  // a folder is no file
        {"huge.csv", "load_csv: file 'huge.csv' could not be read\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleSwap errors(g_pErrorConsole);
        V grid = Call("load_csv", {V(c.name)});
        EXPECT_EQ(grid.Kind(), VALUE_NUMBER);
        EXPECT_EQ(grid.Num(), -1);
        EXPECT_NE(errors.console.All().find(c.line), std::string::npos) << errors.console.All();
    }
    int32_t last = -1, used = 0;
    EXPECT_EQ(DsGrid_CountInUse(&last, &used), 0);

    // A file that loads says nothing.
    svc_test::WriteAll(root / "game/ok.csv", "a,b\n");
    ConsoleSwap errors(g_pErrorConsole);
    V grid = Call("load_csv", {V("ok.csv")});
    ASSERT_EQ(grid.Kind(), VALUE_REF);
    EXPECT_EQ(errors.console.All(), "");
    Call("ds_grid_destroy", {grid});
}

// The mark is no text of the first cell, also when that cell is quoted; a
// mark anywhere else is the field's text.
TEST_F(Check28Plat_LoadCsv, AByteOrderMarkIsNotPartOfTheFirstCell)
{
    const struct {
        const char* text;
        const char* first;
        const char* second;
    } cases[] = {
        {"\xEF\xBB\xBFname,score\r\n", "name", "score"},
        {"\xEF\xBB\xBF\"a,b\",c\n", "a,b", "c"},
        {"x,\xEF\xBB\xBFy\n", "x", "\xEF\xBB\xBFy"},
        {"\xEF\xBB\xBF\xEF\xBB\xBFz,w", "\xEF\xBB\xBFz", "w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        svc_test::WriteAll(root / "save/marked.csv", c.text);
        V grid = Call("load_csv", {V("marked.csv")});
        ASSERT_EQ(grid.Kind(), VALUE_REF);
        EXPECT_EQ(Call("ds_grid_width", {grid}).Num(), 2);
        EXPECT_EQ(Call("ds_grid_get", {grid, V(0), V(0)}).Text(), c.first);
        EXPECT_EQ(Call("ds_grid_get", {grid, V(1), V(0)}).Text(), c.second);
        Call("ds_grid_destroy", {grid});
    }
}
