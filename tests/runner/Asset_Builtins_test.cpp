// The asset built-ins through the built-in table, on a writer-built game:
// lookups by name, the argument conventions, asset tags and languages from
// their chunks, objects, rooms and paths.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../library/DsTestUtil.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "core/Array.h"
#include "core/Assets.h"
#include "core/Code_Variable.h"
#include "data/Header.h"
#include "data/Languages.h"
#include "objects/Object_Class.h"
#include "objects/Path.h"
#include "objects/Room.h"
#include "rooms/Background.h"
#include "runner/Run_AssetTags.h"
#include "runner/Run_RoomTable.h"
#include "scene/Graphics_Camera.h"

namespace {

using AV = ds_test::V;

// The arguments come by value and are moved on, so a test can write a braced list at the call.
// Leaving the list out makes a call with no arguments.
AV AssetCall(const char* name, std::vector<AV> args = {}) { return ds_test::Call(name, std::move(args)); }

// These are positions in the `objects` list that AssetGame builds. They also serve there as parent
// indexes and in the tag records, so a new object has to take the same place in both lists.
enum : int32_t { OBJ_SHIP, OBJ_ROCK, OBJ_KID, OBJ_SHARED };

// Builds the small game that the tests share. Its contents are the same for either major version;
// the version alone decides which built-in names exist and whether a background is typed 9 or 4.
PackGame AssetGame(uint32_t majorVersion = 2)
{
    PackGame g;
    g.header.projectName = "Assets";
    g.header.majorVersion = majorVersion;
    g.header.roomOrder = {0};
    PackObjectType ship, rock, kid, shared;
    ship.name = "obj_ship";
    ship.solid = true;
    ship.events = {{3, 0, 0}};  // its own Step event
    rock.name = "obj_rock";
    // With obj_kid below, this makes a chain of three: kid, rock, ship. The obj_ship event
    // therefore reaches obj_kid through two steps, and making obj_kid the parent of obj_ship would
    // close a loop.
    rock.parent = OBJ_SHIP;
    kid.name = "obj_kid";
    kid.parent = OBJ_ROCK;
    // The sprite lookup further down answers the same name, so a search for it has two candidates
    // and shows which kind wins.
    shared.name = "shared_name";
    g.link = {{"txs_Object_obj_ship_Step_0"}};
    g.objects = {ship, rock, kid, shared};
    PackRoom title;
    title.name = "room_title";
    g.rooms = {title};
    PackPath loop;
    loop.name = "path_loop";
    // Each point is x, y and speed. The two lie 10 apart and the path is left open, so there is no
    // way back to count: the length is 10 and position 0.5 falls at x = 5.
    loop.points = {{0, 0, 100}, {10, 0, 50}};
    loop.closed = 0;
    g.paths = {loop};
    // This list and the tags carried by assets need not match: "boss" is listed but no asset has
    // it, while "a" to "d" appear just in the record of obj_ship.
    g.tags.names = {"enemy", "boss", "level1"};
    // A record is asset kind, index within that kind, then tags. Kind 0 is objects and kind 5 is
    // paths, so the last record tags path_loop.
    g.tags.assets = {{0, OBJ_SHIP, {"a", "b", "c", "d"}}, {0, OBJ_ROCK, {"enemy"}}, {5, 0, {"enemy", "level1"}}};
    g.languages.entries = {"title", "start"};
    // Each language gives its name, its region and its texts in the order of the entries above, so
    // text 1 of language 1 is "Start".
    g.languages.languages = {{"English", "GB", {"Ostrel", "Press start"}}, {"Deutsch", "DE", {"Ostrel", "Start"}}};
    return g;
}

// This and the function below stand for a sprite table with a single sprite at index 0. A null
// name and an index of -1 are their ways of saying that there is no such sprite.
const char* SpriteLookupName(int32_t index) { return index == 0 ? "shared_name" : nullptr; }
int32_t SpriteLookupFind(const char* name) { return strcmp(name, "shared_name") == 0 ? 0 : -1; }

// Shared set-up for the tests here. A test calls Load itself, as the games differ by version;
// `file` keeps the written bytes so that a test can alter a copy and load it again.
struct AssetBuiltinsTest : LoaderFixture {
    std::vector<uint8_t> file;

