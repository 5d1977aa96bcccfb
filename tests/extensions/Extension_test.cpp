// Extension packages read from a packed "EXTN" chunk and bound to a native
// library built beside the tests: calls of every argument form, the
// initialiser's record, options, the folders native code is refused from,
// the load-failure reports and the native-call built-ins.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "../core/ValueTest.h"
#include "ConsoleCapture.h"
#include "../library/AsyncFolders.h"
#include "../services/ServicesTestUtil.h"
#include "../sprites/HttpReplyServer.h"
#include "NativeGameTest.h"
#include "Pack_Extensions.h"
#include "Pack_Strings.h"
#include "data/Header.h"
#include "data/Wad.h"
#include "library/BufferBase64.h"
#include "library/Buffer_Manager.h"
#include "library/DsList.h"
#include "library/DsMap.h"
#include "objects/Event_Kinds.h"
#include "objects/Event_Steps.h"
#include "platform/LoadSave.h"
#include "platform/Paths.h"
#include "runner/Run_Extensions.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"
#include "sprites/Sprite_Main.h"
#include "sys/os/SysNative.h"

using namespace services_test;
namespace fs = std::filesystem;

namespace {

// The build supplies this path as a macro. Being a namespace-scope string, it is constructed
// before any fixture's members, which derive their folders from it.
const std::string kLibrary = OSTREL_EXT_LIBRARY;

// Option values lie in the chunk as Base64 text, so the packed test options pass through here. The
// length comes from size(), so a zero byte inside the text would be encoded too.
std::string Base64(const std::string& text)
{
    return Base64_EncodeBytes(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int64_t>(text.size()));
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // The stream is a temporary that closes at the end of this statement, so the bytes are on file
    // before the caller changes the mode or loads it. An empty vector still creates the file,
    // which the empty-file case relies on.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
}

void CopyWithMode(const std::string& from, const std::string& to, mode_t mode)
{
    // copy_file without options throws when the target exists, so an earlier copy goes first.
    // Removing a path that is not there is no error.
    fs::remove(to);
    fs::copy_file(from, to);
    // chmod sets exactly these bits whatever the process umask is, so modes such as 0775 and 0757
    // keep their write bits.
    chmod(to.c_str(), mode);
}

// The game's folder is the library's folder; the save area lies inside it,
// so only the save-area rule keeps its copies out.
struct ExtensionTest : ServicesTest {
    // canonical() resolves links and needs an existing path, so the library must have been built
    // before the fixture is constructed.
    std::string game = fs::canonical(fs::path(kLibrary).parent_path()).string();
    // Per process: CTest runs the tests of this file side by side.
    std::string tag = std::to_string(getpid());
    // Members are initialised in declaration order, so game and tag have to stay declared above
    // the three folders built from them.
    std::string cases = game + "/cases_" + tag;
    std::string save = game + "/save_" + tag;
    // A sibling of the game's folder, not a child: a copy placed here can have a good mode and
    // still differ from a loadable one by its location.
    std::string outside = fs::path(game).parent_path().string() + "/ext_outside_" + tag;
    // Filled by Load and kept as long as the fixture, so the packed bytes stay in place after Load
    // returns.
    std::vector<uint8_t> file;

    void SetUp() override
    {
        ServicesTest::SetUp();
        // Group or others' write permission gets a library refused, as the cases with modes 0775
        // and 0757 show, so bits left by the build must not decide the outcome of the other tests.
        chmod(kLibrary.c_str(), 0755);
        for (const std::string& d : {cases, save, outside}) fs::create_directories(d);
        // Only the path is registered; the fixture does not create a game.dat.
        Paths_SetGameFile((game + "/game.dat").c_str());
        Paths_SetSaveFolderOverride(save.c_str());
        LoadSave_SetBundleFolder(game.c_str());
        LoadSave_SetSaveFolder(save.c_str());
        // Native initialisers receive this record, so it has to be set before a test loads a
        // package.
        Extension_SetRunnerInterface(&Run_ExtensionInterface(), sizeof(ZBRunnerInterface));
        // The tables are process-wide. Starting from empty ones makes the first function bound by
        // a test index 0, which some tests rely on.
        DLL_Reset();
        Extension_Reset();
        Async_ClearRequests();
    }
    void TearDown() override
    {
        Async_ClearRequests();
        Extension_Reset();
        DLL_Reset();
        // remove_all deletes a symbolic link itself and not its target, and a folder that is
        // already gone is no error.
        for (const std::string& d : {cases, save, outside}) fs::remove_all(d);
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        Paths_SetSaveFolderOverride(nullptr);
        ServicesTest::TearDown();
    }

    // Packs the packages and hands the "EXTN" chunk to the reader.
    bool Load(const std::vector<PackExtension>& packages,
              const std::function<void(std::vector<uint8_t>&, uint32_t body)>& damage = {})
    {
        // The damage callback, when given, alters the packed bytes, with body as the position of
        // the chunk's contents. A true result does not mean the packages were accepted: a damaged
        // chunk also gives true, with an empty package list.
        return NativeGame_LoadPackages(file, packages, damage);
    }

