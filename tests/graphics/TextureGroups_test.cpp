// Texture groups from a writer-built "TGIN" chunk with pages in the data file
// and in files beside it: the group built-ins, the load manager's status
// cycle on the job workers, unloading, missing page files with the fallback
// sprite, names that would leave the game's folder, and image requests.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "DrawReport.h"
#include "Pack_Game.h"
#include "TestValues.h"
#include "TextureGroupGame.h"
#include "core/Array.h"
#include "core/Conversions.h"
#include "core/TextureDebug.h"
#include "data/Code_Chunks.h"
#include "library/DsMap.h"
#include "platform/JobManager.h"
#include "platform/LoadSave.h"
#include "render/Graphics_Texture.h"
#include "render/Graphics_TextureDecode.h"
#include "render/Graphics_TextureTable.h"
#include "render/Render_State.h"
#include "render/Texture_GroupStatus.h"
#include "render/Texture_Groups.h"
#include "render/Texture_LoadManager.h"
#include "rooms/Background.h"
#include "runner/Run_CommandLine.h"
#include "runner/Run_DataFile.h"
#include "sprites/Sprite_Class.h"
#include "sprites/Sprite_Main.h"

namespace {

using testval::Num;
using testval::Str;

constexpr uint32_t kTGRed = 0xFF0000FFu, kTGYellow = 0xFF00FFFFu;

// Pages: 0 in the file (group "default"), 1 and 2 beside it (group "ext" in
// "pages/"), 3 beside it but never written (group "missing"), 4 in the file
// (no group; the fallback sprite's page), 5 beside it without a group, 6 in a
// group whose folder climbs out of the game's folder.
PackGame TGGame()
{
    PackGame g;
    g.texturePages = {TextureGroupGame_Page(false, 0, kTGRed),     TextureGroupGame_Page(true, 0, 0xFF00FF00u),
                      TextureGroupGame_Page(true, 1, 0xFFFF0000u), TextureGroupGame_Page(true, 0, 0xFFFFFFFFu),
                      TextureGroupGame_Page(false, 0, kTGYellow),  TextureGroupGame_Page(true, 0, 0xFF808080u),
                      TextureGroupGame_Page(true, 0, 0xFF404040u)};
    // A 4 x 4 crop at (4, 0) of page 4, placed at (2, 2) in an 8 x 8 frame.
    PackTPageEntry e;
    e.sourceX = 4;
    e.sourceWidth = e.sourceHeight = e.targetWidth = e.targetHeight = 4;
    e.targetX = e.targetY = 2;
    e.boundingWidth = e.boundingHeight = 8;
    e.page = 4;
    g.texturePageEntries = {e};
    PackSprite s;
    s.name = "spr_fallback";
    s.width = s.height = 8;
    s.frames = {0u};
    g.sprites = {s};
    PackTextureGroup def{"default", {}, {}, 0, {0}, {0}, {}, {}};
    PackTextureGroup ext{"ext", std::string("pages"), std::string(".png"), 2, {1, 2}, {}, {3}, {}};
    PackTextureGroup missing{"missing", {}, std::string(".png"), 2, {3}, {}, {}, {}};
    PackTextureGroup empty{"empty", {}, {}, 2, {}, {}, {}, {}};
    PackTextureGroup escape{"escape", std::string("../up"), std::string(".png"), 2, {6}, {}, {}, {}};
    g.textureGroups = {def, ext, missing, empty, escape};
    return g;
}

class TextureGroupsTest : public TextureGroupGameTest {
protected:
    void SetUp() override
    {
        TextureGroupGameTest::SetUp();
        LoadGroupGame(TGGame(), 4, true, [](const std::string& bundle) {
            unlink((bundle + "/missing_0.png").c_str());
            const std::vector<uint8_t> page5 = TextureGroupGame_PNG(0xFF808080u);
            FILE* f = fopen((bundle + "/texture_5.zbtex").c_str(), "wb");
            ASSERT_NE(f, nullptr);
            fwrite(page5.data(), 1, page5.size(), f);
            fclose(f);
        });
        ASSERT_EQ(g_Render.textures.groups.size(), 5u);
    }

