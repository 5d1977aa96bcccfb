// Skeleton data told apart by its serial: skin objects of skeleton_skin_create
// shown through skeleton_skin_set on an instance of another skeleton (their
// attachments name slots and bones of the skeleton they were made from) are
// refused, and instance states over data since read again are made again.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "../skeleton/SkeletonFixtures.h"
#include "../skeleton/SkeletonSprites.h"
#include "Builtins.h"
#include "ConsoleCapture.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_Skeleton.h"
#include "sprites/Sprite_SkeletonRun.h"

using namespace objtest;

namespace {

// A page without texture: the draws batch nothing a later test would flush.
TPageEntry g_SkelCheckSkinPage{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, TPAGE_NO_TEXTURE};

std::unique_ptr<CSkeletonSprite> SkelCheckSkin_Load(const char* json) { return SkelFixture_Load(json, &g_SkelCheckSkinPage); }

int32_t SkelCheckSkin_AddSprite(const char* json)
{
    auto* sprite = new CSprite();
    const int32_t index = Sprite_Add(sprite);
    Sprite_SetSkeleton(sprite, SkelCheckSkin_Load(json), 0, 0);
    sprite->m_playbackSpeed = 30;
    return index;
}

// Three bones; skin "heavy" holds a box weighted on the third bone.
const char kHeavyJson[] = R"({"bones": [{"name": "root"}, {"name": "b1", "parent": "root", "x": 5},
    {"name": "b2", "parent": "b1", "x": 5}],
  "slots": [{"name": "s", "bone": "root", "attachment": "box"}],
  "skins": {"default": {}, "heavy": {"s": {"box": {"type": "boundingbox", "vertexCount": 3,
    "vertices": [1, 2, 0, 0, 1, 1, 2, 5, 0, 1, 1, 2, 0, 5, 1]}}}}})";
// One bone; its slot's setup attachment has the same name.
const char kLightJson[] = R"({"bones": [{"name": "root"}],
  "slots": [{"name": "t", "bone": "root", "attachment": "box"}],
  "skins": {"default": {}}})";

struct SkelCheckSkin : GameTest {
    ConsoleCapture capture;
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"skel"}}));
        room->m_speed = 30;
        Sprite_InstallHooks();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        g_ErrorSuppress = true;
        g_ErrorFlag = false;
        Skel_SetYDown(true);
        g_pSkeletonGameFps = [] { return 30.0; };
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        g_pSkeletonGameFps = nullptr;
        Function_Free();
        GameTest::TearDown();
        Sprite_Init();
        Skel_SetYDown(false);
    }
    static RValue Text(const char* s)
    {
        RValue v;
        RValue_InitString(&v, s);
        return v;
    }
    static RValue Real(double d)
    {
        RValue v;
        RValue_InitReal(&v, d);
        return v;
    }
    static RValue Names(std::vector<const char*> names)
    {
        RValue v;
        RefArray* list = RValue_InitArray(&v);
        Array_Resize(list, int32_t(names.size()));
        for (size_t i = 0; i < names.size(); ++i) RValue_InitString(Array_ItemPtr(list, int32_t(i)), names[i]);
        return v;
    }
};

}  // namespace

