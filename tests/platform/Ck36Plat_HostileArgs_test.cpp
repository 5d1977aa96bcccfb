// Every file, INI and OS built-in called with the arguments a careless or
// hostile game might pass (empty names, "..", the root, climbing paths,
// numbers, NaN, undefined, handles out of range): nothing may crash, and
// nothing may be made outside the save area, the game's folder included.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "../services/ServicesTestUtil.h"
using namespace services_test;
#include "SaveAreaIniTest.h"

namespace {

// Calls each built-in of a table with every argument set, whatever number or kind of arguments it
// expects, and lets script errors pass. Return values are not looked at: the test passes if the
// process survives and the disk is as expected at the end. Calls share one fixture, so files,
// searches and INIs opened by one call can still be open for later ones. Handles are closed before
// the folders are inspected.
struct Ck36PlatHostileArgs : SaveAreaIniTest {};

// Removing built-ins (file_delete, directory_destroy) are left out: a sandbox
// fault there would remove files of the machine running the test.
const char* const kCk36PlatBuiltins[] = {"directory_create",
                                         "directory_exists",
                                         "environment_get_variable",
                                         "file_attributes",
                                         "file_bin_open",
                                         "file_bin_position",
                                         "file_bin_read_byte",
                                         "file_bin_rewrite",
                                         "file_bin_seek",
                                         "file_bin_size",
                                         "file_bin_write_byte",
                                         "file_bin_close",
                                         "file_copy",
                                         "file_exists",
                                         "file_find_first",
                                         "file_find_next",
                                         "file_find_close",
                                         "file_rename",
                                         "file_text_open_append",
                                         "file_text_open_from_string",
                                         "file_text_open_read",
                                         "file_text_open_write",
                                         "file_text_eof",
                                         "file_text_eoln",
                                         "file_text_read_real",
                                         "file_text_read_string",
                                         "file_text_readln",
                                         "file_text_write_real",
                                         "file_text_write_string",
                                         "file_text_writeln",
                                         "file_text_close",
                                         "filename_change_ext",
                                         "filename_dir",
                                         "filename_drive",
                                         "filename_ext",
                                         "filename_name",
                                         "filename_path",
                                         "os_get_info",
                                         "os_get_language",
                                         "os_get_region",
                                         "os_is_network_connected",
                                         "ini_open",
                                         "ini_read_string",
                                         "ini_read_real",
                                         "ini_write_string",
                                         "ini_write_real",
                                         "ini_key_exists",
                                         "ini_section_exists",
                                         "ini_key_delete",
                                         "ini_section_delete",
                                         "ini_close",
                                         "ini_open_from_string",
                                         "get_timer"};

}  // namespace

TEST_F(Ck36PlatHostileArgs, NothingCrashesOrLeavesTheSaveArea)
{
    // The sets mix paths, handles and modes on purpose, since each one goes to every built-in.
    // "a/b/../../../x" goes down two folders and up three, so it ends one level above its start,
    // just as "../x" does.
    const std::vector<std::vector<V>> argumentSets = {
        {},
        {V("")},
        {V("..")},
        {V(".")},
        {V("/")},
        {V(-1)},
        {V(1e300)},
        {V(std::nan(""))},
        {V()},
        {V("a/b/../../../x"), V(1)},
        {V("../x"), V(2)},
        {V("x.txt"), V(2)},
        {V("x.txt"), V(1)},
        {V(1), V(-5)},
        {V(1), V(1e12)},
        {V("x.txt"), V("../y.txt")},
        {V("*"), V(0)},
        {V("sub/*.txt"), V(16)},
        {V(""), V(""), V("")},
        {V("s"), V("k"), V(std::nan(""))},
        {V(1), V("text\n")},
        {V(2), V(1e300)},
        {V(0)},
        {V(32)},
    };
    // Stays in place for all the calls below; its text is not compared, because which arguments
    // get reported is not what this test is about.
    svc_test::CaptureErrors errors;
    // Table order matters: a name goes through all its sets before the next name starts, so the
    // open calls come ahead of the reads, writes and closes that may find their handles.
    for (const char* name : kCk36PlatBuiltins) {
        // A name that is not a built-in stops the test here, instead of its calls passing without
        // having tested anything.
        ASSERT_GE(Function_FindBuiltin(name), 0) << name;
        for (const std::vector<V>& args : argumentSets) {
            // The try encloses a single call, so an error raised for one set does not skip the
            // sets after it. Only C++ exceptions are absorbed; a crash still ends the program.
            try {
                Call(name, args);
            } catch (...) {
                // A refused argument may raise the script error; that is fine.
            }
        }
    }
    // The table's close calls saw only the handle numbers in the argument sets, such as 0, 1, 2
    // and 32, so a file opened under another number may still be open.
    for (int handle = 0; handle < 34; ++handle) {
        try {
            Call("file_bin_close", {V(handle)});
        } catch (...) {
        }
        // A separate try, so that an error from the binary close does not skip the text close of
        // the same number.
        try {
            Call("file_text_close", {V(handle)});
        } catch (...) {
        }
    }

    // The temporary root holds only the two folders, and the game's is as it was.
    std::vector<std::string> top;
    // Lists the top level only, by bare name, since the path of the root itself is temporary.
    for (const auto& entry : std::filesystem::directory_iterator(root.path))
        top.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, and the comparison below needs one.
    std::sort(top.begin(), top.end());
    // A "../x" that climbed out of the save folder would appear here as a third name, "x".
    EXPECT_EQ(top, (std::vector<std::string>{"game", "save"}));
    // Catches a plain name such as "x.txt" being written to the game's folder instead of the save
    // area, which the list of top-level names would not show.
    EXPECT_TRUE(std::filesystem::is_empty(root / "game"));
}
