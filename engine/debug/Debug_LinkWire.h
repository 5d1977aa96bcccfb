// The debugger packets' reader and reply writer. The reader checks every
// field against the bytes left and remembers the first failure; the request
// is then refused whole and the connection closed with that reason.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "debug/Debug_LinkTypes.h"

struct DebugReader {
    const uint8_t* cursor;
    const uint8_t* end;
    int32_t failure = -1;  // a DebugDropReason once a read ran out

    bool Ok() const { return failure < 0; }
    void Fail(int32_t reason)
    {
        if (failure < 0) failure = reason;
        cursor = end;
    }
    size_t Left() const { return static_cast<size_t>(end - cursor); }
    bool Take(void* out, size_t n)
    {
        if (failure >= 0 || Left() < n) {
            Fail(DEBUG_DROP_TRUNCATED);
            memset(out, 0, n);
            return false;
        }
        memcpy(out, cursor, n);
        cursor += n;
        return true;
    }
    uint32_t U32()
    {
        uint8_t b[4];
        Take(b, 4);
        return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
    }
    int32_t S32() { return static_cast<int32_t>(U32()); }
    uint64_t U64()
    {
        const uint64_t low = U32();
        return low | (static_cast<uint64_t>(U32()) << 32);
    }
    double F64()
    {
        const uint64_t bits = U64();
        double d;
        memcpy(&d, &bits, sizeof d);
        return d;
    }
    // A u32 length, then that many bytes (a trailing 0 is not part of the text).
    std::string String()
    {
        const uint32_t n = U32();
        if (!Ok()) return {};
        if (n > Left()) {
            Fail(DEBUG_DROP_TRUNCATED);
            return {};
        }
        std::string s(reinterpret_cast<const char*>(cursor), n);
        cursor += n;
        while (!s.empty() && s.back() == 0) s.pop_back();
        return s;
    }
    // A count of records of at least minBytes each: refused when the bytes
    // left cannot hold them.
    bool Count(int64_t n, size_t minBytes)
    {
        if (n < 0 || static_cast<uint64_t>(n) * minBytes > Left()) {
            Fail(DEBUG_DROP_TRUNCATED);
            return false;
        }
        return Ok();
    }
};

struct DebugWriter {
    std::vector<uint8_t> bytes;
    void Raw(const void* p, size_t n)
    {
        const auto* b = static_cast<const uint8_t*>(p);
        bytes.insert(bytes.end(), b, b + n);
    }
    void U16(uint16_t v) { Raw(&v, 2); }
    void U32(uint32_t v)
    {
        const uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                              static_cast<uint8_t>(v >> 24)};
        Raw(b, 4);
    }
    void S32(int32_t v) { U32(static_cast<uint32_t>(v)); }
    void U64(uint64_t v)
    {
        U32(static_cast<uint32_t>(v));
        U32(static_cast<uint32_t>(v >> 32));
    }
    void F32(float v) { Raw(&v, 4); }
    void F64(double v) { Raw(&v, 8); }
    // u32 length counting the 0, the bytes, the 0 (a missing text is "<null>").
    void String(const char* s)
    {
        if (s == nullptr) s = "<null>";
        const size_t n = strlen(s);
        U32(static_cast<uint32_t>(n + 1));
        Raw(s, n + 1);
    }
    void PatchU32(size_t at, uint32_t v)
    {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
};

// Before each item of a request after its first: false (and the request
// failed) once the reply has grown past the link's reply cap.
bool Debug_ReplyHasRoom(DebugReader& in, const DebugWriter& out);

struct RValue;
// A value: its kind word, then its payload (arrays and structs as handles).
void Debug_WriteValue(DebugWriter& out, const RValue* v);

// The body of one data request (a command of its own or a batch entry);
// false for a command that has no data reply.
bool Debug_ReadCommand(int32_t command, DebugReader& in, DebugWriter& out);
// The data writers' commands (Debug_LinkData.cpp); false for other numbers.
bool Debug_WriteDataCommand(int32_t command, DebugReader& in, DebugWriter& out);
// The game description of command 2 and the breakpoints of command 9
// (Debug_LinkCode.cpp).
void Debug_WriteGameDescription(DebugWriter& out);
void Debug_SetBreakpoints(DebugReader& in);
