// The nine-slice struct of a sprite through the built-in table: every
// sprite_get_nineslice of a sprite gives the one struct that holds its
// settings (the one sprite_set_nineslice gave it, else one made for it), with
// the members game code gave that struct, also after a collection in which
// no script value held it.
#include <gtest/gtest.h>

#include <vector>

#include "../library/DsTestUtil.h"
#include "SpriteFileTest.h"
#include "SpriteTest.h"
#include "core/Code_Variable.h"
#include "core/GC.h"
#include "core/Variable.h"
#include "render/Graphics_RenderTarget.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_NineSlice.h"

namespace Ck42Sprites {

using SV = ds_test::V;
using ds_test::Call;

// A member of a struct, read and written as compiled code does.
SV MemberOf(const SV& object, const char* name, int32_t index = NO_ARRAY_INDEX)
{
    SV out;
    Variable_GetValue(object.v.pObj, Code_Variable_Lookup(name), index, &out.v, false, false);
    return out;
}
void SetMember(const SV& object, const char* name, SV value, int32_t index = NO_ARRAY_INDEX)
{
    Variable_SetValue(object.v.pObj, Code_Variable_Lookup(name), index, &value.v);
}

bool SameStruct(const SV& a, const SV& b) { return RValue_Equals(&a.v, &b.v); }

class Ck42SpritesNineSlice : public SpriteFileTest {
protected:
    Ck42SpritesNineSlice() : SpriteFileTest("/tmp/ostrel_ck42_nine_XXXXXX", {spritetest::Sprite("spr_data", 4, 4, 1)})
    {
    }
    void SetUp() override
    {
        SpriteFileTest::SetUp();
        // The collections keep what the roots reach (and what the engine holds).
        madeRoots = g_pGCRootContainer == nullptr;
        if (madeRoots) GC_CreateGlobalRoots(0, false);
    }
    void TearDown() override
    {
        SpriteFileTest::TearDown();
        if (!madeRoots) return;
        GC_ClearGlobalRoots();
        GC_Collect();
        GC_ResetGenerations();
    }
    bool madeRoots = false;
    // A struct game code keeps in a variable across collections.
    struct Kept {
        SV value;
        explicit Kept(SV v) : value(std::move(v)) { GC_AddRoot(value.v.pObj); }
        ~Kept() { GC_RemoveRoot(value.v.pObj); }
    };

