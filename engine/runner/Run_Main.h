// The process entry's work: one or more passes of launch, start-up, the outer
// loop and shut-down.
#pragma once

#include <cstdint>
#include <string>

// Joins program arguments into one command line, quoting tokens that need it,
// so that the tokenizer reads back the same tokens.
std::string Run_JoinArguments(int argc, char** argv);

// Moves every plain file of folder whose name holds "@" to the path the name
// spells with each "@" read as a separator. Names that would leave the folder
// (empty, "." or ".." components) are left where they are.
void Run_TidyStartFolder(const char* folder);

// The whole run; returns the process exit code.
int32_t Run_Main(const char* executablePath, const std::string& commandLine);

// The same run in steps, for programs that drive the frames themselves (the
// whole-game tests, the room renderer): start-up as Run_Main does it (false
// when no game runs), one frame and the window's messages per Run_Step (false
// once the game has ended), and the shut-down.
bool Run_Begin(const char* executablePath, const std::string& commandLine);
bool Run_Step();
void Run_End();
