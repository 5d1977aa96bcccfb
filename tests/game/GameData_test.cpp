// The packed game file read by the runner in-process: the asset tables at
// their indices and names, lookups by name, persistence and fixed instance
// ids, the stage rooms' layers, parents, last-frame sprites and the atlas
// (the backgrounds on pages of their own).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "Builtins.h"
#include "GameHarness.h"
#include "Game_AssetIds.h"
#include "Pack_Sources.h"
#include "TestValues.h"
#include "data/Header.h"
#include "data/TexturePages.h"
#include "objects/Room.h"
#include "rooms/Layer.h"
#include "runner/Run_RoomTable.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using testval::Num;
using testval::Str;

std::string Data_Text(const char* builtin, double index)
{
    RValue r = CallBuiltin(builtin, {Num(index)});
    std::string text = (r.kind & KIND_MASK) == VALUE_STRING && r.pRefString && r.pRefString->text ? r.pRefString->text : "";
    RValue_Release(&r);
    return text;
}

struct PackedGame : testing::Test {
    static GameHarness* s_game;
    static PackSources* s_sources;
    static void SetUpTestSuite()
    {
        s_sources = new PackSources;
        std::vector<std::string> errors;
        ASSERT_TRUE(PackSources_Read(OSTREL_ASSETS, OSTREL_LINK_RECORD, *s_sources, errors) &&
                    PackSources_Check(*s_sources, errors))
            << errors.front();
        s_game = new GameHarness;
        ASSERT_TRUE(s_game->Start(OSTREL_GAME_DATA, "-headless"));
    }
    static void TearDownTestSuite()
    {
        delete s_game;
        delete s_sources;
        s_game = nullptr;
        s_sources = nullptr;
    }
};
GameHarness* PackedGame::s_game = nullptr;
PackSources* PackedGame::s_sources = nullptr;

TEST_F(PackedGame, StartsWithoutAnErrorLine)
{
    // The error console carries nothing but the timer's own notes.
    std::istringstream lines(s_game->ErrorConsole());
    for (std::string line; std::getline(lines, line);)
        if (line.find("scheduler resolution") == std::string::npos) ADD_FAILURE() << line;
    EXPECT_NE(s_game->Console().find("Run_Start"), std::string::npos);
}

// The window is named after the game, and its 16:9 picture keeps its shape
// between black bands on any screen.
TEST_F(PackedGame, HeaderNamesTheWindowAndKeepsThePictureShape)
{
    EXPECT_EQ(s_sources->options.name, "Ostrel");
    EXPECT_EQ(g_GameHeader.displayName, std::optional<std::string>("Ostrel"));
    EXPECT_NE(g_GameHeader.windowFlags & WindowFlag_KeepAspect, 0u);
    EXPECT_EQ(g_GameOptions.windowColour, 0xFF000000u);
    EXPECT_EQ(g_GameHeader.windowWidth * 9, g_GameHeader.windowHeight * 16);
}

TEST_F(PackedGame, AssetTablesHoldEveryAssetAtItsIndexAndName)
{
    // The runner adds its own internal object after the game's.
    EXPECT_EQ(Data_Text("object_get_name", 117).rfind("__", 0), 0u);
    EXPECT_EQ(GameHarness_Real("object_exists", {Num(118)}), 0);
    for (int32_t i = 0; i < 117; ++i) EXPECT_NE(GameHarness_Real("object_exists", {Num(i)}), 0) << i;
    EXPECT_EQ(Sprite_Count(), 142);
    EXPECT_EQ(Room_Count(), 11);
    for (int32_t i = 0; i < 28; ++i) EXPECT_NE(GameHarness_Real("audio_exists", {Num(i)}), 0) << i;
    EXPECT_EQ(GameHarness_Real("audio_exists", {Num(28)}), 0);
    for (const SourceObject& o : s_sources->objects) EXPECT_EQ(Data_Text("object_get_name", o.index), o.name);
    for (const SourceSprite& s : s_sources->sprites) EXPECT_STREQ(Sprite_GetName(s.index), s.name.c_str());
    for (const SourceSound& s : s_sources->sounds) EXPECT_EQ(Data_Text("audio_get_name", s.index), s.name);
    for (const SourceRoom& r : s_sources->rooms) EXPECT_STREQ(Room_GetName(r.index), r.name.c_str());
    // Indices the game's code relies on, as the generated header gives them.
    const std::pair<int32_t, int32_t> fixed[] = {
        {obj_enemy_6, 0},   {obj_enemy_shot_parent, 60}, {obj_player, 92},      {obj_particle_stars, 83},
        {obj_fader, 99},    {obj_enemy_11, 116},         {spr_font, 24},        {spr_player, 97},
        {spr_frame, 141},   {snd_ship_explode, 20},      {snd_music_level_3, 25}, {room_start, 0},
        {room_title, 1},    {room_interlude, 3},         {room_credits, 10},
    };
    for (const auto& [id, index] : fixed) EXPECT_EQ(id, index);
}

