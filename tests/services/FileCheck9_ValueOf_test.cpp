// File built-ins whose number argument is a struct: its valueOf (game code)
// runs while the argument is read and may close the file the call works on.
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

struct FileCheck9ValueOf : FileFoldersTest {};

V g_fileCheck9Handle;            // the handle the valueOf closes
const char* g_fileCheck9Close;   // the built-in it closes with

// A valueOf that closes the file of the call and gives 66 ('B').
void FileCheck9ValueOfCloses(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Call(g_fileCheck9Close, {g_fileCheck9Handle});
    RValue_SetReal(&result, 66);
}

V FileCheck9Number()
{
    V s;
    ZBObjectBase* o = RValue_SetNewStruct(&s.v);
    o->AddObject("valueOf", JS_NewBuiltinFunction(FileCheck9ValueOfCloses, 0, false), PROP_DEFAULT);
    return s;
}

}  // namespace

// The number is read before the handle is looked at: a valueOf that closes
// the file makes the call one on a file not open (reported), not a write or
// seek into the freed record. What was written before stays in the file.
TEST_F(FileCheck9ValueOf, ANumberWhoseValueOfClosesTheFileIsRefused)
{
    g_fileCheck9Close = "file_text_close";
    g_fileCheck9Handle = Call("file_text_open_write", {V("real.txt")});
    ASSERT_GT(g_fileCheck9Handle.Num(), 0);
    Call("file_text_write_string", {g_fileCheck9Handle, V("kept")});
    EXPECT_EQ(ReportOf([] { Call("file_text_write_real", {g_fileCheck9Handle, FileCheck9Number()}); }),
              "File not opened for writing.");
    EXPECT_EQ(svc_test::ReadAll(root / "save/real.txt"), "kept");

    g_fileCheck9Close = "file_bin_close";
    for (const char* call : {"file_bin_seek", "file_bin_write_byte"}) {
        SCOPED_TRACE(call);
        g_fileCheck9Handle = Call("file_bin_open", {V("bin.dat"), V(1)});
        ASSERT_GT(g_fileCheck9Handle.Num(), 0);
        Call("file_bin_write_byte", {g_fileCheck9Handle, V('A')});
        EXPECT_EQ(ReportOf([&] { Call(call, {g_fileCheck9Handle, FileCheck9Number()}); }), "File is not opened.");
        EXPECT_EQ(svc_test::ReadAll(root / "save/bin.dat"), "A");
    }
    g_fileCheck9Handle = V();
}
