// What every compiled game function is written with. A function opens a
// GameFrame (its context and its stack-trace node), then
//   Call<"draw_text">(c, 320, 190, Str<"PAUSED">())  calls a built-in by its table id,
//   Self<"blink_time">(c), Global<"credits">(c), Of<"x">(c, id)  name variables by id,
//   With(c, target, [&](GameCtx& w) { ... })  runs a body for each selected instance,
//   CreateWith(c, Call<"instance_create_layer">(...), body)  creates, then sets up.
// Each name becomes one FunctionRef or VariableRef (registered before start-up,
// bound by the runner at load); each text one string constant made before
// start-up and shared by every use of the same text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "core/Code_Function.h"
#include "core/Code_Link.h"
#include "core/Conversions.h"
#include "core/Code_Variable.h"
#include "core/FunctionTypes.h"
#include "core/RValue.h"
#include "core/StackTrace.h"
#include "helpers/Game_Refs.h"
#include "helpers/Game_Value.h"
#include "library/Function_Math.h"

class CInstance;
class ZBObjectBase;

// A name in a template argument: Call<"draw_text">.
template <size_t N>
struct GameName {
    char text[N];
    constexpr GameName(const char (&s)[N])
    {
        for (size_t i = 0; i < N; ++i) text[i] = s[i];
    }
};

// The self and other a body runs with.
struct GameCtx {
    CInstance* self;
    CInstance* other;
};

// The frame of one compiled function: its context, and its node on the stack
// trace for as long as it runs (popped on every way out, exceptions included).
struct GameFrame : GameCtx {
    StackTraceNode node;
    GameFrame(CInstance* s, CInstance* o, const char* name) : GameCtx{s, o} { StackTrace_Push(&node, name, 0); }
    ~GameFrame() { StackTrace_Pop(&node); }
    GameFrame(const GameFrame&) = delete;
    GameFrame& operator=(const GameFrame&) = delete;
    void Line(int32_t line) { node.line = line; }
};

// ---------------------------------------------------------------------------
// References, one per name

struct GameRefRegistrar {
    explicit GameRefRegistrar(FunctionRef* ref) { GameRefs_AddFunction(ref); }
    explicit GameRefRegistrar(VariableRef* ref) { GameRefs_AddVariable(ref); }
};

template <GameName N>
struct GameFn {
    static inline FunctionRef ref{N.text, -1};
    static inline GameRefRegistrar registrar{&ref};
    static int32_t Id()
    {
        (void)&registrar;  // instantiates the registration with the reference
        return ref.id;
    }
};

template <GameName N>
struct GameVar {
    static inline VariableRef ref{N.text, -1};
    static inline GameRefRegistrar registrar{&ref};
    static int32_t Id()
    {
        (void)&registrar;
        return ref.id;
    }
};

// A string constant: made before start-up, released at exit.
template <GameName N>
struct GameStr {
    static inline RValueConstString value{N.text};
};
template <GameName N>
const RValue* Str()
{
    return GameStr<N>::value.Get();
}

// ---------------------------------------------------------------------------
// Variables

// Reads and writes of a variable by id: on an object (self, other, the global
// object), or through a target value (an instance id or an object index).
// Engine variables go to their accessors; a variable never set reads undefined.
GameValue GameVar_Get(ZBObjectBase* owner, CInstance* self, int32_t id);
void GameVar_Set(ZBObjectBase* owner, CInstance* self, int32_t id, const GameValue& value);
GameValue GameVar_GetOn(GameCtx& c, const GameValue& target, int32_t id);
void GameVar_SetOn(GameCtx& c, const GameValue& target, int32_t id, const GameValue& value);

// The variable functions of the run time (core/Variable.h), for the inline
// path of the game's own names.
bool Variable_GetValue(ZBObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out, bool prepareWrite,
                       bool grow);
bool Variable_SetValue(ZBObjectBase* object, int32_t id, int32_t arrayIndex, RValue* value);

// What both kinds of variable reference offer: reading as a value or a truth,
// and the compound assignments (each reference kind has its assignments).
template <class R>
class GameVarOps {
public:
    operator GameValue() const { return Me().Get(); }
    explicit operator bool() const { return Me().Get().Truth(); }
    double Real() const { return Me().Get().Real(); }
    const R& operator+=(const GameValue& v) const { return Me() = Me().Get() + v; }
    const R& operator-=(const GameValue& v) const { return Me() = Me().Get() - v; }
    const R& operator*=(const GameValue& v) const { return Me() = Me().Get() * v; }
    const R& operator/=(const GameValue& v) const { return Me() = Me().Get() / v; }

private:
    const R& Me() const { return static_cast<const R&>(*this); }
};

