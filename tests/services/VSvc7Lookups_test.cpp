// Service built-ins called through the table with a struct whose valueOf or
// toString (script code) changes what the built-in found: a zip file whose
// save starts while zip_add_file reads its last argument, a request's buffer
// freed while http_request makes its headers' texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "../library/AsyncFolders.h"
#include "../library/DsTestUtil.h"
#include "../platform/Services_TestUtil.h"
#include "Builtins.h"
#include "NativeMember.h"
#include "core/Struct.h"
#include "library/Async_Queue.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "services/Http_Requests.h"
#include "services/ZipFile.h"

using namespace ds_test;

namespace vsvc7_services_test {

std::function<void()> g_VSvc7SvcAction;  // what the valueOf below runs

void F_VSvc7SvcValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_VSvc7SvcAction) g_VSvc7SvcAction();
    RValue_SetReal(&r, 0);
}

void F_VSvc7SvcToString(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_VSvc7SvcAction) g_VSvc7SvcAction();
    RValue_Release(&r);
    RValue_InitString(&r, "1");
}

// A struct converting to 0 (or "1" as text) through the methods above,
// running action.
V VSvc7SvcStruct(std::function<void()> action)
{
    g_VSvc7SvcAction = std::move(action);
    V v;
    ZBObjectBase* o = RValue_SetNewStruct(&v.v);
    const std::pair<const char*, TBuiltinFunction> methods[] = {{"valueOf", F_VSvc7SvcValueOf},
                                                                 {"toString", F_VSvc7SvcToString}};
    for (const auto& [name, fn] : methods) {
        TestStruct_PutNative(o, name, fn);
    }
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

// A header's text frees the body buffer (or the empty buffer the answer would
// go to): the body sent is the one handed in, and the freed buffer is left.
TEST_F(VSvc7ServiceLookups, HttpRequestWhoseHeaderFreesItsBufferLeavesIt)
{
    if (Function_FindBuiltin("ds_map_add") < 0) EnterBuiltinArea(BUILTIN_AREA_DS);
    for (const int32_t size : {4, 0}) {
        const int32_t buffer = Buffer_Create(4, 1, 1);
        if (size) Buffer_WriteBytesByIndex(buffer, reinterpret_cast<const uint8_t*>("abcd"), size);
        const int32_t map = DsMap_CreateWithPairs(0);
        Call("ds_map_add", {V::Ref(REFTYPE_DS_MAP, map), V("X-A"), VSvc7SvcStruct([buffer] { Buffer_Free(buffer); })});
        const double id =
            Call("http_request", {V("http://127.0.0.1:9/"), V("POST"), V::Ref(REFTYPE_DS_MAP, map), V(buffer)}).Num();
        EXPECT_GE(id, 0) << size;
        EXPECT_EQ(Buffer_Get(buffer), nullptr);
        DsMap_DestroyIndex(map);
    }
    for (int i = 0; i < 400 && HTTP_RunningCount() > 0; ++i) {
        Http_ProcessResponses();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    Async_ClearRequests();
}

}  // namespace vsvc7_services_test
