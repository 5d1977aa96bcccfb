// What the interpreter and the code tables read of the loaded data file,
// kept apart so that they need nothing else of the interpreter for it.
#pragma once

#include <cstdint>

// What the interpreter reads from the loaded data file; the module that loads
// the file fills it. entryCode: a code entry's bytecode record (false when the
// entry has none); entryCount: the number of code entries in the file;
// string: the string table's entry of an index, or null.
struct VMEntryCode {
    const uint8_t* bytes = nullptr;  // the record, inside the file image
    int32_t length = 0;
    int32_t locals = 0, arguments = 0, startOffset = 0;
    int32_t flags = 0;  // the code flags (VM_CODE_* of VM_Buffer.h)
    const char* name = nullptr;
};
struct VMDataHooks {
    bool (*entryCode)(int32_t index, VMEntryCode* out) = nullptr;
    int32_t (*entryCount)() = nullptr;
    const char* (*string)(int32_t index) = nullptr;
};
// Filled by runner/Run_DataFile.cpp (Run_InstallInterpreterData).
extern VMDataHooks g_VMDataHooks;