// One variable of one object; reads and writes happen when the code asks.
class GameVarRef : public GameVarOps<GameVarRef> {
public:
    GameVarRef(ZBObjectBase* owner, CInstance* self, int32_t id) : m_owner(owner), m_self(self), m_id(id) {}
    GameVarRef(const GameVarRef&) = default;
    const GameVarRef& operator=(const GameValue& v) const
    {
        Set(v);
        return *this;
    }
    const GameVarRef& operator=(const GameVarRef& o) const
    {
        Set(o.Get());
        return *this;
    }

    // The game's own names on an object: straight to the variable functions.
    GameValue Get() const
    {
        if (m_id >= VARIABLE_ID_BASE && m_owner) [[likely]] {
            RValue out;
            RValue_InitUnset(&out);
            if (Variable_GetValue(m_owner, m_id, NO_ARRAY_INDEX, &out, false, false) && KindOf(&out) != VALUE_UNSET)
                return GameValue::Take(&out);
            RValue_Release(&out);
            return GameValue();
        }
        return GameVar_Get(m_owner, m_self, m_id);
    }
    void Set(const GameValue& v) const
    {
        if (m_id >= VARIABLE_ID_BASE && m_owner) [[likely]] {
            Variable_SetValue(m_owner, m_id, NO_ARRAY_INDEX, const_cast<RValue*>(v.Raw()));
            return;
        }
        GameVar_Set(m_owner, m_self, m_id, v);
    }

private:
    ZBObjectBase* m_owner;
    CInstance* m_self;
    int32_t m_id;
};

// One variable of the instance (or the first instance of the object) a value names.
class GameTargetVarRef : public GameVarOps<GameTargetVarRef> {
public:
    GameTargetVarRef(GameCtx& c, const GameValue& target, int32_t id) : m_ctx(&c), m_target(target), m_id(id) {}
    GameTargetVarRef(const GameTargetVarRef&) = default;
    const GameTargetVarRef& operator=(const GameValue& v) const
    {
        Set(v);
        return *this;
    }
    const GameTargetVarRef& operator=(const GameTargetVarRef& o) const
    {
        Set(o.Get());
        return *this;
    }
    GameValue Get() const { return GameVar_GetOn(*m_ctx, m_target, m_id); }
    void Set(const GameValue& v) const { GameVar_SetOn(*m_ctx, m_target, m_id, v); }

private:
    GameCtx* m_ctx;
    GameValue m_target;
    int32_t m_id;
};

template <class R>
bool operator!(const GameVarOps<R>& v)
{
    return !static_cast<bool>(v);
}

inline ZBObjectBase* GameCtx_SelfObject(const GameCtx& c) { return reinterpret_cast<ZBObjectBase*>(c.self); }

template <GameName N>
GameVarRef Self(GameCtx& c)
{
    return GameVarRef(GameCtx_SelfObject(c), c.self, GameVar<N>::Id());
}
template <GameName N>
GameVarRef Other(GameCtx& c)
{
    return GameVarRef(reinterpret_cast<ZBObjectBase*>(c.other), c.other, GameVar<N>::Id());
}
template <GameName N>
GameVarRef Global(GameCtx& c)
{
    return GameVarRef(g_pGlobalObject, c.self, GameVar<N>::Id());
}
template <GameName N>
GameTargetVarRef Of(GameCtx& c, const GameValue& target)
{
    return GameTargetVarRef(c, target, GameVar<N>::Id());
}

// ---------------------------------------------------------------------------
// Calls

// One argument of a call: a value of the caller's (passed as it is, the
// built-ins only read their arguments) or a number made for the call.
class GameArg {
public:
    GameArg(double d) : m_tmp(d), m_p(m_tmp.Raw()) {}
    GameArg(int32_t i) : m_tmp(i), m_p(m_tmp.Raw()) {}
    GameArg(bool b) : m_tmp(b), m_p(m_tmp.Raw()) {}
    GameArg(const GameValue& v) : m_p(const_cast<RValue*>(v.Raw())) {}
    GameArg(const GameVarRef& v) : m_tmp(v.Get()), m_p(m_tmp.Raw()) {}
    GameArg(const GameTargetVarRef& v) : m_tmp(v.Get()), m_p(m_tmp.Raw()) {}
    GameArg(const RValue* v) : m_p(const_cast<RValue*>(v)) {}
    GameArg(RValue* v) : m_p(v) {}
    // Any other pointer (a `const char*`, an instance) would become the bool true.
    template <class T>
    GameArg(T*) = delete;
    GameArg(const GameArg&) = delete;
    GameArg& operator=(const GameArg&) = delete;
    RValue* Ptr() const { return m_p; }

private:
    GameValue m_tmp;
    RValue* m_p;
};

