// A small bytecode assembler for interpreter tests and benchmarks: instruction
// words with their operands, and labels for branches.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

struct VMAsm {
    std::vector<uint32_t> words;
    std::map<int32_t, int32_t> fixups;  // word index of a branch -> label
    std::map<int32_t, int32_t> labels;  // label -> byte offset

    int32_t Here() const { return static_cast<int32_t>(words.size() * 4); }
    static uint32_t Word(uint32_t opcode, uint32_t first = 0, uint32_t second = 0, uint32_t low = 0)
    {
        return (opcode << 24) | ((second & 15) << 20) | ((first & 15) << 16) | (low & 0xFFFF);
    }
    VMAsm& Raw(uint32_t w)
    {
        words.push_back(w);
        return *this;
    }
    VMAsm& Op(uint32_t opcode, uint32_t first = 0, uint32_t second = 0, uint32_t low = 0)
    {
        return Raw(Word(opcode, first, second, low));
    }
    template <typename T>
    VMAsm& Operand(const T& v)
    {
        uint32_t w[2] = {0, 0};
        memcpy(w, &v, sizeof(T));
        for (size_t i = 0; i < (sizeof(T) + 3) / 4; i++) words.push_back(w[i]);
        return *this;
    }
    VMAsm& PushD(double d) { return Op(0xC0, 0).Operand(d); }
    VMAsm& PushF(float f) { return Op(0xC0, 1).Operand(f); }
    VMAsm& PushI(int32_t i) { return Op(0xC0, 2).Operand(i); }
    VMAsm& PushL(int64_t l) { return Op(0xC0, 3).Operand(l); }
    VMAsm& PushB(int32_t b) { return Op(0xC0, 4).Operand(b); }
    VMAsm& PushImm(int16_t v) { return Op(0x84, 15, 0, static_cast<uint16_t>(v)); }
    // A binary operator: right type on top, left type below it.
    VMAsm& Bin(uint32_t opcode, uint32_t left, uint32_t right, uint32_t mode = 0, uint32_t flags = 0)
    {
        return Raw(Word(opcode, right, left, flags) | (mode << 8));
    }
    VMAsm& Conv(uint32_t from, uint32_t to, uint32_t mode = 0) { return Raw(Word(0x07, from, to) | (mode << 8)); }
    VMAsm& Ret() { return Op(0x9C, 5); }
    VMAsm& Label(int32_t label)
    {
        labels[label] = Here();
        return *this;
    }
    // b (0xB6), bt (0xB7), bf (0xB8) to a label.
    VMAsm& Branch(uint32_t opcode, int32_t label)
    {
        fixups[static_cast<int32_t>(words.size())] = label;
        return Raw(opcode << 24);
    }
    std::vector<uint8_t> Bytes()
    {
        for (auto& [index, label] : fixups) {
            int32_t offset = (labels.at(label) - index * 4) / 4;
            words[static_cast<size_t>(index)] = (words[static_cast<size_t>(index)] & 0xFF000000u) |
                                                (static_cast<uint32_t>(offset) & 0x7FFFFFu);
        }
        std::vector<uint8_t> out(words.size() * 4);
        if (!words.empty()) memcpy(out.data(), words.data(), out.size());
        return out;
    }
};
