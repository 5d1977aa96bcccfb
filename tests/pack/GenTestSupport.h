// Paths and scratch folders for the generator tests: the repository's
// assets/ (found from this file's place) and throw-away source folders.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace gentest {

inline std::string AssetsDir()
{
    std::string here = __FILE__;
    return here.substr(0, here.rfind("/tests/pack/")) + "/assets";
}

// A temporary assets folder with art/ and audio/ holding the given files.
struct ScratchAssets {
    std::string root;
    std::vector<std::string> files;
    ScratchAssets()
    {
        char name[] = "/tmp/ostrel_gen_XXXXXX";
        root = mkdtemp(name);
        mkdir((root + "/art").c_str(), 0700);
        mkdir((root + "/audio").c_str(), 0700);
    }
    ~ScratchAssets()
    {
        for (const std::string& f : files) unlink(f.c_str());
        rmdir((root + "/art").c_str());
        rmdir((root + "/audio").c_str());
        rmdir(root.c_str());
    }
    std::string Write(const std::string& relative, const std::string& text)
    {
        const std::string path = root + "/" + relative;
        std::ofstream(path, std::ios::binary) << text;
        files.push_back(path);
        return path;
    }
};

}  // namespace gentest
