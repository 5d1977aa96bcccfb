// The packer program on the game's sources: broken sources refused with the
// file, line and asset named and no data file left behind; the link record's
// rows, order and per-object counts; the same sources packed twice (here and
// by the build) give the same bytes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Pack_Sources.h"
#include "link/Game_Functions.h"
#include "link/Game_Link.h"

namespace {

namespace fs = std::filesystem;

struct PackerRun {
    int exitCode = -1;
    std::string output;
};

PackerRun Packer_Run(const std::string& assets, const std::string& out, const std::string& link = OSTREL_LINK_RECORD)
{
    PackerRun r;
    const std::string command = std::string(OSTREL_PACKER) + " '" + assets + "' '" + link + "' '" + out + "' 2>&1";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) r.output.append(buffer, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::string Packer_ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A copy of assets/ in a temporary folder that the test may break. A plain
// copy keeps every source the checks read but draws each sprite as one flat
// fill and plays each tune as one note: the checks that come after drawing and
// synthesis then run in seconds instead of a whole pack's time.
struct AssetCopy {
    std::string dir;
    explicit AssetCopy(bool plain = false)
    {
        char name[] = "/tmp/ostrel_assets_XXXXXX";
        dir = mkdtemp(name);
        fs::copy(OSTREL_ASSETS, dir + "/assets", fs::copy_options::recursive);
        if (plain) MakePlain();
    }
    ~AssetCopy() { fs::remove_all(dir); }
    std::string Assets() const { return dir + "/assets"; }
    // Replaces the first `from` in the file by `to`; the line `to` ends up on.
    int32_t Replace(const std::string& file, const std::string& from, const std::string& to)
    {
        const std::string path = Assets() + "/" + file;
        std::string text = Packer_ReadFile(path);
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at == std::string::npos) return 0;
        text.replace(at, from.size(), to);
        std::ofstream(path, std::ios::binary) << text;
        return 1 + static_cast<int32_t>(std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(at), '\n'));
    }

private:
    void MakePlain()
    {
        const std::string art = Assets() + "/art";
        for (const fs::directory_entry& e : fs::directory_iterator(art)) fs::remove(e.path());
        std::istringstream sprites(Packer_ReadFile(Assets() + "/sprites/sprites.txt"));
        std::ofstream plainArt(art + "/plain.txt", std::ios::binary);
        for (std::string line, word, index, sprite; std::getline(sprites, line);)
            if (std::istringstream(line) >> word >> index >> sprite && word == "sprite")
                plainArt << "sprite " << sprite << "\ndraw fill color=#808080\n\n";
        const std::string music = Assets() + "/audio/music.txt";
        std::istringstream tunes(Packer_ReadFile(music));
        std::ostringstream plainMusic;
        for (std::string line, word, tune; std::getline(tunes, line);)
            if (std::istringstream(line) >> word >> tune && word == "tune")
                plainMusic << "tune " << tune << "\ntempo 120\nmeter 4\nbars 1\nvoice plain triangle\nnotes A4/1\n\n";
        std::ofstream(music, std::ios::binary) << plainMusic.str();
    }
};

