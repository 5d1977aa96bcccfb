// Particle built-ins called as a running game's code calls them, for the
// checks on the runner's rooms.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "Builtins.h"
#include "TestValues.h"

struct ParticleBuiltinCalls {
    // A built-in's result as a number (a handle's id); room changes stay
    // pending, so no error guard that puts the switch code back.
    static double Call(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const uint32_t kind = r.kind & KIND_MASK;
        const double d = kind == VALUE_REF         ? static_cast<double>(static_cast<int32_t>(r.v64 & 0xFFFFFFFF))
                         : kind == VALUE_UNDEFINED ? 0
                                                   : RValue_AsReal(&r);
        RValue_Release(&r);
        return d;
    }
    // A green square type about 13 pixels wide that lives far longer than the test.
    static double GreenSquare()
    {
        using testval::Num;
        const double t = Call("part_type_create", {});
        Call("part_type_shape", {Num(t), Num(2)});
        Call("part_type_size", {Num(t), Num(0.2), Num(0.2), Num(0), Num(0)});
        Call("part_type_colour1", {Num(t), Num(0x00FF00)});
        Call("part_type_life", {Num(t), Num(100000), Num(100000)});
        return t;
    }
};