    int32_t Group(const char* name)
    {
        int32_t index = -1;
        TextureGroup_FindByName(name, &index);
        return index;
    }

    static std::vector<double> NumbersOf(const RValue* v)
    {
        std::vector<double> out;
        RefArray* a = KindOf(v) == VALUE_ARRAY ? v->pRefArray : nullptr;
        for (int32_t i = 0; a && i < a->length; ++i) out.push_back(a->items[i].val);
        return out;
    }
    static std::vector<double> Numbers(RValue v)
    {
        std::vector<double> out = NumbersOf(&v);
        RValue_Release(&v);
        return out;
    }

};

// What a group lists, and a page of no group loading from texture_<page>.zbtex.
TEST_F(TextureGroupsTest, GroupListsAndThePageFileOfAPageWithoutGroup)
{
    EXPECT_EQ(Numbers(CallBuiltin("texturegroup_get_textures", {Str("ext")})),
              (std::vector<double>{double(PageId(1)), double(PageId(2))}));
    EXPECT_EQ(Numbers(CallBuiltin("texturegroup_get_sprites", {Str("default")})), std::vector<double>{0});
    EXPECT_EQ(Numbers(CallBuiltin("texturegroup_get_fonts", {Str("ext")})), std::vector<double>{3});
    RValue none = CallBuiltin("texturegroup_get_sprites", {Str("nope")});
    EXPECT_EQ(KindOf(&none), uint32_t(VALUE_ARRAY));
    EXPECT_TRUE(Numbers(none).empty());
    EXPECT_EQ(g_Render.textures.table[PageId(1)]->group, Group("ext"));
    EXPECT_EQ(Status("default"), 2);

    char name[260];
    ASSERT_TRUE(TextureGroup_PageFileName(PageId(5), name, sizeof name));
    EXPECT_STREQ(name, "texture_5.zbtex");
    ASSERT_TRUE(TextureGroup_PageFileName(PageId(2), name, sizeof name));
    EXPECT_STREQ(name, "pages/ext_1.png");
    EXPECT_TRUE(GR_Texture_EnsureLoaded(PageId(5), false, true, true, true)) << capture.error.m_text;
    EXPECT_NE(capture.release.m_text.find("Loaded texture - texture_5.zbtex"), std::string::npos);
    EXPECT_EQ(g_Render.textures.table[PageId(5)]->width, 8);
}

// Loading on the workers: 1 while loading, 2 once loaded, 3 once fetched, and a
// fetched group stays 3 while another request for it is queued.
TEST_F(TextureGroupsTest, StatusCycleOfAGroupLoadedOnTheWorkers)
{
    EXPECT_EQ(Status("ext"), 0);
    EXPECT_EQ(CallBuiltin("texturegroup_load", {Str("ext"), Num(0)}).val, 0);
    EXPECT_EQ(Status("ext"), 1);
    ASSERT_TRUE(Pump([&] { return Status("ext") == 2; })) << capture.error.m_text;
    EXPECT_EQ(CallBuiltin("texture_is_ready", {Str("ext")}).val, 0);

    EXPECT_EQ(CallBuiltin("texturegroup_load", {Str("ext")}).val, 0);
    ASSERT_GE(g_TextureLoadManager.FindGroupRequest(Group("ext"), 1), 0);
    EXPECT_EQ(CallBuiltin("texture_prefetch", {Str("ext")}).val, -1);
    EXPECT_EQ(Status("ext"), 3);
    EXPECT_GE(g_TextureLoadManager.FindGroupRequest(Group("ext"), 0), 0);
    ASSERT_TRUE(Pump([&] { return g_TextureLoadManager.FindGroupRequest(Group("ext"), 0) < 0; }));
    EXPECT_EQ(Status("ext"), 3);
    EXPECT_EQ(CallBuiltin("texture_is_ready", {Str("ext")}).val, 1);
    // Already fetched: nothing starts.
    EXPECT_EQ(CallBuiltin("texturegroup_load", {Str("ext")}).val, -1);

    // texture_flush of a group frees exactly that group's GPU copies.
    EXPECT_EQ(CallBuiltin("texture_prefetch", {Num(PageId(0))}).val, -1);
    EXPECT_EQ(CallBuiltin("texture_is_ready", {Num(PageId(0))}).val, 1);
    EXPECT_EQ(CallBuiltin("texture_flush", {Str("ext")}).val, -1);
    EXPECT_EQ(CallBuiltin("texture_is_ready", {Str("ext")}).val, 0);
    EXPECT_EQ(CallBuiltin("texture_is_ready", {Num(PageId(1))}).val, 0);
    EXPECT_EQ(CallBuiltin("texture_is_ready", {Num(PageId(0))}).val, 1);
    EXPECT_EQ(CallBuiltin("texture_is_ready", {Str("nope")}).val, 0);
    EXPECT_NE(capture.error.m_text.find("texture_is_ready(): Texture group nope not found"), std::string::npos);
}

TEST_F(TextureGroupsTest, UnloadingRefusesGroupsInTheDataFileAndFreesOthers)
{
    EXPECT_EQ(CallBuiltin("texturegroup_unload", {Str("default")}).val, -1);
    EXPECT_NE(capture.error.m_text.find(
                  "TextureLoadManager::UnloadGroup(): Texture group default is in WAD and can't be unloaded"),
              std::string::npos);
    g_TextureLoadManager.m_asynchronous = false;
    EXPECT_EQ(CallBuiltin("texturegroup_load", {Str("ext")}).val, 0);
    EXPECT_EQ(Status("ext"), 3);
    EXPECT_EQ(CallBuiltin("texturegroup_unload", {Str("ext")}).val, 0);
    EXPECT_EQ(Status("ext"), 0);
    EXPECT_EQ(g_Render.textures.table[PageId(1)]->texture, nullptr);
    EXPECT_TRUE(g_Render.textures.table[PageId(1)]->inUse);
}

// A page file that is not there fails its page and the group; drawing it
// borrows the fallback sprite's page meanwhile.
TEST_F(TextureGroupsTest, MissingPageFileFailsAndDrawsTheFallbackSprite)
{
    CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(0)});
    EXPECT_EQ(g_TextureLoadManager.m_fallbackSprite, 0);
    EXPECT_EQ(CallBuiltin("texturegroup_load", {Str("missing")}).val, 0);
    ASSERT_TRUE(Pump([&] { return g_TextureLoadManager.FindGroupRequest(Group("missing"), 0) < 0; }));
    EXPECT_NE(g_Render.textures.table[PageId(3)]->loadFailed, 0);
    EXPECT_TRUE(g_Render.textures.groups[size_t(Group("missing"))].loadError);
    EXPECT_EQ(Status("missing"), 0);
    CTexture* t = GR_Texture_Get(PageId(3));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->borrowed);
    EXPECT_EQ(t->texture, g_Render.textures.table[PageId(4)]->texture);

    CallBuiltin("texturegroup_set_mode", {Num(0), Num(0), Num(42)});
    EXPECT_NE(capture.error.m_text.find("texturegroup_mode: Specified sprite 42 does not exist, switching back to default"),
              std::string::npos);
    EXPECT_EQ(g_TextureLoadManager.m_fallbackSprite, -1);
}

