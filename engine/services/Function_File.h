// The script file API: binary and text files held in memory (31 handles of
// each kind), existence, deletion, renaming and copying, folders, file
// searches, attributes, file-name parts, the command line, the environment and
// CSV loading. Every name passes through the file sandbox.
#pragma once

#include <string>
#include <vector>

// The program's argument list (the runner points it at its parsed tokens;
// null: no arguments).
extern const std::vector<std::string>* g_pFileProgramArguments;

// Empties both handle tables and attaches the file, directory and INI bodies.
void File_RegisterBuiltins();
// Shut-down: binary files and text files open for writing are written back
// and closed, text files open for reading freed, the search ended and the
// current INI closed (written when changed).
void File_CloseAll();
