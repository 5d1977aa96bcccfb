// The game's data file packed from assets/ as the build packs it, read by the
// runner's chunk readers: every asset is found by its name at its index and of
// its kind, the rooms run in the order of the room plan, and the names the
// game's code builds find what it expects. Sources in which two kinds of
// asset share a name are refused.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Builtins.h"
#include "LoaderFixture.h"
#include "Pack_Game.h"
#include "Pack_GameData.h"
#include "Pack_Sources.h"
#include "audio/Audio_Group.h"
#include "audio/Audio_Sound.h"
#include "core/Assets.h"
#include "core/RValue.h"
#include "core/Script.h"
#include "objects/Object_Class.h"
#include "objects/Object_Lists.h"
#include "objects/Room.h"
#include "particles/Function_Particle.h"
#include "runner/Run_Modules.h"
#include "runner/Run_RoomTable.h"

namespace Ck37Data {

const std::string kAssets = std::string(OSTREL_SOURCE_DIR) + "/assets";
const std::string kLink = std::string(OSTREL_SOURCE_DIR) + "/game/link/Game_LinkRows.txt";

// The sources read and checked as the packer reads them; false with the
// packer's messages.
bool Ck37Data_ReadSources(PackSources& sources, std::vector<std::string>& messages)
{
    return PackSources_Read(kAssets, kLink, sources, messages) && PackSources_Check(sources, messages);
}

RValue Ck37Data_Text(const std::string& text)
{
    RValue v;
    RValue_InitString(&v, text.c_str());
    return v;
}

RValue Ck37Data_Number(double n)
{
    RValue v;
    RValue_InitUndefined(&v);
    RValue_SetReal(&v, n);
    return v;
}

double Ck37Data_IndexOf(const std::string& name) { return CallBuiltinResult("asset_get_index", {Ck37Data_Text(name)}); }
double Ck37Data_KindOf(const std::string& name) { return CallBuiltinResult("asset_get_type", {Ck37Data_Text(name)}); }

std::string Ck37Data_RoomName(double index)
{
    RValue r = CallBuiltin("room_get_name", {Ck37Data_Number(index)});
    std::string name = (r.kind & KIND_MASK) == VALUE_STRING ? RValue_GetText(&r) : "";
    RValue_Release(&r);
    return name;
}

// The packed game loaded; what the load made is freed as shut-down frees it.
struct Ck37DataGame : LoaderFixture {
    PackSources sources;
    std::vector<uint8_t> file;  // the loaded tables point into it

    void SetUp() override
    {
        LoaderFixture::SetUp();
        std::vector<std::string> messages;
        ASSERT_TRUE(Ck37Data_ReadSources(sources, messages)) << messages.front();
        PackGame game;
        ASSERT_TRUE(PackGameData_Build(sources, game, messages)) << messages.front();
        std::string error;
        ASSERT_TRUE(Pack_WriteDataFile(game, file, &error)) << error;
        Run_RegisterChunkReaders();
        ASSERT_TRUE(LoadPasses(file)) << errors.Text();
    }
    void TearDown() override
    {
        Audio_FreeGroups();
        Audio_FreeSounds();
        Particle_FreeAll();
        Object_FreeEventLists();
        Object_FreeTable();
        Script_Free();
        LoaderFixture::TearDown();
    }