    void SetUp() override
    {
        LoaderFixture::SetUp();
        // The name map may be left from an earlier test in the same process, so it is set up only
        // when it is absent.
        if (!Code_Variable_NameMapExists()) Code_Variable_Init(0, 0);
        // This flag is global. If a test ended with it still on, the next test would start with
        // its error reports silenced.
        g_ErrorSuppress = false;
    }
    void TearDown() override
    {
        // Registers the sprite kind with no functions, so that the lookup one test installs does
        // not answer names in later tests.
        Asset_RegisterKind(ASSET_SPRITE, {});
        LoaderFixture::TearDown();
        Object_FreeTable();
    }
    // Writes the game to bytes, then reads those bytes through the loader. The ASSERT lines return
    // from Load alone, not from the test that called it; that test is marked as failed but runs
    // on.
    void Load(const PackGame& g)
    {
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(g, file, &error)) << error;
        Object_InitTable();
        // The loaders have to be registered before LoadPasses, which hands them the chunks. A test
        // that loads a second game resets them first, because this registers them anew.
        Object_RegisterChunkLoader();
        Room_RegisterChunkLoader();
        Path_RegisterChunkLoader();
        ASSERT_TRUE(LoadPasses(file)) << errors.Text();
    }
};

// A name found gives a typed reference, and one not found gives the plain number -1. Checking the
// kind of the result as well as its value keeps the two apart.
TEST_F(AssetBuiltinsTest, AssetLookupByNameFollowsTheKindOrder)
{
    Load(AssetGame());
    // A sprite table that answers one name shared with an object.
    Asset_RegisterKind(ASSET_SPRITE, {SpriteLookupFind, SpriteLookupName});
    Background_Add(new CBackground(), "bg_sky");
    // In each row refType is 0x1000000 plus the asset type: a room is type 3, so its reference
    // type is 0x1000003.
    struct {
        const char* name;
        double type;
        uint32_t refType;
        int32_t index;
    } cases[] = {
        {"shared_name", 0, 0x1000000, OBJ_SHARED},  // object before sprite
        {"obj_rock", 0, 0x1000000, OBJ_ROCK},
        {"room_title", 3, 0x1000003, 0},
        {"path_loop", 5, 0x1000005, 0},
        {"bg_sky", 9, 0x1000009, 0},  // version-2 data: a tile set
    };
    for (const auto& c : cases) {
        AV ref = AssetCall("asset_get_index", {AV(c.name)});
        ASSERT_EQ(ref.Kind(), VALUE_REF) << c.name;
        // A reference holds its type in the upper 32 bits of the 64-bit value and the asset's
        // index apart from it, so the shift leaves the type.
        EXPECT_EQ(static_cast<uint32_t>(ref.v.v64 >> 32), c.refType) << c.name;
        EXPECT_EQ(ref.Index(), c.index) << c.name;
        EXPECT_EQ(AssetCall("asset_get_type", {AV(c.name)}).Num(), c.type) << c.name;
    }
    // The empty name and an unused one find nothing, and "OBJ_ROCK" shows that case counts, since
    // obj_rock does exist.
    for (const char* missing : {"", "snd_music_level_8", "OBJ_ROCK"}) {
        AV ref = AssetCall("asset_get_index", {AV(missing)});
        EXPECT_EQ(ref.Kind(), VALUE_NUMBER) << missing;
        EXPECT_EQ(ref.Num(), -1) << missing;
        EXPECT_EQ(AssetCall("asset_get_type", {AV(missing)}).Num(), -1) << missing;
    }
    // Names made at run time are found, deleted ones no longer.
    AV added = AssetCall("object_add");
    EXPECT_EQ(AssetCall("asset_get_index", {AV(Object_GetName(added.Index()))}).Index(), added.Index());
    // Path 0 is path_loop, which the table above has just found by name.
    AssetCall("path_delete", {AV(0)});
    EXPECT_EQ(AssetCall("asset_get_type", {AV("path_loop")}).Num(), -1);
    EXPECT_STREQ(Asset_GetName(OBJ_KID, ASSET_OBJECT), "obj_kid");
    // 42 is no registered asset kind, and 99 below is past the one room; both give null instead of
    // a name.
    EXPECT_EQ(Asset_GetName(OBJ_KID, 42), nullptr);
    EXPECT_EQ(Asset_GetName(99, ASSET_ROOM), nullptr);
}

