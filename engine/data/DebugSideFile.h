// The debug side file: "<game>.zbdebug" beside the data file, a FORM file
// whose "DBGI" chunk maps code entries to debug-info blocks, whose "SCPT"
// chunk the debugger reads, and whose "INST" chunk names the instance
// creation codes in order. Read at start-up when present; every offset and
// count is checked against the file before it is kept.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DebugSideFile {
    std::vector<uint8_t> bytes;  // the whole file as read (sent to the debugger as it is)
    bool walked = false;         // the FORM length matched and the chunks were read
    std::vector<uint32_t> entryInfo;    // per code entry: an index into infoOffsets
    std::vector<uint32_t> infoOffsets;  // absolute offsets of debug-info blocks (0 none)
    uint32_t scriptsBody = 0;           // "SCPT": its body's offset plus 4, 0 without
    std::vector<std::string> instanceNames;  // "INST"
};
extern DebugSideFile g_DebugSideFile;

// The side file's path for a data file: the text from its last "." replaced
// by ".zbdebug" (empty when the path has no ".").
std::string DebugSideFile_PathFor(const std::string& gamePath);
// Reads and walks the side file of the data file, in place of any earlier
// one; false when there is none or it cannot be read (a malformed chunk is
// reported and dropped).
bool DebugSideFile_Read(const std::string& gamePath);
// Parses bytes already in memory (tests, and the reader above).
bool DebugSideFile_Parse(std::vector<uint8_t> bytes);
void DebugSideFile_Free();
// Changes each time the side file is freed or replaced: what a reader kept
// of one side file (found by its blocks' addresses) is not of the next, whose
// bytes may be given the same block.
uint32_t DebugSideFile_Generation();
// The debug-info block of code entry i, or null.
const uint8_t* Code_GetEntryData(int32_t i);
