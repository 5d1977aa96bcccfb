// The value game code computes with: a script value that owns its payload,
// with the run time's arithmetic, its comparison (numbers within the
// comparison epsilon are equal) and its truth (a number above 0.5 is true).
#pragma once

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "core/Conversions.h"
#include "core/RValue.h"

class GameValue {
public:
    GameValue() { Set(0.0, VALUE_UNDEFINED); }
    GameValue(double d) { Set(d, VALUE_NUMBER); }
    GameValue(int32_t i) { Set(static_cast<double>(i), VALUE_NUMBER); }
    GameValue(bool b) { Set(b ? 1.0 : 0.0, VALUE_BOOL); }
    // No pointer turns into a value by itself: without this, a pointer passed
    // where a value is expected (a string constant's `const RValue*`, a
    // `const char*`) would quietly become the bool true. A text is passed as
    // a string constant (Str<"...">), copied into a value explicitly.
    template <class T>
    GameValue(T*) = delete;
    // A copy of a value (a new reference for strings, arrays and structs).
    explicit GameValue(const RValue* src) { RValue_CopyConstruct(&m_v, src); }
    explicit GameValue(RValue* src) : GameValue(static_cast<const RValue*>(src)) {}
    GameValue(const GameValue& o) { RValue_CopyConstruct(&m_v, &o.m_v); }
    GameValue(GameValue&& o) noexcept : m_v(o.m_v) { o.Set(0.0, VALUE_UNDEFINED); }
    ~GameValue() { RValue_Release(&m_v); }
    GameValue& operator=(GameValue o) noexcept
    {
        RValue t = m_v;
        m_v = o.m_v;
        o.m_v = t;
        return *this;
    }

    // Takes over a value (the source is left undefined and owns nothing).
    static GameValue Take(RValue* src)
    {
        GameValue v;
        v.m_v = *src;
        src->bits = 0;
        src->flags = 0;
        src->kind = VALUE_UNDEFINED;
        return v;
    }

    RValue* Raw() { return &m_v; }
    const RValue* Raw() const { return &m_v; }
    uint32_t Kind() const { return m_v.kind & KIND_MASK; }
    bool IsNumber() const { return Kind() == VALUE_NUMBER; }
    bool IsUndefined() const { return Kind() == VALUE_UNDEFINED || Kind() == VALUE_UNSET; }

    double Real() const { return Kind() == VALUE_NUMBER ? m_v.val : RValue_ToReal(&m_v); }
    int32_t Int() const { return RValue_ToInt32(&m_v); }
    // The run time's truth: numbers and bools above 0.5.
    bool Truth() const
    {
        const uint32_t k = Kind();
        if (k == VALUE_NUMBER || k == VALUE_BOOL) return m_v.val > 0.5;
        return RValue_ToBool(&m_v);
    }
    explicit operator bool() const { return Truth(); }

private:
    void Set(double d, uint32_t kind)
    {
        m_v.val = d;
        m_v.flags = 0;
        m_v.kind = kind;
    }
    RValue m_v;
};

// A pointer converts into a value only when asked for by name.
static_assert(!std::is_convertible_v<const RValue*, GameValue>);
static_assert(!std::is_convertible_v<RValue*, GameValue>);
static_assert(!std::is_convertible_v<const char*, GameValue>);
static_assert(std::is_constructible_v<GameValue, const RValue*>);

// -1 less, 0 equal (within the comparison epsilon), 1 greater or unequal, -2
// not comparable.
inline int32_t GameValue_Compare(const GameValue& a, const GameValue& b, bool ordering)
{
    if (a.IsNumber() && b.IsNumber()) {
        const double d = a.Raw()->val - b.Raw()->val;
        if (!std::isnan(d)) {
            if (std::fabs(d) <= g_CompareEpsilon) return 0;
            return d < 0 ? -1 : 1;
        }
    }
    return RValue_Compare(a.Raw(), b.Raw(), g_CompareEpsilon, ordering);
}

inline bool operator==(const GameValue& a, const GameValue& b) { return GameValue_Compare(a, b, false) == 0; }
inline bool operator!=(const GameValue& a, const GameValue& b) { return GameValue_Compare(a, b, false) != 0; }
inline bool operator<(const GameValue& a, const GameValue& b) { return GameValue_Compare(a, b, true) == -1; }
inline bool operator>(const GameValue& a, const GameValue& b) { return GameValue_Compare(a, b, true) == 1; }
inline bool operator<=(const GameValue& a, const GameValue& b)
{
    const int32_t r = GameValue_Compare(a, b, true);
    return r == -1 || r == 0;
}
inline bool operator>=(const GameValue& a, const GameValue& b)
{
    const int32_t r = GameValue_Compare(a, b, true);
    return r == 0 || r == 1;
}

// The script arithmetic: numbers directly, every other kind (string joins,
// integers, the errors of unsuitable operands) through the run time's operators.
inline GameValue operator+(const GameValue& a, const GameValue& b)
{
    if (a.IsNumber() && b.IsNumber()) return GameValue(a.Raw()->val + b.Raw()->val);
    GameValue r(a);
    RValue_Add(r.Raw(), b.Raw());
    return r;
}
inline GameValue operator-(const GameValue& a, const GameValue& b)
{
    if (a.IsNumber() && b.IsNumber()) return GameValue(a.Raw()->val - b.Raw()->val);
    GameValue r(a);
    RValue_Sub(r.Raw(), b.Raw());
    return r;
}
inline GameValue operator*(const GameValue& a, const GameValue& b)
{
    if (a.IsNumber() && b.IsNumber()) return GameValue(a.Raw()->val * b.Raw()->val);
    GameValue r(a);
    RValue_Mul(r.Raw(), b.Raw());
    return r;
}
inline GameValue operator/(const GameValue& a, const GameValue& b)
{
    if (a.IsNumber() && b.IsNumber()) return GameValue(a.Raw()->val / b.Raw()->val);
    GameValue r(a);
    RValue_Div(r.Raw(), b.Raw());
    return r;
}
inline GameValue operator-(const GameValue& a) { return GameValue(0.0) - a; }
inline bool operator!(const GameValue& a) { return !a.Truth(); }