TEST_F(AssetBuiltinsTest, VersionOneDataHasBackgroundsAndLacksVersionTwoNames)
{
    Load(AssetGame(1));
    Background_Add(new CBackground(), "bg_sky");
    // The same background gives type 9 when the data is version 2.
    EXPECT_EQ(AssetCall("asset_get_type", {AV("bg_sky")}).Num(), 4);
    for (const char* name : {"room_get_camera", "room_set_viewport", "texture_debug_messages", "sequence_create"})
        EXPECT_LT(Function_FindBuiltin(name), 0) << name;
    // The version-1 names still come in their order.
    EXPECT_LT(Function_FindBuiltin("room_set_view_enabled"), Function_FindBuiltin("asset_get_index"));
    // Function_FindBuiltin gives a position in the table, or a negative number for a name that is
    // not there. room_duplicate is not among the names that version 1 lacks.
    EXPECT_GE(Function_FindBuiltin("room_duplicate"), 0);
}

// A version-1 game after a version-2 one in the same process: the on-screen
// keyboard's names stay out, and the names after them keep their places.
TEST_F(AssetBuiltinsTest, VersionOneDataAfterVersionTwoLacksTheVirtualKeyboard)
{
    // These four names lie between mouse_wheel_down and keyboard_clear in the table, which is what
    // the two distances below measure.
    const char* const keyboard[] = {"keyboard_virtual_show", "keyboard_virtual_hide", "keyboard_virtual_status",
                                    "keyboard_virtual_height"};
    Load(AssetGame());
    for (const char* name : keyboard) EXPECT_GE(Function_FindBuiltin(name), 0) << name;
    // Four keyboard names in between plus one step make a distance of 5. In the version-1 table
    // the names are gone, and the distance shrinks to 1.
    EXPECT_EQ(Function_FindBuiltin("keyboard_clear"), Function_FindBuiltin("mouse_wheel_down") + 5);
    // The first game and its registered loaders have to go before the second Load, which fills the
    // object table and registers the loaders again.
    UnloadGame();
    Form_ResetChunkLoaders();
    Load(AssetGame(1));
    for (const char* name : keyboard) EXPECT_LT(Function_FindBuiltin(name), 0) << name;
    EXPECT_EQ(Function_FindBuiltin("keyboard_clear"), Function_FindBuiltin("mouse_wheel_down") + 1);
}

TEST_F(AssetBuiltinsTest, SequencesAndCurvesAnswerNone)
{
    Load(AssetGame());
    // "None" has two forms: the existence questions and the curve evaluation answer 0, while the
    // two getters answer -1.
    const struct {
        const char* name;
        std::vector<AV> args;
        double result;
    } cases[] = {
        {"sequence_exists", {AV(0)}, 0},      {"animcurve_exists", {AV(0)}, 0},
        {"sequence_get_length", {AV(0)}, -1}, {"animcurve_get", {AV(0)}, -1},
        {"animcurve_channel_evaluate", {AV(0), AV(0.5)}, 0},
    };
    // Those that find nothing report it; with reports suppressed they answer.
    g_ErrorSuppress = true;
    for (const auto& c : cases) {
        AV r = AssetCall(c.name, c.args);
        EXPECT_EQ(r.Kind(), VALUE_NUMBER) << c.name;
        EXPECT_EQ(r.Num(), c.result) << c.name;
    }
    g_ErrorSuppress = false;
    // The constructors need no asset: they hand out new structs.
    EXPECT_EQ(AssetCall("sequence_create", {}).Kind(), VALUE_STRUCT);
    EXPECT_EQ(AssetCall("sequence_track_new", {AV(1)}).Kind(), VALUE_STRUCT);
}

TEST_F(AssetBuiltinsTest, WrongReferenceTypesAndMissingAssetsAreReported)
{
    Load(AssetGame());
    // Index 0 would be a valid path, so it is the sprite type of the reference that gets it
    // refused, not its index.
    AV sprite = AV::Ref(0x1000001, 0);
    EXPECT_EQ(ReportOf([&] { AssetCall("path_get_length", {sprite}); }),
              "path_get_length argument 1 incorrect type (sprite) expecting a path");
    // The game has four objects, so 40 is out of range. The right kind with a bad index gives a
    // different message from the wrong kind above.
    EXPECT_EQ(ReportOf([&] { AssetCall("object_get_sprite", {AV(40)}); }),
              "object_get_sprite argument 1 invalid reference to (object)");
    // The questions of existence read quietly.
    EXPECT_EQ(ReportOf([&] { EXPECT_FALSE(AssetCall("object_exists", {AV(40)}).v.val); }), "");
    EXPECT_EQ(ReportOf([&] { EXPECT_EQ(AssetCall("room_get_name", {AV(7)}).Text(), "<undefined>"); }), "");
    // With reports off, a call on a missing asset returns its fallback: -1 for the length and the
    // parent, but 0 for the closed flag.
    g_ErrorSuppress = true;
    EXPECT_EQ(AssetCall("path_get_length", {AV(3)}).Num(), -1);
    EXPECT_EQ(AssetCall("path_get_closed", {AV(3)}).Num(), 0);
    EXPECT_EQ(AssetCall("object_get_parent", {AV(40)}).Num(), -1);
    g_ErrorSuppress = false;
}

