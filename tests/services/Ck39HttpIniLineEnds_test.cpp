// INI texts whose lines end with a carriage return alone read as those with
// CR LF: comments end at the CR, a quoted value stops there, and the text
// closing builds is the usual CR LF one.
#include <gtest/gtest.h>

#include <string>

#include "ServicesTestUtil.h"

using namespace services_test;

namespace {

struct Ck39HttpIniLineEnds : ServicesTest {
    void SetUp() override
    {
        ServicesTest::SetUp();
        if (Function_FindBuiltin("ini_open") < 0) EnterBuiltinArea(BUILTIN_AREA_FILE);
    }
    void TearDown() override
    {
        Call("ini_close");
        ServicesTest::TearDown();
    }
};

std::string Ck39HttpIniRead(const char* section, const char* key)
{
    return Call("ini_read_string", {V(section), V(key), V("<none>")}).Text();
}

}  // namespace

TEST_F(Ck39HttpIniLineEnds, CarriageReturnsAloneEndLinesAndComments)
{
    Call("ini_open_from_string", {V("; heading\r[a]\rk=v\r# note = not a key\rj = w ; tail\r"
                                    "[b b]\rx y = 'q\"q' after\rnone=\ropen=\"abc\rnext=1\r")});
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } cases[] = {
        {"a", "k", "v"},          {"a", "j", "w"},        {"a", "# note", "<none>"}, {"b b", "x y", "q\"q"},
        {"b b", "none", "<none>"}, {"b b", "open", "abc"}, {"b b", "next", "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(Ck39HttpIniRead(c.section, c.key), c.value) << c.section << "/" << c.key;
    EXPECT_EQ(Call("ini_close").Text(),
              "[a]\r\nk=\"v\"\r\nj=\"w\"\r\n[b b]\r\nx y=\"q\"\"q\"\r\nopen=\"abc\"\r\nnext=\"1\"\r\n");
}
