// File built-ins whose arguments' texts run game code that opens or closes
// files meanwhile.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "platform/LoadSave.h"
#include "services/Function_File.h"

using namespace services_test;

namespace {

struct SvcCheck7File : FileFoldersTest {};

V g_svcCheck7Handle;           // the handle the toString below works on
const char* g_svcCheck7Open;   // the built-in it opens with, or null to close

// A toString that opens another file (keeping its handle) or closes one.
void SvcCheck7FileToString(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_svcCheck7Open) {
        g_svcCheck7Handle = std::string(g_svcCheck7Open) == "file_bin_open"
                                ? Call(g_svcCheck7Open, {V("inner.txt"), V(1)})
                                : Call(g_svcCheck7Open, {V("inner.txt")});
    } else {
        Call("file_text_close", {g_svcCheck7Handle});
    }
    RValue_SetString(&result, "outer.txt");
}

V SvcCheck7FileName()
{
    V s;
    ZBObjectBase* o = RValue_SetNewStruct(&s.v);
    o->AddObject("toString", JS_NewBuiltinFunction(SvcCheck7FileToString, 0, false), PROP_DEFAULT);
    return s;
}

}  // namespace

// The text is made before the handle is looked at: a toString that closes
// the file is then a write to a file not open, not one into the freed file.
TEST_F(SvcCheck7File, WriteStringWhoseTextClosesTheFileIsRefused)
{
    g_svcCheck7Handle = Call("file_text_open_write", {V("closed.txt")});
    ASSERT_GT(g_svcCheck7Handle.Num(), 0);
    g_svcCheck7Open = nullptr;
    EXPECT_EQ(ReportOf([] { Call("file_text_write_string", {g_svcCheck7Handle, SvcCheck7FileName()}); }),
              "File not opened for writing.");
    EXPECT_EQ(svc_test::ReadAll(root / "save/closed.txt"), "");
    g_svcCheck7Handle = V();
}

// The name is made before a slot is taken: a file opened meanwhile by the
// name's toString keeps its own slot, and both are written back.
TEST_F(SvcCheck7File, AnOpenWhoseNameOpensAnotherFileTakesAnotherSlot)
{
    for (const char* open : {"file_text_open_write", "file_text_open_append", "file_bin_open"}) {
        SCOPED_TRACE(open);
        g_svcCheck7Open = open;
        const bool binary = std::string(open) == "file_bin_open";
        V outer = binary ? Call(open, {SvcCheck7FileName(), V(1)}) : Call(open, {SvcCheck7FileName()});
        ASSERT_GT(outer.Num(), 0);
        ASSERT_GT(g_svcCheck7Handle.Num(), 0);
        EXPECT_NE(outer.Num(), g_svcCheck7Handle.Num());
        if (binary) {
            Call("file_bin_write_byte", {outer, V('o')});
            Call("file_bin_write_byte", {g_svcCheck7Handle, V('i')});
            Call("file_bin_close", {outer});
            Call("file_bin_close", {g_svcCheck7Handle});
        } else {
            Call("file_text_write_string", {outer, V("o")});
            Call("file_text_write_string", {g_svcCheck7Handle, V("i")});
            Call("file_text_close", {outer});
            Call("file_text_close", {g_svcCheck7Handle});
        }
        EXPECT_EQ(svc_test::ReadAll(root / "save/outer.txt"), "o");
        EXPECT_EQ(svc_test::ReadAll(root / "save/inner.txt"), "i");
        std::filesystem::remove(root / "save/outer.txt");
        std::filesystem::remove(root / "save/inner.txt");
    }
    g_svcCheck7Handle = V();
}
