// load_csv whose cell texts the memory refuses after the grid is made: the
// refusal's script error reaches the game's try block and the half-filled
// grid, which the game never got, is let go of. The same file loads whole
// once the memory is back. Memory is refused under a cap of the address
// space in a child copy of this program, where the allocator may give null.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "ChildProcess.h"
#include "HugeSizeCap.h"
#include "ServicesTestUtil.h"
#include "library/DsGrid.h"
#include "platform/LoadSave.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Startup.h"

using namespace services_test;

namespace Ck47LeadLoadCsv {

constexpr const char* kCk47LeadCsvChild = "CK47LEAD_LOAD_CSV_CHILD";
// Rows of one long field each: the file fits under the cap, its cell texts
// (and the parser's row copies) do not.
constexpr int32_t kCk47LeadCsvRows = 16;
constexpr size_t kCk47LeadCsvField = size_t(256) << 10;

struct Ck47LeadLoadCsvChild : ServicesTest {
    svc_test::TempDir root;
    std::unique_ptr<svc_test::ChangeDir> cwd;
    void SetUp() override
    {
        if (getenv(kCk47LeadCsvChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
        ServicesTest::SetUp();
        if (Function_FindBuiltin("load_csv") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        for (const char* d : {"game", "save"}) std::filesystem::create_directories(root / d);
        cwd = std::make_unique<svc_test::ChangeDir>(root / "game");
        LoadSave_SetBundleFolder((root / "game").c_str());
        LoadSave_SetSaveFolder((root / "save").c_str());
        std::ofstream f(root / "save/big.csv", std::ios::binary);
        for (int32_t r = 0; r < kCk47LeadCsvRows; ++r) f << std::string(kCk47LeadCsvField, char('a' + r)) << "\n";
    }
    void TearDown() override
    {
        if (getenv(kCk47LeadCsvChild) == nullptr) return;
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        ServicesTest::TearDown();
    }
};

TEST_F(Ck47LeadLoadCsvChild, CellTextsRefused)
{
    const int32_t gridsBefore = DsGrid_CountInUse(nullptr, nullptr);
    bool thrown = false;
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    {
        HugeSizeCap cap(uint64_t(kCk47LeadCsvRows) * kCk47LeadCsvField + (uint64_t(2) << 20));
        if (!cap.Active()) printf("<<no cap>>\n");
        try {
            Call("load_csv", {V("big.csv")});
        } catch (const ZBTXSException&) {
            thrown = true;
        }
    }
    MemoryManager::SetFatalCallback(nullptr);
    const int32_t gridsLeft = DsGrid_CountInUse(nullptr, nullptr) - gridsBefore;
    V grid = Call("load_csv", {V("big.csv")});
    const std::string last = Call("ds_grid_get", {grid, V(0), V(kCk47LeadCsvRows - 1)}).Text();
    printf("<<thrown %d left %d then %g x %g last %d>>\n", thrown ? 1 : 0, gridsLeft,
           Call("ds_grid_width", {grid}).Num(), Call("ds_grid_height", {grid}).Num(),
           last == std::string(kCk47LeadCsvField, char('a' + kCk47LeadCsvRows - 1)) ? 1 : 0);
    Call("ds_grid_destroy", {grid});
    fflush(stdout);
}

TEST(Ck47LeadLoadCsv, ARefusedCellTextLetsGoOfTheGrid)
{
    const ChildRun run = RunChildProcess(TestSelfPath(), "--gtest_filter=Ck47LeadLoadCsvChild.CellTextsRefused",
                                         std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kCk47LeadCsvChild +
                                             "=1 ");
    const std::string shown = run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
    EXPECT_NE(run.output.find("<<thrown 1 left 0 then 1 x 16 last 1>>"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
}

}  // namespace Ck47LeadLoadCsv
