// Service built-ins called through the table with a struct argument whose
// valueOf (script code) changes the object the built-in checked: a zip file
// whose save starts while zip_add_file reads its last argument.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "../library/AsyncFolders.h"
#include "../library/DsTestUtil.h"
#include "../platform/Services_TestUtil.h"
#include "Builtins.h"
#include "core/Struct.h"
#include "library/Async_Queue.h"
#include "services/ZipFile.h"

using namespace ds_test;

namespace vsvc7_services_test {

std::function<void()> g_VSvc7SvcAction;  // what the valueOf below runs

void F_VSvc7SvcValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_VSvc7SvcAction) g_VSvc7SvcAction();
    RValue_SetReal(&r, 0);
}

// A struct converting to 0 through the valueOf above, running action.
V VSvc7SvcStruct(std::function<void()> action)
{
    g_VSvc7SvcAction = std::move(action);
    V v;
    ZBObjectBase* o = RValue_SetNewStruct(&v.v);
    RValue fn;
    fn.pObj = JS_NewBuiltinFunction(F_VSvc7SvcValueOf, 0, false);
    fn.flags = 0;
    fn.kind = VALUE_STRUCT;
    JS_PutProperty(o, "valueOf", &fn, false);
    return v;
}

void VSvc7SvcNoEvent(CRoom*, int32_t, int32_t) {}

struct VSvc7ServiceLookups : DsTest, AsyncFolders {
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        if (Function_FindBuiltin("zip_create") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
        BeginFolders(VSvc7SvcNoEvent);
    }
    void TearDown() override
    {
        g_VSvc7SvcAction = nullptr;
        EndFolders();
        DsTest::TearDown();
    }
};

// The save started by the extra argument's conversion walks the entries: the
// file is refused as for any zip being saved, and the entries stay as saved.
TEST_F(VSvc7ServiceLookups, ZipAddFileWhoseArgumentStartsASaveIsRefused)
{
    std::filesystem::create_directories(root / "save");
    std::ofstream(root / "save/a.txt") << "first";
    V zip = Call("zip_create", {});
    ASSERT_EQ(Call("zip_add_file", {zip, V("a.txt"), V("a.txt")}).Num(), 0);
    V extra = VSvc7SvcStruct([&zip] { Call("zip_save", {zip, V("out.zip")}); });
    EXPECT_EQ(ReportOf([&] { Call("zip_add_file", {zip, V("b.txt"), V("a.txt"), extra}); }),
              "zip_add_file() - can't add new file as specified zip file is currently being saved");
    for (int i = 0; i < 8; ++i) Http_ProcessResponses();
    EXPECT_FALSE(ZipFile_IsSaving(ZipFile_Of(&zip.v)));
    EXPECT_EQ(Call("zip_unzip", {V("out.zip"), V("restored")}).Num(), 1);
}

}  // namespace vsvc7_services_test