TEST_F(AssetBuiltinsTest, TagsFromTheChunkAndAtRunTime)
{
    Load(AssetGame());
    // Joins an asset's tags with commas so that content and order are checked in one comparison;
    // no tags give an empty string. `extra` carries the asset type that a plain index needs.
    auto tagsOf = [](AV asset, std::vector<AV> extra = {}) {
        std::vector<AV> args{asset};
        for (AV& e : extra) args.push_back(e);
        AV a = AssetCall("asset_get_tags", args);
        std::string joined;
        for (int32_t i = 0; i < Array_Length(a.v.pRefArray); ++i)
            joined += std::string(i ? "," : "") + RValue_GetText(Array_ItemPtr(a.v.pRefArray, i));
        return joined;
    };
    EXPECT_EQ(tagsOf(AV("obj_ship")), "a,b,c,d");
    EXPECT_EQ(AssetCall("asset_remove_tags", {AV("obj_ship"), AV("a")}).Num(), 1);
    EXPECT_EQ(AssetCall("asset_remove_tags", {AV("obj_ship"), AV("b")}).Num(), 1);
    // A removal moves the last tag into the gap instead of shifting the rest. From a,b,c,d,
    // removing a leaves d,b,c, and removing b then leaves d,c.
    EXPECT_EQ(tagsOf(AV("obj_ship")), "d,c");
    EXPECT_EQ(AssetCall("asset_remove_tags", {AV("obj_ship"), AV("b")}).Num(), 0);

    // A tag new to the data file is interned once and shared.
    EXPECT_EQ(AssetCall("asset_add_tags", {AV("obj_rock"), AV("shiny")}).Num(), 1);
    // The result tells whether anything changed: adding a tag the asset already has gives 0, as
    // does removing one it lacks.
    EXPECT_EQ(AssetCall("asset_add_tags", {AV("obj_rock"), AV("shiny")}).Num(), 0);
    EXPECT_EQ(AssetCall("asset_add_tags", {AV(OBJ_KID), AV("shiny"), AV(0)}).Num(), 1);
    EXPECT_EQ(Tags_Get(OBJ_ROCK, 0)->back(), Tags_Get(OBJ_KID, 0)->back());
    EXPECT_EQ(tagsOf(AV(OBJ_KID), {AV(0)}), "shiny");

    // Arrays: only the strings count; an empty array is no list.
    AV numbers = AssetCall("array_create", {AV(2), AV(7)});
    AV empty = AssetCall("array_create", {AV(0)});
    AV mixed = AssetCall("array_create", {AV(2), AV("enemy")});
    AssetCall("array_set", {mixed, AV(1), AV(3)});
    // With no strings in the array there is nothing that could be missing, so "all" holds while
    // "any" fails. The empty array below differs: it fails both.
    EXPECT_EQ(AssetCall("asset_has_tags", {AV("obj_rock"), numbers}).Num(), 1);
    EXPECT_EQ(AssetCall("asset_has_any_tag", {AV("obj_rock"), numbers}).Num(), 0);
    EXPECT_EQ(AssetCall("asset_has_tags", {AV("obj_rock"), empty}).Num(), 0);
    EXPECT_EQ(AssetCall("asset_has_any_tag", {AV("obj_rock"), empty}).Num(), 0);
    // The array is "enemy" and 3; the number is skipped, which leaves one tag to look for, and
    // obj_rock has it.
    EXPECT_EQ(AssetCall("asset_has_tags", {AV("obj_rock"), mixed}).Num(), 1);
    // A tag no asset carries fails "all" even when the others are there.
    AV withUnknown = AssetCall("array_create", {AV(2), AV("enemy")});
    AssetCall("array_set", {withUnknown, AV(1), AV("nowhere")});
    EXPECT_EQ(AssetCall("asset_has_tags", {AV("obj_rock"), withUnknown}).Num(), 0);
    EXPECT_EQ(AssetCall("asset_has_any_tag", {AV("obj_rock"), withUnknown}).Num(), 1);

    // The asset type argument: required for a plain number, a reference
    // brings its own kind.
    EXPECT_EQ(ReportOf([&] {
                  AssetCall("asset_add_tags", {AV(1), AV("x")});
              }),
              "asset_add_tags() - asset type argument is required");
    // The reference type 0x1000000 already says that this is an object, so no third argument is
    // needed. A name does the same in the calls above.
    EXPECT_EQ(AssetCall("asset_has_tags", {AV::Ref(0x1000000, OBJ_ROCK), AV("enemy")}).Num(), 1);
    EXPECT_EQ(ReportOf([&] {
                  AssetCall("asset_get_tags", {AV("obj_rock"), AV(0), AV(0)});
              }),
              "asset_get_tags() - wrong number of arguments");
    EXPECT_EQ(ReportOf([&] { AssetCall("asset_has_tags", {AV("obj_rock")}); }),
              "asset_has_tag() - wrong number of arguments");

    // Queries over every asset.
    AV names = AssetCall("tag_get_assets", {AV("enemy")});
    ASSERT_EQ(Array_Length(names.v.pRefArray), 2);
    EXPECT_STREQ(RValue_GetText(Array_ItemPtr(names.v.pRefArray, 0)), "obj_rock");
    EXPECT_STREQ(RValue_GetText(Array_ItemPtr(names.v.pRefArray, 1)), "path_loop");
    // The second argument limits the search to one kind. Kind 0 keeps obj_rock and drops
    // path_loop; the -1 used next takes in both.
    AV objects = AssetCall("tag_get_asset_ids", {AV("enemy"), AV(0)});
    ASSERT_EQ(Array_Length(objects.v.pRefArray), 1);
    AV any = AssetCall("tag_get_asset_ids", {AV("enemy"), AV(-1)});
    ASSERT_EQ(Array_Length(any.v.pRefArray), 2);
    const RValue* path = Array_ItemPtr(any.v.pRefArray, 1);
    EXPECT_EQ(static_cast<uint32_t>(path->v64 >> 32), 0x1000005u);  // typed by its own kind
    // The result is 1 when there were tags to clear. room_title has none, so its call gives 0.
    EXPECT_EQ(AssetCall("asset_clear_tags", {AV("obj_rock")}).Num(), 1);
    EXPECT_EQ(tagsOf(AV("obj_rock")), "");
    EXPECT_EQ(AssetCall("asset_clear_tags", {AV("room_title")}).Num(), 0);
}

