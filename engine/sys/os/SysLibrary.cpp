#include "sys/os/SysLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <mutex>

#include "sys/SysHost_Names.h"

namespace {

std::mutex s_libraryLock;

}  // namespace

bool SysLibrary_Load(SysLibrary& library, const char* const* names, void** slots, size_t count)
{
    std::lock_guard<std::mutex> lock(s_libraryLock);
    if (library.tried) return library.handle != nullptr;
    library.tried = true;
    void* handle = dlopen(library.name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        ErrorConsole_Output("%s not found: %s\n", library.name, library.unavailable);
        return false;
    }
    for (size_t i = 0; i < count; ++i) {
        slots[i] = dlsym(handle, names[i]);
        if (slots[i] == nullptr) {
            // An older build of the library: the same loss as a missing one.
            ErrorConsole_Output("%s has no %s: %s\n", library.name, names[i], library.unavailable);
            dlclose(handle);
            for (size_t j = 0; j < count; ++j) slots[j] = nullptr;
            return false;
        }
    }
    library.handle = handle;
    return true;
}

int SysLibrary_CountLoaded()
{
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* user) {
            // The first entry (empty name) is the program; the vDSO has a name
            // but no file and counts as the kernel's, not a library.
            const char* name = info->dlpi_name;
            if (name && name[0] == '/') ++*static_cast<int*>(user);
            return 0;
        },
        &count);
    return count;
}
