// A small bytecode assembler for interpreter tests and benchmarks: instruction
// words with their operands, and labels for branches.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

// Type codes as instructions name them.
namespace VMAsmTypes {
enum : uint32_t { D = 0, F = 1, I = 2, L = 3, B = 4, V = 5, S = 6, E = 15 };
}

struct VMAsm {
    std::vector<uint32_t> words;
    std::map<int32_t, int32_t> fixups;  // word index of a branch -> label
    std::map<int32_t, int32_t> labels;  // label -> byte offset
    std::map<int32_t, int32_t> offsetConsts;  // word index of a double operand -> label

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
    // A variable reference with the scope in the immediate and no array index
    // (extra: bit 28 read for writing, or bit 31 cleared for an index on the stack).
    static uint32_t Ref(int32_t id, uint32_t extra = 0) { return (static_cast<uint32_t>(id) & 0x7FFFFFFu) | 0xA0000000u | extra; }
    // push.v: the variable id of scope (an index when ref bit 31 is clear).
    VMAsm& PushVar(int32_t scope, int32_t id, uint32_t ref = 0)
    {
        return Op(0xC0, 5, 0, static_cast<uint16_t>(scope)).Raw(ref ? ref : Ref(id));
    }
    // pop.v.<type>: the value of type valueType into the variable id of scope.
    VMAsm& PopVar(int32_t scope, int32_t id, uint32_t valueType, uint32_t ref = 0)
    {
        return Op(0x45, 5, valueType, static_cast<uint16_t>(scope)).Raw(ref ? ref : Ref(id));
    }
    // push.l / push.g / push.b of a variable id.
    VMAsm& PushShort(uint32_t opcode, int32_t id) { return Op(opcode, 5).Raw(static_cast<uint32_t>(id) & 0x7FFFFFFu); }
    // set: comparison kind k of left and right typed operands.
    VMAsm& Set(uint32_t k, uint32_t left, uint32_t right) { return Bin(0x15, left, right, k); }
    // call.i of a function id (built-in row, or script index + 100000) with argc arguments.
    VMAsm& Call(int32_t id, uint16_t argc) { return Op(0xD9, 2, 0, argc).Operand(id); }
    // callv: callee on top, the self value under it, the arguments under those.
    VMAsm& CallV(uint16_t argc) { return Op(0x99, 5, 0, argc); }
    VMAsm& RetOf(uint32_t type) { return Op(0x9C, type); }
    VMAsm& Exit() { return Op(0x9D, 15); }
    VMAsm& PopZ(uint32_t type) { return Op(0x9E, type); }
    VMAsm& Dup(uint32_t type, uint32_t imm) { return Op(0x86, type, 0, imm); }
    // A break instruction with its sub-code (and an int32 operand when given).
    VMAsm& Break(int16_t sub) { return Op(0xFF, 15, 0, static_cast<uint16_t>(sub)); }
    VMAsm& BreakWith(int16_t sub, int32_t operand) { return Op(0xFF, 2, 0, static_cast<uint16_t>(sub)).Operand(operand); }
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
    // push.d of a label's byte offset (a try block's catch or finally offset).
    VMAsm& PushOffsetOf(int32_t label)
    {
        offsetConsts[static_cast<int32_t>(words.size()) + 1] = label;
        return PushD(0);
    }
    // pushenv to its popenv (structForm: the struct on top of the stack) and
    // popenv back to the body.
    VMAsm& PushEnv(int32_t label, bool structForm = false)
    {
        Branch(0xBA, label);
        if (structForm) words.back() |= 0x800000u;
        return *this;
    }
    VMAsm& PopEnv(int32_t label) { return Branch(0xBB, label); }
    // popenv's early form: leaves the statement (no jump).
    VMAsm& PopEnvExit() { return Raw(0xBBF00000u); }
    std::vector<uint8_t> Bytes()
    {
        for (auto& [index, label] : fixups) {
            int32_t offset = (labels.at(label) - index * 4) / 4;
            words[static_cast<size_t>(index)] = (words[static_cast<size_t>(index)] & 0xFF800000u) |
                                                (static_cast<uint32_t>(offset) & 0x7FFFFFu);
        }
        for (auto& [index, label] : offsetConsts) {
            double d = labels.at(label);
            memcpy(&words[static_cast<size_t>(index)], &d, 8);
        }
        std::vector<uint8_t> out(words.size() * 4);
        if (!words.empty()) memcpy(out.data(), words.data(), out.size());
        return out;
    }
};
