// The conversion instruction: typed conversions between the stack element
// types, and the generic conversions to bool and to number.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Error.h"
#include "core/Exception.h"
#include "core/JS_Convert.h"
#include "core/VM_Exec.h"
#include "core/VM_Handlers.h"
#include "core/VM_Ops.h"
#include "core/VM_Stack.h"

namespace {

// The source of a typed conversion: its type code after refinement and value.
struct VMConvSource {
    // Selects the field that holds the value: d for double and float, l for int, long and bool, s
    // for a string. The pointer in s is borrowed from the stack slot, with no reference added.
    uint32_t type = VMT_ERROR;
    double d = 0.0;
    int64_t l = 0;
    RefString* s = nullptr;
};

// Gives a value slot's content one of the plain stack types, so that the handler's switches need
// no case per value kind. A bool value becomes a double, so true converts to text as "1". False
// means that an error was raised and src holds nothing usable.
bool VMConv_Refine(VMConvSource* src, const RValue* v, uint32_t target, VMState* st)
{
    switch (v->kind) {
    case VALUE_NUMBER:
    case VALUE_BOOL: src->type = VMT_DOUBLE; src->d = v->val; return true;
    case VALUE_STRING: src->type = VMT_STRING; src->s = v->pRefString; return true;
    case VALUE_INT32:
    case VALUE_REF: src->type = VMT_INT; src->l = v->v32; return true;
    case VALUE_PTR:
    case VALUE_STRUCT:
    case VALUE_INT64: src->type = VMT_LONG; src->l = v->v64; return true;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
        // Only a bool target accepts undefined and null: l keeps its initial 0, which later reads
        // as false.
        if (target == VMT_BOOL) {
            src->type = VMT_BOOL;
            return true;
        }
        VM_Error(st, "DoConv :1: illegal undefined/null use");
        return false;
    case VALUE_ARRAY: VM_Error(st, "DoConv :1: illegal array use"); return false;
    case VALUE_UNSET: VM_Error(st, "DoConv :1: Could not find variable"); return false;
    default: VM_Error(st, "DoConv :1: Malformed variable"); return false;
    }
}

// Serves the modes with bit 1 (truth) or bit 2 (number) set. The operand is popped first, and one
// 16-byte value goes back for a number.
uint8_t* VMConv_Generic(uint32_t word, uint8_t* sp)
{
    RValue v;
    RValue_InitUnset(&v);
    uint8_t* top = VM_PopOperand(&v, VM_Type1(word), sp);
    // Only these two operand types can carry a reference that has to be released after the
    // conversion.
    bool owned = VM_Type1(word) == VMT_VAR || VM_Type1(word) == VMT_STRING;
    if (KindOf(&v) == VALUE_UNSET) {
        Exception_ThrowReferenceError("could not find lhs variable on conv");
        // Reports suppressed: the code goes on with a result in its place.
        if (VM_Mode(word) & 1) return VM_PushTruthOf(&v, false, top, false);
        RValue_InitUndefined(&v);
        top -= 16;
        memcpy(top, &v, 16);
        return top;
    }
    if (VM_Mode(word) & 1) return VM_PushTruthOf(&v, owned, top, false);
    RValue n;
    RValue_InitUndefined(&n);
    int32_t status = JS_ToNumber(&n, &v, false);
    if (owned) RValue_Release(&v);
    // Only a plain failure is reported here; any other unfinished status gets the same undefined
    // result without a report.
    if (status != JS_STATUS_DONE) {
        if (status == JS_STATUS_FAILED) Error_Report("DoConv - could not convert expr to a number");
        RValue_Release(&n);
        RValue_InitUndefined(&n);  // the code goes on with undefined in the result's place
    }
    top -= 16;
    memcpy(top, &n, 16);
    return top;
}

}  // namespace

