// A search over folders of many files: every name of the two areas is
// listed, and a name present in both only once.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

struct Check24Files_SearchMany : FileFoldersTest {};

}  // namespace

TEST_F(Check24Files_SearchMany, EveryNameOnceOverBothAreas)
{
    constexpr int kPerArea = 2000, kShared = 1000;
    for (int i = 0; i < kPerArea; ++i) {
        std::ofstream(root / ("save/r" + std::to_string(i) + ".dat")) << "s";
        std::ofstream(root / ("game/r" + std::to_string(i + kPerArea - kShared) + ".dat")) << "g";
    }
    std::multiset<std::string> names;
    for (std::string n = Call("file_find_first", {V("r*.dat"), V(0)}).Text(); !n.empty();
         n = Call("file_find_next").Text())
        names.insert(n);
    Call("file_find_close");
    EXPECT_EQ(names.size(), size_t(2 * kPerArea - kShared));
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    EXPECT_EQ(names.count("r0.dat"), 1u);
    EXPECT_EQ(names.count("r1500.dat"), 1u);  // in both areas
    EXPECT_EQ(names.count("r2999.dat"), 1u);
}
