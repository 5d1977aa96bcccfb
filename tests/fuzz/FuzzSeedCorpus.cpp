// Under libFuzzer: a target started without a corpus folder (as `make fuzz`
// starts it) begins from its seeds, the inputs the engine's own writers make,
// written into a temporary folder that is handed to the fuzzer as its corpus
// and removed at exit. An empty folder named first on the command line gets
// the seeds (and keeps what the run adds); anything else is used as given.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds();

namespace {

std::string s_seedFolder;
std::vector<char*> s_arguments;

void FuzzSeeds_Remove()
{
    std::error_code ec;
    if (!s_seedFolder.empty()) std::filesystem::remove_all(s_seedFolder, ec);
}

void FuzzSeeds_Write(const std::string& folder)
{
    int n = 0;
    for (const std::vector<uint8_t>& seed : FuzzTarget_Seeds()) {
        const std::string name = folder + "/seed_" + std::to_string(n++);
        FILE* f = fopen(name.c_str(), "wb");
        if (f == nullptr) continue;
        if (!seed.empty()) fwrite(seed.data(), 1, seed.size(), f);
        fclose(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i) {
        const char* argument = (*argv)[i];
        if (argument[0] == '-') continue;
        std::error_code ec;
        if (std::filesystem::is_directory(argument, ec) && std::filesystem::is_empty(argument, ec))
            FuzzSeeds_Write(argument);
        return 0;
    }
    std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_fuzz_seeds_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return 0;
    s_seedFolder = pattern;
    std::atexit(FuzzSeeds_Remove);
    FuzzSeeds_Write(s_seedFolder);
    s_arguments.assign(*argv, *argv + *argc);
    s_arguments.push_back(s_seedFolder.data());
    s_arguments.push_back(nullptr);
    *argc += 1;
    *argv = s_arguments.data();
    return 0;
}
