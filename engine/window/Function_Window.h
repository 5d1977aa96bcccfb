// The window, display, screen capture and clipboard built-ins.
#pragma once

void Window_RegisterBuiltins();
