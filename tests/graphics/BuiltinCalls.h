// Calls of built-ins for the renderer's tests: results as numbers or arrays of
// numbers, arrays of numbers as arguments, and the reported texts.
#pragma once

#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "core/Array.h"
#include "core/Error.h"

namespace builtincalls {

inline double Real(const char* name, std::vector<RValue> args = {})
{
    RValue r = CallBuiltin(name, std::move(args));
    const double v = RValue_AsReal(&r);
    RValue_Release(&r);
    return v;
}

// The elements of an array result; empty when the result is no array.
inline std::vector<double> Array(const char* name, std::vector<RValue> args = {})
{
    RValue r = CallBuiltin(name, std::move(args));
    std::vector<double> out;
    if (KindOf(&r) == VALUE_ARRAY)
        for (int32_t i = 0; i < Array_Length(r.pRefArray); ++i) out.push_back(RValue_AsReal(&r.pRefArray->items[i]));
    RValue_Release(&r);
    return out;
}

inline RValue NumArray(const std::vector<double>& values)
{
    RValue v;
    RefArray* a = RValue_InitArray(&v);
    Array_Resize(a, int32_t(values.size()));
    for (size_t i = 0; i < values.size(); ++i) RValue_SetReal(Array_ItemPtr(a, int32_t(i)), values[i]);
    return v;
}

// Whether the text was reported on the error or release console since the
// last call; both are cleared.
inline bool Reported(ConsoleCapture& capture, const std::string& text)
{
    const bool found = capture.release.m_text.find(text) != std::string::npos ||
                       capture.error.m_text.find(text) != std::string::npos;
    capture.release.m_text.clear();
    capture.error.m_text.clear();
    g_ErrorAbortRequested = false;
    return found;
}

}  // namespace builtincalls
