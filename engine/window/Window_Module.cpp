// The window folder's record: the folder's state made fresh on each pass and
// the window built-ins.
#include "core/Module_Record.h"
#include "render/Render_State.h"
#include "window/Function_Window.h"
#include "window/Graphics_WindowState.h"

namespace {

void WindowModule_Reset()
{
    WindowState_ResetState();
    // A new pass draws the room through the application surface again.
    g_Render.surfaces.app.enabled = g_Render.surfaces.app.inUse = true;
}

}  // namespace

// The module record, constant: it stays out of g_GR_Window.
extern const ModuleRecord g_WindowModule;
constinit const ModuleRecord g_WindowModule = {
    .name = "window",
    .reset = WindowModule_Reset,
    .attachFunctions = Window_RegisterBuiltins,
};
