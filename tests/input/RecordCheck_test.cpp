// The buffer recorder driven through its built-ins, as a game would: window
// events recorded, saved, loaded and played back frame by frame; damaged
// files of every length; and the interaction built-ins given bad key codes.
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <zlib.h>

#include "Builtins.h"
#include "RecorderFolderTest.h"
#include "TestValues.h"
#include "core/IBuffer.h"
#include "input/IO_Recorder.h"
#include "library/Buffer_Manager.h"
#include "library/Async_Queue.h"
#include "platform/LoadSave.h"

namespace {

namespace fs = std::filesystem;
using testval::Num;
using testval::Str;

struct RecordCheck : RecorderFolderTest {
    RecordCheck() : RecorderFolderTest("ostrel_recordcheck_") {}
    void TearDown() override
    {
        EndRecorderFolder();
        Http_ProcessResponses();
        InputWindow::TearDown();
    }
    std::vector<uint8_t> Read(const char* name) const
    {
        std::ifstream in(root / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const char* name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream(root / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    // What the game's checks report this frame.
    static std::vector<double> Seen()
    {
        return {Call("keyboard_check", {Num('K')}),          Call("keyboard_check_pressed", {Num('K')}),
                Call("keyboard_check_released", {Num('K')}), Call("keyboard_check", {Num(0x25)}),
                Call("keyboard_check", {Num(0)}),            Call("keyboard_check", {Num(1)}),
                Call("keyboard_check_pressed", {Num(1)}),    Call("mouse_check_button", {Num(1)}),
                Call("mouse_check_button_pressed", {Num(1)}), Call("mouse_check_button_released", {Num(3)}),
                Call("mouse_check_button", {Num(-1)}),       Call("mouse_check_button", {Num(0)}),
                Call("device_mouse_raw_x", {Num(0)}),        Call("device_mouse_raw_y", {Num(0)}),
                Call("mouse_wheel_up"),                      Call("mouse_wheel_down")};
    }
};

// Keys and both mouse buttons recorded through the window; the playback shows
// the checks the same values, frame by frame, while the live input is still.
// Neither mechanism starts while the other runs.
TEST_F(RecordCheck, PlaybackShowsTheChecksWhatTheRecordingSaw)
{
    Call("vtk_record_input_playback", {Num(IORECORDER_MOUSE | IORECORDER_KEYBOARD)});
    ASSERT_TRUE(IORecorder_IsRecording());
    Call("vtk_input_playback", {Str("none.bin")});
    EXPECT_TRUE(Logged("Input already recording, can't"));
    EXPECT_FALSE(IORecorder_IsPlaying());

    std::vector<std::vector<double>> recorded;
    for (int frame = 0; frame < 6; ++frame) {
        if (frame == 0) Push(Key(true, SDL_SCANCODE_K));
        if (frame == 1) {
            Push(Key(true, SDL_SCANCODE_LEFT));
            SDL_Event wheel{};
            wheel.type = SDL_MOUSEWHEEL;
            wheel.wheel.windowID = WindowId();
            wheel.wheel.y = -1;
            Push(wheel);
        }
        if (frame == 2) Push(Motion(12, 20)), Push(Button(true, SDL_BUTTON_LEFT, 12, 20));
        if (frame == 3) Push(Motion(40, 50)), Push(Button(true, SDL_BUTTON_MIDDLE, 40, 50));
        if (frame == 4) Push(Button(false, SDL_BUTTON_MIDDLE, 60, 70)), Push(Key(false, SDL_SCANCODE_K));
        if (frame == 5) Push(Key(false, SDL_SCANCODE_LEFT)), Push(Button(false, SDL_BUTTON_LEFT, 80, 90));
        Step();
        recorded.push_back(Seen());
    }
    EXPECT_EQ(recorded[0][0], 1);
    EXPECT_EQ(recorded[4][2], 1);
    EXPECT_EQ(recorded[4][9], 1);
    EXPECT_EQ(recorded[3][12], 40);
    EXPECT_EQ(recorded[1][15], 1);
    Call("vtk_save_input_playback", {Str("run.bin")});
    ASSERT_FALSE(IORecorder_IsRecording());

    Input_ResetAll();
    consoles.error.Clear();
    Call("vtk_input_playback", {Str("run.bin")});
    EXPECT_TRUE(Logged("Found input playback of 6 frames \n")) << consoles.error.Text();
    ASSERT_TRUE(IORecorder_IsPlaying());
    Call("vtk_record_input_playback", {Num(1)});
    EXPECT_TRUE(Logged("Input already playing back, can't record\n"));
    Call("vtk_input_playback", {Str("run.bin")});
    EXPECT_TRUE(Logged("Input already playing back\n"));
    for (int frame = 0; frame < 6; ++frame) {
        Step();
        EXPECT_EQ(Seen(), recorded[frame]) << "frame " << frame;
    }
    Step();
    EXPECT_FALSE(IORecorder_IsPlaying());
}

// A recording of two frames cut at every length, once as the saved file and
// once inside the compressed stream: each is refused with a line or plays
// only the whole frames it holds, and nothing reads past the data.
TEST_F(RecordCheck, EveryCutOfARecordingIsRefusedOrPlaysOnlyWholeFrames)
{
    Call("vtk_record_input_playback", {Num(IORECORDER_MOUSE)});
    Push(Button(true, SDL_BUTTON_LEFT, 5, 6));
    Step();
    Step();
    Call("vtk_save_input_playback", {Str("two.bin")});
    const std::vector<uint8_t> packed = Read("two.bin");
    ASSERT_FALSE(packed.empty());
    std::vector<uint8_t> raw(4096);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, packed.data(), packed.size()), Z_OK);
    raw.resize(rawSize);
    const size_t header = 22 * 4 + 2, frameBytes = IORECORDER_DEVICE_VALUES * 4;
    ASSERT_EQ(raw.size(), header + 2 * frameBytes);

    auto play = [this](const std::vector<uint8_t>& bytes) {
        IORecorder_Reset();
        Input_ResetAll();
        Write("cut.bin", bytes);
        consoles.error.Clear();
        Call("vtk_input_playback", {Str("cut.bin")});
        if (!Logged("Found input playback")) return 0;
        int played = 0;
        for (int i = 0; i < 4; ++i) {
            Step();
            if (!IORecorder_IsPlaying()) break;
            ++played;
        }
        return played;
    };
    for (size_t n = 0; n < packed.size(); ++n) {
        EXPECT_EQ(play(std::vector<uint8_t>(packed.begin(), packed.begin() + static_cast<std::ptrdiff_t>(n))), 0) << n;
    }
    EXPECT_EQ(play(packed), 2);
    for (size_t n = 0; n <= raw.size(); ++n) {
        std::vector<uint8_t> out(compressBound(n) + 16);
        uLongf outSize = out.size();
        ASSERT_EQ(compress(out.data(), &outSize, raw.data(), n), Z_OK);
        out.resize(outSize);
        const int whole = n < header ? 0 : static_cast<int>((n - header) / frameBytes);
        EXPECT_LE(play(out), whole) << n;
    }
}

// A save that cannot be written keeps the recording: saved again under a
// name that can be written, it plays back every frame.
TEST_F(RecordCheck, AFailedSaveKeepsTheRecordingForAnotherSave)
{
    fs::create_directories(root / "taken.bin");  // a folder: no file can be written there
    Call("vtk_record_input_playback", {Num(IORECORDER_KEYBOARD)});
    for (int frame = 0; frame < 3; ++frame) {
        Push(Key(frame != 1, SDL_SCANCODE_K));
        Step();
    }
    Call("vtk_save_input_playback", {Str("taken.bin")});
    EXPECT_TRUE(Logged("Unable to write input recording taken.bin\n")) << consoles.error.Text();
    EXPECT_FALSE(IORecorder_IsRecording());
    Step();  // not recorded: the recording ended with the save
    Call("vtk_record_input_playback", {Num(IORECORDER_KEYBOARD)});
    EXPECT_TRUE(Logged("Record buffer already set, can't record\n")) << consoles.error.Text();

    consoles.error.Clear();
    Call("vtk_save_input_playback", {Str("kept.bin")});
    EXPECT_FALSE(Logged("can't save recording")) << consoles.error.Text();
    ASSERT_TRUE(fs::exists(root / "kept.bin"));
    Input_ResetAll();
    Call("vtk_input_playback", {Str("kept.bin")});
    EXPECT_TRUE(Logged("Found input playback of 3 frames \n")) << consoles.error.Text();
    const double held[] = {1, 0, 1};
    for (double h : held) {
        Step();
        EXPECT_EQ(Call("keyboard_check", {Num('K')}), h);
    }
    // Saved, the buffer is gone: once the playback ends a new recording starts.
    Step();
    ASSERT_FALSE(IORecorder_IsPlaying());
    Call("vtk_record_input_playback", {Num(IORECORDER_KEYBOARD)});
    EXPECT_TRUE(IORecorder_IsRecording()) << consoles.error.Text();
}

// The script frees the recorder's buffer by its index and makes its own,
// which takes that index: the recorder neither writes, reads nor frees it.
TEST_F(RecordCheck, ABufferTheScriptMadeInTheRecordersPlaceIsLeftAlone)
{
    const int32_t probe = Buffer_Create(1, buffer_grow, 1);
    Buffer_Free(probe);
    auto scriptBuffer = [probe] {
        Buffer_Free(probe);
        const int32_t mine = Buffer_Create(16, buffer_fixed, 1);
        EXPECT_EQ(mine, probe);
        std::memset(Buffer_Get(mine)->Data(), 0x5A, 16);
        return Buffer_Get(mine);
    };
    auto untouched = [probe](IBuffer* b) {
        ASSERT_EQ(Buffer_Get(probe), b);
        EXPECT_EQ(b->Size(), 16);
        EXPECT_EQ(b->Position(), 0);
        for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(b->Data()[i], 0x5A) << i;
    };

    Call("vtk_record_input_playback", {Num(IORECORDER_MOUSE)});
    Step();
    IBuffer* mine = scriptBuffer();
    Step();
    Step();
    EXPECT_TRUE(Logged("Unable to find RecordBuffer, can't record frame\n")) << consoles.error.Text();
    untouched(mine);
    Call("vtk_save_input_playback", {Str("lost.bin")});
    EXPECT_TRUE(Logged("Unable to find RecordBuffer, can't save recording\n"));
    untouched(mine);
    Buffer_Free(probe);

    Call("vtk_record_input_playback", {Num(IORECORDER_MOUSE)});
    Step();
    Step();
    Call("vtk_save_input_playback", {Str("two.bin")});
    Call("vtk_input_playback", {Str("two.bin")});
    ASSERT_TRUE(IORecorder_IsPlaying());
    mine = scriptBuffer();
    consoles.error.Clear();
    Step();
    EXPECT_TRUE(Logged("Unable to find PlayBuffer, can't playback frame\n")) << consoles.error.Text();
    untouched(mine);
    IORecorder_Reset();
    untouched(mine);
    Buffer_Free(probe);
}

// Key codes, buttons and devices out of range: every check reads 0, the
// setters change nothing, and the state stays usable. Values the argument
// getter folds into range (NaN, infinities) only must not harm the state.
TEST_F(RecordCheck, BadCodesReadAsNothingAndChangeNothing)
{
    Push(Key(true, SDL_SCANCODE_K));
    Push(Motion(7, 8));
    Push(Button(true, SDL_BUTTON_LEFT, 7, 8));
    Step();
    ASSERT_EQ(Call("device_mouse_raw_x", {Num(0)}), 7);
    const double badKeys[] = {-5, -1, 256, 300, 65536, 2147483648.0, -2147483649.0};
    const double badButtons[] = {-5, -2, 6, 300, 2147483648.0, -2147483649.0};
    for (double k : badKeys) {
        EXPECT_EQ(Call("keyboard_check", {Num(k)}), 0) << k;
        EXPECT_EQ(Call("keyboard_check_pressed", {Num(k)}), 0) << k;
        EXPECT_EQ(Call("keyboard_check_released", {Num(k)}), 0) << k;
        EXPECT_EQ(Call("keyboard_check_direct", {Num(k)}), 0) << k;
        // An unmapped code reads as itself, held at the int32 range's ends.
        EXPECT_EQ(Call("keyboard_get_map", {Num(k)}), std::clamp(k, double(INT32_MIN), double(INT32_MAX))) << k;
        Call("keyboard_clear", {Num(k)});
        Call("keyboard_set_map", {Num(k), Num('Q')});
        Call("keyboard_set_map", {Num('J'), Num(k)});
        Call("keyboard_key_press", {Num(k)});
        Call("keyboard_key_release", {Num(k)});
    }
    for (double b : badButtons) {
        EXPECT_EQ(Call("mouse_check_button", {Num(b)}), 0) << b;
        EXPECT_EQ(Call("mouse_check_button_pressed", {Num(b)}), 0) << b;
        EXPECT_EQ(Call("mouse_check_button_released", {Num(b)}), 0) << b;
        EXPECT_EQ(Call("device_mouse_check_button", {Num(b), Num(1)}), 0) << b;
        EXPECT_EQ(Call("device_mouse_raw_x", {Num(b)}), 0) << b;
        Call("mouse_clear", {Num(b)});
    }
    const double folded[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(), 1e300, -1e300};
    for (double v : folded) {
        const char* oneArg[] = {"keyboard_check", "keyboard_check_pressed", "keyboard_check_released",
                                "keyboard_check_direct", "keyboard_get_map", "mouse_check_button",
                                "mouse_check_button_pressed", "device_mouse_raw_x", "device_mouse_x"};
        for (const char* name : oneArg) Call(name, {Num(v)});
        Call("device_mouse_check_button", {Num(v), Num(v)});
        Call("keyboard_set_map", {Num(v), Num(v)});
        Call("keyboard_key_press", {Num(v)});
    }
    Push(Key(true, SDL_SCANCODE_J));  // mapped to a code no key has: dropped
    Step();
    EXPECT_EQ(Call("keyboard_check", {Num('K')}), 1);
    EXPECT_EQ(Call("keyboard_check", {Num('J')}), 0);
    EXPECT_EQ(Call("mouse_check_button", {Num(1)}), 1);
    EXPECT_EQ(Call("device_mouse_raw_x", {Num(0)}), 7);
    Call("keyboard_unset_map");
    EXPECT_EQ(Call("keyboard_get_map", {Num('J')}), 'J');
    Call("io_clear");
    EXPECT_EQ(Call("keyboard_check", {Num(0)}), 1);
    EXPECT_EQ(Call("mouse_check_button", {Num(0)}), 1);
}

}  // namespace
