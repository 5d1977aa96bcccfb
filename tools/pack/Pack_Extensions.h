// Writer of the native-extension chunk "EXTN": packages of native libraries
// and script files with their functions and options. Without packages the
// chunk is written empty (zero length, which the loader skips).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "PackForm.h"

struct PackExtensionFunction {
    std::string name;
    std::string externalName;
    uint32_t id = 0;
    uint32_t kind = 0;
    uint32_t returnType = 2;         // 1: a text, else a number
    std::vector<uint32_t> argTypes;  // 1: a text, else a number
};

struct PackExtensionFile {
    std::string fileName;
    std::string initFunction;
    std::string finalFunction;
    uint32_t kind = 0;
    std::vector<PackExtensionFunction> functions;
};

struct PackExtensionOption {
    std::string name;
    std::string value;  // base64
    uint32_t kind = 0;  // 0 boolean, 1 number, 2 text
};

struct PackExtension {
    std::string folder;
    std::string name;
    std::string version;
    std::string className;
    std::vector<PackExtensionFile> files;
    std::vector<PackExtensionOption> options;
};

void Pack_WriteEXTN(PackForm& form, const std::vector<PackExtension>& packages = {});
