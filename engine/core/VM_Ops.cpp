// The interpreter's arithmetic, bitwise, shift, negation, not and conversion
// instructions: a typed path over the stack elements the compiler declared and
// generic paths over values with the script language's conversions.
#include "core/VM_Ops.h"

#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "core/Conversions.h"
#include "core/Error.h"
#include "core/Exception.h"
#include "core/JS_Convert.h"
#include "core/VM_Fast.h"
#include "core/VM_Handlers.h"
#include "core/VM_Stack.h"
#include "core/VM_State.h"
#include "platform/MemoryManager.h"

namespace {

// Refined operand kinds (type codes); NONE for one that was refused or absent.
enum : int32_t { OPK_D = 0, OPK_I = 2, OPK_L = 3, OPK_B = 4, OPK_S = 6, OPK_NONE = 8 };

// One operand as VMOps_Read found it; kind says which field counts. A stack int 5 gives OPK_I with
// l = 5 and d left at 0.0. While s is set, the operand owes that string a release, so code that
// releases it or passes it on must null s.
struct VMOperand {
    int32_t kind = OPK_NONE;
    double d = 0.0;
    int64_t l = 0;  // int32, int64 and bool operands
    RefString* s = nullptr;
};

// The order matters: the values index kVMBin and kVMGeneric, the first three are the op codes 0 to
// 2 of VM_ArithFast, and VMOps_Binary and VMOps_Generic test ranges with op <= OP_MUL and op <=
// OP_MOD.
enum VMBinOp { OP_ADD, OP_SUB, OP_MUL, OP_DIV, OP_REM, OP_MOD, OP_AND, OP_OR, OP_XOR, OP_SHL, OP_SHR };


// name is the prefix for messages put together at run time. executionError is kept as a whole text
// because the spacing before its colons differs between rows.
struct VMBinInfo {
    const char* name;
    const char* executionError;
};

// One row per VMBinOp, in the enum's order.
const VMBinInfo kVMBin[] = {
    {"DoAdd", "DoAdd :: Execution Error"}, {"DoSub", "DoSub:: Execution Error"}, {"DoMul", "DoMul :: Execution Error"},
    {"DoDiv", "DoDiv :: Execution Error"}, {"DoRem", "DoRem :: Execution Error"}, {"DoMod", "DoMod :: Execution Error"},
    {"DoAnd", "DoAnd :: Execution Error"}, {"DoOr", "DoOr :: Execution Error"},   {"DoXor", "DoXor :: Execution Error"},
    {"DoShl", "DoShl :: Execution Error"}, {"DoShr", "DoShr :: Execution Error"},
};

// The kind is the last four bytes of a 16-byte value element. It is copied out with memcpy because
// elements of 4 and 8 bytes share the stack, so a value need not lie on its natural alignment.
uint32_t VMOps_KindWord(const uint8_t* p)
{
    uint32_t k;
    memcpy(&k, p + 12, 4);
    return k;
}

// The refused-kind message of a binary operator's operand (side 1 right, 2 left).
void VMOps_OperandError(VMState* st, VMBinOp op, int32_t side, uint32_t kind)
{
    const char* text = kind == VALUE_ARRAY ? "illegal array use"
                       : kind == VALUE_PTR ? "illegal pointer use"
                       : kind == VALUE_UNDEFINED ? "undefined value"
                                                 : "Malformed variable";
    // Multiplication words its refusals without the handler's name, and an array on its left side
    // counts as malformed rather than as illegal array use.
    if (op == OP_MUL) {
        if (kind != VALUE_ARRAY && kind != VALUE_PTR && kind != VALUE_UNDEFINED) text = "Variable is malformed";
        if (side == 2 && kind == VALUE_ARRAY) text = "Variable is malformed";
        VM_Error(st, "%s", text);
        return;
    }
    // An array on the right of an add gives "DoAdd :1: illegal array use", on the left "DoAdd :2:
    // illegal array use". Only the right side of a left shift has no side number.
    const char* sep = side == 2 ? " :2: " : (op == OP_SHL ? " :: " : " :1: ");
    VM_Error(st, "%s%s%s", kVMBin[op].name, sep, text);
}

// Reads one typed operand; returns its stack size.
int32_t VMOps_Read(VMOperand* o, uint32_t type, const uint8_t* p, VMState* st, VMBinOp op, int32_t side)
{
    // The returned size is what the caller steps over to reach the next element, so it must match
    // the declared type even when the operand is refused. An unknown type gives 0 and leaves kind
    // at OPK_NONE.
    switch (type) {
    case VMT_DOUBLE: memcpy(&o->d, p, 8); o->kind = OPK_D; return 8;
    case VMT_FLOAT: {
        float f;
        memcpy(&f, p, 4);
        o->d = f;
        o->kind = OPK_D;
        return 4;
    }
    // Both are four bytes and share l; only the kind keeps them apart, and the pair tables treat
    // OPK_B quite differently from OPK_I.
    case VMT_INT:
    case VMT_BOOL: {
        int32_t i = VM_ReadInt32(p);
        o->l = i;
        o->kind = type == VMT_INT ? OPK_I : OPK_B;
        return 4;
    }
    case VMT_LONG: memcpy(&o->l, p, 8); o->kind = OPK_L; return 8;
    case VMT_STRING: memcpy(&o->s, p, 8); o->kind = OPK_S; return 8;
    case VMT_VAR: {
        uint32_t kind = VMOps_KindWord(p);
        switch (kind) {
        // A bool held in a variable is stored as a double and joins the numbers here. OPK_B
        // therefore comes only from an element declared VMT_BOOL.
        case VALUE_NUMBER:
        case VALUE_BOOL: memcpy(&o->d, p, 8); o->kind = OPK_D; break;
        case VALUE_STRING: memcpy(&o->s, p, 8); o->kind = OPK_S; break;
        case VALUE_INT32: {
            int32_t i = VM_ReadInt32(p);
            o->l = i;
            o->kind = OPK_I;
            break;
        }
        case VALUE_INT64: memcpy(&o->l, p, 8); o->kind = OPK_L; break;
        // If the report returns, kind is still OPK_NONE. No pair table accepts that, so
        // VMOps_Typed goes on to its execution error.
        default: VMOps_OperandError(st, op, side, kind); break;
        }
        return 16;
    }
    default: return 0;
    }
}

// Parses a string element as a double and releases it; a failure is reported
// once the string is released, so a raised report leaves nothing behind.
double VMOps_ParseReleasing(RefString* s, bool* failed)
{
    double d = VM_StringToFloat(VM_StringText(s), false, failed);
    // The text is copied before the release, which may free the characters the report still has to
    // print.
    std::string text = *failed ? VM_StringText(s) : "";
    if (s) RefString_Release(s);
    if (*failed) Error_Report("unable to convert string \"%s\" to float", text.c_str());
    return d;
}

// The operand's string as a double; the string element is consumed.
void VMOps_StringToDouble(VMOperand* o, VMState* st, VMBinOp op, int32_t side, bool declaredVar)
{
    bool failed = false;
    RefString* s = o->s;
    o->s = nullptr;  // released by the parse, also when its report raises
    double d = VMOps_ParseReleasing(s, &failed);
    if (failed) {
        // Only a right operand declared as a variable in DoDiv or DoRem gets the side number:
        // "DoDiv :1: Execution Engine - ..."; the other cases read " :: ".
        const char* sep = (side == 1 && declaredVar && (op == OP_DIV || op == OP_REM)) ? " :1: " : " :: ";
        VM_Error(st, "%s%sExecution Engine - Cannot operate on string type", kVMBin[op].name, sep);
    }
    // When the error returns, the operand still becomes a number, 0.0, so the pair tables after
    // this never see a string from this path.
    o->kind = OPK_D;
    o->d = failed ? 0.0 : d;
}

// What a pair table hands to VMOps_Write. OPK_NONE means that there is nothing to push, as after a
// divide by zero that was reported and counted as handled.
struct VMResult {
    int32_t kind = OPK_NONE;  // OPK_D, OPK_I, OPK_L, OPK_B or OPK_S
    double d = 0.0;
    int64_t l = 0;
    RefString* s = nullptr;
};

// Writes the result below top: a whole value when asValue, else the typed element.
uint8_t* VMOps_Write(uint8_t* top, const VMResult& r, bool asValue)
{
    // Without a result only the operands are popped: top already lies past both of them.
    if (r.kind == OPK_NONE) return top;
    if (asValue) {
        RValue v;
        v.flags = 0;
        switch (r.kind) {
        case OPK_D: v.val = r.d; v.kind = VALUE_NUMBER; break;
        // v64 is zeroed first so that the four bytes beside the int32 are defined when the whole
        // 16 bytes are copied to the stack.
        case OPK_I: v.v64 = 0; v.v32 = static_cast<int32_t>(r.l); v.kind = VALUE_INT32; break;
        case OPK_L: v.v64 = r.l; v.kind = VALUE_INT64; break;
        // A bool value carries its truth as a double, which is how VMOps_Read takes it back from a
        // variable.
        case OPK_B: v.val = static_cast<double>(r.l); v.kind = VALUE_BOOL; break;
        // The string's reference moves into the stack element; nothing is retained here, so r.s
        // must not be released afterwards.
        default: v.pRefString = r.s; v.kind = VALUE_STRING; break;
        }
        top -= 16;
        memcpy(top, &v, 16);
        return top;
    }
    switch (r.kind) {
    case OPK_D: top -= 8; memcpy(top, &r.d, 8); break;
    case OPK_L: top -= 8; memcpy(top, &r.l, 8); break;
    case OPK_S: top -= 8; memcpy(top, &r.s, 8); break;
    // Int and bool results take four bytes; the other typed results take eight.
    default: {
        int32_t i = static_cast<int32_t>(r.l);
        top -= 4;
        memcpy(top, &i, 4);
        break;
    }
    }
    return top;
}

VMResult VMOps_Double(double d) { VMResult r; r.kind = OPK_D; r.d = d; return r; }
// An int32 result is cut to 32 bits here, so callers may pass a wider intermediate; the other
// kinds keep v whole.
VMResult VMOps_Int(int64_t v, int32_t kind) { VMResult r; r.kind = kind; r.l = kind == OPK_I ? static_cast<int32_t>(v) : v; return r; }

// Wrapping integer arithmetic: the most negative value by -1 gives itself
// (quotient) and 0 (remainder) instead of trapping.
int64_t VMOps_Wrap(uint64_t v, bool wide) { return wide ? static_cast<int64_t>(v) : static_cast<int32_t>(static_cast<uint32_t>(v)); }
// b must not be zero: callers test it first. With a = -2147483648 and b = -1 in 32 bits, the
// unsigned negation gives 2147483648, whose low 32 bits read as -2147483648 again.
int64_t VMOps_Quot(int64_t a, int64_t b, bool wide)
{
    if (b == -1) return VMOps_Wrap(0 - static_cast<uint64_t>(a), wide);
    return wide ? a / b : static_cast<int32_t>(a) / static_cast<int32_t>(b);
}
// As with the quotient, b must not be zero. The result takes the sign of a, as C++ division
// truncates: -7 by 3 leaves -1.
int64_t VMOps_Rem(int64_t a, int64_t b, bool wide)
{
    if (b == -1) return 0;
    return wide ? a % b : static_cast<int32_t>(a) % static_cast<int32_t>(b);
}

// Takes over a buffer from MEM_ALLOC and returns the string with its one reference. The local
// value is only a carrier and is deliberately not released.
RefString* VMOps_NewString(char* owned)
{
    RValue v;
    RValue_InitStringOwned(&v, owned);
    return v.pRefString;
}

// The pairs every arithmetic table shares: doubles, int32 and int64 (sign-extended).
bool VMOps_Numeric(int32_t lk, int32_t rk, const VMOperand& a, const VMOperand& b, VMBinOp op, VMState* st, VMResult* r)
{
    // Bool operands are no numbers here: an add with a declared bool finds no pair and ends in the
    // execution error.
    bool lnum = lk == OPK_D || lk == OPK_I || lk == OPK_L, rnum = rk == OPK_D || rk == OPK_I || rk == OPK_L;
    if (!lnum || !rnum) return false;
    if (lk == OPK_D || rk == OPK_D) {
        if (lk != OPK_D && rk != OPK_D) return false;
        if (lk != OPK_D && rk == OPK_D && lk != OPK_I && lk != OPK_L) return false;
        // An int64 beside a double is converted first, so beyond 2^53 it can lose its low bits:
        // 9007199254740993 becomes 9007199254740992.0.
        double x = lk == OPK_D ? a.d : static_cast<double>(a.l), y = rk == OPK_D ? b.d : static_cast<double>(b.l);
        switch (op) {
        case OP_ADD: *r = VMOps_Double(x + y); return true;
        case OP_SUB: *r = VMOps_Double(x - y); return true;
        case OP_MUL: *r = VMOps_Double(x * y); return true;
        // A zero divisor is not reported for doubles: 5.0 / 0.0 gives infinity by IEEE rules. Only
        // the integer case below raises an error.
        case OP_DIV: *r = VMOps_Double(x / y); return true;
        default: return false;
        }
    }
    // One int64 side makes the whole operation 64 bits wide. 2147483647 + 1 wraps to -2147483648
    // with two int32 but gives 2147483648 when either side is an int64.
    bool wide = lk == OPK_L || rk == OPK_L;
    // The sums are made unsigned because signed overflow is undefined in C++. An int32 is already
    // sign-extended in l, so the low 32 bits come out right for the narrow case too.
    uint64_t x = static_cast<uint64_t>(a.l), y = static_cast<uint64_t>(b.l);
    int32_t kind = wide ? OPK_L : OPK_I;
    switch (op) {
    case OP_ADD: *r = VMOps_Int(VMOps_Wrap(x + y, wide), kind); return true;
    case OP_SUB: *r = VMOps_Int(VMOps_Wrap(x - y, wide), kind); return true;
    case OP_MUL: *r = VMOps_Int(VMOps_Wrap(x * y, wide), kind); return true;
    case OP_DIV:
        if (b.l == 0 || (!wide && static_cast<int32_t>(b.l) == 0)) {
            // Returning true with r still empty marks the pair as handled; false would make
            // VMOps_Typed raise the execution error as well.
            VM_Error(st, "DoDiv :: Divide by zero");
            return true;
        }
        *r = VMOps_Int(VMOps_Quot(a.l, b.l, wide), kind);
        return true;
    default: return false;
    }
}

// Despite its name this gives the whole quotient, not the remainder: 7.9 by 2.0 becomes 7 / 2 = 3
// and is pushed as 3.0. The remainder is VMOps_Mod's work.
bool VMOps_Rem(int32_t lk, int32_t rk, const VMOperand& a, const VMOperand& b, VMState* st, VMResult* r)
{
    // A double divisor is tested after truncation, since the division uses whole numbers. 0.5
    // therefore counts as zero and is reported.
    bool rzero = rk == OPK_D ? VM_Trunc32(std::fabs(b.d)) == 0 : b.l == 0;
    // The true lets each branch return the error as a handled pair without a result.
    auto zero = [&]() { VM_Error(st, "DoRem :: Divide by zero"); return true; };
    if (lk == OPK_D && rk == OPK_D) {
        if (rzero) return zero();
        *r = VMOps_Double(static_cast<double>(VMOps_Quot(VM_Trunc64(a.d), VM_Trunc64(b.d), true)));
    } else if (lk == OPK_I && rk == OPK_D) {
        // An int32 by a double divides in 32 bits, unlike the other pairs with a double, which use
        // 64.
        if (rzero) return zero();
        *r = VMOps_Double(static_cast<double>(VMOps_Quot(a.l, VM_Trunc32(b.d), false)));
    } else if (lk == OPK_D && rk == OPK_I) {
        if (rzero) return zero();
        *r = VMOps_Double(static_cast<double>(VMOps_Quot(VM_Trunc64(a.d), b.l, true)));
    } else if (lk == OPK_L && rk == OPK_D) {
        if (rzero) return zero();
        *r = VMOps_Double(static_cast<double>(VMOps_Quot(a.l, VM_Trunc64(b.d), true)));
    } else if (lk == OPK_D && rk == OPK_L) {
        // This is the one mixed pair whose result is an integer: a double by an int64 gives an
        // int64, while the reverse order gives a double.
        if (rzero) return zero();
        *r = VMOps_Int(VMOps_Quot(VM_Trunc64(a.d), b.l, true), OPK_L);
    } else if ((lk == OPK_I || lk == OPK_L) && (rk == OPK_I || rk == OPK_L)) {
        if (rzero) return zero();
        bool wide = lk == OPK_L || rk == OPK_L;
        *r = VMOps_Int(VMOps_Quot(a.l, b.l, wide), wide ? OPK_L : OPK_I);
    } else {
        return false;
    }
    return true;
}

bool VMOps_Mod(int32_t lk, int32_t rk, const VMOperand& a, const VMOperand& b, VMState* st, VMResult* r)
{
    bool lnum = lk == OPK_D || lk == OPK_I || lk == OPK_L, rnum = rk == OPK_D || rk == OPK_I || rk == OPK_L;
    if (!lnum || !rnum) return false;
    // Unlike DoRem, the divisor is not truncated, so 0.5 is a valid one: 5.75 mod 0.5 is 0.25.
    // Only magnitudes below 1e-10 count as zero.
    bool rzero = rk == OPK_D ? std::fabs(b.d) < 1e-10 : b.l == 0;
    if (rzero) {
        VM_Error(st, "DoMod :: Divide by zero");
        return true;
    }
    if (lk == OPK_D || rk == OPK_D) {
        // fmod keeps the sign of the left side: -7.5 mod 2 gives -1.5.
        double x = lk == OPK_D ? a.d : static_cast<double>(a.l), y = rk == OPK_D ? b.d : static_cast<double>(b.l);
        *r = VMOps_Double(std::fmod(x, y));
        return true;
    }
    bool wide = lk == OPK_L || rk == OPK_L;
    *r = VMOps_Int(VMOps_Rem(a.l, b.l, wide), wide ? OPK_L : OPK_I);
    return true;
}

// Whatever is neither OP_AND nor OP_OR is taken as xor, so callers must pass one of these three.
int64_t VMOps_Bit(VMBinOp op, int64_t x, int64_t y)
{
    return op == OP_AND ? (x & y) : op == OP_OR ? (x | y) : (x ^ y);
}

bool VMOps_Bitwise(int32_t lk, int32_t rk, const VMOperand& a, const VMOperand& b, VMBinOp op, VMResult* r)
{
    auto i64 = [](int32_t k, const VMOperand& o) { return k == OPK_D ? VM_Trunc64(o.d) : o.l; };
    bool lint = lk == OPK_I || lk == OPK_L, rint = rk == OPK_I || rk == OPK_L;
    // A double on either side gives a double result, computed on 64-bit integers: 6.9 & 3 is 6 & 3
    // = 2, pushed as 2.0.
    if ((lk == OPK_D && (rk == OPK_D || rint)) || (rk == OPK_D && lint)) {
        *r = VMOps_Double(static_cast<double>(VMOps_Bit(op, i64(lk, a), i64(rk, b))));
    } else if (lint && rint) {
        bool wide = lk == OPK_L || rk == OPK_L;
        *r = VMOps_Int(VMOps_Bit(op, a.l, b.l), wide ? OPK_L : OPK_I);
    } else if (lk == OPK_B && rk == OPK_B) {
        // Two declared bools combine as truth values, with any nonzero counting as true, and the
        // result stays a four-byte bool.
        bool x = a.l != 0, y = b.l != 0;
        *r = VMOps_Int(op == OP_AND ? (x && y) : op == OP_OR ? (x || y) : (x != y), OPK_B);
    } else if ((lk == OPK_B && rk == OPK_D) || (lk == OPK_D && rk == OPK_B)) {
        // A bool with a double has and and or, but no xor: the refusal becomes the execution
        // error. A bool with an integer matches none of these branches either.
        if (op == OP_XOR) return false;
        int64_t flag = lk == OPK_B ? a.l : b.l;
        int64_t d = VM_Trunc64(lk == OPK_D ? a.d : b.d);
        int64_t x = op == OP_AND ? static_cast<int32_t>(flag) : (flag == 1 ? 1 : 0);
        *r = VMOps_Double(static_cast<double>(VMOps_Bit(op, x, d)));
    } else {
        return false;
    }
    return true;
}

bool VMOps_Shift(int32_t lk, int32_t rk, const VMOperand& a, const VMOperand& b, VMBinOp op, bool unsignedFlag,
                 VMResult* r)
{
    const uint64_t mask64 = unsignedFlag ? 0x7FFFFFFFFFFFFFFFull : ~0ull;
    const uint32_t mask32 = unsignedFlag ? 0x7FFFFFFFu : ~0u;
    auto i64 = [](int32_t k, const VMOperand& o) { return k == OPK_D ? VM_Trunc64(o.d) : o.l; };
    auto sh64 = [&](int64_t x, int64_t c) {
        // The count is taken modulo 64, which also keeps a negative or large count within what C++
        // defines: 64 shifts by 0 and -1 by 63.
        int n = static_cast<int>(c & 63);
        return op == OP_SHL ? static_cast<int64_t>(static_cast<uint64_t>(x) << n)
                            : static_cast<int64_t>(static_cast<uint64_t>(x >> n) & mask64);
    };
    auto sh32 = [&](int32_t x, int64_t c) {
        // Modulo 32 here: an int32 1 shifted left by 33 gives 2.
        int n = static_cast<int>(c & 31);
        // The left shift is done unsigned so that bits moved into or past the sign bit are well
        // defined.
        return op == OP_SHL ? static_cast<int32_t>(static_cast<uint32_t>(x) << n)
                            : static_cast<int32_t>(static_cast<uint32_t>(x >> n) & mask32);
    };
    bool rnum = rk == OPK_D || rk == OPK_I || rk == OPK_L;
    // A double on the left shifts in 64 bits whatever the count's type. An int32 on the left stays
    // in 32 bits unless the count is an int64.
    if ((lk == OPK_D && rnum) || (lk == OPK_L && rk == OPK_D)) {
        int64_t v = sh64(i64(lk, a), i64(rk, b));
        *r = VMOps_Double(op == OP_SHL ? static_cast<double>(v) : static_cast<double>(static_cast<uint64_t>(v)));
    } else if (lk == OPK_I && rk == OPK_D) {
        int32_t v = sh32(static_cast<int32_t>(a.l), VM_Trunc64(b.d));
        *r = VMOps_Double(op == OP_SHL ? static_cast<double>(v) : static_cast<double>(static_cast<uint32_t>(v)));
    } else if (lk == OPK_I && rk == OPK_I) {
        *r = VMOps_Int(sh32(static_cast<int32_t>(a.l), b.l), OPK_I);
    } else if ((lk == OPK_I || lk == OPK_L) && (rk == OPK_I || rk == OPK_L)) {
        *r = VMOps_Int(sh64(a.l, b.l), OPK_L);
    } else {
        return false;
    }
    return true;
}

// A text result past the limit: both strings go and the error is raised.
bool VMOps_TextTooLong(VMState* st, VMOperand& a, VMOperand& b, VMBinOp op)
{
    // a may be a repeat count instead of a string, hence the test of its kind; b is the string
    // operand in every call.
    if (a.kind == OPK_S && a.s) RefString_Release(a.s);
    if (b.s) RefString_Release(b.s);
    // The references are gone, so they are nulled before the error is raised: the guard in
    // VMOps_Typed would otherwise release them again while the exception passes through.
    a.s = b.s = nullptr;
    VM_Error(st, "%s :: Execution Error - string too long", kVMBin[op].name);
    return true;
}

// add and mul with a string on the right (and add of two strings).
bool VMOps_StringPair(int32_t lk, int32_t rk, VMOperand& a, VMOperand& b, VMBinOp op, VMState* st, VMResult* r)
{
    // Only a string on the right is handled. A string on the left with a number on the right finds
    // no pair here or in VMOps_Numeric and ends in the execution error.
    if (rk != OPK_S) return false;
    const char* right = VM_StringText(b.s);
    bool done = true;
    if (op == OP_ADD && lk == OPK_S) {
        size_t n1 = strlen(VM_StringText(a.s)), n2 = strlen(right);
        // A text of exactly VM_TEXT_LIMIT characters is still allowed. The test comes before the
        // allocation, so that a refused text costs no memory.
        if (n1 + n2 > VM_TEXT_LIMIT) return VMOps_TextTooLong(st, a, b, op);
        char* text = static_cast<char*>(MEM_ALLOC(n1 + n2 + 1));
        memcpy(text, VM_StringText(a.s), n1);
        // The extra byte copies the right text's terminator, which ends the joined text.
        memcpy(text + n1, right, n2 + 1);
        r->kind = OPK_S;
        r->s = VMOps_NewString(text);
        // Released only now that its characters are copied, and nulled so that neither the guard
        // nor the unhandled path releases it twice.
        if (a.s) RefString_Release(a.s);
        a.s = nullptr;
    } else if (op == OP_ADD && lk == OPK_D) {
        // The text's number loses its fraction before the add: 1.5 + "2.7" gives 3.5. The failed
        // flag is not looked at, so a text that is no number raises nothing here.
        bool failed = false;
        *r = VMOps_Double(a.d + VM_Trunc32(VM_StringToFloat(right, false, &failed)));
    } else if (op == OP_ADD && (lk == OPK_I || lk == OPK_L)) {
        bool failed = false;
        // A leading number is enough, so 1 + "12abc" gives 13. A text without one adds 0, as
        // failed is not looked at.
        int64_t v = VM_StringToInt64(right, false, &failed);
        bool wide = lk == OPK_L;
        *r = VMOps_Int(VMOps_Wrap(static_cast<uint64_t>(a.l) + static_cast<uint64_t>(v), wide), wide ? OPK_L : OPK_I);
    } else if (op == OP_MUL && (lk == OPK_D || lk == OPK_I)) {
        // A fraction in the count is dropped: 2.9 * "ab" gives "abab".
        int64_t count = lk == OPK_D ? VM_Trunc32(a.d) : a.l;
        size_t n = strlen(right);
        // An empty text repeated is empty whatever the count: no 2^31 empty copies.
        if (count < 0 || n == 0) count = 0;
        // Dividing the limit instead of multiplying n by count avoids an overflow of the product,
        // which could slip under the limit.
        if (n > 0 && static_cast<size_t>(count) > VM_TEXT_LIMIT / n) return VMOps_TextTooLong(st, a, b, op);
        size_t total = n * static_cast<size_t>(count);
        char* text = static_cast<char*>(MEM_ALLOC(total + 1));
        for (int64_t i = 0; i < count; i++) memcpy(text + static_cast<size_t>(i) * n, right, n);
        text[total] = '\0';
        r->kind = OPK_S;
        r->s = VMOps_NewString(text);
    } else {
        done = false;
    }
    // The right string is released only when a branch used it; otherwise VMOps_Typed still owns
    // the operands and releases them itself.
    if (done && b.s) RefString_Release(b.s);
    if (done) b.s = nullptr;
    return done;
}

// The strings of a typed operator's operands, taken off the stack: released
// by the operator, or here when a script exception leaves it first.
struct VMOps_Strings {
    VMOperand* operands[2];
    // The number of exceptions in flight when the guard is made. Comparing against it, rather than
    // against zero, keeps the guard right when the handler itself runs during another exception's
    // unwinding.
    int pending = std::uncaught_exceptions();
    ~VMOps_Strings()
    {
        // On a normal exit nothing is released here: the operator has consumed the strings. This
        // relies on s being nulled wherever a string is released before something can raise.
        if (std::uncaught_exceptions() <= pending) return;
        for (VMOperand* o : operands)
            if (o->kind == OPK_S && o->s) RefString_Release(o->s);
    }
};

// Runs a binary operator on the declared element types: reads both operands, takes their strings
// off the stack, lets the operator's table pick the pair and writes the result where the operands
// were. Without a matching pair the operands are still popped.
uint8_t* VMOps_Typed(uint32_t word, uint8_t* sp, VMState* st, VMBinOp op)
{
    // The right operand was pushed last and lies at sp; the left one lies above it in memory,
    // because the stack grows down.
    uint32_t rt = VM_Type1(word), lt = VM_Type2(word);
    VMOperand b, a;
    VMOps_Strings taken{{&b, &a}};
    int32_t rsize = VMOps_Read(&b, rt, sp, st, op, 1);
    // The stack element gives up its reference before anything else can raise, as reading the left
    // operand may. Otherwise both the stack's unwinding and the guard would release the same
    // string.
    if (b.kind == OPK_S) VM_ClearTaken(rt, sp);
    int32_t lsize = VMOps_Read(&a, lt, sp + rsize, st, op, 2);
    if (a.kind == OPK_S) VM_ClearTaken(lt, sp + rsize);
    // These operators see strings only as numbers. add and mul keep them, for joining, repeating
    // and their own number rules in VMOps_StringPair.
    if (op != OP_ADD && op != OP_MUL) {
        if (b.kind == OPK_S) VMOps_StringToDouble(&b, st, op, 1, rt == VMT_VAR);
        if (a.kind == OPK_S) VMOps_StringToDouble(&a, st, op, 2, lt == VMT_VAR);
    }
    uint8_t* top = sp + rsize + lsize;
    VMResult r;
    bool handled;
    switch (op) {
    case OP_REM: handled = VMOps_Rem(a.kind, b.kind, a, b, st, &r); break;
    case OP_MOD: handled = VMOps_Mod(a.kind, b.kind, a, b, st, &r); break;
    case OP_AND:
    case OP_OR:
    case OP_XOR: handled = VMOps_Bitwise(a.kind, b.kind, a, b, op, &r); break;
    case OP_SHL:
    // Bit 0x8000 of the word asks for the unsigned form and is passed on only for the right shift.
    case OP_SHR: handled = VMOps_Shift(a.kind, b.kind, a, b, op, (word & 0x8000) != 0 && op == OP_SHR, &r); break;
    default:
        // Strings come first; VMOps_StringPair returns false at once when the right side is none,
        // and the numeric table then gets the untouched operands.
        handled = VMOps_StringPair(a.kind, b.kind, a, b, op, st, &r) || VMOps_Numeric(a.kind, b.kind, a, b, op, st, &r);
        break;
    }
    if (!handled) {
        // The operands are consumed: strings among them lose their reference.
        if (a.kind == OPK_S && a.s) RefString_Release(a.s);
        if (b.kind == OPK_S && b.s) RefString_Release(b.s);
        a.s = b.s = nullptr;
        VM_Error(st, "%s", kVMBin[op].executionError);
        return top;
    }
    // One operand declared as a variable makes the result a whole value. An int with a variable
    // pops 4 + 16 bytes and pushes 16; two ints pop 8 and push 4.
    return VMOps_Write(top, r, lt == VMT_VAR || rt == VMT_VAR);
}

// ---- Generic paths ------------------------------------------------------------

struct VMGenericText {
    const char* missingLeft;
    const char* missingRight;
    const char* convertLeft;
    const char* convertRight;
};

// Indexed by VMBinOp. The DoRem row is empty because VMOps_Binary does not send that operator to
// the generic path, so its null texts are not reached.
const VMGenericText kVMGeneric[] = {
    {"could not find variable before '+'", "could not find variable after '+'",
     "Could not convert left-hand-side of add operator to a number # 2",
     "Could not convert right-hand-side of add operator to a number # 2"},
    {"could not find variable before '-'", "could not find variable after '-'",
     "Could not convert left-hand-side of subtraction operator to a number",
     "Could not convert right-hand-side of subtraction operator to a number"},
    {"could not find lhs variable on multiply", "could not find lhs variable on multiply",
     "Could not convert left-hand-side of '*' operator to a number",
     "Could not convert right-hand-side of '*' operator to a number"},
    {"could not find lhs variable on div", "could not find lhs variable on div",
     "Could not convert left-hand-side of '/' operator to a number",
     "Could not convert right-hand-side of '/' operator to a number"},
    {nullptr, nullptr, nullptr, nullptr},
    {"could not find lhs variable on mod", "could not find lhs variable on mod",
     "Could not convert left-hand-side of '%' operator to a number",
     "Could not convert right-hand-side of '%' operator to a number"},
    {"could not find variable before '&'", "could not find variable after '&'", "DoAnd - could not convert lhs expr to a number",
     "DoAnd - could not convert rhs expr to a number"},
    {"could not find variable before '|'", "could not find variable after '|'", "DoOr - could not convert lhs expr to a number",
     "DoOr - could not convert rhs expr to a number"},
    {"could not find variable before '^'", "could not find variable after '^'", "DoXor - could not convert lhs expr to a number",
     "DoXor - could not convert rhs expr to a number"},
    {"could not find variable before '<<'", "could not find variable after '<<'",
     "DoShl - could not convert lhs expr to a number", "DoShl - could not convert rhs expr to a number"},
    {"could not find variable before '>>'", "could not find variable after '>>'",
     "DoShr - could not convert lhs expr to a number", "DoShr - could not convert rhs expr to a number"},
};

// Used in place of the first row for an add in mode 1; an add in mode 2 uses the table.
const VMGenericText kVMAddScript = {"could not find variable before '+' operator", "could not find variable after '+' operator",
                                    "Could not convert left-hand-side of add operator to a number",
                                    "Could not convert right-hand-side of add operator to a number"};

// Runs a conversion; false ends the handler (a failure is reported).
bool VMOps_Convert(int32_t status, const char* message)
{
    // Only JS_STATUS_FAILED is reported here; another status ends the handler without a message
    // from this function.
    if (status == JS_STATUS_DONE) return true;
    if (status == JS_STATUS_FAILED) Error_Report("%s", message);
    return false;
}

// Runs a binary operator on any operand types through the JS_ conversions. Whatever the declared
// types, it pops both operands and pushes one 16-byte value.
uint8_t* VMOps_Generic(uint32_t word, uint8_t* sp, VMBinOp op, int32_t mode)
{
    RValue right, left, x, y, out;
    // Unset is the starting kind because VM_PopOperand leaves its output alone for a type it does
    // not know; such an operand is then reported as missing.
    RValue_InitUnset(&right);
    RValue_InitUnset(&left);
    // These start as undefined so that the common release at the end holds for every path,
    // including those that never convert anything.
    RValue_InitUndefined(&x);
    RValue_InitUndefined(&y);
    RValue_InitUndefined(&out);
    bool tooLong = false;
    uint8_t* top = VM_PopOperand(&right, VM_Type1(word), sp);
    top = VM_PopOperand(&left, VM_Type2(word), top);
    const VMGenericText& t = (op == OP_ADD && mode == 1) ? kVMAddScript : kVMGeneric[op];
    bool ok = false;
    // The left side is tested first, so when both are missing the error names the left one.
    if (KindOf(&left) == VALUE_UNSET) Exception_ThrowReferenceError(t.missingLeft);
    else if (KindOf(&right) == VALUE_UNSET) Exception_ThrowReferenceError(t.missingRight);
    else if (op == OP_ADD && mode == 1) {
        RValue pl, pr;
        RValue_InitUndefined(&pl);
        RValue_InitUndefined(&pr);
        // The primitives are this handler's: released also when a conversion's
        // report leaves it (the left one may hold a text by then).
        RValue_ReleasePair held{&pl, &pr};
        if (VMOps_Convert(JS_ToPrimitive(&pl, &left, 0), "Could not convert left-hand-side of add operator to a primitive") &&
            VMOps_Convert(JS_ToPrimitive(&pr, &right, 0), "Could not convert right-hand-side of add operator to a primitive")) {
            // One string among the primitives makes the add a join: 1 + "2" gives "12" here, while
            // the typed path gives 3.
            if (KindOf(&pl) == VALUE_STRING || KindOf(&pr) == VALUE_STRING) {
                if (JS_ToString(&x, &pl) == JS_STATUS_DONE && JS_ToString(&y, &pr) == JS_STATUS_DONE) {
                    const char* l = RValue_GetText(&x);
                    const char* r = RValue_GetText(&y);
                    if ((l ? strlen(l) : 0) + (r ? strlen(r) : 0) > VM_TEXT_LIMIT) {
                        tooLong = true;  // raised once the operands are released
                    } else {
                        RValue_InitStringOwned(&out, String_Concat(l, r));
                        ok = true;
                    }
                }
            } else if (VMOps_Convert(JS_ToNumber(&x, &pl, false), t.convertLeft) &&
                       VMOps_Convert(JS_ToNumber(&y, &pr, false), t.convertRight)) {
                RValue_InitReal(&out, x.val + y.val);
                ok = true;
            }
        }
    } else if (op <= OP_MOD) {
        // add comes here only in mode 2, where it does not join texts: both sides must convert to
        // numbers.
        if (VMOps_Convert(JS_ToNumber(&x, &left, false), t.convertLeft) &&
            VMOps_Convert(JS_ToNumber(&y, &right, false), t.convertRight)) {
            double a = x.val, b = y.val, v = 0.0;
            switch (op) {
            case OP_ADD: v = a + b; break;
            case OP_SUB: v = a - b; break;
            case OP_MUL: v = a * b; break;
            case OP_DIV: v = a / b; break;
            default: {
                // A fixed bit pattern gives the same NaN whichever operand caused it. An infinite
                // left side or a zero divisor leads here, while a finite number by infinity is
                // returned unchanged: 5 mod infinity is 5.
                uint64_t nanBits = 0x7FFFFFFFFFFFFFFFull;
                if (std::isnan(a) || std::isnan(b) || std::isinf(a) || b == 0.0) memcpy(&v, &nanBits, 8);
                else if (std::isinf(b) || a == 0.0) v = a;
                else v = std::fmod(a, b);
                break;
            }
            }
            RValue_InitReal(&out, v);
            ok = true;
        }
    } else {
        bool logical = op == OP_SHR && (word & 0x8000) != 0;
        // The logical right shift reads the left side as unsigned. With -8 by 1 it takes
        // 4294967288 and gives 2147483644; the arithmetic shift gives -4.
        int32_t sl = logical ? JS_ToUint32(&x, &left) : JS_ToInt32(&x, &left);
        if (VMOps_Convert(sl, t.convertLeft) &&
            VMOps_Convert((op == OP_SHR) ? JS_ToUint32(&y, &right) : JS_ToInt32(&y, &right), t.convertRight)) {
            // 64 bits hold both the int32 and the uint32 range, so one pair of variables serves
            // every operator before the casts below.
            int64_t a = static_cast<int64_t>(x.val), b = static_cast<int64_t>(y.val);
            // Only the low five bits of the count are used: 1 << 33 gives 2.
            int32_t c = static_cast<int32_t>(b & 31);
            double v;
            switch (op) {
            case OP_SHL: v = static_cast<int32_t>(static_cast<uint32_t>(a) << c); break;
            case OP_SHR:
                v = logical ? static_cast<double>(static_cast<uint32_t>(a) >> c)
                            : static_cast<double>(static_cast<int32_t>(a) >> c);
                break;
            default: v = static_cast<int32_t>(VMOps_Bit(op, static_cast<int32_t>(a), static_cast<int32_t>(b))); break;
            }
            RValue_InitReal(&out, v);
            ok = true;
        }
    }
    // For a join these hold the texts made by JS_ToString, which out does not share, since
    // String_Concat made a new one.
    RValue_Release(&x);
    RValue_Release(&y);
    // The operands' places are cleared as they are released: the error
    // raised below unwinds the stack as it was before the handler.
    if (VM_Type1(word) == VMT_VAR || VM_Type1(word) == VMT_STRING) {
        // Only variables and strings can carry a reference; the other types were turned into fresh
        // numbers or bools by VM_PopOperand.
        VM_ClearTaken(VM_Type1(word), sp);
        RValue_Release(&right);
    }
    if (VM_Type2(word) == VMT_VAR || VM_Type2(word) == VMT_STRING) {
        // The left element starts after the right one, whose size follows from its declared type.
        VM_ClearTaken(VM_Type2(word), sp + g_VMStackSize[VM_Type1(word)]);
        RValue_Release(&left);
    }
    if (tooLong) VM_Error(g_pVMCurrent, "DoAdd :: Execution Error - string too long");
    // A failure that lets the code go on (a report while reports are
    // suppressed) leaves undefined in the result's place.
    if (!ok) RValue_InitUndefined(&out);
    top -= 16;
    memcpy(top, &out, 16);
    return top;
}

uint8_t* VMOps_Binary(uint32_t word, uint8_t* sp, VMState* st, VMBinOp op)
{
    // The mode in the word chooses between the typed and the generic rules. Mode 0 is typed for
    // every operator.
    int32_t mode = static_cast<int32_t>(VM_Mode(word));
    // The fast path takes the enum values of add, sub and mul as its own op codes. Null means that
    // it left the stack alone, and the full paths below start from the same sp.
    if (mode == 0 && op <= OP_MUL)
        if (uint8_t* fast = VM_ArithFast(word, sp, static_cast<int32_t>(op))) return fast;
    bool generic;
    switch (op) {
    // Only add has a second generic mode. For sub, mul, div and mod any mode but 1 is typed, while
    // the bitwise and shift operators turn generic for every nonzero mode.
    case OP_ADD: generic = mode == 1 || mode == 2; break;
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
    case OP_MOD: generic = mode == 1; break;
    case OP_REM: generic = false; break;
    default: generic = mode != 0; break;
    }
    return generic ? VMOps_Generic(word, sp, op, mode) : VMOps_Typed(word, sp, st, op);
}

// ---- Unary operators ----------------------------------------------------------

double VMOps_BitNot(double d) { return static_cast<double>(~VM_Trunc64(d)); }

// Generic neg and not. Mode 1 of not is the logical one and pushes a four-byte bool; the other
// forms push a 16-byte value.
uint8_t* VMOps_UnaryGeneric(uint32_t word, uint8_t* sp, bool neg, int32_t mode)
{
    RValue v, out;
    RValue_InitUnset(&v);
    uint8_t* top = VM_PopOperand(&v, VM_Type1(word), sp);
    const char* missing = neg ? (mode == 1 ? "could not find lhs variable in unary-" : "could not find lhs variable in unary - #2")
                              : (mode == 1 ? "could not find lhs variable in logical not"
                                           : "could not find lhs variable in binary not");
    bool owned = VM_Type1(word) == VMT_VAR || VM_Type1(word) == VMT_STRING;
    const bool truth = !neg && mode == 1;  // logical not: a bool element
    if (KindOf(&v) == VALUE_UNSET) {
        Exception_ThrowReferenceError(missing);
        // Reports suppressed: the code goes on with a result in its place.
        if (truth) return VM_PushTruthOf(&v, false, top, true);
        RValue_InitUndefined(&v);
        top -= 16;
        memcpy(top, &v, 16);
        return top;
    }
    RValue_InitUndefined(&out);
    bool ok = true;
    // VM_PushTruthOf releases the operand itself, so this path leaves before the releases below.
    if (truth) return VM_PushTruthOf(&v, owned, top, true);
    RValue n;
    RValue_InitUndefined(&n);
    if (neg) {
        ok = VMOps_Convert(JS_ToNumber(&n, &v, false), "Unary - could not convert expr to a number");
        if (ok) {
            double d = n.val;
            // Only mode 1 changes the sign; in mode 2 the converted number is the result. The text
            // "5" gives -5 in mode 1 and 5 in mode 2.
            if (mode == 1) {
                uint64_t nanBits = 0x7FFFFFFFFFFFFFFFull;
                if (std::isnan(d)) memcpy(&d, &nanBits, 8);
                else d = -d;
            }
            RValue_InitReal(&out, d);
        }
    } else {
        ok = VMOps_Convert(JS_ToInt32(&n, &v), "Unary ~ could not convert expr to a number");
        if (ok) RValue_InitReal(&out, static_cast<double>(~static_cast<int32_t>(n.val)));
    }
    RValue_Release(&n);
    if (owned) RValue_Release(&v);
    if (!ok) RValue_InitUndefined(&out);  // as the binary paths
    top -= 16;
    memcpy(top, &out, 16);
    return top;
}

// neg or not of a parsed string operand (a declared s or a value holding one).
double VMOps_UnaryString(RefString* s, VMState* st, bool neg)
{
    bool failed = false;
    double d = VMOps_ParseReleasing(s, &failed);
    if (failed) VM_Error(st, "%s :: Execution Engine - Cannot operate on string type", neg ? "DoNeg" : "DoNot");
    return neg ? -d : VMOps_BitNot(d);
}

// Modes 1 and 2 take the generic path. The typed forms rewrite the element in place and return sp
// as it was, except for a string, whose result is larger than its element.
uint8_t* VMOps_Unary(uint32_t word, uint8_t* sp, VMState* st, bool neg)
{
    int32_t mode = static_cast<int32_t>(VM_Mode(word));
    if (mode == 1 || mode == 2) return VMOps_UnaryGeneric(word, sp, neg, mode);
    switch (VM_Type1(word)) {
    case VMT_DOUBLE: {
        double d;
        memcpy(&d, sp, 8);
        // not on a double works on its 64-bit whole part: 5.7 becomes 5, then ~5 = -6, stored as
        // -6.0.
        d = neg ? -d : VMOps_BitNot(d);
        memcpy(sp, &d, 8);
        return sp;
    }
    case VMT_FLOAT: {
        float f;
        memcpy(&f, sp, 4);
        f = neg ? -f : static_cast<float>(~VM_Trunc32(f));
        memcpy(sp, &f, 4);
        return sp;
    }
    case VMT_INT:
    case VMT_BOOL: {
        int32_t i = VM_ReadInt32(sp);
        // Negating as unsigned makes the lowest int32 wrap to itself instead of overflowing.
        if (neg) i = static_cast<int32_t>(0u - static_cast<uint32_t>(i));
        else i = VM_Type1(word) == VMT_BOOL ? (i == 0 ? 1 : 0) : ~i;
        memcpy(sp, &i, 4);
        return sp;
    }
    case VMT_LONG: {
        int64_t l;
        memcpy(&l, sp, 8);
        l = neg ? static_cast<int64_t>(0ull - static_cast<uint64_t>(l)) : ~l;
        memcpy(sp, &l, 8);
        return sp;
    }
    case VMT_STRING: {
        RefString* s;
        memcpy(&s, sp, 8);
        // The parse releases the string and may raise, so the element is cleared first; otherwise
        // unwinding the stack would meet a reference that is gone.
        VM_ClearTaken(VMT_STRING, sp);
        RValue v;
        RValue_InitReal(&v, VMOps_UnaryString(s, st, neg));
        // The 8-byte string element becomes a 16-byte value, so the stack grows by the difference.
        sp -= 8;
        memcpy(sp, &v, 16);
        return sp;
    }
    case VMT_VAR: {
        RValue value = VM_LoadValue(sp);
        RValue* v = &value;
        uint32_t kind = v->kind;
        if (kind == VALUE_NUMBER || kind == VALUE_BOOL) v->val = neg ? -v->val : VMOps_BitNot(v->val);
        else if (kind == VALUE_INT32) v->v32 = neg ? static_cast<int32_t>(0u - static_cast<uint32_t>(v->v32)) : ~v->v32;
        else if (kind == VALUE_INT64) v->v64 = neg ? static_cast<int64_t>(0ull - static_cast<uint64_t>(v->v64)) : ~v->v64;
        else if (kind == VALUE_STRING) {
            VM_ClearTaken(VMT_VAR, sp);
            double d = VMOps_UnaryString(v->pRefString, st, neg);
            RValue_InitReal(v, d);
        } else if (neg) {
            const char* text = kind == VALUE_ARRAY ? "illegal array use"
                               : kind == VALUE_PTR ? "illegal pointer use"
                               : kind == VALUE_UNDEFINED ? "undefined value"
                               : kind == VALUE_REF ? "illegal reference use"
                                                   : "Malformed variable";
            VM_Error(st, "DoNeg :1: %s", text);
        } else {
            VM_Error(st, "DoNot :: %s", kind == VALUE_ARRAY ? "illegal array use" : "Malformed variable");
        }
        // If an error above returned, this puts the operand back unchanged as the result, so the
        // stack keeps its shape.
        VM_StoreValue(sp, value);
        return sp;
    }
    default: return sp;
    }
}

}  // namespace

