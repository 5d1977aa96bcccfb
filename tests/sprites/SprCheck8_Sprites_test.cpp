// The sprite asset built-ins given arguments that change the sprite table
// while they are read (a struct whose valueOf deletes the sprite the call
// works on), through the built-in table as a game would call them.
#include <filesystem>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "SpriteFileTest.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "platform/MemoryManager.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_Surface.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using SprCheck8V = ds_test::V;

int32_t g_SprCheck8Victim = -1;  // the sprite the valueOf below deletes
double g_SprCheck8Gives = 0;      // what that valueOf gives

void F_SprCheck8DeletingValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Sprite_Delete(g_SprCheck8Victim);
    RValue_SetReal(&r, g_SprCheck8Gives);
}

void F_SprCheck8DeletingToString(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Sprite_Delete(g_SprCheck8Victim);
    RValue_SetString(&r, "frames.png");
}

// A struct that deletes the victim sprite when it is read as a number or as text.
SprCheck8V SprCheck8_Deleting()
{
    SprCheck8V v;
    ZBObjectBase* o = RValue_SetNewStruct(&v.v);
    const struct {
        const char* name;
        void (*fn)(RValue&, CInstance*, CInstance*, int32_t, RValue*);
    } methods[] = {{"valueOf", F_SprCheck8DeletingValueOf}, {"toString", F_SprCheck8DeletingToString}};
    for (const auto& m : methods) {
        RValue fn;
        fn.pObj = JS_NewBuiltinFunction(m.fn, 0, false);
        fn.flags = 0;
        fn.kind = VALUE_STRUCT;
        JS_PutProperty(o, m.name, &fn, false);
    }
    return v;
}

class SprCheck8Sprites : public SpriteFileTest {
protected:
    // A sprite of the data file whose 32 frames of 2048 x 2048 would make a
    // strip of 512 MiB.
    SprCheck8Sprites() : SpriteFileTest("/tmp/ostrel_sprcheck8_XXXXXX", {spritetest::Sprite("spr_big", 2048, 2048, 32)}) {}
    void SetUp() override
    {
        SpriteFileTest::SetUp();
        if (HasFatalFailure()) return;
        if (Function_FindBuiltin("sprite_collision_mask") < 0) EnterBuiltinArea(BUILTIN_AREA_RESOURCE);
    }
    void TearDown() override
    {
        g_ErrorSuppress = false;
        SpriteFileTest::TearDown();
    }
    // A run-time sprite of two 4 x 4 red frames.
    static int32_t Red()
    {
        std::vector<SpriteBitmap> frames;
        for (int i = 0; i < 2; ++i) frames.emplace_back(4, 4, RGBA(255, 0, 0));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        return Sprite_Add(s);
    }
    static SprCheck8V Ref(int32_t s) { return SprCheck8V::Ref(REFTYPE_SPRITE, s); }
};