TEST_F(AssetBuiltinsTest, TagBuiltinsGivenTooFewArgumentsReportAndKeepTheirStartingResult)
{
    Load(AssetGame());
    struct {
        const char* builtin;
        std::vector<AV> args;
        const char* message;
        bool array;  // an empty array, else the number 0
    } cases[] = {
        {"asset_add_tags", {AV("obj_rock")}, "asset_add_tags() - wrong number of arguments", false},
        {"asset_remove_tags", {AV("obj_rock")}, "asset_remove_tags() - wrong number of arguments", false},
        {"asset_has_any_tag", {AV("obj_rock")}, "asset_has_any_tag() - wrong number of arguments", false},
        {"asset_clear_tags", {}, "asset_clear_tags() - wrong number of arguments", false},
        {"asset_get_tags", {}, "asset_get_tags() - wrong number of arguments", true},
        {"tag_get_assets", {}, "tag_get_assets() - wrong number of arguments", true},
        {"tag_get_asset_ids", {AV("enemy")}, "tag_get_asset_ids() - wrong number of arguments", true},
    };
    // Each case runs twice: once to catch the message, and once with reports off to read the value
    // that the call returns.
    for (auto& c : cases) {
        EXPECT_EQ(ReportOf([&] { AssetCall(c.builtin, c.args); }), c.message) << c.builtin;
        g_ErrorSuppress = true;
        AV r = AssetCall(c.builtin, c.args);
        g_ErrorSuppress = false;
        if (c.array) {
            // The kind is asserted before the array is read, because a number result holds no
            // array pointer.
            ASSERT_EQ(r.Kind(), VALUE_ARRAY) << c.builtin;
            EXPECT_EQ(Array_Length(r.v.pRefArray), 0) << c.builtin;
        } else {
            ASSERT_EQ(r.Kind(), VALUE_NUMBER) << c.builtin;
            EXPECT_EQ(r.Num(), 0) << c.builtin;
        }
    }
}

