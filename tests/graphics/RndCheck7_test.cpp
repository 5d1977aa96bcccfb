// Shader, draw and GPU-state built-ins called through the table with the
// values a hostile game passes: arguments whose conversion runs script code
// (a struct's valueOf) that cuts an array or deletes what the call names.
#include <vector>

#include "BuiltinCalls.h"
#include "ConsoleCapture.h"
#include "GraphicsTestEnv.h"
#include "NativeMember.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "data/Header.h"
#include "library/Function_Array.h"
#include "objects/Path.h"
#include "render/Graphics_Primitive.h"
#include "render/Graphics_RenderState.h"
#include "render/Graphics_RenderTarget.h"
#include "render/Graphics_TextureStages.h"
#include "sprites/Sprite_Bitmap.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace rnd_check7_test {

using builtincalls::NumArray;
using builtincalls::Real;
using builtincalls::Reported;
using testval::Num;

RValue g_RndCheck7Cut;  // the array the valueOf below cuts, held by the test

// valueOf: cuts the array to one element and gives 1.
void F_RndCheck7CutValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Array_SetLength(g_RndCheck7Cut.pRefArray, 1);
    RValue_SetReal(&r, 1);
}

int32_t g_RndCheck7Path = -1;  // the path the valueOf below deletes

// valueOf: deletes the path and gives 2.
void F_RndCheck7DeletePathValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Path_Delete(g_RndCheck7Path);
    RValue_SetReal(&r, 2);
}

int32_t g_RndCheck7Sprite = -1;  // the sprite the valueOf below deletes

// valueOf: deletes the sprite and gives 2.
void F_RndCheck7DeleteSpriteValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Sprite_Delete(g_RndCheck7Sprite);
    RValue_SetReal(&r, 2);
}

// A struct converting through the native valueOf given.
RValue RndCheck7_ValueOf(void (*valueOf)(RValue&, CInstance*, CInstance*, int32_t, RValue*))
{
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    TestStruct_PutNative(o, "valueOf", valueOf);
    return v;
}

// An array of n ones whose first element is a struct converting to 1 and
// cutting the array when it does.
RValue RndCheck7_CuttingArray(int32_t n)
{
    RValue a = NumArray(std::vector<double>(size_t(n), 1.0));
    RValue_Release(&g_RndCheck7Cut);
    RValue_CopyConstruct(&g_RndCheck7Cut, &a);
    RValue element = RndCheck7_ValueOf(F_RndCheck7CutValueOf);
    Array_SetValueDirect(&a, &element, nullptr, 0);
    return a;
}

class RndCheck7Test : public RenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        m_version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        if (Function_FindBuiltin("shader_set_uniform_f_array") < 0) {
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
            Function_AddArea(BUILTIN_AREA_SHADERS);
        }
        if (Function_FindBuiltin("gpu_push_state") < 0) Function_AddArea(BUILTIN_AREA_3D);
    }
    void TearDown() override
    {
        RValue_Release(&g_RndCheck7Cut);
        if (Path_Data(g_RndCheck7Path)) Path_Delete(g_RndCheck7Path);
        Draw_SetColour(0);
        g_GameHeader.version2 = m_version2;
        RenderTest::TearDown();
    }
    ConsoleCapture capture;
    bool m_version2 = false;
};

// The uniform array setters read the elements they were handed, never past
// the storage an element's conversion cut.
TEST_F(RndCheck7Test, UniformArraysWhoseConversionCutsThemAreReadAsHandedIn)
{
    for (const char* name : {"shader_set_uniform_f_array", "shader_set_uniform_i_array"}) {
        CallBuiltin(name, {Num(-1), RndCheck7_CuttingArray(8)});
        EXPECT_EQ(Array_Length(g_RndCheck7Cut.pRefArray), 1) << name;
    }
    CallBuiltin("shader_set_uniform_matrix_array", {Num(-1), RndCheck7_CuttingArray(32)});
    EXPECT_EQ(Array_Length(g_RndCheck7Cut.pRefArray), 1);
}

