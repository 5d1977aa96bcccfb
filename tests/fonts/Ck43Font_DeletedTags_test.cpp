// A deleted font takes its tags with it: the tag queries no longer list it,
// and a font added later in its slot starts without them.
#include <string>

#include "Builtins.h"
#include "TestValues.h"
#include "WideTarget.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "text/Font_Table.h"
#include "text/Graphics_Text.h"

namespace Ck43Font {

using testval::Bool;
using testval::Num;
using testval::Str;

constexpr int32_t kCk43FontKind = 7;

class Ck43FontDeletedTags : public WideRenderTest {
protected:
    void SetUp() override
    {
        RenderTest::SetUp();
        StartTextBuiltins(32, 16);
        namesWere = Code_Variable_NameMapExists();
        if (!namesWere) Code_Variable_Init(0, 0);
    }
    void TearDown() override
    {
        Font_FreeAll();
        Text_Shutdown();
        Sprite_Init();
        RenderTest::TearDown();
        if (!namesWere && Code_Variable_NameMapExists()) Code_Variable_Free();
    }
    static int32_t Tagged(const char* tag)
    {
        const RValue ids = CallBuiltin("tag_get_asset_ids", {Str(tag), Num(kCk43FontKind)});
        return (ids.kind & KIND_MASK) == VALUE_ARRAY ? Array_Length(ids.pRefArray) : -1;
    }
    bool namesWere = false;
};

TEST_F(Ck43FontDeletedTags, ADeletedFontLeavesTheTagQueries)
{
    const RValue font = CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(12), Bool(0), Bool(0), Num(32), Num(127)});
    ASSERT_NE(Font_Get(font.v32), nullptr) << "DejaVu Sans (fonts-dejavu-core) is needed";
    ASSERT_EQ(CallBuiltinResult("asset_add_tags", {Num(font.v32), Str("hud"), Num(kCk43FontKind)}), 1);
    ASSERT_EQ(Tagged("hud"), 1);
    EXPECT_EQ(CallBuiltinResult("font_delete", {Num(font.v32)}), 1);
    EXPECT_EQ(Tagged("hud"), 0);
    // A font made in the freed slot starts without them.
    const RValue again = CallBuiltin("font_add", {Str("DejaVuSans.ttf"), Num(10), Bool(0), Bool(0), Num(32), Num(127)});
    ASSERT_NE(Font_Get(again.v32), nullptr);
    EXPECT_EQ(Tagged("hud"), 0);
}

}  // namespace Ck43Font
