// Writer of the string table "STRG".
#pragma once

#include <string>
#include <vector>

#include "PackForm.h"

// Writes the table: `constants` first, in order (the bytecode's string
// constants are indices into the table), then every other string pooled so
// far, in order of first use. Each record is {u32 byte length, UTF-8 text, 0};
// references elsewhere point at the text. Write it after every chunk that
// refers to strings.
void Pack_WriteSTRG(PackForm& form, const std::vector<std::string>& constants = {});
