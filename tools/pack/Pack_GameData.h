// The game's data file from its checked sources: every asset table, the code
// entries, event maps, scripts and global scripts from the link record, the
// sprite frames drawn by the generators and placed on shared texture pages,
// and the sounds they synthesise.
#pragma once

#include <string>
#include <vector>

struct PackGame;
struct PackSources;

// Fills `game`; false with one message per fault (a generator's refusal, a
// frame of the wrong size, a sound that is empty or longer than its bound).
// A sound shorter than its lower bound is a warning: the art and sound come
// from placeholder generators until the real ones are written.
bool PackGameData_Build(const PackSources& sources, PackGame& game, std::vector<std::string>& errors,
                        std::vector<std::string>* warnings = nullptr);

// The test variant of the data: one empty stage-like room after the game's
// rooms ("room_test_stage": the five instance layers of a stage, a 640x360
// view, no controller), for scenario tests that place what they need.
void PackGameData_AddTestRoom(PackGame& game);

// Seconds of sound in a RIFF/WAVE image; negative when it is not one.
double PackGameData_WaveSeconds(const std::vector<uint8_t>& bytes);