    // Looks the function up by its script name, not by the library's symbol, and calls it without
    // self or other instances. A failed lookup is reported but does not stop the test, so the call
    // below then runs with a negative id and fails its own check.
    V CallExtension(const char* name, std::vector<V> args)
    {
        const int32_t id = Extension_FindFunction(name);
        EXPECT_GE(id, 0) << name;
        // The call needs the values in one contiguous array. These are plain copies of the
        // structures held in args, which stays alive until the call has returned.
        std::vector<RValue> flat;
        for (V& a : args) flat.push_back(a.v);
        V result;
        // True means that the id has a bound function, not that native code ran: a wrong argument
        // count also comes through here with true and a result of 0.
        EXPECT_TRUE(Extension_CallFunction(nullptr, nullptr, id, static_cast<int32_t>(flat.size()), flat.data(),
                                           &result.v));
        return result;
    }
};

// Argument and return types are 1 for a text and 2 for a number, as in "join", which takes text,
// number, text and gives a text. Without an external name the library symbol is looked up under
// the script name.
PackExtensionFunction Fn(const char* name, uint32_t id, std::vector<uint32_t> args, uint32_t returnType = 2,
                         const char* external = nullptr)
{
    return {name, external ? external : name, id, 11, returnType, std::move(args)};
}

PackExtension TestPackage()
{
    // The fields go by position: folder, name, version, class, files, options. The package comes
    // back by value, so each test can change its own copy.
    PackExtension p{"ext", "TestExt", "1.2.3", "TestExtClass", {}, {}};
    PackExtensionFile lib{"ext_game_library.so", "", "", 1, {}};
    // Replaces the bare name with the full path, so the library is found where the build put it.
    lib.fileName = kLibrary;
    // The list order decides the places in the function table: "add" with id 1 gets index 0 and
    // "builtin" with id 7 gets index 6. Tests use both numberings, so insert new functions at the
    // end.
    lib.functions = {Fn("add", 1, {2, 2}),
                     Fn("join", 2, {1, 2, 1}, 1, "ext_join"),
                     Fn("sum16", 3, std::vector<uint32_t>(16, 2), 2, "ext_sum16"),
                     Fn("null_text", 4, {}, 1, "ext_null"),
                     Fn("record_size", 5, {}, 2, "ext_record_size"),
                     Fn("init_calls", 6, {}, 2, "ext_init_calls"),
                     Fn("builtin", 7, {2}, 2, "ext_builtin")};
    // Until this line the external name is "add", taken from the script name; the library's symbol
    // is "ext_add".
    lib.functions[0].externalName = "ext_add";
    p.files.push_back(lib);
    // A script file binds nothing.
    p.files.push_back({"helpers.zazs", "", "", 2, {Fn("script_only", 8, {}, 2)}});
    return p;
}

// Calls go by id through the tables that Load fills, so the packing, the binding and the argument
// conversion are checked together.
TEST_F(ExtensionTest, FunctionsOfEveryFormAreCalledThroughTheBindingTables)
{
    ASSERT_TRUE(Load({TestPackage()}));
    // 8 is the id of the script file's function: it counts towards the largest id although nothing
    // is bound for it.
    EXPECT_EQ(Extension_MaxFunctionId(), 8);
    EXPECT_DOUBLE_EQ(CallExtension("add", {V(2.5), V(4)}).Num(), 6.5);
    EXPECT_EQ(CallExtension("join", {V("a b"), V(7), V("c")}).Text(), "a b|7|c");
    // A number where a text goes passes a null pointer.
    EXPECT_EQ(CallExtension("join", {V(1), V(2), V("z")}).Text(), "(null)|2|z");
    std::vector<V> sixteen;
    double expected = 0;
    // The library weights each argument by its position, so two swapped arguments would change the
    // sum. The values 0.5, 1, ... 8 give 0.5 * (1 + 4 + ... + 256) = 0.5 * 1496 = 748.
    for (int i = 1; i <= 16; ++i) {
        sixteen.push_back(V(i * 0.5));
        expected += i * (i * 0.5);
    }
    EXPECT_DOUBLE_EQ(CallExtension("sum16", sixteen).Num(), expected);
    const V none = CallExtension("null_text", {});
    EXPECT_EQ(none.Kind(), VALUE_STRING);
    // A null returned by the library still makes a value of the text kind. Its text may be null or
    // empty, and the null case is tested first so that Text() is not called on it.
    EXPECT_EQ(RValue_GetText(&none.v) == nullptr ? std::string() : none.Text(), "");
    // The built-in signature receives the arguments as they are.
    EXPECT_DOUBLE_EQ(CallExtension("builtin", {V(3)}).Num(), 13);
    // Index 0 is "ext_add" with plain C arguments and index 6 is "ext_builtin", which takes script
    // values; the call form chosen at binding tells them apart.
    EXPECT_EQ(DLL_GetFunction(0)->callForm, 0);
    EXPECT_EQ(DLL_GetFunction(6)->callForm, 2);
    // A wrong argument count calls nothing and gives 0.
    EXPECT_DOUBLE_EQ(CallExtension("add", {V(1)}).Num(), 0);
    // Past the largest id, unbound or script functions: no call.
    V r;
    // 9 is one past the largest id, while 8 lies inside the tables but belongs to the script file.
    // Both give false, where a bound function called with a wrong count gives true.
    EXPECT_FALSE(Extension_CallFunction(nullptr, nullptr, 9, 0, nullptr, &r.v));
    EXPECT_FALSE(Extension_CallFunction(nullptr, nullptr, 8, 0, nullptr, &r.v));
}

// The library's counters outlive a reset, so the test compares differences and not absolute
// counts.
TEST_F(ExtensionTest, TheInitialiserGetsTheRecordOnceAndPostsAnEvent)
{
    // The library stays loaded between the tests: its count goes up by one per binding.
    ASSERT_TRUE(Load({TestPackage()}));
    const double calls = CallExtension("init_calls", {}).Num();
    // A function that is already defined keeps its index when defined again. Emptying the table
    // first makes the next load bind the library anew and run its initialiser.
    DLL_Reset();
    // Taken after the first load, which has posted an event of its own, so the second load
    // accounts for exactly one more.
    const int32_t pending = Async_PendingCount();
    ASSERT_TRUE(Load({TestPackage()}));
    // The size is the one the initialiser was given: 99 entries of 8 bytes make 792. Adding or
    // removing an entry changes this number.
    EXPECT_DOUBLE_EQ(CallExtension("record_size", {}).Num(), 792);
    EXPECT_DOUBLE_EQ(CallExtension("init_calls", {}).Num(), calls + 1);
    EXPECT_EQ(Async_PendingCount(), pending + 1);
    // The package built in to the engine is not bound.
    PackExtension builtin = TestPackage();
    // The folder name is the sole difference from the package bound above, so it alone decides
    // that no ids are entered.
    builtin.folder = "ZabroWorks";
    ASSERT_TRUE(Load({builtin}));
    EXPECT_EQ(Extension_MaxFunctionId(), 0);
    V r;
    // Id 1 was "add" in the load before this one. Its refusal shows that a new load leaves no
    // earlier binding behind.
    EXPECT_FALSE(Extension_CallFunction(nullptr, nullptr, 1, 0, nullptr, &r.v));
}

TEST_F(ExtensionTest, TheRecordsEntriesActOnScriptValues)
{
    // The entries are untyped pointers found by number. The compiler cannot check the casts below,
    // so each signature has to match the entry's real one exactly.
    void* const* e = Run_ExtensionInterface().entries;
    using Encode = bool (*)(const uint8_t*, int32_t, char*, int32_t);
    struct EncodeCase {
        int32_t length, room;
        bool ok;
    };
    const uint8_t source[6] = {'a', 'b', 'c', 'd', 'e', 'f'};
    // Base64 makes 4 characters of every 3 bytes begun, and the closing zero needs room as well: 3
    // bytes need 5, 6 bytes need 9 and 1 byte needs 5. So 3 bytes fail with room for 4, and 6 fail
    // with room for 8.
    for (const EncodeCase& c : {EncodeCase{3, 8, true}, EncodeCase{3, 4, false}, EncodeCase{6, 12, true},
                                EncodeCase{6, 8, false}, EncodeCase{1, 3, false}}) {
        char out[16] = {};
        EXPECT_EQ(reinterpret_cast<Encode>(e[65])(source, c.length, out, c.room), c.ok) << c.length << "/" << c.room;
        if (c.ok && c.length == 3) {
            EXPECT_STREQ(out, "YWJj");
        }
    }
    using StructCreate = void (*)(RValue*);
    using StructAddReal = void (*)(RValue*, const char*, double);
    using StructFind = RValue* (*)(RValue*, const char*);
    using ArrayLength = int32_t (*)(const RValue*);
    V s;
    reinterpret_cast<StructCreate>(e[75])(&s.v);
    reinterpret_cast<StructAddReal>(e[77])(&s.v, "speed", 2.5);
    // An assertion and not an expectation, because the next line reads through the pointer.
    ASSERT_NE(reinterpret_cast<StructFind>(e[91])(&s.v, "speed"), nullptr);
    EXPECT_DOUBLE_EQ(reinterpret_cast<StructFind>(e[91])(&s.v, "speed")->val, 2.5);
    EXPECT_EQ(reinterpret_cast<StructFind>(e[91])(&s.v, "none"), nullptr);
    // A value that is not an array gives -1, so it cannot be taken for an array of length 0.
    EXPECT_EQ(reinterpret_cast<ArrayLength>(e[98])(&s.v), -1);
    V list;
    using SetReals = void (*)(RValue*, int32_t, const double*);
    const double reals[3] = {1, 2, 3};
    // Turns the fresh value into an array of three numbers; the caller does not have to create the
    // array first.
    reinterpret_cast<SetReals>(e[29])(&list.v, 3, reals);
    EXPECT_EQ(reinterpret_cast<ArrayLength>(e[98])(&list.v), 3);
    EXPECT_EQ(e[31], nullptr);
}

// Each option has a kind beside its Base64 text: 0 gives a bool, 1 a number, 2 a text, and the
// unknown kind 7 gives undefined.
TEST_F(ExtensionTest, OptionsDecodeByKind)
{
    PackExtension p = TestPackage();
    // The second "title" has to stay behind the first: both the value query and the options struct
    // are expected to give "Hello", the earlier one.
    p.options = {{"flag", Base64("True"), 0},    {"lower", Base64("true"), 0}, {"ratio", Base64("0.1"), 1},
                 {"title", Base64("Hello"), 2}, {"odd", Base64("x"), 7},       {"title", Base64("Later"), 2}};
    ASSERT_TRUE(Load({p}));
    struct Case {
        const char* option;
        uint32_t kind;
        double number;
        const char* text;
    };
    // The bool compares the exact text "True", so "true" gives 0. The ratio passes through a
    // 32-bit float: 0.1 becomes the nearest float and reads back as 0.10000000149011612.
    const Case table[] = {{"flag", VALUE_BOOL, 1, nullptr},
                          {"lower", VALUE_BOOL, 0, nullptr},
                          {"ratio", VALUE_NUMBER, 0.10000000149011612, nullptr},
                          {"title", VALUE_STRING, 0, "Hello"},
                          {"odd", VALUE_UNDEFINED, 0, nullptr},
                          {"missing", VALUE_UNDEFINED, 0, nullptr}};
    for (const Case& c : table) {
        const V v = Call("extension_get_option_value", {V("TestExt"), V(c.option)});
        EXPECT_EQ(v.Kind(), c.kind) << c.option;
        // A row with a text is compared as text, other defined kinds by number, and an undefined
        // one by its kind alone.
        if (c.text) {
            EXPECT_EQ(v.Text(), c.text) << c.option;
        } else if (c.kind != VALUE_UNDEFINED) {
            EXPECT_DOUBLE_EQ(RValue_AsReal(&v.v), c.number) << c.option;
        }
    }
    EXPECT_DOUBLE_EQ(Call("extension_exists", {V("TestExt")}).Num(), 1);
    EXPECT_DOUBLE_EQ(Call("extension_exists", {V("")}).Num(), 0);
    EXPECT_EQ(Call("extension_get_version", {V("TestExt")}).Text(), "1.2.3");
    // The count is that of the packed list: the repeated "title" and the option of unknown kind
    // are both included.
    EXPECT_DOUBLE_EQ(Call("extension_get_option_count", {V("TestExt")}).Num(), 6);
    EXPECT_TRUE(Call("extension_get_option_count", {V("Nope")}).IsUndefined());
    // Two options of one name: the member holds the first one's value.
    EXPECT_EQ(Member(Call("extension_get_options", {V("TestExt")}), "title").Text(), "Hello");
    EXPECT_EQ(ReportOf([] { CallRow("extension_get_option_value", {V("TestExt")}); }),
              "extension_get_option_value() - requires two arguments to be passed in");
}

// As compiled code calls them, through the table: a query with another count
// than its own reports its own message and leaves the result undefined.
TEST_F(ExtensionTest, QueriesWithAnotherCountReportTheirOwnMessage)
{
    ASSERT_TRUE(Load({TestPackage()}));
    struct Case {
        const char* name;
        std::vector<V> args;
        const char* message;
    };
    const Case table[] = {
        {"extension_exists", {}, "extension_exists() - requires one argument to be passed in"},
        {"extension_exists", {V("TestExt"), V("TestExt")}, "extension_exists() - requires one argument to be passed in"},
        {"extension_get_version", {}, "extension_get_version() - requires one argument to be passed in"},
        {"extension_get_options", {}, "extension_get_options() - requires one argument to be passed in"},
        {"extension_get_option_count", {}, "extension_get_option_count() - requires one argument to be passed in"},
        {"extension_get_option_names", {}, "extension_get_option_names() - requires one argument to be passed in"},
        {"extension_get_option_value", {}, "extension_get_option_value() - requires two arguments to be passed in"},
        {"extension_get_option_value", {V("TestExt")},
         "extension_get_option_value() - requires two arguments to be passed in"},
    };
    for (const Case& c : table) {
        // ReportOf keeps the message but the lambda drops the result, so the same call is made
        // once more below to look at the value.
        EXPECT_EQ(ReportOf([&] { Call(c.name, c.args); }), c.message) << c.name << " / " << c.args.size();
        // A global switch: it is on just for the second call and goes off again, or the next
        // round's reporting would run with errors suppressed.
        g_ErrorSuppress = true;
        EXPECT_TRUE(Call(c.name, c.args).IsUndefined()) << c.name << " / " << c.args.size();
        g_ErrorSuppress = false;
    }
}

// The copies share the library's contents, so differences in mode, place and linking decide which
// are loaded. Each check looks at both the index and the failure line on the release console.
TEST_F(ExtensionTest, LibrariesOutsideTheSafePlacesAreNotLoaded)
{
    CopyWithMode(kLibrary, cases + "/ok.so", 0755);
    // 0775 adds write permission for the group and 0757, on the next line, for others. Either one
    // is enough for a refusal.
    CopyWithMode(kLibrary, cases + "/group.so", 0775);
    CopyWithMode(kLibrary, cases + "/others.so", 0757);
    CopyWithMode(kLibrary, save + "/saved.so", 0755);
    CopyWithMode(kLibrary, outside + "/far.so", 0755);
    // The link lies in an allowed folder and its target does not, so judging the link's own path
    // would let it through.
    fs::create_symlink(outside + "/far.so", cases + "/link.so");
    CopyWithMode(kLibrary, cases + "/twice.so", 0755);
    // Both names now belong to one file with a link count of 2, so no path comparison can show
    // where else it is reachable.
    fs::create_hard_link(cases + "/twice.so", cases + "/hard.so");
    struct Case {
        std::string path;
        bool loads;
    };
    const Case table[] = {{cases + "/../" + fs::path(cases).filename().string() + "/other.so", false},
                          {cases + "/ok.so", true},
                          {cases + "/group.so", false},
                          {cases + "/others.so", false},
                          {save + "/saved.so", false},
                          {cases + "/link.so", false},
                          {cases + "/hard.so", false},
                          {outside + "/far.so", false}};
    for (const Case& c : table) {
        // Constructed anew in each round, so the text holds one case's output.
        CaptureRelease release;
        // DLL_Define gives the function's table index, or a negative value when the library was
        // not loaded.
        EXPECT_EQ(DLL_Define(c.path.c_str(), "ext_add", 0, 2, nullptr, false) >= 0, c.loads) << c.path;
        // Checks both directions at once: a refusal must leave a "dlopen(" line and a successful
        // load must not.
        EXPECT_EQ(release.Text().find("dlopen(") != std::string::npos, !c.loads) << release.Text();
    }
}

TEST_F(ExtensionTest, AFailedLoadExplainsTheFile)
{
    // A minimal header of a foreign machine. In the ELF format byte 4 is the class (2 is 64-bit),
    // byte 5 the byte order (1 is little-endian) and the 16-bit machine number starts at byte 18.
    std::vector<uint8_t> elf(128, 0);
    // The literal is split because a hex escape takes in every hex digit that follows: written as
    // one piece, the E would become part of the escape.
    memcpy(elf.data(), "\x7f" "ELF", 4);
    elf[4] = 2;
    elf[5] = 1;
    elf[18] = 183;  // AArch64
    std::vector<uint8_t> pe(256, 0);
    pe[0] = 'M';
    pe[1] = 'Z';
    // In a DOS header, offset 60 holds the position of the PE header, here 128. The machine number
    // follows the four signature bytes, at 132.
    pe[60] = 128;
    memcpy(pe.data() + 128, "PE\0\0", 4);
    // Stored low byte first: 0x4C + 0x01 * 256 = 76 + 256 = 332.
    pe[132] = 0x4C;  // 332
    pe[133] = 0x01;
    // The letter a is 0x61, so the first four bytes read as one number give the 0x61616161 in the
    // expected report.
    std::vector<uint8_t> text(100, 'a');
    WriteFile(cases + "/arm.so", elf);
    WriteFile(cases + "/win.dll", pe);
    WriteFile(cases + "/text.so", text);
    WriteFile(cases + "/empty.so", {});
    // No write permission for group or others, so these files do not fail for their mode and their
    // contents are what matters.
    for (const char* f : {"/arm.so", "/win.dll", "/text.so", "/empty.so"}) chmod((cases + f).c_str(), 0644);
    struct Case {
        std::string path;
        std::string report;
    };
    const Case table[] = {
        {cases + "/missing.so", "File doesn't exist."},
        {cases + "/arm.so", "Machine type mismatch - library is type 183 (AArch64), game is type 62 (x86-64)."},
        {cases + "/win.dll", "Machine type mismatch - DLL is type 332 (x86/I386), game is type 34404 (x64/AMD64)."},
        {cases + "/text.so", "The file is not a shared library (expected an ELF signature, got 0x61616161)."},
        {cases + "/empty.so", "The file is empty."},
        {kLibrary, ""},
    };
    for (const Case& c : table) {
        EXPECT_EQ(SysNative_FailureReport(c.path.c_str()), c.report) << c.path;
        // The last row is the working library: it has nothing to report, and defining a function
        // from it would not fail.
        if (c.report.empty()) continue;
        CaptureRelease release;
        EXPECT_EQ(DLL_Define(c.path.c_str(), "f", 0, 0, nullptr, false), -1);
        EXPECT_NE(release.Text().find("for function \"f\" failed"), std::string::npos) << c.path << " [" << release.Text() << "]";
        // The text from SysNative_FailureReport must stand at the end of the logged line, after a
        // full stop and a space, so the two wordings have to change together.
        EXPECT_NE(release.Text().find(". " + c.report + "\n"), std::string::npos) << release.Text();
    }
}

TEST_F(ExtensionTest, ADamagedChunkIsRefusedAndTheGameGoesOnWithout)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&, uint32_t)> damage;
    };
    // memcpy because an offset in the file need not be aligned for a 32-bit write.
    auto put = [](std::vector<uint8_t>& f, uint32_t at, uint32_t v) { memcpy(f.data() + at, &v, 4); };
    // The chunk's contents start with the package count, and the first package's offset follows 4
    // bytes later. That offset counts from the start of the file, so it can index f directly.
    auto packageAt = [](std::vector<uint8_t>& f, uint32_t body) {
        uint32_t at = 0;
        memcpy(&at, f.data() + body + 4, 4);
        return at;
    };
    // The values are chosen to catch careless range checks. 0x40000000 entries of 4 bytes wrap to
    // 0 in 32 bits, and adding 16 to 0xFFFFFFF0 wraps to 0 as well, so a sum compared with the
    // file size would seem to fit.
    const Case table[] = {
        {"count", [&](std::vector<uint8_t>& f, uint32_t body) { put(f, body, 0x40000000); }},
        {"package offset", [&](std::vector<uint8_t>& f, uint32_t body) { put(f, body + 4, 0xFFFFFFF0); }},
        {"text offset", [&](std::vector<uint8_t>& f, uint32_t body) { put(f, packageAt(f, body) + 4, 0x7FFFFFFF); }},
        {"text without end",
         [&](std::vector<uint8_t>& f, uint32_t body) {
             // The text begins 2 bytes before the end of the file, and both bytes become x. The
             // offset is valid, but a search for the closing zero reaches the end without finding
             // one.
             put(f, packageAt(f, body) + 4, static_cast<uint32_t>(f.size() - 2));
             f[f.size() - 1] = 'x';
             f[f.size() - 2] = 'x';
         }},
        {"file list", [&](std::vector<uint8_t>& f, uint32_t body) { put(f, packageAt(f, body) + 16, 0xFFFFFFFC); }},
    };
    for (const Case& c : table) {
        ConsoleCapture consoles;
        // True although the chunk is refused: the load as a whole goes on, with no packages and a
        // message on the error console.
        EXPECT_TRUE(Load({TestPackage()}, c.damage)) << c.what;
        EXPECT_TRUE(Extension_Packages().empty()) << c.what;
        EXPECT_EQ(Extension_FindFunction("add"), -1) << c.what;
        EXPECT_NE(std::string(consoles.error.Text()).find("Bad EXTN chunk"), std::string::npos) << c.what;
    }
    // A function id too large to size the tables with.
    PackExtension huge = TestPackage();
    // Still positive as a signed 32-bit number, so a test for negative ids would not catch it; a
    // table indexed by id would need over two billion places. The whole package is dropped, its
    // sound functions included.
    huge.files[0].functions[0].id = 0x7FFFFFF0;
    ConsoleCapture consoles;
    EXPECT_TRUE(Load({huge}));
    EXPECT_TRUE(Extension_Packages().empty());
    EXPECT_EQ(Extension_MaxFunctionId(), 0);
}