TEST_F(PackedGame, AssetLookupByName)
{
    std::vector<std::string> found = {"obj_enemy_10b"};
    for (int i = 1; i <= 7; ++i) found.push_back("room_level_" + std::to_string(i));
    for (int i = 1; i <= 7; ++i) found.push_back("snd_music_level_" + std::to_string(i));
    for (int i = 1; i <= 25; ++i) found.push_back("obj_enemy_" + std::to_string(i));
    for (const std::string& name : found) EXPECT_GE(GameHarness_Real("asset_get_index", {Str(name.c_str())}), 0) << name;
    // The fader ends the game after stage 7 because this one is not there.
    EXPECT_EQ(GameHarness_Real("asset_get_index", {Str("snd_music_level_8")}), -1);
}

TEST_F(PackedGame, PersistentObjectsAndTheirFixedIds)
{
    const std::set<int32_t> persistent = {obj_bitmap_font, obj_screen_resolution, obj_fader, obj_particle_stars};
    for (int32_t i = 0; i < 117; ++i)
        EXPECT_EQ(GameHarness_Real("object_get_persistent", {Num(i)}) != 0, persistent.count(i) == 1) << i;
    auto idOf = [](int32_t room, int32_t object) {
        for (const RoomInstanceDef& d : Room_Get(room)->m_definition)
            if (d.objectIndex == object) return d.id;
        return 0;
    };
    EXPECT_EQ(idOf(room_start, obj_bitmap_font), 100001);
    EXPECT_EQ(idOf(room_start, obj_screen_resolution), 100002);
    for (int32_t room : {room_title, room_level_5, room_level_7}) EXPECT_EQ(idOf(room, obj_particle_stars), 100003);
    // Every other placed instance has an id of its own.
    std::set<int32_t> ids;
    for (int32_t r = 0; r < 11; ++r)
        for (const RoomInstanceDef& d : Room_Get(r)->m_definition) {
            if (d.id > 100003) {
                EXPECT_TRUE(ids.insert(d.id).second) << d.id;
            }
        }
}

TEST_F(PackedGame, StageRoomsHaveTheirLayersAtTheirDepths)
{
    const std::map<std::string, int32_t> every = {{"frame", -900},       {"system", -20},      {"battlefield", 0},
                                                  {"enemiesover", 100},  {"enemies", 200},      {"shadow", 300},
                                                  {"enemiesunder", 450}, {"background", 1000}};
    const std::map<std::string, int32_t> parallax = {
        {"parallax_1", 600}, {"parallax_2", 700}, {"parallax_3", 800}, {"parallax_floor", 900}};
    for (int32_t room : {room_level_1, room_level_2, room_level_3, room_level_4, room_level_5, room_level_6, room_level_7}) {
        std::map<std::string, int32_t> layers;
        for (CLayer* l = Room_Get(room)->m_layers.first; l; l = l->m_next) layers[l->m_name] = l->m_depth;
        std::map<std::string, int32_t> expected = every;
        if (room == room_level_3 || room == room_level_7) {
            expected.erase("background");
            expected.insert(parallax.begin(), parallax.end());
        }
        EXPECT_EQ(layers, expected) << Room_GetName(room);
        const CRoom* r = Room_Get(room);
        EXPECT_TRUE(r->m_viewsEnabled);
        EXPECT_TRUE(r->m_views[0].visible);
        EXPECT_EQ(r->m_views[0].portWidth, 640);
        EXPECT_EQ(r->m_views[0].portHeight, 360);
    }
}

TEST_F(PackedGame, OnlyEnemyShotsHaveAParent)
{
    std::set<std::string> shots = {"obj_bomb_laser"};
    for (int i = 1; i <= 12; ++i) shots.insert("obj_bomb_" + std::to_string(i));
    for (const SourceObject& o : s_sources->objects) {
        const double parent = GameHarness_Real("object_get_parent", {Num(o.index)});
        if (shots.count(o.name)) {
            EXPECT_EQ(parent, obj_enemy_shot_parent) << o.name;
        } else {
            EXPECT_LT(parent, 0) << o.name;
        }
    }
}