TEST_F(TextureGroupsTest, EmptyGroupIsFetchedAndEscapingFolderIsRefused)
{
    TextureGroup_UpdateStatus(Group("empty"));
    EXPECT_EQ(Status("empty"), 3);
    char name[260];
    EXPECT_FALSE(TextureGroup_PageFileName(PageId(6), name, sizeof name));
    g_TextureLoadManager.m_asynchronous = false;
    EXPECT_EQ(CallBuiltin("texturegroup_load", {Str("escape")}).val, -1);
    EXPECT_NE(g_Render.textures.table[PageId(6)]->loadFailed, 0);
    EXPECT_NE(capture.error.m_text.find("page files must stay inside the game's folder"), std::string::npos);
}

// sprite_prefetch makes the frame's page resident and its group reports
// fetched at once.
TEST_F(TextureGroupsTest, SpritePrefetchUpdatesTheGroupStatus)
{
    const int32_t sprite = Sprite_Find("spr_fallback");
    ASSERT_GE(sprite, 0);
    TPageEntry* entry = Sprite_Data(sprite)->GetTPE(0).entry;
    ASSERT_NE(entry, nullptr);
    const int16_t page = entry->texturePage;
    entry->texturePage = int16_t(PageId(0));  // the frame now lies on the "default" group's page
    TextureGroup_UpdateStatus(Group("default"));
    ASSERT_EQ(Status("default"), 2);
    EXPECT_EQ(CallBuiltin("sprite_prefetch", {Num(sprite)}).val, 0);
    EXPECT_EQ(Status("default"), 3);
    entry->texturePage = page;
}

