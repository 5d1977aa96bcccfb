// Typed buffer values of saved records (instances, rooms, layers): writers, and a
// reader whose reads fail (instead of delivering a stand-in) past the end.
#pragma once

#include <cstdint>
#include <string>

#include "core/IBuffer.h"
#include "core/RValue.h"

inline void SaveI32(IBuffer* b, int32_t v)
{
    RValue r;
    RValue_InitReal(&r, v);
    b->Write(buffer_s32, &r);
}

inline void SaveU32(IBuffer* b, uint32_t v)
{
    RValue r;
    RValue_InitReal(&r, v);
    b->Write(buffer_u32, &r);
}

inline void SaveF32(IBuffer* b, float v)
{
    RValue r;
    RValue_InitReal(&r, v);
    b->Write(buffer_f32, &r);
}

// A missing text is written as the one-character text "\x04".
inline void SaveText(IBuffer* b, const char* text)
{
    RValue r;
    RValue_InitString(&r, text ? text : "\x04");
    b->Write(buffer_string, &r);
    RValue_Release(&r);
}

struct SaveReader {
    IBuffer* b;
    bool ok = true;

    double Next(int32_t type)
    {
        if (!ok) return 0;
        RValue r;
        RValue_InitUndefined(&r);
        if (b->Read(type, &r) != 0) ok = false;
        const double v = ok ? RValue_AsReal(&r) : 0;
        RValue_Release(&r);
        return v;
    }
    int32_t S32() { return static_cast<int32_t>(Next(buffer_s32)); }
    uint32_t U32() { return static_cast<uint32_t>(Next(buffer_u32)); }
    float F32() { return static_cast<float>(Next(buffer_f32)); }
    std::string Text()
    {
        if (!ok) return {};
        RValue r;
        RValue_InitUndefined(&r);
        std::string out;
        if (b->Read(buffer_string, &r) != 0 || KindOf(&r) != VALUE_STRING) ok = false;
        else if (const char* t = RValue_GetText(&r)) out = t;
        RValue_Release(&r);
        return out;
    }
    int64_t Left() const { return static_cast<int64_t>(b->Size()) - b->Position(); }
    // A count whose records of at least minBytes each fit in what is left.
    int32_t Count(int64_t minBytes)
    {
        const int32_t n = S32();
        if (ok && (n < 0 || n * minBytes > Left())) ok = false;
        return ok ? n : 0;
    }
};