// A last-frame sprite's image_index, advanced by float additions one step at
// a time, lands exactly on frames - advance, where the game's code tests it.
TEST_F(PackedGame, LastFrameSpritesReachTheirLastFrameExactly)
{
    int32_t checked = 0;
    for (const SourceSprite& s : s_sources->sprites) {
        if (!s.lastFrame) continue;
        ++checked;
        float advance = 0;
        ASSERT_TRUE(Sprite_AnimationIncrement(s.index, 1.0f, 60.0, advance)) << s.name;
        const CSprite* sprite = Sprite_Data(s.index);
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->m_frameCount, s.frames) << s.name;
        const float target = static_cast<float>(sprite->m_frameCount) - sprite->m_playbackSpeed / 60.0f;
        float index = 0;
        int32_t steps = 0;
        while (index < target && steps < 10000) index += advance, ++steps;
        EXPECT_EQ(index, target) << s.name << " after " << steps << " steps";
    }
    EXPECT_GE(checked, 10);
}

// Every frame has its own rectangle on the texture pages; none overlap.
TEST_F(PackedGame, EveryFrameIsOnTheAtlasOnceWithoutOverlap)
{
    struct Rect {
        int32_t page, x, y, w, h;
    };
    std::vector<Rect> rects;
    std::set<const TPageEntry*> entries;
    for (int32_t i = 0; i < Sprite_Count(); ++i) {
        CSprite* s = Sprite_Data(i);
        ASSERT_NE(s, nullptr);
        for (int32_t f = 0; f < s->m_frameCount; ++f) {
            const TPageEntry* e = s->GetPageEntry(f);
            ASSERT_NE(e, nullptr);
            EXPECT_TRUE(entries.insert(e).second) << "sprite " << i << " shares an entry";
            rects.push_back({e->texturePage, e->sourceX, e->sourceY, e->sourceWidth, e->sourceHeight});
        }
    }
    for (size_t a = 0; a < rects.size(); ++a)
        for (size_t b = a + 1; b < rects.size(); ++b) {
            const Rect &p = rects[a], &q = rects[b];
            const bool overlap = p.page == q.page && p.x < q.x + q.w && q.x < p.x + p.w && p.y < q.y + q.h &&
                                 q.y < p.y + p.h;
            EXPECT_FALSE(overlap) << "frames " << a << " and " << b;
        }
}

// A background (512 or more on a side) has its pages to itself, so that a
// stage puts on the GPU the one it draws and not the other stages' as well;
// one marked shared is on the small sprites' pages instead (the next test).
TEST_F(PackedGame, BackgroundsHaveTexturePagesOfTheirOwn)
{
    std::map<int32_t, std::set<int32_t>> spritesOnPage;
    for (int32_t i = 0; i < Sprite_Count(); ++i) {
        CSprite* s = Sprite_Data(i);
        ASSERT_NE(s, nullptr);
        for (int32_t f = 0; f < s->m_frameCount; ++f) spritesOnPage[s->GetPageEntry(f)->texturePage].insert(i);
    }
    std::set<int32_t> shared;
    for (const SourceSprite& s : s_sources->sprites)
        if (s.sharedPage) shared.insert(s.index);
    int32_t backgrounds = 0;
    for (int32_t i = 0; i < Sprite_Count(); ++i) {
        CSprite* s = Sprite_Data(i);
        if ((s->m_width < 512 && s->m_height < 512) || shared.count(i)) continue;
        ++backgrounds;
        for (int32_t f = 0; f < s->m_frameCount; ++f) {
            const std::set<int32_t>& on = spritesOnPage[s->GetPageEntry(f)->texturePage];
            EXPECT_EQ(on, std::set<int32_t>{i}) << Data_Text("sprite_get_name", i) << " shares its page";
        }
    }
    EXPECT_GE(backgrounds, 10);
    EXPECT_LT(spritesOnPage.size(), size_t(backgrounds) + 4) << "the other sprites share a few pages";
}

// The sprites marked shared (the playfield's frame, drawn between a stage's
// sprites and its text) are on the one page of the font's glyphs and the
// ship, so that a stage frame draws all three without a texture change.
TEST_F(PackedGame, SharedSpritesAreOnThePageOfTheFontAndTheShip)
{
    const int32_t font = Sprite_Data(spr_font)->GetPageEntry(0)->texturePage;
    std::vector<int32_t> onOnePage = {spr_font, spr_player};
    for (const SourceSprite& s : s_sources->sprites)
        if (s.sharedPage) onOnePage.push_back(s.index);
    ASSERT_GT(onOnePage.size(), 2u) << "no sprite is marked shared";
    for (int32_t i : onOnePage) {
        CSprite* s = Sprite_Data(i);
        ASSERT_NE(s, nullptr);
        for (int32_t f = 0; f < s->m_frameCount; ++f)
            EXPECT_EQ(s->GetPageEntry(f)->texturePage, font) << Data_Text("sprite_get_name", i) << " frame " << f;
    }
}

}  // namespace
