// The text and font built-ins read their arguments in script order: with two
// arguments of a wrong kind, the report names the first one.
#include <string>
#include <utility>
#include <vector>

#include "../WideTarget.h"
#include "Builtins.h"
#include "TestValues.h"
#include "core/Builtin_Names.h"
#include "core/Error.h"
#include "render/Render_State.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"
#include "text/Font_Table.h"

namespace {

using testval::Num;
using testval::Str;

// Runs the built-ins with error suppression off, so that a wrong argument is reported, and puts
// the global error state back afterwards.
class TextArgumentOrderTest : public WideRenderTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first because StartTextBuiltins frees the current target and puts
        // a 64 x 16 one in its place.
        RenderTest::SetUp();
        StartTextBuiltins(64, 16);
        suppress = g_ErrorSuppress;
        g_ErrorSuppress = false;
    }
    void TearDown() override
    {
        // These four steps match StopTextBuiltins and run before the base class tears down.
        Font_FreeAll();
        Text_Shutdown();
        Sprite_Init();
        g_Render.draw.cullingDisabled = false;
        g_ErrorSuppress = suppress;
        // An abort request left by a reported error would otherwise carry over into later tests.
        g_ErrorAbortRequested = false;
        RenderTest::TearDown();
    }
    bool suppress = false;
};

// A string put where the built-ins expect a number, hence the "(string)" in the expected report.
RValue Bad() { return Str("bad"); }

TEST_F(TextArgumentOrderTest, TheFirstBadArgumentIsReported)
{
    // Three 4 x 4 frames for the sprite fonts.
    std::vector<SpriteBitmap> bitmaps;
    // One frame for each character of "abc", the string map used below.
    for (int i = 0; i < 3; ++i) bitmaps.emplace_back(4, 4, RGBA(255, 255, 255));
    auto* s = new CSprite();
    s->SetBitmapFrames(std::move(bitmaps), 0, 0);
    const double sprite = Sprite_Add(s);
    // The font_replace_sprite cases need an existing font, so that their bad arguments are the
    // only thing to report.
    RValue made = CallBuiltin("font_add_sprite_ext", {Num(sprite), Str("abc"), Num(0), Num(0)});
    const double font = made.v32;
    ASSERT_TRUE(Font_Exists(made.v32));
    RValue_Release(&made);

    const double c = 0xFFFFFF;
    struct Case {
        const char* name;
        std::vector<RValue> args;
        int32_t firstBad;  // from 0
    };
    // Each row holds two bad arguments. Reading draw_text_ext from the back, for example, would
    // name argument 5 instead of 1.
    Case cases[] = {
        {"string_height_ext", {Str("t"), Bad(), Bad()}, 1},
        {"draw_text", {Bad(), Bad(), Str("t")}, 0},
        {"draw_text_ext", {Bad(), Num(0), Str("t"), Num(0), Bad()}, 0},
        {"draw_text_transformed", {Bad(), Num(0), Str("t"), Num(1), Num(1), Bad()}, 0},
        {"draw_text_ext_transformed", {Bad(), Num(0), Str("t"), Num(0), Num(60), Num(1), Num(1), Bad()}, 0},
        {"draw_text_colour", {Bad(), Num(0), Str("t"), Num(c), Num(c), Num(c), Num(c), Bad()}, 0},
        {"draw_text_ext_colour", {Bad(), Num(0), Str("t"), Num(0), Num(60), Num(c), Num(c), Num(c), Num(c), Bad()}, 0},
        {"draw_text_transformed_colour",
         {Bad(), Num(0), Str("t"), Num(1), Num(1), Num(0), Num(c), Num(c), Num(c), Num(c), Bad()},
         0},
        {"draw_text_ext_transformed_colour",
         {Bad(), Num(0), Str("t"), Num(0), Num(60), Num(1), Num(1), Num(0), Num(c), Num(c), Num(c), Num(c), Bad()},
         0},
        {"font_add", {Str("missing.ttf"), Bad(), Num(0), Num(0), Num(32), Bad()}, 1},
        {"font_add_sprite", {Num(sprite), Bad(), Num(0), Bad()}, 1},
        {"font_add_sprite_ext", {Num(sprite), Str("abc"), Bad(), Bad()}, 2},
        {"font_replace_sprite", {Num(font), Num(sprite), Bad(), Num(0), Bad()}, 2},
        {"font_replace_sprite_ext", {Num(font), Num(sprite), Str("abc"), Bad(), Bad()}, 3},
    };
    for (Case& k : cases) {
        // The arguments are moved out, so a case can run only once; its name and firstBad stay
        // usable for the message.
        const std::string report = ReportedScriptError([&] { CallBuiltin(k.name, std::move(k.args)); });
        // Reports count from 1: firstBad 1 of string_height_ext gives "argument 2". The space
        // after the number keeps "argument 1" from matching "argument 11", the second bad one of
        // draw_text_transformed_colour.
        const std::string expected =
            std::string(k.name) + " argument " + std::to_string(k.firstBad + 1) + " incorrect type (string)";
        EXPECT_NE(report.find(expected), std::string::npos) << k.name << ": " << report;
    }
}

}  // namespace
