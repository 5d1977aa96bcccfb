// The sprite queries that fill a ds_list (skeleton_animation_list and the
// skin, bone, slot and slot-data lists) given a list index whose conversion
// (a struct's valueOf) deletes the skeletal sprite being listed: the list
// takes nothing of a sprite that is gone, whichever order a compiler
// evaluates the reads in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "NativeMember.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "core/Code_Variable.h"
#include "core/Conversions.h"
#include "library/DsList.h"
#include "sprites/Sprite_Main.h"

using namespace objtest;

namespace {

TPageEntry g_Check17SkelListPage{};
int32_t g_Check17SkelListSprite = -1, g_Check17SkelListList = -1;

// Deletes the sprite, then gives the list's index.
void F_Check17SkelListValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Sprite_Delete(g_Check17SkelListSprite);
    RValue_SetReal(&r, g_Check17SkelListList);
}

struct Check17SkelLists : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        m_namesWere = Code_Variable_NameMapExists();
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame({ObjectDef{"skel"}}));
    }
    void TearDown() override
    {
        g_ErrorAbortRequested = false;
        skelgame::SkeletonGameTest::TearDown();
        if (!m_namesWere && Code_Variable_NameMapExists()) Code_Variable_Free();
    }
    bool m_namesWere = false;
};

}  // namespace

TEST_F(Check17SkelLists, AListIndexWhoseConversionDeletesTheSpriteTakesNothing)
{
    const struct {
        const char* name;
        double result;
    } cases[] = {
        {"skeleton_animation_list", -1}, {"skeleton_skin_list", -1}, {"skeleton_bone_list", -1},
        {"skeleton_slot_list", -1},      {"skeleton_slot_data", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool deleting : {false, true}) {
            g_Check17SkelListSprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Check17SkelListPage);
            g_Check17SkelListList = DsList_CreateIndex();
            RValue list;
            if (deleting) {
                RValue_InitUndefined(&list);
                TestStruct_PutNative(RValue_SetNewStruct(&list), "valueOf", F_Check17SkelListValueOf);
            } else {
                list = testval::Num(g_Check17SkelListList);
            }
            RValue r = CallBuiltin(c.name, {testval::Num(g_Check17SkelListSprite), list});
            const double result = RValue_AsReal(&r);
            RValue_Release(&r);
            int32_t size = -1;
            {
                DsLock lock;
                if (CDS_List* l = DsList_GetOrError(g_Check17SkelListList)) size = l->Size();
            }
            if (deleting) {
                EXPECT_EQ(size, 0);
                EXPECT_EQ(result, c.result);
            } else {
                EXPECT_GT(size, 0);
            }
            DsList_DestroyIndex(g_Check17SkelListList);
            Sprite_Delete(g_Check17SkelListSprite);
        }
    }
}
