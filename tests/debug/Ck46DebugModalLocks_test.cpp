// The debugger's data-structure requests while a modal dialog holds the game:
// the asynchronous step runs its events and the debug views' button calls
// with the data-structure lock held, and a dialog one of them opens is served
// by the keep-alive thread. A request that waited there for the lock held the
// whole link until the dialog closed, and the dialog's close then waited for
// that thread for ever.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "LinkClient.h"
#include "LinkGame.h"
#include "debug/Debug_Link.h"
#include "library/DsList.h"
#include "library/DsPool.h"

namespace Ck46DebugModalLocks {

using namespace link_test;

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
};

// A page of the list (command 13) and a store into it (command 17), each asked
// for while the dialog's caller holds the lock: answered while the dialog is
// open, the store in place.
TEST_F(Ck46DebugModalLocks, DataStructureRequestsAreAnsweredDuringADialogOpenedUnderTheLock)
{
    struct Case {
        const char* what;
        uint32_t command;
        std::vector<uint8_t> payload;
    };
    std::vector<uint8_t> page;
    Put32(page, 1);
    Put32(page, 0);  // ds_list
    Put32(page, static_cast<uint32_t>(list));
    Put32(page, 0xFFFFFFFFu);  // all of it
    std::vector<uint8_t> store;
    Put32(store, 0);  // ds_list
    Put32(store, static_cast<uint32_t>(list));
    Put32(store, 1);  // position
    Put32(store, 0);
    Put32(store, 0);  // a number
    PutF64(store, 99);
    const Case cases[] = {{"page", 13, page}, {"store", 17, store}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        client->pump = false;
        std::vector<uint8_t> reply;
        {
            DsLock held;  // as the asynchronous step holds it
            Debug_BeginModal();
            reply = client->Ask(c.command, c.payload);
        }
        Debug_EndModal();
        client->pump = true;
        ASSERT_FALSE(reply.empty()) << "no answer while the dialog was open";
        Cursor cur{reply};
        EXPECT_EQ(cur.U32(), c.command);
        if (c.command == 13) {
            EXPECT_EQ(cur.U32(), 1u);           // one page
            EXPECT_EQ(cur.U32(), 0u);           // ds_list
            EXPECT_EQ(cur.U32(), static_cast<uint32_t>(list));
            EXPECT_EQ(cur.U32(), 0u);           // start
            EXPECT_EQ(cur.U32(), 3u);           // size
            EXPECT_EQ(cur.U32(), 3u);           // count
        } else {
            EXPECT_EQ(cur.U32(), 1u) << "stored";
        }
    }
    RValue v;
    RValue_InitUndefined(&v);
    {
        DsLock held;
        CDS_List* l = g_DsListPool.Get(list);
        ASSERT_NE(l, nullptr);
        ASSERT_EQ(l->m_count, 3);
        RValue_CopyConstruct(&v, &l->m_items[1]);
    }
    ASSERT_EQ(KindOf(&v), static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_EQ(v.val, 99.0);
}

}  // namespace Ck46DebugModalLocks
