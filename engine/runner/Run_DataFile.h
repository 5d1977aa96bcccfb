// The two passes over the game data file (data/Form.h has the container and
// the reader tables): the first (Code_Load) takes the strings, the header,
// the code and the variables; the second (LoadGameChunks) hands every chunk
// in file order (the curves, particle emitters and sounds first) to the
// reader its subsystem registered for the tag. Reading the whole file into
// memory, and forgetting it.
#pragma once

#include <cstdint>

// Both reader tables back to this runner's own readers and the known tags.
// The passes make the same set when nothing has asked for it yet.
void Form_ResetChunkLoaders();

// The first pass. False (with a line on the error console) for a file that
// fails Form_Validate, a chunk its reader rejects, or a code or variable
// chunk before the header (whose bytecode version gives their layout).
bool Code_Load(const uint8_t* data, uint32_t size);
// The second pass, with the options reset first. False for a file that fails
// Form_Validate (no chunk is read then), an unknown tag ("unknown Chunk
// %s:%d\n"; the walk goes on) or a chunk its reader rejects.
bool LoadGameChunks(const uint8_t* data, uint32_t size);

// Reads the whole game file into memory as g_WadFile. When it cannot be read:
// false, "FAILED to load File %s\n" on the release console and "Reason: %s\n"
// (not found, a directory, empty, unreadable, ...) on the error console.
bool Runner_ReadGameFile(const char* path);
// Once the game is loaded: the texture page images in the file read by
// Runner_ReadGameFile go back to the system; a page read later (its first
// upload, a restore after a flush or a lost device) reads its image again
// from the file on disk.
void Runner_GiveBackPageImages();
// Frees the loaded file and forgets every table read from it (and the debug
// side file beside it).
void RunnerUnloadGame();
// Lets the interpreter read code entries' bytecode and the string table of the
// loaded data file.
void Run_InstallInterpreterData();
