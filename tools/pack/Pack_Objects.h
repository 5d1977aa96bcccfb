// Writers of the path and script chunks "PATH" and "SCPT" ("PATH" is written
// empty, a zero-length chunk that the loader skips, until paths are packed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PackForm.h"

// A script slot: its name and the code entry (= link row) that runs it.
struct PackScript {
    std::string name;
    uint32_t codeIndex = 0;  // bits 0-30
    bool mark = false;       // bit 31: carried by the script's method values
};

void Pack_WritePATH(PackForm& form);
// {u32 n, n x u32 record offset (0: empty slot)}, then the records
// {u32 name string, u32 code index}. No slots: an empty chunk.
void Pack_WriteSCPT(PackForm& form, const std::vector<std::optional<PackScript>>& scripts = {});
