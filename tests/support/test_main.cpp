// Shared entry point of every test binary.
//
// Mesa's GL driver keeps allocations for the life of the process (LLVM
// options, shader caches) that LeakSanitizer reports after the driver has been
// unloaded, when their frames can no longer be named. Every test binary keeps
// the driver loaded and names it in the suppressions, so leaks of our own code
// are still reported.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <initializer_list>

extern "C" const char* __lsan_default_suppressions() {
    return "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libEGL_mesa.so\n"
           "leak:libglapi.so\n";
}

namespace {

struct PinGLDriver {
    PinGLDriver() {
        for (const char* lib : {"libEGL_mesa.so.0", "libglapi.so.0", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
            dlopen(lib, RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
        }
    }
};
const PinGLDriver s_pin;

}  // namespace


int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
