// draw_sprite of a skeletal sprite from an instance's Draw event: the sprite
// the instance shows is drawn in the instance's own pose (its animation state
// is posed at the frame and the instance gets its Animation Update event), as
// draw_sprite_ext draws it; an instance drawing a sprite other than its own
// draws that sprite's default pose.
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "../skeleton/SkeletonFixtures.h"
#include "../skeleton/SkeletonGame.h"
#include "../skeleton/SkeletonSprites.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "sprites/Sprite_Draw.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

// A page without texture: the draws batch nothing a later test would flush.
TPageEntry g_Check32SprSkelPage{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, TPAGE_NO_TEXTURE};

// The Animation Update handler counts the poses of the instances' states.
int g_Check32SprSkelEvents = 0;

void Check32SprSkel_OnEvent(CInstance*, CInstance*) { ++g_Check32SprSkelEvents; }

struct Check32SprSkelDraw : skelgame::SkeletonGameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(
            LoadSkeletonGame({ObjectDef{"skel", -1, {{EVENT_OTHER, OTHER_ANIMATION_UPDATE, Check32SprSkel_OnEvent}}}}));
        g_ErrorFlag = false;
        g_Check32SprSkelEvents = 0;
    }
    // An instance at (100, 50) showing the sprite, with its state made.
    CInstance* Make(int32_t sprite)
    {
        CInstance* i = Create(0, 100, 50);
        i->SetSpriteIndex(sprite);
        EXPECT_NE(SkeletonRun_Get(i), nullptr);
        i->m_imageSpeed = 0;
        i->m_imageIndex = 0;
        return i;
    }
    // The instance poses a draw built-in makes, called by `self` from its Draw
    // event (the layer drawing makes it the drawing instance meanwhile).
    int EventsOf(const char* name, std::vector<RValue> args, CInstance* self)
    {
        g_Check32SprSkelEvents = 0;
        g_DrawCurrentInstance = self;
        RValue r = CallBuiltin(name, std::move(args), self, self);
        RValue_Release(&r);
        g_DrawCurrentInstance = nullptr;
        return g_Check32SprSkelEvents;
    }
};

}  // namespace

TEST_F(Check32SprSkelDraw, DrawSpriteOfTheOwnSpritePosesTheInstance)
{
    const int32_t sprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Check32SprSkelPage);
    const int32_t otherSprite = SkelFixture_AddSprite(kSkelFixtureJson, &g_Check32SprSkelPage);
    const struct {
        const char* name;
        std::vector<double> args;  // after the sprite
    } draws[] = {
        {"draw_sprite", {10, 100, 50}},
        {"draw_sprite_ext", {10, 100, 50, 1, 1, 0, 0xFFFFFF, 1}},
    };
    for (const auto& d : draws) {
        SCOPED_TRACE(d.name);
        auto args = [&d](int32_t s) {
            std::vector<RValue> v{testval::Num(s)};
            for (double x : d.args) v.push_back(testval::Num(x));
            return v;
        };
        // Its own sprite: its state is posed.
        EXPECT_EQ(EventsOf(d.name, args(sprite), Make(sprite)), 1);
        // The sprite drawn by an instance showing another one: the default
        // pose, no state of an instance.
        EXPECT_EQ(EventsOf(d.name, args(sprite), Make(otherSprite)), 0);
    }
    EXPECT_FALSE(g_ErrorFlag);
}
