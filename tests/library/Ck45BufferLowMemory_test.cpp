// Built-ins over a large buffer while memory runs short: what needs no copy
// of the bytes (a save, a checksum, a text written or poked) still works, and
// what needs one (an asynchronous save's copy, a base64 text, a text read
// back) fails as a reported failure with the buffer as it was, where it
// stopped the game. Memory is refused under a cap of the address space in a
// child copy of this program, where the allocator may give null.
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "AsyncFolders.h"
#include "ChildProcess.h"
#include "DsTestUtil.h"
#include "HugeSizeCap.h"
#include "core/IBuffer.h"
#include "platform/MemoryManager.h"
#include "runner/Run_Startup.h"

using namespace ds_test;

namespace Ck45BufferLowMemory {

constexpr const char* kChildVariable = "CK45BUFFER_LOW_MEMORY_CHILD";
constexpr int32_t kBig = int32_t{64} << 20;  // the buffer's bytes, all 'x'
constexpr int32_t kText = int32_t{32} << 20;  // a text of 'y' poked and written

void Ck45BufferLowMemoryNoEvent(CRoom*, int32_t, int32_t) {}

struct Ck45BufferLowMemoryChild : testing::Test, AsyncFolders {
    void SetUp() override
    {
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        g_ErrorFlag = false;
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        BeginFolders(Ck45BufferLowMemoryNoEvent);
    }
    void TearDown() override { EndFolders(); }
};

std::string Ck45BufferLowMemoryShow(const V& r)
{
    switch (r.Kind()) {
    case VALUE_STRING: return "text of " + std::to_string(r.Text().size());
    case VALUE_NUMBER: return std::to_string(static_cast<long long>(r.Num()));
    case VALUE_UNDEFINED: return "undefined";
    default: return "kind " + std::to_string(r.Kind());
    }
}

// The child's side: one line per call, with what it gave and left.
TEST_F(Ck45BufferLowMemoryChild, CallsOverALargeBuffer)
{
    if (getenv(kChildVariable) == nullptr) GTEST_SKIP() << "runs only as the child of the test below";
    MemoryManager::SetFatalCallback(Run_ReportAllocationFailure);
    const double big = Call("buffer_create", {V(kBig), V(int(buffer_fixed)), V(1)}).Num();
    Call("buffer_fill", {V(big), V(0), V(int(buffer_u8)), V('x'), V(kBig)});
    const std::string before = Call("buffer_md5", {V(big), V(0), V(-1)}).Text();
    const double crc = Call("buffer_crc32", {V(big), V(0), V(-1)}).Num();
    const V text(std::string(kText, 'y').c_str());
    const auto line = [&](const char* name, const V& r) {
        IBuffer* b = Buffer_Get(static_cast<int32_t>(big));
        const bool kept = Call("buffer_md5", {V(big), V(0), V(-1)}).Text() == before;
        printf("<<%s: %s flag %d at %d bytes %s>>\n", name, Ck45BufferLowMemoryShow(r).c_str(), g_ErrorFlag ? 1 : 0,
               b ? b->m_position : -1, kept ? "kept" : "changed");
        g_ErrorFlag = false;
    };
    g_ErrorSuppress = true;
    const auto capped = [&](const std::function<V()>& call) {
        HugeSizeCap cap(uint64_t{16} << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        return call();
    };
    V r = capped([&] { return Call("buffer_save_async", {V(big), V("async.bin"), V(0), V(-1)}); });
    Http_ProcessResponses();
    line("buffer_save_async", r);
    printf("<<async file %d>>\n", LoadSave_SaveFileExists("default/async.bin") ? 1 : 0);
    r = capped([&] { return Call("buffer_save", {V(big), V("whole.bin")}); });
    line("buffer_save", r);
    std::error_code error;
    printf("<<saved %lld>>\n", static_cast<long long>(std::filesystem::file_size(root / "save/whole.bin", error)));
    r = capped([&] { return Call("buffer_crc32", {V(big), V(0), V(-1)}); });
    line("buffer_crc32", r);
    printf("<<crc %s>>\n", r.Num() == crc ? "same" : "differs");
    r = capped([&] { return Call("buffer_base64_encode", {V(big), V(0), V(-1)}); });
    line("buffer_base64_encode", r);
    r = capped([&] { return Call("buffer_peek", {V(big), V(0), V(int(buffer_string))}); });
    line("buffer_peek", r);
    r = capped([&] { return Call("buffer_read", {V(big), V(int(buffer_string))}); });
    line("buffer_read", r);
    r = capped([&] { return Call("buffer_poke", {V(big), V(kBig - kText), V(int(buffer_text)), text}); });
    line("buffer_poke", r);
    Call("buffer_seek", {V(big), V(0), V(0)});
    r = capped([&] { return Call("buffer_write", {V(big), V(int(buffer_string)), text}); });
    line("buffer_write", r);
    const V first = Call("buffer_peek", {V(big), V(kText - 1), V(int(buffer_u8))});
    const V zero = Call("buffer_peek", {V(big), V(kText), V(int(buffer_u8))});
    const V last = Call("buffer_peek", {V(big), V(kBig - 1), V(int(buffer_u8))});
    printf("<<written %d %d %d>>\n", first.v.v32, zero.v.v32, last.v.v32);
    g_ErrorSuppress = false;
    g_ErrorFlag = false;
    MemoryManager::SetFatalCallback(nullptr);
    fflush(stdout);
}

TEST(Ck45BufferLowMemory, CallsOverALargeBufferFailCleanlyOrNeedNoCopy)
{
    const ChildRun run =
        RunChildProcess(TestSelfPath(), "--gtest_filter=Ck45BufferLowMemoryChild.CallsOverALargeBuffer",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kChildVariable + "=1 ");
    const std::string out = run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << out;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << out;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << out;
    const std::string lines[] = {
        // No copy to queue: refused, reported, nothing written.
        "<<buffer_save_async: -1 flag 1 at 0 bytes kept>>", "<<async file 0>>",
        // Written from the bytes themselves.
        "<<buffer_save: 0 flag 0 at 0 bytes kept>>", "<<saved " + std::to_string(kBig) + ">>",
        "<<crc same>>",
        // No room for the text: the empty text, reported.
        "<<buffer_base64_encode: text of 0 flag 1 at 0 bytes kept>>",
        // No room for the text read: as a value that is not there.
        "<<buffer_peek: undefined flag 1 at 0 bytes kept>>", "<<buffer_read: 0 flag 1 at 0 bytes kept>>",
        // The value's text goes in as it is.
        "<<buffer_poke: undefined flag 0 at 0 bytes changed>>", "<<buffer_write: 0 flag 0 at " +
                                                                      std::to_string(kText + 1) + " bytes changed>>",
        "<<written 121 0 121>>"};
    for (const std::string& line : lines) EXPECT_NE(run.output.find(line), std::string::npos) << line << "\n" << out;
    EXPECT_EQ(run.exitCode, 0) << out;
}

// The checksum of a wrap buffer's span that continues at its start is that
// of the same bytes laid out in one piece.
TEST_F(Ck45BufferLowMemoryChild, WrapChecksumContinuesAtTheStart)
{
    const double wrap = Call("buffer_create", {V(16), V(int(buffer_wrap)), V(1)}).Num();
    const double flat = Call("buffer_create", {V(16), V(int(buffer_fixed)), V(1)}).Num();
    for (int i = 0; i < 16; ++i) Call("buffer_poke", {V(wrap), V(i), V(int(buffer_u8)), V(i * 37 + 5)});
    struct Span {
        int offset, size;
    };
    for (const Span span : {Span{12, 10}, Span{15, 16}, Span{-3, 7}, Span{5, -1}}) {
        const int from = ((span.offset % 16) + 16) % 16, count = span.size < 0 ? 16 : span.size;
        for (int i = 0; i < count; ++i)
            Call("buffer_poke", {V(flat), V(i), V(int(buffer_u8)), V(((from + i) % 16) * 37 + 5)});
        EXPECT_EQ(Call("buffer_crc32", {V(wrap), V(span.offset), V(span.size)}).Num(),
                  Call("buffer_crc32", {V(flat), V(0), V(count)}).Num())
            << span.offset << " " << span.size;
    }
}

}  // namespace Ck45BufferLowMemory