TEST_F(AssetBuiltinsTest, TagsAndLanguageChunksOfOtherShapes)
{
    Load(AssetGame());
    EXPECT_EQ(Language_State(), 0);
    EXPECT_EQ(Language_Count(), 2);
    EXPECT_STREQ(Language_EntryName(1), "start");
    EXPECT_STREQ(Language_Name(1), "Deutsch");
    EXPECT_STREQ(Language_Region(0), "GB");
    EXPECT_STREQ(Language_Text(1, 1), "Start");
    // There are two languages, 0 and 1, so index 2 gives null.
    EXPECT_EQ(Language_Text(2, 0), nullptr);

    // Another version of the tags: a line, no tags, the load goes on.
    std::vector<uint8_t> f = file;
    // Walks the chunks of the copied file. The first starts at 8, after "FORM" and its length;
    // each has a 4-byte tag, a 4-byte length and a body, so the next one is 8 + len further on.
    for (uint32_t at = 8; at + 8 <= f.size();) {
        uint32_t len;
        memcpy(&len, &f[at + 4], 4);
        // The body starts at at + 8 with the version number. Its lowest byte comes first, so
        // writing 2 there turns version 1 into version 2.
        if (memcmp(&f[at], "TAGS", 4) == 0) f[at + 8] = 2;
        // Skips the first 4-byte value of the body and fills the two counts after it, making each
        // 0xFFFFFFFF.
        if (memcmp(&f[at], "LANG", 4) == 0) memset(&f[at + 12], 0xFF, 8);  // counts past the chunk
        at += 8 + len;
    }
    // Drops the text of the first load, so that the search below sees output of the second load
    // alone.
    capture.release.m_text.clear();
    // `second` starts as true, so finding it false afterwards shows that the load itself set it.
    bool first = false, second = true;
    LoadPasses(f, &first, &second);
    EXPECT_FALSE(second);
    EXPECT_NE(capture.release.m_text.find("unknown TAGS_VERSION:2 expected:1\n"), std::string::npos);
    // The tags of the first load are gone too; a refused chunk does not leave the earlier game's
    // table in place. The language count below shows the same.
    EXPECT_EQ(Tags_Get(OBJ_SHIP, 0), nullptr);
    EXPECT_NE(errors.m_text.find("Bad LANG chunk"), std::string::npos) << errors.Text();
    EXPECT_EQ(Language_Count(), 0);
}

TEST_F(AssetBuiltinsTest, ObjectParentsRefuseCyclesAndKeepTheirEvents)
{
    Load(AssetGame());
    CObjectType* ship = Object_FindByIndex(OBJ_SHIP);
    CObjectType* kid = Object_FindByIndex(OBJ_KID);
    CEvent* step = ship->GetEvent(3, 0);
    ASSERT_NE(step, nullptr);
    EXPECT_EQ(kid->GetEvent(3, 0), step);  // inherited through obj_rock
    EXPECT_EQ(AssetCall("object_is_ancestor", {AV(OBJ_KID), AV(OBJ_SHIP)}).Num(), 1);
    // An object does not count as its own ancestor.
    EXPECT_EQ(AssetCall("object_is_ancestor", {AV(OBJ_KID), AV(OBJ_KID)}).Num(), 0);

    // obj_kid descends from obj_ship: making it obj_ship's parent is a cycle.
    EXPECT_EQ(ReportOf([&] {
                  AssetCall("object_set_parent", {AV(OBJ_SHIP), AV(OBJ_KID)});
              }),
              "Creating a cycle in the parent relation.");
    // The refused change leaves both objects as they were: obj_ship still has no parent, and
    // obj_kid still inherits the event.
    EXPECT_EQ(ship->m_parentIndex, -1);
    EXPECT_EQ(kid->GetEvent(3, 0), step);
    // Naming an object as its own parent is ignored without a message, unlike the longer cycle
    // above, and the old parent stays.
    EXPECT_EQ(ReportOf([&] { AssetCall("object_set_parent", {AV(OBJ_KID), AV(OBJ_KID)}); }), "");
    EXPECT_EQ(kid->m_parentIndex, OBJ_ROCK);

    // No parent: the inherited event goes, without a message.
    EXPECT_EQ(ReportOf([&] { AssetCall("object_set_parent", {AV(OBJ_KID), AV(-1)}); }), "");
    EXPECT_EQ(AssetCall("object_get_parent", {AV(OBJ_KID)}).Num(), -1);
    EXPECT_EQ(kid->GetEvent(3, 0), nullptr);
    // The parent is now obj_ship directly, without obj_rock between them. The event found is the
    // same CEvent, not a copy.
    AssetCall("object_set_parent", {AV(OBJ_KID), AV(OBJ_SHIP)});
    EXPECT_EQ(kid->GetEvent(3, 0), step);
    EXPECT_EQ(kid->m_parent, ship);

    // Flags, clearing an own event, adding and deleting.
    EXPECT_EQ(AssetCall("object_get_solid", {AV(OBJ_SHIP)}).Num(), 1);
    AssetCall("object_set_solid", {AV(OBJ_SHIP), AV(false)});
    AssetCall("object_set_persistent", {AV(OBJ_SHIP), AV(true)});
    EXPECT_EQ(AssetCall("object_get_solid", {AV(OBJ_SHIP)}).Num(), 0);
    EXPECT_EQ(AssetCall("object_get_persistent", {AV(OBJ_SHIP)}).Num(), 1);
    // The event belongs to obj_ship, so clearing it there also takes it from obj_kid, which had
    // only inherited it.
    AssetCall("object_event_clear", {AV(OBJ_SHIP), AV(3), AV(0)});
    EXPECT_EQ(ship->GetEvent(3, 0), nullptr);
    EXPECT_EQ(kid->GetEvent(3, 0), nullptr);
    AV added = AssetCall("object_add");
    EXPECT_EQ(static_cast<uint32_t>(added.v.v64 >> 32), 0x1000000u);
    EXPECT_EQ(AssetCall("object_delete", {added}).Num(), 1);
    EXPECT_EQ(ReportOf([&] { AssetCall("object_delete", {AV(OBJ_SHARED + 40)}); }),
              "object_delete argument 1 invalid reference to (object)");
}

