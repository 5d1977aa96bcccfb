// Input faults found from outside through the built-ins game code calls: a
// run played back from a "-playback" file drives the mouse it recorded.
#include <unistd.h>

#include <filesystem>
#include <string>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "core/Code_Function.h"
#include "core/Error.h"
#include "input/IO_Record.h"

namespace {

using testval::Num;

struct InpAudit9Input : InputWindow {
    std::string recordFile = "InpAudit9_" + std::to_string(getpid()) + ".rec";
    void SetUp() override
    {
        InputWindow::SetUp();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        Function_AddArea(BUILTIN_AREA_ZABRO);
    }
    void TearDown() override
    {
        IOFileRecord_Close();
        std::filesystem::remove(recordFile);
        Function_Free();
        InputWindow::TearDown();
    }
    static double InpAudit9_Real(const char* name, double arg) { return CallBuiltin(name, {Num(arg)}).val; }
};

// The mouse's window position of each recorded frame is where the mouse is
// when the file plays back: device 0 reads it, as it read the live mouse.
TEST_F(InpAudit9Input, PlaybackMovesTheMouseItRecorded)
{
    IOFileRecord_Open(recordFile.c_str(), nullptr);
    ASSERT_TRUE(IOFileRecord_IsRecording());
    const int32_t path[][2] = {{12, 34}, {200, 150}};
    for (const auto& at : path) {
        Push(Motion(at[0], at[1]));
        Step();
        ASSERT_EQ(InpAudit9_Real("device_mouse_raw_x", 0), at[0]);
    }
    IOFileRecord_Close();

    Input_ResetAll();
    IOFileRecord_Open(nullptr, recordFile.c_str());
    ASSERT_TRUE(IOFileRecord_IsPlayback());
    for (const auto& at : path) {
        Push(Motion(300, 5));  // live input is not used
        Step();
        EXPECT_EQ(InpAudit9_Real("device_mouse_raw_x", 0), at[0]);
        EXPECT_EQ(InpAudit9_Real("device_mouse_raw_y", 0), at[1]);
        EXPECT_EQ(InpAudit9_Real("device_mouse_x", 0), at[0]);
    }
    // Past the end the last position holds.
    Step();
    EXPECT_EQ(InpAudit9_Real("device_mouse_raw_x", 0), 200);
}

}  // namespace
