// Extension packages and native calls given values and data they must not
// trust: option lookups into a value the library already holds, declared
// argument counts at the ends of the int range, and "EXTN" chunks cut short
// or with wrong offsets and counts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../core/ValueTest.h"
#include "../services/ServicesTestUtil.h"
#include "ConsoleCapture.h"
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

struct ExtCheckTest : ServicesTest {
    std::string game = fs::canonical(fs::path(kExtCheckLibrary).parent_path()).string();
    std::string save = game + "/extcheck_save_" + std::to_string(getpid());
    std::vector<uint8_t> file;
    uint32_t body = 0, length = 0;  // of the "EXTN" chunk in file

    void SetUp() override
    {
        ServicesTest::SetUp();
        fs::create_directories(save);
        Paths_SetGameFile((game + "/game.dat").c_str());
        Paths_SetSaveFolderOverride(save.c_str());
        LoadSave_SetBundleFolder(game.c_str());
        LoadSave_SetSaveFolder(save.c_str());
        Extension_SetRunnerInterface(&Run_ExtensionInterface(), sizeof(ZBRunnerInterface));
        DLL_Reset();
        Extension_Reset();
    }
    void TearDown() override
    {
        Extension_Reset();
        DLL_Reset();
        fs::remove_all(save);
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        Paths_SetSaveFolderOverride(nullptr);
        ServicesTest::TearDown();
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

}  // namespace
