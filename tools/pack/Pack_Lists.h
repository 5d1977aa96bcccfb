// Writers of the plain list chunks: "GLOB" (global initialisers) and "GMEN"
// (game-end code), each a u32 count then u32 code-entry indices, and "FEAT"
// (features), a u32 count then string references.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PackForm.h"

void Pack_WriteGLOB(PackForm& form, const std::vector<uint32_t>& codeEntries);
void Pack_WriteGMEN(PackForm& form, const std::vector<uint32_t>& codeEntries);
void Pack_WriteFEAT(PackForm& form, const std::vector<std::string>& features);
