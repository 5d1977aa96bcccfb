// The video player's sound as the player hears it: the audio core running
// with its mix read back, a fresh folder made the game's for the clips, and
// the frame loop that runs the video's work by the real clock.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "../audio/MixTap.h"
#include "../audio/SoundTest.h"
#include "core/Code_Variable.h"
#include "platform/LoadSave.h"
#include "runner/Run_Video.h"

struct VideoHearingTest : audiotest::Hearing<audiotest::SoundTest> {
    std::string dir;
    std::chrono::steady_clock::time_point last;

    void SetUp() override
    {
        audiotest::Hearing<audiotest::SoundTest>::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        EnterArea(BUILTIN_AREA_ZABRO);
        char pattern[] = "/tmp/ostrel_vidhearing_XXXXXX";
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
        audiotest::Hearing<audiotest::SoundTest>::TearDown();
    }
    // One game frame: the video's work, then the audio of the time that
    // really passed (the video plays by the real clock).
    void VideoFrame()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const auto now = std::chrono::steady_clock::now();
        Video_Update();
        Frame(std::chrono::duration_cast<std::chrono::nanoseconds>(now - last).count());
        last = now;
    }
};
