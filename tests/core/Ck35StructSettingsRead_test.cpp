// A built-in that reads its settings from a game's struct (the font effects)
// takes the members the struct has and leaves the struct as it was: what the
// game never set stays missing for struct_exists and the name lists.
#include <string>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Function.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "render/Graphics_TextureTable.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

struct Ck35StructSettingsRead : ValueTest {
    void SetUp() override
    {
        ValueTest::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
        Function_AddArea(BUILTIN_AREA_RESOURCE);
        Function_AddArea(BUILTIN_AREA_MISC);
        Font_FreeAll();
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        GR_Texture_ClearTable();  // the font's glyph page
        Function_Free();
    }
};

RValue Ck35StructSettingsCopy(const RValue& v)
{
    RValue c;
    RValue_CopyConstruct(&c, &v);
    return c;
}

// The settings member as a number, NaN when missing.
double Ck35StructSettingsMember(const RValue& s, const char* name)
{
    RValue m = CallBuiltin("struct_get", {Ck35StructSettingsCopy(s), Str(name)});
    const double d = KindOf(&m) == VALUE_UNDEFINED ? NAN : RValue_AsReal(&m);
    RValue_Release(&m);
    return d;
}

TEST_F(Ck35StructSettingsRead, FontEffectSettingsLeaveTheStructsMembersAsTheyWere)
{
    RValue font = CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(16), Bool(0), Bool(0), Num(32), Num(127)});
    ASSERT_GE(int32_t(uint32_t(font.bits)), 0) << "DejaVu Sans (fonts-dejavu-core) is needed";
    // The font's info names every setting (a game's code names them too).
    RValue info = CallBuiltin("font_get_info", {Ck35StructSettingsCopy(font)});
    RValue_Release(&info);

    RValue settings;
    ZBObjectBase* s = RValue_SetNewStruct(&settings);
    s->AddBool("outlineEnable", true, PROP_DEFAULT);
    s->AddReal("outlineDistance", 3, PROP_DEFAULT);
    RValue none =
        CallBuiltin("font_enable_effects", {Ck35StructSettingsCopy(font), Bool(1), Ck35StructSettingsCopy(settings)});
    RValue_Release(&none);

    RValue count = CallBuiltin("struct_names_count", {Ck35StructSettingsCopy(settings)});
    EXPECT_EQ(RValue_AsReal(&count), 2.0);
    RValue names = CallBuiltin("variable_struct_get_names", {Ck35StructSettingsCopy(settings)});
    ASSERT_EQ(KindOf(&names), VALUE_ARRAY);
    EXPECT_EQ(names.pRefArray->length, 2);
    RValue_Release(&names);
    for (const char* unset :
         {"thickness", "glowEnable", "coreColour", "coreColor", "dropShadowAlpha", "outlineColour"}) {
        RValue has = CallBuiltin("struct_exists", {Ck35StructSettingsCopy(settings), Str(unset)});
        EXPECT_EQ(RValue_AsReal(&has), 0.0) << unset;
        RValue_Release(&has);
    }
    EXPECT_EQ(Ck35StructSettingsMember(settings, "outlineDistance"), 3.0);

    // The settings it found were taken.
    info = CallBuiltin("font_get_info", {Ck35StructSettingsCopy(font)});
    ASSERT_EQ(KindOf(&info), VALUE_STRUCT);
    RValue params = CallBuiltin("struct_get", {Ck35StructSettingsCopy(info), Str("effectParams")});
    EXPECT_EQ(Ck35StructSettingsMember(params, "outlineDistance"), 3.0);
    EXPECT_EQ(Ck35StructSettingsMember(params, "outlineEnable"), 1.0);
    RValue_Release(&params);
    RValue_Release(&info);
    RValue_Release(&settings);
    RValue_Release(&font);
}

}  // namespace