// A page's GPU copy coming and going: the texture_debug_messages lines (a
// page of no group only from level 2 on, nothing at level 0) and the group's
// fetched state, refreshed without anyone asking.
TEST_F(TextureGroupsTest, GPUCopyPrintsItsDebugLineAndRefreshesTheGroup)
{
    GRTexture* page0 = GR_Texture_Get(PageId(0))->texture;  // group "default"
    GRTexture* page4 = GR_Texture_Get(PageId(4))->texture;  // no group
    ASSERT_NE(page0, nullptr);
    ASSERT_NE(page4, nullptr);
    const std::string id0 = std::to_string(PageId(0)), id4 = std::to_string(PageId(4));
    const struct {
        int32_t level;
        bool groupLines, noGroupLines;
    } levels[] = {{0, false, false}, {1, true, false}, {2, true, true}};
    for (const auto& c : levels) {
        g_TextureDebugLevel = c.level;
        capture.release.m_text.clear();
        ASSERT_EQ(Status("default"), 2) << c.level;
        ASSERT_TRUE(GR_Texture_EnsureGPU(page0, false, 0));
        EXPECT_EQ(Status("default"), 3) << c.level;
        GR_Texture_Flush(page0);
        EXPECT_EQ(Status("default"), 2) << c.level;
        ASSERT_TRUE(GR_Texture_EnsureGPU(page4, false, 0));
        GR_Texture_Flush(page4);
        const std::string& out = capture.release.m_text;
        const auto has = [&](const std::string& line) { return out.find(line) != std::string::npos; };
        EXPECT_EQ(has("Texture unpacked - Group: \"default\", Texture ID: " + id0 + ", Width: 8, Height 8\n"),
                  c.groupLines) << out;
        EXPECT_EQ(has("Texture flushed - Group: \"default\", Texture ID: " + id0 + ", Width: 8, Height 8\n"),
                  c.groupLines) << out;
        EXPECT_EQ(has("Texture unpacked - Group: None, Texture ID: " + id4 + ", Width: 8, Height 8\n"),
                  c.noGroupLines) << out;
        EXPECT_EQ(has("Texture flushed - Group: None, Texture ID: " + id4 + ", Width: 8, Height 8\n"),
                  c.noGroupLines) << out;
    }
    // A texture without a GPU copy prints nothing when flushed again.
    capture.release.m_text.clear();
    GR_Texture_Flush(page0);
    EXPECT_EQ(capture.release.m_text, "");
    g_TextureDebugLevel = 0;
    // Freeing the page's texture leaves its group unloaded.
    GR_Texture_Free(PageId(0));
    EXPECT_EQ(Status("default"), 0);
}

