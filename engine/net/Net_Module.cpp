// The networking folder's record: the "Networking.." built-ins, the network
// step after the Begin Step events, and the table emptied at each pass.
#include "core/Module_Record.h"
#include "net/Net_Table.h"
#include "objects/Event_Steps.h"

namespace {

void NetModule_Hooks() { g_GameStepHooks.network = Network_Update; }

}  // namespace

extern const ModuleRecord g_NetModule;
constinit const ModuleRecord g_NetModule = {
    .name = "net",
    .reset = Network_FreeAllSockets,
    .attachFunctions = Network_RegisterBuiltins,
    .wireHooks = NetModule_Hooks,
};
