// A zlib stream whose inflated bytes the memory refuses part way lets go of
// the inflate state, its chunk buffers and its streams, whether the refusal
// is reported by a throw (the main thread's script error) or as null; the
// null case says so on the error console. The growth is refused under a cap
// of the address space in a child copy of this program.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "HugeSizeCap.h"
#include "platform/MemoryManager.h"
#include "platform/Stream.h"

namespace Ck47LeadStream {

constexpr const char* kCk47LeadStreamChild = "CK47LEAD_STREAM_CHILD";
// Inflated bytes far beyond what the cap leaves (zeros: a small zlib stream).
constexpr size_t kCk47LeadStreamInflated = size_t(96) << 20;

void Ck47LeadStreamRefuse(const char*, ...) { throw std::runtime_error("refused"); }

uint64_t Ck47LeadStreamHeap()
{
    uint64_t used = 0, spare = 0, peak = 0;
    MemoryManager::GetHeapUsage(&used, &spare, &peak);
    return used;
}

TEST(Ck47LeadStreamChild, RefusedGrowth)
{
    const char* mode = getenv(kCk47LeadStreamChild);
    if (mode == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    std::vector<uint8_t> packed;
    {
        std::vector<uint8_t> zeros(kCk47LeadStreamInflated);
        uLongf length = compressBound(zeros.size());
        packed.resize(4 + length);
        if (compress2(packed.data() + 4, &length, zeros.data(), zeros.size(), 9) != Z_OK) printf("<<no zlib>>\n");
        packed.resize(4 + length);
        const uint32_t word = static_cast<uint32_t>(length);
        memcpy(packed.data(), &word, 4);
    }
    CStream input(packed.data(), static_cast<int64_t>(packed.size()), true);
    const uint64_t before = Ck47LeadStreamHeap();
    bool thrown = false;
    CStream* out = nullptr;
    {
        HugeSizeCap cap(uint64_t(16) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        if (strcmp(mode, "thrown") == 0) MemoryManager::SetFatalCallback(Ck47LeadStreamRefuse);
        try {
            out = ZDecompressStream(&input);
        } catch (const std::runtime_error&) {
            thrown = true;
        }
        MemoryManager::SetFatalCallback(nullptr);
    }
    const uint64_t after = Ck47LeadStreamHeap();
    printf("<<out %d thrown %d kept %lld>>\n", out ? 1 : 0, thrown ? 1 : 0,
           static_cast<long long>(after) - static_cast<long long>(before));
    delete out;
    fflush(stdout);
}

TEST(Ck47LeadStream, RefusedInflationLetsGoOfItsState)
{
    struct Case {
        const char* mode;
        const char* expected;
        const char* line;  // on the error console; null for none checked
    };
    const Case cases[] = {
        {"thrown", "<<out 0 thrown 1 kept 0>>", nullptr},
        {"null", "<<out 0 thrown 0 kept 0>>", "ZDecompressStream: out of memory to inflate the data (error -1)\n"},
    };
    for (const Case& c : cases) {
        const ChildRun run = RunChildProcess(TestSelfPath(), "--gtest_filter=Ck47LeadStreamChild.RefusedGrowth",
                                             std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") +
                                                 kCk47LeadStreamChild + "=" + c.mode + " ");
        const std::string shown = std::string(c.mode) + ": " + run.output.substr(0, 4000);
        EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
        EXPECT_EQ(run.output.find("<<no zlib>>"), std::string::npos) << shown;
        EXPECT_NE(run.output.find(c.expected), std::string::npos) << shown;
        if (c.line) {
            EXPECT_NE(run.output.find(c.line), std::string::npos) << shown;
        }
        EXPECT_EQ(run.output.find("Sanitizer"), std::string::npos) << shown;
        EXPECT_EQ(run.exitCode, 0) << shown;
    }
}

}  // namespace Ck47LeadStream
