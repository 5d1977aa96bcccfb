// options.ini as start-up reads it: the file from disk, parsed whole, and the
// start-up keys looked up. One "[Windows]" section of N keys, and the same
// keys spread over sections of two; the time per key stays flat as N grows.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/IniFile.h"
#include "platform/MemoryManager.h"
#include "platform/RegularFile.h"

namespace {

std::string IniText(int64_t keys, bool oneSection)
{
    std::string text = "[Windows]\nSleepMargin=2\n";
    for (int64_t i = 0; i < keys; ++i) {
        if (!oneSection && i % 2 == 0) text += "[section" + std::to_string(i) + "]\n";
        text += "Key" + std::to_string(i) + "=\"value " + std::to_string(i) + "\"\n";
    }
    return text;
}

void BM_OptionsIni_Read(benchmark::State& st)
{
    char path[] = "/tmp/bench_ini_XXXXXX";
    const int fd = mkstemp(path);
    const std::string text = IniText(st.range(0), st.range(1) != 0);
    if (fd < 0 || write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
        st.SkipWithError("cannot write the options file");
        return;
    }
    close(fd);
    for (auto _ : st) {
        uint32_t length = 0;
        std::string reason;
        uint8_t* bytes = RegularFile_Read(path, length, reason);
        IniFile ini;
        ini.OpenFromString(reinterpret_cast<const char*>(bytes));
        MEM_FREE(bytes);
        IniStartupOptions options;
        Options_ReadIni(&ini, &options);
        benchmark::DoNotOptimize(options.sleepMargin);
    }
    unlink(path);
    st.SetItemsProcessed(st.iterations() * st.range(0));
    st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(text.size()));
}

}  // namespace

BENCHMARK(BM_OptionsIni_Read)
    ->ArgsProduct({{40000, 300000}, {1, 0}})
    ->ArgNames({"keys", "oneSection"})
    ->Unit(benchmark::kMillisecond);
