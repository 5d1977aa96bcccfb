// The game rate of animation frames and event frames: the game speed when
// the game runs on the game-speed setting, else the room's speed.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonSprites.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Conversions.h"
#include "core/Error.h"
#include "data/Header.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

TPageEntry g_SkelCheckRatesPage{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, TPAGE_NO_TEXTURE};

int32_t SkelCheckRates_AddSprite() { return SkelFixture_AddSprite(kSkelFixtureJson, &g_SkelCheckRatesPage); }

struct SkelCheckRates : GameTest {
    bool version2 = false;
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"skel"}}));
        version2 = g_GameHeader.version2;
        room->m_speed = 30;
        Sprite_InstallHooks();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_ErrorSuppress = true;
        g_pSkeletonGameFps = [] { return 60.0; };  // the game speed differs from the room's
    }
    void TearDown() override
    {
        g_GameHeader.version2 = version2;
        g_ErrorSuppress = false;
        g_pSkeletonGameFps = nullptr;
        Function_Free();
        GameTest::TearDown();
        Sprite_Init();
        Skel_SetYDown(false);
        // The sprites' page hooks stay out of the atlases the kit's own tests read.
        SkelAtlas_SetHooks(nullptr, nullptr);
    }
    static RValue Text(const char* s)
    {
        RValue v;
        RValue_InitString(&v, s);
        return v;
    }
};

}  // namespace

TEST_F(SkelCheckRates, FramesCountAtTheRoomSpeedUnlessOnTheGameSpeedSetting)
{
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(SkelCheckRates_AddSprite());
    ASSERT_NE(SkeletonRun_Get(i), nullptr);
    struct Case {
        bool gameSpeedSetting;
        double jumpFrames;           // "jump" lasts 0.5 s
        std::vector<double> events;  // "step" keys at 0.25 and 0.75 s of "walk"
    } cases[] = {{false, 15, {7.5, 22.5}}, {true, 30, {15, 45}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gameSpeedSetting);
        g_GameHeader.version2 = c.gameSpeedSetting;
        RValue r = CallBuiltin("skeleton_animation_get_frames", {Text("jump")}, i, i);
        EXPECT_EQ(RValue_ToReal(&r), c.jumpFrames);
        RValue_Release(&r);
        r = CallBuiltin("skeleton_animation_get_event_frames", {Text("walk"), Text("step")}, i, i);
        std::vector<double> frames;
        for (int32_t k = 0; KindOf(&r) == VALUE_ARRAY && k < Array_Length(r.pRefArray); ++k)
            frames.push_back(RValue_ToReal(Array_ItemPtr(r.pRefArray, k)));
        RValue_Release(&r);
        EXPECT_EQ(frames, c.events);
    }
}
