// Whether a shared object is mapped into this process.
#pragma once

#include <link.h>

#include <cstring>

// True when a loaded object's file name contains part ("libcurl", ...).
inline bool SharedObjectLoaded(const char* part)
{
    struct Search {
        const char* part;
        bool found;
    } search{part, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* user) {
            auto* s = static_cast<Search*>(user);
            if (info->dlpi_name && strstr(info->dlpi_name, s->part)) s->found = true;
            return 0;
        },
        &search);
    return search.found;
}
