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
