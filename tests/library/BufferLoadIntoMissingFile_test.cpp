// buffer_load_ext and buffer_load_partial of a file that is not there say so on
// the error console, as buffer_load does, and leave the buffer as it was; a
// file that is there loads without a line.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "AsyncFolders.h"
#include "DsTestUtil.h"
#include "platform/Console.h"

using namespace ds_test;

namespace {

void Check23DsLoadRecord(CRoom*, int32_t, int32_t) {}

struct Check23Ds_LoadIntoMissingFile : testing::Test, AsyncFolders {
    TErrStreamConsole console;
    tagIConsole* saved = nullptr;
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        BeginFolders(Check23DsLoadRecord);
        FILE* f = fopen((root / "save/two.bin").c_str(), "wb");
        EXPECT_NE(f, nullptr);
        if (f) {
            fwrite("AB", 1, 2, f);
            fclose(f);
        }
        saved = g_pErrorConsole;
        g_pErrorConsole = &console;
    }
    void TearDown() override
    {
        g_pErrorConsole = saved;
        EndFolders();
    }
};

}  // namespace

// The game was told nothing: the buffer kept its bytes and no line said why.
TEST_F(Check23Ds_LoadIntoMissingFile, TheErrorConsoleNamesTheFile)
{
    const struct {
        const char* name;
        std::vector<V> (*args)(int32_t b, const char* file);
    } rows[] = {
        {"buffer_load_ext", [](int32_t b, const char* file) { return std::vector<V>{V(b), V(file), V(0)}; }},
        {"buffer_load_partial",
         [](int32_t b, const char* file) { return std::vector<V>{V(b), V(file), V(0), V(-1), V(0)}; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const int32_t b = static_cast<int32_t>(Call("buffer_create", {V(4), V(int(buffer_fixed)), V(1)}).Num());
        Call("buffer_fill", {V(b), V(0), V(int(buffer_u8)), V(9), V(4)});

        console.m_text.clear();
        Call(row.name, row.args(b, "no_such_file.bin"));
        EXPECT_EQ(console.m_text,
                  std::string("ERROR!!! :: Failed to open file: no_such_file.bin for ") + row.name + "()\n");
        EXPECT_EQ(Call("buffer_peek", {V(b), V(0), V(int(buffer_u8))}).v.v32, 9);

        console.m_text.clear();
        Call(row.name, row.args(b, "two.bin"));
        EXPECT_EQ(console.m_text, "");
        EXPECT_EQ(Call("buffer_peek", {V(b), V(1), V(int(buffer_u8))}).v.v32, 'B');
        Call("buffer_delete", {V(b)});
    }
}
