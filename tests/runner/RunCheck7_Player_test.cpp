// The runner's side of native extensions, of the video player and of crash
// reports, from the outside: the base64 entry of the extension record with
// lengths no buffer can hold, a video paused before its player has said it
// started, and report folders and paths longer than the old fixed buffers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../support/ConsoleCapture.h"
#include "WavClip.h"
#include "platform/LoadSave.h"
#include "runner/Run_Crash.h"
#include "runner/Run_Extensions.h"
#include "runner/Run_Video.h"

namespace {

class RunCheck7Video : public testing::Test {
protected:
    std::string dir;
    void SetUp() override
    {
        char pattern[] = "/tmp/ostrel_runcheck7_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = std::filesystem::canonical(pattern).string();
        LoadSave_SetBundleFolder(dir.c_str());
        Video_Reset();
    }
    void TearDown() override
    {
        Video_Reset();
        LoadSave_SetBundleFolder(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        FILE* f = fopen((dir + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
};

}  // namespace

TEST(RunCheck7Extensions, Base64EncodeRefusesLengthsNoBufferCanHold)
{
    using Encode = bool (*)(const uint8_t*, int32_t, char*, int32_t);
    const auto encode = reinterpret_cast<Encode>(Run_ExtensionInterface().entries[65]);
    const uint8_t source[3] = {'a', 'b', 'c'};
    // Only the length is looked at before the refusal: the source is never read.
    for (const int32_t length : {INT32_MAX, INT32_MAX - 1, INT32_MAX - 2, INT32_MAX / 4 * 3}) {
        ConsoleCapture capture;
        char out[16] = {'x', 0};
        EXPECT_FALSE(encode(source, length, out, sizeof out)) << length;
        EXPECT_STREQ(out, "x") << length;
        EXPECT_NE(std::string(capture.error.Text()).find("Base64Encode"), std::string::npos) << length;
    }
    char out[16] = {};
    EXPECT_TRUE(encode(source, 3, out, sizeof out));
    EXPECT_STREQ(out, "YWJj");
}

// A pause that comes while the player is still starting holds: the start the
// player reports afterwards does not mark the video playing, and the resume
// brings it back.
TEST_F(RunCheck7Video, APauseBeforeTheStartHolds)
{
    Write("tone.wav", WavClip_Square(kWavClipRate));
    Video_Open("tone.wav");
    ASSERT_TRUE(Video_HasDecoder());
    Video_Pause();
    EXPECT_EQ(Video_State(), VIDEO_PAUSED);
    // Time for the player's thread to report its start, were it not paused.
    for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        Video_Update();
    }
    EXPECT_EQ(Video_State(), VIDEO_PAUSED);
    Video_Resume();
    bool playing = false;
    for (int i = 0; i < 500 && !playing; ++i) {
        Video_Update();
        playing = Video_State() == VIDEO_PLAYING;
        if (!playing) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(playing);
}

// A long save folder is where the report goes, whole; a path that does not
// fit the caller's buffer writes no report at all rather than one at a cut path.
TEST(RunCheck7Crash, ReportFoldersAreNeverCutShort)
{
    namespace fs = std::filesystem;
    const fs::path base = fs::temp_directory_path() / ("ostrel_runcheck7_crash_" + std::to_string(getpid()));
    fs::path folder = base;
    for (int i = 0; i < 6; ++i) folder /= std::string(200, static_cast<char>('a' + i));
    fs::create_directories(folder);
    ASSERT_GT(folder.string().size(), 1100u);

    Crash_SetDefaultFolder(folder.c_str());
    std::vector<char> path(folder.string().size() + 64);
    ASSERT_TRUE(Crash_WriteReport(nullptr, "test", path.data(), static_cast<int>(path.size())));
    EXPECT_EQ(fs::path(path.data()).parent_path(), folder);
    EXPECT_TRUE(fs::exists(path.data()));

    // Room for the folder but not for the report's name.
    std::vector<char> small(folder.string().size() + 8);
    EXPECT_FALSE(Crash_WriteReport(folder.c_str(), "test", small.data(), static_cast<int>(small.size())));
    size_t reports = 0;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(base)) reports += e.is_regular_file();
    EXPECT_EQ(reports, 1u);
    Crash_SetDefaultFolder(nullptr);
    fs::remove_all(base);
}
