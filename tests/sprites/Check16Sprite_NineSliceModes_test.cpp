// A nine-slice struct's "tilemode" set to an array whose first element is a
// struct whose valueOf empties that array: the modes are read from copies
// held for the conversion, never from the array's freed elements.
#include <vector>

#include "../graphics/GraphicsTestEnv.h"
#include "../library/DsTestUtil.h"
#include "NativeMember.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/Variable.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "sprites/Sprite_NineSlice.h"

namespace {

using NineModesV = ds_test::V;

RefArray* s_Check16NineModesArray = nullptr;

// valueOf: empties the array being read, then gives tile mode 1.
void Check16NineModes_Empty(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (s_Check16NineModesArray != nullptr) Array_Resize(s_Check16NineModesArray, 0);
    RValue_SetReal(&r, 1);
}

class Check16SpriteNineModes : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        if (Function_FindBuiltin("sprite_get_nineslice") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
        Sprite_Init();
    }
    void TearDown() override
    {
        s_Check16NineModesArray = nullptr;
        Sprite_Init();
        RenderTest::TearDown();
    }
};

TEST_F(Check16SpriteNineModes, AnElementThatEmptiesTheArrayLeavesTheOtherModesAsGiven)
{
    std::vector<SpriteBitmap> frames;
    frames.emplace_back(16, 16, RGBA(10, 20, 30));
    auto* s = new CSprite();
    s->SetBitmapFrames(std::move(frames), 0, 0);
    const int32_t sprite = Sprite_Add(s);
    NineModesV nine = ds_test::Call("sprite_get_nineslice", {NineModesV::Ref(REFTYPE_SPRITE, sprite)});
    ASSERT_NE(NineSlice_FromValue(&nine.v), nullptr);

    NineModesV modes;
    RefArray* a = RValue_InitArray(&modes.v);
    Array_Resize(a, 5);
    NineModesV emptier;
    TestStruct_PutNative(RValue_SetNewStruct(&emptier.v), "valueOf", Check16NineModes_Empty);
    RValue_Assign(&a->items[0], &emptier.v);
    for (int32_t i = 1; i < 5; ++i) RValue_SetReal(&a->items[i], i == 4 ? 0 : i + 1);
    emptier = NineModesV();  // the array holds the only reference
    s_Check16NineModesArray = a;
    Variable_SetValue(nine.v.pObj, Code_Variable_Lookup("tilemode"), NO_ARRAY_INDEX, &modes.v);

    EXPECT_EQ(a->length, 0);
    const int32_t* set = Sprite_Data(sprite)->m_nineSlice->tileModes;
    EXPECT_EQ((std::vector<int32_t>(set, set + 5)), (std::vector<int32_t>{1, 2, 3, 4, 0}));
}

}  // namespace
