// The input folder's record: the input and gamepad built-ins, the step's input
// state and the keyboard, joystick and mouse events.
#include "core/Module_Record.h"
#include "input/Function_Gamepad.h"
#include "input/Function_Input.h"
#include "input/IO_Events.h"
#include "input/IO_Main.h"
#include "input/IO_PauseEvent.h"

namespace {

void InputModule_Functions()
{
    IO_RegisterBuiltins();
    Gamepad_RegisterBuiltins();
}

constexpr ModulePhase kInputPhases[] = {
    {FramePhase::Input,
     [](const FrameContext&) {
         IO_StartStep();
         PauseEvent_Update();
     }},
    {FramePhase::Keyboard, [](const FrameContext&) { HandleKeyboard(); }},
    {FramePhase::Joystick, [](const FrameContext&) { HandleJoystick(); }},
    {FramePhase::Mouse, [](const FrameContext&) { HandleMouse(); }},
};

}  // namespace

extern const ModuleRecord g_InputModule;
constinit const ModuleRecord g_InputModule = {
    .name = "input",
    .attachFunctions = InputModule_Functions,
    .phases = kInputPhases,
};
