// Libraries opened on first use: a present one hands out its functions, a
// missing library or function is said once on the error console and fails;
// the engine itself does not make the program loader map libcurl.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

#include "Services_TestUtil.h"
#include "SharedObjects.h"
#include "sys/os/SysLibrary.h"

using namespace svc_test;

namespace {

size_t Occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(SysLibrary, OpensOnceAndSaysWhatIsMissing)
{
    struct Case {
        const char* library;
        const char* symbol;
        bool opens;
        const char* line;  // said once, on the first of two loads; null: nothing said
    };
    const Case cases[] = {
        {"libz.so.1", "zlibVersion", true, nullptr},
        {"libostrel-no-such-thing.so.3", "zlibVersion", false,
         "libostrel-no-such-thing.so.3 not found: compression is unavailable\n"},
        {"libz.so.1", "ostrel_no_such_function", false,
         "libz.so.1 has no ostrel_no_such_function: compression is unavailable\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.library) + " " + c.symbol);
        CaptureErrors errors;
        SysLibrary library{c.library, "compression is unavailable"};
        const char* const names[] = {"zlibVersion", c.symbol};
        void* slots[2] = {};
        for (int attempt = 0; attempt < 2; ++attempt) {
            EXPECT_EQ(SysLibrary_Load(library, names, slots, 2), c.opens);
            EXPECT_EQ(slots[1] != nullptr, c.opens);
        }
        if (c.opens) {
            const auto version = reinterpret_cast<const char* (*)()>(slots[0]);
            EXPECT_STREQ(version(), zlibVersion());
        } else {
            EXPECT_EQ(slots[0], nullptr);
        }
        if (c.line) EXPECT_EQ(Occurrences(errors.Text(), c.line), 1u) << errors.Text();
        else EXPECT_EQ(errors.Text(), "");
    }
}

TEST(SysLibrary, CurlIsMappedOnlyOnceOpened)
{
    // Nothing in this program has made an HTTP request.
    EXPECT_FALSE(SharedObjectLoaded("libcurl"));
    const int before = SysLibrary_CountLoaded();
    EXPECT_GT(before, 0);
    SysLibrary curl{"libcurl.so.4", "HTTP requests are unavailable"};
    const char* const names[] = {"curl_version"};
    void* slot = nullptr;
    ASSERT_TRUE(SysLibrary_Load(curl, names, &slot, 1));
    EXPECT_TRUE(SharedObjectLoaded("libcurl"));
    EXPECT_GT(SysLibrary_CountLoaded(), before);
}
