// Debug references and view controls reached through the built-in table, as
// game code calls them, against what the variable built-ins read and write.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <imgui.h>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "core/Variable_Names.h"
#include "debug/Debug_OverlayFlags.h"
#include "debug/Debug_Refs.h"
#include "debug/Debug_Views.h"
#include "input/IO_State.h"
#include "runner/Run_Main.h"

namespace {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct DebugCheckViews : OverlayGameTest {
    static int32_t HandleOf(const RValue& r)
    {
        EXPECT_EQ(KindOf(&r), static_cast<uint32_t>(VALUE_REF));
        return static_cast<int32_t>(r.bits & 0xffffffffu);
    }
    static RValue Copy(const RValue& v)
    {
        RValue c;
        RValue_CopyConstruct(&c, &v);
        return c;
    }
    static std::string Watch(const RValue& handle) { return DebugView_WatchText(Ref_Get(HandleOf(handle))); }
    static void Collect()
    {
        RValue none = CallBuiltin("gc_collect", {});
        RValue_Release(&none);
    }
};

// A reference made by name reaches the variable the variable built-ins (and
// so the game's code) use by that name, on an instance and on a struct, and
// writes through it land there; a freed struct is then unable to evaluate.
TEST_F(DebugCheckViews, ReferencesByNameReachTheScriptsVariables)
{
    RValue inst = CallBuiltin("instance_create_depth", {Num(0), Num(0), Num(0), Num(0)});
    RValue none = CallBuiltin("variable_instance_set", {Copy(inst), Str("hp"), Num(5)});
    RValue hp = CallBuiltin("ref_create", {Copy(inst), Str("hp")});
    EXPECT_EQ(Watch(hp), "5");
    RValue nine = Num(9);
    ASSERT_TRUE(Ref_Get(HandleOf(hp))->Set(&nine));
    RValue read = CallBuiltin("variable_instance_get", {Copy(inst), Str("hp")});
    EXPECT_EQ(RValue_AsReal(&read), 9);

    RValue s = CallBuiltin("json_parse", {Str("{\"speed\": 4, \"list\": [1, 2, 3]}")});
    ASSERT_EQ(KindOf(&s), static_cast<uint32_t>(VALUE_STRUCT));
    RValue speed = CallBuiltin("ref_create", {Copy(s), Str("speed")});
    RValue list = CallBuiltin("ref_create", {Copy(s), Str("list")});
    RValue second = CallBuiltin("ref_create", {Copy(list), Num(1)});
    EXPECT_EQ(Watch(speed), "4");
    EXPECT_EQ(Watch(second), "2");
    RValue seven = Num(7);
    ASSERT_TRUE(Ref_Get(HandleOf(speed))->Set(&seven));
    read = CallBuiltin("variable_struct_get", {Copy(s), Str("speed")});
    EXPECT_EQ(RValue_AsReal(&read), 7);

    RValue_Release(&s);
    Collect();
    Step(1);
    Collect();
    EXPECT_EQ(Watch(speed), "Unable to evaluate");
    EXPECT_EQ(Watch(second), "Unable to evaluate");
    EXPECT_FALSE(Ref_Get(HandleOf(second))->Set(&seven));
    RValue_Release(&inst);
    RValue_Release(&none);
}

// A section's copy holds a sprite preview's two references, and its paste
// writes them, as it does for the value controls.
TEST_F(DebugCheckViews, SpritePreviewIsCopiedAndPastedByBothReferences)
{
    RValue global;
    RValue_InitUndefined(&global);
    global.kind = VALUE_STRUCT;
    global.pObj = g_pGlobalObject;
    for (const auto& [name, value] : {std::pair{"ship_sprite", 3}, std::pair{"ship_frame", 1}}) {
        RValue none = CallBuiltin("variable_global_set", {Str(name), Num(value)});
        RValue_Release(&none);
    }
    RValue section = CallBuiltin("dbg_section", {Str("Ship")});
    ASSERT_EQ(KindOf(&section), static_cast<uint32_t>(VALUE_PTR));
    RValue none = CallBuiltin("dbg_sprite", {CallBuiltin("ref_create", {Copy(global), Str("ship_sprite")}),
                                             CallBuiltin("ref_create", {Copy(global), Str("ship_frame")})});
    const auto* s = static_cast<const DBGSection*>(section.ptr);
    ASSERT_EQ(s->controls.size(), 1u);
    const std::string text = s->CopyText();
    EXPECT_NE(text.find("\"ship_sprite\":3"), std::string::npos) << text;
    EXPECT_NE(text.find("\"ship_frame\":1"), std::string::npos) << text;

    s->PasteText("{ \"ship_sprite\": 5, \"ship_frame\": 2 }");
    for (const auto& [name, value] : {std::pair{"ship_sprite", 5}, std::pair{"ship_frame", 2}}) {
        RValue read = CallBuiltin("variable_global_get", {Str(name)});
        EXPECT_EQ(RValue_AsReal(&read), value) << name;
    }
    RValue_Release(&none);
}

// Where in the view's text field column the pointer turns into the text
// cursor (the field takes it), or -1.
int32_t TextFieldRow(DebugCheckViews& t)
{
    for (int32_t y = 32; y < 180; y += 3) {
        IO_OnMouseMove(240, y);
        t.Step(1);
        if (ImGui::GetMouseCursor() == ImGuiMouseCursor_TextInput) return y;
    }
    return -1;
}

// A text field whose reference no longer reads is disabled like the other
// widgets: the pointer over it finds nothing to edit.
TEST_F(DebugCheckViews, TextFieldOnAFreedInstanceIsDisabled)
{
    RValue inst = CallBuiltin("instance_create_depth", {Num(0), Num(0), Num(0), Num(0)});
    RValue none = CallBuiltin("variable_instance_set", {Copy(inst), Str("tag"), Str("abc")});
    RValue_Release(&none);
    RValue tag = CallBuiltin("ref_create", {Copy(inst), Str("tag")});
    RValue view = CallBuiltin("dbg_view", {Str("Edit"), testval::Bool(true), Num(10), Num(30), Num(300), Num(150)});
    RValue_Release(&view);
    none = CallBuiltin("dbg_text_input", {Copy(tag), Str("tag")});
    RValue_Release(&none);
    ShowOverlay(true);
    DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;  // the FPS window would cover the view
    Step(2);
    EXPECT_GE(TextFieldRow(*this), 0) << "the field of a live reference takes the pointer";

    none = CallBuiltin("instance_destroy", {inst});
    RValue_Release(&none);
    Step(2);
    ASSERT_EQ(Watch(tag), "Unable to evaluate");
    EXPECT_EQ(TextFieldRow(*this), -1) << "the field of a freed instance is still editable";
    RValue_Release(&tag);
}

// A view, section and controls named "" are drawn like any other: the
// widget library refuses a window without a name, which ended the game.
TEST_F(DebugCheckViews, ViewsAndControlsNamedEmptyAreDrawn)
{
    RValue none = CallBuiltin("variable_global_set", {Str("level"), Num(2)});
    RValue_Release(&none);
    RValue global;
    RValue_InitUndefined(&global);
    global.kind = VALUE_STRUCT;
    global.pObj = g_pGlobalObject;
    RValue level = CallBuiltin("ref_create", {Copy(global), Str("level")});
    for (const char* name : {"", "Second"}) {
        RValue view = CallBuiltin("dbg_view", {Str(name), testval::Bool(true)});
        RValue section = CallBuiltin("dbg_section", {Str("")});
        RValue_Release(&view);
        RValue_Release(&section);
        none = CallBuiltin("dbg_watch", {Copy(level), Str("")});
        RValue_Release(&none);
        none = CallBuiltin("dbg_button", {Str(""), Copy(level)});
        RValue_Release(&none);
        none = CallBuiltin("dbg_text", {Str("")});
        RValue_Release(&none);
    }
    ShowOverlay(true);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Run_Step()) << "frame " << i;
    ASSERT_EQ(DebugView_List().size(), 2u);
    EXPECT_EQ(DebugView_List()[0]->label, "");
    RValue_Release(&level);
}

