// The gamepad_* built-ins.
#pragma once

void Gamepad_RegisterBuiltins();