TEST_F(AssetBuiltinsTest, RoomViewsInstancesAndCopies)
{
    Load(AssetGame());
    AssetCall("room_set_viewport", {AV(0), AV(2), AV(true), AV(1), AV(2), AV(300), AV(200)});
    // Reads a view of room 0 as five numbers: visible, x, y, width and height.
    auto viewport = [](double view) {
        AV a = AssetCall("room_get_viewport", {AV(0), AV(view)});
        std::vector<double> out;
        for (int32_t i = 0; i < Array_Length(a.v.pRefArray); ++i) out.push_back(Array_ItemPtr(a.v.pRefArray, i)->val);
        return out;
    };
    EXPECT_EQ(viewport(2), (std::vector<double>{1, 1, 2, 300, 200}));
    // Views outside 0 to 7 answer five zeros and raise no error; for the camera, view 8 answers
    // -1.
    EXPECT_EQ(viewport(8), (std::vector<double>{0, 0, 0, 0, 0}));
    EXPECT_EQ(viewport(-1), (std::vector<double>{0, 0, 0, 0, 0}));
    AssetCall("room_set_camera", {AV(0), AV(2), AV(5)});
    EXPECT_EQ(AssetCall("room_get_camera", {AV(0), AV(2)}).Num(), 5);
    EXPECT_EQ(AssetCall("room_get_camera", {AV(0), AV(8)}).Num(), -1);

    g_ErrorSuppress = true;
    AV missing = AssetCall("room_instance_add", {AV(9), AV(1), AV(2), AV(0)});
    g_ErrorSuppress = false;
    // Even a failed call returns a reference of the instance type, with -1 as its index, so the
    // result's type does not tell success from failure.
    EXPECT_EQ(static_cast<uint32_t>(missing.v.v64 >> 32), 0x4000001u);
    EXPECT_EQ(missing.Index(), -1);
    AV made = AssetCall("room_instance_add", {AV(0), AV(10.7), AV(20.2), AV(OBJ_ROCK)});
    // This refers into the room's own list, where the new instance comes last. Use it before the
    // list changes.
    const RoomInstanceDef& d = Room_Get(0)->m_definition.back();
    EXPECT_EQ(made.Index(), d.id);
    // Positions are stored without their fraction: 10.7 becomes 10 and 20.2 becomes 20.
    EXPECT_EQ(d.x, 10);
    EXPECT_EQ(d.y, 20);
    EXPECT_EQ(d.objectIndex, OBJ_ROCK);

    AssetCall("room_set_caption", {AV(0), AV("Hello")});
    AV copy = AssetCall("room_duplicate", {AV(0)});
    ASSERT_EQ(copy.Num(), 1);
    // The copy takes the next free index, 1, and a name made from that index; it does not take
    // over "room_title".
    EXPECT_STREQ(Room_GetName(1), "__newroom1");
    EXPECT_STREQ(Room_Get(1)->m_caption, "Hello");
    // A camera of its own, set up as the source's.
    const int32_t copyCamera = Room_Get(1)->m_views[2].cameraId;
    EXPECT_NE(copyCamera, 5);
    ASSERT_NE(g_CameraManager.GetCamera(copyCamera), nullptr);
    // The source view uses camera 5. The copy has another id but the same width, so it was set up
    // from that camera and does not share it.
    EXPECT_EQ(g_CameraManager.GetCamera(copyCamera)->viewWidth, g_CameraManager.GetCamera(5)->viewWidth);
    EXPECT_EQ(Room_Get(1)->m_definition.size(), Room_Get(0)->m_definition.size());
    EXPECT_EQ(AssetCall("room_add").Num(), 2);
    AssetCall("room_instance_clear", {AV(0)});
    EXPECT_TRUE(Room_Get(0)->m_definition.empty());
    EXPECT_EQ(AssetCall("asset_get_index", {AV("__newroom2")}).Index(), 2);
}

