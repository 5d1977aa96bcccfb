// The argument list a game reads through parameter_string, seen from a game
// run by the runner executable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "CompiledRowsProbe.h"
#include "Pack_Game.h"
#include "VMAsm.h"

namespace fs = std::filesystem;

namespace {

// The runner runs its compiled rows for the first code entries and bytecode
// past them: a game's own bytecode entries come after entries named as the rows.
std::vector<uint8_t> PrintParameterGame(int32_t index, const std::vector<std::string>& rows)
{
    VMAsm a;
    a.PushI(index).Conv(VMAsmTypes::I, VMAsmTypes::V);
    const uint32_t parameterCall = static_cast<uint32_t>(a.Bytes().size()) + 4;
    a.Call(0, 1);
    const uint32_t printCall = static_cast<uint32_t>(a.Bytes().size()) + 4;
    a.Call(0, 1);
    a.PopZ(VMAsmTypes::V);
    a.Exit();

    PackGame g;
    g.header.projectName = "ProgramArguments";
    g.header.roomOrder = {0};
    CompiledRowsProbe_PutRows(g, rows);
    const uint32_t entry = static_cast<uint32_t>(rows.size());
    PackCodeEntry e;
    e.name = "txs_Object_printer_Create_0";
    e.bytecode = a.Bytes();
    g.codeEntries.push_back(e);
    g.functions = {{"parameter_string", 1, PackCodeAddress{entry, parameterCall}},
                   {"show_debug_message", 1, PackCodeAddress{entry, printCall}}};
    PackObjectType printer;
    printer.name = "printer";
    printer.events = {{0, 0, static_cast<int32_t>(entry)}};  // Create
    g.objects = {printer};
    PackRoom room;
    room.name = "room_print";
    PackRoomInstance instance;
    instance.objectIndex = 0;
    instance.id = 100001;
    room.instances = {instance};
    g.rooms = {room};
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(Pack_WriteDataFile(g, bytes, &error)) << error;
    return bytes;
}

std::string WriteGame(const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = fs::temp_directory_path().string() + "/ostrel_args_" + std::to_string(getpid()) + "_" + name;
    FILE* f = fopen(path.c_str(), "wb");
    if (f == nullptr) return std::string();
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
    return path;
}

// The names of the runner's compiled rows, as it reports them for a game
// whose entries name none of them.
std::vector<std::string> CompiledRows()
{
    const PackGame g = CompiledRowsProbe_Game("ProgramArguments", "room_print");
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(Pack_WriteDataFile(g, bytes, &error)) << error;
    const std::string game = WriteGame("probe", bytes);
    const ChildRun r = RunChildProcess(OSTREL_EXECUTABLE, "-game " + game + " -headless -noaudio");
    fs::remove(game);
    return CompiledRowsProbe_Reported(r.output);
}

}  // namespace

// Entry 0 is the program as it was started; the switches follow from entry 1.
TEST(ProgramArguments, EntryZeroIsTheProgramAndTheArgumentsFollow)
{
    const struct {
        int32_t index;
        std::string printed;
    } cases[] = {{0, OSTREL_EXECUTABLE}, {1, "-game"}, {3, "-headless"}};
    const std::vector<std::string> rows = CompiledRows();
    for (const auto& c : cases) {
        const std::string game = WriteGame(std::to_string(c.index), PrintParameterGame(c.index, rows));
        ASSERT_FALSE(game.empty());
        const ChildRun r = RunChildProcess(OSTREL_EXECUTABLE, "-game " + game + " -headless -noaudio");
        fs::remove(game);
        EXPECT_EQ(r.exitCode, 0) << r.output;
        EXPECT_EQ(r.output.find("Sanitizer"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("\n" + c.printed + "\n"), std::string::npos) << "index " << c.index << "\n" << r.output;
    }
}
