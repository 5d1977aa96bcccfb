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

struct SvcAudit7File : FileFoldersTest {};

V g_svcAudit7Handle;           // the handle the toString below works on
const char* g_svcAudit7Open;   // the built-in it opens with, or null to close

// A toString that opens another file (keeping its handle) or closes one.
void SvcAudit7FileToString(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_svcAudit7Open) {
        g_svcAudit7Handle = std::string(g_svcAudit7Open) == "file_bin_open"
                                ? Call(g_svcAudit7Open, {V("inner.txt"), V(1)})
                                : Call(g_svcAudit7Open, {V("inner.txt")});
    } else {
        Call("file_text_close", {g_svcAudit7Handle});
    }
    RValue_SetString(&result, "outer.txt");
}

V SvcAudit7FileName()
{
    V s;
    ZBObjectBase* o = RValue_SetNewStruct(&s.v);
    o->AddObject("toString", JS_NewBuiltinFunction(SvcAudit7FileToString, 0, false), PROP_DEFAULT);
    return s;
}

}  // namespace

// The text is made before the handle is looked at: a toString that closes
// the file is then a write to a file not open, not one into the freed file.
TEST_F(SvcAudit7File, WriteStringWhoseTextClosesTheFileIsRefused)
{
    g_svcAudit7Handle = Call("file_text_open_write", {V("closed.txt")});
    ASSERT_GT(g_svcAudit7Handle.Num(), 0);
    g_svcAudit7Open = nullptr;
    EXPECT_EQ(ReportOf([] { Call("file_text_write_string", {g_svcAudit7Handle, SvcAudit7FileName()}); }),
              "File not opened for writing.");
    EXPECT_EQ(svc_test::ReadAll(root / "save/closed.txt"), "");
    g_svcAudit7Handle = V();
}

// The name is made before a slot is taken: a file opened meanwhile by the
// name's toString keeps its own slot, and both are written back.
TEST_F(SvcAudit7File, AnOpenWhoseNameOpensAnotherFileTakesAnotherSlot)
{
    for (const char* open : {"file_text_open_write", "file_text_open_append", "file_bin_open"}) {
        SCOPED_TRACE(open);
        g_svcAudit7Open = open;
        const bool binary = std::string(open) == "file_bin_open";
        V outer = binary ? Call(open, {SvcAudit7FileName(), V(1)}) : Call(open, {SvcAudit7FileName()});
        ASSERT_GT(outer.Num(), 0);
        ASSERT_GT(g_svcAudit7Handle.Num(), 0);
        EXPECT_NE(outer.Num(), g_svcAudit7Handle.Num());
        if (binary) {
            Call("file_bin_write_byte", {outer, V('o')});
            Call("file_bin_write_byte", {g_svcAudit7Handle, V('i')});
            Call("file_bin_close", {outer});
            Call("file_bin_close", {g_svcAudit7Handle});
        } else {
            Call("file_text_write_string", {outer, V("o")});
            Call("file_text_write_string", {g_svcAudit7Handle, V("i")});
            Call("file_text_close", {outer});
            Call("file_text_close", {g_svcAudit7Handle});
        }
        EXPECT_EQ(svc_test::ReadAll(root / "save/outer.txt"), "o");
        EXPECT_EQ(svc_test::ReadAll(root / "save/inner.txt"), "i");
        std::filesystem::remove(root / "save/outer.txt");
        std::filesystem::remove(root / "save/inner.txt");
    }
    g_svcAudit7Handle = V();
}