static_assert(std::is_convertible_v<const RValue*, GameArg>);
static_assert(!std::is_convertible_v<const char*, GameArg>);
static_assert(!std::is_convertible_v<CInstance*, GameArg>);

inline GameValue GameCall_Builtin(GameCtx& c, int32_t id, int32_t argc, RValue** args)
{
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    Builtin_Call(c.self, c.other, result, argc, id, args);
    return GameValue::Take(&result);
}

// The twelve math built-ins compiled code calls in their native form (the
// direct forms of library/Function_Math.h): numbers in, a number out, no
// argument array through the table. They share their twins' algorithms and
// draws, so a call gives what the built-in gives.
enum class GameMathForm {
    None, Choose, Cos, DegToRad, IRandom, IRandomRange, LengthDirX, LengthDirY, Max, Min, PointDirection,
    RandomRange, Sign
};

template <size_t N, size_t M>
constexpr bool GameName_Is(const GameName<N>& name, const char (&text)[M])
{
    if (N != M) return false;
    for (size_t i = 0; i < N; ++i)
        if (name.text[i] != text[i]) return false;
    return true;
}

template <GameName N>
constexpr GameMathForm GameMath_FormOf()
{
    if (GameName_Is(N, "choose")) return GameMathForm::Choose;
    if (GameName_Is(N, "cos")) return GameMathForm::Cos;
    if (GameName_Is(N, "degtorad")) return GameMathForm::DegToRad;
    if (GameName_Is(N, "irandom")) return GameMathForm::IRandom;
    if (GameName_Is(N, "irandom_range")) return GameMathForm::IRandomRange;
    if (GameName_Is(N, "lengthdir_x")) return GameMathForm::LengthDirX;
    if (GameName_Is(N, "lengthdir_y")) return GameMathForm::LengthDirY;
    if (GameName_Is(N, "max")) return GameMathForm::Max;
    if (GameName_Is(N, "min")) return GameMathForm::Min;
    if (GameName_Is(N, "point_direction")) return GameMathForm::PointDirection;
    if (GameName_Is(N, "random_range")) return GameMathForm::RandomRange;
    if (GameName_Is(N, "sign")) return GameMathForm::Sign;
    return GameMathForm::None;
}

inline double GameMath_Real(const GameArg& a) { return RValue_ToReal(a.Ptr()); }
inline float GameMath_Float(const GameArg& a) { return static_cast<float>(RValue_ToReal(a.Ptr())); }
inline int64_t GameMath_Int64(const GameArg& a) { return Math_DirectInt64(a.Ptr()); }

template <GameMathForm F, class... A>
GameValue GameMath_Call(A&&... a)
{
    constexpr size_t n = sizeof...(A);
    const GameArg args[] = {std::forward<A>(a)...};
    using enum GameMathForm;
    if constexpr (F == Choose || F == Max || F == Min) {
        RValue* ptrs[n];
        for (size_t i = 0; i < n; ++i) ptrs[i] = args[i].Ptr();
        RValue result;
        result.v64 = 0;
        result.flags = 0;
        result.kind = VALUE_UNDEFINED;
        const int32_t count = static_cast<int32_t>(n);
        if constexpr (F == Choose) Math_Choose(&result, count, ptrs);
        else if constexpr (F == Max) Math_Max(&result, count, ptrs);
        else Math_Min(&result, count, ptrs);
        return GameValue::Take(&result);
    } else if constexpr (F == Cos || F == DegToRad || F == Sign || F == IRandom) {
        static_assert(n == 1, "one argument");
        if constexpr (F == Cos) return GameValue(Math_Cos(GameMath_Real(args[0])));
        else if constexpr (F == DegToRad) return GameValue(Math_DegToRad(GameMath_Real(args[0])));
        else if constexpr (F == Sign) return GameValue(Math_Sign(GameMath_Real(args[0])));
        else return GameValue(Math_IRandom(GameMath_Int64(args[0])));
    } else if constexpr (F == IRandomRange || F == RandomRange) {
        static_assert(n == 2, "two arguments");
        if constexpr (F == IRandomRange) return GameValue(Math_IRandomRange(GameMath_Int64(args[0]), GameMath_Int64(args[1])));
        else return GameValue(Math_RandomRange(GameMath_Real(args[0]), GameMath_Real(args[1])));
    } else if constexpr (F == LengthDirX || F == LengthDirY) {
        static_assert(n == 2, "two arguments");
        const float length = GameMath_Float(args[0]), direction = GameMath_Float(args[1]);
        return GameValue(static_cast<double>(F == LengthDirX ? Math_LengthDirX(length, direction)
                                                             : Math_LengthDirY(length, direction)));
    } else {
        static_assert(n == 4, "four arguments");
        return GameValue(static_cast<double>(Math_PointDirection(GameMath_Float(args[0]), GameMath_Float(args[1]),
                                                                 GameMath_Float(args[2]), GameMath_Float(args[3]))));
    }
}

