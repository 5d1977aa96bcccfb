// Instances whose sprite asset changed get their boxes recomputed: every
// instance of the running room showing the sprite, active or deactivated.
#include "Event_TestGame.h"
#include "objects/Function_ObjectAssets.h"

using namespace objtest;

TEST_F(GameTest, SpriteUsersOfBothListsAreMarkedDirty)
{
    ASSERT_TRUE(LoadGame({ObjectDef{"shown"}}));
    CInstance* a = Create(0);
    CInstance* b = Create(0);
    CInstance* c = Create(0);
    a->m_spriteIndex = 3;
    b->m_spriteIndex = 4;
    c->m_spriteIndex = 3;
    // c sits on the deactivated list.
    room->m_active.Remove(c);
    room->m_inactive.Append(c);
    for (CInstance* i : {a, b, c}) i->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    Run_MarkSpriteUsersDirty(3);
    EXPECT_TRUE(a->m_instanceFlags & INSTANCE_BBOX_DIRTY);
    EXPECT_FALSE(b->m_instanceFlags & INSTANCE_BBOX_DIRTY);
    EXPECT_TRUE(c->m_instanceFlags & INSTANCE_BBOX_DIRTY);
    room->m_inactive.Remove(c);
    room->m_active.Append(c);

    // Without a running room nothing is touched.
    a->m_instanceFlags &= ~INSTANCE_BBOX_DIRTY;
    g_RunRoom = nullptr;
    Run_MarkSpriteUsersDirty(3);
    g_RunRoom = room;
    EXPECT_FALSE(a->m_instanceFlags & INSTANCE_BBOX_DIRTY);
}
