// The save built-ins of buffers and secure maps keep to the save area: names
// that climb out of it, absolute names elsewhere and links that lead out are
// refused with a console line, from the root folder as from any other; and
// "temprloc" does not open the rest of the disk.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../platform/Services_TestUtil.h"
#include "Builtins.h"
#include "DsTestUtil.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Async.h"
#include "library/Buffer_Manager.h"
#include "objects/Event_Steps.h"
#include "platform/LoadSave.h"

using namespace ds_test;

namespace {

void IgnoreEvent(CRoom*, int32_t, int32_t) {}

// T/save is the save area, T/bundle the game's folder, T/out lies outside
// both; "leak" in the save area links to T/out and "dangling" to a file not
// yet made there.
struct SaveAreaTest : DsTest {
    svc_test::TempDir root;
    void (*savedDispatch)(CRoom*, int32_t, int32_t) = nullptr;
    std::string probe = "ostrel_save_probe_" + std::to_string(getpid());

    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        Buffer_FreeAll();
        Buffer_ResetAsync();
        Async_ClearRequests();
        for (const char* d : {"save", "bundle", "out", "scratch"}) std::filesystem::create_directories(root / d);
        // Also in "default", the folder of asynchronous saves outside a group.
        for (const char* at : {"save/", "save/default/"}) {
            std::filesystem::create_directories(root / at);
            std::filesystem::create_directory_symlink(root / "out", root / (std::string(at) + "leak"));
            std::filesystem::create_symlink(root / "out/made.bin", root / (std::string(at) + "dangling"));
        }
        LoadSave_SetBundleFolder((root / "bundle").c_str());
        LoadSave_SetSaveFolder((root / "save").c_str());
        LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
        LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
        savedDispatch = g_pSequenceDispatchObjectEvent;
        g_pSequenceDispatchObjectEvent = IgnoreEvent;
    }
    void TearDown() override
    {
        Async_ClearRequests();
        Buffer_ResetAsync();
        g_pSequenceDispatchObjectEvent = savedDispatch;
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        LoadSave_ClearAllowed(&g_LoadSaveReadAllowList);
        LoadSave_ClearAllowed(&g_LoadSaveWriteAllowList);
        Buffer_FreeAll();
        std::error_code ec;
        for (const std::string& at : {"/" + probe, root.path + "/" + probe}) std::filesystem::remove(at, ec);
        DsTest::TearDown();
    }
    // The names a script might try.
    std::vector<std::string> LeavingNames() const
    {
        return {"../" + probe, "../../../../../../../../../" + probe, "/" + probe, root / "out/abs.bin",
                "leak/through.bin", "dangling"};
    }
    void ExpectNothingOutside() const
    {
        EXPECT_TRUE(std::filesystem::is_empty(root / "out"));
        EXPECT_FALSE(std::filesystem::exists("/" + probe));
        EXPECT_FALSE(std::filesystem::exists(root / probe));
    }
    // A new buffer holding the text, made as a script makes it.
    static V TextBuffer(const char* text)
    {
        V b = Call("buffer_create", {V(0), V(int(buffer_grow)), V(1)});
        Call("buffer_write", {b, V(int(buffer_text)), V(text)});
        return b;
    }
};

}  // namespace

TEST_F(SaveAreaTest, SavesThatLeaveTheSaveAreaAreRefusedFromTheRootAndFromAScratchFolder)
{
    const V buffer = TextBuffer("payload");
    const V map = Call("ds_map_create");
    Call("ds_map_add", {map, V("k"), V(1)});
    // An asynchronous save names a file in its group's folder ("default"
    // without a group), so there "../x" is the save area's own "x".
    const struct {
        const char* what;
        std::function<void(const char*)> save;
        bool inGroupFolder;
    } saves[] = {
        {"buffer_save", [&](const char* n) { Call("buffer_save", {buffer, V(n)}); }, false},
        {"buffer_save_ext", [&](const char* n) { Call("buffer_save_ext", {buffer, V(n), V(0), V(3)}); }, false},
        {"buffer_save_async",
         [&](const char* n) {
             Call("buffer_save_async", {buffer, V(n), V(0), V(-1)});
             Http_ProcessResponses();
         },
         true},
        {"ds_map_secure_save", [&](const char* n) { Call("ds_map_secure_save", {map, V(n)}); }, false},
    };
    for (const std::string& folder : {std::string("/"), root / "scratch"}) {
        svc_test::ChangeDir in(folder);
        for (const auto& s : saves) {
            for (const std::string& name : LeavingNames()) {
                SCOPED_TRACE(folder + " : " + s.what + " : " + name);
                svc_test::CaptureErrors errors;
                s.save(name.c_str());
                if (s.inGroupFolder && name == "../" + probe) {
                    EXPECT_TRUE(std::filesystem::exists(root / ("save/" + probe)));
                    continue;
                }
                EXPECT_NE(errors.Text().find("Error! not allowing file operation with filename '"), std::string::npos)
                    << errors.Text();
            }
            ExpectNothingOutside();
            // A plain name is saved in the save area.
            s.save("kept.bin");
            Http_ProcessResponses();
        }
    }
    EXPECT_TRUE(std::filesystem::exists(root / "save/kept.bin"));
    EXPECT_TRUE(std::filesystem::exists(root / "save/default/kept.bin"));
}

TEST_F(SaveAreaTest, TemporaryLocationOpensNothingOutsideTheSaveArea)
{
    svc_test::WriteAll(root / "out/secret.txt", "secret");
    for (const std::string& folder : {std::string("/"), root / "scratch"}) {
        svc_test::ChangeDir in(folder);
        for (const std::string& location : {std::string("*"), std::string("/*"), root / "out/?ecret.txt",
                                            root / "out/secret.txt", root / "save/leak/secret.txt", std::string("/")}) {
            SCOPED_TRACE(folder + " : " + location);
            svc_test::CaptureErrors errors;
            EXPECT_EQ(Call("buffer_async_group_option", {V("temprloc"), V(location.c_str())}).Num(), 0);
            EXPECT_NE(errors.Text().find("buffer_async_group_option: \"temprloc\" \"" + location + "\""),
                      std::string::npos)
                << errors.Text();
        }
        EXPECT_TRUE(g_LoadSaveReadAllowList.entries.empty());
        EXPECT_TRUE(g_LoadSaveWriteAllowList.entries.empty());
        // Reading and writing outside stay refused.
        EXPECT_EQ(Call("buffer_load", {V((root / "out/secret.txt").c_str())}).Num(), -1);
        EXPECT_EQ(Call("buffer_load", {V("/etc/hostname")}).Num(), -1);
        Call("buffer_save", {TextBuffer("x"), V((root / "out/new.txt").c_str())});
        EXPECT_FALSE(std::filesystem::exists(root / "out/new.txt"));
    }
    // A folder inside the save area is taken, as a prefix entry of both lists.
    EXPECT_EQ(Call("buffer_async_group_option", {V("temprloc"), V((root / "save/tmp").c_str())}).Num(), 1);
    for (const LoadSaveAllowList* list : {&g_LoadSaveReadAllowList, &g_LoadSaveWriteAllowList}) {
        const std::vector<LoadSaveAllowEntry> entries = LoadSave_AllowedEntries(list);
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].text, root / "save/tmp");
        EXPECT_TRUE(entries[0].prefix);
    }
}
