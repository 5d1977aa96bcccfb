// Input faults seen from outside: window events fed through the window
// layer and the buffer recorder driven by its built-ins.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "Builtins.h"
#include "InputTestSupport.h"
#include "TestValues.h"
#include "core/IBuffer.h"
#include "input/IO_Recorder.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "platform/LoadSave.h"
#include "platform/Random.h"

namespace {

using testval::Num;
using testval::Str;

using InputCheck = InputWindow;

SDL_Event Wheel(uint32_t window, int32_t y, bool flipped)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = window;
    e.wheel.y = y;
    e.wheel.direction = flipped ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
    return e;
}

// A wheel event reports only its direction, however far it turned in one go.
TEST_F(InputCheck, WheelDirectionHoldsForLargeTurns)
{
    struct Case {
        int32_t y;
        bool flipped, up, down;
    };
    const Case cases[] = {
        {1, false, true, false},          {-1, false, false, true},        {273, false, true, false},
        {274, false, true, false},        {-275, false, false, true},      {600, false, true, false},
        {40000000, false, true, false},   {-40000000, false, false, true}, {INT32_MAX, false, true, false},
        {INT32_MIN, false, false, true},  {0, false, false, false},        {300, true, false, true},
        {INT32_MIN, true, true, false},
    };
    for (const Case& c : cases) {
        Push(Wheel(WindowId(), c.y, c.flipped));
        Step();
        EXPECT_EQ(IO_WheelUp(0), c.up) << c.y << (c.flipped ? " flipped" : "");
        EXPECT_EQ(IO_WheelDown(0), c.down) << c.y << (c.flipped ? " flipped" : "");
    }
}

struct InputCheckRecorder : InputWindow {
    std::filesystem::path root;
    void SetUp() override
    {
        InputWindow::SetUp();
        root = std::filesystem::temp_directory_path() / ("ostrel_inputcheck_" + std::to_string(getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
        LoadSave_SetSaveFolder(root.c_str());
        LoadSave_SetBundleFolder(root.c_str());
        IORecorder_Reset();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_ZABRO);
    }
    void TearDown() override
    {
        Function_Free();
        IORecorder_Reset();
        LoadSave_SetSaveFolder(nullptr);
        LoadSave_SetBundleFolder(nullptr);
        std::filesystem::remove_all(root);
        Http_ProcessResponses();
        InputWindow::TearDown();
    }
};

// A playback file loaded while a recording runs is refused whole: the
// recording keeps its own layout, frame count and random generator, so the
// file it saves plays back as it was recorded.
TEST_F(InputCheckRecorder, PlaybackLoadedDuringARecordingLeavesTheRecordingWhole)
{
    // Another recording, keyboard only, of 3 frames.
    CallBuiltin("vtk_record_input_playback", {Num(4)});
    for (int i = 0; i < 3; ++i) Step();
    CallBuiltin("vtk_save_input_playback", {Str("other.bin")});
    ASSERT_TRUE(std::filesystem::exists(root / "other.bin"));

    // This recording: the mouse of device 0, 4 frames, with the other file
    // loaded after the second.
    Random_SetSeed(77);
    RandomState before;
    Random_GetState(&before);
    CallBuiltin("vtk_record_input_playback", {Num(1)});
    std::vector<bool> held;
    for (int frame = 0; frame < 4; ++frame) {
        Push(Button(frame % 2 == 0, SDL_BUTTON_LEFT, 3, 4));
        Step();
        held.push_back(IO_ButtonDown(1, 0));
        if (frame == 1) {
            CallBuiltin("vtk_input_playback", {Str("other.bin")});
            EXPECT_NE(std::string(consoles.error.Text()).find("Input already recording, can't load playback other.bin\n"),
                      std::string::npos);
            EXPECT_TRUE(IORecorder_IsRecording());
            RandomState now;
            Random_GetState(&now);
            EXPECT_EQ(std::memcmp(now.words, before.words, sizeof now.words), 0) << "the generator was restored";
        }
    }
    EXPECT_EQ(IORecorder_FrameCount(), 4);
    CallBuiltin("vtk_save_input_playback", {Str("mine.bin")});

    consoles.error.Clear();
    Input_ResetAll();
    CallBuiltin("vtk_input_playback", {Str("mine.bin")});
    EXPECT_NE(std::string(consoles.error.Text()).find("Found input playback of 4 frames \n"), std::string::npos)
        << consoles.error.Text();
    for (int frame = 0; frame < 4; ++frame) {
        Step();
        EXPECT_EQ(IO_ButtonDown(1, 0), held[frame]) << frame;
    }
    Step();
    EXPECT_FALSE(IORecorder_IsPlaying());
}

// The recording's buffer deleted by the script (it can reach it by its
// index): saving reports it, and a new recording can start afterwards.
TEST_F(InputCheckRecorder, ARecordBufferDeletedUnderTheRecordingLetsANewOneStart)
{
    const int32_t probe = Buffer_Create(1, buffer_grow, 1);
    Buffer_Free(probe);
    CallBuiltin("vtk_record_input_playback", {Num(1)});
    ASSERT_TRUE(IORecorder_IsRecording());
    ASSERT_NE(Buffer_Get(probe), nullptr) << "the recording takes the free index";
    Buffer_Free(probe);
    Step();
    CallBuiltin("vtk_save_input_playback", {Str("gone.bin")});
    EXPECT_NE(std::string(consoles.error.Text()).find("Unable to find RecordBuffer, can't save recording\n"),
              std::string::npos);
    consoles.error.Clear();
    CallBuiltin("vtk_record_input_playback", {Num(1)});
    EXPECT_TRUE(IORecorder_IsRecording()) << consoles.error.Text();
    Step();
    CallBuiltin("vtk_save_input_playback", {Str("next.bin")});
    EXPECT_TRUE(std::filesystem::exists(root / "next.bin"));
}

// A follow-on game starts with the recorder idle: a recording of the game
// before it no longer writes into the buffer that now holds that index.
TEST_F(InputCheckRecorder, AFollowOnGameStartsWithTheRecorderIdle)
{
    const int32_t probe = Buffer_Create(1, buffer_grow, 1);
    Buffer_Free(probe);
    CallBuiltin("vtk_record_input_playback", {Num(5)});
    ASSERT_TRUE(IORecorder_IsRecording());
    Step();

    // The game ends (its buffers go) and the next one starts.
    Buffer_Free(probe);
    Input_ResetAll();
    EXPECT_FALSE(IORecorder_IsRecording());
    EXPECT_FALSE(IORecorder_IsPlaying());
    const int32_t mine = Buffer_Create(16, buffer_fixed, 1);
    ASSERT_EQ(mine, probe);
    IBuffer* b = Buffer_Get(mine);
    std::memset(b->Data(), 0x5A, 16);
    Step();
    Step();
    EXPECT_EQ(b->Size(), 16);
    for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(b->Data()[i], 0x5A) << i;
    CallBuiltin("vtk_record_input_playback", {Num(1)});
    EXPECT_TRUE(IORecorder_IsRecording()) << consoles.error.Text();
    Buffer_Free(mine);
}

}  // namespace
