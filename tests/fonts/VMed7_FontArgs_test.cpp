// The font built-ins called through the table with an argument whose
// conversion runs script code (a struct's valueOf) that deletes the font the
// call named: the font is found again once the argument is read, never used
// after it went.
#include <string>
#include <vector>

#include "Builtins.h"
#include "NativeMember.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Builtin_Names.h"
#include "core/ZBObjectBase.h"
#include "text/Font_Class.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace vmed7_font_args_test {

using testval::Bool;
using testval::Num;
using testval::Str;

int32_t g_VMed7Font = -1;  // the font the valueOf below deletes

// valueOf: deletes the font and gives 3.
void F_VMed7DeleteFontValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    Font_Delete(g_VMed7Font);
    RValue_SetReal(&r, 3);
}

// A struct converting through the valueOf above.
RValue VMed7_DeletingValue()
{
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    TestStruct_PutNative(o, "valueOf", F_VMed7DeleteFontValueOf);
    return v;
}

// An effects struct whose drop shadow offset is the deleting value.
RValue VMed7_DeletingEffects()
{
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    RValue member = VMed7_DeletingValue();
    JS_PutProperty(o, "dropShadowOffsetX", &member, false);
    RValue_Release(&member);
    return v;
}

class VMed7FontArgs : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        if (Function_FindBuiltin("font_cache_glyph") < 0) {
            EnterBuiltinArea(BUILTIN_AREA_GRAPHIC);
            Function_AddArea(BUILTIN_AREA_RESOURCE);
        }
        Font_FreeAll();
        UseWideTarget(32, 16);
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        RenderTest::TearDown();
    }
};

TEST_F(VMed7FontArgs, FontDeletedWhileAnArgumentIsReadIsNotUsed)
{
    const struct {
        const char* name;
        bool effects;        // the deleting value is a member of an effects struct (argument 3)
        const char* report;  // what the call reports once the font is gone ("" nothing)
    } cases[] = {{"font_cache_glyph", false, "trying to get texture from non-existing font"},
                 {"font_sdf_spread", false, "font_sdf_spread() - font not found"},
                 {"font_enable_effects", true, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RValue added =
            CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(12), Bool(false), Bool(false), Num(32), Num(127)});
        ASSERT_NE(Font_Get(added.v32), nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
        g_VMed7Font = added.v32;
        std::vector<RValue> args{added};
        if (c.effects) {
            args.push_back(Bool(true));
            args.push_back(VMed7_DeletingEffects());
        } else {
            args.push_back(VMed7_DeletingValue());
        }
        RValue result;
        RValue_InitUndefined(&result);
        const std::string report = ReportedScriptError([&] { result = CallBuiltin(c.name, args); });
        if (*c.report) EXPECT_NE(report.find(c.report), std::string::npos) << report;
        else EXPECT_EQ(report, "");
        EXPECT_FALSE(Font_Exists(g_VMed7Font));
        EXPECT_EQ(KindOf(&result), VALUE_UNDEFINED);
        RValue_Release(&result);
    }
}

}  // namespace vmed7_font_args_test
