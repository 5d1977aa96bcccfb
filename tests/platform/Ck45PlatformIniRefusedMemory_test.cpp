// INI writes whose texts the memory cannot hold change nothing: the value,
// key or section that was there stays, and nothing half made is left in the
// lists. The allocation is refused under a cap of the address space in a
// child copy of this program, where the allocator may give null instead of
// stopping.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ChildProcess.h"
#include "HugeSizeCap.h"
#include "SaveAreaIniTest.h"
#include "platform/MemoryManager.h"

using namespace services_test;

namespace Ck45PlatformIniRefusedMemory {

constexpr const char* kIniRefusedChild = "CK45PLATFORM_INI_REFUSED_CHILD";

struct IniRefusedOutOfMemory {};

// Stands in for the script error report that start-up installs once the
// game's code is loaded: it throws.
void IniRefusedThrowingReport(const char*, ...) { throw IniRefusedOutOfMemory{}; }

// Line ends shown, so that the text fits on one output line.
std::string IniRefusedShown(const std::string& text)
{
    std::string out;
    for (char c : text) out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
    return out;
}

struct Ck45PlatformIniRefusedMemoryChild : SaveAreaIniTest {};

// The child's side: four writes whose new texts (a value, a key name, a
// section name of 16 MiB) cannot be copied; mode "throw": the report throws,
// mode "null": there is no report and the allocation gives null.
TEST_F(Ck45PlatformIniRefusedMemoryChild, WritesRefused)
{
    const char* mode = getenv(kIniRefusedChild);
    if (mode == nullptr) GTEST_SKIP() << "runs only as the child of the tests below";
    Call("ini_open_from_string", {V("[s]\r\nk=old\r\n")});
    V huge;
    {
        const std::string text(size_t{16} << 20, 'x');
        huge = V(text.c_str());
    }
    const V writes[][3] = {
        {V("s"), V("k"), huge}, {V("s"), V("fresh"), huge}, {V("s"), huge, V("v")}, {huge, V("k"), V("v")}};
    if (strcmp(mode, "throw") == 0) MemoryManager::SetFatalCallback(IniRefusedThrowingReport);
    int threw = 0;
    {
        HugeSizeCap cap(uint64_t(4) << 20);
        if (!cap.Active()) printf("<<no cap>>\n");
        for (const auto& w : writes) {
            try {
                Call("ini_write_string", {w[0], w[1], w[2]});
            } catch (const IniRefusedOutOfMemory&) {
                ++threw;
            }
        }
    }
    MemoryManager::SetFatalCallback(nullptr);
    printf("<<threw %d>>\n", threw);
    printf("<<k %s>>\n", Call("ini_read_string", {V("s"), V("k"), V("none")}).Text().c_str());
    printf("<<fresh %d>>\n", Call("ini_key_exists", {V("s"), V("fresh")}).Num() != 0 ? 1 : 0);
    printf("<<close %s>>\n", IniRefusedShown(Call("ini_close").Text()).c_str());
    fflush(stdout);
}

void IniRefusedCheck(const char* mode, int throws)
{
    const ChildRun run =
        RunChildProcess(TestSelfPath(), "--gtest_filter=Ck45PlatformIniRefusedMemoryChild.WritesRefused",
                        std::string("ASAN_OPTIONS=allocator_may_return_null=1 ") + kIniRefusedChild + "=" + mode + " ");
    const std::string shown = run.output.substr(0, 4000);
    EXPECT_EQ(run.output.find("<<no cap>>"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("AddressSanitizer"), std::string::npos) << shown;
    EXPECT_EQ(run.output.find("runtime error"), std::string::npos) << shown;
    EXPECT_EQ(run.exitCode, 0) << shown;
    EXPECT_NE(run.output.find("<<threw " + std::to_string(throws) + ">>"), std::string::npos) << shown;
    EXPECT_NE(run.output.find("<<k old>>"), std::string::npos) << shown;
    EXPECT_NE(run.output.find("<<fresh 0>>"), std::string::npos) << shown;
    EXPECT_NE(run.output.find("<<close [s]\\r\\nk=\"old\"\\r\\n>>"), std::string::npos) << shown;
}

// The script error thrown from the copy may be caught by the game: the INI
// it left is the INI as it was.
TEST(Ck45PlatformIniRefusedMemory, WritesWhoseCopyThrowsChangeNothing) { IniRefusedCheck("throw", 4); }

TEST(Ck45PlatformIniRefusedMemory, WritesWhoseCopyIsRefusedChangeNothing) { IniRefusedCheck("null", 0); }

}  // namespace Ck45PlatformIniRefusedMemory
