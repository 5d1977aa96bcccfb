// tag_get_asset_ids called as game code calls it, with an asset type that is
// a struct whose valueOf changes the tag list read just before it: the query
// still answers for the tags the call was given.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "LoaderFixture.h"
#include "NativeMember.h"
#include "Pack_Game.h"
#include "core/Array.h"
#include "core/Code_Variable.h"
#include "core/Struct.h"
#include "objects/Object_Class.h"
#include "runner/Run_RoomTable.h"

namespace {

using RunCheck9TagV = ds_test::V;

// What the struct's valueOf does before it answers the asset type.
std::function<void()> g_RunCheck9TagHit;
double g_RunCheck9TagKind = -1;

void RunCheck9Tag_ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    if (g_RunCheck9TagHit) {
        const std::function<void()> hit = g_RunCheck9TagHit;
        g_RunCheck9TagHit = nullptr;
        hit();
    }
    RValue_SetReal(&r, g_RunCheck9TagKind);
}

struct RunCheck9Tags : LoaderFixture {
    std::vector<uint8_t> file;

    void SetUp() override
    {
        LoaderFixture::SetUp();
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        g_ErrorSuppress = false;
        PackGame g;
        g.header.projectName = "TagLists";
        g.header.majorVersion = 2;
        g.header.roomOrder = {0};
        PackObjectType ship, rock;
        ship.name = "obj_ship";
        rock.name = "obj_rock";
        g.objects = {ship, rock};
        PackRoom level;
        level.name = "room_level";
        g.rooms = {level};
        // A name long enough to live on the heap of its own string.
        g.tags.names = {"enemy_of_the_whole_fleet_in_every_stage"};
        g.tags.assets = {{0, 1, {"enemy_of_the_whole_fleet_in_every_stage"}}};
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        Object_InitTable();
        Object_RegisterChunkLoader();
        Room_RegisterChunkLoader();
        ASSERT_TRUE(LoadPasses(file)) << errors.Text();
    }
    void TearDown() override
    {
        g_RunCheck9TagHit = nullptr;
        g_RunCheck9TagKind = -1;
        LoaderFixture::TearDown();
        Object_FreeTable();
    }
};

}  // namespace

TEST_F(RunCheck9Tags, AnAssetTypeWhoseValueOfChangesTheTagListAnswersForTheGivenTags)
{
    const std::string tag = "enemy_of_the_whole_fleet_in_every_stage";
    enum Hit { REPLACE_ELEMENT, EMPTY_LIST, NOTHING };
    for (const Hit hit : {REPLACE_ELEMENT, EMPTY_LIST, NOTHING}) {
        for (const double kind : {-1.0, 0.0}) {
            SCOPED_TRACE(static_cast<int>(hit) * 10 + static_cast<int>(kind));
            // The list holds the only copy of its text.
            RunCheck9TagV list = ds_test::Call("array_create", {RunCheck9TagV(1)});
            {
                RunCheck9TagV text(tag.c_str());
                Array_SetValue(&list.v, &text.v, nullptr, 0);
            }
            RunCheck9TagV type;
            TestStruct_PutNative(RValue_SetNewStruct(&type.v), "valueOf", RunCheck9Tag_ValueOf);
            g_RunCheck9TagKind = kind;
            switch (hit) {
            case REPLACE_ELEMENT:
                g_RunCheck9TagHit = [&] {
                    RunCheck9TagV other("menu");
                    Array_SetValue(&list.v, &other.v, nullptr, 0);
                };
                break;
            case EMPTY_LIST: g_RunCheck9TagHit = [&] { ds_test::Call("array_resize", {list, RunCheck9TagV(0)}); }; break;
            case NOTHING: break;
            }
            RunCheck9TagV ids = ds_test::Call("tag_get_asset_ids", {list, type});
            ASSERT_EQ(ids.Kind(), VALUE_ARRAY);
            ASSERT_EQ(ids.v.pRefArray->length, 1);
            const RValue* id = Array_ItemPtr(ids.v.pRefArray, 0);
            EXPECT_EQ(static_cast<uint32_t>(static_cast<uint64_t>(id->v64) >> 32), 0x1000000u);  // an object
            EXPECT_EQ(id->v32, 1);
        }
    }
}
