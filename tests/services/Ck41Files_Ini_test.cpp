// ini_open of a name that holds a folder, in the save area or among the
// game's files: the INI opens empty, as for a missing file, and the error
// console says why, once; the folder is left as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "FileFoldersTest.h"
#include "ServicesTestUtil.h"

using namespace services_test;

namespace Ck41FilesIni {

struct Ck41FilesIni : SandboxFoldersTest {};

size_t Count(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST_F(Ck41FilesIni, AFolderOpenedAsAnIniSaysSoAndOpensEmpty)
{
    std::filesystem::create_directories(root / "save/saved.ini");
    std::filesystem::create_directories(root / "game/shipped.ini");
    for (const char* name : {"saved.ini", "shipped.ini"}) {
        SCOPED_TRACE(name);
        svc_test::CaptureErrors errors;
        Call("ini_open", {V(name)});
        const std::string lines = errors.Text();
        EXPECT_EQ(Count(lines, std::string("'") + name + "' is a folder, not a file"), 1u) << lines;
        EXPECT_FALSE(Call("ini_section_exists", {V("any")}).Num());
        EXPECT_EQ(Call("ini_read_string", {V("a"), V("b"), V("none")}).Text(), "none");
        EXPECT_EQ(Call("ini_close", {}).Text(), "");
    }
    EXPECT_TRUE(std::filesystem::is_directory(root / "save/saved.ini"));
    EXPECT_TRUE(std::filesystem::is_directory(root / "game/shipped.ini"));

    // A missing file still opens empty without a line, and a name outside
    // both areas is refused with one.
    svc_test::CaptureErrors errors;
    Call("ini_open", {V("missing.ini")});
    Call("ini_close", {});
    EXPECT_EQ(errors.Text(), "");
    Call("ini_open", {V("../out/outside.ini")});
    EXPECT_EQ(Count(errors.Text(), "not allowing file operation"), 1u) << errors.Text();
    Call("ini_close", {});
}

}  // namespace Ck41FilesIni
