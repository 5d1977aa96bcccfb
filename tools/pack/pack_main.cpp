// The packer: reads the game's sources under assets/ and its link record,
// checks them, runs the generators and writes the data file. Nothing is
// written unless everything passes; a failed pack also removes an older data
// file, so no stale file stands in for the sources.
//
//   ostrel_packer [--test-room] <assets folder> <link record> <data file>
// --test-room adds the test variant's empty stage-like room.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "Pack_Game.h"
#include "Pack_GameData.h"
#include "Pack_Sources.h"
#include "link/Game_Functions.h"
#include "link/Game_Link.h"

namespace {

int Packer_Fail(const std::vector<std::string>& errors, const std::string& out)
{
    for (const std::string& e : errors) fprintf(stderr, "%s\n", e.c_str());
    // The older data file goes; a folder of that name is no data file and stays.
    std::error_code ec;
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(out, ec))) std::filesystem::remove(out, ec);
    fprintf(stderr, "ostrel_packer: %zu error(s); no data file written\n", errors.size());
    return 1;
}

// The rows the game's code has no function for yet, and functions that name no
// row. An event empty by design has an empty function, so every row named
// here is code still to write.
void Packer_ReportFunctions(const PackSources& sources)
{
    std::vector<GameFunction> functions;
    Game_CollectFunctions(functions);
    std::set<std::string> named;
    for (const GameFunction& f : functions) named.insert(f.name);
    size_t missing = 0;
    std::set<std::string> rows;
    for (const SourceLinkRow& row : sources.link) {
        rows.insert(row.name);
        if (named.count(row.name)) continue;
        printf("ostrel_packer: row %s has no function yet\n", row.name.c_str());
        ++missing;
    }
    for (const std::string& name : named)
        if (!rows.count(name)) printf("ostrel_packer: function %s runs no row of the link record\n", name.c_str());
    if (missing > 0) printf("ostrel_packer: %zu of %zu rows have no function yet\n", missing, sources.link.size());
}

}  // namespace

int main(int argc, char** argv)
{
    const bool testRoom = argc == 5 && std::string(argv[1]) == "--test-room";
    if (argc != 4 && !testRoom) {
        fprintf(stderr, "usage: ostrel_packer [--test-room] <assets folder> <link record> <data file>\n");
        return 2;
    }
    const std::string assets = argv[argc - 3], link = argv[argc - 2], out = argv[argc - 1];
    PackSources sources;
    std::vector<std::string> errors;
    if (!PackSources_Read(assets, link, sources, errors) || !PackSources_Check(sources, errors))
        return Packer_Fail(errors, out);
    PackGame game;
    std::vector<std::string> warnings;
    if (!PackGameData_Build(sources, game, errors, &warnings)) return Packer_Fail(errors, out);
    for (const std::string& w : warnings) printf("%s (warning)\n", w.c_str());
    if (testRoom) PackGameData_AddTestRoom(game);
    std::vector<uint8_t> bytes;
    std::string error;
    if (!Pack_WriteDataFile(game, bytes, &error)) return Packer_Fail({out + ": " + error}, out);

    if (!Pack_SaveDataFile(out, bytes, &error)) return Packer_Fail({error}, out);
    printf("ostrel_packer: %s: %zu bytes, %zu objects, %zu sprites, %zu sounds, %zu rooms, %zu code entries\n",
           out.c_str(), bytes.size(), game.objects.size(), game.sprites.size(), game.sounds.size(), game.rooms.size(),
           game.link.size());
    Packer_ReportFunctions(sources);
    return 0;
}
