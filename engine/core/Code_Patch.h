// Writing what the program chunks resolved into the bytecode in memory: the
// function and variable ids along each name's occurrence chain, and the old
// bytecode layout's operations turned into the ones the interpreter runs.
// Each use of a name holds, before patching, the distance to its next use.
#pragma once

#include <cstdint>
#include <vector>

#include "data/Code_Chunks.h"

// "FUNC": every name that has uses resolves (a built-in row, a script id, an
// extension id), else "Error on load\nUnable to find function %s\n" is
// reported and the load fails; a name without uses is not looked up. The new
// layout writes the id over the word of each use (with 0x6000000 when the
// 16-bit value 4 bytes before it is 0xFFF5), the old one the word 4 bytes
// after it. Every word a use patches is one of the code chunk's, taken by
// that use alone: a use outside the chunk or on a word another use took fails
// the load with a console line before any word is written (in a file read
// without a code chunk that is every use; an image patched without its
// chunks read is bounded by the file). So do uses of the names
// together more than the file has words. The same holds in "VARI".
bool Code_PatchFunctionRefs(const std::vector<FunctionRefRecord>& refs, bool newLayout);

// "VARI": ids holds the id of each record (from the numbering); a negative
// one of a name that has uses reports "Error on load\nUnable to find
// variable %s\n" and fails. Each use's operand (4 bytes after it) keeps its
// top 5 bits and takes the id.
bool Code_PatchVariableRefs(const VariableTable& table, const std::vector<int32_t>& ids, bool newLayout);

// Old-layout code entries: each instruction's operation (bits 24-28) becomes
// its new number; comparisons become operation 21 with their kind in bits 8-15.
void Code_TranslateOldBytecode(const std::vector<CodeEntryRecord>& entries);
