// Under libFuzzer: a target started without a corpus folder (as `make fuzz`
// starts it) begins from its seeds, the inputs the engine's own writers make,
// written into a temporary folder that is handed to the fuzzer as its corpus
// and removed at exit. A folder or file on the command line is used as given.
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

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i)
        if ((*argv)[i][0] != '-') return 0;
    std::string pattern = std::filesystem::temp_directory_path().string() + "/ostrel_fuzz_seeds_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) return 0;
    s_seedFolder = pattern;
    std::atexit(FuzzSeeds_Remove);
    int n = 0;
    for (const std::vector<uint8_t>& seed : FuzzTarget_Seeds()) {
        const std::string name = s_seedFolder + "/seed_" + std::to_string(n++);
        FILE* f = fopen(name.c_str(), "wb");
        if (f == nullptr) continue;
        if (!seed.empty()) fwrite(seed.data(), 1, seed.size(), f);
        fclose(f);
    }
    s_arguments.assign(*argv, *argv + *argc);
    s_arguments.push_back(s_seedFolder.data());
    s_arguments.push_back(nullptr);
    *argc += 1;
    *argv = s_arguments.data();
    return 0;
}
