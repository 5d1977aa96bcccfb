#include "Pack_ShaderBlob.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

struct PackShaderType {
    const char* name;
    uint32_t size, align, columns, rows, code;  // code: 2 int, 3 float, 5 float matrix
};

// std140 sizes and alignments of the types a block may hold.
const PackShaderType kPackShaderTypes[] = {
    {"float", 4, 4, 1, 1, 3},  {"vec2", 8, 8, 2, 1, 3},   {"vec3", 12, 16, 3, 1, 3}, {"vec4", 16, 16, 4, 1, 3},
    {"int", 4, 4, 1, 1, 2},    {"ivec2", 8, 8, 2, 1, 2},  {"ivec3", 12, 16, 3, 1, 2}, {"ivec4", 16, 16, 4, 1, 2},
    {"uint", 4, 4, 1, 1, 2},   {"bool", 4, 4, 1, 1, 2},   {"mat2", 32, 16, 2, 2, 5}, {"mat3", 48, 16, 3, 3, 5},
    {"mat4", 64, 16, 4, 4, 5},
};

struct PackShaderVariable {
    std::string name;
    uint32_t buffer, offset, size, code, columns, rows, elements;
};

struct PackShaderBinding {
    std::string name;
    uint32_t slot;
};

struct PackShaderBuffer {
    std::string name;
    uint32_t slot, size = 0;
};

