// A node of a linked list or of a CHash asked for when the memory refuses it:
// the insertion gives null and leaves the list or table as it was, instead of
// writing through the null node. The memory is refused under a cap of the
// address space in a child copy of this program, once the heap and the small
// pools are used up to the cap. Sanitizer builds serve small blocks from a
// heap the cap never refuses, so the test runs only in other builds.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HugeSizeCap.h"
#include "platform/Bucket.h"
#include "platform/Hash.h"
#include "platform/MemoryManager.h"
#include "platform/SLinkedList.h"

namespace Ck48LeadsRefusedNodes {

constexpr const char* kCk48NodesChild = "CK48LEADS_REFUSED_NODES_CHILD";
// The most blocks the filling holds (their pointers are kept beforehand).
constexpr size_t kCk48NodesMostBlocks = size_t(1) << 21;

// Takes every block of that size the capped memory still gives: the heap's
// with malloc, then the manager's (its pools, then its own heap blocks).
void Ck48NodesFill(std::vector<void*>& heap, std::vector<void*>& managed, uint64_t size)
{
    while (heap.size() < kCk48NodesMostBlocks)
        if (void* p = malloc(64)) heap.push_back(p);
        else break;
    while (managed.size() < kCk48NodesMostBlocks)
        if (void* p = MEM_ALLOC(size)) managed.push_back(p);
        else break;
}

void Ck48NodesRelease(std::vector<void*>& heap, std::vector<void*>& managed)
{
    for (void* p : managed) MEM_FREE(p);
    for (void* p : heap) free(p);
    managed.clear();
    heap.clear();
}

TEST(Ck48LeadsRefusedNodesChild, InsertionsWithoutMemory)
{
    if (getenv(kCk48NodesChild) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    std::vector<void*> heap, managed;
    heap.reserve(kCk48NodesMostBlocks);
    managed.reserve(kCk48NodesMostBlocks);
    int items[3] = {1, 2, 3};

    printf("<<start>>\n");  // the output's buffer made before the cap
    SLinkedList<int*> list;
    list.Add(&items[0]);
    {
        HugeSizeCap cap(uint64_t{8} << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        Ck48NodesFill(heap, managed, sizeof(SLinkedList<int*>::Node));
        printf("<<filled %d>>\n", managed.empty() && heap.empty() ? 0 : 1);
        SLinkedList<int*>::Node* n = list.Add(&items[1]);
        printf("<<list node %s count %d last %d>>\n", n ? "made" : "null", list.Count(),
               list.Last() ? *list.Last()->item : -1);
        Ck48NodesRelease(heap, managed);
    }
    list.Add(&items[2]);
    printf("<<list after count %d last %d>>\n", list.Count(), *list.Last()->item);

    CHash<int> table(8);
    table.Insert(1, &items[0]);
    {
        HugeSizeCap cap(uint64_t{8} << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        Ck48NodesFill(heap, managed, sizeof(CHash<int>::Node));
        CHash<int>::Node* n = table.Insert(2, &items[1]);
        printf("<<hash node %s count %d>>\n", n ? "made" : "null", table.Count());
        Ck48NodesRelease(heap, managed);
    }
    CHash<int>::Node* again = table.Insert(3, &items[2]);
    printf("<<hash after %s count %d>>\n", again ? "made" : "null", table.Count());
    table.Clear(CHASH_RELEASE_NONE);
    fflush(stdout);
}

TEST(Ck48LeadsRefusedNodes, AnInsertionWithoutMemoryGivesNullAndChangesNothing)
{
    if (kBucketHeapOnlyDefault) GTEST_SKIP() << "sanitizer builds: the cap never refuses a small block";
    const ChildRun run = RunChildProcess(TestSelfPath(), "--gtest_filter=Ck48LeadsRefusedNodesChild.*",
                                         std::string(kCk48NodesChild) + "=1 ");
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("<<filled 1>>"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("<<list node null count 1 last 1>>"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("<<list after count 2 last 3>>"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("<<hash node null count 1>>"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("<<hash after made count 2>>"), std::string::npos) << run.output;
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

}  // namespace Ck48LeadsRefusedNodes
