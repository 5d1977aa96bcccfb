// Writer of the filter/effect chunk "FEDS": a word the loader does not read,
// the count, one record offset per effect, and records {name, info text}.
// Without effects it is written empty (a zero-length chunk the loader skips).
#pragma once

#include <string>
#include <vector>

#include "PackForm.h"

// One effect description: its name and its info text (JSON).
struct PackEffect {
    std::string name;
    std::string info;
};

void Pack_WriteFEDS(PackForm& form, const std::vector<PackEffect>& effects = {});
