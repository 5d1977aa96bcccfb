// Writers of the program chunks "CODE", "FUNC" and "VARI". Bytecode version 15
// and above selects the new layouts; below it the old ones.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PackForm.h"

// One row of the compiled code's link record: code entry i runs row i.
struct PackLinkRow {
    std::string functionName;
};

struct PackCodeEntry {
    std::string name;
    std::vector<uint8_t> bytecode;      // empty for compiled code
    uint16_t locals = 0;
    uint16_t arguments = 0;             // 13 bits
    uint8_t flags = 0;                  // 3 bits
    std::optional<uint32_t> sharedWith; // new layout: runs inside an earlier entry's bytecode
    uint32_t startOffset = 0;           // ... from this byte of it
};

// A place in an entry's bytecode (the first occurrence of a function or variable).
struct PackCodeAddress {
    uint32_t entry = 0;
    uint32_t offset = 0;
};

struct PackFunctionRef {
    std::string name;
    int32_t occurrences = 0;
    std::optional<PackCodeAddress> firstOccurrence;  // none: address 0
};

struct PackCodeLocals {
    std::string codeName;
    std::vector<std::string> localNames;  // written with local index = position
};

struct PackVariableRef {
    std::string name;
    int32_t scopeKind = -1;  // new layout only
    int32_t id = 0;          // new layout only
    int32_t occurrences = 0;
    std::optional<PackCodeAddress> firstOccurrence;
};

struct PackVariables {
    uint32_t globalCount = 0;
    uint32_t instanceCount = 0;
    uint32_t maxLocals = 0;
    std::vector<PackVariableRef> variables;
};

// Code entries in link order, named by the rows, without bytecode.
std::vector<PackCodeEntry> Pack_CodeEntriesFromLink(const std::vector<PackLinkRow>& link);

// The label placed at the first byte of code entry i's bytecode (entries that
// share an earlier entry's bytecode have none: address the owner).
PackLabel Pack_BytecodeLabel(PackForm& form, uint32_t entry);

void Pack_WriteCODE(PackForm& form, const std::vector<PackCodeEntry>& entries, uint8_t bytecodeVersion);
void Pack_WriteFUNC(PackForm& form, const std::vector<PackFunctionRef>& functions,
                    const std::vector<PackCodeLocals>& locals, uint8_t bytecodeVersion);
void Pack_WriteVARI(PackForm& form, const PackVariables& variables, uint8_t bytecodeVersion);