TEST_F(AssetBuiltinsTest, DuplicatedRoomKeepsTheCamerasOfItsViews)
{
    Load(AssetGame());
    ASSERT_TRUE(Camera_SystemOn());
    // A camera that a running room copied for itself, put on the asset room's view.
    CCamera* made = g_CameraManager.CopyCamera(g_DefaultCameraId);
    ASSERT_NE(made, nullptr);
    // CopyCamera marks its result as a room's own copy. The duplicate's camera must not take over
    // this mark, or EndRoom at the end of the test would free it.
    ASSERT_TRUE(made->roomCopy);
    const int32_t id = made->id;
    AssetCall("room_set_camera", {AV(0), AV(1), AV(id)});
    ASSERT_EQ(AssetCall("room_duplicate", {AV(0)}).Num(), 1);
    const int32_t copyId = static_cast<int32_t>(AssetCall("room_get_camera", {AV(1), AV(1)}).Num());
    EXPECT_NE(copyId, id);
    ASSERT_NE(g_CameraManager.GetCamera(copyId), nullptr);
    // Ending a room frees that room's own copies, not the duplicate's cameras.
    g_CameraManager.EndRoom();
    EXPECT_NE(g_CameraManager.GetCamera(copyId), nullptr);
}

TEST_F(AssetBuiltinsTest, PathsThroughTheirBuiltins)
{
    Load(AssetGame());
    EXPECT_EQ(AssetCall("path_get_number", {AV(0)}).Num(), 2);
    EXPECT_EQ(AssetCall("path_get_point_x", {AV(0), AV(1)}).Num(), 10);
    // Past the last point: the shared point {0, 0, 1}.
    EXPECT_EQ(AssetCall("path_get_point_x", {AV(0), AV(5)}).Num(), 0);
    EXPECT_EQ(AssetCall("path_get_point_y", {AV(0), AV(5)}).Num(), 0);
    EXPECT_EQ(AssetCall("path_get_point_speed", {AV(0), AV(5)}).Num(), 1);
    EXPECT_EQ(AssetCall("path_get_length", {AV(0)}).Num(), 10);
    EXPECT_EQ(AssetCall("path_get_x", {AV(0), AV(0.5)}).Num(), 5);

    EXPECT_EQ(AssetCall("path_add").Num(), 1);
    EXPECT_EQ(AssetCall("path_add").Num(), 2);
    EXPECT_EQ(AssetCall("path_get_name", {AV(2)}).Text(), "__newpath2");
    AssetCall("path_add_point", {AV(1), AV(0), AV(0), AV(100)});
    // Path 1 has one point of its own and gains the two of path 0, which makes 3.
    AssetCall("path_append", {AV(1), AV(0)});
    EXPECT_EQ(AssetCall("path_get_number", {AV(1)}).Num(), 3);
    EXPECT_EQ(ReportOf([&] {
                  AssetCall("path_append", {AV(1), AV(9)});
              }),
              "path_append argument 2 invalid reference to (path)");
    g_ErrorSuppress = true;
    // The failed append is run again with reports off, to show that it adds nothing: the path
    // still has 3 points below.
    AssetCall("path_append", {AV(1), AV(9)});
    // A failed duplicate answers 0, not -1, and 0 is also the index of path_loop.
    EXPECT_EQ(AssetCall("path_duplicate", {AV(9)}).Num(), 0);
    g_ErrorSuppress = false;
    EXPECT_EQ(AssetCall("path_get_number", {AV(1)}).Num(), 3);
    // Paths 0 to 2 exist by now, so the failed duplicate above used up no index and this one gets
    // 3.
    EXPECT_EQ(AssetCall("path_duplicate", {AV(1)}).Num(), 3);
    EXPECT_EQ(AssetCall("path_delete", {AV(3)}).Num(), 1);
    EXPECT_EQ(AssetCall("path_exists", {AV(3)}).Num(), 0);
}

}  // namespace
