// The file recorder of the command line and the buffer recorder of the vtk_*
// built-ins.
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <zlib.h>

#include "InputTestSupport.h"
#include "input/IO_Record.h"
#include "input/IO_Recorder.h"
#include "core/IBuffer.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "platform/LoadSave.h"
#include "platform/Random.h"

namespace {

namespace fs = std::filesystem;

// Tests two recorders: IOFileRecord, which writes one fixed-size block per step straight to a
// file, and IORecorder, which gathers frames in a buffer and saves them as one zlib stream behind
// a header. The tests push window events, call Step, then either inspect the saved bytes or play
// them back and query the IO_ functions. Both recorders keep state outside the fixture, so SetUp
// and TearDown reset them around a temporary folder, named after the process id, that serves as
// both save and bundle folder.
struct Recording : InputWindow {
    fs::path root;
    void SetUp() override
    {
        InputWindow::SetUp();
        root = fs::temp_directory_path() / ("ostrel_input_" + std::to_string(getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
        LoadSave_SetSaveFolder(root.c_str());
        LoadSave_SetBundleFolder(root.c_str());
        IORecorder_Reset();
    }
    void TearDown() override
    {
        // Both recorders are stopped before the folder holding their files is removed.
        IORecorder_Reset();
        IOFileRecord_Close();
        LoadSave_SetSaveFolder(nullptr);
        LoadSave_SetBundleFolder(nullptr);
        fs::remove_all(root);
        InputWindow::TearDown();
    }
    std::string File(const char* name) const { return (root / name).string(); }
    static std::vector<uint8_t> Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        // The empty second argument is the end-of-stream iterator. A file that cannot be opened
        // gives an empty vector, not an error.
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
    static void Write(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        // The temporary stream is closed at the end of this statement, so the bytes can be read by
        // the next one.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    }
};

TEST_F(Recording, FileBlocksRoundTripFieldByField)
{
    IOFileRecord_Open(File("run.rec").c_str(), nullptr);
    ASSERT_TRUE(IOFileRecord_IsRecording());
    Push(Key(true, SDL_SCANCODE_D));
    Push(Motion(12, 34));
    Step();
    Push(Key(false, SDL_SCANCODE_D));
    // The character goes directly to the window procedure, separately from the queued key events.
    Window_Proc(WM_CHAR, 'x', 1);
    Step();
    IOFileRecord_Close();

    std::vector<uint8_t> bytes = Read(File("run.rec"));
    // One block for each of the two steps; the recording is closed first so that the file is
    // complete.
    ASSERT_EQ(bytes.size(), 2u * IO_FRAME_RECORD_BYTES);
    // Fixed offsets: key held at 4112, mouse window x at 5138 (little-endian).
    EXPECT_EQ(bytes[4112 + 'D'], 1);
    // The key tables lie 256 bytes apart: held at 4112, released at 4368, pressed at 4624. 'D' is
    // 68, so its pressed byte is at 4692.
    EXPECT_EQ(bytes[4624 + 'D'], 1);
    EXPECT_EQ(bytes[5138], 12);
    // y follows x by 4 bytes. Comparing the lowest byte is enough, since 12 and 34 both fit in it.
    EXPECT_EQ(bytes[5142], 34);
    EXPECT_EQ(bytes[IO_FRAME_RECORD_BYTES + 4368 + 'D'], 1);
    // The typed text starts at byte 4 of a block; this is the second block, as the character came
    // before the second step.
    EXPECT_EQ(bytes[IO_FRAME_RECORD_BYTES + 4], 'x');

    // Played back with no live input: the same frames, then held state without edges.
    Input_ResetAll();
    IOFileRecord_Open(nullptr, File("run.rec").c_str());
    ASSERT_TRUE(IOFileRecord_IsPlayback());
    Push(Key(true, SDL_SCANCODE_Q));  // live input is never used
    Step();
    EXPECT_TRUE(IO_KeyPressed('D'));
    EXPECT_FALSE(IO_KeyDown('Q'));
    EXPECT_EQ(IO_Frame().mouseX, 12);
    Step();
    EXPECT_TRUE(IO_KeyReleased('D'));
    EXPECT_STREQ(IO_GetKeyboardString(), "x");
    Step();
    // The file held two blocks, so this third step has none to read: the release edge goes, but
    // the text stays.
    EXPECT_FALSE(IO_KeyReleased('D'));
    EXPECT_STREQ(IO_GetKeyboardString(), "x");
}

TEST_F(Recording, PlaybackWinsOverRecord)
{
    std::vector<uint8_t> block(IO_FRAME_RECORD_BYTES, 0);
    // An otherwise zero block with one held key: 'P' is 80, so byte 4192 is set.
    block[4112 + 'P'] = 1;
    Write(File("in.rec"), block);
    IOFileRecord_Open(File("out.rec").c_str(), File("in.rec").c_str());
    EXPECT_TRUE(IOFileRecord_IsPlayback());
    EXPECT_FALSE(IOFileRecord_IsRecording());
    Step();
    EXPECT_TRUE(IO_KeyDown('P'));
    // With a playback file given, the record path is not even created.
    EXPECT_FALSE(fs::exists(File("out.rec")));
}

TEST_F(Recording, ShortLastBlockAndMissingPlaybackFile)
{
    // A block cut inside the released-key table: the whole fields before the cut are read.
    std::vector<uint8_t> block(4368 + 10, 0);
    block[4112 + 'E'] = 1;
    block[4104] = 7;  // last key
    Write(File("short.rec"), block);
    IOFileRecord_Open(nullptr, File("short.rec").c_str());
    // Set beforehand so that the check below can tell a field left alone from one overwritten with
    // 0.
    IO_Frame().currentButton[0] = 3;
    Step();
    EXPECT_TRUE(IO_KeyDown('E'));
    EXPECT_EQ(IO_GetLastKey(), 7);
    EXPECT_EQ(IO_GetMouseButton(0), 3);  // not reached by the short block
    IOFileRecord_Close();

    // A playback file that cannot be opened is reported; live input is used.
    IOFileRecord_Open(nullptr, File("missing.rec").c_str());
    EXPECT_FALSE(IOFileRecord_IsPlayback());
    EXPECT_NE(std::string(consoles.error.Text()).find("Unable to open input playback file"), std::string::npos);
    Push(Key(true, SDL_SCANCODE_W));
    Step();
    EXPECT_TRUE(IO_KeyDown('W'));
}

// Only regular files are recorded to or played from; anything else is
// refused at once (a FIFO would block the open) and the console says why.
TEST_F(Recording, FilesThatAreNotPlainFilesAreRefusedWithTheReason)
{
    const std::string fifo = File("input.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    Write(File("empty.rec"), {});
    fs::create_directories(File("folder.rec"));
    struct Case {
        bool playback;
        std::string name;
        const char* reason;
    } cases[] = {
        {true, fifo, "not a regular file"},
        {true, File("folder.rec"), "a directory"},
        {true, File("empty.rec"), "empty"},
        {true, File("missing.rec"), "not found"},
        {true, "/dev/zero", "not a regular file"},
        {false, fifo, "not a regular file"},
        {false, "/dev/full", "not a regular file"},
        {false, File("folder.rec"), "a directory"},
        {false, File("no/such/folder.rec"), "unwritable (No such file or directory)"},
    };
    // Each round passes only one of the two paths, record first and playback second, and clears
    // the console so that the exact comparison also proves that a single line was written.
    for (const Case& c : cases) {
        consoles.error.Clear();
        IOFileRecord_Open(c.playback ? nullptr : c.name.c_str(), c.playback ? c.name.c_str() : nullptr);
        EXPECT_FALSE(IOFileRecord_IsPlayback() || IOFileRecord_IsRecording()) << c.name;
        const std::string what = c.playback ? "playback" : "record";
        const std::string then = c.playback ? "; using live input\n" : "; not recording\n";
        EXPECT_EQ(consoles.error.Text(), "Unable to open input " + what + " file " + c.name + ": " + c.reason + then);
    }
    EXPECT_TRUE(fs::is_fifo(fifo)) << "left as it was";
}

// A write that fails (here the file-size limit stands in for a full disk)
// ends the recording with one line; the frames before it stay in the file.
TEST_F(Recording, AFailedWriteEndsTheRecordingWithOneLine)
{
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process. Ignored, it lets the write past the limit fail with
    // EFBIG, which is the error the recorder must report.
    void (*savedHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Room for two whole blocks and 100 bytes of the third, so the write of the third frame fails.
    small.rlim_cur = 2 * IO_FRAME_RECORD_BYTES + 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    IOFileRecord_Open(File("full.rec").c_str(), nullptr);
    const bool opened = IOFileRecord_IsRecording();
    // The fourth step comes after the failure and must not add a second message.
    for (int frame = 0; frame < 4; ++frame) Step();
    const bool stillRecording = IOFileRecord_IsRecording();
    // The limit covers every file the process writes, test output included, so it is lifted before
    // the checks; that is why the results are kept in variables.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, savedHandler);

    EXPECT_TRUE(opened);
    EXPECT_FALSE(stillRecording);
    EXPECT_EQ(consoles.error.Text(), "Unable to write input record file " + File("full.rec") +
                                         " after 2 frames: " + strerror(EFBIG) + "; recording stopped\n");
    // Not an exact size, because the failed write may have left part of the third block.
    EXPECT_GE(fs::file_size(File("full.rec")), 2u * IO_FRAME_RECORD_BYTES);
}

TEST_F(Recording, BufferRecordsTheSelectedGroups)
{
    // The argument is a set of bits. 4 takes 773 values and 5 takes 794, so bit 1 adds 21. Bit 2
    // takes 210, and adding bit 1 to it changes nothing.
    EXPECT_EQ(IORecorder_ValuesPerFrame(5), 794);
    EXPECT_EQ(IORecorder_ValuesPerFrame(2), 210);
    EXPECT_EQ(IORecorder_ValuesPerFrame(3), 210);
    EXPECT_EQ(IORecorder_ValuesPerFrame(4), 773);

    Random_SetSeed(1234);
    ASSERT_TRUE(IORecorder_StartRecording(5));
    // A second start is refused and the running recording goes on; the six frames counted below
    // belong to the first.
    EXPECT_FALSE(IORecorder_StartRecording(5));
    EXPECT_NE(std::string(consoles.error.Text()).find("Input already recording, can't record\n"), std::string::npos);
    RandomState before;
    // Taken before the first recorded frame; loading the file must bring back exactly this state.
    Random_GetState(&before);
    std::vector<bool> held;
    for (int frame = 0; frame < 6; ++frame) {
        // K goes down on even frames and up on odd ones, so the held state changes every frame and
        // a playback that slips by one frame is noticed. The click gives its press edge in frame 3
        // alone.
        Push(Key(frame % 2 == 0, SDL_SCANCODE_K));
        if (frame == 3) Push(Button(true, SDL_BUTTON_LEFT, 5, 6));
        Step();
        held.push_back(IO_KeyDown('K'));
    }
    EXPECT_EQ(IORecorder_FrameCount(), 6);
    ASSERT_TRUE(IORecorder_SaveRecording("replay.bin"));
    EXPECT_FALSE(IORecorder_IsRecording());

    // The file is the zlib stream of the header and 6 records of 794 values.
    std::vector<uint8_t> packed = Read(File("replay.bin"));
    // 65536 bytes are ample: the stream unpacks to 90 + 6 * 794 * 4 = 19146. rawSize carries the
    // capacity in and the real length out.
    std::vector<uint8_t> raw(1 << 16);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, packed.data(), packed.size()), Z_OK);
    const size_t header = 22 * 4 + 2;  // the missing name is the one-character text of code 4
    EXPECT_EQ(rawSize, header + 6u * 794 * 4);
    int32_t tag = 0, frames = 0;
    std::memcpy(&tag, raw.data(), 4);
    // The tag is value 0 of the header and the frame count is value 20, at byte 80.
    std::memcpy(&frames, raw.data() + 20 * 4, 4);
    EXPECT_EQ(tag, IORECORDER_TAG);
    EXPECT_EQ(frames, 6);

    // Loading restores the generator; playback replays the frames, then stops.
    Random_SetSeed(99);
    Input_ResetAll();
    ASSERT_TRUE(IORecorder_LoadPlayback("replay.bin"));
    RandomState after;
    Random_GetState(&after);
    EXPECT_EQ(std::memcmp(before.words, after.words, sizeof before.words), 0);
    EXPECT_EQ(before.index, after.index);
    EXPECT_NE(std::string(consoles.error.Text()).find("Found input playback of 6 frames \n"), std::string::npos);
    ASSERT_TRUE(IORecorder_StartPlayback());
    for (int frame = 0; frame < 6; ++frame) {
        Step();
        EXPECT_EQ(IO_KeyDown('K'), held[frame]) << frame;
        EXPECT_EQ(IO_ButtonPressed(1, 0), frame == 3) << frame;
    }
    // Read before the seventh step, which finds no record left, stops the playback and posts one
    // result; that raises the next id by exactly one.
    const int32_t nextId = Async_PeekNextId();
    Step();
    EXPECT_FALSE(IORecorder_IsPlaying());
    EXPECT_EQ(Async_PeekNextId(), nextId + 1);  // the "ReplayPlaybackStopped" result was posted
    EXPECT_NE(std::string(consoles.error.Text()).find("Ending playback as we have reached the end of the buffer"),
              std::string::npos);
    // Handles the result posted above before the test ends.
    Http_ProcessResponses();
}

// The recording's buffer resized by the script under it (it can reach it by
// its index): saving is refused with a line, nothing written past its end,
// and a new recording can start.
TEST_F(Recording, ARecordBufferShrunkUnderTheRecordingIsNotSaved)
{
    // Creating and freeing a buffer reveals the index that the recording will take next, which is
    // how the test gets hold of the recorder's own buffer.
    const int32_t probe = Buffer_Create(1, buffer_grow, 1);
    Buffer_Free(probe);
    ASSERT_TRUE(IORecorder_StartRecording(2));
    Step();
    IBuffer* b = Buffer_Get(probe);
    ASSERT_NE(b, nullptr) << "the recording takes the free index";
    // 4 bytes cannot hold even one frame, which at 210 values takes 840.
    b->Resize(4);
    EXPECT_FALSE(IORecorder_SaveRecording("shrunk.bin"));
    EXPECT_NE(std::string(consoles.error.Text()).find("RecordBuffer no longer holds the recording"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(File("shrunk.bin")));
    EXPECT_TRUE(IORecorder_StartRecording(2));
    // No step ran since the start, so a recording of no frames can be saved as well.
    EXPECT_TRUE(IORecorder_SaveRecording("after.bin"));
}

TEST_F(Recording, BadPlaybackFilesAreRefused)
{
    ASSERT_TRUE(IORecorder_StartRecording(2));
    Step();
    Step();
    // The intact file is the base for the damaged ones: each variant below changes its unpacked
    // bytes.
    ASSERT_TRUE(IORecorder_SaveRecording("good.bin"));
    std::vector<uint8_t> packed = Read(File("good.bin"));
    std::vector<uint8_t> raw(1 << 16);
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, packed.data(), packed.size()), Z_OK);
    raw.resize(rawSize);

    // Packs the damaged bytes again as a valid zlib stream, so that the recorder's own checks are
    // reached and not just a failure to unpack. compressBound gives the worst-case size, cut to
    // the real length afterwards.
    auto pack = [](std::vector<uint8_t> bytes) {
        std::vector<uint8_t> out(compressBound(bytes.size()));
        uLongf n = out.size();
        compress(out.data(), &n, bytes.data(), bytes.size());
        out.resize(n);
        return out;
    };
    std::vector<uint8_t> wrongTag = raw;
    // Flips the lowest bit of the little-endian tag, turning 20817 into 20816, the pair named in
    // the message.
    wrongTag[0] ^= 1;
    Write(File("tag.bin"), pack(wrongTag));
    EXPECT_FALSE(IORecorder_LoadPlayback("tag.bin"));
    EXPECT_NE(std::string(consoles.error.Text()).find("Version mismatch in input playback 20816 to 20817 \n"),
              std::string::npos);
    // Playback started anyway finds no buffer, every frame.
    ASSERT_TRUE(IORecorder_StartPlayback());
    Step();
    EXPECT_NE(std::string(consoles.error.Text()).find("Unable to find PlayBuffer, can't playback frame\n"),
              std::string::npos);
    // Playback is still on after the missing buffer was reported, so it is ended before the next
    // cases.
    IORecorder_Reset();

    // 40 bytes are ten values, so the header breaks off before the frame count at byte 80.
    Write(File("header.bin"), pack(std::vector<uint8_t>(raw.begin(), raw.begin() + 40)));
    EXPECT_FALSE(IORecorder_LoadPlayback("header.bin"));
    // Not a zlib stream at all, so this one fails at unpacking.
    Write(File("garbage.bin"), {1, 2, 3, 4, 5});
    EXPECT_FALSE(IORecorder_LoadPlayback("garbage.bin"));
    EXPECT_FALSE(IORecorder_LoadPlayback("absent.bin"));
    EXPECT_NE(std::string(consoles.error.Text()).find("Unable to load file unable to playback input absent.bin\n"),
              std::string::npos);

    // Records cut short: playback stops at the bytes present, not past them.
    std::vector<uint8_t> cut(raw.begin(), raw.end() - 100);
    Write(File("cut.bin"), pack(cut));
    // Loading accepts the short file; the missing bytes matter only when their frame is due.
    ASSERT_TRUE(IORecorder_LoadPlayback("cut.bin"));
    ASSERT_TRUE(IORecorder_StartPlayback());
    Step();
    EXPECT_TRUE(IORecorder_IsPlaying());
    Step();
    // The second frame has 740 of its 840 bytes, so it is not played and playback ends on this
    // step.
    EXPECT_FALSE(IORecorder_IsPlaying());
    Http_ProcessResponses();
}

}  // namespace
