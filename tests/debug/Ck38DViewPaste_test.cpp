// A debug view section's Copy and Paste buttons through the system
// clipboard: what Copy gives, Paste takes back, read as the engine reads
// JSON.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "Builtins.h"
#include "OverlayGame.h"
#include "TestValues.h"
#include "debug/Debug_OverlayFlags.h"

namespace Ck38DView {

using namespace overlaygame;
using testval::Num;
using testval::Str;

struct Ck38DViewPaste : OverlayGameTest {
    // The section's Copy (0) or Paste (1) button clicked: false when the
    // view's sections are not on screen.
    static bool ClickSectionButton(int32_t which)
    {
        const ImGuiContext& g = *ImGui::GetCurrentContext();
        for (const ImGuiWindow* w : g.Windows) {
            if (!w->Active || !strstr(w->Name, "##Sections")) continue;
            const float x = w->Pos.x + w->Size.x - (which == 0 ? 122.0f : 60.0f) + 30.0f;
            Click(static_cast<int32_t>(x), static_cast<int32_t>(w->Pos.y + 10.0f));
            Step(1);
            return true;
        }
        return false;
    }
    static std::string GlobalJson(const char* name)
    {
        RValue j = CallBuiltin("json_stringify", {CallBuiltin("variable_global_get", {Str(name)})});
        std::string out = KindOf(&j) == VALUE_STRING ? RValue_GetText(&j) : "<none>";
        RValue_Release(&j);
        return out;
    }
};

// Paste read the clipboard with json-c's own defaults, not as the engine
// reads JSON: a value nested more than 32 deep, which Copy writes, made the
// whole text unreadable and nothing was pasted; an integer past the 64-bit
// range was clamped to its end. Paste now reads as json_parse does.
TEST_F(Ck38DViewPaste, PasteTakesBackWhatCopyGaveAndReadsNumbersAsTheEngineDoes)
{
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "[";
    deep += "1";
    for (int i = 0; i < 40; ++i) deep += "]";
    Discard(CallBuiltin("variable_global_set", {Str("ck38_deep"), CallBuiltin("json_parse", {Str(deep.c_str())})}));
    Discard(CallBuiltin("variable_global_set", {Str("ck38_speed"), Num(2.5)}));
    Discard(CallBuiltin("dbg_view", {Str("Tune"), testval::Bool(true), Num(10), Num(30), Num(300), Num(150)}));
    Discard(CallBuiltin("dbg_section", {Str("Values")}));
    Discard(
        CallBuiltin("dbg_slider", {CallBuiltin("ref_create", {GlobalScope(), Str("ck38_speed")}), Num(0), Num(10)}));
    Discard(CallBuiltin("dbg_text_input", {CallBuiltin("ref_create", {GlobalScope(), Str("ck38_deep")})}));
    ShowOverlay(true);
    DebugOverlayFlags &= ~DEBUG_OVERLAY_FPS;  // the FPS window would cover the view
    Step(3);
    const std::string deepJson = GlobalJson("ck38_deep");

    ASSERT_TRUE(ClickSectionButton(0));
    RValue copied = CallBuiltin("clipboard_get_text", {});
    ASSERT_EQ(KindOf(&copied), static_cast<uint32_t>(VALUE_STRING));
    EXPECT_NE(std::string(RValue_GetText(&copied)).find("ck38_speed"), std::string::npos);
    RValue_Release(&copied);
    Discard(CallBuiltin("variable_global_set", {Str("ck38_deep"), Num(0)}));
    Discard(CallBuiltin("variable_global_set", {Str("ck38_speed"), Num(9)}));
    ASSERT_TRUE(ClickSectionButton(1));
    EXPECT_EQ(Text(CallBuiltin("variable_global_get", {Str("ck38_speed")})), "2.50");
    EXPECT_EQ(GlobalJson("ck38_deep"), deepJson);

    Discard(CallBuiltin("clipboard_set_text", {Str("{\"ck38_speed\": 100000000000000000000}")}));
    ASSERT_TRUE(ClickSectionButton(1));
    RValue speed = CallBuiltin("variable_global_get", {Str("ck38_speed")});
    EXPECT_EQ(KindOf(&speed), static_cast<uint32_t>(VALUE_NUMBER));
    EXPECT_EQ(RValue_AsReal(&speed), 1e20);
    RValue_Release(&speed);
}

}  // namespace Ck38DView