// Sliders made without a range (which leaves the whole double range) or
// with limits past what the widget library takes are drawn: the library
// asserted on such limits and ended the game at the first frame.
TEST_F(DebugCheckViews, SlidersOfAnyRangeAreDrawn)
{
    RValue none = CallBuiltin("variable_global_set", {Str("pace"), Num(3)});
    RValue_Release(&none);
    RValue global;
    RValue_InitUndefined(&global);
    global.kind = VALUE_STRUCT;
    global.pObj = g_pGlobalObject;
    RValue pace = CallBuiltin("ref_create", {Copy(global), Str("pace")});
    const struct {
        const char* builtin;
        std::vector<double> range;
    } cases[] = {
        {"dbg_slider", {}},
        {"dbg_slider_int", {}},
        {"dbg_slider", {-1e30, 1e30}},
        {"dbg_slider", {0, 1e300}},
        {"dbg_slider", {std::nan(""), 1}},
        {"dbg_slider_int", {-3e9, 3e9}},
        {"dbg_slider_int", {0, 2147483647}},
    };
    for (const auto& c : cases) {
        std::vector<RValue> args = {Copy(pace)};
        for (double d : c.range) args.push_back(Num(d));
        none = CallBuiltin(c.builtin, args);
        RValue_Release(&none);
    }
    ShowOverlay(true);
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(Run_Step()) << "frame " << i;
    EXPECT_EQ(Watch(pace), "3");
    RValue_Release(&pace);
}