// A built-in by name: Call<"draw_text">(c, x, y, text).
template <GameName N, class... A>
GameValue Call(GameCtx& c, A&&... a)
{
    constexpr GameMathForm form = GameMath_FormOf<N>();
    if constexpr (form != GameMathForm::None && sizeof...(A) > 0) {
        return GameMath_Call<form>(std::forward<A>(a)...);
    } else if constexpr (sizeof...(A) == 0) {
        return GameCall_Builtin(c, GameFn<N>::Id(), 0, nullptr);
    } else {
        const GameArg args[] = {std::forward<A>(a)...};
        RValue* ptrs[sizeof...(A)];
        for (size_t i = 0; i < sizeof...(A); ++i) ptrs[i] = args[i].Ptr();
        return GameCall_Builtin(c, GameFn<N>::Id(), static_cast<int32_t>(sizeof...(A)), ptrs);
    }
}

// A compiled script of the game, called directly in the script form.
template <class... A>
GameValue CallScript(GameCtx& c, TCompiledScript fn, A&&... a)
{
    RValue result;
    result.v64 = 0;
    result.flags = 0;
    result.kind = VALUE_UNDEFINED;
    if constexpr (sizeof...(A) == 0) {
        fn(c.self, c.other, &result, 0, nullptr);
    } else {
        const GameArg args[] = {std::forward<A>(a)...};
        RValue* ptrs[sizeof...(A)];
        for (size_t i = 0; i < sizeof...(A); ++i) ptrs[i] = args[i].Ptr();
        fn(c.self, c.other, &result, static_cast<int32_t>(sizeof...(A)), ptrs);
    }
    return GameValue::Take(&result);
}

// Argument i of a script (undefined when the caller gave fewer).
inline GameValue GameScript_Arg(int32_t argc, RValue** args, int32_t i)
{
    return (i < argc && args && args[i]) ? GameValue(args[i]) : GameValue();
}
// Makes the script's result the value and returns it.
inline RValue* GameScript_Return(RValue* result, GameValue value)
{
    RValue_Release(result);
    *result = *value.Raw();
    *value.Raw() = RValue{};
    value.Raw()->kind = VALUE_UNDEFINED;
    return result;
}

// ---------------------------------------------------------------------------
// with

// Runs body(inner context) once for each object the target selects, self
// being that object and other the outer self; self and other are back
// afterwards (also when the body throws). A body returning false ends the
// walk early. Returns how many objects were selected.
using GameWithBody = bool (*)(GameCtx& inner, void* closure);
int32_t GameWith_Run(GameCtx& c, const GameValue& target, GameWithBody body, void* closure);

template <class F>
int32_t With(GameCtx& c, const GameValue& target, F&& body)
{
    GameWithBody run = [](GameCtx& inner, void* closure) -> bool {
        F& f = *static_cast<std::remove_reference_t<F>*>(closure);
        if constexpr (std::is_same_v<decltype(f(inner)), bool>) {
            return f(inner);
        } else {
            f(inner);
            return true;
        }
    };
    return GameWith_Run(c, target, run, const_cast<void*>(static_cast<const void*>(&body)));
}

// with over a new instance: body sets it up; the instance's id is returned.
template <class F>
GameValue CreateWith(GameCtx& c, GameValue created, F&& body)
{
    With(c, created, std::forward<F>(body));
    return created;
}
