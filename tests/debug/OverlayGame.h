// A small game run by the runner with a window on the off-screen driver, for
// the overlay's tests: one 320 x 240 room of one colour and one object type
// without events.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "GLDriver.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "core/Code_Link.h"
#include "debug/Debug_Log.h"
#include "debug/Debug_OverlayBackend.h"
#include "debug/Debug_OverlayFlags.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"

namespace overlaygame {

inline void OverlayNoCode(CompiledCodeLink*) {}

constexpr int32_t kRoomW = 320, kRoomH = 240;
constexpr uint32_t kRoomColour = 0x00804020u;  // red 0x20, green 0x40, blue 0x80

struct OverlayGameTest : testing::Test {
    std::string folder;
    VirtualFrameClock clock;
    bool started = false;
    std::string extraArguments;  // set by a derived fixture's constructor
    ConsoleCapture consoles;

    void SetUp() override
    {
        GLDriver_Pin();
        std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_overlay_XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        PackGame g;
        g.header.projectName = "Overlay";
        g.header.windowWidth = kRoomW;
        g.header.windowHeight = kRoomH;
        g.header.roomOrder = {0};
        PackRoom room;
        room.name = "room_overlay";
        room.width = kRoomW;
        room.height = kRoomH;
        room.colour = kRoomColour;
        g.rooms = {room};
        PackObjectType probe;
        probe.name = "obj_probe";
        g.objects = {probe};
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, bytes, &error)) << error;
        FILE* f = fopen((folder + "/data.win").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        fclose(f);
        Run_SetCompiledLinkSource(OverlayNoCode);
        Run_SetFrameClock(&clock);
        started = Run_Begin((folder + "/ostrel").c_str(),
                            "-game \"" + folder + "/data.win\" -noaudio -savedir \"" + folder + "/save\" " + extraArguments);
        ASSERT_TRUE(started) << consoles.error.Text();
        DebugOverlayFlags = 0;
        DebugOverlayCollapsedFlags = 0;
        DebugOverlayScale = 1.0f;
    }
    void TearDown() override
    {
        DebugOverlay_SetRenderSink(nullptr);
        DebugOverlayFlags = 0;
        if (started) Run_End();
        Run_SetFrameClock(nullptr);
        Run_SetCompiledLinkSource(nullptr);
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    static void Step(int32_t frames)
    {
        for (int32_t i = 0; i < frames; ++i) Run_Step();
    }
    static void ShowOverlay(bool on, double scale = 1.0)
    {
        RValue r = CallBuiltin("show_debug_overlay", {testval::Bool(on), testval::Bool(false), testval::Num(scale)});
        RValue_Release(&r);
    }
    std::string RunConsole(const char* line)
    {
        consoles.error.m_text.clear();
        consoles.release.m_text.clear();
        std::string copy = line;
        DebugConsole_Execute(DebugConsole_Tokenize(copy.data()), false);
        return std::string(consoles.release.Text()) + consoles.error.Text();
    }
};

}  // namespace overlaygame