TEST_F(ExtensionTest, ExternalDefineTakesUpToSixteenNumbers)
{
    // The fifth value is the argument count and one type per argument follows, 0 for a number, so
    // sixteen arguments make 21 values in all.
    std::vector<V> define = {V(kLibrary.c_str()), V("ext_sum16"), V(0), V(0), V(16)};
    for (int i = 0; i < 16; ++i) define.push_back(V(0));
    const V index = Call("external_define", define);
    ASSERT_GE(index.Num(), 0);
    // The first value is the index from external_define and the rest are the arguments. With
    // sixteen ones the weighted sum is 1 + 2 + ... + 16 = 136.
    std::vector<V> call = {index};
    for (int i = 1; i <= 16; ++i) call.push_back(V(1));
    EXPECT_DOUBLE_EQ(Call("external_call", call).Num(), 136);

    std::vector<V> seventeen = {V(kLibrary.c_str()), V("ext_sum16"), V(0), V(0), V(17)};
    for (int i = 0; i < 17; ++i) seventeen.push_back(V(0));
    EXPECT_EQ(ReportOf([&] { Call("external_define", seventeen); }), "DLL functions can have at most 16 arguments");
    // Five arguments are within the limit of sixteen, but the last type is not 0 and counts as a
    // text, which is allowed up to four arguments.
    EXPECT_EQ(ReportOf([&] { Call("external_define", {V(kLibrary.c_str()), V("ext_add"), V(0), V(0), V(5), V(0),
                                                      V(0), V(0), V(0), V(2)}); }),
              "DLL functions with more than 4 arguments cannot have string arguments");
    // The count says 4 and no types follow, so the number of values does not match the declared
    // count.
    EXPECT_EQ(ReportOf([&] { Call("external_define", {V(kLibrary.c_str()), V("ext_add"), V(0), V(0), V(4)}); }),
              "Wrong number of arguments to external_define()");
    // The same function defined again keeps its index.
    EXPECT_EQ(Call("external_define", define).Num(), index.Num());
    // The two bad indexes differ: -1, which a failed define gives, comes back as -1, while 999
    // past the end of the table gives 0.
    EXPECT_DOUBLE_EQ(Call("external_call", {V(-1)}).Num(), -1);
    EXPECT_DOUBLE_EQ(Call("external_call", {V(999)}).Num(), 0);
}

