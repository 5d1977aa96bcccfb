// Fuzz target: the readers of the small text and table files a game keeps.
// The first byte picks the reader, the rest is the file:
//   0  the high-score table "hiscore.dat", read as entering the built-in
//      areas reads it, then every place read through the built-ins;
//   1  an INI file opened by ini_open from the save area, read, changed and
//      closed (which writes it back);
//   2  the same text given to ini_open_from_string;
//   3  a CSV file read by load_csv into a grid, whose cells are read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzBuiltins.h"
#include "services/HighScore.h"

namespace {

constexpr const char* kHighScoreFile = "hiscore.dat";
constexpr const char* kIniFile = "settings.ini";
constexpr const char* kCsvFile = "table.csv";
constexpr const char* kSections[] = {"", "game", "audio", "[x"};
constexpr const char* kKeys[] = {"", "name", "volume", "=", "k"};

void FuzzFiles_HighScores(const std::vector<uint8_t>& file)
{
    Fuzz_WriteSaveFile(kHighScoreFile, file.data(), file.size());
    HighScore_Clear();
    HighScore_Load();
    for (int place = 0; place <= HIGHSCORE_PLACES + 1; ++place) {
        Fuzz_Call("highscore_name", {place});
        Fuzz_Call("highscore_value", {place});
    }
    Fuzz_Call("highscore_add", {"fuzz", 5000});
    // What shut-down writes, read once more.
    HighScore_Save();
    HighScore_Load();
}

// What a game does with an open INI: lookups, a change and the close that
// writes the text back.
void FuzzFiles_UseIni()
{
    for (const char* section : kSections) {
        Fuzz_Call("ini_section_exists", {section});
        for (const char* key : kKeys) {
            Fuzz_Call("ini_key_exists", {section, key});
            Fuzz_Call("ini_read_string", {section, key, "none"});
            Fuzz_Call("ini_read_real", {section, key, 0});
        }
    }
    Fuzz_Call("ini_write_string", {"game", "name", "fuzz"});
    Fuzz_Call("ini_key_delete", {"audio", "volume"});
    Fuzz_Call("ini_section_delete", {"[x"});
    Fuzz_Call("ini_close", {});
}

void FuzzFiles_Csv(const std::vector<uint8_t>& file)
{
    Fuzz_WriteSaveFile(kCsvFile, file.data(), file.size());
    RValue grid;
    if (!Fuzz_Call("load_csv", {kCsvFile}, &grid)) return;
    const double w = Fuzz_CallNumber("ds_grid_width", {grid}), h = Fuzz_CallNumber("ds_grid_height", {grid});
    for (double x = 0; x < w && x < 8; ++x)
        for (double y = 0; y < h && y < 8; ++y) Fuzz_Call("ds_grid_get", {grid, x, y});
    Fuzz_Call("ds_grid_destroy", {grid});
    RValue_Release(&grid);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_StartEngine();
    if (size < 1) return 0;
    const std::vector<uint8_t> file(data + 1, data + size);
    switch (data[0] % 4) {
    case 0: FuzzFiles_HighScores(file); break;
    case 1:
        Fuzz_WriteSaveFile(kIniFile, file.data(), file.size());
        Fuzz_Call("ini_open", {kIniFile});
        FuzzFiles_UseIni();
        break;
    case 2:
        Fuzz_Call("ini_open_from_string", {std::string(file.begin(), file.end())});
        FuzzFiles_UseIni();
        break;
    default: FuzzFiles_Csv(file); break;
    }
    Fuzz_EndInput();
    return 0;
}

std::vector<std::vector<uint8_t>> FuzzTarget_Seeds()
{
    Fuzz_StartEngine();
    std::vector<std::vector<uint8_t>> seeds;
    // The table with named, unnamed and long-named rows, as shut-down writes it.
    Fuzz_Call("highscore_clear", {});
    Fuzz_Call("highscore_add", {"Alice", 1234});
    Fuzz_Call("highscore_add", {"", 99});
    Fuzz_Call("highscore_add", {std::string(37, 'z'), 7});
    HighScore_Save();
    seeds.push_back(Fuzz_Seed({0}, Fuzz_ReadSaveFile(kHighScoreFile)));
    // An INI as ini_close writes it.
    Fuzz_Call("ini_open_from_string", {"; settings\n[game]\nname = ship\n\n[audio]\nvolume=0.5\nk = v ; note\n"});
    Fuzz_Call("ini_write_real", {"audio", "gain", 2.5});
    RValue text;
    Fuzz_Call("ini_close", {}, &text);
    const std::string ini = RValue_GetText(&text) ? RValue_GetText(&text) : "";
    RValue_Release(&text);
    seeds.push_back(Fuzz_Seed({1}, Fuzz_Bytes(ini)));
    seeds.push_back(Fuzz_Seed({2}, Fuzz_Bytes(ini)));
    // A CSV written with the text file built-ins: quoted fields, a doubled
    // quote, a line end inside quotes, a short row and an empty line.
    RValue handle;
    Fuzz_Call("file_text_open_write", {kCsvFile}, &handle);
    for (const char* line : {"name,score,\"note, quoted\"", "Alice,10,\"said \"\"hi\"\"\"", "Bob,\"2\n0\"",
                             "", "Cy\r"}) {
        Fuzz_Call("file_text_write_string", {handle, line});
        Fuzz_Call("file_text_writeln", {handle});
    }
    Fuzz_Call("file_text_close", {handle});
    RValue_Release(&handle);
    seeds.push_back(Fuzz_Seed({3}, Fuzz_ReadSaveFile(kCsvFile)));
    Fuzz_EndInput();
    return seeds;
}
