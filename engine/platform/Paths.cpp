// Start-up platform services: paths and the timer resolution.
#include "platform/Paths.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "platform/Console.h"
#include "platform/LoadSave.h"
#include "platform/Timing.h"

namespace {

std::string g_programPath;
std::string g_gameFile;
bool g_haveGameFile = false;
std::string g_gameDirectory;
bool g_gameDirectoryMade = false;
std::string g_projectName;
std::string g_savePrePend;
std::string g_saveFolderOverride;

struct SchedulerState {
    bool inForce = false;
    int32_t period = 0;
    int32_t savedSleepMargin = 0;
};
SchedulerState g_scheduler;

bool IsSet(const char* value) { return value && value[0] != '\0'; }

// value with its trailing separators replaced by exactly one.
std::string WithOneSeparator(const char* value) {
    std::string s = value;
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    if (s.back() != '/') s.push_back('/');
    return s;
}

}  // namespace

const char* GetProgramPath() {
    if (g_programPath.empty()) {
        char buffer[4096];
        const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (n > 0) g_programPath.assign(buffer, static_cast<size_t>(n));
    }
    return g_programPath.c_str();
}

void Paths_SetGameFile(const char* gameFile) {
    g_haveGameFile = gameFile != nullptr;
    g_gameFile = gameFile ? gameFile : "";
    g_gameDirectoryMade = false;
    g_gameDirectory.clear();
}

std::string Paths_GameDirectoryOf(const char* gameFile) {
    if (!gameFile) return std::string();
    const char* cut = std::strrchr(gameFile, '/');
    if (!cut) cut = std::strrchr(gameFile, '\\');
    // A bare file name lies in the working folder (not at the root).
    if (!cut) return std::string("./");
    return std::string(gameFile, static_cast<size_t>(cut - gameFile)) + "/";
}

const char* GetGameDirectory() {
    if (!g_gameDirectoryMade && g_haveGameFile) {
        g_gameDirectory = Paths_GameDirectoryOf(g_gameFile.c_str());
        g_gameDirectoryMade = true;
    }
    return g_gameDirectory.c_str();
}

void Paths_SetProject(const char* projectName, bool /*roaming*/) {
    const std::string name = projectName ? projectName : "";
    // Another game's name means another folder.
    if (name != g_projectName) g_savePrePend.clear();
    g_projectName = name;
}

bool Paths_SaveFolderFor(const char* xdgDataHome, const char* home, const char* projectName, std::string* out) {
    if (!IsSet(projectName)) return false;
    // The project name comes from the data file: it names one folder, never a path.
    std::string project = projectName;
    for (char& c : project) {
        if (c == '/' || c == '\\') c = '_';
    }
    if (project == "." || project == "..") return false;
    std::string base;
    if (IsSet(xdgDataHome) && xdgDataHome[0] == '/') {
        base = WithOneSeparator(xdgDataHome);
    } else if (IsSet(home)) {
        base = WithOneSeparator(home) + ".local/share/";
    } else {
        return false;
    }
    *out = base + project + "/";
    return true;
}

const char* GetSavePrePend() {
    if (!g_savePrePend.empty()) return g_savePrePend.c_str();
    std::string folder;
    if (!g_saveFolderOverride.empty()) {
        folder = g_saveFolderOverride;
    } else if (g_projectName.empty() || !Paths_SaveFolderFor(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"),
                                                             g_projectName.c_str(), &folder)) {
        return g_savePrePend.c_str();
    }
    // The save area's paths are compared as plain absolute names: a relative
    // HOME is taken from the current folder, as the command line's folder is,
    // and "//", "." or ".." parts of an absolute one are taken out; either
    // would refuse every file of the game.
    folder = WithOneSeparator(LoadSave_AbsolutePath(folder.c_str()).c_str());
    g_savePrePend = folder;
    DebugConsole_Output("SavePrePend = %s\n", g_savePrePend.c_str());
    return g_savePrePend.c_str();
}

void Paths_SetSaveFolderOverride(const char* folder) {
    g_saveFolderOverride = IsSet(folder) ? WithOneSeparator(LoadSave_AbsolutePath(folder).c_str()) : "";
    g_savePrePend.clear();
}

void Paths_ResetSavePrePend() {
    g_savePrePend.clear();
    g_projectName.clear();
    g_saveFolderOverride.clear();
}

void Timing_SetSchedulerResolution(int32_t period) {
    if (g_scheduler.inForce) {
        ErrorConsole_Output("Unsetting previous scheduler resolution of %d\n", g_scheduler.period);
        g_scheduler.inForce = false;
        g_SleepMargin = g_scheduler.savedSleepMargin;
        g_scheduler.period = 0;
    }
    if (period <= 0) return;
    if (period > TIMING_MAX_PERIOD) period = TIMING_MAX_PERIOD;
    if (period < TIMING_MIN_PERIOD) period = TIMING_MIN_PERIOD;
    g_scheduler.inForce = true;
    g_scheduler.period = period;
    ErrorConsole_Output("Setting scheduler resolution to %d\n", period);
    g_scheduler.savedSleepMargin = g_SleepMargin;
    // The margin is an unsigned number held in an int (Timing_PlanSleep reads
    // it so): one past the int range is longer than any period, not shorter.
    if (static_cast<uint32_t>(g_SleepMargin.load()) > static_cast<uint32_t>(period)) g_SleepMargin = period;
}

int32_t Timing_GetSchedulerResolution() { return g_scheduler.inForce ? g_scheduler.period : -1; }