int32_t VM_ValueToInt32(const RValue* v)
{
    // A 64-bit integer (given, or a hexadecimal text past the int32 range)
    // gives its low 32 bits, as the value conversion to int32 does: made a
    // double first it came out as the lowest int32 and named nothing.
    RValue n;
    RValue_InitUndefined(&n);
    // The last argument lets a 64-bit integer through as such, which the next test relies on:
    // 4294967301 is 2^32 + 5 and gives 5.
    JS_ToNumber(&n, v, true);
    if (KindOf(&n) == VALUE_INT64) return static_cast<int32_t>(static_cast<uint32_t>(n.v64));
    return VM_Trunc32(n.val);
}

// Moves one stack element into a value and returns the address after it. Numbers become reals, so
// an int64 beyond 2^53 may be rounded. No reference is added: for a variable or string, out and
// the element share one, and only one of them may release it.
uint8_t* VM_PopOperand(RValue* out, uint32_t type, uint8_t* sp)
{
    switch (type) {
    case VMT_DOUBLE: {
        double d;
        memcpy(&d, sp, 8);
        RValue_InitReal(out, d);
        return sp + 8;
    }
    case VMT_FLOAT: {
        float f;
        memcpy(&f, sp, 4);
        RValue_InitReal(out, f);
        return sp + 4;
    }
    case VMT_INT: {
        int32_t i = VM_ReadInt32(sp);
        RValue_InitReal(out, i);
        return sp + 4;
    }
    case VMT_LONG: {
        int64_t l;
        memcpy(&l, sp, 8);
        RValue_InitReal(out, static_cast<double>(l));
        return sp + 8;
    }
    case VMT_BOOL: {
        int32_t b = VM_ReadInt32(sp);
        RValue_InitBool(out, b != 0);
        return sp + 4;
    }
    case VMT_VAR: memcpy(static_cast<void*>(out), sp, 16); return sp + 16;
    case VMT_STRING: {
        out->flags = 0;
        memcpy(&out->pRefString, sp, 8);
        out->kind = VALUE_STRING;
        return sp + 8;
    }
    // Undefined takes no room on the stack, so sp does not move.
    case VMT_UNDEFINED: RValue_InitUndefined(out); return sp;
    default: return sp;
    }
}

