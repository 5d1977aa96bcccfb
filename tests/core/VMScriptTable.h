// Bytecode scripts by index, as the script table would hold them, for tests
// that call scripts: a fixture derives from it, attaches it in SetUp (the
// interpreter's script resolver then finds the scripts added) and detaches it
// in TearDown.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "VMAsm.h"
#include "core/Code_Entry.h"
#include "core/Code_Function.h"
#include "core/VM_Buffer.h"
#include "core/VM_Call.h"

struct VMTestScript {
    std::vector<uint8_t> bytes;
    std::unique_ptr<VMBuffer> buffer;
    std::unique_ptr<CCode> code;
};

class VMScriptTable {
public:
    std::vector<VMTestScript> scripts;

    void AttachScripts(size_t capacity)
    {
        scripts.reserve(capacity);
        s_attached = this;
        VM_SetScriptResolver(Resolve);
    }
    void DetachScripts()
    {
        VM_SetScriptResolver(nullptr);
        s_attached = nullptr;
    }
    // Adds a script (index = order of addition) with its declared argument
    // count; gives its script id.
    int32_t AddScript(const char* name, VMAsm& a, int32_t argCount)
    {
        VMTestScript s;
        s.bytes = a.Bytes();
        s.buffer = std::make_unique<VMBuffer>(s.bytes.data(), static_cast<int32_t>(s.bytes.size()), false);
        s.buffer->m_argCount = argCount;
        s.code = std::make_unique<CCode>(0x3FFFFFF0, 0);
        s.code->m_name = name;
        s.code->m_vmBuffer = s.buffer.get();
        scripts.push_back(std::move(s));
        return FUNCTION_ID_SCRIPT_BASE + static_cast<int32_t>(scripts.size()) - 1;
    }

private:
    static inline VMScriptTable* s_attached = nullptr;
    static CCode* Resolve(int32_t index)
    {
        if (s_attached == nullptr || index < 0 || index >= static_cast<int32_t>(s_attached->scripts.size()))
            return nullptr;
        return s_attached->scripts[static_cast<size_t>(index)].code.get();
    }
};
