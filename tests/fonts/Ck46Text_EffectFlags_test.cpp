// The on/off members of a font's effect settings, read as game code's flags
// are: undefined is off, a struct or a pointer is on, and neither raises an
// error that drops the rest of the settings.
#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace Ck46TextEffectFlags {

using testval::Bool;
using testval::Num;
using testval::Str;

class Ck46TextEffectFlags : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(32, 16);
    }
    void TearDown() override
    {
        StopTextBuiltins();
        RenderTest::TearDown();
    }
    // A font over a two-frame sprite, as font_add_sprite_ext gives it.
    RValue Ck46Font()
    {
        std::vector<SpriteBitmap> frames;
        for (int f = 0; f < 2; ++f) frames.emplace_back(4, 4, RGBA(255, 255, 255));
        auto* s = new CSprite();
        s->SetBitmapFrames(std::move(frames), 0, 0);
        return CallBuiltin("font_add_sprite_ext", {Num(Sprite_Add(s)), Str("AB"), Bool(0), Num(0)});
    }
};

// The value of member key of the font's "effectParams" from font_get_info.
double Ck46EffectParam(const RValue& font, const char* key)
{
    RValue info = CallBuiltin("font_get_info", {font});
    RValue params, member;
    RValue_InitUndefined(&params);
    RValue_InitUndefined(&member);
    double out = -12345;
    if (JS_GetIndexedProperty(&info, "effectParams", &params) && JS_GetIndexedProperty(&params, key, &member))
        out = RValue_AsReal(&member);
    RValue_Release(&member);
    RValue_Release(&params);
    RValue_Release(&info);
    return out;
}

TEST_F(Ck46TextEffectFlags, FlagsOfAnyKindSwitchWithoutAnError)
{
    const RValue font = Ck46Font();
    RValue settings;
    ZBObjectBase* o = RValue_SetNewStruct(&settings);
    RValue undefined, pointer, nested;
    RValue_InitUndefined(&undefined);
    static int ck46Target = 0;
    RValue_InitPtr(&pointer, &ck46Target);
    RValue_SetNewStruct(&nested);
    o->AddRValue("outlineEnable", &undefined, PROP_DEFAULT);
    o->AddRValue("glowEnable", &pointer, PROP_DEFAULT);
    o->AddRValue("dropShadowEnable", &nested, PROP_DEFAULT);
    o->AddReal("thickness", 3, PROP_DEFAULT);
    o->AddReal("outlineDistance", 5, PROP_DEFAULT);
    RValue_Release(&nested);
    // The outline starts on, so that undefined is seen to switch it off.
    RValue on;
    ZBObjectBase* first = RValue_SetNewStruct(&on);
    first->AddBool("outlineEnable", true, PROP_DEFAULT);
    CallBuiltin("font_enable_effects", {font, Bool(1), on});
    ASSERT_EQ(Ck46EffectParam(font, "outlineEnable"), 1);

    const std::string report = ReportedScriptError([&] { CallBuiltin("font_enable_effects", {font, Bool(1), settings}); });
    EXPECT_EQ(report, "");
    EXPECT_EQ(Ck46EffectParam(font, "outlineEnable"), 0);
    EXPECT_EQ(Ck46EffectParam(font, "glowEnable"), 1);
    EXPECT_EQ(Ck46EffectParam(font, "dropShadowEnable"), 1);
    EXPECT_EQ(Ck46EffectParam(font, "thickness"), 3);
    EXPECT_EQ(Ck46EffectParam(font, "outlineDistance"), 5);
    EXPECT_EQ(Ck46EffectParam(font, "effectsEnabled"), -12345);  // not an effect parameter
    RValue_Release(&on);
    RValue_Release(&settings);
}

}  // namespace Ck46TextEffectFlags