TEST_F(SkelCheckSkin, ASkinObjectOfAnotherSkeletonIsRefused)
{
    CInstance* heavy = Create(0, 100, 50);
    heavy->SetSpriteIndex(SkelCheckSkin_AddSprite(kHeavyJson));
    CInstance* light = Create(0, 100, 50);
    light->SetSpriteIndex(SkelCheckSkin_AddSprite(kLightJson));
    CSkeletonInstance* ls = SkeletonRun_Get(light);
    ASSERT_NE(ls, nullptr);
    RValue made = CallBuiltin("skeleton_skin_create", {Text("mine"), Names({"heavy"})}, heavy, heavy);
    CSkeletonSkin* skin = SkeletonSkin_FromValue(&made);
    ASSERT_NE(skin, nullptr);

    RValue shown;
    RValue_InitUndefined(&shown);
    RValue_Assign(&shown, &made);
    RValue r = CallBuiltin("skeleton_skin_set", {shown, Real(0)}, light, light);
    RValue_Release(&r);
    EXPECT_EQ(ls->m_customSkin, nullptr);
    EXPECT_EQ(skin->m_useCount, 0);
    EXPECT_EQ(ls->GetSkin(), "default");
    EXPECT_EQ(ls->m_skeleton->slots[0].attachment, nullptr);
    const std::string errors = capture.error.Text();
    EXPECT_NE(errors.find("WARNING: Skin \"mine\" was made for another skeleton\n"), std::string::npos) << errors;
    // Posing the other instance meets nothing of the first skeleton.
    SkeletonRun_Pose(ls, light, nullptr, 1, 100, 50, 1, 1, 0);
    EXPECT_EQ(ls->m_bounds->polygons.size(), 0u);

    // Its own skeleton's instances still show it.
    RValue again;
    RValue_InitUndefined(&again);
    RValue_Assign(&again, &made);
    r = CallBuiltin("skeleton_skin_set", {again, Real(0)}, heavy, heavy);
    RValue_Release(&r);
    CSkeletonInstance* hs = SkeletonRun_Get(heavy);
    EXPECT_EQ(hs->m_customSkin, skin);
    SkeletonRun_Pose(hs, heavy, nullptr, 1, 100, 50, 1, 1, 0);
    ASSERT_EQ(hs->m_bounds->polygons.size(), 1u);
    EXPECT_FLOAT_EQ(hs->m_bounds->polygons[0][0], 110);  // b2 at 10 right of the skeleton
    RValue_Release(&made);
}

// A skin object outlives the data it was made from when its sprite is
// filled again: instances over the new data refuse it.
TEST_F(SkelCheckSkin, ASkinObjectOfDataSinceReplacedIsRefused)
{
    const int32_t sprite = SkelCheckSkin_AddSprite(kHeavyJson);
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(sprite);
    ASSERT_NE(SkeletonRun_Get(i), nullptr);
    RValue made = CallBuiltin("skeleton_skin_create", {Text("mine"), Names({"heavy"})}, i, i);
    ASSERT_NE(SkeletonSkin_FromValue(&made), nullptr);
    // The same texts again on the same sprite: new data.
    Sprite_SetSkeleton(Sprite_Data(sprite), SkelCheckSkin_Load(kHeavyJson), 0, 0);
    CSkeletonInstance* s = SkeletonRun_Get(i);
    ASSERT_NE(s, nullptr);
    RValue shown;
    RValue_InitUndefined(&shown);
    RValue_Assign(&shown, &made);
    RValue r = CallBuiltin("skeleton_skin_set", {shown, Real(0)}, i, i);
    RValue_Release(&r);
    EXPECT_EQ(s->m_customSkin, nullptr);
    EXPECT_EQ(s->GetSkin(), "default");
    RValue_Release(&made);
}

// An instance's state over data its sprite no longer holds is made again,
// also when the sprite's new data sits where the old one was (here: the
// same data read again, told apart by its serial alone).
TEST_F(SkelCheckSkin, AStateOverDataReadAgainAtTheSameAddressIsMadeAgain)
{
    const int32_t sprite = SkelCheckSkin_AddSprite(kHeavyJson);
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(sprite);
    CSkeletonInstance* before = SkeletonRun_Get(i);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(SkeletonRun_Get(i), before);  // kept while the data stays
    CSkeletonSprite* skeleton = Sprite_GetSkeleton(Sprite_Data(sprite));
    const_cast<SkelData*>(skeleton->m_data)->serial += 1000;
    CSkeletonInstance* after = SkeletonRun_Get(i);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->m_dataSerial, skeleton->m_data->serial);
}

// instance_copy of an instance whose state is over data its sprite no
// longer holds: the copy makes its own state when it needs one.
TEST_F(SkelCheckSkin, ACopyOfAStateOverReplacedDataStartsAfresh)
{
    const int32_t sprite = SkelCheckSkin_AddSprite(kHeavyJson);
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(sprite);
    ASSERT_NE(SkeletonRun_Get(i), nullptr);
    Sprite_SetSkeleton(Sprite_Data(sprite), SkelCheckSkin_Load(kLightJson), 0, 0);
    CInstance* copy = Create(0);
    copy->CopyFrom(i, false);
    EXPECT_EQ(copy->m_skeleton, nullptr);
    CSkeletonInstance* s = SkeletonRun_Get(copy);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->m_skeleton->slots.size(), 1u);
    EXPECT_EQ(s->m_skeleton->slots[0].data->name, "t");
}
