// Files that must be regular files: the game data file, options.ini and the
// input record. The open never waits: a FIFO, device or socket named where a
// file is expected is refused at once (a plain open of a FIFO blocks until
// the other end opens it, and a device may never end or never take a byte).
#pragma once

#include <cstdint>
#include <string>

// The reason given for a path where nothing is.
constexpr const char* REGULARFILE_NOT_FOUND = "not found";

// A descriptor on the regular file at path, or -1 with `reason` saying why in
// a few words: "not found", "a directory", "not a regular file", or
// "unreadable (...)" / "unwritable (...)" with the system's text. For reading
// *size (when given) receives the file's size; for writing the file is
// created, or emptied once it is known to be a regular file.
int RegularFile_Open(const char* path, bool forWriting, std::string& reason, int64_t* size = nullptr);

// What identifies the contents read from a file: the file itself (device and
// inode), its size and the time of its last change.
struct RegularFileStamp {
    uint64_t device = 0, inode = 0;
    int64_t size = -1, changedNs = 0;
};

// The whole regular file in a new block (memory manager) with one zero byte
// after its `length` bytes; null with `reason` (those of RegularFile_Open, a
// file of 4 GiB or more, or one that ended early). `stamp`, when given,
// receives the stamp of the file read.
uint8_t* RegularFile_Read(const char* path, uint32_t& length, std::string& reason, RegularFileStamp* stamp = nullptr);

// `length` bytes at `offset` of a file read earlier, in pages of their own
// (RegularFile_FreeRange gives them back), when the file at path still has
// the stamp; null with `reason`: those of RegularFile_Open, "changed on disk
// since it was read", or the file ending before the range does.
uint8_t* RegularFile_ReadRange(const char* path, const RegularFileStamp& stamp, uint64_t offset, uint64_t length,
                               std::string& reason);
void RegularFile_FreeRange(uint8_t* bytes, uint64_t length);

// Gives the whole memory pages inside [at, at + length) back to the system:
// they read as zeros from then on. The bytes given back.
uint64_t RegularFile_GiveBackPages(uint8_t* at, uint64_t length);