uint8_t* VM_PushTruthOf(RValue* v, bool owned, uint8_t* top, bool invert)
{
    // invert turns the truth around: 5 with invert gives 0. The value is read before the release,
    // which may free what it refers to.
    int32_t b = JS_ToBoolean(v) != invert ? 1 : 0;
    if (owned) RValue_Release(v);
    top -= 4;
    memcpy(top, &b, 4);
    return top;
}

bool VM_StringToBool(const char* text, bool report, bool* failed)
{
    double d;
    // A number is tried before the words and is true only above 0.5, so "1" is true and "0.5" is
    // false. failed is set on failure but not cleared on success, so callers must start it as
    // false.
    if (text && String_ToNumber(text, &d)) return d > 0.5;
    if (text && strcasecmp(text, "true") == 0) return true;
    if (text && strcasecmp(text, "false") == 0) return false;
    *failed = true;
    if (report) Error_Report("unable to convert string \"%s\" to bool", text ? text : "");
    return false;
}

// Only sets failed, as VM_StringToBool does. With report false the caller words the error itself,
// which lets VMOps_ParseReleasing release the string first.
double VM_StringToFloat(const char* text, bool report, bool* failed)
{
    double d = 0.0;
    if (text && String_ToNumber(text, &d)) return d;
    *failed = true;
    if (report) Error_Report("unable to convert string \"%s\" to float", text ? text : "");
    return d;
}