TEST_F(ExtensionTest, CallsOffAndFreedLibrariesGiveZero)
{
    const V add = Call("external_define", {V(kLibrary.c_str()), V("ext_add"), V(0), V(0), V(2), V(0), V(0)});
    const bool isNumber[1] = {false};
    const int32_t builtin = DLL_Define(kLibrary.c_str(), "ext_builtin", 0, 1, isNumber, false);
    ASSERT_GE(add.Num(), 0);
    EXPECT_DOUBLE_EQ(Call("external_call", {add, V(1), V(2)}).Num(), 3);
    // The switch is global and is read at the call: "add" stays defined and its index valid, yet
    // it gives 0 until the switch goes off again.
    DLL_SetCallsOff(true);
    EXPECT_DOUBLE_EQ(Call("external_call", {add, V(1), V(2)}).Num(), 0);
    // "-ext" stops the plain calls only.
    EXPECT_DOUBLE_EQ(Call("external_call", {V(builtin), V(5)}).Num(), 15);
    // Has to be off before the library is freed, or the zero expected at the end would prove
    // nothing about freeing.
    DLL_SetCallsOff(false);
    // The library is named by the path recorded in the function's table entry, which fits whatever
    // form the table keeps it in.
    Call("external_free", {V(DLL_GetFunction(static_cast<int32_t>(add.Num()))->libraryPath)});
    // The entry outlives its library: the call gives 0 and does not reach the freed code.
    EXPECT_DOUBLE_EQ(Call("external_call", {add, V(1), V(2)}).Num(), 0);
}

