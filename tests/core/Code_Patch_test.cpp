// The ids the program chunks resolve, written along each name's chain of uses
// in the loaded file, and old-layout operations renumbered.
#include <cstring>
#include <string>
#include <vector>

#include "ConsoleCapture.h"
#include "ValueTest.h"
#include "core/Code_Function.h"
#include "core/Code_Patch.h"
#include "data/Wad.h"

namespace {

int32_t PatchTest_Script(const char* name) { return strcmp(name, "add") == 0 ? 2 : -1; }

struct CodePatchTest : ValueTest {
    std::vector<uint8_t> file = std::vector<uint8_t>(96, 0);
    WadFile saved = g_WadFile;

    void SetUp() override
    {
        ValueTest::SetUp();
        Function_SetScriptLookup(PatchTest_Script);
        g_WadFile = {file.data(), static_cast<uint32_t>(file.size())};
    }
    void TearDown() override
    {
        Function_SetScriptLookup(nullptr);
        g_WadFile = saved;
    }
    void Put(uint32_t at, uint32_t w) { memcpy(file.data() + at, &w, 4); }
    uint32_t Get(uint32_t at) const
    {
        uint32_t w;
        memcpy(&w, file.data() + at, 4);
        return w;
    }
};

}  // namespace

TEST_F(CodePatchTest, FunctionIdsFollowTheChainOfUses)
{
    // New layout: uses at 20 and 28; the one at 28 follows a 16-bit 0xFFF5.
    Put(20, 8);
    Put(24, 0xFFF5);
    Put(28, 0);
    ASSERT_TRUE(Code_PatchFunctionRefs({{"add", 2, 20}}, true));
    EXPECT_EQ(Get(20), 100002u);
    EXPECT_EQ(Get(28), 100002u | 0x6000000u);
    // Old layout: the word 4 bytes after each use holds the distance.
    Put(44, 12);
    Put(56, 0);
    ASSERT_TRUE(Code_PatchFunctionRefs({{"add", 2, 40}}, false));
    EXPECT_EQ(Get(44), 100002u);
    EXPECT_EQ(Get(56), 100002u);

    // A name with uses that resolves to nothing fails the load; one without
    // uses is not looked up.
    EXPECT_EQ(ReportOf([&] { EXPECT_FALSE(Code_PatchFunctionRefs({{"nope", 1, 20}}, true)); }),
              "Error on load\nUnable to find function nope\n");
    EXPECT_TRUE(Code_PatchFunctionRefs({{"nope", 0, 0}}, true));
    // A chain that leaves the file is refused before anything is written past it.
    ConsoleCapture consoles;
    Put(60, 1000);
    EXPECT_FALSE(Code_PatchFunctionRefs({{"add", 2, 60}}, true));
    EXPECT_NE(std::string(consoles.error.Text()).find("Bad FUNC chunk: the uses of add run outside the file"),
              std::string::npos);
}

TEST_F(CodePatchTest, VariableIdsKeepTheTopBitsAndFollowSignedDistances)
{
    // Uses at 40, 50 (10 on) and 34 (16 back); the operands stand 4 bytes after them.
    Put(44, 0x80000000u | 10);
    Put(54, 0x0FFFFFF0u);
    Put(38, 0);
    VariableTable table;
    table.variables = {{"x", 0, 0, 3, 40}, {"unused", 0, 0, 0, 0}};
    ASSERT_TRUE(Code_PatchVariableRefs(table, {7, -1}, true));
    EXPECT_EQ(Get(44), 0x80000007u);
    EXPECT_EQ(Get(54), 0x08000007u);
    EXPECT_EQ(Get(38), 7u);

    table.variables = {{"y", 0, 0, 1, 40}};
    EXPECT_EQ(ReportOf([&] { EXPECT_FALSE(Code_PatchVariableRefs(table, {-1}, true)); }),
              "Error on load\nUnable to find variable y\n");
}

TEST_F(CodePatchTest, OldOperationsAreRenumberedAndOperandsSkipped)
{
    const uint32_t push = 0x40000000u | (0u << 16) | (5u << 24);  // old 5 with a double operand
    Put(0, (18u << 24) | 0x00330000u);                             // an old comparison
    Put(4, push);
    Put(8, 18u << 24);  // operand bytes that look like an instruction
    Put(12, 18u << 24);
    Put(16, 25u << 24);
    Put(20, 31u << 24);
    Code_TranslateOldBytecode({{"a", 24, 0, 0, 0, 0, 0}});
    EXPECT_EQ(Get(0), (21u << 24) | 0x00330000u | (2u << 8));
    EXPECT_EQ(Get(4), (push & ~0x1F000000u) | (9u << 24));
    EXPECT_EQ(Get(8), 18u << 24);
    EXPECT_EQ(Get(12), 18u << 24);
    EXPECT_EQ(Get(16), 24u << 24);
    EXPECT_EQ(Get(20), 31u << 24);
}