TEST(Packer, BrokenSourcesAreRefusedNamingFileLineAndAsset)
{
    struct Case {
        const char* what;
        const char* file;
        const char* from;
        const char* to;
        const char* asset;  // named in the message, at the line `to` lands on
        const char* says;
        int32_t errors = 1;  // all the packer reports: the plain art and music add none
    };
    const Case cases[] = {
        {"index gap", "sprites/sprites.txt", "sprite 141 spr_frame", "sprite 142 spr_frame", "spr_frame", "index gap"},
        {"duplicate index", "objects/objects.txt", "object 1 obj_pause", "object 0 obj_pause", "obj_pause",
         "duplicate object index", 2},
        {"missing index", "sounds/sounds.txt", "sound 27 snd_shot_2", "sound 29 snd_shot_2", "snd_shot_2", "index gap"},
        {"event without a row", "objects/objects.txt", "  events Create_0 Step_0 Draw_64\n",
         "  events Create_0 Step_0 Draw_64 Alarm_5\n", "obj_pause", "has no link row"},
        {"parent other than 60", "objects/objects.txt", "object 26 obj_bomb_10\n  sprite spr_bomb_10\n  parent obj_enemy_shot_parent",
         "object 26 obj_bomb_10\n  sprite spr_bomb_10\n  parent obj_pause", "obj_bomb_10", "only the enemy-shot parent"},
        {"instance on a missing layer", "rooms/room_title.txt", "instance Instances obj_title_screen",
         "instance Nowhere obj_title_screen", "room_title", "missing instance layer"},
        {"duplicate instance id", "rooms/room_start.txt", "obj_screen_resolution 0 0 id 100002",
         "obj_screen_resolution 0 0 id 100001", "room_start", "duplicate instance id", 2},
        {"last-frame sprite at another speed", "sprites/sprites.txt",
         "spr_enemy_6 size 32x32 frames 8 origin centre speed 15", "spr_enemy_6 size 32x32 frames 8 origin centre speed 12",
         "spr_enemy_6", "60, 30, 15 or 7.5"},
        {"sound too long", "sounds/sounds.txt", "snd_shot kind 101 group 0 gain 0.45 max 0.13",
         "snd_shot kind 101 group 0 gain 0.45 max 0.001", "snd_shot", "too long"},
        {"unknown event", "objects/objects.txt", "  events Create_0 Step_0 Draw_64\n", "  events Create_0 Stop_0 Draw_64\n",
         "obj_pause", "unknown event"},
        {"text outside the font", "game/copyright.txt", "2024 OSTREL DEV", "2024 Ostrel DEV", "copyright",
         "not a glyph"},
        {"credits a line short", "game/credits.txt", "A VERTICAL SHOOTER\n\n", "A VERTICAL SHOOTER\n", "credits",
         "the text must be 51 lines long"},
        {"keep-aspect neither on nor off", "game/options.txt", "keep-aspect on", "keep-aspect yes", "options",
         "cannot read \"keep-aspect\" line"},
        {"window colour out of range", "game/options.txt", "window-colour 0 0 0", "window-colour 0 0 256", "options",
         "cannot read \"window-colour\" line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AssetCopy copy(true);
        const int32_t line = copy.Replace(c.file, c.from, c.to);
        const std::string out = copy.dir + "/data.win";
        std::ofstream(out) << "an older file";
        const PackerRun r = Packer_Run(copy.Assets(), out);
        EXPECT_NE(r.exitCode, 0) << r.output;
        const std::string where = copy.Assets() + "/" + c.file + ":" + std::to_string(line) + ": " + c.asset + ": ";
        EXPECT_NE(r.output.find(where), std::string::npos) << "expected " << where << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("ostrel_packer: " + std::to_string(c.errors) + " error(s)"), std::string::npos)
            << r.output;
        EXPECT_FALSE(fs::exists(out)) << "a data file was left behind";
    }
}

// A link row that nothing claims names the link record's line.
TEST(Packer, UnclaimedLinkRowIsRefused)
{
    AssetCopy copy;
    copy.Replace("objects/objects.txt", "  events Create_0 Step_0 Draw_64\n", "  events Create_0 Step_0\n");
    const PackerRun r = Packer_Run(copy.Assets(), copy.dir + "/data.win");
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.output.find(std::string(OSTREL_LINK_RECORD) + ":"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("txs_Object_obj_pause_Draw_64: no object, script or global script claims this row"),
              std::string::npos)
        << r.output;
    EXPECT_FALSE(fs::exists(copy.dir + "/data.win"));
}

// The build packed the same sources once already, in a process of its own:
// one more pack here must give its bytes.
TEST(Packer, TwoPacksAreByteIdentical)
{
    AssetCopy copy;
    const PackerRun r = Packer_Run(OSTREL_ASSETS, copy.dir + "/data.win");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    // Every row has its function (an event empty by design an empty one), so
    // the packer reports none missing.
    EXPECT_EQ(r.output.find("no function"), std::string::npos) << r.output;
    EXPECT_EQ(r.output.find("runs no row"), std::string::npos) << r.output;
    const std::string packed = Packer_ReadFile(copy.dir + "/data.win");
    EXPECT_GT(packed.size(), 1000u);
    EXPECT_TRUE(packed == Packer_ReadFile(OSTREL_GAME_DATA)) << "the build's data file is not the sources'";
}