TEST_F(ExtensionTest, StoreClientModeLeavesTheNativeCallsOut)
{
    // Bodies attached earlier stay, and do nothing; the package built-ins stay.
    Extension_RegisterBuiltins(false);
    const V add = Call("external_define", {V(kLibrary.c_str()), V("ext_add"), V(0), V(0), V(2), V(0), V(0)});
    EXPECT_DOUBLE_EQ(add.Num(), -1);
    // SetUp emptied the table, so nothing at index 0 shows that the refused define added no entry.
    EXPECT_EQ(DLL_GetFunction(0), nullptr);
    ASSERT_TRUE(Load({TestPackage()}));
    EXPECT_DOUBLE_EQ(Call("extension_exists", {V("TestExt")}).Num(), 1);
    // The setting is process-wide, so it is switched back here; the define below shows that the
    // native calls work again.
    Extension_RegisterBuiltins(true);
    EXPECT_GE(Call("external_define", {V(kLibrary.c_str()), V("ext_add"), V(0), V(0), V(2), V(0), V(0)}).Num(), 0);
}

TEST_F(ExtensionTest, PreGraphicsInitialisationTakesTheFirstFileOfTheGame)
{
    ConsoleCapture consoles;
    // The list is split at the bars, and the empty item between two of them is passed over. The
    // message repeats the list as it was given.
    DLL_PreGraphicsInitialise("nothing.so||missing.so", "PreGraphicsInitialisation", "");
    EXPECT_EQ(std::string(consoles.error.Text()), "Failed to initialized extension, tried files: nothing.so||missing.so.\n");
    // The check after the next call expects an empty error console, so this message must be gone
    // first.
    consoles.error.Clear();
    // The library exists but has no such entry: passed over with the lookup's line.
    const std::string list = "|missing.so|" + fs::path(kLibrary).filename().string();
    // The library stands last, behind an empty item and a missing file, and by its bare name, so
    // the search has to go on and look in the game's folder.
    DLL_PreGraphicsInitialise(list.c_str(), "NoSuchEntry", "x");
    // Finding the file is enough to avoid the "tried files" message; the missing entry is reported
    // on the release console instead.
    EXPECT_EQ(std::string(consoles.error.Text()), "");
    EXPECT_NE(std::string(consoles.release.Text()).find("Could not find function \"NoSuchEntry\""), std::string::npos);
    // The entry gets the argument text (it writes it to the standard output).
    testing::internal::CaptureStdout();
    // The native library prints straight to the process's standard output, past the consoles,
    // which is why the test framework's capture is needed here.
    DLL_PreGraphicsInitialise(list.c_str(), "PreGraphicsInitialisation", "go on");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ext_test: pre-graphics [go on]\n");
}

// Each file's start (end) function runs in package and file order: a native
// function of the package, a built-in package's file included; a missing one
// stops the pass at that file.
TEST_F(ExtensionTest, StartAndEndFunctionsRunInOrderAndStopAtAMissingOne)
{
    PackExtension p{"ext", "Lifecycle", "1", "", {}, {}};
    // The second and third fields name the start and end functions by their script names. The
    // external names below lead them to the library's symbols.
    PackExtensionFile lib{kLibrary, "start", "end", 1, {}};
    lib.functions = {Fn("start", 1, {}, 2, "ext_game_start"), Fn("end", 2, {}, 2, "ext_game_end"),
                     Fn("starts", 3, {}, 2, "ext_starts"), Fn("ends", 4, {}, 2, "ext_ends")};
    p.files = {lib, {"plain.zazs", "", "", 2, {}}};
    // The built-in package is not bound: its file's function is passed over.
    PackExtension builtin{"ZabroWorks", "Builtin", "1", "", {{kLibrary, "start", "", 1, {Fn("start", 9, {})}}}, {}};
    ASSERT_TRUE(Load({p, builtin}));
    // The library stays loaded and keeps its counters between tests, so these values serve as the
    // baseline for the checks below.
    const double starts = CallExtension("starts", {}).Num(), ends = CallExtension("ends", {}).Num();
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Extension_Initialize());
    EXPECT_TRUE(Extension_CallFinalFunctions());
    // One line each: a second start, from the built-in package's file, would show up as another
    // line.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ext_test: game start\next_test: game end\n");
    EXPECT_DOUBLE_EQ(CallExtension("starts", {}).Num(), starts + 1);
    EXPECT_DOUBLE_EQ(CallExtension("ends", {}).Num(), ends + 1);

    // A start function nobody defines: the pass stops there, later files do not run.
    PackExtension missing = p;
    // Placed in front of the working file and without any functions, so the name cannot be found
    // and the pass must stop before reaching "start".
    missing.files.insert(missing.files.begin(), {kLibrary, "nowhere", "", 1, {}});
    ASSERT_TRUE(Load({missing}));
    g_ErrorSuppress = true;
    // The flag is a global that earlier errors may have set, so it is cleared to make the check
    // below speak for this pass.
    g_ErrorFlag = false;
    EXPECT_FALSE(Extension_Initialize());
    EXPECT_TRUE(g_ErrorFlag);
    g_ErrorSuppress = false;
    // Unchanged since the first pass; had the later file run, the counter would stand at starts +
    // 2.
    EXPECT_DOUBLE_EQ(CallExtension("starts", {}).Num(), starts + 1);
}

