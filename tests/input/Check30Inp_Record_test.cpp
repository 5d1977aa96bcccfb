// The command line's input file played back as a game gets it: frame for
// frame what the recording saw, and a file cut inside a frame said so.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RecorderFolderTest.h"
#include "input/IO_Record.h"

namespace {

struct Check30InpRecord : RecorderFolderTest {
    Check30InpRecord() : RecorderFolderTest("ostrel_a30inp_rec_") {}
    void TearDown() override
    {
        IOFileRecord_Close();
        RecorderFolderTest::TearDown();
    }
    // A fresh start of input, as the runner makes it, with the command line's files.
    static void Check30InpStart(const char* record, const char* playback)
    {
        IO_End();
        IO_ResetState();
        IO_ResetFirstStep();
        IO_Init(record, playback);
    }
    static std::vector<uint8_t> Check30InpBlock()
    {
        std::vector<uint8_t> block(IO_FRAME_RECORD_BYTES);
        IOFrameRecord_Encode(block.data());
        return block;
    }
    void Check30InpWrite(const char* name, const std::vector<uint8_t>& bytes) const
    {
        std::ofstream((root / name).string(), std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
};

// Keys, a side Shift, typed text, the mouse and a button recorded over a dozen
// frames: the playback gives every frame the same block, whatever is typed live.
TEST_F(Check30InpRecord, PlaybackGivesEachFrameTheRecordedState)
{
    const std::string path = (root / "run.rec").string();
    Check30InpStart(path.c_str(), nullptr);
    ASSERT_TRUE(IOFileRecord_IsRecording());
    std::vector<std::vector<uint8_t>> recorded;
    for (int frame = 0; frame < 12; ++frame) {
        if (frame == 1) Push(Key(true, SDL_SCANCODE_K));
        if (frame == 2) Window_Proc(WM_CHAR, 0xE9, 1), Push(Motion(30, 40));
        if (frame == 3) Push(Button(true, SDL_BUTTON_RIGHT, 30, 40));
        if (frame == 5) Push(Key(false, SDL_SCANCODE_K)), Push(Button(false, SDL_BUTTON_RIGHT, 1, 2));
        if (frame == 7) Push(Key(true, SDL_SCANCODE_LSHIFT)), Window_Proc(WM_CHAR, 8, 1);
        if (frame == 9) Push(Key(false, SDL_SCANCODE_LSHIFT));
        Step();
        recorded.push_back(Check30InpBlock());
        if (frame == 9) {
            EXPECT_TRUE(IO_KeyReleased(0xA0));
        }
    }

    Check30InpStart(nullptr, path.c_str());
    ASSERT_TRUE(IOFileRecord_IsPlayback());
    for (int frame = 0; frame < 12; ++frame) {
        Push(Key(true, SDL_SCANCODE_Z));
        Window_Proc(WM_CHAR, 'z', 1);
        Step();
        EXPECT_EQ(Check30InpBlock(), recorded[frame]) << "frame " << frame;
    }
    EXPECT_FALSE(Logged("part-way")) << consoles.error.Text();
}

// A file cut inside a frame plays its whole frames and what the cut one holds,
// and the console names the frame it ends in; a whole file gives no such line.
TEST_F(Check30InpRecord, AFileCutInsideAFrameIsReported)
{
    std::vector<uint8_t> bytes(2 * IO_FRAME_RECORD_BYTES + 4108, 0);
    bytes[4112 + 'A'] = 1;                          // frame 1: A held
    bytes[IO_FRAME_RECORD_BYTES + 4112 + 'B'] = 1;  // frame 2: B held
    bytes[2 * IO_FRAME_RECORD_BYTES + 4104] = 'C';  // frame 3, cut after its last key
    Check30InpWrite("cut.rec", bytes);
    Check30InpStart(nullptr, (root / "cut.rec").string().c_str());
    ASSERT_TRUE(IOFileRecord_IsPlayback());
    EXPECT_TRUE(Logged("cut.rec ends part-way through frame 3 (4108 of its 5146 bytes)\n")) << consoles.error.Text();
    Step();
    EXPECT_TRUE(IO_KeyDown('A'));
    Step();
    EXPECT_TRUE(IO_KeyDown('B'));
    Step();
    EXPECT_EQ(IO_GetLastKey(), 'C');
    EXPECT_TRUE(IO_KeyDown('B'));  // the cut frame's key table is not there

    consoles.error.Clear();
    bytes.resize(2 * IO_FRAME_RECORD_BYTES);
    Check30InpWrite("whole.rec", bytes);
    Check30InpStart(nullptr, (root / "whole.rec").string().c_str());
    ASSERT_TRUE(IOFileRecord_IsPlayback());
    EXPECT_FALSE(Logged("part-way")) << consoles.error.Text();
}

}  // namespace
