// skeleton_slot_data_instance: one map per slot of the calling instance's
// skeleton, in slot order, naming the slot, its bone and what it shows now
// ("(none)" for nothing), appended to the list given; a list that does not
// exist is reported and nothing is made.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "Builtins.h"
#include "SkeletonFixtures.h"
#include "SkeletonGame.h"
#include "SkeletonSprites.h"
#include "TestValues.h"
#include "core/Conversions.h"
#include "core/Error.h"

namespace Ck38Skel {

using testval::Num;
using testval::Str;

TPageEntry g_Ck38SkelSlotPage{0, 0, 64, 32, 0, 0, 64, 32, 64, 32, TPAGE_NO_TEXTURE};

struct Ck38SkelSlotData : skelgame::OneObjectSkeletonTest {
    void SetUp() override
    {
        skelgame::OneObjectSkeletonTest::SetUp();
        EnterBuiltinArea(BUILTIN_AREA_DS);
    }
    static std::string Text(const char* name, std::vector<RValue> args, CInstance* i)
    {
        RValue r = CallBuiltin(name, std::move(args), i, i);
        const char* t = KindOf(&r) == VALUE_STRING ? RValue_GetText(&r) : nullptr;
        std::string s = t ? t : "<no string>";
        RValue_Release(&r);
        return s;
    }
    // "name/bone/attachment" of each map in the list, in order.
    static std::vector<std::string> Rows(int32_t list, CInstance* i)
    {
        std::vector<std::string> rows;
        const auto n = int32_t(Number("ds_list_size", {Num(list)}, i));
        for (int32_t k = 0; k < n; ++k) {
            const double map = Number("ds_list_find_value", {Num(list), Num(k)}, i);
            rows.push_back(Text("ds_map_find_value", {Num(map), Str("name")}, i) + "/" +
                           Text("ds_map_find_value", {Num(map), Str("bone")}, i) + "/" +
                           Text("ds_map_find_value", {Num(map), Str("attachment")}, i));
        }
        return rows;
    }
};

TEST_F(Ck38SkelSlotData, EachSlotWithItsBoneAndWhatItShowsNow)
{
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(SkelFixture_AddSprite(kSkelFixtureJson, &g_Ck38SkelSlotPage));
    const auto list = int32_t(Number("ds_list_create", {}, i));
    EXPECT_EQ(Number("skeleton_slot_data_instance", {Num(list)}, i), 1);
    EXPECT_EQ(Rows(list, i), (std::vector<std::string>{"box/b1/box", "face/b2/head", "empty/root/(none)"}));

    // What the instance shows, not the setup pose; appended after the rows there.
    EXPECT_EQ(Number("skeleton_attachment_set", {Str("face"), Str("eye")}, i), 1);
    EXPECT_EQ(Number("skeleton_attachment_set", {Str("box"), Num(-1)}, i), 1);
    EXPECT_EQ(Number("skeleton_slot_data_instance", {Num(list)}, i), 1);
    const std::vector<std::string> rows = Rows(list, i);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(rows.begin() + 3, rows.end()),
              (std::vector<std::string>{"box/b1/(none)", "face/b2/eye", "empty/root/(none)"}));
    // The sprite's own slot data keeps the setup attachments.
    const auto setup = int32_t(Number("ds_list_create", {}, i));
    EXPECT_EQ(Number("skeleton_slot_data", {Num(i->m_spriteIndex), Num(setup)}, i), 1);
    EXPECT_EQ(Rows(setup, i), (std::vector<std::string>{"box/b1/box", "face/b2/head", "empty/root/(none)"}));
}

TEST_F(Ck38SkelSlotData, AListThatDoesNotExistIsReportedAndNoMapIsMade)
{
    CInstance* i = Create(0, 100, 50);
    i->SetSpriteIndex(SkelFixture_AddSprite(kSkelFixtureJson, &g_Ck38SkelSlotPage));
    const double before = Number("ds_map_create", {}, i);
    for (const double list : {-1.0, 50.0}) {
        SCOPED_TRACE(list);
        g_ErrorFlag = false;
        Number("skeleton_slot_data_instance", {Num(list)}, i);
        EXPECT_TRUE(g_ErrorFlag);
    }
    // No map was made for the slots of the refused calls: the next one made
    // takes the next index.
    EXPECT_EQ(Number("ds_map_create", {}, i), before + 1);
    // Without a skeleton the call does nothing and keeps its first result.
    CInstance* plain = Create(0, 10, 10);
    EXPECT_EQ(Number("skeleton_slot_data_instance", {Num(Number("ds_list_create", {}, plain))}, plain), -1);
    EXPECT_EQ(Number("ds_map_create", {}, i), before + 2);
}

}  // namespace Ck38Skel
