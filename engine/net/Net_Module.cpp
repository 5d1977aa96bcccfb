// The networking folder's record: the "Networking.." built-ins and the
// live-wallpaper ones, and what a game set of them undone at each pass.
#include "core/Module_Record.h"
#include "net/Net_Socket.h"
#include "net/Net_Table.h"
#include "net/Net_Wallpaper.h"

namespace {

// A pass starts with an empty table, the connect settings of a fresh process
// and without the last game's live-wallpaper configuration.
void NetModule_Reset()
{
    Network_FreeAllSockets();
    Network_ResetSettings();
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