// draw_path looks its path up after reading the other arguments: a path
// deleted by an argument's conversion is reported and nothing is drawn.
TEST_F(RndCheck7Test, DrawPathWhosePathGoesWhileItsArgumentsAreReadDrawsNothing)
{
    g_RndCheck7Path = Path_Add();
    CPath* path = Path_Data(g_RndCheck7Path);
    ASSERT_NE(path, nullptr);
    path->SetKind(0);
    for (float x : {2.0f, 30.0f}) path->AddPoint(x, 20.5f, 100);
    Draw_SetAlpha(1);
    Draw_SetColour(0xFFFFFF);
    GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
    CallBuiltin("draw_path", {Num(g_RndCheck7Path), RndCheck7_ValueOf(F_RndCheck7DeletePathValueOf), Num(0), Num(1)});
    EXPECT_TRUE(Reported(capture, "Trying to drawn non-existing path."));
    for (uint32_t p : Read(target)) ASSERT_EQ(p & 0xFFFFFFu, 0u);
}

// The sprite draws find their sprite again once the other arguments are read:
// a sprite made at run time and deleted by an argument's conversion is
// reported and nothing is drawn (before, the draw used the freed sprite).
TEST_F(RndCheck7Test, SpriteDrawsWhoseSpriteGoesWhileTheirArgumentsAreReadDrawNothing)
{
    if (Function_FindBuiltin("draw_sprite") < 0) EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
    const struct {
        const char* name;
        int32_t at;     // the argument that deletes the sprite
        int32_t count;  // the arguments the call takes
    } cases[] = {{"draw_sprite", 2, 4},         {"draw_sprite_ext", 4, 9},         {"draw_sprite_part", 6, 8},
                 {"draw_sprite_stretched", 4, 6}, {"draw_sprite_general", 2, 16}, {"draw_sprite_pos", 2, 11}};
    Draw_SetAlpha(1);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<SpriteBitmap> frames;
        frames.emplace_back(4, 4, RGBA(255, 255, 255));
        auto* sprite = new CSprite();
        sprite->SetBitmapFrames(std::move(frames), 0, 0);
        g_RndCheck7Sprite = Sprite_Add(sprite);
        std::vector<RValue> args;
        for (int32_t i = 0; i < c.count; ++i) args.push_back(Num(i == 0 ? g_RndCheck7Sprite : 1));
        RValue_Release(&args[size_t(c.at)]);
        args[size_t(c.at)] = RndCheck7_ValueOf(F_RndCheck7DeleteSpriteValueOf);
        GR_Clear(RGBA(0, 0, 0), 1.0f, 3);
        CallBuiltin(c.name, args);
        EXPECT_TRUE(Reported(capture, "Trying to draw non-existing sprite."));
        for (uint32_t p : Read(target)) ASSERT_EQ(p & 0xFFFFFFu, 0u);
    }
}

// A texture freed while the GPU state stack is empty leaves the bottom frame
// too: a pop below the bottom restores that frame, textures included (as the
// end of a filter layer's pass does), and must not bind the freed texture.
TEST_F(RndCheck7Test, TextureFreedAtTheStackBottomIsNotRestoredByAPopBelowIt)
{
    RenderStateManager& m = g_RenderStateManager;
    while (m.stackDepth > 0) m.PopState(false);
    const double surface = Real("surface_create", {Num(8), Num(8)});
    RValue texture = CallBuiltin("surface_get_texture", {Num(surface)});
    CallBuiltin("texture_set_stage", {Num(0), texture});
    GRTexture* bound = GR_Texture_GetStage(0);
    ASSERT_NE(bound, nullptr);
    Real("gpu_push_state");
    Real("gpu_pop_state");
    CallBuiltin("surface_free", {Num(surface)});
    EXPECT_NE(GR_Texture_GetStage(0), bound);
    m.PopState(true);
    EXPECT_EQ(GR_Texture_GetStage(0), nullptr);
    EXPECT_EQ(m.stackDepth, 0);
    Reported(capture, "");
}

}  // namespace rnd_check7_test
