// Caps the process's address space a little above what it maps now for the
// life of the object, so that a call that wrongly asks for gigabytes fails
// there (the sanitizer build stops with an out-of-memory report) instead of
// taking the memory. Calls whose refusal must come before any allocation are
// made under it.
#pragma once
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

class HugeSizeCap {
public:
    explicit HugeSizeCap(uint64_t headroom = uint64_t(512) << 20)
    {
        m_set = getrlimit(RLIMIT_AS, &m_old) == 0;
        const uint64_t mapped = MappedBytes();
        if (!m_set || mapped == 0) {
            m_set = false;
            return;
        }
        rlimit capped = m_old;
        capped.rlim_cur = rlim_t(mapped + headroom);
        if (m_old.rlim_max != RLIM_INFINITY && capped.rlim_cur > m_old.rlim_max) capped.rlim_cur = m_old.rlim_max;
        m_set = setrlimit(RLIMIT_AS, &capped) == 0;
    }
    ~HugeSizeCap()
    {
        if (m_set) setrlimit(RLIMIT_AS, &m_old);
    }
    HugeSizeCap(const HugeSizeCap&) = delete;
    HugeSizeCap& operator=(const HugeSizeCap&) = delete;
    bool Active() const { return m_set; }

private:
    // The process's mapped bytes (VmSize of /proc/self/status); 0 when unknown.
    static uint64_t MappedBytes()
    {
        FILE* f = fopen("/proc/self/status", "r");
        if (!f) return 0;
        char line[256];
        unsigned long long kb = 0;
        while (fgets(line, sizeof line, f))
            if (strncmp(line, "VmSize:", 7) == 0 && sscanf(line + 7, "%llu", &kb) == 1) break;
        fclose(f);
        return uint64_t(kb) * 1024;
    }
    rlimit m_old{};
    bool m_set = false;
};
