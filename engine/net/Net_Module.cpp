// The networking folder's record: the "Networking.." built-ins and the
// live-wallpaper ones, and the table and the wallpaper configuration
// emptied at each pass.
#include "core/Module_Record.h"
#include "net/Net_Table.h"
#include "net/Net_Wallpaper.h"

namespace {

// A pass starts with an empty table and without the last game's live-wallpaper
// configuration.
void NetModule_Reset()
{
    Network_FreeAllSockets();
    Wallpaper_ForgetGame();
}

void NetModule_Functions()
{
    Network_RegisterBuiltins();
    Wallpaper_RegisterBuiltins();
}

}  // namespace

extern const ModuleRecord g_NetModule;
constinit const ModuleRecord g_NetModule = {
    .name = "net",
    .reset = NetModule_Reset,
    .attachFunctions = NetModule_Functions,
    .attachVariables = Wallpaper_RegisterVariables,
};
