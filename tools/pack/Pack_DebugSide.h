// The debug side file writer: "DBGI" (per code entry, a debug-info block or
// none), "SCPT" (an opaque body) and "INST" (instance creation-code names).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PackDebugSide {
    // Per code entry: the bytes of its debug-info block (empty: none).
    std::vector<std::vector<uint8_t>> entryInfo;
    std::vector<uint8_t> scripts;
    std::vector<std::string> instanceNames;
};

// False (with the reason) when the file cannot be finished.
bool Pack_WriteDebugSide(const PackDebugSide& side, std::vector<uint8_t>& out, std::string* error = nullptr);
