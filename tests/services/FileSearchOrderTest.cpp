// A search lists each area's names in name order (letters compared without
// case), the save area's first: the folder index's own order (hash order
// on many file systems) differed from one machine to another.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

struct Check24Files_SearchOrder : FileFoldersTest {
    std::vector<std::string> Found(const char* mask)
    {
        std::vector<std::string> names;
        for (std::string n = Call("file_find_first", {V(mask), V(0)}).Text(); !n.empty();
             n = Call("file_find_next").Text())
            names.push_back(n);
        Call("file_find_close");
        return names;
    }
};

}  // namespace

TEST_F(Check24Files_SearchOrder, EachAreaInNameOrderSaveAreaFirst)
{
    std::vector<std::string> saved;
    for (int i = 40; i >= 1; --i) saved.push_back("slot" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".sav");
    for (const std::string& name : saved) svc_test::WriteAll(root / ("save/" + name), "s");
    svc_test::WriteAll(root / "save/Slot00.sav", "s");
    svc_test::WriteAll(root / "save/SLOT40.sav", "s");
    svc_test::WriteAll(root / "game/slot99.sav", "g");
    svc_test::WriteAll(root / "game/a_shipped.sav", "g");
    svc_test::WriteAll(root / "game/slot05.sav", "g");  // in both areas: listed once, with the save area's

    std::vector<std::string> expected = {"Slot00.sav"};
    for (int i = 1; i <= 39; ++i) expected.push_back("slot" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".sav");
    // Equal but for case: upper case first, as bytes order them.
    expected.push_back("SLOT40.sav");
    expected.push_back("slot40.sav");
    expected.push_back("a_shipped.sav");
    expected.push_back("slot99.sav");
    EXPECT_EQ(Found("*.sav"), expected);
}
