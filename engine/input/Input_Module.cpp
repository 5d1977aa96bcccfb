// The input folder's record: the folder's state made fresh on each pass, and
// the input and gamepad built-ins.
#include "core/Module_Record.h"
#include "input/Function_Gamepad.h"
#include "input/Function_Input.h"
#include "input/IO_State.h"

namespace {

void InputModule_Functions()
{
    IO_RegisterBuiltins();
    Gamepad_RegisterBuiltins();
}

}  // namespace

extern const ModuleRecord g_InputModule;
constinit const ModuleRecord g_InputModule = {
    .name = "input",
    .reset = IO_ResetState,
    .attachFunctions = InputModule_Functions,
};