    bool RoomHolds(int32_t room, const std::string& object) const
    {
        const double index = Ck37Data_IndexOf(object);
        const CRoom* r = Room_Get(room);
        return r != nullptr && std::any_of(r->m_definition.begin(), r->m_definition.end(),
                                           [&](const RoomInstanceDef& d) { return d.objectIndex == index; });
    }
};

TEST_F(Ck37DataGame, EveryAssetIsFoundByItsNameAtItsIndexAndOfItsKind)
{
    EXPECT_STREQ(errors.Text(), "");
    struct Named {
        std::string name;
        int32_t index, kind;
    };
    std::vector<Named> all;
    for (const SourceObject& o : sources.objects) all.push_back({o.name, o.index, ASSET_OBJECT});
    for (const SourceSprite& s : sources.sprites) all.push_back({s.name, s.index, ASSET_SPRITE});
    for (const SourceSound& s : sources.sounds) all.push_back({s.name, s.index, ASSET_SOUND});
    for (const SourceRoom& r : sources.rooms) all.push_back({r.name, r.index, ASSET_ROOM});
    for (const SourceShader& s : sources.shaders) all.push_back({s.name, s.index, ASSET_SHADER});
    for (const SourceParticleSystem& p : sources.particleSystems)
        all.push_back({p.name, p.index, ASSET_PARTICLE_SYSTEM});
    for (const SourceScript& s : sources.scripts) all.push_back({s.name, 100000 + s.slot, ASSET_SCRIPT});
    EXPECT_EQ(all.size(), 117u + 142u + 28u + 11u + 1u + 1u + 10u);
    for (const Named& a : all) {
        EXPECT_EQ(Ck37Data_IndexOf(a.name), a.index) << a.name;
        EXPECT_EQ(Ck37Data_KindOf(a.name), a.kind) << a.name;
    }
}

// The room plan: the start room first, then the title, the stage intro and
// the credits at the indices the code names, the stage rooms found by the
// names the stage intro builds; the rooms run in index order.
TEST_F(Ck37DataGame, TheRoomsFollowTheRoomPlan)
{
    const struct {
        int32_t room;
        const char* holds;
    } plan[] = {{0, "obj_intro"}, {1, "obj_title_screen"}, {3, "obj_initialize"}, {10, "obj_credits"}};
    for (const auto& p : plan) EXPECT_TRUE(RoomHolds(p.room, p.holds)) << p.room << " " << p.holds;
    for (int level = 1; level <= 7; ++level) {
        const std::string room = "room_level_" + std::to_string(level);
        EXPECT_EQ(Ck37Data_KindOf(room), ASSET_ROOM) << room;
        EXPECT_TRUE(RoomHolds(static_cast<int32_t>(Ck37Data_IndexOf(room)), "obj_level_" + std::to_string(level)))
            << room;
        const std::string music = "snd_music_level_" + std::to_string(level);
        EXPECT_EQ(Ck37Data_KindOf(music), ASSET_SOUND) << music;
    }
    // After stage 7 the fader stores this lookup's -1 as the song.
    EXPECT_EQ(Ck37Data_IndexOf("snd_music_level_8"), -1);
    EXPECT_EQ(Ck37Data_IndexOf("room_level_8"), -1);
    for (int kind = 1; kind <= 25; ++kind)
        EXPECT_EQ(Ck37Data_KindOf("obj_enemy_" + std::to_string(kind)), ASSET_OBJECT) << kind;

    ASSERT_EQ(Room_Count(), 11);
    for (int32_t r = 0; r < 11; ++r) {
        EXPECT_EQ(Ck37Data_RoomName(r), sources.rooms[static_cast<size_t>(r)].name);
        EXPECT_EQ(CallBuiltinResult("room_next", {Ck37Data_Number(r)}), r < 10 ? r + 1 : -1) << r;
        EXPECT_EQ(CallBuiltinResult("room_previous", {Ck37Data_Number(r)}), r > 0 ? r - 1 : -1) << r;
    }
}

// The runner finds an asset by its name alone, asking the kinds in its own
// order, so a name two kinds shared found the first kind's asset for both:
// a sound named "room_level_1" packed, and the stage intro's lookup of the
// first stage then went to the sound's index. Such a name is refused at its
// second record, naming the first.
TEST(Ck37DataSources, ANameTwoKindsShareIsRefusedNamingBothPlaces)
{
    PackSources read;
    std::vector<std::string> messages;
    ASSERT_TRUE(PackSources_Read(kAssets, kLink, read, messages)) << messages.front();
    const auto place = [](const SourcePlace& at) { return at.file + ":" + std::to_string(at.line); };
    struct Case {
        const char* name;
        // Renames one record; gives the record refused and the one it clashes with.
        std::pair<SourcePlace, SourcePlace> (*rename)(PackSources&, const char*);
    };
    const Case cases[] = {
        {"room_level_1",
         [](PackSources& s, const char* name) {
             SourceSound& so = s.sounds[21];
             so.name = name;
             const SourceRoom& r =
                 *std::find_if(s.rooms.begin(), s.rooms.end(), [&](const SourceRoom& x) { return x.name == name; });
             return std::pair{r.at, so.at};
         }},
        {"obj_fader",
         [](PackSources& s, const char* name) {
             SourceSprite& sp = s.sprites[39];
             sp.name = name;
             return std::pair{sp.at, s.objects[99].at};
         }},
        {"shd_flash",
         [](PackSources& s, const char* name) {
             s.particleSystems[0].name = name;
             return std::pair{s.particleSystems[0].at, s.shaders[0].at};
         }},
        {"scp_ease",
         [](PackSources& s, const char* name) {
             SourceRoom& r = *std::find_if(s.rooms.begin(), s.rooms.end(),
                                           [](const SourceRoom& x) { return x.name == "room_credits"; });
             r.name = name;
             const SourceScript& sc = *std::find_if(s.scripts.begin(), s.scripts.end(),
                                                    [&](const SourceScript& x) { return x.name == name; });
             return std::pair{sc.at, r.at};
         }},
    };
    // The tables in index order, as the check leaves them.
    ASSERT_TRUE(PackSources_Check(read, messages)) << messages.front();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PackSources s = read;
        const auto [refused, first] = c.rename(s, c.name);
        std::vector<std::string> found;
        EXPECT_FALSE(PackSources_Check(s, found));
        ASSERT_EQ(found.size(), 1u) << (found.empty() ? "" : found[0]);
        EXPECT_EQ(found[0].rfind(place(refused) + ": " + c.name + ": ", 0), 0u) << found[0];
        EXPECT_NE(found[0].find("is also that of the "), std::string::npos) << found[0];
        EXPECT_NE(found[0].find(" at " + place(first) + ":"), std::string::npos) << found[0];
    }
}

}  // namespace Ck37Data
