// The networking folder's record: the "Networking.." built-ins and the
// live-wallpaper ones, and the table emptied at each pass.
#include "core/Module_Record.h"
#include "net/Net_Table.h"
#include "net/Net_Wallpaper.h"

namespace {

void NetModule_Functions()
{
    Network_RegisterBuiltins();
    Wallpaper_RegisterBuiltins();
}

}  // namespace

extern const ModuleRecord g_NetModule;
constinit const ModuleRecord g_NetModule = {
    .name = "net",
    .reset = Network_FreeAllSockets,
    .attachFunctions = NetModule_Functions,
    .attachVariables = Wallpaper_RegisterVariables,
};
