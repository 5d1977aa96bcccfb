// Sprites changed at run time: a sprite_add_ext load that lands on a sprite
// which became skeletal meanwhile, and the circle picture, each let go of the
// skeleton; a refused sprite_merge leaves its destination as it was.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../skeleton/SkeletonFixtures.h"
#include "../skeleton/SkeletonSprites.h"
#include "SpriteFileTest.h"
#include "SpriteAsyncLoads.h"
#include "library/Async_Queue.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Steps.h"
#include "platform/JobManager.h"
#include "render/PNG_Write.h"
#include "render/Texture_LoadManager.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_EntryPoints.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"
#include "sys/skeleton/Skeleton.h"

namespace {

using Check29SprV = ds_test::V;
using ds_test::Call;

std::vector<double> g_check29SprStatuses;

void Check29Spr_RecordEvent(CRoom*, int32_t, int32_t sub)
{
    if (sub != ASYNC_IMAGE_LOADED) return;
    Check29SprV key("status");
    double status = -100;
    if (CDS_Map* m = DsMap_Get(g_AsyncLoadMap))
        if (DsMapEntry* e = m->Find(&key.v)) status = RValue_AsReal(&e->value);
    g_check29SprStatuses.push_back(status);
}

// The skeleton a skeletal sprite holds: its data and that data's serial.
struct Check29SprHeld {
    const SkelData* data = nullptr;
    uint64_t serial = 0;
};

Check29SprHeld Check29Spr_Held(int32_t sprite)
{
    const CSkeletonSprite* skeleton = Sprite_GetSkeleton(Sprite_Data(sprite));
    if (skeleton == nullptr || skeleton->m_data == nullptr) return {};
    return {skeleton->m_data, skeleton->m_data->serial};
}

class Check29SprRefill : public SpriteFileTest {
protected:
    SpriteAsyncLoads async;

    Check29SprRefill() : SpriteFileTest("/tmp/ostrel_check29spr_XXXXXX", {spritetest::Sprite("spr_page", 4, 4, 1)}) {}

    void SetUp() override
    {
        g_ErrorSuppress = false;
        SpriteFileTest::SetUp();
        if (HasFatalFailure()) return;
        async.Begin(Check29Spr_RecordEvent);
        g_check29SprStatuses.clear();
        if (Function_FindBuiltin("sprite_add_ext") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        WriteStrip();
    }
    void TearDown() override
    {
        async.End();
        SpriteFileTest::TearDown();
    }
    static Check29SprV Ref(int32_t sprite) { return Check29SprV::Ref(REFTYPE_SPRITE, sprite); }
    // Makes the sprite skeletal, as sprite_replace of a skeleton file does,
    // its atlas page on the data file's page.
    void MakeSkeletal(int32_t sprite)
    {
        TPageEntry* page = Sprite_Data(Sprite_Find("spr_page"))->GetPageEntry(0);
        Sprite_SetSkeleton(Sprite_Data(sprite), SkelFixture_Load(kSkelFixtureJson, page), 0, 0);
    }
    // Steps the load manager and the asynchronous queue until an image event (or 10 s).
    bool WaitForEvent()
    {
        for (int i = 0; i < 2000; ++i) {
            g_TextureLoadManager.Update();
            Http_ProcessResponses();
            if (!g_check29SprStatuses.empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
};

// A sprite_add_ext load still on its way when its sprite is made skeletal
// fills the sprite with the image when it lands: the skeleton goes with it,
// as it does when sprite_replace loads an image, and instances still posing
// it find the data gone.
TEST_F(Check29SprRefill, AnAsynchronousImageLetsGoOfTheSkeletonItReplaces)
{
    const int32_t sprite = Call("sprite_add_ext", {Check29SprV("strip.png"), 2, 0, 0, false}).Index();
    ASSERT_TRUE(Sprite_Exists(sprite));
    MakeSkeletal(sprite);
    const Check29SprHeld held = Check29Spr_Held(sprite);
    ASSERT_NE(held.data, nullptr);
    ASSERT_TRUE(SkeletonSprite_HoldsData(held.data, held.serial));

    ASSERT_TRUE(WaitForEvent());
    EXPECT_EQ(g_check29SprStatuses[0], 0);
    const CSprite* s = Sprite_Data(sprite);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_kind, SPRITE_KIND_BITMAP);
    EXPECT_EQ(s->m_frameCount, 2);
    EXPECT_FALSE(SkeletonSprite_HoldsData(held.data, held.serial));
}

// The circle picture a failed download or a peer's avatar puts into a
// sprite makes it a bitmap sprite; a skeleton it was goes.
TEST_F(Check29SprRefill, TheCirclePictureLetsGoOfTheSkeletonItReplaces)
{
    const int32_t sprite = Sprite_AddEmpty();
    MakeSkeletal(sprite);
    const Check29SprHeld held = Check29Spr_Held(sprite);
    ASSERT_NE(held.data, nullptr);
    ASSERT_EQ(Sprite_CreateCircle(sprite), sprite);
    EXPECT_EQ(Sprite_Data(sprite)->m_kind, SPRITE_KIND_BITMAP);
    EXPECT_EQ(Sprite_Data(sprite)->m_frameCount, 1);
    EXPECT_FALSE(SkeletonSprite_HoldsData(held.data, held.serial));
}

}  // namespace

namespace {

class Check29SprMerge : public SpriteFileTest {
protected:
    // A sprite of the data file without frames (an empty asset) beside one with two.
    Check29SprMerge()
        : SpriteFileTest("/tmp/ostrel_check29spr_merge_XXXXXX",
                         {spritetest::Sprite("spr_empty", 12, 6, 0), spritetest::Sprite("spr_two", 4, 4, 2)})
    {
    }
    void SetUp() override
    {
        g_ErrorSuppress = false;
        SpriteFileTest::SetUp();
        if (HasFatalFailure()) return;
        if (Function_FindBuiltin("sprite_merge") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        WriteStrip();
    }
    static Check29SprV Ref(int32_t sprite) { return Check29SprV::Ref(REFTYPE_SPRITE, sprite); }
};

// sprite_merge onto a sprite of the data file is refused and changes
// nothing, also when that sprite has no frames: its size stays its own, not
// the source's.
TEST_F(Check29SprMerge, ARefusedMergeLeavesAFramelessSpriteOfTheDataFileAsItWas)
{
    const int32_t empty = Sprite_Find("spr_empty");
    ASSERT_GE(empty, 0);
    ASSERT_EQ(Sprite_Data(empty)->m_frameCount, 0);
    const Check29SprV added = Call("sprite_add", {Check29SprV("strip.png"), 1, 0, 0, 0, 0});
    ASSERT_EQ(Call("sprite_get_width", {added}).Num(), 8);

    for (const Check29SprV& source : {added, Ref(Sprite_Find("spr_two"))}) {
        EXPECT_EQ(ReportOf([&] {
                      Call("sprite_merge", {Ref(empty), source});
                  }),
                  "sprite_merge() requires the destination sprite to have been either duplicated or loaded "
                  "dynamically");
        EXPECT_EQ(Call("sprite_get_number", {Ref(empty)}).Num(), 0);
        EXPECT_EQ(Call("sprite_get_width", {Ref(empty)}).Num(), 12);
        EXPECT_EQ(Call("sprite_get_height", {Ref(empty)}).Num(), 6);
    }
}

}  // namespace