    // A run-time sprite of one white 8 x 8 frame.
    static int32_t Make()
    {
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(8, 8, 0xFFFFFFFFu);
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        return Sprite_Add(s);
    }
    static SV Ref(int32_t sprite) { return SV::Ref(REFTYPE_SPRITE, sprite); }
    static SV NineOf(int32_t sprite) { return Call("sprite_get_nineslice", {Ref(sprite)}); }
};

TEST_F(Ck42SpritesNineSlice, EveryCallGivesTheSpritesOneStruct)
{
    for (const int32_t sprite : {Make(), Sprite_Find("spr_data")}) {
        SCOPED_TRACE(sprite);
        const SV first = NineOf(sprite);
        ASSERT_NE(NineSlice_FromValue(&first.v), nullptr);
        EXPECT_TRUE(SameStruct(first, NineOf(sprite)));
        SetMember(first, "tag", SV(7));
        EXPECT_EQ(MemberOf(NineOf(sprite), "tag").Num(), 7);

        // A struct given to the sprite is the one it gives back.
        const SV made = Call("sprite_nineslice_create", {});
        Call("sprite_set_nineslice", {Ref(sprite), made});
        EXPECT_TRUE(SameStruct(made, NineOf(sprite)));
        EXPECT_FALSE(SameStruct(first, NineOf(sprite)));
        SetMember(made, "left", SV(3));
        EXPECT_EQ(Sprite_Data(sprite)->m_nineSlice->left, 3);
    }
}

TEST_F(Ck42SpritesNineSlice, TheStructOutlivesACollectionWhileTheSpriteHoldsIt)
{
    const int32_t sprite = Make();
    {
        const SV nine = NineOf(sprite);
        SetMember(nine, "tag", SV(7));
        SetMember(nine, "left", SV(2));
    }
    GC_Collect();
    const Kept again(NineOf(sprite));
    EXPECT_EQ(MemberOf(again.value, "tag").Num(), 7);
    EXPECT_EQ(MemberOf(again.value, "left").Num(), 2);

    // Let go by the sprite, the struct is game code's alone; the sprite's
    // next one is new.
    Call("sprite_set_nineslice", {Ref(sprite), SV(-1)});
    const SV fresh = NineOf(sprite);
    EXPECT_FALSE(SameStruct(again.value, fresh));
    EXPECT_EQ(MemberOf(fresh, "left").Num(), 0);
    GC_Collect();
    EXPECT_EQ(MemberOf(again.value, "tag").Num(), 7);
    EXPECT_EQ(MemberOf(again.value, "left").Num(), 2);
    EXPECT_EQ(MemberOf(NineOf(sprite), "left").Num(), 0);
}

TEST_F(Ck42SpritesNineSlice, ACopyOfTheSpriteHasAStructOfItsOwn)
{
    const int32_t sprite = Make();
    const SV nine = NineOf(sprite);
    SetMember(nine, "left", SV(2));
    const int32_t copy = static_cast<int32_t>(Call("sprite_duplicate", {Ref(sprite)}).Num());
    ASSERT_TRUE(Sprite_Exists(copy));
    const Kept copied(NineOf(copy));
    EXPECT_FALSE(SameStruct(nine, copied.value));
    EXPECT_EQ(MemberOf(copied.value, "left").Num(), 2);
    SetMember(copied.value, "left", SV(5));
    EXPECT_EQ(MemberOf(nine, "left").Num(), 2);
    EXPECT_EQ(Sprite_Data(sprite)->m_nineSlice->left, 2);

    // A deleted sprite's struct stays game code's.
    EXPECT_EQ(Call("sprite_delete", {Ref(copy)}).Num(), 1);
    GC_Collect();
    EXPECT_EQ(MemberOf(copied.value, "left").Num(), 5);
    EXPECT_EQ(MemberOf(NineOf(sprite), "left").Num(), 2);
}

// One element of "tilemode" takes the value as given (the whole array is
// checked); a mode outside stretch..hide draws as stretch.
TEST_F(Ck42SpritesNineSlice, ATileModeElementIsStoredUnchecked)
{
    // An 8 x 8 frame of a colour per pixel, so that every mode draws its own picture.
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(8, 8, 0u);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x) frames[0].At(x, y) = RGBA(x * 30, y * 30, 200);
    auto* made = new CSprite();
    made->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t sprite = Sprite_Add(made);
    const SV nine = NineOf(sprite);
    for (const char* border : {"left", "top", "right", "bottom"}) SetMember(nine, border, SV(2));
    SetMember(nine, "enabled", SV(1));
    SetPixelProjection();
    auto drawn = [&] {
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        Sprite_Data(sprite)->Draw(0, 0, 0, 3, 3, 0, 0xFFFFFF, 1);
        return Read(target);
    };
    const std::vector<uint32_t> stretched = drawn();
    SetMember(nine, "tilemode", SV(1), 4);
    const std::vector<uint32_t> repeated = drawn();
    ASSERT_NE(repeated, stretched);

    SetMember(nine, "tilemode", SV(9), 4);
    EXPECT_EQ(MemberOf(nine, "tilemode", 4).Num(), 9);
    EXPECT_EQ(Sprite_Data(sprite)->m_nineSlice->tileModes[4], 9);
    EXPECT_STREQ(capture.error.Text(), "");
    EXPECT_EQ(drawn(), stretched);
    SetMember(nine, "tilemode", SV(-3), 0);
    EXPECT_EQ(MemberOf(nine, "tilemode", 0).Num(), -3);
    EXPECT_EQ(drawn(), stretched);
}

}  // namespace Ck42Sprites
