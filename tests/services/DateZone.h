// The date tests' local zone: set from a zone string (no zone database
// needed) while the guard lives, the process's own put back after.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace datetest {

struct ZoneGuard {
    std::string saved;
    bool had;
    // By default a fixed zone three hours east of UTC with no daylight saving.
    explicit ZoneGuard(const char* zone = "<+03>-3")
    {
        const char* tz = getenv("TZ");
        had = tz != nullptr;
        if (had) saved = tz;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard()
    {
        if (had) setenv("TZ", saved.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }
};

}  // namespace datetest
