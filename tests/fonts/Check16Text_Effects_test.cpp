// font_enable_effects with an effects struct whose member cannot be read as a
// number: the script error it raises (a string that is no number, an array)
// leaves every value the struct held owned as before. The member's copy used
// to stay referenced when the error unwound the read, so the text, or the
// whole array, was never freed.
#include <string>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/Error.h"
#include "core/Variable_Names.h"
#include "core/ZBObjectBase.h"
#include "text/Font_Class.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace {

using testval::Bool;
using testval::Num;
using testval::Str;

class Check16TextEffects : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(32, 16);
        // Script errors are raised as exceptions, as in a running game.
        namesWere = Code_Variable_NameMapExists();
        if (!namesWere) Code_Variable_Init(0, 0);
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        g_ErrorAbortRequested = false;
        RenderTest::TearDown();
        if (!namesWere && Code_Variable_NameMapExists()) Code_Variable_Free();
    }
    bool namesWere = false;
};

// The references held on the payload of a string or array value.
int32_t Check16EffectsRefs(const RValue& v)
{
    if ((v.kind & KIND_MASK) == VALUE_STRING) return v.pRefString->count.load();
    return v.pRefArray->refcount;
}

TEST_F(Check16TextEffects, AMemberThatRaisesLeavesItsValueOwnedAsBefore)
{
    const RValue font = CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(12), Bool(0), Bool(0), Num(32), Num(127)});
    ASSERT_NE(Font_Get(font.v32), nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
    // A colour, a flag and an offset: the members read without a range.
    for (const char* key : {"coreColour", "glowEnable", "dropShadowOffsetX"}) {
        for (const bool array : {false, true}) {
            SCOPED_TRACE(std::string(key) + (array ? " array" : " string"));
            RValue member;
            if (array) {
                RValue_InitArray(&member);
                const RValue one = Num(1);
                Array_SetValueDirect(&member, &one, nullptr, 0);
            } else {
                member = Str("not a number");
            }
            RValue settings;
            ZBObjectBase* o = RValue_SetNewStruct(&settings);
            o->AddRValue(key, &member, PROP_DEFAULT);
            const int32_t held = Check16EffectsRefs(member);
            const std::string report =
                ReportedScriptError([&] { CallBuiltin("font_enable_effects", {font, Bool(1), settings}); });
            EXPECT_NE(report, "");
            EXPECT_EQ(Check16EffectsRefs(member), held);
            // The font keeps the settings it had.
            EXPECT_EQ(Font_Get(font.v32)->m_effects.coreColour, 0xFFFFFFFFu);
            RValue_Release(&settings);
            RValue_Release(&member);
        }
    }
}

}  // namespace