int64_t VM_StringToInt64(const char* text, bool report, bool* failed)
{
    const char* s = text ? text : "";
    char* end = nullptr;
    int64_t v;
    // Only a lowercase "0b" prefix selects binary: "0b101" gives 5. Other texts are read as
    // decimal, so "0x10" stops at the x and gives 0.
    if (s[0] == '0' && s[1] == 'b') {
        v = strtoll(s + 2, &end, 2);
        // A prefix without binary digits counts as no number at all: end is moved back to the
        // start, which the common test below takes as failure.
        if (end == s + 2) end = const_cast<char*>(s);
    } else {
        // strtoll skips leading spaces, stops at the first character that does not fit and clamps
        // to the int64 range, so trailing text is no failure.
        v = strtoll(s, &end, 10);
    }
    if (end == s) {
        *failed = true;
        if (report) Error_Report("unable to convert string \"%s\" to int64", s);
        return 0;
    }
    return v;
}

// The binary handlers differ only in the operator they pass. next goes unused because both
// operands are on the stack and no data follows the word.
VM_HANDLER(DoAdd) { (void)next; return VMOps_Binary(word, sp, state, OP_ADD); }
VM_HANDLER(DoSub) { (void)next; return VMOps_Binary(word, sp, state, OP_SUB); }
VM_HANDLER(DoMul) { (void)next; return VMOps_Binary(word, sp, state, OP_MUL); }
VM_HANDLER(DoDiv) { (void)next; return VMOps_Binary(word, sp, state, OP_DIV); }
VM_HANDLER(DoRem) { (void)next; return VMOps_Binary(word, sp, state, OP_REM); }
VM_HANDLER(DoMod) { (void)next; return VMOps_Binary(word, sp, state, OP_MOD); }
VM_HANDLER(DoAnd) { (void)next; return VMOps_Binary(word, sp, state, OP_AND); }
VM_HANDLER(DoOr) { (void)next; return VMOps_Binary(word, sp, state, OP_OR); }
VM_HANDLER(DoXor) { (void)next; return VMOps_Binary(word, sp, state, OP_XOR); }
VM_HANDLER(DoShl) { (void)next; return VMOps_Binary(word, sp, state, OP_SHL); }
VM_HANDLER(DoShr) { (void)next; return VMOps_Binary(word, sp, state, OP_SHR); }
VM_HANDLER(DoNeg) { (void)next; return VMOps_Unary(word, sp, state, true); }
VM_HANDLER(DoNot) { (void)next; return VMOps_Unary(word, sp, state, false); }
