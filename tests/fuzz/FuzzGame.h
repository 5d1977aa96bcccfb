// A small game the runner plays headless for the fuzz targets of saved state:
// the packer writes it into the temporary folder (two rooms, the second
// persistent, with instances of two managed object types and one plain one),
// the runner starts it as the command line would, and frames run on a
// virtual clock. Started once per process and ended at exit.
#pragma once

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzBuiltins.h"
#include "Pack_Game.h"
#include "core/Code_Link.h"
#include "runner/Run_FrameClock.h"
#include "runner/Run_Main.h"
#include "runner/Run_Startup.h"

constexpr int32_t kFuzzGameFirstId = 100001;

inline void FuzzGame_NoCode(CompiledCodeLink*) {}

inline PackGame FuzzGame_Describe()
{
    PackGame g;
    g.header.projectName = "FuzzGame";
    g.header.roomOrder = {0, 1};
    for (const char* name : {"obj_ship", "obj_rock", "obj_plain"}) {
        PackObjectType t;
        t.name = name;
        t.managed = name[4] != 'p';
        g.objects.push_back(t);
    }
    PackRoom first;
    first.name = "room_first";
    first.width = 320;
    first.height = 240;
    first.instances = {{10, 20, 0, kFuzzGameFirstId}, {30, 40, 1, kFuzzGameFirstId + 1}, {5, 5, 2, kFuzzGameFirstId + 2}};
    PackRoom second;
    second.name = "room_second";
    second.persistent = true;
    second.instances = {{0, 0, 1, kFuzzGameFirstId + 3}};
    g.rooms = {first, second};
    return g;
}

// The game is running in its first room after a frame.
inline void FuzzGame_Start()
{
    static bool started = false;
    static VirtualFrameClock clock;
    if (started) return;
    started = true;
    Fuzz_QuietConsoles();
    const std::string& folder = Fuzz_Folder();
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    std::vector<uint8_t> bytes;
    if (!Pack_WriteDataFile(FuzzGame_Describe(), bytes)) abort();
    const std::string dataFile = folder + "/bundle/data.win";
    FILE* f = fopen(dataFile.c_str(), "wb");
    if (f == nullptr || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) abort();
    fclose(f);
    Run_SetCompiledLinkSource(FuzzGame_NoCode);
    Run_SetFrameClock(&clock);
    // A headless run installs the runner's crash handlers, which end the
    // process with a report: the fuzzer's and the sanitizers' own handlers
    // are put back, so that a crash is caught with its input.
    constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
    struct sigaction handlers[sizeof kFatalSignals / sizeof kFatalSignals[0]];
    for (size_t k = 0; k < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++k)
        sigaction(kFatalSignals[k], nullptr, &handlers[k]);
    if (!Run_Begin((folder + "/bundle/ostrel").c_str(),
                   "-game \"" + dataFile + "\" -headless -noaudio -savedir \"" + folder + "/save\"")) abort();
    for (size_t k = 0; k < sizeof kFatalSignals / sizeof kFatalSignals[0]; ++k)
        sigaction(kFatalSignals[k], &handlers[k], nullptr);
    // A headless run alone would switch the collector off for good.
    g_GCSettings.headless = false;
    Fuzz_QuietConsoles();
    std::atexit([] {
        Run_End();
        Run_SetFrameClock(nullptr);
    });
    Run_Step();
}

// One frame of the game; false when the game ended.
inline bool FuzzGame_Step()
{
    const bool running = Run_Step();
    if (!running) abort();  // nothing a load brings ends the game
    return running;
}
