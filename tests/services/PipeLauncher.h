// A stand-in browser launcher for url_open: it writes the address it is
// given into a pipe the test reads (a blocking handover: no polling of a file).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "sys/os/OsServices.h"

struct PipeLauncher {
    svc_test::TempDir dir;
    std::string fifo = dir / "opened";
    int reader = -1;
    PipeLauncher()
    {
        mkfifo(fifo.c_str(), 0600);
        reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        const std::string launcher = dir / "launcher.sh";
        std::ofstream(launcher) << "#!/bin/sh\nprintf '%s\\n' \"$1\" > '" << fifo << "'\n";
        chmod(launcher.c_str(), 0755);
        OpenURL_SetLauncher(launcher.c_str());
    }
    ~PipeLauncher()
    {
        OpenURL_SetLauncher(nullptr);
        if (reader >= 0) close(reader);
    }
    PipeLauncher(const PipeLauncher&) = delete;
    PipeLauncher& operator=(const PipeLauncher&) = delete;
    // The address of the next launch (empty when none arrives within 5 s).
    std::string Next()
    {
        std::string line;
        pollfd p{reader, POLLIN, 0};
        while (line.find('\n') == std::string::npos && poll(&p, 1, 5000) > 0) {
            char buffer[4096];
            const ssize_t n = read(reader, buffer, sizeof buffer);
            if (n > 0) line.append(buffer, static_cast<size_t>(n));
            else if (n == 0 && (p.revents & POLLHUP)) break;
        }
        if (!line.empty() && line.back() == '\n') line.pop_back();
        return line;
    }
};
