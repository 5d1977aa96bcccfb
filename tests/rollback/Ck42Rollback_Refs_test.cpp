// The reference check a game's start makes over its persistent managed
// instances: one check over all of them, so that what they share is looked
// at, and warned about, once.
#include <gtest/gtest.h>

#include <string>

#include "RollCheck.h"
#include "TestValues.h"
#include "objects/Instance.h"
#include "rooms/Layer.h"

namespace Ck42Rollback {

using namespace rollcheck;
using testval::Num;

struct Ck42RollbackRefs : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        Layer_CreateInRoom(room, 0, "Instances");
    }
    // Runs frames of the game until it has started and made its players.
    static void Start()
    {
        ASSERT_EQ(Call("rollback_create_game", {Num(1)}), "");
        for (int32_t f = 0; f < 4 && (!g_Rollback.running || g_Rollback.playersNeedCreating); ++f)
            ASSERT_EQ(ReportFrom([] { Rollback_FrameHook(); }), "");
        ASSERT_TRUE(g_Rollback.running);
        ASSERT_FALSE(g_Rollback.playersNeedCreating);
    }
};

// Two persistent ships share a struct naming an instance no state holds (an
// unmanaged one): the struct is walked once and the warning comes once, as
// for a struct one ship holds twice. Before, each ship was checked on its
// own and the warning came once per ship.
TEST_F(Ck42RollbackRefs, AStructSharedByPersistentInstancesIsWarnedAboutOnce)
{
    CInstance* a = Create(0);
    CInstance* b = Create(0);
    CInstance* loose = Create(2);
    a->m_instanceFlags |= INSTANCE_PERSISTENT;
    b->m_instanceFlags |= INSTANCE_PERSISTENT;
    ZBObjectBase* shared = NewStruct(a, "shared");
    RValue target;
    RValue_InitRef(&target, REFTYPE_INSTANCE, loose->m_id);
    Put(shared, "target", target);
    RValue held;
    RValue_InitUndefined(&held);
    RValue_CopyConstruct(&held, Member(a, "shared"));
    SetValue(b, "shared", held);
    SetValue(a, "again", held);
    RValue_Release(&held);
    // A reference each ship holds itself is warned about for each.
    RValue own;
    RValue_InitRef(&own, REFTYPE_INSTANCE, loose->m_id);
    Put(a, "own", own);
    Put(b, "own", own);

    ConsoleCapture out;
    Start();
    const std::string text = out.error.Text();
    EXPECT_EQ(Count(text, "Warning! Object referenced in variable 'target'"), 1u) << text;
    EXPECT_EQ(Count(text, "Warning! Object referenced in variable 'own'"), 2u) << text;
    EXPECT_EQ(Count(text, "Warning! Object referenced"), 3u) << text;
}

}  // namespace Ck42Rollback
