// The services folder's record: the high-score table emptied and the time zone
// put back to local time on each pass, the error dialog for the error display, and
// the dialog, high-score, event, debug, date, variable, digest, platform, OS, HTTP, file, INI,
// zip and GIF built-ins.
#include "core/Error.h"
#include "core/Module_Record.h"
#include "services/Dialogs.h"
#include "services/Function_Date.h"
#include "services/Function_Debug.h"
#include "services/Function_Dialogs.h"
#include "services/Function_Digests.h"
#include "services/Function_Events.h"
#include "services/Function_File.h"
#include "services/Function_Gif.h"
#include "services/Function_Http.h"
#include "services/Function_OS.h"
#include "services/Function_Platform.h"
#include "services/Function_Variable.h"
#include "services/Function_Zip.h"
#include "services/HighScore.h"

namespace {

void ServicesModule_Reset()
{
    HighScore_Clear();
    Gif_Reset();
    Date_Reset();
}

void ServicesModule_Functions()
{
    Dialogs_RegisterBuiltins();
    Events_RegisterBuiltins();
    Debug_RegisterBuiltins();
    Date_RegisterBuiltins();
    VariableStruct_RegisterBuiltins();
    Digest_RegisterBuiltins();
    Platform_RegisterBuiltins();
    OS_RegisterBuiltins();
    Http_RegisterBuiltins();
    File_RegisterBuiltins();
    Zip_RegisterBuiltins();
    Gif_RegisterBuiltins();
}

void ServicesModule_Hooks()
{
    g_ErrorDialogHook = [](const char* text, bool ignoreAllowed) {
        return Dialog_ShowErrorCode(text, ignoreAllowed) != 0;
    };
}

}  // namespace

extern const ModuleRecord g_ServicesModule;
constinit const ModuleRecord g_ServicesModule = {
    .name = "services",
    .reset = ServicesModule_Reset,
    .attachFunctions = ServicesModule_Functions,
    .wireHooks = ServicesModule_Hooks,
};
