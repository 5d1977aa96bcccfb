// The extension packages as the runner wires them: the "EXTN" reader of the
// first pass, the built-ins (the native-call ones left out in store-client
// mode, "-ext" passed on) and the interface record handed to each native
// library's initialiser.
#pragma once

#include <cstddef>

// The record: 99 entry points of 8 bytes each, in their fixed order.
struct ZBRunnerInterface {
    void* entries[99];
};
static_assert(sizeof(ZBRunnerInterface) == 792);

const ZBRunnerInterface& Run_ExtensionInterface();

// Game start and end: every package file's initialisation (finalisation)
// function. A script exception escaping one is reported as unhandled and
// counts as a failure; false stops the start (skips the end's clean-up).
bool Run_ExtensionsInitialise();
bool Run_ExtensionsFinalise();
// The packages and the native function table go; the libraries stay loaded.
void Run_ExtensionsShutdown();
// The "PreGraphicsInitFile" libraries of options.ini, before graphics start.
void Run_ExtensionsPreGraphics();
