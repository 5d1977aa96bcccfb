// The file, directory, file-name and INI built-ins over the sandbox.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"
#include "platform/LoadSave.h"
#include "services/Function_File.h"

using namespace services_test;

namespace {

// The helpers read the disk directly and not through the built-ins, so a check does not rest on
// the code it tests. They keep the two areas apart, which file_exists cannot do: it answers for
// either.
struct FileBuiltins : SandboxFoldersTest {
    std::string Game(const char* name) const { return svc_test::ReadAll(root / ("game/" + std::string(name))); }
    std::string Save(const char* name) const { return svc_test::ReadAll(root / ("save/" + std::string(name))); }
    bool InSave(const char* name) const { return std::filesystem::exists(root / ("save/" + std::string(name))); }
};

// The names of a folder's entries, sorted.
std::vector<std::string> Entries(const std::string& folder)
{
    // A directory_iterator gives its entries in no set order, so they are sorted before they are
    // compared with a list. Subfolders count as entries but are not entered, and a folder that
    // does not exist makes the iterator throw.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

// Tries six names that lead out of both areas with each operation, then looks at the disk: a
// result that says "refused" is not enough, as nothing outside may have changed either.
TEST_F(FileBuiltins, NamesOutsideBothAreasAreRefusedForEveryOperation)
{
    svc_test::WriteAll(root / "out/secret.txt", "secret");
    svc_test::WriteAll(root / "save/mine.txt", "mine");
    // Both links lie inside the save area, so their names alone look harmless. tmplink leads to a
    // folder outside and outlink to a file outside; a check that compares only the text of the
    // path would let both through.
    const std::string tmp = std::filesystem::temp_directory_path();
    std::filesystem::create_directory_symlink(tmp, root / "save/tmplink");
    std::filesystem::create_symlink(root / "out/secret.txt", root / "save/outlink");

    svc_test::CaptureErrors errors;
    // From T/game, "../secret.txt" gives T/secret.txt, which does not exist, while
    // "a/../../out/secret.txt" goes through a folder that does not exist and ends at the real file
    // in T/out. The fourth name is that same file by its full path.
    for (const std::string& name : {std::string("../secret.txt"), std::string("/etc/passwd"),
                                   std::string("a/../../out/secret.txt"), root / "out/secret.txt",
                                   std::string("tmplink/ostrel-file-probe"), std::string("outlink")}) {
        SCOPED_TRACE(name);
        // Read.
        EXPECT_FALSE(Call("file_exists", {V(name.c_str())}).Num());
        EXPECT_EQ(Call("file_text_open_read", {V(name.c_str())}).Num(), -1);
        EXPECT_EQ(Call("file_bin_open", {V(name.c_str()), V(0)}).Num(), -1);
        EXPECT_EQ(Call("file_copy", {V(name.c_str()), V("copied.txt")}).Num(), -1);
        // Write.
        V text = Call("file_text_open_write", {V(name.c_str())});
        // The open may refuse the name or still give a handle, and both are accepted. With a
        // handle, the text is written and the file closed, since the bytes go to disk at the
        // close; the checks after the loop then show whether any got out.
        if (text.Num() > 0) {
            Call("file_text_write_string", {text, V("overwritten")});
            Call("file_text_close", {text});
        }
        EXPECT_EQ(Call("file_copy", {V("mine.txt"), V(name.c_str())}).Num(), -1);
        // Delete and rename.
        EXPECT_FALSE(Call("file_delete", {V(name.c_str())}).Num());
        // A rename that does nothing gives false or, for a missing source, undefined. Comparing
        // with 1 accepts both and rules out only a rename that was done.
        EXPECT_NE(Call("file_rename", {V(name.c_str()), V("moved.txt")}).Num(), 1);
        EXPECT_NE(Call("file_rename", {V("mine.txt"), V(name.c_str())}).Num(), 1);
        Call("directory_destroy", {V(name.c_str())});
    }
    // directory_destroy has no result to check, so these lines stand for it as well. The list of T
    // itself would show a fourth entry if "../secret.txt" had been written, and the list of T/out
    // would show a file added or removed there.
    EXPECT_EQ(svc_test::ReadAll(root / "out/secret.txt"), "secret");
    EXPECT_EQ(Save("mine.txt"), "mine");
    EXPECT_FALSE(InSave("copied.txt"));
    EXPECT_FALSE(InSave("moved.txt"));
    EXPECT_FALSE(std::filesystem::exists(tmp + "/ostrel-file-probe"));
    EXPECT_EQ(Entries(root / "out"), std::vector<std::string>{"secret.txt"});
    EXPECT_EQ(Entries(root.path), (std::vector<std::string>{"game", "out", "save"}));

    // A name the user chose in a file dialog is let through.
    LoadSave_AddAllowed(&g_LoadSaveReadAllowList, (root / "out/secret.txt").c_str(), false);
    // The loop was refused this same path, so the entry in the read list alone makes the
    // difference. TearDown empties the list again, so the next test starts without it.
    V picked = Call("file_text_open_read", {V((root / "out/secret.txt").c_str())});
    ASSERT_GT(picked.Num(), 0);
    EXPECT_EQ(Call("file_text_read_string", {picked}).Text(), "secret");
    Call("file_text_close", {picked});
}

// Handles run from 1 to 31 in each table, so 0 is not a handle and the other tests can take a
// number above 0 as a successful open.
TEST_F(FileBuiltins, ThirtyOneHandlesOfEachKind)
{
    std::vector<V> binary, text;
    for (int i = 0; i < 31; ++i) {
        binary.push_back(Call("file_bin_open", {V(("b" + std::to_string(i)).c_str()), V(1)}));
        EXPECT_EQ(binary.back().Num(), i + 1);
    }
    EXPECT_EQ(ReportOf([] { Call("file_bin_open", {V("b31"), V(1)}); }),
              "Cannot open another file (maximum exceeded).");
    // The text table is separate.
    for (int i = 0; i < 31; ++i) {
        text.push_back(Call("file_text_open_from_string", {V("x")}));
        EXPECT_EQ(text.back().Num(), i + 1);
    }
    // The text table was filled by strings alone, so these take slots just as files do. The
    // refused open must also leave no empty t31 behind.
    EXPECT_EQ(ReportOf([] { Call("file_text_open_write", {V("t31")}); }),
              "Cannot open another file (maximum exceeded).");
    EXPECT_FALSE(InSave("t31"));
    // A freed slot is handed out again.
    Call("file_bin_close", {binary[4]});
    // binary[4] held handle 5. With 1 to 4 and 6 to 31 still in use, 5 is the only number the next
    // open can give.
    EXPECT_EQ(Call("file_bin_open", {V("again"), V(1)}).Num(), 5);
    // 0 and 32 lie just outside the range at either end. Each table has its own message.
    EXPECT_EQ(ReportOf([&] { Call("file_bin_close", {V(0)}); }), "Trying to close unopened file.");
    EXPECT_EQ(ReportOf([&] { Call("file_text_close", {V(32)}); }),
              "Trying to close text file that has not been opened.");
}

// Mode 2 reads and writes, 1 writes and 0 reads. The shipped file gives the starting content, but
// the changed bytes go to a copy in the save area.
TEST_F(FileBuiltins, BinaryReadWriteOnAGameFileWritesIntoTheSaveArea)
{
    svc_test::WriteAll(root / "game/data.bin", "abc");
    V f = Call("file_bin_open", {V("data.bin"), V(2)});
    ASSERT_GT(f.Num(), 0);
    EXPECT_EQ(Call("file_bin_size", {f}).Num(), 3);
    // Reading and writing share one position. The read takes 'a' at 0 and moves to 1; the write
    // puts 0x15A & 0xFF = 0x5A, 'Z', over 'b' and moves to 2, so "abc" becomes "aZc".
    EXPECT_EQ(Call("file_bin_read_byte", {f}).Num(), 'a');
    Call("file_bin_write_byte", {f, V(0x15A)});  // the low 8 bits
    EXPECT_EQ(Call("file_bin_position", {f}).Num(), 2);
    Call("file_bin_close", {f});
    EXPECT_EQ(Save("data.bin"), "aZc");
    EXPECT_EQ(Game("data.bin"), "abc");

    // Reading at the end, or in write mode, is an error giving 0.
    f = Call("file_bin_open", {V("data.bin"), V(0)});
    // The name now finds the save area's "aZc". Its bytes are at 0 to 2, so position 3 is the end
    // and there is nothing left to read.
    Call("file_bin_seek", {f, V(3)});
    V byte;
    EXPECT_EQ(ReportOf([&] { byte = Call("file_bin_read_byte", {f}); }), "Error reading byte.");
    EXPECT_EQ(byte.Num(), 0);
    // The rewrite empties a file that was opened only for reading and turns it to writing, so the
    // 'Q' is accepted and is all that the close leaves.
    Call("file_bin_rewrite", {f});
    EXPECT_EQ(Call("file_bin_size", {f}).Num(), 0);
    Call("file_bin_write_byte", {f, V('Q')});
    Call("file_bin_close", {f});
    EXPECT_EQ(Save("data.bin"), "Q");
}

TEST_F(FileBuiltins, AWriteFarPastTheEndIsRefusedAndANearOneFillsWithZeros)
{
    V f = Call("file_bin_open", {V("far.bin"), V(1)});
    ASSERT_GT(f.Num(), 0);
    // The file is new and empty, so the byte at 3 leaves 0 to 2 unwritten. They become zeros and
    // the size is 3 + 1 = 4.
    Call("file_bin_seek", {f, V(3)});
    Call("file_bin_write_byte", {f, V('x')});
    EXPECT_EQ(Call("file_bin_size", {f}).Num(), 4);
    // A file that large could not be read back: one byte there writes nothing.
    svc_test::CaptureErrors errors;
    // 2147483648 is 2^31, one more than a signed 32-bit number holds, and 1e15 is far beyond that.
    // The size must stay 4 after both, and the handle must still close properly.
    for (double at : {1e15, 2147483648.0}) {
        Call("file_bin_seek", {f, V(at)});
        Call("file_bin_write_byte", {f, V('y')});
    }
    EXPECT_NE(errors.Text().find("nothing written"), std::string::npos);
    EXPECT_EQ(Call("file_bin_size", {f}).Num(), 4);
    Call("file_bin_close", {f});
    // The length is given because a string made from the literal alone would end at its first zero
    // byte and be empty.
    EXPECT_EQ(Save("far.bin"), std::string("\0\0\0x", 4));
}

TEST_F(FileBuiltins, RunFromAboveTheGameFolderAGameFileIsWrittenWhereItsNameFindsIt)
{
    // The current folder is now T and no longer the game's folder. Code that took names relative
    // to the current folder would turn data.bin into game/data.bin and write it to save/game,
    // where the bare name does not find it.
    svc_test::ChangeDir above(root.path);
    svc_test::WriteAll(root / "game/data.bin", "abc");
    V f = Call("file_bin_open", {V("data.bin"), V(2)});
    ASSERT_GT(f.Num(), 0);
    Call("file_bin_write_byte", {f, V('Z')});
    Call("file_bin_close", {f});
    EXPECT_EQ(Save("data.bin"), "Zbc");
    f = Call("file_bin_open", {V("data.bin"), V(0)});
    EXPECT_EQ(Call("file_bin_read_byte", {f}).Num(), 'Z');
    Call("file_bin_close", {f});

    // A name built on the game's folder, as working_directory gives it.
    V w = Call("file_text_open_write", {V((root / "game/w.txt").c_str())});
    // The full path T/game/w.txt loses the game's folder and becomes w.txt in the save area. The
    // last check makes sure that no part of the longer path was made there as folders.
    Call("file_text_write_string", {w, V("w")});
    Call("file_text_close", {w});
    EXPECT_EQ(Save("w.txt"), "w");
    EXPECT_TRUE(Call("file_exists", {V("w.txt")}).Num());
    EXPECT_FALSE(InSave("game"));
}

TEST_F(FileBuiltins, TextFilesReadLinesAndWriteCarriageReturnLineFeed)
{
    // The literal is split after \xBF because a hex escape takes every hex digit that follows, and
    // the 'f' of "first" is one. The three bytes are the UTF-8 byte order mark, which must not
    // show up in the first line read.
    svc_test::WriteAll(root / "game/two.txt", "\xEF\xBB\xBF" "first\r\nsecond");
    V f = Call("file_text_open_read", {V("two.txt")});
    ASSERT_GT(f.Num(), 0);
    // file_text_read_string stops before the line end, which is why eoln is true after it.
    // file_text_readln then moves past the line end and returns what it passed over; with nothing
    // left it returns the single byte 0xFF.
    EXPECT_EQ(Call("file_text_read_string", {f}).Text(), "first");
    EXPECT_TRUE(Call("file_text_eoln", {f}).Num());
    EXPECT_EQ(Call("file_text_readln", {f}).Text(), "\r\n");
    EXPECT_EQ(Call("file_text_read_string", {f}).Text(), "second");
    EXPECT_TRUE(Call("file_text_eof", {f}).Num());
    EXPECT_EQ(Call("file_text_readln", {f}).Text(), "\xFF");
    EXPECT_EQ(ReportOf([&] { Call("file_text_write_string", {f, V("x")}); }), "File not opened for writing.");
    Call("file_text_close", {f});

    // SetUp makes no folder sub, so the write has to create it in the save area.
    V w = Call("file_text_open_write", {V("sub/w.txt")});
    Call("file_text_write_string", {w, V("a\nb")});
    Call("file_text_writeln", {w});
    // A real is followed by a space, which keeps 1.5 and 1e+20 apart when they are read back. The
    // '\n' inside the string and the writeln both come out as "\r\n".
    Call("file_text_write_real", {w, V(1.5)});
    Call("file_text_write_real", {w, V(1e20)});
    EXPECT_EQ(ReportOf([&] { Call("file_text_read_string", {w}); }), "File is not opened for reading.");
    Call("file_text_close", {w});
    EXPECT_EQ(Save("sub/w.txt"), "a\r\nb\r\n1.5 1e+20 ");

    V r = Call("file_text_open_from_string", {V("3.25 7\nrest")});
    // The second read skips the space after 3.25 and stops before the line end. Without the readln
    // the next string read would still be on the first line and not reach "rest".
    EXPECT_EQ(Call("file_text_read_real", {r}).Num(), 3.25);
    EXPECT_EQ(Call("file_text_read_real", {r}).Num(), 7);
    Call("file_text_readln", {r});
    EXPECT_EQ(Call("file_text_read_string", {r}).Text(), "rest");
    Call("file_text_close", {r});
    svc_test::CaptureErrors errors;
    EXPECT_EQ(Call("file_text_open_from_string", {V(5)}).Num(), -1);
    EXPECT_EQ(Call("file_text_open_read", {V("missing.txt")}).Num(), -1);
    // The whole text is compared, so each failure must give exactly one line, in the order of the
    // calls.
    EXPECT_EQ(errors.Text(), "ERROR!!! :: wrong type for filename\nERROR!!! :: Failed to open file: missing.txt\n");
}

TEST_F(FileBuiltins, AppendCopiesTheGameFileFirst)
{
    svc_test::WriteAll(root / "game/log.txt", "line1\r\n");
    V f = Call("file_text_open_append", {V("log.txt")});
    ASSERT_GT(f.Num(), 0);
    Call("file_text_write_string", {f, V("line2")});
    Call("file_text_close", {f});
    EXPECT_EQ(Save("log.txt"), "line1\r\nline2");
    EXPECT_EQ(Game("log.txt"), "line1\r\n");
    // The save-area copy is the one appended to from now on.
    f = Call("file_text_open_append", {V("log.txt")});
    Call("file_text_write_string", {f, V("!")});
    Call("file_text_close", {f});
    // If the shipped file were copied again at the second open, "line2" would be lost and the file
    // would be "line1\r\n!".
    EXPECT_EQ(Save("log.txt"), "line1\r\nline2!");
}

TEST_F(FileBuiltins, FilesAndFolders)
{
    svc_test::WriteAll(root / "game/shipped.bin", "ship");
    svc_test::CaptureErrors errors;
    // file_copy gives 0 for success and -1 for failure, so its result must not be read as true or
    // false. The folder deep is made on the way.
    EXPECT_EQ(Call("file_copy", {V("shipped.bin"), V("deep/copy.bin")}).Num(), 0);
    EXPECT_EQ(Save("deep/copy.bin"), "ship");
    EXPECT_EQ(Call("file_copy", {V("missing.bin"), V("x.bin")}).Num(), -1);
    EXPECT_NE(errors.Text().find("Unable to open source file missing.bin\n"), std::string::npos);

    EXPECT_TRUE(Call("file_exists", {V("shipped.bin")}).Num());
    EXPECT_FALSE(Call("file_delete", {V("shipped.bin")}).Num());  // the game's files are never deleted
    EXPECT_TRUE(std::filesystem::exists(root / "game/shipped.bin"));
    EXPECT_TRUE(Call("file_rename", {V("deep/copy.bin"), V("here.bin")}).Num());
    EXPECT_EQ(Save("here.bin"), "ship");
    // A missing source gives undefined, which a game can tell from the false of a rename that was
    // tried and failed.
    EXPECT_TRUE(Call("file_rename", {V("nothing.bin"), V("y.bin")}).IsUndefined());
    EXPECT_TRUE(Call("file_delete", {V("here.bin")}).Num());
    EXPECT_FALSE(InSave("here.bin"));

    // One call makes a, a/b and a/b/c. directory_destroy below takes the whole tree away again,
    // with the file in it.
    EXPECT_TRUE(Call("directory_create", {V("a/b/c")}).Num());
    EXPECT_TRUE(Call("directory_exists", {V("a/b")}).Num());
    std::filesystem::create_directories(root / "game/levels");
    EXPECT_TRUE(Call("directory_exists", {V("levels")}).Num());
    EXPECT_FALSE(Call("directory_exists", {V("nowhere")}).Num());
    svc_test::WriteAll(root / "save/a/b/c/f.txt", "f");
    Call("directory_destroy", {V("a")});
    EXPECT_FALSE(InSave("a"));

    // The result is the file's attributes cut down to the bits asked for. A folder has bit 16, so
    // asking for 17 gives 16; a plain file asked for 16 gives 0, and so does a missing name
    // whatever the mask.
    EXPECT_EQ(Call("file_attributes", {V("levels"), V(16 | 1)}).Num(), 16);
    EXPECT_EQ(Call("file_attributes", {V("shipped.bin"), V(16)}).Num(), 0);
    EXPECT_EQ(Call("file_attributes", {V("missing"), V(63)}).Num(), 0);
}

TEST_F(FileBuiltins, SearchFindsANameInBothAreasOnce)
{
    svc_test::WriteAll(root / "game/both.txt", "g");
    svc_test::WriteAll(root / "save/both.txt", "s");
    svc_test::WriteAll(root / "save/only_save.txt", "s");
    svc_test::WriteAll(root / "game/only_game.txt", "g");
    svc_test::WriteAll(root / "game/other.dat", "g");
    svc_test::WriteAll(root / "game/noext", "g");
    std::filesystem::create_directories(root / "game/folder.txt");

    // file_find_next takes no handle, so there is one search at a time and it must be read to the
    // empty string and closed before the next begins. The names are sorted here because this test
    // is about which names are found, not their order.
    auto all = [&](const char* mask, int attributes) {
        std::vector<std::string> names;
        for (std::string n = Call("file_find_first", {V(mask), V(attributes)}).Text(); !n.empty();
             n = Call("file_find_next").Text())
            names.push_back(n);
        Call("file_find_close");
        std::sort(names.begin(), names.end());
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(all("*.txt", 0), (Names{"both.txt", "only_game.txt", "only_save.txt"}));
    // With 16 the folder is added to the files; it does not replace them.
    EXPECT_EQ(all("*.txt", 16), (Names{"both.txt", "folder.txt", "only_game.txt", "only_save.txt"}));
    // "*.*" also matches noext, which has no dot. In the next mask '?' stands for exactly one
    // character, the 'd' of other.dat.
    EXPECT_EQ(all("*.*", 0), (Names{"both.txt", "noext", "only_game.txt", "only_save.txt", "other.dat"}));
    EXPECT_EQ(all("o*.?at", 0), (Names{"other.dat"}));
    // The mask must be matched as plain text. If it reached a shell, the command in it would
    // create x in the current folder, game, which the last line looks for.
    EXPECT_EQ(all("$(touch x)*", 0), Names{});
    EXPECT_EQ(Call("file_find_next").Text(), "");
    EXPECT_FALSE(std::filesystem::exists(root / "game/x"));
}

TEST_F(FileBuiltins, FileNameParts)
{
    const struct {
        const char* function;
        const char* name;
        const char* result;
    } cases[] = {
        {"filename_name", "C:\\games\\save.dat", "save.dat"},
        {"filename_name", "/a/b/c.txt", "c.txt"},
        {"filename_name", "plain", "plain"},
        {"filename_ext", "a/b.tar.gz", ".gz"},
        {"filename_ext", "noext", ""},
        {"filename_drive", "/a/b", ""},
        {"filename_dir", "/a/b/c.txt", "/a/b"},
        {"filename_dir", "a\\b\\c.txt", "a\\b"},
        {"filename_dir", "/c.txt", "/"},
        {"filename_path", "/a/b/c.txt", "/a/b/"},
        {"filename_path", "a\\b\\c.txt", "a\\b\\"},
        {"filename_path", "", ""},
        {"filename_path", "nowhere.txt", ""},
    };
    // Both kinds of slash split a name and are kept as written. The extension starts at the last
    // dot and includes it, so "b.tar.gz" gives ".gz". filename_dir drops the final slash and
    // filename_path keeps it, except that the dir of "/c.txt" is "/" itself.
    for (const auto& c : cases) EXPECT_EQ(Call(c.function, {V(c.name)}).Text(), c.result) << c.function << " " << c.name;

    // A bare name is looked up in the save area, then the game's folder.
    svc_test::WriteAll(root / "game/shipped.txt", "g");
    EXPECT_EQ(Call("filename_dir", {V("shipped.txt")}).Text(), root / "game");
    EXPECT_EQ(Call("filename_path", {V("shipped.txt")}).Text(), root / "game/");
    svc_test::WriteAll(root / "save/shipped.txt", "s");
    // The shipped file is still there, but the save area's file of the same name now comes first.
    EXPECT_EQ(Call("filename_dir", {V("shipped.txt")}).Text(), root / "save");
    EXPECT_EQ(ReportOf([] { CallRow("filename_dir", {V()}); }), "null string passed to filename_dir");
    // Called through the table with no argument, as compiled code may call them.
    EXPECT_EQ(ReportOf([] { Call("filename_dir", {}); }), "null string passed to filename_dir");
    EXPECT_EQ(ReportOf([] { Call("filename_path", {}); }), "null string passed to filename_path");

    const struct {
        const char* name;
        const char* extension;
        const char* result;
    } change[] = {
        {"a.txt", ".dat", "a.dat"}, {"a.txt", "dat", "adat"}, {"a", "dat", "a.dat"}, {"a", ".dat", "a.dat"},
        {"a", "", "a"},             {"d.x/a", "y", "d.x/a.y"},
    };
    // An old extension is replaced together with its dot, so "a.txt" with "dat" gives "adat".
    // Without an old one a missing dot is added: "a" with "dat" gives "a.dat", but an empty
    // extension adds nothing. The dot in the folder "d.x" does not count as the start of an
    // extension.
    for (const auto& c : change)
        EXPECT_EQ(Call("filename_change_ext", {V(c.name), V(c.extension)}).Text(), c.result) << c.name << c.extension;
}

TEST_F(FileBuiltins, ProgramArgumentsEnvironmentAndCsv)
{
    const std::vector<std::string> arguments = {"ostrel", "-game", "data.win"};
    // The global points at a local vector, so it must be set back to null before the test returns.
    // The program's own name counts as argument 0, which makes 3 the first index past the end.
    g_pFileProgramArguments = &arguments;
    EXPECT_EQ(Call("parameter_count").Num(), 3);
    EXPECT_EQ(Call("parameter_string", {V(1)}).Text(), "-game");
    EXPECT_EQ(Call("parameter_string", {V(3)}).Text(), "");
    EXPECT_EQ(Call("parameter_string", {V(-1)}).Text(), "");
    g_pFileProgramArguments = nullptr;
    EXPECT_EQ(Call("parameter_count").Num(), 0);

    svc_test::ScopedEnv env("OSTREL_FILE_TEST_VAR", "value");
    EXPECT_EQ(Call("environment_get_variable", {V("OSTREL_FILE_TEST_VAR")}).Text(), "value");
    EXPECT_EQ(Call("environment_get_variable", {V("OSTREL_FILE_TEST_UNSET")}).Text(), "");
    // A name holding '=' names no variable, not the tail of another's value.
    svc_test::ScopedEnv split("OSTREL_FILE_TEST_SPLIT", "B=C");
    // The environment holds this entry as "OSTREL_FILE_TEST_SPLIT=B=C". A lookup that only
    // compared the start of the entry up to the next '=' would answer "C".
    EXPECT_EQ(Call("environment_get_variable", {V("OSTREL_FILE_TEST_SPLIT=B")}).Text(), "");
    EXPECT_EQ(Call("environment_get_variable", {V("")}).Text(), "");

    svc_test::WriteAll(root / "game/t.csv", "a,\"b,c\"\r\n1,2\r\n");
    V grid = Call("load_csv", {V("t.csv")});
    EXPECT_EQ(Call("ds_grid_width", {grid}).Num(), 2);
    // The cell is column 1, row 0. The comma inside the quotes does not split it, which is also
    // why the width is 2 and not 3.
    EXPECT_EQ(Call("ds_grid_get", {grid, V(1), V(0)}).Text(), "b,c");
    EXPECT_EQ(Call("load_csv", {V("missing.csv")}).Num(), -1);
    EXPECT_EQ(ReportOf([] { Call("load_csv", {V(3)}); }), "load_csv - parameter should be a filename");
}

TEST_F(FileBuiltins, OpenFilesAndTheIniAreWrittenAtShutDown)
{
    V text = Call("file_text_open_write", {V("open.txt")});
    Call("file_text_write_string", {text, V("kept")});
    V binary = Call("file_bin_open", {V("open.bin"), V(1)});
    Call("file_bin_write_byte", {binary, V(7)});
    Call("ini_open", {V("open.ini")});
    Call("ini_write_string", {V("s"), V("k"), V("v")});
    // Nothing was closed by the game, so this call alone must write all three. TearDown calls it
    // again, so it must also work when nothing is open.
    File_CloseAll();
    EXPECT_EQ(Save("open.txt"), "kept");
    EXPECT_EQ(Save("open.bin"), "\x07");
    EXPECT_EQ(Save("open.ini"), "[s]\r\nk=\"v\"\r\n");
}

TEST_F(FileBuiltins, IniValues)
{
    Call("ini_open", {V("game.ini")});
    Call("ini_write_real", {V("s"), V("r"), V(1.5)});
    Call("ini_write_string", {V("s"), V("t"), V("text")});
    // A real is stored as text with six decimals. A number given as the default of ini_read_string
    // is turned into text differently: 2.5 gives "2.50" and 5 gives "5".
    EXPECT_EQ(Call("ini_read_string", {V("s"), V("r"), V("")}).Text(), "1.500000");
    EXPECT_EQ(Call("ini_read_real", {V("s"), V("r"), V(0)}).Num(), 1.5);
    EXPECT_EQ(Call("ini_read_string", {V("s"), V("missing"), V(2.5)}).Text(), "2.50");
    EXPECT_EQ(Call("ini_read_string", {V("s"), V("missing"), V(5)}).Text(), "5");
    EXPECT_EQ(Call("ini_read_real", {V("s"), V("missing"), V(9)}).Num(), 9);
    // The default is for a missing key only. This key exists, and its "text" is no number, so the
    // result is 0 and not 9.
    EXPECT_EQ(Call("ini_read_real", {V("s"), V("t"), V(9)}).Num(), 0);
    EXPECT_TRUE(Call("ini_key_exists", {V("s"), V("t")}).Num());
    EXPECT_FALSE(Call("ini_key_exists", {V("S"), V("t")}).Num());  // names keep their case
    Call("ini_key_delete", {V("s"), V("t")});
    EXPECT_FALSE(Call("ini_key_exists", {V("s"), V("t")}).Num());

    // Names that would not read back as themselves are refused.
    svc_test::CaptureErrors errors;
    // A ']' would end the section's name early, a '=' would split the key, and a line break would
    // cut the line in two.
    for (const auto& [section, key] : {std::pair{"a]b", "k"}, std::pair{"a", "k=1"}, std::pair{"a\nb", "k"},
                                       std::pair{"a", "k\r"}}) {
        Call("ini_write_string", {V(section), V(key), V("v")});
        EXPECT_FALSE(Call("ini_key_exists", {V(section), V(key)}).Num()) << section << key;
    }
    EXPECT_FALSE(Call("ini_section_exists", {V("a")}).Num());
    EXPECT_NE(errors.Text().find("INI: refusing section"), std::string::npos);

    // Nothing reaches the disk before the flush; the flush writes and keeps the INI open.
    EXPECT_FALSE(InSave("game.ini"));
    // This section, key and value together are a command to flush and are not stored, as the
    // section check below shows. The key t was deleted earlier, so only r is written.
    Call("ini_write_string", {V("SYSTEM_COMMAND"), V("INI_FILE_FLUSH"), V("NOW")});
    EXPECT_EQ(Save("game.ini"), "[s]\r\nr=\"1.500000\"\r\n");
    EXPECT_FALSE(Call("ini_section_exists", {V("SYSTEM_COMMAND")}).Num());
    Call("ini_write_string", {V("s"), V("after"), V("1")});
    // A second ini_open writes the first file before reading the next.
    Call("ini_open", {V("next.ini")});
    EXPECT_EQ(Save("game.ini"), "[s]\r\nr=\"1.500000\"\r\nafter=\"1\"\r\n");
    Call("ini_open", {V("")});  // an empty name leaves the INI open
    Call("ini_write_string", {V("n"), V("k"), V("v")});
    // The key n/k ends up in next.ini, which shows that the empty name neither closed nor replaced
    // it. ini_close returns the same text that it writes.
    EXPECT_EQ(Call("ini_close").Text(), "[n]\r\nk=\"v\"\r\n");
    EXPECT_EQ(Save("next.ini"), "[n]\r\nk=\"v\"\r\n");

    EXPECT_EQ(ReportOf([] { Call("ini_read_string", {V("s"), V("k"), V("")}); }),
              "Trying to read from undefined INI file");
    EXPECT_EQ(ReportOf([] { Call("ini_write_string", {V("s"), V("k"), V("")}); }),
              "Trying to write to undefined INI file");
    EXPECT_EQ(ReportOf([] { Call("ini_section_delete", {V("s")}); }), "Trying to change undefined INI file");
    EXPECT_EQ(Call("ini_close").Text(), "");
}

TEST_F(FileBuiltins, IniKeysThatWouldNotReadBackAreRefused)
{
    Call("ini_open", {V("keys.ini")});
    svc_test::CaptureErrors errors;
    // A '[' at the start would make the line look like a section. Blanks, '#' and ';' are refused
    // at either end of a key, but the key below shows that they are allowed in the middle.
    for (const char* key : {"[k", " k", "k ", "\tk", "#k", ";k", "k#", "k;"}) {
        Call("ini_write_string", {V("a"), V(key), V("v")});
        EXPECT_FALSE(Call("ini_key_exists", {V("a"), V(key)}).Num()) << key;
    }
    EXPECT_NE(errors.Text().find("INI: refusing key '[k' of section 'a'"), std::string::npos);
    Call("ini_write_string", {V("a"), V("mid #; [x"), V("1")});
    // Section b comes after the odd key, so a line that was read wrongly would also show as a lost
    // or damaged b.
    Call("ini_write_string", {V("b"), V("k"), V("2")});
    Call("ini_close");
    // What was written reads back whole, the later section included.
    Call("ini_open", {V("keys.ini")});
    EXPECT_EQ(Call("ini_read_string", {V("a"), V("mid #; [x"), V("")}).Text(), "1");
    EXPECT_EQ(Call("ini_read_string", {V("b"), V("k"), V("")}).Text(), "2");
    Call("ini_close");
}

TEST_F(FileBuiltins, IniFromAStringIsNeverWritten)
{
    Call("ini_open_from_string", {V("[a]\nk=1\n")});
    EXPECT_EQ(Call("ini_read_real", {V("a"), V("k"), V(0)}).Num(), 1);
    Call("ini_write_string", {V("a"), V("k"), V("2")});
    Call("ini_write_string", {V("SYSTEM_COMMAND"), V("INI_FILE_FLUSH"), V("NOW")});
    EXPECT_EQ(Call("ini_close").Text(), "[a]\r\nk=\"2\"\r\n");
    // An INI opened from a string has no file name, so neither the flush command nor the close may
    // create anything. The close still returns the changed text, with quotes and "\r\n" added.
    EXPECT_TRUE(Entries(root / "save").empty());
}
