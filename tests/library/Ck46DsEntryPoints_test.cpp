// The map entry point that native extensions call to put a list into a map
// as its child says whether it did: a key already there keeps its first value,
// and the list offered then is not the map's (destroying the map leaves it).
#include "DsTestUtil.h"
#include "library/DsList.h"
#include "library/DsMap.h"

using namespace ds_test;

namespace Ck46DsEntryPoints {

using Ck46DsEntryPoints = DsTest;

TEST_F(Ck46DsEntryPoints, AMarkedListAddSaysWhetherTheListBecameTheMapsChild)
{
    V map = Call("ds_map_create");
    const int32_t m = map.Index();
    const int32_t first = DsList_CreateIndex(), second = DsList_CreateIndex();
    EXPECT_TRUE(DsMap_AddMarkedListLocked(m, "list", first));
    EXPECT_FALSE(DsMap_AddMarkedListLocked(m, "list", second));
    EXPECT_EQ(Call("ds_map_find_value", {map, V("list")}).Num(), first);
    EXPECT_FALSE(DsMap_AddMarkedListLocked(m, nullptr, second));
    EXPECT_FALSE(DsMap_AddMarkedListLocked(m + 1, "other", second));
    EXPECT_EQ(ReportOf([&] { DsMap_AddMarkedListLocked(m, "other", second + 5); }),
              "DsMap_AddMarkedListLocked argument 3 invalid reference to (ds_list)");
    g_ErrorSuppress = true;  // the report returns instead of throwing
    EXPECT_FALSE(DsMap_AddMarkedListLocked(m, "other", second + 5));
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    EXPECT_EQ(Call("ds_map_size", {map}).Num(), 1);
    Call("ds_map_destroy", {map});
    EXPECT_EQ(g_DsListPool.Get(first), nullptr);
    EXPECT_NE(g_DsListPool.Get(second), nullptr);
}

}  // namespace Ck46DsEntryPoints
