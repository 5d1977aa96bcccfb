// Live-wallpaper settings whose sections nest as deep as a configuration
// may: the reset reads the first values back from their JSON text.
#include <string>

#include "Builtins.h"
#include "NetTestUtil.h"
#include "TestValues.h"
#include "core/Array.h"
#include "core/Error.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"
#include "library/Json.h"
#include "net/Net_Wallpaper.h"

namespace {

struct Ck39WskWallpaper : net_test::NetTest {
    void SetUp() override
    {
        NetTest::SetUp();
        if (Function_FindBuiltin("wallpaper_set_config") < 0) EnterBuiltinArea(BUILTIN_AREA_MULTIPLAYER);
        NetworkManager_Free();
        Wallpaper_Clear();
    }
    void TearDown() override
    {
        Wallpaper_Clear();
        NetTest::TearDown();
    }
    static RValue Ck39WskParsed(const char* json)
    {
        RValue v;
        RValue_InitUndefined(&v);
        EXPECT_TRUE(JSON_TextToRValue(&v, json)) << json;
        return v;
    }
    // A description of one setting "v" = 1 inside sections "s" nested that deep.
    static RValue Ck39WskNested(int depth)
    {
        RValue entries = Ck39WskParsed(R"([{"name": "v", "value": 1}])");
        for (int i = 0; i < depth; ++i) {
            RValue outer = Ck39WskParsed(R"([{"type": "section", "name": "s"}])");
            ZBObjectBase* section = Wallpaper_StructOf(Array_ItemPtr(outer.pRefArray, 0));
            section->AddRValue("children", &entries, PROP_CONFIGURABLE | PROP_WRITABLE | PROP_ENUMERABLE);
            RValue_Release(&entries);
            entries = outer;
        }
        return entries;
    }
    static std::string Ck39WskSetConfig(const RValue& definition)
    {
        return ReportedScriptError([&] {
            RValue copy;
            RValue_InitUndefined(&copy);
            RValue_Assign(&copy, &definition);
            RValue r = CallBuiltin("wallpaper_set_config", {copy});
            RValue_Release(&r);
        });
    }
    // The setting at the bottom of the sections.
    static RValue* Ck39WskDeepest(int depth)
    {
        ZBObjectBase* level = Wallpaper_Config();
        for (int i = 0; i < depth && level; ++i) level = Wallpaper_StructOf(Wallpaper_Member(level, "s"));
        return level ? Wallpaper_Member(level, "v") : nullptr;
    }
};

// Sections were taken 128 deep, but the configuration's JSON text, read back
// by every reset, can only be read 127 levels deep with the configuration
// itself as one of them: a reset of a configuration 127 or 128 sections
// deep reported a JSON parse error and restored nothing. The deepest
// configuration taken is now one whose reset works, and a deeper one is
// refused with its error, the previous configuration kept.
TEST_F(Ck39WskWallpaper, TheDeepestConfigurationTakenCanStillBeReset)
{
    constexpr int kDeepest = 126;
    RValue deepest = Ck39WskNested(kDeepest);
    EXPECT_EQ(Ck39WskSetConfig(deepest), "");
    RValue* v = Ck39WskDeepest(kDeepest);
    ASSERT_NE(v, nullptr);
    RValue_InitReal(v, 5);
    EXPECT_EQ(ReportedScriptError([] { Wallpaper_Reset(); }), "");
    v = Ck39WskDeepest(kDeepest);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(RValue_AsReal(v), 1);

    RValue deeper = Ck39WskNested(kDeepest + 1);
    const std::string error = Ck39WskSetConfig(deeper);
    EXPECT_NE(error.find("Error in LiveWallpaper config definition. Sections nested more than 126 deep."),
              std::string::npos)
        << error;
    EXPECT_NE(Ck39WskDeepest(kDeepest), nullptr);
    RValue_Release(&deeper);
    RValue_Release(&deepest);
}

}  // namespace
