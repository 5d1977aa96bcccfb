// The overlay's command console with its input line nearly full: a name
// chosen from the completions that no longer fits leaves the line as typed;
// and a completion that is one very long game string.
#include <gtest/gtest.h>

#include <imgui.h>

#include <algorithm>
#include <string>

#include "OverlayGame.h"
#include "data/Strings.h"
#include "debug/Debug_OverlayFlags.h"
#include "input/IO_State.h"

namespace Ck45DbgConsoleFull {

using namespace overlaygame;

struct Ck45DbgConsoleFull : OverlayGameTest {
    std::string Printed() const { return std::string(consoles.release.Text()) + consoles.error.Text(); }
    // The end of the first printed line (the echo of the line run).
    std::string EchoEnd() const
    {
        const std::string out = Printed();
        const size_t end = out.find('\n');
        return end == std::string::npos || end < 30 ? out : out.substr(end - 30, 30);
    }
    void ClearPrinted()
    {
        consoles.error.m_text.clear();
        consoles.release.m_text.clear();
    }
};

// The chosen name replaced the word by deleting it and then inserting the
// name, which the input line refuses when it would not fit: the typed word
// was gone and nothing took its place.
TEST_F(Ck45DbgConsoleFull, ANameThatDoesNotFitLeavesTheTypedWord)
{
    Discard(CallBuiltin("show_debug_log", {testval::Bool(true)}));
    Step(3);
    ClearPrinted();
    // 1,022 characters, the most the line holds less one: "string_len" becomes
    // "string_length" only if three more fit.
    const std::string line = "string_length " + std::string(997, 'x') + " string_len";
    ASSERT_EQ(line.size(), 1022u);
    Type(line.c_str());
    Press(kKeyTab);
    Step(2);
    Press(kKeyEnter);  // takes the highlighted name
    Press(kKeyEnter);  // runs the line
    EXPECT_NE(Printed().find(">" + line + "\n"), std::string::npos) << EchoEnd();

    // With room for it, the name replaces the word.
    ClearPrinted();
    const std::string shorter = "string_length " + std::string(990, 'x') + " string_len";
    Type(shorter.c_str());
    Press(kKeyTab);
    Step(2);
    Press(kKeyEnter);
    Press(kKeyEnter);
    EXPECT_NE(Printed().find(">" + shorter + "gth\n"), std::string::npos) << EchoEnd();
}

// A game string offered as a completion can be one long line (a minified
// JSON text): the popup drew it whole, and the widget library kept room for
// four vertices per byte of it.
TEST_F(Ck45DbgConsoleFull, ALongGameStringIsOfferedWithRoomForWhatShows)
{
    const std::string blob = "{\"ck45\":\"" + std::string(2000000, 'q') + "\"}";
    g_StringTable.push_back(blob.c_str());
    Discard(CallBuiltin("show_debug_log", {testval::Bool(true)}));
    Step(3);
    // The log window at the top left and low enough for the popup below it to show.
    ImGui::SetWindowPos("console", ImVec2(0, 0));
    ImGui::SetWindowSize("console", ImVec2(300, 100));
    Type("ck45");
    Press(kKeyTab);
    Step(2);
    const ImDrawData* data = ImGui::GetDrawData();
    ASSERT_NE(data, nullptr);
    int room = 0;
    for (int l = 0; l < data->CmdListsCount; ++l) room = std::max(room, data->CmdLists[l]->VtxBuffer.Capacity);
    EXPECT_LT(room, 200000);
    Press(kKeyEscape);
    Step(1);
    g_StringTable.pop_back();
}

}  // namespace Ck45DbgConsoleFull