// Reads the operand at sp into src, then writes the result below top, the address just past that
// operand. The stack grows downwards, so double to int turns sp into sp + 8 - 4.
VM_HANDLER(DoConv)
{
    (void)next;
    uint32_t mode = VM_Mode(word);
    if (mode & 3) return VMConv_Generic(word, sp);
    uint32_t from = VM_Type1(word), to = VM_Type2(word);
    VMConvSource src;
    // The bound keeps the table index in range; types beyond it are rejected by the switch.
    int32_t size = from <= VMT_STRING ? g_VMStackSize[from] : 0;
    switch (from) {
    case VMT_DOUBLE: src.type = from; memcpy(&src.d, sp, 8); break;
    case VMT_FLOAT: {
        float f;
        memcpy(&f, sp, 4);
        src.type = from;
        src.d = f;
        break;
    }
    case VMT_INT:
    case VMT_BOOL: {
        int32_t i = VM_ReadInt32(sp);
        src.type = from;
        src.l = i;
        break;
    }
    case VMT_LONG: src.type = from; memcpy(&src.l, sp, 8); break;
    case VMT_STRING: src.type = from; memcpy(&src.s, sp, 8); break;
    case VMT_VAR: {
        const RValue v = VM_LoadValue(sp);
        // On an error the operand is still in place, so sp goes back unchanged.
        if (!VMConv_Refine(&src, &v, to, state)) return sp;
        break;
    }
    default:
        // The types without a value on the stack are no source of a conversion.
        VM_Error(state, "DoConv :: Execution Error");
        return sp;
    }
    uint8_t* top = sp + size;
    // Compares the declared type, not the refined one: a value slot holding a double still has to
    // shrink from 16 bytes to 8.
    if (from == to && to != VMT_VAR) return sp;  // copy
    bool failed = false;
    const uint32_t t = src.type;
    auto asDouble = [&]() -> double {
        switch (t) {
        case VMT_DOUBLE: return src.d;
        case VMT_FLOAT: return to == VMT_DOUBLE ? VM_Trunc32(src.d) : src.d;
        case VMT_STRING: return VM_StringToFloat(VM_StringText(src.s), false, &failed);
        case VMT_BOOL: return src.l != 0 ? 1.0 : 0.0;
        // Int and long arrive here; a long beyond 2^53 may be rounded.
        default: return static_cast<double>(src.l);
        }
    };
    auto asInt64 = [&]() -> int64_t {
        switch (t) {
        case VMT_DOUBLE:
        case VMT_FLOAT: return VM_Trunc64(src.d);
        case VMT_STRING: return VM_StringToInt64(VM_StringText(src.s), false, &failed);
        case VMT_BOOL: return src.l != 0 ? 1 : 0;
        default: return src.l;
        }
    };
    // A string source is released before a parse failure is reported (its
    // place on the stack cleared first: the string is this handler's).
    auto releaseSource = [&](const char* target) {
        if (t != VMT_STRING) return;
        VM_ClearTaken(from, sp);
        // Copied before the release, which may free the string, because the report still needs the
        // text.
        std::string text = VM_StringText(src.s);
        if (src.s) RefString_Release(src.s);
        if (failed) Error_Report("unable to convert string \"%s\" to %s", text.c_str(), target);
    };
    switch (to) {
    case VMT_DOUBLE: {
        double d = asDouble();
        releaseSource("float");
        top -= 8;
        memcpy(top, &d, 8);
        return top;
    }
    case VMT_FLOAT: {
        auto f = static_cast<float>(asDouble());
        releaseSource("float");
        top -= 4;
        memcpy(top, &f, 4);
        return top;
    }
    case VMT_INT: {
        // Everything but double and float goes through 64 bits and keeps the low 32, so the long
        // 4294967297 gives 1.
        int32_t i = (t == VMT_DOUBLE || t == VMT_FLOAT) ? VM_Trunc32(src.d) : static_cast<int32_t>(asInt64());
        releaseSource("int64");
        top -= 4;
        memcpy(top, &i, 4);
        return top;
    }
    case VMT_LONG: {
        int64_t l = asInt64();
        releaseSource("int64");
        top -= 8;
        memcpy(top, &l, 8);
        return top;
    }
    case VMT_BOOL: {
        int32_t b;
        // Numbers are true only when positive: 0.5 and -3 give false, 0.6 and 1 give true. The
        // default case is reached by undefined and null values, as bool to bool has already
        // returned.
        switch (t) {
        case VMT_DOUBLE:
        case VMT_FLOAT: b = src.d > 0.5; break;
        case VMT_INT:
        case VMT_LONG: b = src.l > 0; break;
        case VMT_STRING: b = VM_StringToBool(VM_StringText(src.s), false, &failed); break;
        default: b = src.l != 0; break;
        }
        releaseSource("bool");
        top -= 4;
        memcpy(top, &b, 4);
        return top;
    }
    case VMT_VAR: {
        if (from == VMT_VAR) return sp;  // a value stays as it is
        RValue v;
        v.flags = 0;
        switch (t) {
        case VMT_LONG: v.v64 = src.l; v.kind = VALUE_INT64; break;
        case VMT_BOOL: v.val = src.l != 0 ? 1.0 : 0.0; v.kind = VALUE_BOOL; break;
        // The stack's reference moves into the value, so the count stays as it is and
        // releaseSource is not called.
        case VMT_STRING: v.pRefString = src.s; v.kind = VALUE_STRING; break;
        // An int also becomes a double-backed number here, not an int32 value.
        default: v.val = asDouble(); v.kind = VALUE_NUMBER; break;
        }
        top -= 16;
        memcpy(top, &v, 16);
        return top;
    }
    case VMT_STRING: {
        // Only a value slot holding a string gets here; its pointer moves to an 8-byte slot
        // together with the reference.
        if (t == VMT_STRING) {
            top -= 8;
            memcpy(top, &src.s, 8);
            return top;
        }
        char text[64];
        switch (t) {
        case VMT_DOUBLE:
        // %g keeps six significant digits, so 1234567 becomes "1.23457e+06".
        case VMT_FLOAT: snprintf(text, sizeof(text), "%g", src.d); break;
        case VMT_INT: snprintf(text, sizeof(text), "%d", static_cast<int32_t>(src.l)); break;
        case VMT_LONG: snprintf(text, sizeof(text), "%" PRId64, src.l); break;
        default: snprintf(text, sizeof(text), "%s", src.l != 0 ? "true" : "false"); break;
        }
        RValue v;
        RValue_InitString(&v, text);
        top -= 8;
        // The new string's reference passes to the stack, so v is not released.
        memcpy(top, &v.pRefString, 8);
        return top;
    }
    default: VM_Error(state, "DoConv :: Execution Error"); return top;
    }
}

// Does the int to value case of DoConv without its type switches.
VM_HANDLER(VM_ConvIntToValue)
{
    (void)word;
    (void)next;
    (void)state;
    int32_t i = VM_ReadInt32(sp);
    RValue v;
    RValue_InitReal(&v, i);
    // Pops 4 bytes and pushes 16. The new value overlaps the old int, which therefore had to be
    // read first.
    sp -= 12;
    memcpy(sp, &v, 16);
    return sp;
}
