// File built-ins on odd targets: a folder where a file is named, and a
// search started again from inside its own attribute mask.
#include <gtest/gtest.h>

#include <filesystem>

#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

using namespace services_test;

namespace {

struct SvcAudit13Files : FileFoldersTest {};

}  // namespace

// A folder cannot be opened as a file to write: the open fails at once with
// its line, not later at close with the bytes written in between lost.
TEST_F(SvcAudit13Files, OpeningAFolderToWriteFails)
{
    std::filesystem::create_directories(root / "save/box");
    const struct {
        const char* builtin;
        const char* name;
        int mode;  // -1: a text open
    } cases[] = {
        {"file_bin_open", "box", 1},
        {"file_bin_open", "box", 2},
        {"file_text_open_write", "box", -1},
        {"file_text_open_append", "box", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.builtin) + " " + c.name + " " + std::to_string(c.mode));
        ConsoleSwap errors(g_pErrorConsole);
        const V handle = c.mode < 0 ? Call(c.builtin, {V(c.name)}) : Call(c.builtin, {V(c.name), V(c.mode)});
        EXPECT_EQ(handle.Num(), -1);
        EXPECT_NE(errors.console.All().find(c.name), std::string::npos) << errors.console.All();
        if (handle.Num() > 0) Call(c.mode < 0 ? "file_text_close" : "file_bin_close", {handle});
    }
    EXPECT_TRUE(std::filesystem::is_directory(root / "save/box"));
}