// ---- The runner interface record, entry by entry -----------------------------

template <typename F>
F Ri(int32_t entry)
{
    // F is the caller's word for the entry's type and nothing checks it. An entry may also be the
    // address of a variable, in which case F is a data pointer, as with entries 54 and 55.
    return reinterpret_cast<F>(Run_ExtensionInterface().entries[entry]);
}

// Libraries find entries by number, so a gap or a shifted place breaks them without any compile
// error; the message names the entry concerned.
TEST_F(ExtensionTest, EveryEntryButTheReservedOneIsFilled)
{
    for (int32_t i = 0; i < 99; ++i) {
        if (i == 31) {
            EXPECT_EQ(Run_ExtensionInterface().entries[i], nullptr);
        } else {
            EXPECT_NE(Run_ExtensionInterface().entries[i], nullptr) << "entry " << i;
        }
    }
}

TEST_F(ExtensionTest, DataStructureEntriesNestAndRefuseBadHandles)
{
    const int32_t list = Ri<int32_t (*)()>(56)();
    ASSERT_NE(DsList_GetOrError(list), nullptr);
    const int32_t map = DsMap_CreateWithPairs(0);
    const int32_t inner = DsMap_CreateWithPairs(0);
    // Stores the list's handle together with a mark that says it is a list. The mark lets the map
    // destroy the list along with itself.
    Ri<void (*)(int32_t, const char*, int32_t)>(57)(map, "items", list);
    Ri<void (*)(int32_t, int32_t)>(58)(list, inner);
    // 1 << 40 does not fit in 32 bits: a handle-sized store would cut it to 0.
    Ri<void (*)(int32_t, int64_t)>(66)(list, int64_t{1} << 40);
    Ri<void (*)(int32_t, const char*, bool)>(72)(map, "on", true);
    V text("copied");
    Ri<void (*)(int32_t, const char*, const RValue*)>(73)(map, "name", &text.v);
    Ri<void (*)(int32_t, const char*, const RValue*)>(73)(map, nullptr, &text.v);  // no key: nothing
    CDS_Map* m = DsMap_Get(map);
    ASSERT_NE(m, nullptr);
    // Three entries, "items", "on" and "name": the call without a key has added none.
    EXPECT_EQ(m->Size(), 3);
    V key("items"), on("on"), name("name");
    // The kind field carries the container mark beside the value's basic kind, so each is read
    // through its own mask.
    EXPECT_EQ(m->Find(&key.v)->value.kind & DS_MARKS, DS_MARK_LIST);
    EXPECT_EQ(m->Find(&on.v)->value.kind & KIND_MASK, VALUE_BOOL);
    EXPECT_EQ(TextOf(m->Find(&name.v)->value), "copied");
    CDS_List* l = DsList_GetOrError(list);
    ASSERT_EQ(l->Size(), 2);
    EXPECT_EQ(l->GetItem(0)->kind & DS_MARKS, DS_MARK_MAP);
    EXPECT_EQ(l->GetItem(1)->kind & KIND_MASK, VALUE_INT64);
    EXPECT_EQ(l->GetItem(1)->v64, int64_t{1} << 40);

    // Clearing the list destroys the map marked in it; destroying the map the
    // list marked in it.
    Ri<void (*)(int32_t)>(60)(list);
    // Entry 60 empties the list but leaves it alive, so l can still be read. Entry 59 does the
    // same for the map and m, whereas entry 74 destroys the map itself.
    EXPECT_EQ(l->Size(), 0);
    EXPECT_EQ(DsMap_Get(inner), nullptr);
    Ri<void (*)(int32_t)>(59)(map);
    EXPECT_EQ(m->Size(), 0);
    // The map was emptied and is still live, so it takes a new list to show what destroying it
    // does to its contents.
    const int32_t again = Ri<int32_t (*)()>(56)();
    Ri<void (*)(int32_t, const char*, int32_t)>(57)(map, "items", again);
    Ri<void (*)(int32_t)>(74)(map);
    EXPECT_EQ(DsMap_Get(map), nullptr);
    // Asks the pool directly, since the handle is expected to be gone.
    EXPECT_EQ(g_DsListPool.Get(again), nullptr);

    // Bad handles: the reference error, with the handle's place among the
    // entry's arguments; nothing is added.
    const int32_t live = DsMap_CreateWithPairs(0);
    const int32_t liveList = Ri<int32_t (*)()>(56)();
    struct BadCase {
        const char* what;
        std::function<void()> call;
        const char* report;
    };
    // Places count from 1, so a bad list handle given to entry 57 is argument 3, behind the map
    // and the key. Apart from the int64 case, the other handle in each call is live, so just one
    // argument is wrong.
    const BadCase cases[] = {
        {"map", [&] { Ri<void (*)(int32_t, const char*, int32_t)>(57)(99, "k", liveList); },
         "argument 1 invalid reference to (ds_map)"},
        {"list in map", [&] { Ri<void (*)(int32_t, const char*, int32_t)>(57)(live, "k", 99); },
         "argument 3 invalid reference to (ds_list)"},
        {"list", [&] { Ri<void (*)(int32_t, int32_t)>(58)(-1, live); }, "argument 1 invalid reference to (ds_list)"},
        {"int64 list", [&] { Ri<void (*)(int32_t, int64_t)>(66)(99, 5); },
         "argument 1 invalid reference to (ds_list)"},
    };
    for (const BadCase& c : cases) {
        EXPECT_NE(ReportOf(c.call).find(c.report), std::string::npos) << c.what;
    }
    // Also covers the case where the map was valid and the list was not: the key must not be
    // stored before the list has been checked.
    EXPECT_EQ(DsMap_Get(live)->Size(), 0);
    // The quiet ones: a bad handle does nothing.
    Ri<void (*)(int32_t)>(59)(99);
    Ri<void (*)(int32_t)>(60)(99);
    Ri<void (*)(int32_t)>(74)(99);
    Ri<void (*)(int32_t, const char*, bool)>(72)(99, "x", true);
}

