// Marked children nested far deeper than any recursion could follow: clears
// and destructions walk them without a stack frame per level.
#include "DsTestUtil.h"
#include "library/DsList.h"
#include "library/DsMap.h"

using namespace ds_test;

namespace {

struct DsEdgeNestingTest : DsTest {};

// Deep enough to run the stack out when every level is a call inside the
// last (a few hundred bytes a level, several frames each).
constexpr int kEdgeNestingDepth = 20000;

// A chain head -> ... -> last, each level holding the next as a marked child;
// maps and lists alternate when mixed. Made through the entry points other
// subsystems fill structures with (quicker than the built-ins);
// the handles of every level.
std::vector<V> EdgeNestingChain(bool mixed)
{
    std::vector<V> levels;
    levels.push_back(V::Ref(REFTYPE_DS_LIST, DsList_CreateIndex()));
    for (int i = 1; i < kEdgeNestingDepth; ++i) {
        const bool map = mixed && (i % 2 == 1);
        const int32_t next = map ? DsMap_CreateWithPairs(0) : DsList_CreateIndex();
        const V& holder = levels.back();
        if (holder.v.v64 >> 32 == REFTYPE_DS_MAP) DsMap_AddMarkedListLocked(holder.Index(), "k", next);
        else if (map) DsList_AddMarkedMapLocked(holder.Index(), next);
        else {
            CDS_List* list = g_DsListPool.Get(holder.Index());
            V child(next);
            child.v.kind |= DS_MARK_LIST;
            list->Add(&child.v);
        }
        levels.push_back(V::Ref(map ? REFTYPE_DS_MAP : REFTYPE_DS_LIST, next));
    }
    return levels;
}

bool EdgeNestingLive(const V& handle)
{
    const bool map = handle.v.v64 >> 32 == REFTYPE_DS_MAP;
    return Call("ds_exists", {handle, V(map ? DS_TYPE_MAP : DS_TYPE_LIST)}).Num() != 0;
}

TEST_F(DsEdgeNestingTest, DeepChainsGoWithTheirHeadWithoutRunningTheStackOut)
{
    // Clearing the head keeps it and takes the rest, maps and lists in turn.
    std::vector<V> levels = EdgeNestingChain(true);
    Call("ds_list_clear", {levels.front()});
    EXPECT_TRUE(EdgeNestingLive(levels.front()));
    EXPECT_EQ(Call("ds_list_size", {levels.front()}).Num(), 0);
    EXPECT_FALSE(EdgeNestingLive(levels[1]));
    EXPECT_FALSE(EdgeNestingLive(levels[levels.size() / 2]));
    EXPECT_FALSE(EdgeNestingLive(levels.back()));
    Call("ds_list_destroy", {levels.front()});

    // The last level pointing back at the head closes a cycle: destroying any
    // level takes the whole ring, each structure once.
    levels = EdgeNestingChain(false);
    Call("ds_list_add", {levels.back(), levels.front()});
    Call("ds_list_mark_as_list", {levels.back(), V(0)});
    Call("ds_list_destroy", {levels[levels.size() / 2]});
    int32_t last = 0, used = 0;
    EXPECT_EQ(g_DsListPool.CountInUse(&last, &used), 0);

    // The clean-up of every pool meets such a chain at shut-down.
    levels = EdgeNestingChain(true);
    DS_FreeAll();
    EXPECT_EQ(g_DsListPool.CountInUse(&last, &used), 0);
    EXPECT_EQ(g_DsMapPool.CountInUse(&last, &used), 0);
}

}  // namespace
