// File built-ins on odd targets: a folder where a file is named, and a
// search started again from inside its own attribute mask.
#include <gtest/gtest.h>

#include <filesystem>

#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

using namespace services_test;

namespace {

struct SvcCheck13Files : FileFoldersTest {};

// A valueOf that starts another search (for "*.b") and gives 0.
void SvcCheck13InnerSearch(RValue& result, CInstance*, CInstance*, int32_t, RValue*)
{
    Call("file_find_first", {V("*.b"), V(0)});
    RValue_SetReal(&result, 0);
}

}  // namespace

// A folder cannot be opened as a file to write: the open fails at once with
// its line, not later at close with the bytes written in between lost.
TEST_F(SvcCheck13Files, OpeningAFolderToWriteFails)
{
    std::filesystem::create_directories(root / "save/box");
    const struct {
        const char* builtin;
        const char* name;
        int mode;  // -1: a text open
    } cases[] = {
        {"file_bin_open", "box", 1},
        {"file_bin_open", "box", 2},
        {"file_text_open_write", "box", -1},
        {"file_text_open_append", "box", -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.builtin) + " " + c.name + " " + std::to_string(c.mode));
        ConsoleSwap errors(g_pErrorConsole);
        const V handle = c.mode < 0 ? Call(c.builtin, {V(c.name)}) : Call(c.builtin, {V(c.name), V(c.mode)});
        EXPECT_EQ(handle.Num(), -1);
        EXPECT_NE(errors.console.All().find(c.name), std::string::npos) << errors.console.All();
        if (handle.Num() > 0) Call(c.mode < 0 ? "file_text_close" : "file_bin_close", {handle});
    }
    EXPECT_TRUE(std::filesystem::is_directory(root / "save/box"));
}

// A search whose attribute mask starts another search lists its own names
// only: the inner search's names are not mixed into it.
TEST_F(SvcCheck13Files, SearchWhoseMaskSearchesListsItsOwnNames)
{
    for (const char* f : {"save/one.a", "save/two.b"}) svc_test::WriteAll(root / f, "x");
    V mask;
    ZBObjectBase* o = RValue_SetNewStruct(&mask.v);
    o->AddObject("valueOf", JS_NewBuiltinFunction(SvcCheck13InnerSearch, 0, false), PROP_DEFAULT);
    EXPECT_EQ(Call("file_find_first", {V("*.a"), mask}).Text(), "one.a");
    EXPECT_EQ(Call("file_find_next").Text(), "");
    Call("file_find_close");
}
