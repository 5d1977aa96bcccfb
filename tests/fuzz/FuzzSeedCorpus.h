// The seeds of a target as a corpus of a libFuzzer run: written to a
// temporary folder that is added to the run's corpus folders (after any the
// command line names, so that new inputs go to the first of those), unless
// the command line names input files, which are run alone. The replay driver
// reads the seeds itself and never calls this.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds();

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i) {
        struct stat st {};
        if ((*argv)[i][0] != '-' && stat((*argv)[i], &st) == 0 && S_ISREG(st.st_mode)) return 0;
    }
    static std::string folder;
    char pattern[] = "/tmp/ostrel_fuzz_seeds_XXXXXX";
    if (!mkdtemp(pattern)) return 0;
    folder = pattern;
    const std::vector<std::vector<uint8_t>> seeds = FuzzTarget_Seeds();
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = folder + "/seed_" + std::to_string(i);
        if (FILE* f = fopen(path.c_str(), "wb")) {
            if (!seeds[i].empty()) fwrite(seeds[i].data(), 1, seeds[i].size(), f);
            fclose(f);
        }
    }
    atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    });
    static std::vector<char*> arguments;
    arguments.assign(*argv, *argv + *argc);
    arguments.push_back(folder.data());
    arguments.push_back(nullptr);
    *argc += 1;
    *argv = arguments.data();
    return 0;
}
