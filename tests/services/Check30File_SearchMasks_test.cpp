// A search mask's only wildcards are '*' and '?': a '[' and a backslash are
// letters of the names it finds, as in the names the other file built-ins
// make. Read as a set and an escape, "save[1].dat" found "save1.dat" and not
// itself, and "a\b.dat" found "ab.dat".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

struct Check30File_SearchMasks : SandboxFoldersTest {
    std::vector<std::string> Found(const std::string& mask)
    {
        std::vector<std::string> names;
        for (std::string n = Call("file_find_first", {V(mask.c_str()), V(0)}).Text(); !n.empty();
             n = Call("file_find_next").Text())
            names.push_back(n);
        Call("file_find_close");
        return names;
    }
};

struct Check30FileMaskCase {
    const char* mask;
    std::vector<std::string> expected;
};

}  // namespace

TEST_F(Check30File_SearchMasks, BracketsAndBackslashesAreLettersOfTheName)
{
    // Made through the built-ins, as a game makes them.
    for (const char* name : {"save[1].dat", "save1.dat", "a\\b.dat", "ab.dat"}) {
        const double handle = Call("file_text_open_write", {V(name)}).Num();
        ASSERT_GE(handle, 1) << name;
        Call("file_text_write_string", {V(handle), V("x")});
        Call("file_text_close", {V(handle)});
    }
    svc_test::WriteAll(root / "game/level[2].map", "shipped");
    svc_test::WriteAll(root / "game/level2.map", "shipped");

    const Check30FileMaskCase cases[] = {
        {"save[1].dat", {"save[1].dat"}},
        {"save[*", {"save[1].dat"}},
        {"save?.dat", {"save1.dat"}},
        {"a\\b.dat", {"a\\b.dat"}},
        {"a\\*", {"a\\b.dat"}},
        {"*.dat", {"ab.dat", "a\\b.dat", "save1.dat", "save[1].dat"}},
        {"level[2].map", {"level[2].map"}},
        {"level[*].map", {"level[2].map"}},
        {"[", {}},
    };
    for (const Check30FileMaskCase& c : cases) {
        EXPECT_EQ(Found(c.mask), c.expected) << c.mask;
        // What the search finds is there for the other built-ins.
        for (const std::string& name : c.expected) EXPECT_TRUE(Call("file_exists", {V(name.c_str())}).Num()) << name;
    }
}
