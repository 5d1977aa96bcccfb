// An instance whose sprite is deleted by sprite_delete while it stands still:
// the box the step and the collision built-ins refresh afterwards.
#include <gtest/gtest.h>

#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "core/Code_Function.h"
#include "objects/Instance.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

using namespace objtest;

namespace {

struct SprCheck15DeletedSprite : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"thing"}}));
        Sprite_InstallHooks();
        if (Function_FindBuiltin("sprite_delete") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
    void TearDown() override
    {
        Sprite_Init();
        GameTest::TearDown();
    }
};

// The box was kept from the deleted sprite (16 x 16 beside the position)
// until the instance moved: the refresh found nothing to redo. It is now the
// position, as for an instance that never had a sprite.
TEST_F(SprCheck15DeletedSprite, BoxOfAStillInstanceBecomesItsPosition)
{
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(16, 16, 0xFF0000FFu);
    auto* s = new CSprite();
    s->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t sprite = Sprite_Add(s);
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(sprite);
    i->EnsureBoundingBox(true);
    ASSERT_EQ(i->m_bboxRight, 116.0f);
    ASSERT_EQ(i->m_bboxBottom, 66.0f);

    EXPECT_EQ(ds_test::Call("sprite_delete", {ds_test::V::Ref(REFTYPE_SPRITE, sprite)}).Num(), 1);
    i->EnsureBoundingBox(true);
    EXPECT_EQ(i->m_bboxLeft, 100.0f);
    EXPECT_EQ(i->m_bboxTop, 50.0f);
    EXPECT_EQ(i->m_bboxRight, 100.0f);
    EXPECT_EQ(i->m_bboxBottom, 50.0f);
}

}  // namespace
