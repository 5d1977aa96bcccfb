// The Log window's "Copy" button, clicked as a player clicks it, and what
// the system clipboard then holds.
#include <gtest/gtest.h>

#include <imgui.h>
#include <imgui_internal.h>

#include <string>

#include "OverlayGame.h"
#include "debug/Debug_Log.h"
#include "input/IO_State.h"

namespace {

using namespace overlaygame;
using testval::Str;

struct Check26Overlay_LogWindow : OverlayGameTest {
    static std::string SystemClipboard()
    {
        RValue t = CallBuiltin("clipboard_get_text", {});
        std::string out = KindOf(&t) == VALUE_STRING ? RValue_GetText(&t) : "<no text>";
        RValue_Release(&t);
        return out;
    }
    // Where the pointer rests over the console window's button of that
    // label; false when it is nowhere in the window's bottom rows.
    static bool FindButton(const char* label, int32_t* x, int32_t* y)
    {
        ImGuiWindow* w = ImGui::FindWindowByName("console");
        if (!w) return false;
        const ImGuiID id = ImHashStr(label, 0, w->ID);
        for (*y = kRoomH - 40; *y < kRoomH; *y += 4) {
            for (*x = kRoomW - 4; *x > kRoomW / 2; *x -= 8) {
                IO_OnMouseMove(*x, *y);
                Step(1);
                if (GImGui->HoveredIdPreviousFrame == id) return true;
            }
        }
        return false;
    }
};

// "Copy" started the widget library's clipboard logging after the log text
// had been drawn: the window's end closed the logging at once, and the
// clipboard was given an empty line in place of the log (losing what it
// held). It now holds the log as the window shows it.
TEST_F(Check26Overlay_LogWindow, CopyPutsTheLogOnTheClipboard)
{
    DebugLog_Clear();
    DebugLog_AppendOutput("first line\n");
    DebugLog_AppendOutput("second line\n");
    Discard(CallBuiltin("clipboard_set_text", {Str("before")}));
    Discard(CallBuiltin("show_debug_log", {testval::Bool(true)}));
    Step(2);
    // The whole window on the game's small screen.
    ImGui::SetWindowPos("console", ImVec2(0, 0));
    ImGui::SetWindowSize("console", ImVec2(kRoomW, kRoomH));
    Step(2);
    int32_t x = 0, y = 0;
    ASSERT_TRUE(FindButton("Copy", &x, &y));
    Click(x, y);
    EXPECT_EQ(SystemClipboard(), "first line\nsecond line\n");
    EXPECT_EQ(DebugLog_Text(), "first line\nsecond line\n") << "the log stays";
}

}  // namespace
