// The game game_change starts reads the save files of the game that started
// it as that game left them: the high-score table and the ini file it still
// held open are written back by its ending (after its Game End events), and
// the started game reads them only then. Both games are run by the runner
// executable. A launch that cannot start keeps nothing of the wait open.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "CompiledRowsProbe.h"
#include "Pack_Game.h"
#include "PackedGameFile.h"
#include "SmallGames.h"
#include "VMAsm.h"
#include "objects/Event_Kinds.h"
#include "runner/Run_GameChange.h"

namespace Ck48GameChange {

using VMAsmTypes::D;
using VMAsmTypes::S;
using VMAsmTypes::V;

// One bytecode entry that calls built-ins by name; the uses of each name are
// chained as the loader walks them (each use's word holds the distance to
// the next).
struct Ck48GameChangeCode {
    VMAsm a;
    std::map<std::string, std::vector<uint32_t>> uses;

    Ck48GameChangeCode& Text(int32_t constant)
    {
        a.Op(0xC0, S).Raw(static_cast<uint32_t>(constant)).Conv(S, V);
        return *this;
    }
    Ck48GameChangeCode& Number(double value)
    {
        a.PushD(value).Conv(D, V);
        return *this;
    }
    // The arguments are pushed before, the last one first.
    Ck48GameChangeCode& Call(const std::string& name, uint16_t argc)
    {
        uses[name].push_back(static_cast<uint32_t>(a.Here()) + 4);
        a.Call(0, argc);
        return *this;
    }
    Ck48GameChangeCode& Drop()
    {
        a.PopZ(V);
        return *this;
    }
    // The entry's bytes; its names' records go into functions.
    std::vector<uint8_t> Finish(uint32_t entry, std::vector<PackFunctionRef>& functions)
    {
        a.Exit();
        for (auto& [name, at] : uses) {
            for (size_t k = 0; k + 1 < at.size(); ++k) a.words[at[k] / 4] = at[k + 1] - at[k];
            functions.push_back({name, static_cast<int32_t>(at.size()), PackCodeAddress{entry, at[0]}});
        }
        return a.Bytes();
    }
};

// The names of the runner's compiled rows, which a game's first code entries
// must carry (its bytecode entries come after them), as the runner reports
// them for a game whose entries name none of them.
std::vector<std::string> Ck48GameChangeCompiledRows(const std::string& folder)
{
    const PackGame g = CompiledRowsProbe_Game("Ck48GameChange", "room_probe");
    const std::string game = folder + "/probe.win";
    if (!PackedGame_Write(g, game)) return {};
    const ChildRun r = RunChildProcess(OSTREL_EXECUTABLE, "-game " + game + " -headless -noaudio");
    return CompiledRowsProbe_Reported(r.output);
}

// A game of one room holding one instance of one object whose events run
// the given entries (event kind, subkind, code).
struct Ck48GameChangeEvent {
    int32_t kind;
    int32_t subkind;
    Ck48GameChangeCode* code;
};

bool Ck48GameChangeWrite(const std::string& path, const std::vector<std::string>& rows,
                         const std::vector<std::string>& constants, const std::vector<Ck48GameChangeEvent>& events)
{
    PackGame g;
    // Both games share the project, so their save area is one.
    g.header.projectName = "Ck48GameChange";
    g.header.roomOrder = {0};
    CompiledRowsProbe_PutRows(g, rows);
    g.stringConstants = constants;
    PackObjectType object;
    object.name = "obj_ck48";
    for (const Ck48GameChangeEvent& ev : events) {
        const uint32_t entry = static_cast<uint32_t>(g.codeEntries.size());
        PackCodeEntry e;
        e.name = "txs_Object_obj_ck48_" + std::to_string(ev.kind) + "_" + std::to_string(ev.subkind);
        e.bytecode = ev.code->Finish(entry, g.functions);
        g.codeEntries.push_back(e);
        object.events.push_back({ev.kind, ev.subkind, static_cast<int32_t>(entry)});
    }
    g.objects = {object};
    PackRoom room;
    room.name = "room_ck48";
    PackRoomInstance instance;
    instance.objectIndex = 0;
    instance.id = 100001;
    room.instances = {instance};
    g.rooms = {room};
    return PackedGame_Write(g, path);
}

// The first game starts the second in its Create event, then its Game End
// event (which runs after the launch) enters a score and writes an ini value
// it leaves open; a pause there first gives a started game that did not wait
// the time to read the files before they are written. The second game prints
// what it finds.
TEST(Ck48GameChange, TheStartedGameReadsTheSaveFilesTheFirstWroteInItsEnding)
{
    smallgames::TempFolder folder;
    ASSERT_FALSE(folder.path.empty());
    const std::vector<std::string> rows = Ck48GameChangeCompiledRows(folder.path);
    const std::string save = folder.path + "/save";
    const std::string second = folder.path + "/second.win";
    const std::string switches = " -headless -noaudio -savedir " + save;

    enum { kArguments, kEmpty, kPlayer, kIni, kSection, kKey };
    const std::vector<std::string> firstTexts = {"-game " + second + switches, "", "first", "shared.ini", "game",
                                                 "level"};
    Ck48GameChangeCode launch;
    launch.Text(kArguments).Text(kEmpty).Call("game_change", 2).Drop();
    Ck48GameChangeCode ending;
    ending.Number(500).Call("sleep", 1).Drop();
    ending.Number(4321).Text(kPlayer).Call("highscore_add", 2).Drop();
    ending.Text(kIni).Call("ini_open", 1).Drop();
    ending.Number(8765).Text(kKey).Text(kSection).Call("ini_write_real", 3).Drop();
    const std::string first = folder.path + "/first.win";
    ASSERT_TRUE(Ck48GameChangeWrite(first, rows, firstTexts,
                                    {{EVENT_CREATE, 0, &launch}, {EVENT_OTHER, OTHER_GAME_END, &ending}}));

    Ck48GameChangeCode read;
    read.Number(1).Call("highscore_value", 1).Call("show_debug_message", 1).Drop();
    read.Text(kIni).Call("ini_open", 1).Drop();
    read.Number(-1).Text(kKey).Text(kSection).Call("ini_read_real", 3).Call("show_debug_message", 1).Drop();
    read.Call("ini_close", 0).Drop();
    ASSERT_TRUE(Ck48GameChangeWrite(second, rows, firstTexts, {{EVENT_CREATE, 0, &read}}));

    const ChildRun r = RunChildProcess(OSTREL_EXECUTABLE, "-game " + first + switches);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
    // Only the second game prints. Read before they were written, they
    // were 0 and -1.
    EXPECT_NE(r.output.find("\n4321\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("\n8765\n"), std::string::npos) << r.output;
}

// The descriptors this process has open.
int Ck48GameChangeOpenDescriptors()
{
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr) return -1;
    int count = 0;
    while (dirent* e = readdir(dir)) count += e->d_name[0] != '.';
    closedir(dir);
    return count;
}

// A launch that cannot start (a working folder that is not there) keeps no
// descriptor of the pipe the started game would have waited on. Run in a
// forked copy: a launch makes the process the chain's first runner.
TEST(Ck48GameChange, ALaunchThatCannotStartLeavesNoDescriptorOpen)
{
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int before = Ck48GameChangeOpenDescriptors();
        for (int i = 0; i < 3; ++i)
            if (Runner_LaunchGame("", "-game x", "/no such folder")) _exit(3);
        const int after = Ck48GameChangeOpenDescriptors();
        _exit(before >= 0 && before == after ? 0 : 4);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace Ck48GameChange
