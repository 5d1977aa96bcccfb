// Characters typed while the overlay is hidden: they were typed into the
// game, and the overlay's text fields never see them.
#include <gtest/gtest.h>

#include <imgui.h>

#include <string>

#include "OverlayGame.h"
#include "debug/Debug_OverlayFlags.h"

namespace {

using namespace overlaygame;

struct Check26Overlay_HiddenTyping : OverlayGameTest {
    static void ShowLog(bool on)
    {
        RValue r = CallBuiltin("show_debug_log", {testval::Bool(on)});
        RValue_Release(&r);
    }
    std::string Printed() const { return std::string(consoles.release.Text()) + consoles.error.Text(); }
};

// A game that opens and closes its console with show_debug_log: the line
// typed into the console before it closed is there when it opens again, and
// what the player typed while playing in between is not. The characters
// were kept for the widget library while no frame of it was drawn, and all
// went into the console's line (the field that had the keyboard) the frame
// it showed again; Enter then ran them as a command.
TEST_F(Check26Overlay_HiddenTyping, GameplayTypingStaysOutOfTheConsoleLine)
{
    ShowLog(true);
    Step(3);
    ASSERT_TRUE(ImGui::GetIO().WantTextInput) << "the console's line has the keyboard";
    Type("show_debug_message ab");
    ShowLog(false);
    Step(1);
    ASSERT_EQ(DebugOverlayFlags, 0u) << "the overlay is hidden";
    for (int i = 0; i < 5; ++i) Type("wasd");
    EXPECT_EQ(ImGui::GetIO().InputQueueCharacters.Size, 0) << "nothing piles up while hidden";

    ShowLog(true);
    Step(3);
    consoles.error.m_text.clear();
    consoles.release.m_text.clear();
    Type("cd");
    Press(kKeyEnter);
    EXPECT_NE(Printed().find(">show_debug_message abcd\n"), std::string::npos) << Printed();
    EXPECT_EQ(Printed().find("wasd"), std::string::npos) << Printed();
    EXPECT_EQ(std::string(consoles.release.Text()), "abcd\n");
}

}  // namespace
