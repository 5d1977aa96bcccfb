// Secure map files: round trip on this machine, refusal of a file carrying
// another machine's tag, and the buffer forms.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "../platform/Services_TestUtil.h"
#include "DsTestUtil.h"
#include "Builtins.h"
#include "HugeSizeCap.h"
#include "core/Array.h"
#include "library/Buffer_Manager.h"
#include "library/DsMap.h"
#include "platform/LoadSave.h"

using namespace ds_test;

namespace {

// Each test gets its own temporary root: run is the working directory, and save is where
// ds_map_secure_save puts its files, so the tests read and plant files there directly.
struct SecureMapTest : DsTest {
    svc_test::TempDir root;
    // Declared after root, so it is destroyed before root even when TearDown never got to reset
    // it.
    std::unique_ptr<svc_test::ChangeDir> cwd;
    void SetUp() override
    {
        DsTest::SetUp();
        // The buffer functions are entered only when the lookup finds none; otherwise every test
        // of this fixture would enter them again.
        if (Function_FindBuiltin("buffer_create") < 0) EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        std::filesystem::create_directories(root / "run");
        cwd = std::make_unique<svc_test::ChangeDir>(root / "run");
        LoadSave_SetBundleFolder((root / "bundle").c_str());
        LoadSave_SetSaveFolder((root / "save").c_str());
    }
    void TearDown() override
    {
        // The working directory is given up and both folders are unset before root goes away with
        // the fixture, so nothing set here still points into it when the next test starts.
        cwd.reset();
        LoadSave_SetBundleFolder(nullptr);
        LoadSave_SetSaveFolder(nullptr);
        Buffer_FreeAll();
        DsTest::TearDown();
    }
    // The name is relative to root, not to the save folder. Binary mode keeps the bytes exact for
    // the comparisons, and a file that cannot be opened gives an empty string.
    std::string FileText(const std::string& name)
    {
        std::ifstream f(root / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    // A text, a number and a marked list child, so a round trip has to carry both plain kinds and
    // the mark that ds_map_is_list reads back.
    V MakeMap()
    {
        V m = Call("ds_map_create");
        Call("ds_map_add", {m, V("name"), V("ship")});
        Call("ds_map_add", {m, V("score"), V(1250)});
        V inner = Call("ds_list_create");
        Call("ds_list_add", {inner, V(3)});
        Call("ds_map_add_list", {m, V("lives"), inner});
        return m;
    }
};

TEST_F(SecureMapTest, TagIsStableLowerCaseHexOfEightyCharacters)
{
    std::string tag = DsMap_SecureTag();
    ASSERT_EQ(tag.size(), 80u);
    EXPECT_EQ(tag.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(tag, DsMap_SecureTag());
    EXPECT_TRUE(DsMap_SecureTagMatches(tag.c_str()));
    std::string other = tag;
    // Changing the last character to another hex digit keeps the length and the alphabet legal, so
    // only a comparison that runs to the end of the tag can refuse it.
    other[79] = other[79] == '0' ? '1' : '0';
    EXPECT_FALSE(DsMap_SecureTagMatches(other.c_str()));
}

TEST_F(SecureMapTest, FileRoundTripsAndAnotherMachinesFileIsRefused)
{
    V m = MakeMap();
    EXPECT_EQ(Call("ds_map_secure_save", {m, V("prefs.dat")}).Num(), 0);
    // The file is the 80 characters of the tag followed by the body. The size check comes first,
    // so that an empty body does not pass.
    std::string text = FileText("save/prefs.dat");
    ASSERT_GT(text.size(), 80u);
    EXPECT_EQ(text.substr(0, 80), DsMap_SecureTag());

    V loaded = Call("ds_map_secure_load", {V("prefs.dat")});
    ASSERT_EQ(loaded.Kind(), VALUE_REF);
    ASSERT_GE(loaded.Index(), 0);
    EXPECT_EQ(Call("ds_map_find_value", {loaded, V("name")}).Text(), "ship");
    EXPECT_EQ(Call("ds_map_find_value", {loaded, V("score")}).Num(), 1250);
    EXPECT_TRUE(Call("ds_map_is_list", {loaded, V("lives")}).Num() != 0);

    // The same body behind another machine's tag (or a damaged one) is not loaded.
    std::string foreign = text;
    // Here the first character is changed, again to a legal hex digit. The body stays the one that
    // loaded a moment ago, so the tag alone decides the refusal.
    foreign[0] = foreign[0] == 'a' ? 'b' : 'a';
    std::filesystem::create_directories(root / "save");
    std::ofstream(root / "save/foreign.dat", std::ios::binary) << foreign;
    V refused = Call("ds_map_secure_load", {V("foreign.dat")});
    // A refusal is the plain number -1, not a map reference with index -1. The kind tells it apart
    // from a file whose tag is right but whose body does not parse.
    EXPECT_EQ(refused.Kind(), VALUE_NUMBER);
    EXPECT_EQ(refused.Num(), -1);
    EXPECT_EQ(Call("ds_map_secure_load", {V("missing.dat")}).Num(), -1);
    // Three bytes are less than a whole tag, and must be refused like a wrong one.
    std::ofstream(root / "save/short.dat", std::ios::binary) << "abc";
    EXPECT_EQ(Call("ds_map_secure_load", {V("short.dat")}).Num(), -1);
}

TEST_F(SecureMapTest, BodyThatIsNotJsonGivesAHandleToNoMap)
{
    std::filesystem::create_directories(root / "save");
    // The right tag gets the file past the tag check, so the failure comes from the body: the
    // result is then a reference of index -1 instead of the number -1.
    std::ofstream(root / "save/bad.dat", std::ios::binary) << DsMap_SecureTag() << "bm90IGpzb24A";  // "not json\0"
    V r = Call("ds_map_secure_load", {V("bad.dat")});
    EXPECT_EQ(r.Kind(), VALUE_REF);
    EXPECT_EQ(r.Index(), -1);
}

TEST_F(SecureMapTest, BufferFormsRoundTrip)
{
    V m = MakeMap();
    // The buffer starts with size 0, so the save has to make room for everything it writes.
    V b = Call("buffer_create", {V(0), V(1), V(1)});
    EXPECT_EQ(Call("ds_map_secure_save_buffer", {m, b}).Num(), 0);
    // The save leaves the position behind the text it wrote; the load needs it back at the start,
    // where the tag is.
    Call("buffer_seek", {b, V(0), V(0)});
    V loaded = Call("ds_map_secure_load_buffer", {b});
    ASSERT_GE(loaded.Index(), 0);
    EXPECT_EQ(Call("ds_map_find_value", {loaded, V("name")}).Text(), "ship");

    V other = Call("buffer_create", {V(0), V(1), V(1)});
    // Eighty zeros have the length and the alphabet of a tag, so the refusal rests on the
    // comparison.
    Call("buffer_write", {other, V(buffer_text), V(std::string(80, '0').c_str())});
    Call("buffer_seek", {other, V(0), V(0)});
    EXPECT_EQ(Call("ds_map_secure_load_buffer", {other}).Num(), -1);
    // A buffer that does not exist makes the load return -1, while the save below reports an
    // error.
    EXPECT_EQ(Call("ds_map_secure_load_buffer", {V(99)}).Num(), -1);
    EXPECT_EQ(ReportOf([&] { Call("ds_map_secure_save_buffer", {m, V(99)}); }), "Illegal Buffer Index 99");
}

TEST_F(SecureMapTest, AHandleOfAnotherKindIsATypeErrorAndSavesNothing)
{
    // The list takes index 0, and so does a map of other data: the list's
    // handle must not save that map.
    V list = Call("ds_list_create");
    V other = Call("ds_map_create");
    Call("ds_map_add", {other, V("secret"), V(1)});
    // The test rests on this: were the two indices different, the list's handle would name no map
    // and a wrong save could go unnoticed.
    ASSERT_EQ(list.Index(), other.Index());
    V b = Call("buffer_create", {V(0), V(1), V(1)});
    const char* expected[] = {"ds_map_secure_save argument 1 incorrect type (ds_list) expecting a ds_map",
                              "ds_map_secure_save_buffer argument 1 incorrect type (ds_list) expecting a ds_map"};
    EXPECT_EQ(ReportOf([&] { Call("ds_map_secure_save", {list, V("wrong.dat")}); }), expected[0]);
    EXPECT_EQ(ReportOf([&] { Call("ds_map_secure_save_buffer", {list, b}); }), expected[1]);
    // With errors suppressed the calls return here, so their results can be read and their effects
    // looked for: no file on disk, and a buffer whose position is still 0.
    g_ErrorSuppress = true;
    EXPECT_TRUE(Call("ds_map_secure_save", {list, V("wrong.dat")}).IsUndefined());
    EXPECT_TRUE(Call("ds_map_secure_save_buffer", {list, b}).IsUndefined());
    g_ErrorSuppress = false;
    EXPECT_FALSE(std::filesystem::exists(root / "save/wrong.dat"));
    EXPECT_EQ(Call("buffer_tell", {b}).Num(), 0);

    // A plain number still names the map, and an index of no map saves "{ }".
    EXPECT_EQ(Call("ds_map_secure_save", {V(other.Index()), V("plain.dat")}).Num(), 0);
    V loaded = Call("ds_map_secure_load", {V("plain.dat")});
    EXPECT_EQ(Call("ds_map_find_value", {loaded, V("secret")}).Num(), 1);
    EXPECT_EQ(Call("ds_map_secure_save", {V(50), V("none.dat")}).Num(), 0);
    V empty = Call("ds_map_secure_load", {V("none.dat")});
    ASSERT_GE(empty.Index(), 0);
    EXPECT_EQ(Call("ds_map_size", {empty}).Num(), 0);
}

// A map whose text no string can hold (an array holding one array twice at
// every level, forty levels: 2^40 texts of a mebibyte written out) is refused before its
// text is built, and the file or buffer saved before keeps what it had.
TEST_F(SecureMapTest, AMapWhoseTextNoStringCanHoldLeavesTheSavedOneAsItWas)
{
    V m = MakeMap();
    ASSERT_EQ(Call("ds_map_secure_save", {m, V("prefs.dat")}).Num(), 0);
    const std::string saved = FileText("save/prefs.dat");
    V b = Call("buffer_create", {V(16), V(1), V(1)});
    Call("ds_map_secure_save_buffer", {m, b});
    const double written = Call("buffer_tell", {b}).Num();
    // Each round makes an array of two references to the previous value, so memory holds one
    // string of 2^20 characters and forty small arrays. Written out, the text doubles per round: 2
    // copies after the first, 2^40 after the last, about 2^60 characters.
    V doubling(std::string(size_t(1) << 20, 'a').c_str());
    for (int i = 0; i < 40; ++i) {
        V next;
        RefArray* a = RValue_InitArray(&next.v);
        Array_Resize(a, 2);
        for (int k = 0; k < 2; ++k) RValue_Assign(Array_ItemPtr(a, k), &doubling.v);
        doubling = next;
    }
    V big = MakeMap();
    Call("ds_map_add", {big, V("levels"), doubling});
    {
        // The cap covers just the two saves that must be refused; the comparisons and the load
        // below run after its scope has ended.
        HugeSizeCap cap;
        ASSERT_TRUE(cap.Active());
        EXPECT_EQ(ReportOf([&] { Call("ds_map_secure_save", {big, V("prefs.dat")}); }),
                  "ds_map_secure_save: the text would be longer than a string can hold");
        EXPECT_EQ(ReportOf([&] { Call("ds_map_secure_save_buffer", {big, b}); }),
                  "ds_map_secure_save_buffer: the text would be longer than a string can hold");
    }
    // The refused saves went to the same file name and the same buffer as the good ones, so equal
    // bytes and an equal position show that neither was truncated or added to first.
    EXPECT_EQ(FileText("save/prefs.dat"), saved);
    EXPECT_EQ(Call("buffer_tell", {b}).Num(), written);
    V loaded = Call("ds_map_secure_load", {V("prefs.dat")});
    ASSERT_GE(loaded.Index(), 0);
    EXPECT_EQ(Call("ds_map_find_value", {loaded, V("name")}).Text(), "ship");
}

}  // namespace
