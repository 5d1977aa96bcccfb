// A one-room game run by the runner with a window on the off-screen driver and
// frames on a virtual clock: one 320 x 240 room of one colour, written to a
// temporary folder that also holds the save area. A derived fixture's
// constructor names the game and its room and may add object types (without
// events), command-line arguments and the text of an options.ini beside the
// data file; AdjustGame may change anything else of the game.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "PackedGameFile.h"
#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "Pack_Game.h"
#include "core/Code_Link.h"
#include "render/Graphics_FreeTextures.h"
#include "render/Render_State.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"

namespace runnerroom {

inline void RunnerRoomNoCode(CompiledCodeLink*) {}

constexpr int32_t kRoomW = 320, kRoomH = 240;
constexpr uint8_t kRed = 0x20, kGreen = 0x40, kBlue = 0x80;
constexpr uint32_t kRoomColour = uint32_t(kRed) | uint32_t(kGreen) << 8 | uint32_t(kBlue) << 16;

struct RunnerRoomGameTest : testing::Test {
    std::string folder;
    VirtualFrameClock clock;
    bool started = false;
    ConsoleCapture consoles;
    // Set by a derived fixture's constructor.
    std::string projectName = "Room";
    std::string roomName = "room_empty";
    std::vector<PackObjectType> objects;
    std::string extraArguments;
    std::string optionsIni;  // empty: no options.ini

    void SetUp() override
    {
        GLDriver_Pin();
        std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_room_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        PackGame g;
        g.header.projectName = projectName;
        g.header.windowWidth = kRoomW;
        g.header.windowHeight = kRoomH;
        g.header.roomOrder = {0};
        PackRoom room;
        room.name = roomName;
        room.width = kRoomW;
        room.height = kRoomH;
        room.colour = kRoomColour;
        g.rooms = {room};
        g.objects.assign(objects.begin(), objects.end());
        AdjustGame(g);
        ASSERT_TRUE(PackedGame_Write(g, folder + "/data.win"));
        if (!optionsIni.empty()) {
            FILE* ini = fopen((folder + "/options.ini").c_str(), "wb");
            ASSERT_NE(ini, nullptr);
            ASSERT_EQ(fwrite(optionsIni.data(), 1, optionsIni.size(), ini), optionsIni.size());
            fclose(ini);
        }
        // Textures an earlier test left: the runner start makes a fresh render
        // record and would drop their table unfreed.
        if (g_Render.textures.count > 0) GR_Texture_FreeAll();
        Run_SetCompiledLinkSource(RunnerRoomNoCode);
        Run_SetFrameClock(&clock);
        started = Run_Begin((folder + "/ostrel").c_str(),
                            "-game \"" + folder + "/data.win\" -noaudio -savedir \"" + folder + "/save\" " + extraArguments);
        ASSERT_TRUE(started) << consoles.error.Text();
    }
    void TearDown() override
    {
        if (started) Run_End();
        Run_SetFrameClock(nullptr);
        Run_SetCompiledLinkSource(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // A derived fixture's last changes to the game before it is written.
    virtual void AdjustGame(PackGame&) {}
    static void Step(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) Run_Step();
    }
};

}  // namespace runnerroom