// An image request cancelled before its files are read posts "status" -2.
TEST_F(TextureGroupsTest, CancelledImageRequestPostsStatusMinusTwo)
{
    auto* r = TextureLoadRequest_Init(new ImageLoadRequest(), "pic.png", 0, 1, 0, 0, 1);
    r->files.push_back(ImageLoadRequest::File{});
    g_TextureLoadManager.AddImageRequest(r);
    const int32_t id = r->id;
    r->state = 2;
    g_TextureLoadManager.FindRequestForSprite(0);
    ASSERT_TRUE(Pump([&] { return g_TextureLoadManager.FindRequest(id) == nullptr; }));
    // The event's map: the newest one holding "status".
    int32_t last = -1, used = 0;
    DsMap_CountInUse(&last, &used);
    RValue key = Str("status");
    const DsMapEntry* status = nullptr;
    for (int32_t i = last + 8; i >= 0 && !status; --i)
        if (CDS_Map* map = DsMap_Get(i)) status = map->Find(&key);
    RValue_Release(&key);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->value.val, -2);
}

// The debug list: title, heads and one line per group that is not the
// engine's own, the status column past the widest name.
TEST_F(TextureGroupsTest, DebugListShowsEveryGroupsStatus)
{
    struct Line {
        float x, y;
        std::string text;
    };
    std::vector<Line> lines;
    TextureGroupDebugText out;
    out.user = &lines;
    out.lineHeight = 12;
    out.draw = [](float x, float y, const char* text, uint32_t outline, uint32_t fill, void* user) {
        EXPECT_EQ(outline, 0xFF000000u);
        EXPECT_EQ(fill, 0xFFFFFFFFu);
        static_cast<std::vector<Line>*>(user)->push_back({x, y, text});
    };
    // 10 pixels a character: the engine's own group is not listed, but its
    // name (37 characters) is the widest and places the status column.
    out.width = [](const char* text, void*) { return 10.0f * float(strlen(text)); };
    g_Render.textures.groups.push_back(TextureGroup{});
    g_Render.textures.groups.back().name = "__ZB__internal_group_with_a_long_name";
    g_Render.textures.groups[size_t(Group("default"))].fetched = true;
    ASSERT_EQ(CallBuiltin("texturegroup_load", {Str("ext")}).val, 0);

    TextureGroup_DrawDebugInfo(out);
    const std::vector<std::string> expected = {"Texture Group Info", "Name:", "Status:", "default", "Fetched", "ext",
                                               "Loading", "missing", "Unloaded", "empty", "Unloaded", "escape",
                                               "Unloaded"};
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].text, expected[i]) << i;
    EXPECT_EQ(lines[0].x, 10);
    EXPECT_EQ(lines[0].y, 100);
    EXPECT_EQ(lines[1].y, 124);
    EXPECT_EQ(lines[2].x, 400);  // 10 + max(200, 370 + 20)
    EXPECT_EQ(lines[11].x, 10);
    EXPECT_EQ(lines[11].y, 136 + 4 * 12);
    EXPECT_EQ(lines[12].x, 400);
    EXPECT_STREQ(TextureGroup_DebugStatus(99), "Unknown");
    ASSERT_TRUE(Pump([&] { return Status("ext") == 3; }));
    EXPECT_STREQ(TextureGroup_DebugStatus(Group("ext")), "Fetched");
    // Short names only ("missing", 70): the column stays at 10 + 200.
    g_Render.textures.groups.pop_back();
    lines.clear();
    TextureGroup_DrawDebugInfo(out);
    ASSERT_EQ(lines.size(), expected.size());
    EXPECT_EQ(lines[2].x, 210);
}

