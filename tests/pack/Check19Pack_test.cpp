// The packer on damaged sources and on a disk that fills: values that are no
// number refused naming their file and line, instance ids never doubled, and
// a data file that cannot be written whole leaves nothing half-written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Pack_Game.h"
#include "Pack_GameData.h"
#include "Pack_Sources.h"
#include "PackedGameFile.h"

namespace {

namespace fs = std::filesystem;

std::string Check19Pack_Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A throw-away folder, removed with everything in it.
struct Check19PackFolder {
    std::string dir;
    Check19PackFolder()
    {
        char name[] = "/tmp/ostrel_check19pack_XXXXXX";
        dir = mkdtemp(name);
    }
    ~Check19PackFolder() { fs::remove_all(dir); }
};

// A copy of the game's sources with one text replaced; the line it lands on.
int32_t Check19Pack_Break(const std::string& assets, const std::string& file, const std::string& from,
                          const std::string& to)
{
    const std::string path = assets + "/" + file;
    std::string text = Check19Pack_Read(path);
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at == std::string::npos) return 0;
    text.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
    return 1 + static_cast<int32_t>(std::count(text.begin(), text.begin() + static_cast<ptrdiff_t>(at), '\n'));
}

struct Check19PackRun {
    int exitCode = -1;
    std::string output;
};

Check19PackRun Check19Pack_Shell(const std::string& command)
{
    Check19PackRun r;
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) r.output.append(buffer, n);
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace

