// Writer of the script chunk "SCPT".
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

// {u32 n, n x u32 record offset (0: empty slot)}, then the records
// {u32 name string, u32 code index}. No slots: an empty chunk.
void Pack_WriteSCPT(PackForm& form, const std::vector<std::optional<PackScript>>& scripts = {});
