// Lists and maps that hold each other as marked children in random webs
// (cycles, a structure holding itself, one child held twice), then one of
// them destroyed, cleared, read over, copied, sorted or shuffled. Whatever
// the web, the structure named goes (or stays, emptied), nothing is freed
// twice, and the clean-up afterwards leaves every pool empty.
#include <string>
#include <vector>

#include "DsTestUtil.h"
#include "library/DsList.h"
#include "library/DsMap.h"

using namespace ds_test;

namespace {

struct Check24Ds_MarkedCycles : QuietDsTest {
    uint32_t seed = 99;
    int Rand(int n)
    {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 8) % static_cast<uint32_t>(n));
    }
};

bool Check24Ds_MarkedCycles_Exists(const V& h, int kind) { return Call("ds_exists", {h, V(kind)}).Num() != 0; }

}  // namespace

TEST_F(Check24Ds_MarkedCycles, AnyWebOfMarkedChildrenGoesOnce)
{
    constexpr int kLists = 6, kMaps = 6, kDsMap = 1, kDsList = 2;
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<V> lists, maps;
        for (int i = 0; i < kLists; ++i) lists.push_back(Call("ds_list_create"));
        for (int i = 0; i < kMaps; ++i) maps.push_back(Call("ds_map_create"));
        for (int e = 0; e < 20; ++e) {
            const int a = Rand(kLists), b = Rand(kMaps);
            switch (Rand(4)) {
            case 0:
                Call("ds_list_add", {lists[a], V(lists[b].Index())});
                Call("ds_list_mark_as_list", {lists[a], V(Call("ds_list_size", {lists[a]}).Num() - 1)});
                break;
            case 1:
                Call("ds_list_add", {lists[a], V(maps[b].Index())});
                Call("ds_list_mark_as_map", {lists[a], V(Call("ds_list_size", {lists[a]}).Num() - 1)});
                break;
            case 2: Call("ds_map_add_list", {maps[a], V(e), V(lists[b].Index())}); break;
            case 3: Call("ds_map_add_map", {maps[a], V(e), V(maps[b].Index())}); break;
            }
        }
        const int which = Rand(kLists);
        V& list = lists[which];
        switch (Rand(6)) {
        case 0:
            Call("ds_list_destroy", {list});
            EXPECT_FALSE(Check24Ds_MarkedCycles_Exists(list, kDsList));
            break;
        case 1:
            // Children that hold it again do not take it with them.
            Call("ds_list_clear", {list});
            ASSERT_TRUE(Check24Ds_MarkedCycles_Exists(list, kDsList));
            EXPECT_EQ(Call("ds_list_size", {list}).Num(), 0);
            break;
        case 2:
            Call("ds_map_destroy", {maps[which]});
            EXPECT_FALSE(Check24Ds_MarkedCycles_Exists(maps[which], kDsMap));
            break;
        case 3:
            Call("ds_map_clear", {maps[which]});
            ASSERT_TRUE(Check24Ds_MarkedCycles_Exists(maps[which], kDsMap));
            EXPECT_EQ(Call("ds_map_size", {maps[which]}).Num(), 0);
            break;
        case 4:
            Call("ds_list_read", {list, V("2F0100000100000000000000000000000000F03F")});
            ASSERT_TRUE(Check24Ds_MarkedCycles_Exists(list, kDsList));
            EXPECT_EQ(Call("ds_list_size", {list}).Num(), 1);
            break;
        case 5: {
            // A copy holds the same marks: destroying it takes the children
            // the original still names.
            V copy = Call("ds_list_create");
            Call("ds_list_copy", {copy, list});
            Call("ds_list_sort", {list, V(true)});
            Call("ds_list_shuffle", {list});
            Call("ds_list_destroy", {copy});
            break;
        }
        }
        DS_FreeAll();
        int32_t last = 0, used = 0;
        EXPECT_EQ(DsList_CountInUse(&last, &used), 0);
        EXPECT_EQ(DsMap_CountInUse(&last, &used), 0);
    }
}