TEST_F(ExtensionTest, BufferEntriesCopyOutAndWriteInUnderTheFrameLock)
{
    using GetContent = bool (*)(int32_t, void**, int32_t*);
    using WriteContent = int32_t (*)(int32_t, int32_t, const uint8_t*, int32_t, bool, bool);
    // Just 4 bytes long, so that the write below has to make it grow.
    const int32_t b = Buffer_Create(4, 1 /* grow */, 1);
    const uint8_t bytes[6] = {1, 2, 3, 4, 5, 6};
    // Past the end of the 4 bytes: the buffer grows to hold them.
    EXPECT_GE(Ri<WriteContent>(52)(b, 2, bytes, 6, true, false), 0);
    // No buffer has the number 77; the write reports that with -1 and not with an error.
    EXPECT_EQ(Ri<WriteContent>(52)(77, 0, bytes, 2, true, false), -1);

    IBuffer* buffer = Ri<IBuffer* (*)(int32_t)>(85)(b);
    ASSERT_EQ(buffer, Buffer_Get(b));
    EXPECT_EQ(Ri<IBuffer* (*)(int32_t)>(85)(77), nullptr);
    EXPECT_EQ(Ri<void* (*)(const IBuffer*)>(87)(buffer), buffer->Data());
    buffer->Seek(0, 3);
    EXPECT_EQ(Ri<int32_t (*)(const IBuffer*)>(86)(buffer), 3);

    // Neither value could come from a successful call, so finding them unchanged shows that a
    // failed one leaves its outputs alone.
    void* copy = reinterpret_cast<void*>(1);
    int32_t size = -5;
    EXPECT_FALSE(Ri<GetContent>(51)(77, &copy, &size));
    EXPECT_EQ(copy, reinterpret_cast<void*>(1));  // left alone
    EXPECT_EQ(size, -5);
    // From another thread: it waits for the frame's lock.
    std::atomic<bool> done{false};
    Buffer_FrameMutex()->Lock();
    // The thread writes copy, size and done by reference. The plain two are read after join(),
    // which makes that free of a race.
    std::thread other([&] {
        EXPECT_TRUE(Ri<GetContent>(51)(b, &copy, &size));
        done = true;
    });
    // Time enough for the thread to get through if it did not wait for the lock. A slow start also
    // leaves done false, so the delay cannot make the check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(done);
    // Must come before join(): the thread is waiting for this lock, and joining it first would
    // hang the test.
    Buffer_FrameMutex()->Unlock();
    other.join();
    // The write began at offset 2 and was 6 bytes long, so the contents end at 8.
    ASSERT_EQ(size, 8);
    ASSERT_NE(copy, buffer->Data());
    EXPECT_EQ(memcmp(static_cast<uint8_t*>(copy) + 2, bytes, 6), 0);
    // The copy is separate memory that belongs to the caller and comes from the engine's
    // allocator, so it goes back there and not to free().
    MemoryManager::Free(copy);
    Buffer_Free(b);
}

TEST_F(ExtensionTest, ValueStructAndOptionEntries)
{
    PackExtension p = TestPackage();
    p.options = {{"title", Base64("Hello"), 2}, {"ratio", Base64("0.5"), 1}};
    ASSERT_TRUE(Load({p}));
    using OptionString = const char* (*)(const char*, const char*);
    EXPECT_STREQ(Ri<OptionString>(95)("TestExt", "title"), "Hello");
    EXPECT_STREQ(Ri<OptionString>(95)("TestExt", "ratio"), "0.50");  // as numbers print
    // An unknown option or extension gives the text "undefined" and not a null pointer.
    EXPECT_STREQ(Ri<OptionString>(95)("TestExt", "missing"), "undefined");
    EXPECT_STREQ(Ri<OptionString>(95)("Nope", "title"), "undefined");

    // Arrays: a store creates and grows the array; the read gives it back.
    V array;
    V seven(7.0);
    Ri<int64_t (*)(RValue*, const RValue*, CInstance*, int32_t)>(23)(&array.v, &seven.v, nullptr, 2);
    EXPECT_EQ(Ri<int32_t (*)(const RValue*)>(98)(&array.v), 3);
    V read;
    EXPECT_TRUE(Ri<bool (*)(RValue*, RValue*, CInstance*, int32_t, bool, bool)>(24)(&read.v, &array.v, nullptr, 2,
                                                                                     false, false));
    EXPECT_DOUBLE_EQ(read.Num(), 7);

    // Member names: a count of 0 stores none and still gives the member count.
    V s;
    Ri<void (*)(RValue*)>(75)(&s.v);
    Ri<void (*)(RValue*, const char*, double)>(77)(&s.v, "alpha", 1);
    Ri<void (*)(RValue*, const char*, double)>(77)(&s.v, "beta", 2);
    using Names = int32_t (*)(RValue*, const char**, int32_t*);
    struct NamesCase {
        int32_t room, stored;
    };
    // The count goes in as the room and comes back as the number of names stored, while the result
    // is the full member count. With room for 1 the entry stores one name and returns 2; with room
    // for 5 it stores two.
    for (const NamesCase& c : {NamesCase{0, 0}, NamesCase{1, 1}, NamesCase{5, 2}}) {
        const char* names[5] = {};
        int32_t count = c.room;
        EXPECT_EQ(Ri<Names>(92)(&s.v, names, &count), 2) << c.room;
        EXPECT_EQ(count, c.stored) << c.room;
        for (int32_t i = 0; i < c.stored; ++i)
            EXPECT_TRUE(strcmp(names[i], "alpha") == 0 || strcmp(names[i], "beta") == 0) << names[i];
    }
    V number(3.0);
    int32_t count = 4;
    // A value that is not a struct has no members: the result is 0, the count is set to 0, and the
    // null name array is not written to.
    EXPECT_EQ(Ri<Names>(92)(&number.v, nullptr, &count), 0);
    EXPECT_EQ(count, 0);

    // A struct argument by address; anything else names the built-in and the
    // argument's place counted from 1.
    RValue args[2] = {number.v, s.v};
    using GetStruct = RValue* (*)(RValue*, int32_t);
    // The result points into the argument array itself, so it is valid just as long as the array
    // is.
    EXPECT_EQ(Ri<GetStruct>(93)(args, 1), &args[1]);
    BuiltinFunctionEntry* saved = g_CurrentBuiltin;
    // The message takes the function's name from this global, which is set during a built-in call.
    // The test puts a known one there and restores the earlier one afterwards.
    g_CurrentBuiltin = &g_BuiltinFunctions[Function_FindBuiltin("extension_get_option_value")];
    EXPECT_EQ(ReportOf([&] { Ri<GetStruct>(93)(args, 0); }),
              "extension_get_option_value argument 1 incorrect type (number) expecting a struct (object)");
    g_CurrentBuiltin = saved;

    // Flags and counters.
    EXPECT_FALSE(*Ri<bool*>(54));
    const int32_t next = Async_PeekNextId();
    // Entry 55 holds the address of the counter, not a function, so reading through it again shows
    // the id move on after the post.
    EXPECT_EQ(*Ri<int32_t*>(55), next);
    Async_PostEvent(DsMap_CreateWithPairs(0), 70);
    EXPECT_EQ(*Ri<int32_t*>(55), next + 1);
    for (bool flag : {true, false}) {
        g_GameHeader.extensionFlag = flag;
        EXPECT_EQ(Ri<bool (*)()>(97)(), flag);
    }

    // The read list's unconditional add hands back a copy that stays put.
    LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
    using ListAdd = const char* (*)(const char*, bool);
    std::string folder = outside + "/kept";
    // The pointer is held by native code, so it must survive both the forty further adds, which
    // make the list grow, and the change to the caller's own string.
    const char* kept = Ri<ListAdd>(83)(folder.c_str(), true);
    for (int i = 0; i < 40; ++i) Ri<ListAdd>(83)((outside + "/other" + std::to_string(i)).c_str(), false);
    folder.assign("changed");
    EXPECT_STREQ(kept, (outside + "/kept").c_str());
    // The check compares path prefixes, so a file below the listed folder is covered without
    // existing.
    EXPECT_TRUE(LoadSave_IsCoveredByPrefix(&g_LoadSaveReadAllowList, (outside + "/kept/file.txt").c_str()));
    EXPECT_EQ(Ri<ListAdd>(83)("", true), nullptr);
    LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);

    // Without a display the message goes to the error console.
    ConsoleSwap error(g_pErrorConsole);
    // The percent sign shows that the text is printed as it is and not taken as a format.
    EXPECT_EQ(Ri<int32_t (*)(const char*)>(2)("50% done"), 1);
    EXPECT_NE(error.console.All().find("50% done"), std::string::npos);
}

