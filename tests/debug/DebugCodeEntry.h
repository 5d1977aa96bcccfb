// Code entries for the debugger's tests: bytecode in a VM buffer under a
// code index and name, and the debug-info block that gives their lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "LinkClient.h"
#include "VMAsm.h"
#include "core/Code_Entry.h"
#include "core/VM_Buffer.h"

namespace link_test {

// A code entry with its bytecode and the buffer that holds it.
struct CodeEntry {
    std::vector<uint8_t> bytes;
    std::unique_ptr<VMBuffer> buffer;
    std::unique_ptr<CCode> code;
};

inline void MakeCodeEntry(CodeEntry& t, VMAsm& a, int32_t index, const char* name)
{
    t.bytes = a.Bytes();
    t.buffer = std::make_unique<VMBuffer>(t.bytes.data(), static_cast<int32_t>(t.bytes.size()), false);
    t.code = std::make_unique<CCode>(0x3FFFFFF0, 0);
    t.code->m_index = index;
    t.code->m_name = name;
    t.code->m_vmBuffer = t.buffer.get();
}

// A debug-info block: u32 line-table bytes, {offset, position} entries (per
// instruction, the text position of its line), u32 text length, text.
inline std::vector<uint8_t> LinesInfoBlock(const std::vector<std::pair<int32_t, int32_t>>& table, const std::string& text)
{
    std::vector<uint8_t> b;
    Put32(b, static_cast<uint32_t>(table.size() * 8));
    for (const auto& [offset, position] : table) {
        Put32(b, static_cast<uint32_t>(offset));
        Put32(b, static_cast<uint32_t>(position));
    }
    PutString(b, text);
    return b;
}

}  // namespace link_test
