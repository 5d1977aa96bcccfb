// An open file held whole in memory: read at opening through the sandbox,
// worked on in a growing buffer, and written back whole into the save area
// when it is closed. Nothing reaches the disk in between.
#pragma once

#include <cstdint>

struct LoadSaveFile {
    uint8_t* data = nullptr;  // capacity + 1 bytes; a zero byte always follows the last one
    int64_t capacity = 0;
    int64_t size = 0;      // bytes held: those read at opening, grown by writes past them
    int64_t used = 0;      // the extent written back at close
    int64_t position = 0;
    bool textMode = false;
    char* writeBackName = nullptr;  // null: never written back
    bool writeBack = false;
};

// Mode letters anywhere in the text: 'r' / 'a' read the existing file (game
// folder first, then the save area), 'w' / 'a' / '+' write it back at close,
// 't' text mode (a UTF-8 byte-order mark at the start is stepped over), 'a'
// starts at the end. A file read for writing keeps its whole content. Null
// when the file is in neither area and the mode does not write, and when a
// mode that reads and writes finds a file it cannot read (it would be
// replaced at close by the bytes written alone).
LoadSaveFile* LoadSave_FOpen(const char* name, const char* mode);
// A read-only record over a copy of the bytes (never written back).
LoadSaveFile* LoadSave_FOpenBytes(const void* bytes, int64_t count);
// Writes back when asked (all or nothing) and frees the record; false (with
// a console line) when the write-back failed, the file there left as it was.
bool LoadSave_FClose(LoadSaveFile* file);

int64_t LoadSave_FRead(void* destination, int64_t elementSize, int64_t count, LoadSaveFile* file);
int64_t LoadSave_FWrite(const void* source, int64_t elementSize, int64_t count, LoadSaveFile* file);
// whence 0 from the start, 1 from the position, 2 back from the end (offset
// kept within 0..size); another whence leaves the position. The position.
int64_t LoadSave_FSeek(LoadSaveFile* file, int64_t offset, int whence);
int64_t LoadSave_FTell(const LoadSaveFile* file);
bool LoadSave_FIsEof(const LoadSaveFile* file);
// The byte at the position (0xFF at or past the end); the position always moves on.
int LoadSave_FGetChar(LoadSaveFile* file);
// At or past the end, or at a CR or LF; the position stays.
bool LoadSave_FIsEoln(const LoadSaveFile* file);
// Skips white space, reads a number with strtod (0 when none) and returns the
// count of characters it took.
int64_t LoadSave_FReadReal(LoadSaveFile* file, double* out);
// Writes the text with each LF not preceded by a CR (in the text or just
// before it in the file) written as CR LF; the bytes written.
int64_t LoadSave_FWriteText(LoadSaveFile* file, const char* text);
// Empties the record and makes it a new file written back under its name.
void LoadSave_FRewrite(LoadSaveFile* file);
