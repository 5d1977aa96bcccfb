// The empty room of BenchEmptyRoom.h run by the runner in this process: a
// window on SDL's offscreen driver, frames on a virtual clock, the data file
// and the save area in a temporary folder removed at the end.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchEmptyRoom.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"

inline void BenchEmptyRoom_NoCode(CompiledCodeLink*) {}

struct BenchEmptyRoomRun {
    explicit BenchEmptyRoomRun(const char* projectName) : projectName(projectName) {}
    BenchEmptyRoomRun(const BenchEmptyRoomRun&) = delete;
    BenchEmptyRoomRun& operator=(const BenchEmptyRoomRun&) = delete;
    std::string projectName;
    std::string folder;
    VirtualFrameClock clock;
    bool started = false;
    bool Start()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        char pattern[] = "/tmp/ostrel_bench_room_XXXXXX";
        if (!mkdtemp(pattern)) return false;
        folder = pattern;
        const std::vector<uint8_t> bytes = Bench_EmptyRoomFile(projectName.c_str());
        FILE* f = fopen((folder + "/data.win").c_str(), "wb");
        if (!f) return false;
        const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        fclose(f);
        if (!ok) return false;
        Run_SetCompiledLinkSource(BenchEmptyRoom_NoCode);
        Run_SetFrameClock(&clock);
        started = Run_Begin((folder + "/ostrel").c_str(),
                            "-game \"" + folder + "/data.win\" -noaudio -savedir \"" + folder + "/save\"");
        return started;
    }
    ~BenchEmptyRoomRun()
    {
        if (started) Run_End();
        Run_SetFrameClock(nullptr);
        Run_SetCompiledLinkSource(nullptr);
        if (!folder.empty()) {
            const std::string command = "rm -rf '" + folder + "'";
            if (system(command.c_str()) != 0) fprintf(stderr, "could not remove %s\n", folder.c_str());
        }
    }
};