std::string PackShader_Trim(const std::string& s)
{
    // With "\r" in the set, sources with CRLF line ends read like those with LF. A line of blanks
    // only gives an empty string.
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// "#pragma gpu_xxx(name, slot)" -> name and slot.
bool PackShader_Pragma(const std::string& line, const char* kind, PackShaderBinding* out)
{
    const size_t at = line.find(kind);
    if (line.rfind("#pragma", 0) != 0 || at == std::string::npos)
        return false;
    const size_t open = line.find('(', at), comma = line.find(',', at), close = line.find(')', at);
    if (open == std::string::npos || comma == std::string::npos || close == std::string::npos)
        return false;
    out->name = PackShader_Trim(line.substr(open + 1, comma - open - 1));
    out->slot = uint32_t(strtoul(line.c_str() + comma + 1, nullptr, 10));
    return true;
}

// Stores v low byte first over four bytes that must already exist; it never grows the vector.
void PackShader_U32(std::vector<uint8_t>& out, uint32_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

}  // namespace

bool Pack_ShaderStageBlob(const std::string& glsl, bool vertex, std::vector<uint8_t>& out, std::string* error)
{
    std::vector<PackShaderBinding> blockSlots, samplers;
    std::vector<PackShaderBuffer> buffers;
    std::vector<PackShaderVariable> variables;
    std::vector<std::pair<std::string, uint32_t>> inputs;
    std::istringstream in(glsl);
    std::string raw;
    // Index in buffers of the block being read, -1 outside a block. The cursor is the next free
    // byte in that block.
    int32_t openBlock = -1;
    uint32_t cursor = 0;
    while (std::getline(in, raw)) {
        const std::string line = PackShader_Trim(raw);
        PackShaderBinding b;
        if (PackShader_Pragma(line, "gpu_cbuffer", &b)) {
            blockSlots.push_back(b);
            continue;
        }
        if (PackShader_Pragma(line, "gpu_texture", &b)) {
            samplers.push_back(b);
            continue;
        }
        if (openBlock >= 0) {
            if (line.rfind("}", 0) == 0) {
                // A block's size is rounded up to a multiple of 16: with the cursor at 76, (76 +
                // 15) & ~15 gives 80.
                buffers[size_t(openBlock)].size = (cursor + 15u) & ~15u;
                openBlock = -1;
                continue;
            }
            if (line.empty())
                continue;
            // "<type> <name>[<n>];"
            std::istringstream decl(line);
            std::string type, name;
            decl >> type >> name;
            if (!name.empty() && name.back() == ';')
                name.pop_back();
            // 0 stands for "no array", so a written size of 0 is refused below. So is a size given
            // as a constant's name, which strtoul reads as 0.
            uint32_t elements = 0;
            const size_t bracket = name.find('[');
            if (bracket != std::string::npos) {
                elements = uint32_t(strtoul(name.c_str() + bracket + 1, nullptr, 10));
                name.erase(bracket);
                if (elements == 0) {
                    *error = "array " + name + " has no size";
                    return false;
                }
            }
            const PackShaderType* t = nullptr;
            for (const PackShaderType& k : kPackShaderTypes)
                if (type == k.name)
                    t = &k;
            if (!t) {
                *error = "member " + name + " of block " + buffers[size_t(openBlock)].name + " has a type (" + type +
                         ") that cannot be laid out";
                return false;
            }
            // Under std140 each array element starts on a 16-byte boundary, whatever its type, so
            // the elements of float a[3] lie 16 bytes apart.
            const uint32_t align = elements ? 16 : t->align;
            const uint32_t stride = (t->size + 15u) & ~15u;
            // Rounds the cursor up to the alignment: a vec3 after a single float moves from 4 to
            // (4 + 15) / 16 * 16 = 16.
            cursor = (cursor + align - 1) / align * align;
            // The recorded size leaves out the padding after the last element, while the cursor
            // steps over it: float a[3] has size 16 * 2 + 4 = 36, but the next member starts no
            // earlier than 48 bytes on.
            const uint32_t size = elements ? stride * (elements - 1) + t->size : t->size;
            variables.push_back({name, uint32_t(openBlock), cursor, size, t->code, t->columns, t->rows, elements});
            cursor += elements ? stride * elements : t->size;
            continue;
        }
        if (line.find("uniform") != std::string::npos && line.find('{') != std::string::npos) {
            std::istringstream decl(line.substr(line.find("uniform") + 7));
            std::string name;
            decl >> name;
            if (!name.empty() && name.back() == '{')
                name.pop_back();
            uint32_t slot = 0;
            bool named = false;
            for (const PackShaderBinding& s : blockSlots) {
                if (s.name == name) {
                    slot = s.slot;
                    named = true;
                }
            }
            if (!named) {
                *error = "uniform block " + name + " has no gpu_cbuffer pragma";
                return false;
            }
            buffers.push_back({name, slot});
            openBlock = int32_t(buffers.size() - 1);
            cursor = 0;
            continue;
        }
        // Only a vertex stage has its "in" lines listed.
        if (vertex && (line.rfind("in ", 0) == 0 || line.rfind("in\t", 0) == 0)) {
            std::istringstream decl(line.substr(3));
            std::string type, name;
            decl >> type >> name;
            if (!name.empty() && name.back() == ';')
                name.pop_back();
            // The digits at the end are the semantic index: TEXCOORD12 gives TEXCOORD and 12. A
            // name without digits gets index 0.
            size_t digits = name.size();
            while (digits > 0 && isdigit(static_cast<unsigned char>(name[digits - 1])))
                --digits;
            inputs.emplace_back(name.substr(0, digits), uint32_t(strtoul(name.c_str() + digits, nullptr, 10)));
        }
    }
    // Only the closing brace sets a block's size, so a source that ends inside a block is refused.
    if (openBlock >= 0) {
        *error = "uniform block " + buffers[size_t(openBlock)].name + " is not closed";
        return false;
    }

    // Header, the four tables, the names, then the source.
    const uint32_t cbAt = 52, varAt = cbAt + 20 * uint32_t(buffers.size()), smpAt = varAt + 32 * uint32_t(variables.size());
    // The tables lie back to back with rows of 20, 32, 12 and 20 bytes. One block, two variables,
    // one sampler and two inputs put them at 52, 72, 136 and 148, and the names at 188.
    const uint32_t inAt = smpAt + 12 * uint32_t(samplers.size()), namesAt = inAt + 20 * uint32_t(inputs.size());
    // Header and tables start as zeros, so the words that are not set below stay 0.
    out.assign(namesAt, 0);
    // Appends a zero-terminated name and returns its offset from the start of the blob. Appending
    // may move the storage, which is why positions are kept as offsets and not as pointers.
    auto addName = [&](const std::string& name) {
        const uint32_t at = uint32_t(out.size());
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        return at;
    };
    PackShader_U32(out, 4, uint32_t(buffers.size()));
    PackShader_U32(out, 8, uint32_t(variables.size()));
    PackShader_U32(out, 12, uint32_t(samplers.size()));
    PackShader_U32(out, 20, uint32_t(inputs.size()));
    // An empty table gets offset 0 instead of the position it would share with the next table.
    PackShader_U32(out, 28, buffers.empty() ? 0 : cbAt);
    PackShader_U32(out, 32, variables.empty() ? 0 : varAt);
    PackShader_U32(out, 36, samplers.empty() ? 0 : smpAt);
    PackShader_U32(out, 44, inputs.empty() ? 0 : inAt);
    for (size_t i = 0; i < buffers.size(); ++i) {
        const uint32_t at = cbAt + 20 * uint32_t(i), name = addName(buffers[i].name);
        PackShader_U32(out, at, name);
        PackShader_U32(out, at + 4, buffers[i].slot);
        PackShader_U32(out, at + 16, buffers[i].size);
    }
    for (size_t i = 0; i < variables.size(); ++i) {
        const PackShaderVariable& v = variables[i];
        const uint32_t at = varAt + 32 * uint32_t(i), name = addName(v.name);
        const uint32_t fields[8] = {name, v.buffer, v.offset, v.size, v.code, v.columns, v.rows, v.elements};
        for (uint32_t f = 0; f < 8; ++f)
            PackShader_U32(out, at + 4 * f, fields[f]);
    }
    for (size_t i = 0; i < samplers.size(); ++i) {
        const uint32_t at = smpAt + 12 * uint32_t(i), name = addName(samplers[i].name);
        PackShader_U32(out, at, name);
        PackShader_U32(out, at + 4, samplers[i].slot);
    }
    for (size_t i = 0; i < inputs.size(); ++i) {
        const uint32_t at = inAt + 20 * uint32_t(i), name = addName(inputs[i].first);
        PackShader_U32(out, at, name);
        PackShader_U32(out, at + 4, inputs[i].second);
    }
    // The source goes behind the last name, so its offset is known only now. It is copied without
    // a closing zero; the length in the header marks its end.
    PackShader_U32(out, 24, uint32_t(glsl.size()));
    PackShader_U32(out, 48, uint32_t(out.size()));
    out.insert(out.end(), glsl.begin(), glsl.end());
    return true;
}

std::vector<uint8_t> Pack_ShaderErrorBlob(const std::string& text)
{
    std::vector<uint8_t> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}
