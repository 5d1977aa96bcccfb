// Recordings damaged by flipped bits, and command-line playback files of
// random bytes, read through the built-ins and the input step as a game runs
// them: each is refused with its line or played within the frames it holds,
// and every check the game makes still reads 0 or 1.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "Builtins.h"
#include "RecorderFolderTest.h"
#include "TestValues.h"
#include "input/IO_Record.h"
#include "input/IO_Recorder.h"
#include "input/IO_State.h"
#include "library/Async_Queue.h"

namespace Ck37Rec {

using testval::Num;
using testval::Str;

struct Ck37RecDamaged : RecorderFolderTest {
    Ck37RecDamaged() : RecorderFolderTest("ostrel_ck37rec_damaged_") {}
    void TearDown() override
    {
        IOFileRecord_Close();
        EndRecorderFolder();
        Async_ClearRequests();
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
    static std::vector<uint8_t> Pack(const std::vector<uint8_t>& bytes)
    {
        std::vector<uint8_t> out(compressBound(bytes.size()) + 16);
        uLongf n = out.size();
        EXPECT_EQ(compress(out.data(), &n, bytes.data(), bytes.size()), Z_OK);
        out.resize(n);
        return out;
    }
    // The game's checks of this frame, each of which must be 0 or 1.
    static bool ChecksAreFlags()
    {
        const std::vector<std::pair<const char*, double>> checks = {
            {"keyboard_check", 0},          {"keyboard_check", 1},
            {"keyboard_check", 'K'},        {"keyboard_check_pressed", 1},
            {"keyboard_check_released", 1}, {"mouse_check_button", -1},
            {"mouse_check_button", 0},      {"mouse_check_button_pressed", 1},
            {"mouse_wheel_up", 0}};
        for (const auto& [name, arg] : checks) {
            const double v = std::string(name) == "mouse_wheel_up" ? Call(name) : Call(name, {Num(arg)});
            if (v != 0 && v != 1) return false;
        }
        return true;
    }
};

// Every bit of a saved recording flipped in turn, and bits of its unpacked
// bytes flipped and packed again: the load says what it found or why it
// refuses, and a playback ends within the frames the file holds.
TEST_F(Ck37RecDamaged, FlippedBitsOfABufferRecordingAreRefusedOrPlayedWithinTheFile)
{
    constexpr int32_t kFrames = 3;
    Call("vtk_record_input_playback", {Num(IORECORDER_MOUSE | IORECORDER_KEYBOARD)});
    Push(Key(true, SDL_SCANCODE_K));
    Step();
    Push(Motion(9, 10));
    Push(Button(true, SDL_BUTTON_LEFT, 9, 10));
    Step();
    Push(Key(false, SDL_SCANCODE_K));
    Step();
    Call("vtk_save_input_playback", {Str("good.bin")});
    const std::vector<uint8_t> packed = Read("good.bin");
    ASSERT_FALSE(packed.empty());
    std::vector<uint8_t> raw(1 << 16);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, packed.data(), packed.size()), Z_OK);
    raw.resize(rawSize);

    const char* const outcomes[] = {"Found input playback of ", "Unable to decompress input playback",
                                    "Version mismatch in input playback", "is too short"};
    int32_t found = 0;
    auto play = [&](const std::vector<uint8_t>& bytes, const std::string& what) {
        IORecorder_Reset();
        Input_ResetAll();
        Write("damaged.bin", bytes);
        consoles.error.Clear();
        Call("vtk_input_playback", {Str("damaged.bin")});
        int32_t said = 0;
        for (const char* line : outcomes) said += Logged(line) ? 1 : 0;
        EXPECT_EQ(said, 1) << what << ": " << consoles.error.Text();
        if (Logged(outcomes[0])) ++found;
        for (int32_t frame = 0; frame <= kFrames + 1; ++frame) {
            Step();
            EXPECT_TRUE(ChecksAreFlags()) << what << ", frame " << frame;
        }
        EXPECT_FALSE(IORecorder_IsPlaying() && Logged(outcomes[0])) << what << " played past its frames";
    };
    for (size_t i = 0; i < packed.size(); ++i)
        for (int32_t bit = 0; bit < 8; ++bit) {
            std::vector<uint8_t> bytes = packed;
            bytes[i] ^= static_cast<uint8_t>(1u << bit);
            play(bytes, "packed byte " + std::to_string(i) + " bit " + std::to_string(bit));
        }
    std::mt19937 rng(37);
    for (int32_t n = 0; n < 300; ++n) {
        std::vector<uint8_t> bytes = raw;
        const size_t at = rng() % bytes.size();
        bytes[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        play(Pack(bytes), "unpacked byte " + std::to_string(at));
    }
    EXPECT_GT(found, 0);
}

// A command-line playback file of random bytes and lengths: whole blocks
// play, a cut one is named on the console, and the checks, the typed text and
// the positions stay readable.
TEST_F(Ck37RecDamaged, APlaybackFileOfRandomBytesKeepsEveryCheckAFlag)
{
    std::mt19937 rng(3737);
    for (int32_t n = 0; n < 40; ++n) {
        std::vector<uint8_t> bytes(1 + rng() % (3 * IO_FRAME_RECORD_BYTES));
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
        Write("random.rec", bytes);
        IO_End();
        IO_ResetState();
        IO_ResetFirstStep();
        consoles.error.Clear();
        IO_Init(nullptr, (root / "random.rec").string().c_str());
        ASSERT_TRUE(IOFileRecord_IsPlayback()) << consoles.error.Text();
        EXPECT_EQ(Logged("part-way through frame"), bytes.size() % IO_FRAME_RECORD_BYTES != 0) << bytes.size();
        for (int32_t frame = 0; frame < 4; ++frame) {
            Step();
            EXPECT_TRUE(ChecksAreFlags()) << bytes.size() << ", frame " << frame;
            RValue text = CallBuiltin("device_mouse_raw_x", {Num(0)});
            RValue_Release(&text);
            EXPECT_LE(std::string(IO_GetKeyboardString()).size(), 4u * IO_KEYBOARD_STRING_MAX);
        }
    }
}

}  // namespace Ck37Rec
