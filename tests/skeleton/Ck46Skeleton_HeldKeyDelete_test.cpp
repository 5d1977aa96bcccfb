// A skeletal instance whose Animation Event, run for a key that a collision
// pose crossed and held until the instance's draw, deletes the sprite the
// instance shows (also after switching to another): the draw's pose goes on
// without the deleted sprite and draws nothing of it, where it read the
// sprite's speed from the freed record.
#include <gtest/gtest.h>

#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "TestValues.h"
#include "objects/Geometry.h"
#include "objects/Instance.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace Ck46Skeleton {

TPageEntry g_Ck46HeldKeyPage{};

struct Ck46HeldKeyRun {
    int32_t heard = 0;
    int32_t switchTo = -1;  // the sprite the event shows before the delete (-1: none)
};
Ck46HeldKeyRun* g_Ck46HeldKey = nullptr;

// The Animation Event: the instance's own sprite is deleted through the built-in table.
void Ck46HeldKey_OnKey(CInstance* self, CInstance*)
{
    if (!g_Ck46HeldKey || g_Ck46HeldKey->heard++ > 0) return;
    const int32_t shown = self->m_spriteIndex;
    if (g_Ck46HeldKey->switchTo >= 0) self->SetSpriteIndex(g_Ck46HeldKey->switchTo);
    RValue r = CallBuiltin("sprite_delete", {testval::Num(shown)}, self, self);
    RValue_Release(&r);
}

struct Ck46SkeletonHeldKeyDelete : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadSkeletonGame(
            {objtest::ObjectDef{"skel", -1, {{EVENT_OTHER, OTHER_ANIMATION_EVENT, Ck46HeldKey_OnKey}}}}));
        EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
    void TearDown() override
    {
        g_Ck46HeldKey = nullptr;
        skelgame::SkeletonGameTest::TearDown();
    }
};

// "walk" keys "step" at 0.25 s: frame 9 of the sprite's 30 a second is past it.
TEST_F(Ck46SkeletonHeldKeyDelete, TheDrawAfterTheHeldKeyDeletedTheSpriteGoesOnWithoutIt)
{
    const struct {
        const char* name;
        bool switchFirst;
    } cases[] = {{"deleted while shown", false}, {"deleted after a switch", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Ck46HeldKeyRun run;
        g_Ck46HeldKey = &run;
        const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Ck46HeldKeyPage);
        if (c.switchFirst) run.switchTo = SkelFixture_AddSprite(kSkelFixtureJson, &g_Ck46HeldKeyPage);
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(sprite);
        auto draw = [i](int32_t shown) {
            g_DrawCurrentInstance = i;
            Sprite_Data(shown)->DrawInstance(i);
            g_DrawCurrentInstance = nullptr;
        };
        draw(sprite);  // posed at frame 0
        ASSERT_EQ(run.heard, 0);
        // The collision pass reads the moved instance's box: its pose crosses the key and holds it.
        i->m_imageIndex = 9;
        i->SetPosition(i->m_x + 1, i->m_y);
        Compute_BoundingBox(i, false);
        ASSERT_EQ(run.heard, 0);
        // The draw's pose delivers the key first; the event deletes the sprite being drawn.
        draw(sprite);
        EXPECT_EQ(run.heard, 1);
        EXPECT_FALSE(Sprite_Exists(sprite));
        EXPECT_EQ(i->m_spriteIndex, c.switchFirst ? run.switchTo : sprite);
        // The instance draws on, with what it shows now.
        if (c.switchFirst) draw(run.switchTo);
        Command_Destroy(i);
        g_Ck46HeldKey = nullptr;
    }
}

}  // namespace Ck46Skeleton
