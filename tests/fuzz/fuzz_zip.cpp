// Fuzz target: the zip archive reader. The first byte's low bit picks
// zip_unzip (at once) or zip_unzip_async (the archive loaded, extracted and
// written by the asynchronous pipeline, pumped to its one event); the rest is
// the archive, in the save area. What it unpacks is read back and removed.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "FuzzBuiltins.h"

namespace {

constexpr const char* kArchive = "in.zip";
constexpr const char* kFolder = "out";
constexpr int32_t kPumpSteps = 8;

void FuzzZip_Pump()
{
    for (int32_t i = 0; i < kPumpSteps; ++i) Http_ProcessResponses();
}

// Every unpacked file stays inside the destination; then it all goes.
void FuzzZip_CheckAndClear()
{
    const std::filesystem::path save = Fuzz_Folder() + "/save";
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(save, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        const std::string relative = std::filesystem::relative(it->path(), save).string();
        if (relative != kArchive && relative.rfind(std::string(kFolder), 0) != 0) abort();
        if (it->is_symlink()) abort();
    }
    std::filesystem::remove_all(save / kFolder, ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngine();
    if (size < 1) return 0;
    Fuzz_WriteSaveFile(kArchive, data + 1, size - 1);
    if (data[0] & 1) {
        Fuzz_Call("zip_unzip_async", {kArchive, kFolder});
        FuzzZip_Pump();
    } else {
        Fuzz_Call("zip_unzip", {kArchive, kFolder});
    }
    FuzzZip_CheckAndClear();
    Fuzz_EndInput();
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    Fuzz_StartEngine();
    std::vector<std::vector<uint8_t>> seeds;
    // Two sources: a text and bytes that compress, one of them in a folder.
    std::string binary;
    for (int i = 0; i < 600; ++i) binary += static_cast<char>(i % 7 == 0 ? i : 'a');
    Fuzz_WriteSaveFile("a.txt", reinterpret_cast<const uint8_t*>("first file\r\n"), 12);
    Fuzz_WriteSaveFile("b.bin", reinterpret_cast<const uint8_t*>(binary.data()), binary.size());
    // Archives as zip_save writes them, stored and deflated.
    for (int level : {0, 9}) {
        RValue zip;
        Fuzz_Call("zip_create", {level}, &zip);
        Fuzz_Call("zip_add_file", {zip, "a.txt", "a.txt"});
        Fuzz_Call("zip_add_file", {zip, "inner/b.bin", "b.bin"});
        Fuzz_Call("zip_save", {zip, kArchive});
        FuzzZip_Pump();
        const std::vector<uint8_t> archive = Fuzz_ReadSaveFile(kArchive);
        seeds.push_back(Fuzz_Seed({0}, archive));
        seeds.push_back(Fuzz_Seed({1}, archive));
        RValue_Release(&zip);
    }
    for (const char* source : {"a.txt", "b.bin"}) Support_DeleteSaveFile(source);
    Fuzz_EndInput();
    return seeds;
}
