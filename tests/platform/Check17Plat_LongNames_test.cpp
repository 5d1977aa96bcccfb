// Files whose own name is near the file system's limit for one name are
// still written back whole: the temporary file beside them must fit that
// limit too. Through the built-in table: an INI file closed under such a name.
#include <gtest/gtest.h>
#include <limits.h>

#include <filesystem>
#include <memory>
#include <string>

#include "SaveAreaIniTest.h"
#include "platform/LoadSave.h"

using namespace services_test;

namespace {

struct Check17PlatLongNames : SaveAreaIniTest {};

}  // namespace

TEST_F(Check17PlatLongNames, ANameAtTheLimitIsWrittenBack)
{
    for (const size_t length : {size_t{NAME_MAX}, size_t{NAME_MAX - 8}, size_t{200}}) {
        const std::string name = "sub/" + std::string(length - 4, 'n') + ".ini";
        svc_test::CaptureErrors errors;
        Call("ini_open", {V(name.c_str())});
        Call("ini_write_string", {V("s"), V("k"), V(static_cast<double>(length))});
        Call("ini_close");
        EXPECT_EQ(svc_test::ReadAll(root / ("save/" + name)), "[s]\r\nk=\"" + std::to_string(length) + "\"\r\n")
            << length << ": " << errors.Text();
        // Nothing is left beside it.
        size_t entries = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(root / "save/sub")) ++entries;
        EXPECT_EQ(entries, 1u);
        std::filesystem::remove_all(root / "save/sub");
    }
}
