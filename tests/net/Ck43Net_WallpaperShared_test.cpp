// Live-wallpaper descriptions whose sections share one children array: two
// sections at each of forty levels make 2^40 sections to build, and a
// description that holds itself twice makes 2^126. Both used to be walked
// section by section before any refusal came. A few sharing sections still
// build, each its own struct.
#include <gtest/gtest.h>

#include <string>

#include "Builtins.h"
#include "NetTestUtil.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/ZBObjectBase.h"
#include "library/Json.h"
#include "net/Net_Wallpaper.h"

namespace Ck43Net {

int s_sharedEvents = 0;
void SharedCountEvent() { ++s_sharedEvents; }

RValue SharedParsed(const char* json)
{
    RValue v;
    RValue_InitUndefined(&v);
    EXPECT_TRUE(JSON_TextToRValue(&v, json)) << json;
    return v;
}

// [{section a, children}, {section b, children}], both with the same array.
RValue SharedPair(const RValue* children)
{
    RValue pair = SharedParsed(R"([{"type": "section", "name": "a"}, {"type": "section", "name": "b"}])");
    for (int32_t k = 0; k < 2; ++k)
        Wallpaper_StructOf(Array_ItemPtr(pair.pRefArray, k))->AddRValue("children", children, PROP_DEFAULT);
    return pair;
}

// `levels` levels of SharedPair over one setting "speed" = 1.
RValue SharedDoubling(int32_t levels)
{
    RValue level = SharedParsed(R"([{"name": "speed", "value": 1}])");
    for (int32_t i = 0; i < levels; ++i) {
        RValue outer = SharedPair(&level);
        RValue_Release(&level);
        level = outer;
    }
    return level;
}

double SharedSpeed(const char* path)
{
    ZBObjectBase* object = Wallpaper_Config();
    for (const char* p = path; object && *p; ++p) object = Wallpaper_StructOf(Wallpaper_Member(object, std::string(1, *p).c_str()));
    RValue* speed = object ? Wallpaper_Member(object, "speed") : nullptr;
    return speed ? RValue_AsReal(speed) : -1;
}

struct Ck43NetWallpaperShared : net_test::NetTest {
    void SetUp() override
    {
        NetTest::SetUp();
        if (Function_FindBuiltin("wallpaper_set_config") < 0) EnterBuiltinArea(BUILTIN_AREA_MULTIPLAYER);
        NetworkManager_Free();
        Wallpaper_Clear();
        g_pWallpaperConfigEvent = SharedCountEvent;
        s_sharedEvents = 0;
        g_ErrorSuppress = false;
    }
    void TearDown() override
    {
        NetworkManager_Free();
        Wallpaper_Clear();
        NetTest::TearDown();
    }
    // The report of a definition (empty when it was taken).
    static std::string SetConfig(const RValue& entries)
    {
        return ReportedScriptError([&] {
            RValue held;
            RValue_CopyConstruct(&held, &entries);
            RValue r = CallBuiltin("wallpaper_set_config", {held});
            RValue_Release(&r);
        });
    }
};

TEST_F(Ck43NetWallpaperShared, SectionsSharingTheirChildrenEachGetTheirOwnStruct)
{
    RValue entries = SharedDoubling(3);
    EXPECT_EQ(SetConfig(entries), "");
    EXPECT_EQ(s_sharedEvents, 1);
    for (const char* path : {"aaa", "aab", "bab", "bbb"}) EXPECT_EQ(SharedSpeed(path), 1) << path;
    // An update of one section leaves the one built from the same array alone.
    Wallpaper_ApplyUpdateText(R"({"a": {"b": {"a": {"speed": 5}}}})");
    EXPECT_EQ(SharedSpeed("aba"), 5);
    EXPECT_EQ(SharedSpeed("bba"), 1);
    RValue_Release(&entries);
}

TEST_F(Ck43NetWallpaperShared, ADescriptionSharingItsChildrenPastWhatATextHoldsIsRefusedAtOnce)
{
    RValue first = SharedParsed(R"([{"name": "speed", "value": 3}])");
    ASSERT_EQ(SetConfig(first), "");
    RValue_Release(&first);
    RValue entries = SharedDoubling(40);
    const std::string report = SetConfig(entries);
    EXPECT_NE(report.find("Error in LiveWallpaper config definition. The JSON text would be longer than a string "
                          "can hold."),
              std::string::npos)
        << report;
    EXPECT_EQ(SharedSpeed(""), 3) << "the previous configuration stays";
    EXPECT_EQ(s_sharedEvents, 1);
    RValue_Release(&entries);
}

TEST_F(Ck43NetWallpaperShared, FaultsAfterSharedSectionsAreReportedAsTheBuildMeetsThem)
{
    const struct {
        const char* tail;
        const char* report;
    } cases[] = {
        {"5", "Array members should be objects."},
        {R"({"type": "section", "name": "c", "children": 1})", "Expected array in children property in section."},
        {R"({"name": "c", "value": []})", "Unsupported value of property 'c' of kind '2'."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        RValue shared = SharedDoubling(40);
        RValue entries = SharedParsed((std::string("[0, ") + c.tail + "]").c_str());
        RValue_Assign(Array_ItemPtr(entries.pRefArray, 0), Array_ItemPtr(shared.pRefArray, 0));
        RValue_Release(&shared);
        const std::string report = SetConfig(entries);
        EXPECT_NE(report.find(std::string("Error in LiveWallpaper config definition. ") + c.report),
                  std::string::npos)
            << report;
        RValue_Release(&entries);
    }
    EXPECT_EQ(s_sharedEvents, 0);
}

TEST_F(Ck43NetWallpaperShared, ADescriptionHoldingItselfTwiceIsRefusedForItsDepth)
{
    RValue entries = SharedParsed(R"([{"type": "section", "name": "a"}, {"type": "section", "name": "b"}])");
    for (int32_t k = 0; k < 2; ++k)
        Wallpaper_StructOf(Array_ItemPtr(entries.pRefArray, k))->AddRValue("children", &entries, PROP_DEFAULT);
    const std::string report = SetConfig(entries);
    EXPECT_NE(report.find("Error in LiveWallpaper config definition. Sections nested more than 126 deep."),
              std::string::npos)
        << report;
    EXPECT_EQ(Wallpaper_Config(), nullptr);
    // The cycle is cut so the array can go.
    for (int32_t k = 0; k < 2; ++k) {
        RValue none;
        RValue_InitReal(&none, 0);
        Wallpaper_StructOf(Array_ItemPtr(entries.pRefArray, k))->AddRValue("children", &none, PROP_DEFAULT);
    }
    RValue_Release(&entries);
}

// Sections that reach one array again deeper than the first time: there it
// is nested past the limit even though it was fine where first met.
TEST_F(Ck43NetWallpaperShared, AnArrayMetAgainDeeperIsStillHeldToTheDepthLimit)
{
    RValue shared = SharedDoubling(10);
    RValue deep;
    RValue_Assign(&deep, &shared);
    for (int32_t i = 0; i < 120; ++i) {
        RValue outer = SharedParsed(R"([{"type": "section", "name": "d"}])");
        Wallpaper_StructOf(Array_ItemPtr(outer.pRefArray, 0))->AddRValue("children", &deep, PROP_DEFAULT);
        RValue_Release(&deep);
        deep = outer;
    }
    RValue entries = SharedParsed(R"([{"type": "section", "name": "a"}, {"type": "section", "name": "b"}])");
    Wallpaper_StructOf(Array_ItemPtr(entries.pRefArray, 0))->AddRValue("children", &shared, PROP_DEFAULT);
    Wallpaper_StructOf(Array_ItemPtr(entries.pRefArray, 1))->AddRValue("children", &deep, PROP_DEFAULT);
    const std::string report = SetConfig(entries);
    EXPECT_NE(report.find("Sections nested more than 126 deep."), std::string::npos) << report;
    RValue_Release(&entries);
    RValue_Release(&deep);
    RValue_Release(&shared);
}

}  // namespace Ck43Net
