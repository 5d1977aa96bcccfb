// Extension packages and native calls given values and data they must not
// trust: option lookups into a value the library already holds, declared
// argument counts at the ends of the int range, and "EXTN" chunks cut short
// or with wrong offsets and counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "ConsoleCapture.h"
#include "NativeGameTest.h"
#include "Pack_Extensions.h"
#include "Pack_Strings.h"
#include "data/Wad.h"
#include "platform/LoadSave.h"
#include "platform/Paths.h"
#include "runner/Run_Extensions.h"
#include "services/Extension_Native.h"
#include "services/Extension_Packages.h"

using namespace services_test;
namespace fs = std::filesystem;

namespace {

const std::string kExtCheckLibrary = OSTREL_EXT_LIBRARY;

template <typename F>
F ExtCheckEntry(int32_t entry)
{
    return reinterpret_cast<F>(Run_ExtensionInterface().entries[entry]);
}

struct ExtCheckTest : NativeGameTest {
    std::vector<uint8_t> file;
    uint32_t body = 0, length = 0;  // of the "EXTN" chunk in file

    void SetUp() override
    {
        NativeGameTest::SetUp();
        Extension_SetRunnerInterface(&Run_ExtensionInterface(), sizeof(ZBRunnerInterface));
    }

    // Packs the packages into file and finds their chunk.
    void Pack(const std::vector<PackExtension>& packages)
    {
        PackForm form;
        Pack_WriteEXTN(form, packages);
        Pack_WriteSTRG(form);
        std::string error;
        ASSERT_TRUE(form.Finish(file, &error)) << error;
        for (uint32_t at = 8; at + 8 <= file.size(); at += 8 + length) {
            memcpy(&length, file.data() + at + 4, 4);
            if (memcmp(file.data() + at, "EXTN", 4) == 0) {
                body = at + 8;
                return;
            }
        }
        FAIL() << "no EXTN chunk";
    }
    // Hands the chunk of the given file image (of at most chunkLength body bytes) to the reader.
    static void Read(std::vector<uint8_t>& image, uint32_t chunkBody, uint32_t chunkLength)
    {
        g_WadFile = {image.data(), static_cast<uint32_t>(image.size())};
        WadChunk chunk{Wad_Tag("EXTN"), chunkBody, chunkLength, image.data() + chunkBody};
        Extension_LoadChunk(chunk);
    }
};

PackExtension ExtCheckPackage()
{
    PackExtension p{"ext", "Checked", "2.0", "", {}, {}};
    PackExtensionFile lib{kExtCheckLibrary, "start", "end", 1, {}};
    lib.functions = {{"add", "ext_add", 1, 11, 2, {2, 2}},
                     {"join", "ext_join", 2, 11, 1, {1, 2, 1}},
                     {"start", "ext_init_calls", 3, 11, 2, {}},
                     {"end", "ext_init_calls", 4, 11, 2, {}}};
    p.files.push_back(lib);
    p.files.push_back({"more.zazs", "", "", 2, {{"helper", "helper", 5, 0, 2, {1, 2}}}});
    p.options = {{"title", "SGVsbG8=", 2}, {"flag", "VHJ1ZQ==", 0}, {"ratio", "MC41", 1}};
    return p;
}

// The option lookup of the runner interface writes into the library's own
// value: where the package or option is missing, that value ends undefined,
// whatever it held before; a found option replaces it.
TEST_F(ExtCheckTest, OptionLookupIntoALibrarysValueLeavesNothingOfTheOldValue)
{
    Pack({ExtCheckPackage()});
    Read(file, body, length);
    ASSERT_EQ(Extension_GetIndex("Checked"), 0);
    using OptionGetValue = void (*)(RValue*, const char*, const char*);
    struct Case {
        const char* extension;
        const char* option;
        uint32_t kind;
        const char* text;
    };
    const Case table[] = {{"Checked", "missing", VALUE_UNDEFINED, nullptr},
                          {"Nope", "title", VALUE_UNDEFINED, nullptr},
                          {nullptr, "title", VALUE_UNDEFINED, nullptr},
                          {"Checked", nullptr, VALUE_UNDEFINED, nullptr},
                          {"Checked", "title", VALUE_STRING, "Hello"},
                          {"Checked", "flag", VALUE_BOOL, nullptr}};
    for (const Case& c : table) {
        for (V before : {V(5.0), V("held text"), V(true)}) {
            ExtCheckEntry<OptionGetValue>(94)(&before.v, c.extension, c.option);
            EXPECT_EQ(before.Kind(), c.kind) << (c.extension ? c.extension : "null") << "/"
                                             << (c.option ? c.option : "null");
            if (c.text) {
                EXPECT_EQ(before.Text(), c.text);
            }
        }
    }
    // The text and number lookups over the same path.
    using OptionGetString = const char* (*)(const char*, const char*);
    using OptionGetReal = double (*)(const char*, const char*);
    EXPECT_STREQ(ExtCheckEntry<OptionGetString>(95)("Checked", "missing"), "undefined");
    EXPECT_DOUBLE_EQ(ExtCheckEntry<OptionGetReal>(96)("Checked", "ratio"), 0.5);
    EXPECT_DOUBLE_EQ(ExtCheckEntry<OptionGetReal>(96)("Checked", "missing"), 0);
    EXPECT_TRUE(Call("extension_get_option_value", {V("Checked"), V("missing")}).IsUndefined());
}

// The declared count is script input: at the ends of the int range it is only
// a count that does not match the arguments given.
TEST_F(ExtCheckTest, ExternalDefineWithADeclaredCountAtTheEndsOfTheRange)
{
    struct Case {
        double declared;
        int32_t extra;  // arguments given past the five
        const char* report;
    };
    const Case table[] = {{2147483647.0, 0, "Wrong number of arguments to external_define()"},
                          {2147483646.0, 2, "Wrong number of arguments to external_define()"},
                          {-2147483648.0, 0, "Wrong number of arguments to external_define()"},
                          {-1, 0, "Wrong number of arguments to external_define()"},
                          {4, 5, "Wrong number of arguments to external_define()"},
                          {2, 2, ""}};
    for (const Case& c : table) {
        std::vector<V> args = {V(kExtCheckLibrary.c_str()), V("ext_add"), V(0), V(0), V(c.declared)};
        for (int32_t i = 0; i < c.extra; ++i) args.push_back(V(0));
        EXPECT_EQ(ReportOf([&] { Call("external_define", args); }), c.report) << c.declared;
        g_ErrorSuppress = true;
        const V result = Call("external_define", args);
        g_ErrorSuppress = false;
        if (*c.report) {
            EXPECT_DOUBLE_EQ(result.Num(), -1) << c.declared;
        } else {
            EXPECT_GE(result.Num(), 0);
        }
    }
}

// Every cut of the data file inside the chunk, and every word of the chunk
// replaced by an offset or count that points nowhere sensible: the chunk is
// either read whole or refused with its line, and the queries, calls and
// start and end passes that follow work on what was kept.
TEST_F(ExtCheckTest, CutOrDamagedChunksAreRefusedWithALine)
{
    Pack({ExtCheckPackage(), ExtCheckPackage()});
    const std::vector<uint8_t> whole = file;
    const auto afterRead = [](const std::string& errors, const std::string& what) {
        const bool kept = !Extension_Packages().empty();
        if (!kept && what != "no packages") {
            EXPECT_NE(errors.find("Bad EXTN chunk"), std::string::npos) << what;
            EXPECT_NE(errors.find("The game starts without its extensions."), std::string::npos) << what;
        }
        g_ErrorSuppress = true;
        Extension_Initialize();
        Extension_CallFinalFunctions();
        for (int32_t id = -1; id <= Extension_MaxFunctionId() + 1; ++id) {
            V r;
            Extension_CallFunction(nullptr, nullptr, id, 0, nullptr, &r.v);
        }
        Call("extension_get_options", {V("Checked")});
        Call("extension_get_option_names", {V("Checked")});
        g_ErrorSuppress = false;
        return kept;
    };
    int32_t refused = 0;
    for (uint32_t cut = body; cut < body + length; ++cut) {
        std::vector<uint8_t> image(whole.begin(), whole.begin() + cut);
        ConsoleCapture consoles;
        Read(image, body, cut - body);
        if (!afterRead(consoles.error.Text(), "cut at " + std::to_string(cut))) ++refused;
    }
    EXPECT_GT(refused, 0);
    const uint32_t size = static_cast<uint32_t>(whole.size());
    for (uint32_t at = body; at + 4 <= body + length; at += 4)
        for (uint32_t word : {0xFFFFFFFFu, 0x7FFFFFFFu, size - 1, size - 4, 1u, 0u}) {
            std::vector<uint8_t> image = whole;
            memcpy(image.data() + at, &word, 4);
            ConsoleCapture consoles;
            Read(image, body, length);
            afterRead(consoles.error.Text(), at == body && word == 0 ? std::string("no packages")
                                                                     : "word at " + std::to_string(at) + " = " +
                                                                           std::to_string(word));
        }
    // And the whole chunk once more: read, with both packages.
    std::vector<uint8_t> image = whole;
    Read(image, body, length);
    EXPECT_EQ(Extension_Packages().size(), 2u);
}


// A data file whose lists all point at one record: a few hundred bytes that
// would read as many thousands of packages, files, functions or options.
struct SharedLists {
    const char* what;
    uint32_t packages, files, functions, options;
};

std::vector<uint8_t> SharedListsFile(const SharedLists& c)
{
    std::vector<uint32_t> w = {0, 0, 0, 0, c.packages};  // FORM, size, EXTN, length, count
    const uint32_t package = 5 + c.packages, fileList = package + 6, file = fileList + 1 + c.files;
    const uint32_t function = file + 5 + c.functions, optionList = function + 6, option = optionList + 1 + c.options;
    for (uint32_t i = 0; i < c.packages; ++i) w.push_back(package * 4);
    for (uint32_t v : {0u, 0u, 0u, 0u, fileList * 4, optionList * 4}) w.push_back(v);
    w.push_back(c.files);
    for (uint32_t i = 0; i < c.files; ++i) w.push_back(file * 4);
    for (uint32_t v : {0u, 0u, 0u, 1u, c.functions}) w.push_back(v);
    for (uint32_t i = 0; i < c.functions; ++i) w.push_back(function * 4);
    for (uint32_t v : {0u, 1u, 11u, 2u, 0u, 0u}) w.push_back(v);
    w.push_back(c.options);
    for (uint32_t i = 0; i < c.options; ++i) w.push_back(option * 4);
    for (uint32_t v : {0u, 0u, 1u}) w.push_back(v);
    std::vector<uint8_t> image(w.size() * 4);
    memcpy(image.data(), w.data(), image.size());
    memcpy(image.data(), "FORM", 4);
    memcpy(image.data() + 8, "EXTN", 4);
    const uint32_t length = static_cast<uint32_t>(image.size() - 16);
    memcpy(image.data() + 12, &length, 4);
    return image;
}

TEST_F(ExtCheckTest, ListsThatShareOneRecordAreRefusedBeforeTheyMultiply)
{
    const SharedLists table[] = {{"files", 150, 150, 0, 0},
                                 {"options", 150, 0, 0, 150},
                                 {"functions", 1, 100, 100, 0},
                                 {"a little sharing", 2, 2, 2, 2}};
    for (const SharedLists& c : table) {
        std::vector<uint8_t> image = SharedListsFile(c);
        ConsoleCapture consoles;
        Read(image, 16, static_cast<uint32_t>(image.size() - 16));
        size_t files = 0, functions = 0, options = 0;
        for (const ExtensionPackage& p : Extension_Packages()) {
            files += p.files.size();
            options += p.options.size();
            for (const ExtensionFile& f : p.files) functions += f.functions.size();
        }
        const std::string errors = consoles.error.Text();
        if (c.packages * (c.files + c.options + c.files * c.functions) > image.size() / 4) {
            EXPECT_TRUE(Extension_Packages().empty()) << c.what << ": " << files << " files, " << functions
                                                      << " functions, " << options << " options";
            EXPECT_NE(errors.find("Bad EXTN chunk"), std::string::npos) << c.what << ": " << errors;
            EXPECT_NE(errors.find("than the file has room for"), std::string::npos) << c.what << ": " << errors;
        } else {
            EXPECT_EQ(Extension_Packages().size(), c.packages) << c.what << ": " << errors;
            EXPECT_EQ(functions, size_t{c.packages} * c.files * c.functions) << c.what;
        }
    }
}

}  // namespace
