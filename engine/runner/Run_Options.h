// options.ini beside the game data file.
#pragma once

#include "platform/IniFile.h"

// The four display orientations the game allows (section "DEFAULT").
struct DisplayOrientations {
    bool landscape = true;
    bool landscapeFlipped = true;
    bool portrait = true;
    bool portraitFlipped = true;
};

// Applies options.ini: the start-up keys of section "Windows" (each unless its
// command-line switch was given), the orientations, "Debug" and "Trace".
void Options_LoadIni(const IniFile& ini);
const IniStartupOptions& Options_IniStartup();
const DisplayOrientations& Options_Orientations();
// Back to the values without an options.ini (the game is unloaded).
void Options_ForgetIni();
