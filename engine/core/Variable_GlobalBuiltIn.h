// The built-in variable rows core answers itself (arguments, constants, names,
// folders, clocks, the last error), and the engine-wide state behind the
// game's globals: score, lives and health with their flags and captions, the
// cursor sprite, the transition kind and the working directory.
#pragma once

#include <cstdint>

struct RValue;
struct RefString;

struct GlobalGameState {
    int32_t score = 0;
    int32_t lives = -1;
    double health = 100;
    bool showScore = true, showLives = false, showHealth = false;
    bool showScoreSet = false;
    RefString* captionScore = nullptr;
    RefString* captionLives = nullptr;
    RefString* captionHealth = nullptr;  // "Health: " after a reset
    int32_t cursorSprite = -1;
    int32_t transitionKind = 0;
};
extern GlobalGameState g_GlobalGame;

// Attaches core's rows (the table build does it first).
void Variable_RegisterBuiltins();
// Pre-initialisation and each game start: the initial values above.
void Variable_GlobalReset();
// Shut-down: releases the captions and the working directory.
void Variable_GlobalFree();
// Takes the folder of the data file as the working directory, once.
void Variable_SetWorkingDirectory(const char* dataFilePath);
const char* Variable_GetWorkingDirectory();  // null until set
// Makes value the string of a folder path ending in a separator.
void RValue_SetPathString(RValue* value, const char* path);