std::vector<int32_t> g_riEvents;
// Stands in for the engine's event dispatch, which is a plain function pointer and cannot carry
// captures; hence the global list beside it.
void RiRecordEvent(CRoom*, int32_t, int32_t sub) { g_riEvents.push_back(sub); }

// What a native completion and clean-up saw.
struct RiCalls {
    // The counters are atomic, so they may be raised from a thread other than the test's. The
    // plain fields are read after the clean-up has been seen.
    std::atomic<int> completions{0}, cleanups{0};
    int32_t status = 0;
    std::string body;
};

// Gets the context pointer that was handed over with the request and copies what it needs from the
// record, so nothing refers to the record after the return.
int32_t RiComplete(HTTP_REQ_CONTEXT* record, void* context, int32_t* asyncLoad)
{
    auto* calls = static_cast<RiCalls*>(context);
    ++calls->completions;
    calls->status = record->m_httpStatus;
    // An answer without data gives a length of 0 whatever the received count says.
    calls->body.assign(reinterpret_cast<const char*>(record->m_data), record->m_data ? record->m_received : 0);
    *asyncLoad = -1;
    return 0;
}

// The test waits for this call, so it serves as the sign that a request is finished with.
void RiCleanup(void* context) { ++static_cast<RiCalls*>(context)->cleanups; }

TEST_F(ExtensionTest, HttpEntriesHandTheLibrarysContextToItsCompletionAndCleanUp)
{
    // The built-in area is entered just when its functions are missing, because another test in
    // the same process may have done so already.
    if (Function_FindBuiltin("http_get") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
    auto* saved = g_pSequenceDispatchObjectEvent;
    // From here on the async events are recorded and not run by the engine; the saved pointer goes
    // back at the end.
    g_pSequenceDispatchObjectEvent = RiRecordEvent;
    g_riEvents.clear();
    AddExtServer server(AddExtReply(200, {'o', 'k'}));
    using Completion = int32_t (*)(HTTP_REQ_CONTEXT*, void*, int32_t*);
    using Cleanup = void (*)(void*);
    // Responses are worked off on this thread, so waiting alone would not finish a request. 2000
    // rounds of 5 ms give up after some 10 seconds, and a lost answer then fails the checks
    // instead of hanging the test.
    const auto drain = [](const std::function<bool()>& finished) {
        for (int i = 0; i < 2000 && !finished(); ++i) {
            Http_ProcessResponses();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    struct Case {
        const char* what;
        std::function<void(RiCalls*)> start;
        const char* requestLine;
        const char* inRequest;
    };
    const std::string url = server.Url("/x");
    // One byte more than the length of 3 passed with the request, so reading too far would send
    // the z.
    const uint8_t body[] = {'a', '=', '1', 'z'};
    // Entry 33 sends a GET, 34 a POST with a text body, and 35 takes the method, headers and raw
    // bytes, with the body's length as its last argument.
    const Case cases[] = {
        {"get", [&](RiCalls* c) { Ri<void (*)(const char*, const char*, Completion, Cleanup, void*)>(33)(
                                      url.c_str(), nullptr, RiComplete, RiCleanup, c); },
         "GET /x ", ""},
        {"post", [&](RiCalls* c) { Ri<void (*)(const char*, const char*, Completion, Cleanup, void*)>(34)(
                                       url.c_str(), "b=2", RiComplete, RiCleanup, c); },
         "POST /x ", "\r\n\r\nb=2"},
        {"request", [&](RiCalls* c) {
             Ri<void (*)(const char*, const char*, const char*, const uint8_t*, Completion, Cleanup, void*, int32_t)>(
                 35)(url.c_str(), "PUT", "X-Test: yes\r\n", body, RiComplete, RiCleanup, c, 3);
         },
         "PUT /x ", "X-Test: yes"},
    };
    for (const Case& c : cases) {
        // The server keeps the requests of earlier rounds, so exactly one more than before is
        // expected.
        const size_t before = server.Requests().size();
        // Lives on this round's stack while the request holds its address, so the round must not
        // end before the clean-up has run.
        RiCalls calls;
        c.start(&calls);
        drain([&] { return calls.cleanups > 0; });
        EXPECT_EQ(calls.completions, 1) << c.what;
        EXPECT_EQ(calls.cleanups, 1) << c.what;
        EXPECT_EQ(calls.status, 200) << c.what;
        EXPECT_EQ(calls.body, "ok") << c.what;
        const std::vector<std::string> requests = server.Requests();
        ASSERT_EQ(requests.size(), before + 1) << c.what;
        // rfind with position 0 looks at the start alone, so this asks whether the request begins
        // with the expected line.
        EXPECT_EQ(requests.back().rfind(c.requestLine, 0), 0u) << requests.back();
        EXPECT_NE(requests.back().find(c.inRequest), std::string::npos) << requests.back();
    }
    // The request's body is the given length of the bytes.
    EXPECT_NE(server.Requests().back().find("\r\n\r\na=1"), std::string::npos);
    EXPECT_EQ(server.Requests().back().find("a=1z"), std::string::npos);

    // The sprite pair: a not-found answer posts the image event with the
    // sprite's index, and the clean-up frees the sprite context.
    Sprite_Init();
    AddExtServer missing(AddExtReply(404, {'n', 'o'}));
    int32_t index = -1;
    // Entry 38 makes the sprite context, and entries 36 and 37 are its completion and clean-up.
    // The three are passed to the ordinary GET entry just as a library would pass its own.
    void* context = Ri<void* (*)(int32_t*, double, double, int32_t, int32_t)>(38)(&index, 0, 0, 1, 0);
    Ri<void (*)(const char*, const char*, Completion, Cleanup, void*)>(33)(
        missing.Url("/lost.png").c_str(), nullptr, Ri<Completion>(36), Ri<Cleanup>(37), context);
    // There is no RiCalls to watch here, so the recorded image event tells when the answer has
    // been handled.
    drain([] { return std::count(g_riEvents.begin(), g_riEvents.end(), ASYNC_IMAGE_LOADED) > 0; });
    EXPECT_EQ(std::count(g_riEvents.begin(), g_riEvents.end(), ASYNC_IMAGE_LOADED), 1);
    // The event has been dispatched and its request taken off the list, so nothing is left over
    // for a later test.
    EXPECT_EQ(Async_PendingCount(), 0);
    Sprite_Init();
    // The recorder must not stay installed, or later tests in this process would have their events
    // recorded and not run.
    g_pSequenceDispatchObjectEvent = saved;
}

}  // namespace
