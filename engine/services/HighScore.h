// The table of the ten best scores with the players' names, kept in
// "hiscore.dat" in the save area: cleared at pre-initialisation, loaded when
// the built-in areas are entered, written at shut-down when a score was added.
#pragma once

#include <cstdint>

constexpr int32_t HIGHSCORE_PLACES = 10;

// Every place gets "<nobody>" and 0; the changed mark stays as it was.
void HighScore_Clear();
// Enters the score below the places whose score is at least as high; false
// (nothing changes) when it is not higher than any of the ten.
bool HighScore_Add(const char* name, int32_t score);
// Place 1 to 10; null / 0 outside that range.
const char* HighScore_GetName(int32_t place);
int32_t HighScore_GetValue(int32_t place);
bool HighScore_Changed();

// Draws the table with the current font, colour and alignment: ten rows from
// y1 stepping (y2 - y1) / 10, names at x1 and scores right-aligned at x2.
void HighScore_Draw(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Reads "hiscore.dat" from the save area over the table; a missing, foreign
// or truncated file leaves it as it is. Clears the changed mark.
void HighScore_Load();
// Writes the table when it changed; clears the changed mark.
void HighScore_Save();
// The file's bytes for the table as it is (also what HighScore_Save writes).
void HighScore_Serialise(uint8_t** bytes, int32_t* size);
// Reads the file's bytes over the table; false for a foreign or truncated image.
bool HighScore_Deserialise(const uint8_t* bytes, int32_t size);
