// A zip save whose source loads the game's end overtakes reads each source
// where its load would have: below the loads' "default" folder first (where
// buffer_save_async puts a bare name), then the name as it is, and after the
// saves asked before it are written. The archive written at the end holds
// what a save left to finish would have held.
#include <gtest/gtest.h>

#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "../library/AsyncFolders.h"
#include "ServicesTestUtil.h"
#include "ZipInMemory.h"

using namespace services_test;

namespace Ck43Zip {
namespace {

struct Ck43ZipGameEndSources : ServicesTest, AsyncFolders {
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders([](CRoom*, int32_t, int32_t) {});
    }
    void TearDown() override
    {
        EndFolders();
        ServicesTest::TearDown();
    }
    void Put(const std::string& name, const std::string& bytes)
    {
        std::filesystem::create_directories(std::filesystem::path(root / name).parent_path());
        std::ofstream(root / name, std::ios::binary) << bytes;
    }
    std::string Get(const std::string& name)
    {
        std::ifstream f(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // Saves one source into name.zip; at game end (the request list cleared
    // before any step) or after steps; unzipped into name/, the entry's text.
    std::string SavedEntry(const std::string& name, bool gameEnd, const char* savedFirst = nullptr)
    {
        if (savedFirst) {
            const int32_t b = Buffer_Create(0, buffer_grow, 1);
            Buffer_WriteBytesByIndex(b, reinterpret_cast<const uint8_t*>(savedFirst),
                                     static_cast<int32_t>(strlen(savedFirst)));
            EXPECT_GE(Call("buffer_save_async", {V(b), V("p.dat"), V(0), V(-1)}).Num(), 0);
        }
        V zip = CallRow("zip_create", {});
        CallRow("zip_add_file", {zip, V("p.dat"), V("p.dat")});
        EXPECT_GE(CallRow("zip_save", {zip, V((name + ".zip").c_str())}).Num(), 0);
        if (gameEnd) Async_ClearRequests();
        else
            for (int i = 0; i < 16; ++i) Http_ProcessResponses();
        if (!std::filesystem::exists(root / ("save/" + name + ".zip"))) return "<no archive>";
        Call("zip_unzip", {V((name + ".zip").c_str()), V(name.c_str())});
        return Get("save/" + name + "/p.dat");
    }
};

}  // namespace

// The source was read by its plain name alone: one saved with
// buffer_save_async (below "default") was missing and no archive was
// written, and a file of that name beside it went in its place.
TEST_F(Ck43ZipGameEndSources, TheSourceIsTheOneTheLoadWouldHaveRead)
{
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files;
        const char* expected;
    };
    const Case cases[] = {
        {"below default only", {{"save/default/p.dat", "saved async"}}, "saved async"},
        {"below default and beside it", {{"save/default/p.dat", "saved async"}, {"save/p.dat", "older"}}, "saved async"},
        {"beside it only", {{"save/p.dat", "plain"}}, "plain"},
    };
    for (const Case& c : cases) {
        for (const auto& [name, bytes] : c.files) Put(name, bytes);
        EXPECT_EQ(SavedEntry("steps", false), c.expected) << c.what;
        EXPECT_EQ(SavedEntry("end", true), c.expected) << c.what;
        std::filesystem::remove_all(root / "save");
        std::filesystem::create_directories(root / "save");
    }
}

// The dropped loads were read at once as the list went, newest first: a save
// of the source asked just before the zip's was written only afterwards, and
// the archive held the file as it was before that save (or none at all).
TEST_F(Ck43ZipGameEndSources, ASourceSavedJustBeforeIsReadAsSaved)
{
    for (const char* before : {"", "older"}) {
        if (*before) Put("save/default/p.dat", before);
        EXPECT_EQ(SavedEntry("steps", false, "saved now"), "saved now") << before;
        Put("save/default/p.dat", before);
        if (!*before) std::filesystem::remove(root / "save/default/p.dat");
        EXPECT_EQ(SavedEntry("end", true, "saved now"), "saved now") << before;
        std::filesystem::remove_all(root / "save");
        std::filesystem::create_directories(root / "save");
    }
}

}  // namespace Ck43Zip
