// "hiscore.dat" as the game end writes it, read back by the documented
// layout: each name padded with 0xF0 to a multiple of 4 whatever its length,
// the length word the file's size, and the table loaded again as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "../platform/Services_TestUtil.h"
#include "platform/LoadSave.h"
#include "services/HighScore.h"

namespace {

using ds_test::Call;
using ds_test::V;

uint32_t Audit27HsU32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

struct Audit27Hs : ds_test::DsTest {
    svc_test::TempDir save;
    void SetUp() override
    {
        DsTest::SetUp();
        if (Function_FindBuiltin("highscore_add") < 0) EnterBuiltinArea(BUILTIN_AREA_INTERACTION);
        LoadSave_SetSaveFolder(save.path.c_str());
        HighScore_Clear();
        HighScore_Load();
    }
    void TearDown() override
    {
        LoadSave_SetSaveFolder(nullptr);
        HighScore_Clear();
        HighScore_Load();  // no file any more: only clears the changed mark
        DsTest::TearDown();
    }
    std::string FileBytes() const
    {
        std::ifstream in(save / "hiscore.dat", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
};

TEST_F(Audit27Hs, EveryNameLengthIsPaddedAndReadBack)
{
    // Ten names covering every remainder of the length modulo 4, multi-byte
    // UTF-8 and a name of 256 bytes (the longest a reader takes).
    const std::vector<std::string> names = {"A", "Bo", "Cid", "Dana", "Ellie", "Franz", "Gwendol", "Hercules",
                                            "\xC3\x89mile \xE2\x82\xAC", std::string(256, 'z')};
    for (size_t i = 0; i < names.size(); ++i)
        Call("highscore_add", {V(names[i].c_str()), V(static_cast<double>(1000 - 10 * i))});
    HighScore_Save();  // as the game's end does
    const std::string file = FileBytes();
    ASSERT_GE(file.size(), 8u);
    EXPECT_EQ(file.substr(0, 4), "HISC");
    EXPECT_EQ(Audit27HsU32(file, 4), file.size());
    size_t at = 8;
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].size());
        ASSERT_LE(at + 4, file.size());
        const uint32_t n = Audit27HsU32(file, at);
        ASSERT_EQ(n, names[i].size());
        EXPECT_EQ(file.substr(at + 4, n), names[i]);
        const size_t padded = (n + 3) / 4 * 4;
        EXPECT_EQ(file.substr(at + 4 + n, padded - n), std::string(padded - n, '\xF0'));
        EXPECT_EQ(static_cast<int32_t>(Audit27HsU32(file, at + 4 + padded)), static_cast<int32_t>(1000 - 10 * i));
        at += 4 + padded + 4;
    }
    EXPECT_EQ(at, file.size());

    HighScore_Clear();
    HighScore_Load();
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(Call("highscore_name", {V(static_cast<double>(i + 1))}).Text(), names[i]);
        EXPECT_EQ(Call("highscore_value", {V(static_cast<double>(i + 1))}).Num(), 1000 - 10 * static_cast<double>(i));
    }
    // Read, not changed since: the next end leaves the file alone.
    EXPECT_FALSE(HighScore_Changed());
}

}  // namespace
