// An instance standing still whose mask_index is a sprite that game code
// changes or deletes: its box follows the mask at once, as the box of an
// instance showing the sprite does, instead of keeping the old mask's box
// until the instance moves.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../objects/Event_TestGame.h"
#include "core/Code_Function.h"
#include "objects/Instance.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

using namespace objtest;

namespace {

using MaskUsersV = ds_test::V;

struct Check16SpriteMaskUsers : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"thing"}}));
        Sprite_InstallHooks();
        if (Function_FindBuiltin("sprite_set_bbox") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
    void TearDown() override
    {
        Sprite_Init();
        GameTest::TearDown();
    }
    static int32_t Opaque(int32_t w, int32_t h)
    {
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(w, h, 0xFF0000FFu);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        return Sprite_Add(s);
    }
    static MaskUsersV Ref(int32_t index) { return MaskUsersV::Ref(REFTYPE_SPRITE, index); }
};

TEST_F(Check16SpriteMaskUsers, TheBoxFollowsTheMaskSpritesChanges)
{
    const int32_t shown = Opaque(16, 16), mask = Opaque(8, 8), large = Opaque(30, 30);
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(shown);
    i->SetMaskIndex(mask);
    i->EnsureBoundingBox(true);
    ASSERT_EQ(i->m_bboxRight, 108.0f);
    struct Step {
        const char* what;
        std::function<void()> change;
        std::array<float, 4> box;  // left, top, right, bottom
    } steps[] = {
        {"sprite_set_bbox",
         [&] {
             ds_test::Call("sprite_set_bbox_mode", {Ref(mask), 2});
             ds_test::Call("sprite_set_bbox", {Ref(mask), 0, 0, 3, 3});
         },
         {100, 50, 104, 54}},
        {"sprite_set_offset", [&] { ds_test::Call("sprite_set_offset", {Ref(mask), 2, 2}); }, {98, 48, 102, 52}},
        {"sprite_assign", [&] { ds_test::Call("sprite_assign", {Ref(mask), Ref(large)}); }, {100, 50, 130, 80}},
        // No collision sprite now: the box is the position.
        {"sprite_delete", [&] { ds_test::Call("sprite_delete", {Ref(mask)}); }, {100, 50, 100, 50}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        i->EnsureBoundingBox(true);
        EXPECT_EQ((std::array<float, 4>{i->m_bboxLeft, i->m_bboxTop, i->m_bboxRight, i->m_bboxBottom}), s.box);
    }
}

}  // namespace
