// The input folder's record: the input and gamepad built-ins.
#include "core/Module_Record.h"
#include "input/Function_Gamepad.h"
#include "input/Function_Input.h"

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
    .attachFunctions = InputModule_Functions,
};
