// File-name built-ins on paths whose folders carry dots: the extension is
// that of the file name alone.
#include <gtest/gtest.h>

#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

struct Check17FileNames : FileFoldersTest {};

}  // namespace

// A dot in a folder's name ("~/.config/...", "saves.d/") is no extension:
// filename_ext gives none for a file name without a dot, and
// filename_change_ext adds the extension to the file name, never cutting the
// path back to the folder's dot.
TEST_F(Check17FileNames, DotsInFolderNamesAreNoExtension)
{
    const struct {
        const char* name;
        const char* ext;
    } exts[] = {
        {"dir.v1/file", ""},
        {"/home/u/.config/game/slot", ""},
        {"a.b\\c", ""},
        {"a.b/", ""},
        {"dir.v1/file.sav", ".sav"},
        {"a.b\\c.d.e", ".e"},
        {"dir/.hidden", ".hidden"},
        {"x.tar.gz", ".gz"},
        {"", ""},
    };
    for (const auto& c : exts) EXPECT_EQ(Call("filename_ext", {V(c.name)}).Text(), c.ext) << c.name;

    const struct {
        const char* name;
        const char* extension;
        const char* result;
    } change[] = {
        {"saves.d/slot", ".bak", "saves.d/slot.bak"},
        {"saves.d/slot", "bak", "saves.d/slot.bak"},
        {"/home/u/.config/game/slot", ".bak", "/home/u/.config/game/slot.bak"},
        {"a.b\\c", ".d", "a.b\\c.d"},
        {"a.b/", ".d", "a.b/.d"},
        {"saves.d/slot.sav", ".bak", "saves.d/slot.bak"},
        {"saves.d/slot.sav", "", "saves.d/slot"},
        {"a.", ".q", "a.q"},
    };
    for (const auto& c : change)
        EXPECT_EQ(Call("filename_change_ext", {V(c.name), V(c.extension)}).Text(), c.result)
            << c.name << " " << c.extension;
}
