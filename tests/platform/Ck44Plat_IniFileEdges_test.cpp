// INI files of the save area at their edges: a file of no bytes is an INI
// that is there and empty (not one that could not be read, which is never
// written over), and a zero byte inside a line hides neither that line's
// key nor the lines after it.
#include <gtest/gtest.h>

#include <string>

#include "SaveAreaIniTest.h"

using namespace services_test;

namespace Ck44PlatIniFileEdges {

struct Ck44PlatIniFileEdges : SaveAreaIniTest {};

TEST_F(Ck44PlatIniFileEdges, AnEmptyFileOpensEmptyAndTakesWrites)
{
    svc_test::CaptureErrors errors;
    svc_test::WriteAll(root / "save/empty.ini", "");
    Call("ini_open", {V("empty.ini")});
    EXPECT_FALSE(Call("ini_section_exists", {V("s")}).Num());
    Call("ini_write_string", {V("s"), V("k"), V("v")});
    EXPECT_EQ(Call("ini_close").Text(), "[s]\r\nk=\"v\"\r\n");
    EXPECT_EQ(svc_test::ReadAll(root / "save/empty.ini"), "[s]\r\nk=\"v\"\r\n");
    EXPECT_EQ(errors.Text(), "");
}

TEST_F(Ck44PlatIniFileEdges, AZeroByteInALineKeepsTheRestOfTheFile)
{
    constexpr char kText[] = "[s]\r\nk=a\0b\r\nj=2\r\n[t]\r\nm=3\r\n";
    const std::string text(kText, sizeof kText - 1);
    svc_test::WriteAll(root / "save/nul.ini", text);
    Call("ini_open", {V("nul.ini")});
    EXPECT_EQ(Call("ini_read_string", {V("s"), V("k"), V("none")}).Text(), "a");
    EXPECT_EQ(Call("ini_read_string", {V("s"), V("j"), V("none")}).Text(), "2");
    EXPECT_EQ(Call("ini_read_real", {V("t"), V("m"), V(0)}).Num(), 3);
}

}  // namespace Ck44PlatIniFileEdges
