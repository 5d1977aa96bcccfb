// Loads of a rollback state into a room whose instances were made and
// destroyed after the saved frame: what waits to be destroyed afterwards,
// and the room's count of it.
#include <gtest/gtest.h>

#include "RollCheck.h"
#include "objects/Command_Instance.h"
#include "objects/Function_Instance.h"
#include "objects/Instance.h"

using namespace rollcheck;

namespace {

struct RbkCheck7Load : GameTest {
    Bytes SavedState(std::vector<int32_t>* list)
    {
        uint8_t* state = nullptr;
        int32_t* ids = nullptr;
        int32_t length = 0, listSize = 0;
        EXPECT_TRUE(Rollback_Listener()->SaveGameState(&state, &length, &ids, &listSize));
        const Bytes bytes(state, state + length);
        list->assign(ids, ids + listSize / 4);
        Rollback_Listener()->FreeBuffer(state);
        Rollback_Listener()->FreeBuffer(ids);
        return bytes;
    }
    bool LoadState(const Bytes& state, const std::vector<int32_t>& list)
    {
        return Rollback_Listener()->LoadGameState(state.data(), static_cast<int32_t>(state.size()), list.data(),
                                                  static_cast<int32_t>(list.size() * 4));
    }
    int32_t PendingInRoom()
    {
        int32_t n = 0;
        for (CInstance* i = room->m_active.first; i; i = i->m_roomNext)
            if ((i->m_instanceFlags & INSTANCE_DESTROY_PENDING) && !(i->m_instanceFlags & INSTANCE_DESTROYED)) ++n;
        return n;
    }
    static void DestroyLater(CInstance* i) { Instance_DestroyTarget(i, i, TARGET_SELF, true, false); }
};

// The state of frame 5 is saved before frame 5 runs, and what frame 5
// destroys carries the stamp 5. Destroyed at frame 4 stays pending; destroyed
// at 5 comes back; made at 5 and destroyed then, or made at 5 and kept, goes
// (its Clean Up event runs, not its Destroy event): frame 5 run again makes
// it anew, and a copy left pending would be destroyed a second time once the
// frame is confirmed. The room's count of pending destroys is then the one
// instance still pending.
TEST_F(RbkCheck7Load, ALoadLeavesPendingOnlyWhatWasDestroyedBeforeItsFrame)
{
    ConsoleCapture quiet;
    g_Rollback.rollbackActive = true;
    g_Rollback.confirmedFrame = -1;
    CInstance* early = Command_Create(1, 0, 0, 0, nullptr, nullptr);
    CInstance* back = Command_Create(1, 0, 0, 0, nullptr, nullptr);
    g_Rollback.currentFrame = 4;
    DestroyLater(early);
    g_Rollback.currentFrame = 5;
    std::vector<int32_t> list;
    const Bytes state = SavedState(&list);

    DestroyLater(back);
    CInstance* madeAndGone = Command_Create(1, 0, 0, 0, nullptr, nullptr);
    DestroyLater(madeAndGone);
    CInstance* made = Command_Create(1, 0, 0, 0, nullptr, nullptr);
    g_Rollback.currentFrame = 6;
    CInstance* madeLater = Command_Create(1, 0, 0, 0, nullptr, nullptr);
    DestroyLater(madeLater);
    ASSERT_EQ(room->m_pendingDestroyCount, 4);

    ASSERT_TRUE(LoadState(state, list));
    EXPECT_EQ(g_Rollback.currentFrame, 5);
    EXPECT_TRUE(early->m_instanceFlags & INSTANCE_DESTROY_PENDING);
    EXPECT_FALSE(back->m_instanceFlags & (INSTANCE_DESTROY_PENDING | INSTANCE_DESTROYED));
    for (CInstance* gone : {madeAndGone, made, madeLater}) {
        EXPECT_TRUE(gone->m_instanceFlags & INSTANCE_DESTROYED) << gone->m_id;
        EXPECT_FALSE(gone->m_instanceFlags & INSTANCE_DESTROY_PENDING) << gone->m_id;
    }
    EXPECT_EQ(room->m_pendingDestroyCount, PendingInRoom());
    EXPECT_EQ(room->m_pendingDestroyCount, 1);

    g_Rollback.confirmedFrame = 4;
    room->RemoveDestroyedInstances(false);
    EXPECT_EQ(room->m_pendingDestroyCount, 0);
    EXPECT_EQ(PendingInRoom(), 0);
}

}  // namespace

namespace {

// The instances of a room list, at most limit of them (a list that runs in a
// circle stops there).
size_t RbkCheck7ListLength(const RoomInstanceList& list, size_t limit)
{
    size_t n = 0;
    for (CInstance* i = list.first; i && n < limit; i = i->m_roomNext) ++n;
    return n;
}

// A saved-instance list from outside may name one id twice: its records both
// go to that instance, and when the load changes whether it is deactivated,
// putting it back in its list meets it twice in a row. Each room list still
// ends, holding every instance once.
TEST_F(RbkCheck7Load, ADamagedListNamingAnInstanceTwiceLeavesTheRoomListsWhole)
{
    ConsoleCapture quiet;
    CInstance* a = Command_Create(1, 0, 0, 0, nullptr, nullptr);
    CInstance* b = Command_Create(1, 0, 0, 0, nullptr, nullptr);
    std::vector<int32_t> list;
    const Bytes block = Block(&list);
    ASSERT_EQ(list, (std::vector<int32_t>{2, a->m_id, b->m_id}));
    for (const bool deactivated : {true, false}) {
        if (deactivated) {
            a->Deactivate();
            room->ApplyActivation();
            ASSERT_TRUE(a->m_instanceFlags & INSTANCE_ON_INACTIVE_LIST);
        }
        Load(block, {2, a->m_id, a->m_id});
        EXPECT_EQ(RbkCheck7ListLength(room->m_active, 8) + RbkCheck7ListLength(room->m_inactive, 8), 2u)
            << deactivated;
        EXPECT_FALSE(a->m_instanceFlags & INSTANCE_DEACTIVATED) << deactivated;
        // A list that runs in a circle is put right, so that the room can
        // still be ended.
        if (RbkCheck7ListLength(room->m_active, 8) + RbkCheck7ListLength(room->m_inactive, 8) != 2) {
            room->m_inactive = {};
            room->m_active = {};
            a->m_instanceFlags &= ~(INSTANCE_DEACTIVATED | INSTANCE_ON_INACTIVE_LIST);
            a->m_roomNext = a->m_roomPrev = b->m_roomNext = b->m_roomPrev = nullptr;
            room->m_active.Append(a);
            room->m_active.Append(b);
        }
    }
}

}  // namespace
