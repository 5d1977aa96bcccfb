// The window folder's record: the view table made fresh on each pass and the
// window built-ins.
#include "core/Module_Record.h"
#include "window/Function_Window.h"
#include "window/Graphics_ViewMapping.h"

extern const ModuleRecord g_WindowModule;
constinit const ModuleRecord g_WindowModule = {
    .name = "window",
    .reset = View_InitTable,
    .attachFunctions = Window_RegisterBuiltins,
};