// "nan" and "inf" read as floats, so such a value went into the data file as
// given (a particle stream of no number, a layer scrolling at infinity), and a
// window, view or port of no size passed (a room of such a view shows blank):
// each is refused with its file and line.
TEST(Check19PackSources, ValuesOfNoNumberOrNoSizeAreRefusedNamingTheLine)
{
    struct Case {
        const char* what;
        const char* file;
        const char* from;
        const char* to;
        const char* asset;
        const char* says;
    };
    const Case cases[] = {
        {"emitter number nan", "particles/ps_stars.txt", "stream 0.35", "stream nan", "stars_far",
         "cannot read the emitter line"},
        {"emitter life inf", "particles/ps_stars.txt", "life 900 900", "life inf inf", "stars_far", "\"life\""},
        {"emitter alpha -nan", "particles/ps_stars.txt", "alpha 0.8", "alpha -nan", "stars_far", "\"alpha\""},
        {"layer vspeed nan", "rooms/room_title.txt", "sprite spr_bg_title", "sprite spr_bg_title vspeed nan",
         "room_title", "\"vspeed\""},
        {"sprite speed inf", "sprites/sprites.txt", "spr_frame size 640x360 frames 1 origin 0,0 speed 0",
         "spr_frame size 640x360 frames 1 origin 0,0 speed inf", "spr_frame", "\"speed\""},
        {"sound max inf", "sounds/sounds.txt", "gain 0.45 max 0.13", "gain 0.45 max inf", "snd_shot", "\"max\""},
        {"negative window", "game/options.txt", "window 1280 720", "window -5 720", "options",
         "cannot read \"window\" line"},
        {"window of no height", "game/options.txt", "window 1280 720", "window 1280 0", "options",
         "cannot read \"window\" line"},
        {"view of no size", "rooms/room_title.txt", "view 0 0 640 360 port 0 0 640 360",
         "view 0 0 0 360 port 0 0 640 360", "room_title", "cannot read \"view\" line"},
        {"port of negative size", "rooms/room_title.txt", "view 0 0 640 360 port 0 0 640 360",
         "view 0 0 640 360 port 0 0 640 -360", "room_title", "cannot read \"view\" line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Check19PackFolder folder;
        const std::string assets = folder.dir + "/assets";
        fs::copy(std::string(OSTREL_SOURCE_DIR) + "/assets", assets, fs::copy_options::recursive);
        const int32_t line = Check19Pack_Break(assets, c.file, c.from, c.to);
        PackSources sources;
        std::vector<std::string> errors;
        const bool read =
            PackSources_Read(assets, std::string(OSTREL_SOURCE_DIR) + "/game/link/Game_LinkRows.txt", sources, errors);
        EXPECT_FALSE(read && PackSources_Check(sources, errors));
        ASSERT_EQ(errors.size(), 1u) << (errors.empty() ? "" : errors[0]);
        const std::string where = assets + "/" + c.file + ":" + std::to_string(line) + ": " + c.asset + ": ";
        EXPECT_EQ(errors[0].rfind(where, 0), 0u) << errors[0];
        EXPECT_NE(errors[0].find(c.says), std::string::npos) << errors[0];
    }
}

// A negative index passed every check (the index checks skip the records
// whose head was refused), so the asset sorted first and moved every other
// of its table one index on while the rooms and objects still named the old
// ones. Each head with one is refused.
TEST(Check19PackSources, NegativeIndicesAreRefused)
{
    struct Case {
        const char* file;
        const char* from;
        const char* to;
        const char* asset;
        const char* says;
    };
    const Case cases[] = {
        {"objects/objects.txt", "object 1 obj_pause", "object -1 obj_pause", "obj_pause", "expected \"object <index>"},
        {"sprites/sprites.txt", "sprite 141 spr_frame", "sprite -141 spr_frame", "spr_frame",
         "expected \"sprite <index>"},
        {"sounds/sounds.txt", "sound 27 snd_shot_2", "sound -27 snd_shot_2", "snd_shot_2", "expected \"sound <index>"},
        {"rooms/room_title.txt", "room 1 room_title", "room -1 room_title", "room_title", "cannot read \"room\" line"},
        {"particles/ps_stars.txt", "system 0 ps_stars", "system -1 ps_stars", "ps_stars",
         "cannot read the system line"},
        {"shaders/shaders.txt", "shader 0 shd_flash", "shader -1 shd_flash", "shd_flash", "expected \"shader <index>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        Check19PackFolder folder;
        const std::string assets = folder.dir + "/assets";
        fs::copy(std::string(OSTREL_SOURCE_DIR) + "/assets", assets, fs::copy_options::recursive);
        const int32_t line = Check19Pack_Break(assets, c.file, c.from, c.to);
        PackSources sources;
        std::vector<std::string> errors;
        const bool read =
            PackSources_Read(assets, std::string(OSTREL_SOURCE_DIR) + "/game/link/Game_LinkRows.txt", sources, errors);
        EXPECT_FALSE(read);
        const std::string where = assets + "/" + c.file + ":" + std::to_string(line) + ": " + c.asset + ": " + c.says;
        EXPECT_TRUE(
            std::any_of(errors.begin(), errors.end(), [&](const std::string& e) { return e.rfind(where, 0) == 0; }))
            << "expected " << where << "\n"
            << (errors.empty() ? "no error" : errors[0]);
    }
}

// Ids the packer numbered started at 100100 whatever ids the rooms fixed, so
// a fixed id there gave two instances one id (the runner then makes one of
// them twice and the other never). The numbering passes over fixed ids.
TEST(Check19PackRooms, NumberedInstancesPassOverFixedIds)
{
    PackSources s;
    SourceObject o;
    o.index = 0;
    o.name = "obj_a19p";
    s.objects = {o};
    SourceRoom first, second;
    first.index = 0, first.name = "room_a19p_one";
    second.index = 1, second.name = "room_a19p_two";
    SourceLayer layer;
    layer.name = "Instances";
    layer.instances = true;
    first.layers = second.layers = {layer};
    const auto place = [](int32_t fixedId) {
        SourceInstance in;
        in.layer = "Instances";
        in.object = "obj_a19p";
        in.fixedId = fixedId;
        return in;
    };
    first.instances = {place(0), place(100101), place(0)};
    second.instances = {place(0), place(100100), place(0)};
    s.rooms = {first, second};

    PackGame g;
    std::vector<std::string> errors;
    ASSERT_TRUE(PackGameData_Build(s, g, errors)) << (errors.empty() ? "" : errors[0]);
    ASSERT_EQ(g.rooms.size(), 2u);
    std::vector<int32_t> ids;
    std::set<int32_t> distinct;
    for (const std::optional<PackRoom>& r : g.rooms) {
        ASSERT_TRUE(r.has_value());
        for (const PackRoomInstance& in : r->instances) {
            ids.push_back(in.id);
            distinct.insert(in.id);
        }
        // Each layer lists the instances once.
        ASSERT_EQ(r->layers.size(), 1u);
        EXPECT_EQ(r->layers[0].instanceIds.size(), r->instances.size());
    }
    EXPECT_EQ(ids, (std::vector<int32_t>{100102, 100101, 100103, 100104, 100100, 100105}));
    EXPECT_EQ(distinct.size(), ids.size());
    EXPECT_GE(g.header.lastInstanceId, 100105u);
}

// The data file was written and then checked before its last bytes left the
// stream, and a failed write left "<file>.part" behind: on a full disk the
// packer could report success over a cut file, or leave a cut file beside it.
TEST(Check19PackSave, AFileThatCannotBeWrittenWholeLeavesNothingBehind)
{
    Check19PackFolder folder;
    const std::string out = folder.dir + "/data.win";
    std::ofstream(out, std::ios::binary) << "older";
    // In a child process whose files may grow to 512 bytes only: a short
    // file fails as the stream is closed, a long one as it is written.
    for (const size_t size : {size_t{1000}, size_t{256 * 1024}}) {
        SCOPED_TRACE(size);
        const std::vector<uint8_t> bytes(size, 0x5A);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            rlimit limit{512, 512};
            setrlimit(RLIMIT_FSIZE, &limit);
            std::string error;
            const bool saved = Pack_SaveDataFile(out, bytes, &error);
            _exit(saved ? 0 : error.find(out + ".part: cannot be written") == 0 ? 1 : 2);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << "0: reported saved; 2: another reason";
        EXPECT_FALSE(fs::exists(out + ".part"));
        EXPECT_EQ(Check19Pack_Read(out), "older");
    }

    // Where the bytes fit, they replace the file whole.
    const std::vector<uint8_t> bytes(256 * 1024, 0x5A);
    std::string error;
    ASSERT_TRUE(Pack_SaveDataFile(out, bytes, &error)) << error;
    EXPECT_EQ(fs::file_size(out), bytes.size());
    EXPECT_FALSE(fs::exists(out + ".part"));

    // A folder in the way of the file beside it: refused, and the folder kept.
    fs::create_directory(out + ".part");
    EXPECT_FALSE(Pack_SaveDataFile(out, {1, 2, 3}, &error));
    EXPECT_EQ(fs::file_size(out), bytes.size());
    EXPECT_TRUE(fs::is_directory(out + ".part"));
}

// A failed pack removes the older data file so that none stands in for the
// sources; an empty folder named as the data file went with it.
TEST(Check19PackSave, AFailedPackKeepsAFolderNamedAsTheDataFile)
{
    const fs::path packer = fs::path(OSTREL_EXECUTABLE).parent_path().parent_path() / "ostrel_packer";
    if (!fs::exists(packer)) GTEST_SKIP() << "no " << packer;
    Check19PackFolder folder;
    const std::string out = folder.dir + "/data.win", older = folder.dir + "/older.win";
    fs::create_directory(out);
    std::ofstream(older, std::ios::binary) << "older";
    for (const std::string& target : {out, older}) {
        SCOPED_TRACE(target);
        const Check19PackRun r = Check19Pack_Shell("'" + packer.string() + "' '" + folder.dir + "/no_assets' '" +
                                                   folder.dir + "/no_link.txt' '" + target + "'");
        EXPECT_EQ(r.exitCode, 1) << r.output;
        EXPECT_NE(r.output.find("no data file written"), std::string::npos) << r.output;
    }
    EXPECT_TRUE(fs::is_directory(out));
    EXPECT_FALSE(fs::exists(older));
}

namespace {

// A two-room game for the room renderer, and the command that starts the
// renderer on it (the renderer stands beside the runner's folder in the
// build tree; empty when it was not built).
struct Check19PackShotGame {
    Check19PackFolder folder;
    std::string data = folder.dir + "/data.win", png = folder.dir + "/shot.png";
    std::string head;
    // ending: room 1 holds an instance whose Create event ends the game (it
    // runs the title screen's escape key event, which does).
    explicit Check19PackShotGame(bool ending = false)
    {
        const fs::path roomshot = fs::path(OSTREL_EXECUTABLE).parent_path().parent_path() / "ostrel_roomshot";
        if (!fs::exists(roomshot)) return;
        PackGame g;
        g.header.projectName = "RoomShotA19";
        g.header.windowWidth = 64;
        g.header.windowHeight = 48;
        g.header.roomOrder = {0, 1};
        for (const char* name : {"room_a19_zero", "room_a19_one"}) {
            PackRoom room;
            room.name = name;
            room.width = 64;
            room.height = 48;
            g.rooms.push_back(room);
        }
        if (ending) {
            // The runner links code entry i to the game's function of row i:
            // the game's link record whole.
            std::istringstream rows(Check19Pack_Read(std::string(OSTREL_SOURCE_DIR) + "/game/link/Game_LinkRows.txt"));
            int32_t escape = -1;
            for (std::string row; std::getline(rows, row);) {
                if (row.empty() || row[0] == '#') continue;
                if (row == "txs_Object_obj_title_screen_Keyboard_27") escape = static_cast<int32_t>(g.link.size());
                g.link.push_back({row});
            }
            if (escape < 0) return;
            PackObjectType ender;
            ender.name = "obj_a19_ender";
            ender.events = {{0, 0, escape}};
            g.objects = {ender};
            PackRoomInstance in;
            in.objectIndex = 0;
            in.id = 100001;
            g.rooms[1]->instances = {in};
        }
        if (!PackedGame_Write(g, data)) return;
        head = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy '" + roomshot.string() + "' '" + data + "' ";
    }
};

}  // namespace

// The room was read with strtol and cut to 32 bits: an empty name, one past
// the int range or one with a blank before the digits shot some room all the
// same and said so; a frame count that was no number ran none. Each is now
// refused and no picture written.
TEST(Check19PackRoomShot, ARoomOrCountThatIsNoneIsRefused)
{
    Check19PackShotGame game;
    if (game.head.empty()) GTEST_SKIP() << "no room renderer built";
    struct Case {
        const char* room;
        const char* frames;
        int exitCode;
        const char* says;
    };
    const Case cases[] = {
        {"", "", 1, "no room \"\""},
        {"4294967296", "", 1, "no room \"4294967296\""},
        {" 1", "", 1, "no room \" 1\""},
        {"1", "2x", 2, "frames \"2x\" is not a count"},
        {"room_a19_one", "1", 0, "ostrel_roomshot: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("[") + c.room + "] [" + c.frames + "]");
        fs::remove(game.png);
        const Check19PackRun r = Check19Pack_Shell(game.head + "'" + c.room + "' '" + game.png + "'" +
                                                   (*c.frames ? std::string(" ") + c.frames : ""));
        EXPECT_EQ(r.exitCode, c.exitCode) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        EXPECT_EQ(fs::exists(game.png), c.exitCode == 0) << r.output;
    }
}

// A picture that could not be written whole (a full disk) was left cut over
// the old one. The old picture stays, and nothing is left beside it.
TEST(Check19PackRoomShot, APictureThatCannotBeWrittenLeavesTheOldOne)
{
    Check19PackShotGame game;
    if (game.head.empty()) GTEST_SKIP() << "no room renderer built";
    std::ofstream(game.png, std::ios::binary) << "old";
    // No file may grow in the renderer's shell; its output goes through a pipe.
    const Check19PackRun r = Check19Pack_Shell("trap '' XFSZ; ulimit -f 0; " + game.head + "0 '" + game.png + "'");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find(game.png + " cannot be written"), std::string::npos) << r.output;
    EXPECT_EQ(Check19Pack_Read(game.png), "old");
    EXPECT_FALSE(fs::exists(game.png + ".part"));
}

// A game that ended on its way to a room still had its last frame saved
// under that room's name and counted a success, and the rooms after it were
// "shown" by a game no longer running. The renderer stops with the room
// named.
TEST(Check19PackRoomShot, AGameThatEndsBeforeARoomIsShownIsReported)
{
    Check19PackShotGame game(true);
    if (game.head.empty()) GTEST_SKIP() << "no room renderer built";
    const std::string shots = game.folder.dir + "/shots";
    fs::create_directory(shots);
    const Check19PackRun r = Check19Pack_Shell(game.head + "all '" + shots + "'");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_NE(r.output.find("the game ended before room room_a19_one was shown"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(shots + "/room_a19_zero.png")) << r.output;
    EXPECT_FALSE(fs::exists(shots + "/room_a19_one.png")) << r.output;
}
