// A recording kept after its save failed, saved again once a playback was
// loaded and played in between: the file holds the recording's frames and
// says so, not the playback's count.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "Builtins.h"
#include "RecorderFolderTest.h"
#include "TestValues.h"
#include "input/IO_Recorder.h"
#include "library/Async_Queue.h"
#include "platform/LoadSave.h"

namespace {

namespace fs = std::filesystem;
using testval::Num;
using testval::Str;

struct Check24Pad_KeptRecording : RecorderFolderTest {
    Check24Pad_KeptRecording() : RecorderFolderTest("ostrel_keptrecording_") {}
    void TearDown() override
    {
        EndRecorderFolder();
        Async_ClearRequests();
        InputWindow::TearDown();
    }
    // Records K held in the frames where held[i] is set.
    void Record(const std::vector<bool>& held)
    {
        Call("vtk_record_input_playback", {Num(IORECORDER_KEYBOARD)});
        ASSERT_TRUE(IORecorder_IsRecording());
        bool down = false;
        for (bool h : held) {
            if (h != down) Push(Key(h, SDL_SCANCODE_K));
            down = h;
            Step();
        }
        if (down) Push(Key(false, SDL_SCANCODE_K));
    }
};

TEST_F(Check24Pad_KeptRecording, ASavedKeptRecordingCountsItsOwnFrames)
{
    Record({true});
    Call("vtk_save_input_playback", {Str("short.bin")});
    ASSERT_TRUE(fs::exists(root / "short.bin"));

    fs::create_directories(root / "taken.bin");  // a folder: the save fails
    Record({true, false, true, true});
    Call("vtk_save_input_playback", {Str("taken.bin")});
    ASSERT_TRUE(Logged("Unable to write input recording taken.bin")) << consoles.error.Text();

    // The one-frame playback, loaded and played out while the recording waits.
    Call("vtk_input_playback", {Str("short.bin")});
    for (int32_t frame = 0; frame < 3; ++frame) Step();
    ASSERT_FALSE(IORecorder_IsPlaying());

    Call("vtk_save_input_playback", {Str("kept.bin")});
    ASSERT_TRUE(fs::exists(root / "kept.bin")) << consoles.error.Text();
    consoles.error.Clear();
    Input_ResetAll();
    Call("vtk_input_playback", {Str("kept.bin")});
    EXPECT_TRUE(Logged("Found input playback of 4 frames \n")) << consoles.error.Text();
    // All four frames play, then the playback ends.
    for (double h : {1.0, 0.0, 1.0, 1.0}) {
        Step();
        EXPECT_EQ(Call("keyboard_check", {Num('K')}), h);
    }
    EXPECT_TRUE(IORecorder_IsPlaying());
    Step();
    EXPECT_FALSE(IORecorder_IsPlaying());
}

}  // namespace