// A row the game's code has no function for is named, and counted.
TEST(Packer, RowWithoutFunctionIsNamed)
{
    AssetCopy copy(true);
    copy.Replace("objects/objects.txt", "  events Create_0 Step_0 Draw_64\n",
                 "  events Create_0 Step_0 Draw_64 Alarm_5\n");
    std::string link = Packer_ReadFile(OSTREL_LINK_RECORD);
    const std::string after = "txs_Object_obj_pause_Create_0\n";
    const size_t at = link.find(after);
    ASSERT_NE(at, std::string::npos);
    link.insert(at + after.size(), "txs_Object_obj_pause_Alarm_5\n");
    const std::string linkFile = copy.dir + "/Game_LinkRows.txt";
    std::ofstream(linkFile, std::ios::binary) << link;
    const PackerRun r = Packer_Run(copy.Assets(), copy.dir + "/data.win", linkFile);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("ostrel_packer: row txs_Object_obj_pause_Alarm_5 has no function yet\n"), std::string::npos)
        << r.output;
    EXPECT_NE(r.output.find("ostrel_packer: 1 of 856 rows have no function yet\n"), std::string::npos) << r.output;
}

TEST(LinkRecord, HoldsEveryEventAndScriptOnceInItsOrder)
{
    ASSERT_EQ(Game_LinkRowCount(), 855);
    std::set<std::string> names;
    for (int32_t i = 0; i < Game_LinkRowCount(); ++i) EXPECT_TRUE(names.insert(Game_LinkRowName(i)).second) << i;
    EXPECT_EQ(Game_LinkRowName(855), nullptr);

    // The order rule: the rows are exactly what the sources give, in their order.
    PackSources sources;
    std::vector<std::string> errors;
    ASSERT_TRUE(PackSources_Read(OSTREL_ASSETS, OSTREL_LINK_RECORD, sources, errors)) << errors.front();
    ASSERT_TRUE(PackSources_Check(sources, errors)) << errors.front();
    const std::vector<std::string> expected = PackSources_ExpectedRows(sources);
    ASSERT_EQ(expected.size(), 855u);
    for (int32_t i = 0; i < 855; ++i) EXPECT_EQ(expected[i], Game_LinkRowName(i)) << i;
    // Object events, then 10 scripts, then 8 global scripts.
    EXPECT_STREQ(Game_LinkRowName(0), "txs_Object_obj_enemy_6_Create_0");
    EXPECT_STREQ(Game_LinkRowName(837), "txs_Script_scp_inside_screen");
    EXPECT_STREQ(Game_LinkRowName(847), "txs_GlobalScript_scp_inside_screen");
    EXPECT_STREQ(Game_LinkRowName(854), "txs_GlobalScript_scp_show_wave_bonus_secondary");

    std::map<std::string, int32_t> perObject;
    for (int32_t i = 0; i < 837; ++i) {
        const std::string row = Game_LinkRowName(i);
        ASSERT_EQ(row.rfind("txs_Object_", 0), 0u) << row;
        for (const SourceObject& o : sources.objects)
            if (row.rfind("txs_Object_" + o.name + "_", 0) == 0 &&
                std::find_if(o.events.begin(), o.events.end(), [&](const SourceEvent& e) {
                    return row == "txs_Object_" + o.name + "_" + e.name;
                }) != o.events.end())
                ++perObject[o.name];
    }
    const std::map<std::string, int32_t> counts = {
        {"obj_bullet_1", 54}, {"obj_bullet_2", 53}, {"obj_bullet_4", 53}, {"obj_bullet_6", 64},
        {"obj_bullet_5", 51}, {"obj_bomb_particle", 30}, {"obj_level_1", 7}, {"obj_level_2", 8},
        {"obj_level_3", 9},   {"obj_level_4", 8},       {"obj_level_5", 10}, {"obj_level_6", 9},
        {"obj_level_7", 10},  {"obj_player", 7},        {"obj_boss_4_destroyed", 1}, {"obj_enemy_shot_parent", 0},
    };
    for (const auto& [object, count] : counts) EXPECT_EQ(perObject[object], count) << object;
}

// Every row of the link record has its function, an event that is empty by
// design (obj_enemy_21's Alarm 0) an empty one.
TEST(LinkRecord, EveryRowHasItsFunction)
{
    std::vector<GameFunction> functions;
    Game_CollectFunctions(functions);
    std::set<std::string> named;
    for (const GameFunction& f : functions) named.insert(f.name);
    for (int32_t i = 0; i < Game_LinkRowCount(); ++i)
        EXPECT_TRUE(named.count(Game_LinkRowName(i))) << Game_LinkRowName(i);
}

}  // namespace
