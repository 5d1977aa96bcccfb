// What a buffer playback leaves behind once it stops: a foreign recording
// whose frames hold the any-key flags raises the any-key events only while
// those frames are played.
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <zlib.h>

#include "../objects/Event_TestGame.h"
#include "input/IO_Events.h"
#include "input/IO_Main.h"
#include "input/IO_Mapping.h"
#include "input/IO_Recorder.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "platform/LoadSave.h"

using namespace objtest;

namespace {

namespace fs = std::filesystem;

constexpr int32_t kTag = 20817;

struct Check25Inp_PlaybackEnd : GameTest {
    fs::path root = fs::temp_directory_path() / ("ostrel_playbackend_" + std::to_string(getpid()));

    void SetUp() override
    {
        GameTest::SetUp();
        std::vector<EventDef> keys;
        for (int32_t type : {5, 9}) {
            keys.push_back({type, 0, LogEvent});
            keys.push_back({type, 1, LogEvent});
        }
        ASSERT_TRUE(LoadGame({ObjectDef{"keys", -1, keys}}));
        fs::remove_all(root);
        fs::create_directories(root);
        LoadSave_SetSaveFolder(root.c_str());
        LoadSave_SetBundleFolder(root.c_str());
        IORecorder_Reset();
        std::memset(&IO_Frame(), 0, sizeof IO_Frame());
        std::memset(&IO_Raw(), 0, sizeof IO_Raw());
        g_IOMappingHooks = IOMappingHooks{};
    }
    void TearDown() override
    {
        IORecorder_Reset();
        Http_ProcessResponses();
        LoadSave_SetSaveFolder(nullptr);
        LoadSave_SetBundleFolder(nullptr);
        fs::remove_all(root);
        GameTest::TearDown();
    }
    // A keyboard-only recording of `frames` frames, each with the three
    // any-key flags (pressed, released, held) as given and no key held.
    void WriteRecording(const char* name, int32_t frames, const int32_t anyKey[3]) const
    {
        std::vector<int32_t> words = {kTag, 1, 0};
        for (int32_t i = 0; i < 16; ++i) words.push_back(i + 1);
        words.insert(words.end(), {0, frames, IORECORDER_KEYBOARD});
        std::vector<uint8_t> raw(words.size() * 4);
        std::memcpy(raw.data(), words.data(), raw.size());
        raw.insert(raw.end(), {'r', 0});
        for (int32_t f = 0; f < frames; ++f) {
            std::vector<int32_t> values(IORECORDER_KEYBOARD_VALUES, 0);
            for (int32_t i = 0; i < 3; ++i) values[IORECORDER_KEYBOARD_VALUES - 3 + i] = anyKey[i];
            const size_t at = raw.size();
            raw.resize(at + values.size() * 4);
            std::memcpy(raw.data() + at, values.data(), values.size() * 4);
        }
        std::vector<uint8_t> packed(compressBound(raw.size()));
        uLongf size = packed.size();
        ASSERT_EQ(compress(packed.data(), &size, raw.data(), raw.size()), Z_OK);
        std::ofstream(root / name, std::ios::binary).write(reinterpret_cast<const char*>(packed.data()), size);
    }
    // One frame: the input step, then the keyboard events; the events run.
    std::vector<std::string> Frame()
    {
        Log().clear();
        IO_StartStep();
        HandleKeyboard();
        std::vector<std::string> out;
        for (const std::string& line : Log()) out.push_back(line.substr(0, line.rfind(':')));
        return out;
    }
};

TEST_F(Check25Inp_PlaybackEnd, AnyKeyFlagsOfThePlayedFramesEndWithThePlayback)
{
    Create(0);
    const int32_t held[3] = {1, 0, 1};
    WriteRecording("any.bin", 2, held);
    ASSERT_TRUE(IORecorder_LoadPlayback("any.bin"));
    ASSERT_TRUE(IORecorder_StartPlayback());
    const std::vector<std::string> any = {"keys:5:1", "keys:9:1"}, none = {"keys:5:0", "keys:9:0"};
    EXPECT_EQ(Frame(), any);
    EXPECT_EQ(Frame(), any);
    EXPECT_EQ(Frame(), none);  // the end of the data: nothing played
    EXPECT_FALSE(IORecorder_IsPlaying());
    EXPECT_EQ(Frame(), none);
}

// The play buffer freed by the script under a running playback: the frames
// stop, and so do the any-key events of the last one played.
TEST_F(Check25Inp_PlaybackEnd, AnyKeyFlagsEndWhenThePlayBufferIsGone)
{
    Create(0);
    const int32_t held[3] = {0, 1, 1};
    WriteRecording("any.bin", 3, held);
    ASSERT_TRUE(IORecorder_LoadPlayback("any.bin"));
    ASSERT_TRUE(IORecorder_StartPlayback());
    EXPECT_EQ(Frame(), (std::vector<std::string>{"keys:5:1", "keys:9:0"}));
    // The script's buffer_delete of the play buffer (the only buffer there is).
    int32_t freed = 0;
    for (int32_t i = 0; i < 64; ++i)
        if (Buffer_Get(i)) Buffer_Free(i), ++freed;
    ASSERT_EQ(freed, 1);
    ASSERT_TRUE(IORecorder_IsPlaying());
    EXPECT_EQ(Frame(), (std::vector<std::string>{"keys:5:0", "keys:9:0"}));
}

}  // namespace
