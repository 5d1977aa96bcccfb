// The debugger's data-structure requests while a modal dialog holds the game.
// The asynchronous step runs its events and the debug views' button calls
// with the data-structure lock held, and a dialog one of them opens is served
// by the keep-alive thread: a request that waited there for the lock held the
// whole link until the dialog closed, and the dialog's close then waited for
// that thread for ever. A dialog opened without the lock held still has its
// requests answered from the structures.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "LinkClient.h"
#include "LinkGame.h"
#include "debug/Debug_Link.h"
#include "library/DsList.h"
#include "library/DsPool.h"

namespace Ck46DebugModalLocks {

using namespace link_test;

constexpr uint32_t kMissing = 0xFFFFFFFFu;

struct Ck46DebugModalLocks : LinkGameTest {
    int32_t list = -1;
    void SetUp() override
    {
        LinkGameTest::SetUp();
        if (HasFatalFailure()) return;
        list = DsList_CreateIndex();
        for (int64_t i = 0; i < 3; ++i) DsList_AddInt64(list, 10 + i);
    }
    void TearDown() override
    {
        if (list >= 0) DsList_DestroyIndex(list);
        LinkGameTest::TearDown();
    }
    std::vector<uint8_t> PagePayload() const
    {
        std::vector<uint8_t> p;
        Put32(p, 1);
        Put32(p, 0);  // ds_list
        Put32(p, static_cast<uint32_t>(list));
        Put32(p, kMissing);  // all of it
        return p;
    }
    std::vector<uint8_t> StorePayload(double value) const
    {
        std::vector<uint8_t> p;
        Put32(p, 0);  // ds_list
        Put32(p, static_cast<uint32_t>(list));
        Put32(p, 1);  // position
        Put32(p, 0);
        Put32(p, 0);  // a number
        PutF64(p, value);
        return p;
    }
    double Element(int32_t at) const
    {
        DsLock held;
        const CDS_List* l = g_DsListPool.Get(list);
        return l != nullptr && at < l->m_count ? RValue_AsReal(&l->m_items[at]) : -1;
    }
};

// A page of the list (command 13), then a store into it (command 17), asked
// for during a dialog whose caller holds the lock and during one whose caller
// does not: both answered while the dialog is open, from the structures only
// when the lock could be had.
TEST_F(Ck46DebugModalLocks, DataStructureRequestsDuringADialogAreAnsweredWhileItIsOpen)
{
    for (const bool callerHolds : {true, false}) {
        SCOPED_TRACE(callerHolds ? "the dialog's caller holds the lock" : "the lock is free");
        client->pump = false;
        std::vector<uint8_t> page, store;
        std::chrono::steady_clock::duration waited{};
        {
            std::optional<DsLock> held;
            if (callerHolds) held.emplace();
            Debug_BeginModal();
            const auto asked = std::chrono::steady_clock::now();
            page = client->Ask(13, PagePayload());
            store = client->Ask(17, StorePayload(callerHolds ? 55 : 99));
            waited = std::chrono::steady_clock::now() - asked;
        }
        Debug_EndModal();
        client->pump = true;
        ASSERT_FALSE(page.empty()) << "no page while the dialog was open";
        ASSERT_FALSE(store.empty()) << "no store reply while the dialog was open";
        EXPECT_LT(waited, std::chrono::seconds(2));
        Cursor p{page};
        EXPECT_EQ(p.U32(), 13u);
        EXPECT_EQ(p.U32(), 1u);  // one page
        EXPECT_EQ(p.U32(), 0u);  // ds_list
        EXPECT_EQ(p.U32(), static_cast<uint32_t>(list));
        EXPECT_EQ(p.U32(), 0u);  // start
        Cursor s{store};
        EXPECT_EQ(s.U32(), 17u);
        if (callerHolds) {
            EXPECT_EQ(p.U32(), kMissing) << "unavailable, not read beside the caller";
            EXPECT_EQ(s.U32(), 0u) << "not stored";
            EXPECT_EQ(Element(1), 11.0);
        } else {
            EXPECT_EQ(p.U32(), 3u);  // size
            EXPECT_EQ(p.U32(), 3u);  // count
            EXPECT_EQ(s.U32(), 1u) << "stored";
            EXPECT_EQ(Element(1), 99.0);
        }
    }
    // After the dialog the main thread serves the requests, holding the lock or not.
    DsLock held;
    const std::vector<uint8_t> page = client->Ask(13, PagePayload());
    Cursor p{page};
    p.Take(4 * 5);
    EXPECT_EQ(p.U32(), 3u);
}

}  // namespace Ck46DebugModalLocks