TEST_F(TextureGroupsTest, SpriteTextureAndTileSetInformation)
{
    const std::vector<double> frame0 = {0.5, 0, 1, 0.5, 2, 2, 0.5, 0.5};
    const std::vector<double> whole = {0, 0, 1, 1, 0, 0, 1, 1};
    // One frame: subimage 1 wraps to frame 0; -1 without an instance is frame 0.
    EXPECT_EQ(Numbers(CallBuiltin("sprite_get_uvs", {Num(0), Num(1)})), frame0);
    EXPECT_EQ(Numbers(CallBuiltin("sprite_get_uvs", {Num(0), Num(-1)})), frame0);
    EXPECT_EQ(Numbers(CallBuiltin("texture_get_uvs", {Num(-1)})), whole);
    RValue handle = CallBuiltin("sprite_get_texture", {Num(0), Num(0)});
    EXPECT_EQ(KindOf(&handle), uint32_t(VALUE_PTR));
    EXPECT_EQ(Numbers(CallBuiltin("texture_get_uvs", {handle})), frame0);
    EXPECT_EQ(CallBuiltin("texture_get_width", {Num(-1)}).val, 1);
    EXPECT_TRUE(DrawReported([&] { CallBuiltin("sprite_get_uvs", {Num(7), Num(0)}); }, "sprite"));

    // The global scale takes positive powers of two only.
    const int32_t scale = g_Render.textures.globalScale;
    CallBuiltin("texture_global_scale", {Num(4)});
    EXPECT_EQ(g_Render.textures.globalScale, 4);
    for (double bad : {3.0, 0.0, -2.0})
        EXPECT_TRUE(DrawReported([&] { CallBuiltin("texture_global_scale", {Num(bad)}); },
                                 "texture global scale needs to be a positive power of 2 integer"))
            << bad;
    EXPECT_EQ(g_Render.textures.globalScale, 4);
    g_Render.textures.globalScale = scale;

    RValue info = CallBuiltin("sprite_get_info", {Num(0)});
    ASSERT_EQ(KindOf(&info), uint32_t(VALUE_STRUCT));
    EXPECT_EQ(info.pObj->FindValue("frame_speed")->val, 1);
    EXPECT_EQ(RValue_ToInt32(info.pObj->FindValue("frame_type")), -1);
    EXPECT_EQ(KindOf(info.pObj->FindValue("nineslice")), uint32_t(VALUE_UNDEFINED));
    RValue* frames = info.pObj->FindValue("frames");
    ASSERT_EQ(KindOf(frames), uint32_t(VALUE_ARRAY));
    EXPECT_EQ(frames->pRefArray->length, 1);
    EXPECT_EQ(RValue_ToInt32(frames->pRefArray->items[0].pObj->FindValue("x_offset")), 2);
    RValue_Release(&info);

    // A tile set of 4 tiles of 2 frames in which only tile 2 animates (2, 3).
    static const uint32_t table[8] = {0, 0, 1, 1, 2, 3, 3, 0};
    auto* b = new CBackground();
    b->m_width = b->m_height = 16;
    b->m_tileWidth = b->m_tileHeight = 8;
    b->m_columns = 2;
    b->m_tileCount = 4;
    b->m_framesPerTile = 2;
    b->m_frameLength = 250000;
    b->m_frameTable = reinterpret_cast<const uint8_t*>(table);
    const int32_t tileset = Background_Add(b, "ts_test");
    RValue name = CallBuiltin("tileset_get_name", {Num(tileset)});
    EXPECT_STREQ(RValue_GetText(&name), "ts_test");
    RValue_Release(&name);
    RValue ts = CallBuiltin("tileset_get_info", {Num(tileset)});
    ASSERT_EQ(KindOf(&ts), uint32_t(VALUE_STRUCT));
    EXPECT_EQ(ts.pObj->FindValue("frame_length_ms")->val, 250);
    EXPECT_EQ(ts.pObj->FindValue("tile_count")->val, 4);
    ZBObjectBase* animated = ts.pObj->FindValue("frames")->pObj;
    EXPECT_EQ(animated->FindValue("1"), nullptr);
    EXPECT_EQ(animated->FindValue("3"), nullptr);
    RValue* two = animated->FindValue("2");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(NumbersOf(two), (std::vector<double>{2, 3}));
    RValue_Release(&ts);
}

}  // namespace
