#include "GLDriver.h"

#include <dlfcn.h>

namespace {

// The libraries of the driver, in load order.
const char* const kDriverLibraries[] = {"libEGL_mesa.so.0", "libglapi.so.0",
                                        "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"};
// Libraries the window system loads and unloads again (SDL's device
// monitor, at each joystick start and stop) whose thread-local storage
// LeakSanitizer still walks at exit once unloaded: kept loaded with the driver.
const char* const kKeptLibraries[] = {"libudev.so.1"};
bool s_pinned = false;

}  // namespace

void GLDriver_Pin()
{
    if (s_pinned) return;
    for (const char* lib : kDriverLibraries) dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    for (const char* lib : kKeptLibraries) dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    s_pinned = true;
}

bool GLDriver_Pinned() { return s_pinned; }

bool GLDriver_Loaded()
{
    for (const char* lib : kDriverLibraries) {
        // RTLD_NOLOAD only looks: it loads nothing. The handle it returns holds a
        // reference, given back at once.
        if (void* handle = dlopen(lib, RTLD_NOW | RTLD_NOLOAD)) {
            dlclose(handle);
            return true;
        }
    }
    return false;
}