// A slider's label is the first text after its reference, whichever of
// the bounds come before it (a minimum alone included).
TEST_F(DebugCheckViews, SliderLabelsFollowTheBoundsGiven)
{
    RValue none = CallBuiltin("variable_global_set", {Str("pace"), Num(3)});
    RValue_Release(&none);
    RValue global;
    RValue_InitUndefined(&global);
    global.kind = VALUE_STRUCT;
    global.pObj = g_pGlobalObject;
    RValue pace = CallBuiltin("ref_create", {Copy(global), Str("pace")});
    const struct {
        std::vector<RValue> after;
        const char* label;
    } cases[] = {
        {{Str("Only")}, "Only"},
        {{Num(1), Str("From one")}, "From one"},
        {{Num(1), Num(9), Str("One to nine")}, "One to nine"},
    };
    for (const auto& c : cases)
        for (const char* builtin : {"dbg_slider", "dbg_slider_int"}) {
            std::vector<RValue> args = {Copy(pace)};  // the call releases them
            for (const RValue& a : c.after) args.push_back(Copy(a));
            none = CallBuiltin(builtin, std::move(args));
            RValue_Release(&none);
            ASSERT_FALSE(DebugView_List().empty());
            EXPECT_EQ(DebugView_List()[0]->sections.back()->controls.back()->label, c.label) << builtin;
        }
    for (auto& c : cases)
        for (RValue a : c.after) RValue_Release(&a);
    RValue_Release(&pace);
}

// A specifier number past the 64-bit range is read as the range's top and
// the entries after it keep that value, rather than counting past it.
TEST_F(DebugCheckViews, DropDownSpecifierNumbersAtTheTopOfTheRange)
{
    RValue none = CallBuiltin("variable_global_set", {Str("mode"), Num(0)});
    RValue_Release(&none);
    RValue global;
    RValue_InitUndefined(&global);
    global.kind = VALUE_STRUCT;
    global.pObj = g_pGlobalObject;
    RValue mode = CallBuiltin("ref_create", {Copy(global), Str("mode")});
    none = CallBuiltin("dbg_drop_down", {Copy(mode), Str("Low:-2,Big:99999999999999999999,Next")});
    RValue_Release(&none);
    ASSERT_EQ(DebugView_List().size(), 1u);
    const DBGControl* d = DebugView_List()[0]->sections.back()->controls.back();
    RValue v = Num(-2);
    EXPECT_EQ(DebugView_DropDownIndex(d, &v), 0);
    v = Num(9223372036854775807.0);
    EXPECT_EQ(DebugView_DropDownIndex(d, &v), 1);
    RValue_Release(&mode);
}

// Controls on variables whose values have no number (a text, undefined, an
// array), and an element reference whose key holds a text, are drawn as
// reads that failed: the frame goes on, the game keeps running and nothing
// is written.
TEST_F(DebugCheckViews, ValuesWithoutANumberAreDrawnAsFailedReads)
{
    RValue global;
    RValue_InitUndefined(&global);
    global.kind = VALUE_STRUCT;
    global.pObj = g_pGlobalObject;
    struct {
        const char* variable;
        RValue value;
    } values[] = {
        {"as_text", Str("hello")},
        {"as_undefined", testval::Undef()},
        {"as_array", CallBuiltin("array_create", {Num(2), Num(7)})},
    };
    std::vector<RValue> refs;
    for (const auto& v : values) {
        RValue none = CallBuiltin("variable_global_set", {Str(v.variable), Copy(v.value)});
        RValue_Release(&none);
        refs.push_back(CallBuiltin("ref_create", {Copy(global), Str(v.variable)}));
    }
    RValue keyed = CallBuiltin("ref_create", {Copy(refs[2]), Copy(refs[0])});  // as_array[as_text]
    refs.push_back(keyed);
    RValue view = CallBuiltin("dbg_view", {Str("Values"), testval::Bool(true), Num(0), Num(20), Num(320), Num(220)});
    RValue_Release(&view);
    for (const RValue& r : refs) {
        for (const char* control : {"dbg_slider", "dbg_slider_int", "dbg_checkbox", "dbg_colour", "dbg_text_input", "dbg_watch"}) {
            RValue none = CallBuiltin(control, {Copy(r)});
            RValue_Release(&none);
        }
        RValue none = CallBuiltin("dbg_drop_down", {Copy(r), Str("Low,Mid,High")});
        RValue_Release(&none);
        none = CallBuiltin("dbg_sprite", {Copy(r), Copy(r)});
        RValue_Release(&none);
    }
    ShowOverlay(true);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(Run_Step()) << "frame " << i;
    EXPECT_EQ(Watch(keyed), "Unable to evaluate");
    EXPECT_EQ(Watch(refs[0]), "hello");
    EXPECT_EQ(Watch(refs[1]), "undefined");
    EXPECT_EQ(Watch(refs[2]), "[ 7,7 ]");
    for (RValue& r : refs) RValue_Release(&r);
    for (auto& v : values) RValue_Release(&v.value);
}

}  // namespace
