// Animation Event and Animation Update handlers that delete the skeletal
// sprite a pose is reading, through the draws, the slot query and the
// collision tests a game calls: the pose ends on the data it started with,
// nothing draws or tests the sprite afterwards, and the instance lets go of
// its state when next asked.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "library/DsList.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

// A page without texture: the draws batch nothing a later test would flush.
TPageEntry g_SkelCheck9DropPage{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, TPAGE_NO_TEXTURE};
int32_t g_SkelCheck9DropVictim = -1;  // the sprite the next handler deletes
int g_SkelCheck9DropCalls = 0;

void SkelCheck9Drop_Delete(CInstance*, CInstance*)
{
    ++g_SkelCheck9DropCalls;
    if (g_SkelCheck9DropVictim >= 0) Sprite_Delete(g_SkelCheck9DropVictim);
    g_SkelCheck9DropVictim = -1;
}

struct SkelCheck9Drop : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame({ObjectDef{"keyed", -1, {{EVENT_OTHER, OTHER_ANIMATION_EVENT, SkelCheck9Drop_Delete}}},
                              ObjectDef{"updated", -1, {{EVENT_OTHER, OTHER_ANIMATION_UPDATE, SkelCheck9Drop_Delete}}}}));
    }
    void TearDown() override
    {
        g_SkelCheck9DropVictim = -1;
        skelgame::SkeletonGameTest::TearDown();
    }
    // The built-in called as from the Draw event of i.
    void Call(const char* name, std::vector<RValue> args, CInstance* i)
    {
        g_DrawCurrentInstance = i;
        RValue r = CallBuiltin(name, std::move(args), i, i);
        RValue_Release(&r);
        g_DrawCurrentInstance = nullptr;
    }
    // The draw arguments after the sprite or instance: "walk" at frame 10 (or
    // 1/3 s), where the fixture's "step" key (0.25 s) fires; the collision
    // draw takes no skin and no alpha.
    static std::vector<RValue> DrawArgs(double first, double frame, bool collision = false)
    {
        std::vector<RValue> a = {testval::Num(first), testval::Str("walk")};
        if (!collision) a.push_back(testval::Str("default"));
        for (double v : {frame, 100.0, 50.0, 1.0, 1.0, 0.0, double(0xFFFFFF)}) a.push_back(testval::Num(v));
        if (!collision) a.push_back(testval::Num(1));
        return a;
    }
};

}  // namespace

TEST_F(SkelCheck9Drop, HandlersDeletingTheSpriteDuringAPose)
{
    const int32_t list = DsList_CreateIndex();
    struct Case {
        const char* name;
        int32_t object;        // 0: key events delete, 1: the update event deletes
        bool showsTheSprite;   // the instance's sprite is the one drawn
        std::function<void(SkelCheck9Drop&, CInstance*, int32_t)> run;
    };
    const Case cases[] = {
        {"drawn as the instance", 0, true, [](SkelCheck9Drop&, CInstance* i, int32_t s) { Sprite_Data(s)->DrawInstance(i); }},
        {"drawn as the instance, update event", 1, true,
         [](SkelCheck9Drop&, CInstance* i, int32_t s) { Sprite_Data(s)->DrawInstance(i); }},
        {"draw_skeleton of its own sprite", 0, true,
         [](SkelCheck9Drop& t, CInstance* i, int32_t s) { t.Call("draw_skeleton", DrawArgs(s, 10), i); }},
        {"draw_skeleton of another sprite", 0, false,
         [](SkelCheck9Drop& t, CInstance* i, int32_t s) { t.Call("draw_skeleton", DrawArgs(s, 10), i); }},
        {"draw_skeleton_time", 0, false,
         [](SkelCheck9Drop& t, CInstance* i, int32_t s) { t.Call("draw_skeleton_time", DrawArgs(s, 1.0 / 3), i); }},
        {"draw_skeleton_instance", 0, true,
         [](SkelCheck9Drop& t, CInstance* i, int32_t) {
             t.Call("draw_skeleton_instance", DrawArgs(i->m_id, 10), i);
         }},
        {"draw_skeleton_collision", 0, false,
         [](SkelCheck9Drop& t, CInstance* i, int32_t s) { t.Call("draw_skeleton_collision", DrawArgs(s, 10, true), i); }},
        {"skeleton_find_slot", 1, true,
         [list](SkelCheck9Drop& t, CInstance* i, int32_t) {
             t.Call("skeleton_find_slot",
                    {testval::Num(115), testval::Num(45), testval::Num(list)}, i);
         }},
        {"collision_point", 0, true,
         [](SkelCheck9Drop&, CInstance* i, int32_t) {
             g_DrawCurrentInstance = i;
             EXPECT_FALSE(i->CollisionPoint(115, 45, true));
             g_DrawCurrentInstance = nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_SkelCheck9DropCalls = 0;
        const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_SkelCheck9DropPage);
        CInstance* i = Create(c.object, 100, 50);
        if (c.showsTheSprite) {
            i->SetSpriteIndex(sprite);
            ASSERT_NE(SkeletonRun_Get(i), nullptr);
            i->m_imageSpeed = 0;
            i->m_imageIndex = 10;
        }
        g_SkelCheck9DropVictim = sprite;
        c.run(*this, i, sprite);
        EXPECT_EQ(g_SkelCheck9DropCalls, 1);
        EXPECT_EQ(Sprite_Data(sprite), nullptr);
        // The state made over the deleted sprite goes when next asked for.
        EXPECT_EQ(SkeletonRun_Get(i), nullptr);
        EXPECT_EQ(i->m_skeleton, nullptr);
    }
    DsList_DestroyIndex(list);
}
