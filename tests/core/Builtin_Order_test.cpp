// The built-in tables as start-up leaves them, compared with a stored text:
// the function table in index order (with the listed names no module gave a
// body, and the module record whose body each name ended with), the bodies
// the release-mode setting swaps, and the instance and global variable rows.
// Moving built-in rows between files or modules must leave this text as it
// is; a change that means to alter it regenerates the file (see kRegenerate).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Builtins.h"
#include "core/Builtin_Names.h"
#include "core/Code_Function.h"
#include "core/Variable_BuiltIn.h"
#include "data/Header.h"
#include "runner/Run_Modules.h"

namespace {

const char* const kStoredOrder = OSTREL_SOURCE_DIR "/tests/core/data/builtin_order.txt";
const char* const kRegenerate =
    "OSTREL_WRITE_BUILTIN_ORDER=1 build/test/tests/test_core --gtest_filter='BuiltinOrder.*'";

const char* ModuleOrDash(const char* module) { return module ? module : "-"; }

// One line per listed name, in the order start-up enters them; the table's
// rows must be exactly the names that have a body, in that order.
void WriteFunctionTable(std::ostringstream& out)
{
    out << "functions: index name argc module (- no body: the name stays out of the table)\n";
    int32_t row = 0;
    auto list = [&](const char* const* names, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            if (row < g_BuiltinFunctionCount && strcmp(g_BuiltinFunctions[row].name, names[i]) == 0) {
                const BuiltinFunctionEntry& e = g_BuiltinFunctions[row];
                out << row << ' ' << e.name << ' ' << e.argc << (e.ownCount ? " own " : " ")
                    << ModuleOrDash(Function_AttachedModule(e.name)) << '\n';
                ++row;
            } else {
                out << "- " << names[i] << '\n';
            }
        }
    };
    out << "area cameras\n";
    list(g_CameraBuiltinNames, g_CameraBuiltinNameCount);
    for (const BuiltinArea& area : g_BuiltinAreas) {
        std::string line = area.line;
        line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
        out << "area " << line << '\n';
        list(area.names, area.count);
    }
    for (; row < g_BuiltinFunctionCount; ++row) out << row << ' ' << g_BuiltinFunctions[row].name << " not listed\n";
}

void WriteVariableRows(std::ostringstream& out)
{
    out << "variables: id name getter setter module (- attached outside the module walk: core's own rows)\n";
    for (int32_t id = 0; id < g_BuiltinVariableCount; ++id) {
        if (id == 0) out << "instance variables\n";
        if (id == BuiltinGlobalsStart) out << "global variables\n";
        const BuiltinVariableEntry& v = g_BuiltinVariables[id];
        const bool getter = v.getter != nullptr && v.getter != BuiltIn_GetUndefined;
        out << id << ' ' << v.name << (getter ? " get" : " -") << (v.setter ? " set " : " - ")
            << (getter || v.setter ? ModuleOrDash(Variable_BuiltIn_AttachedModule(v.name)) : "-") << '\n';
    }
}

std::vector<TBuiltinFunction> TableBodies()
{
    std::vector<TBuiltinFunction> bodies;
    for (int32_t i = 0; i < g_BuiltinFunctionCount; ++i) bodies.push_back(g_BuiltinFunctions[i].fn);
    return bodies;
}

void CallReleaseMode(bool release)
{
    RValue arg;
    RValue_InitReal(&arg, release ? 1 : 0);
    RValue r = CallBuiltin("txs_release_mode", {arg});
    RValue_Release(&r);
}

std::vector<std::string> TextLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The lines between the common head and tail of the two texts, as - and +.
std::string DifferingLines(const std::string& stored, const std::string& actual)
{
    const std::vector<std::string> a = TextLines(stored), b = TextLines(actual);
    size_t head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail])
        ++tail;
    constexpr size_t kShown = 30;
    std::ostringstream out;
    out << "first difference at line " << head + 1 << ":\n";
    for (size_t i = head; i < a.size() - tail && i < head + kShown; ++i) out << "- " << a[i] << '\n';
    if (a.size() - tail > head + kShown) out << "- ... (" << a.size() - tail - head - kShown << " more)\n";
    for (size_t i = head; i < b.size() - tail && i < head + kShown; ++i) out << "+ " << b[i] << '\n';
    if (b.size() - tail > head + kShown) out << "+ ... (" << b.size() - tail - head - kShown << " more)\n";
    return out.str();
}

struct BuiltinOrder : testing::Test {
    uint32_t majorVersionWas = g_GameHeader.majorVersion;
    bool version2Was = g_GameHeader.version2;

    void SetUp() override
    {
        // As start-up does it for the game's own data (version 2): the
        // variable table at pre-initialisation, then every area once the
        // header is read. Rows a module attaches only for version-2 data are
        // attached here whatever an earlier test left. Start-up finds the
        // function table empty; rows other tests of this program entered
        // are dropped first.
        Function_Free();
        g_GameHeader.majorVersion = 2;
        g_GameHeader.version2 = true;
        Run_AttachBuiltins();
        Variable_BuiltIn_Init();
        InitTXSFunctions();
    }
    void TearDown() override
    {
        Function_Free();
        Variable_BuiltIn_Free();
        g_GameHeader.majorVersion = majorVersionWas;
        g_GameHeader.version2 = version2Was;
    }
};

TEST_F(BuiltinOrder, TablesMatchTheStoredList)
{
    std::ostringstream out;
    out << "# The built-in tables after start-up with version-2 data; written by tests/core/Builtin_Order_test.cpp.\n";
    WriteFunctionTable(out);

    // The release-mode setting swaps some bodies for their fast forms, and
    // back: the same rows both ways, every other row untouched.
    const std::vector<TBuiltinFunction> checked = TableBodies();
    CallReleaseMode(true);
    const std::vector<TBuiltinFunction> fast = TableBodies();
    out << "swapped by txs_release_mode(true)\n";
    for (size_t i = 0; i < checked.size() && i < fast.size(); ++i)
        if (fast[i] != checked[i]) out << i << ' ' << g_BuiltinFunctions[i].name << '\n';
    CallReleaseMode(false);
    EXPECT_TRUE(TableBodies() == checked) << "txs_release_mode(false) did not give every row its checked body back";

    WriteVariableRows(out);
    const std::string actual = out.str();

    if (getenv("OSTREL_WRITE_BUILTIN_ORDER")) {
        std::ofstream(kStoredOrder, std::ios::binary) << actual;
        GTEST_SKIP() << "wrote " << kStoredOrder;
    }
    std::ifstream in(kStoredOrder, std::ios::binary);
    ASSERT_TRUE(in) << "no stored list at " << kStoredOrder << "; make it with " << kRegenerate;
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (stored == actual) return;
    const std::string actualPath = testing::TempDir() + "builtin_order.actual.txt";
    std::ofstream(actualPath, std::ios::binary) << actual;
    ADD_FAILURE() << "the built-in tables differ from " << kStoredOrder << "\n"
                  << DifferingLines(stored, actual) << "whole text: " << actualPath
                  << "\nIf the change is meant, regenerate the list: " << kRegenerate;
}

}  // namespace