// Each built-in that works on a sprite and reads more arguments after naming
// it: the argument at `at` deletes the sprite as it is read. The call then
// finds no sprite and changes nothing (before, it wrote to or read from the
// deleted sprite).
TEST_F(SprCheck8Sprites, SpriteDeletedWhileTheArgumentsAreReadIsLeftAlone)
{
    const int32_t surface = Surface_Create(8, 8, -1, 6);
    ASSERT_GE(surface, 0);
    SetPixelProjection();
    const struct {
        const char* name;
        int32_t at;     // the argument that deletes the sprite
        int32_t count;  // the arguments the call takes
        double gives;   // what that argument reads as
    } cases[] = {
        {"sprite_set_speed", 1, 3, 5},
        {"sprite_set_speed", 2, 3, 1},
        {"sprite_set_offset", 2, 3, 1},
        {"sprite_set_bbox_mode", 1, 2, 1},
        {"sprite_set_bbox", 4, 5, 1},
        {"sprite_collision_mask", 8, 9, 0},
        {"sprite_collision_mask", 7, 9, 2},
        {"sprite_add_from_surface", 5, 8, 4},
        {"sprite_add_from_surface", 7, 8, 0},
        {"sprite_save", 1, 3, 0},
        {"sprite_save", 2, 3, 0},
        {"sprite_save_strip", 1, 2, 0},
        {"sprite_get_uvs", 1, 2, 1},
        {"sprite_get_texture", 1, 2, 1},
        {"sprite_merge", 1, 2, -2},
        {"sprite_set_alpha_from_sprite", 1, 2, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.at));
        g_SprCheck8Victim = Red();
        const int32_t other = Red();
        g_SprCheck8Gives = c.gives == -2 ? other : c.gives;
        std::vector<SprCheck8V> args;
        for (int32_t i = 0; i < c.count; ++i) args.push_back(i == 0 ? Ref(g_SprCheck8Victim) : SprCheck8V(1));
        if (std::string(c.name) == "sprite_add_from_surface") args[1] = SprCheck8V(surface);
        if (std::string(c.name) == "sprite_save") args[2] = SprCheck8V("frame.png");
        args[size_t(c.at)] = SprCheck8_Deleting();
        g_ErrorSuppress = true;
        ds_test::Call(c.name, args);
        g_ErrorSuppress = false;
        EXPECT_FALSE(Sprite_Exists(g_SprCheck8Victim));
        // The other sprite is whole and draws as before.
        ASSERT_NE(Sprite_Data(other), nullptr);
        EXPECT_EQ(Sprite_Data(other)->m_frameCount, 2);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        Sprite_Data(other)->Draw(1, 2, 2, 1, 1, 0, 0xFFFFFF, 1);
        EXPECT_EQ(Pixel(3, 3), RGBA(255, 0, 0));
        EXPECT_EQ(Pixel(8, 8), RGBA(0, 0, 0));
    }
    Surface_Free(surface, true);
}

// sprite_create_from_surface reads its arguments before it adds the sprite:
// a valueOf deleting the slot the sprite will take finds none, and the new
// sprite has its frame (the call used to write through the emptied slot).
TEST_F(SprCheck8Sprites, CreateFromSurfaceWhoseNewSpriteGoesWhileTheArgumentsAreRead)
{
    const int32_t surface = Surface_Create(8, 8, -1, 6);
    ASSERT_GE(surface, 0);
    for (int32_t at : {4, 6, 8}) {
        SCOPED_TRACE(at);
        g_SprCheck8Victim = Sprite_Count();
        g_SprCheck8Gives = 4;
        std::vector<SprCheck8V> args = {SprCheck8V(surface), SprCheck8V(0), SprCheck8V(0), SprCheck8V(4),
                                        SprCheck8V(4),       SprCheck8V(0), SprCheck8V(0), SprCheck8V(0),
                                        SprCheck8V(0)};
        args[size_t(at)] = SprCheck8_Deleting();
        g_ErrorSuppress = true;
        const SprCheck8V made = ds_test::Call("sprite_create_from_surface", args);
        g_ErrorSuppress = false;
        EXPECT_EQ(made.Num(), g_SprCheck8Victim);
        const CSprite* s = Sprite_Data(g_SprCheck8Victim);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->m_frameCount, 1);
    }
    Surface_Free(surface, true);
}

// A sprite of the data file has no frame bitmaps: its strip is refused with
// the missing-bitmap line before the strip of all its frames is made (512
// MiB here, allocated and filled only to be thrown away).
TEST_F(SprCheck8Sprites, StripOfADataFileSpriteIsRefusedBeforeItIsMade)
{
    const int32_t big = Sprite_Find("spr_big");
    ASSERT_GE(big, 0);
    uint64_t used = 0, freeBytes = 0, peakBefore = 0, peakAfter = 0;
    MemoryManager::GetHeapUsage(&used, &freeBytes, &peakBefore);
    const std::string path = dir + "/save/big.png";
    ds_test::Call("sprite_save_strip", {Ref(big), SprCheck8V("big.png")});
    MemoryManager::GetHeapUsage(&used, &freeBytes, &peakAfter);
    EXPECT_NE(std::string(capture.error.Text()).find("sprite_save_strip() failed - Missing bitmap data\n"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_LT(peakAfter - peakBefore, uint64_t(64) << 20);
}

}  // namespace
