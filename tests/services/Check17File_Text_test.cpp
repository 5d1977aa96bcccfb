// Text files written in pieces: a line end split over two writes stays one
// CR LF.
#include <gtest/gtest.h>

#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

struct Check17FileText : FileFoldersTest {};

}  // namespace

// A CR that ends one write and the LF that starts the next (or
// file_text_writeln after it) are one line end; a bare LF still becomes
// CR LF, and appending keeps to the same rule at the old end of the file.
TEST_F(Check17FileText, LineEndSplitOverTwoWritesStaysOne)
{
    const V f = Call("file_text_open_write", {V("split.txt")});
    ASSERT_GT(f.Num(), 0);
    Call("file_text_write_string", {f, V("one\r")});
    Call("file_text_write_string", {f, V("\ntwo\r")});
    Call("file_text_writeln", {f});
    Call("file_text_write_string", {f, V("\nthree\r")});
    Call("file_text_close", {f});
    EXPECT_EQ(svc_test::ReadAll(root / "save/split.txt"), "one\r\ntwo\r\n\r\nthree\r");

    const V a = Call("file_text_open_append", {V("split.txt")});
    ASSERT_GT(a.Num(), 0);
    Call("file_text_write_string", {a, V("\nfour")});
    Call("file_text_close", {a});
    EXPECT_EQ(svc_test::ReadAll(root / "save/split.txt"), "one\r\ntwo\r\n\r\nthree\r\nfour");

    const V r = Call("file_text_open_read", {V("split.txt")});
    ASSERT_GT(r.Num(), 0);
    EXPECT_EQ(Call("file_text_readln", {r}).Text(), "one\r\n");
    EXPECT_EQ(Call("file_text_read_string", {r}).Text(), "two");
    Call("file_text_close", {r});
}
