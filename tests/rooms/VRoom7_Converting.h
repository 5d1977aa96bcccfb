// A struct argument whose conversion runs game code: its valueOf (and its
// toString) first does what the test set, then gives the test's value.
#pragma once

#include <functional>
#include <string>

#include "NativeMember.h"
#include "core/RValue.h"
#include "core/Struct.h"
#include "core/ZBObjectBase.h"

namespace vroom7 {

struct Conversion {
    std::function<void()> action;  // run by the first conversion only
    double value = 3;              // what valueOf gives
    std::string text = "x";        // what toString gives
};

inline Conversion& TheConversion()
{
    static Conversion c;
    return c;
}

inline void RunConversion()
{
    std::function<void()> action = std::move(TheConversion().action);
    TheConversion().action = nullptr;
    if (action) action();
}

inline void F_VRoom7ValueOf(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RunConversion();
    RValue_SetReal(&r, TheConversion().value);
}

inline void F_VRoom7ToString(RValue& r, CInstance*, CInstance*, int32_t, RValue*)
{
    RunConversion();
    RValue_SetString(&r, TheConversion().text.c_str());
}

// The struct; `action` runs when it is first converted.
inline RValue Converting(std::function<void()> action, double value = 3)
{
    TheConversion().action = std::move(action);
    TheConversion().value = value;
    RValue v;
    ZBObjectBase* o = RValue_SetNewStruct(&v);
    using Native = void (*)(RValue&, CInstance*, CInstance*, int32_t, RValue*);
    const struct {
        const char* name;
        Native fn;
    } methods[] = {{"valueOf", F_VRoom7ValueOf}, {"toString", F_VRoom7ToString}};
    for (const auto& [name, fn] : methods) {
        TestStruct_PutNative(o, name, fn);
    }
    return v;
}

}  // namespace vroom7
