// The bytecode verifier: an abstract run of the code over stack shapes (the
// kind of each element, and the value of integers and numbers pushed as
// constants, which give the scopes and with targets taken from the stack and
// a try block's offsets), along every path from an entry, until the shape at
// each instruction no longer changes. Shapes that meet must hold the same
// kinds in the same order; what is known of a value survives a join only when
// both sides know the same. Each instruction's effect follows its handler:
// what it takes from the stack by its declared types (and, for a typed
// operator, what its result is for the pair), what it leaves, and where it
// goes on. Instructions whose handler always raises a run-time error end
// their path (the run-time error is theirs to give).
#include "core/VM_Verify.h"

#include <algorithm>
#include <cstring>

#include "core/RValue.h"
#include "core/VM_Trunc.h"
#include "core/VM_Word.h"
#include "platform/Console.h"
#include "platform/MemoryManager.h"

namespace {

// Deeper stacks than the interpreter's own limit are refused.
constexpr int32_t VMVerify_DepthLimit = 2 * 1024 * 1024;
constexpr int32_t VMVerify_ScopeStack = -9;     // the value under the reference
constexpr int32_t VMVerify_ScopeComputed = -10;  // a container and a key under it
constexpr int32_t VMVerify_ScopeLocal = -7, VMVerify_ScopeGlobal = -5, VMVerify_ScopeArgument = -13;
constexpr int32_t VMVerify_ScriptByNumber = 499999;  // call: the script number is the top argument
constexpr int32_t VMVerify_BuiltinIds = 100000;

// A shape node of the flow: a layout node with what is known of the value.
struct VMVerifyFlowNode {
    int32_t parent;
    int32_t bytes;
    uint8_t kind;
    bool withRecord;
    bool known;
    double value;
};

struct VMVerifyFlowKey {
    int32_t parent;
    uint8_t kind;
    bool known;
    uint64_t bits;
    bool operator==(const VMVerifyFlowKey& o) const
    {
        return parent == o.parent && kind == o.kind && known == o.known && bits == o.bits;
    }
};

struct VMVerifyFlowHash {
    size_t operator()(const VMVerifyFlowKey& k) const
    {
        uint64_t h = static_cast<uint64_t>(static_cast<uint32_t>(k.parent)) * 0x9E3779B97F4A7C15ull;
        h ^= (static_cast<uint64_t>(k.kind) << 1 | (k.known ? 1u : 0u)) + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
        h ^= k.bits * 0xC2B2AE3D27D4EB4Full;
        return static_cast<size_t>(h ^ (h >> 29));
    }
};

}  // namespace

struct VMVerifyState {
    std::vector<VMVerifyFlowNode> nodes;
    std::unordered_map<VMVerifyFlowKey, int32_t, VMVerifyFlowHash> index;
    std::vector<int32_t> states;   // per instruction and the end: the flow node (-1: not reached)
    std::vector<uint8_t> frozen;   // proved by an entry that passed
    std::vector<int32_t> pcs;      // per instruction: its byte offset
    std::vector<int32_t> runtime;  // flow node -> layout node (-1: none yet)
};

VMVerify::~VMVerify() { delete analysis; }

namespace {

int32_t VMVerify_ElementBytes(uint8_t kind)
{
    switch (kind) {
    case VMK_RAW4: return 4;
    case VMK_RAW8:
    case VMK_STRING: return 8;
    case VMK_VALUE: return 16;
    case VMK_WITH: return VM_WITH_RECORD_BYTES;
    default: return 0;
    }
}

// The element kind of a declared type (VMK_EMPTY: the type takes no bytes).
uint8_t VMVerify_KindOf(uint32_t type)
{
    switch (type) {
    case VMT_DOUBLE:
    case VMT_LONG: return VMK_RAW8;
    case VMT_FLOAT:
    case VMT_INT:
    case VMT_BOOL: return VMK_RAW4;
    case VMT_VAR: return VMK_VALUE;
    case VMT_STRING: return VMK_STRING;
    default: return VMK_EMPTY;
    }
}

bool VMVerify_Raw(uint8_t kind) { return kind == VMK_RAW4 || kind == VMK_RAW8; }

uint32_t VMVerify_U32(const uint8_t* p)
{
    uint32_t w;
    memcpy(&w, p, 4);
    return w;
}

// ---- typed operator results ----

// The operand kinds of the typed path after refinement (a declared value is
// refined at run time: its result is always a value).
enum : uint8_t { VMR_NONE, VMR_D, VMR_I, VMR_L, VMR_B, VMR_S };

uint8_t VMVerify_Refine(uint32_t type)
{
    switch (type) {
    case VMT_DOUBLE:
    case VMT_FLOAT: return VMR_D;
    case VMT_INT: return VMR_I;
    case VMT_LONG: return VMR_L;
    case VMT_BOOL: return VMR_B;
    case VMT_STRING: return VMR_S;
    default: return VMR_NONE;
    }
}

bool VMVerify_Number(uint8_t k) { return k == VMR_D || k == VMR_I || k == VMR_L; }
bool VMVerify_Integer(uint8_t k) { return k == VMR_I || k == VMR_L; }
uint8_t VMVerify_Wide(uint8_t l, uint8_t r) { return l == VMR_L || r == VMR_L ? VMR_L : VMR_I; }

// What the typed path of a binary operator (by opcode) leaves for two
// declared operands that are not values; VMR_NONE where it raises its
// execution error. The tables are the handlers' (core/VM_Ops.cpp).
uint8_t VMVerify_TypedResult(uint32_t opcode, uint32_t leftType, uint32_t rightType)
{
    uint8_t l = VMVerify_Refine(leftType), r = VMVerify_Refine(rightType);
    const bool add = opcode == 0x0C, mul = opcode == 0x08;
    if (!add && !mul) {
        if (l == VMR_S) l = VMR_D;  // parsed
        if (r == VMR_S) r = VMR_D;
    }
    auto numeric = [&]() -> uint8_t {
        if (!VMVerify_Number(l) || !VMVerify_Number(r)) return VMR_NONE;
        if (l == VMR_D || r == VMR_D) return VMR_D;
        return VMVerify_Wide(l, r);
    };
    switch (opcode) {
    case 0x0A:  // rem
        if (l == VMR_D && r == VMR_L) return VMR_L;
        if ((l == VMR_D && VMVerify_Number(r)) || (r == VMR_D && VMVerify_Integer(l))) return VMR_D;
        if (VMVerify_Integer(l) && VMVerify_Integer(r)) return VMVerify_Wide(l, r);
        return VMR_NONE;
    case 0x0B: return numeric();  // mod
    case 0x0E:
    case 0x0F:
    case 0x10:  // and, or, xor
        if ((l == VMR_D && VMVerify_Number(r)) || (r == VMR_D && VMVerify_Integer(l))) return VMR_D;
        if (VMVerify_Integer(l) && VMVerify_Integer(r)) return VMVerify_Wide(l, r);
        if (l == VMR_B && r == VMR_B) return VMR_B;
        if ((l == VMR_B && r == VMR_D) || (l == VMR_D && r == VMR_B)) return opcode == 0x10 ? VMR_NONE : VMR_D;
        return VMR_NONE;
    case 0x13:
    case 0x14:  // shl, shr
        if ((l == VMR_D && VMVerify_Number(r)) || (l == VMR_L && r == VMR_D) || (l == VMR_I && r == VMR_D)) return VMR_D;
        if (l == VMR_I && r == VMR_I) return VMR_I;
        if (VMVerify_Integer(l) && VMVerify_Integer(r)) return VMR_L;
        return VMR_NONE;
    default:  // add, sub, mul, div: a string on the right first, then the numbers
        if (r == VMR_S && add) {
            if (l == VMR_S) return VMR_S;
            if (VMVerify_Number(l)) return l;
        }
        if (r == VMR_S && mul && (l == VMR_D || l == VMR_I)) return VMR_S;
        return numeric();
    }
}

uint8_t VMVerify_ResultKind(uint8_t refined)
{
    switch (refined) {
    case VMR_D:
    case VMR_L: return VMK_RAW8;
    case VMR_I:
    case VMR_B: return VMK_RAW4;
    case VMR_S: return VMK_STRING;
    default: return VMK_EMPTY;
    }
}

// Whether the binary operator takes its generic path in this mode.
bool VMVerify_Generic(uint32_t opcode, uint32_t mode)
{
    switch (opcode) {
    case 0x0C: return mode == 1 || mode == 2;
    case 0x0D:
    case 0x08:
    case 0x09:
    case 0x0B: return mode == 1;
    case 0x0A: return false;
    default: return mode != 0;
    }
}

// ---- the flow over shapes ----

struct VMVerifySucc {
    int32_t pc;
    int32_t node;
    bool isCatch;
};

class VMVerifyFlow {
public:
    VMVerifyFlow(VMVerifyState& s, const VMVerifyCode& c) : m_s(s), m_c(c) {}

    int32_t Node(int32_t parent, uint8_t kind, bool known, double value)
    {
        if (!known) value = 0;
        uint64_t bits;
        memcpy(&bits, &value, 8);
        VMVerifyFlowKey key{parent, kind, known, bits};
        auto found = m_s.index.find(key);
        if (found != m_s.index.end()) return found->second;
        const VMVerifyFlowNode& p = m_s.nodes[static_cast<size_t>(parent)];
        VMVerifyFlowNode n{parent, p.bytes + VMVerify_ElementBytes(kind), kind, p.withRecord || kind == VMK_WITH, known,
                           value};
        m_s.nodes.push_back(n);
        const auto id = static_cast<int32_t>(m_s.nodes.size() - 1);
        m_s.index.emplace(key, id);
        return id;
    }
    const VMVerifyFlowNode& At(int32_t node) const { return m_s.nodes[static_cast<size_t>(node)]; }

    // One instruction's effect on the shape node: its operands, what it
    // leaves and where it goes on (nothing for an instruction that ends its
    // path). False when it does not hold (m_refusal says why).
    bool Step(int32_t pc, int32_t node)
    {
        m_node = node;
        m_below = node;
        m_flags = 0;
        m_refusal = nullptr;
        m_count = 0;
        const uint32_t w = m_c.wordAt(m_c.code, pc);
        const int32_t next = pc + VM_WordLength(w);
        if (VM_IsBranchForm(w)) return Branch(pc, w, next);
        switch (VM_Opcode(w)) {
        case 0x05:
        case 0x45: return PopInstruction(pc, w, next);
        case 0x07: return Conv(w, next);
        case 0x11:
        case 0x12: return Unary(w, next);
        case 0x15: return Operands2(w) && Leave(VMK_RAW4, next);
        case 0x80:
        case 0xC0: return Push(pc, w, next);
        case 0xC1:
        case 0xC2:
        case 0xC3:
            if (g_VMOperandSize[VM_Type1(w)] < 4) return Refuse("operand missing");
            return Leave(VMK_VALUE, next);
        case 0x84: return Below() && Leave(VMK_RAW4, next, true, VM_Immediate(w));
        case 0x86: return Dup(w, next);
        case 0x99:
        case 0xD9: return Call(pc, w, next);
        case 0x9C: {  // ends the path; takes its value when it is there
            const uint8_t k = VM_Type1(w) == VMT_ERROR ? static_cast<uint8_t>(VMK_EMPTY) : VMVerify_KindOf(VM_Type1(w));
            if (k == VMK_EMPTY || (m_node != 0 && At(m_node).kind == k)) {
                m_flags |= VM_CHECK_RETURNS;
                Pop(k);
            }
            return Below();
        }
        case 0x9D: return Below();
        case 0x9E: return Pop(VMVerify_KindOf(VM_Type1(w))) && Below() && On(next);
        case 0xFF: return Break(w, next);
        default: return Binary(w, next);  // 0x08-0x10, 0x13, 0x14
        }
    }

    int32_t m_node = 0, m_below = 0;
    uint32_t m_flags = 0;
    const char* m_refusal = nullptr;
    VMVerifySucc m_succ[4];
    int32_t m_count = 0;

private:
    VMVerifyState& m_s;
    const VMVerifyCode& m_c;

    bool Refuse(const char* why)
    {
        m_refusal = why;
        return false;
    }
    bool Pop(uint8_t kind)
    {
        if (kind == VMK_EMPTY) return true;
        if (m_node == 0) return Refuse("stack underflow");
        if (At(m_node).kind != kind) return Refuse("operand of another type");
        m_node = At(m_node).parent;
        return true;
    }
    // The top element must be of kind (it stays).
    bool Peek(uint8_t kind)
    {
        if (m_node == 0) return Refuse("stack underflow");
        if (At(m_node).kind != kind) return Refuse("operand of another type");
        return true;
    }
    // Takes an int32 off the stack; known and value when it was a constant.
    bool PopInt(bool* known, int32_t* value)
    {
        if (m_node == 0) return Refuse("stack underflow");
        const VMVerifyFlowNode& n = At(m_node);
        if (n.kind != VMK_RAW4) return Refuse("operand of another type");
        *known = n.known;
        *value = n.known ? VM_Trunc32(n.value) : 0;
        m_node = n.parent;
        return true;
    }
    bool Push(uint8_t kind, bool known = false, double value = 0)
    {
        if (kind == VMK_EMPTY) return true;
        m_node = Node(m_node, kind, known, value);
        if (At(m_node).bytes > VMVerify_DepthLimit) return Refuse("stack too deep");
        return true;
    }
    bool Below()
    {
        m_below = m_node;
        return true;
    }
    bool On(int32_t pc, int32_t node = -1, bool isCatch = false)
    {
        m_succ[m_count++] = VMVerifySucc{pc, node < 0 ? m_node : node, isCatch};
        return true;
    }
    // The operands are taken: what is pushed then, and on to next.
    bool Leave(uint8_t kind, int32_t next, bool known = false, double value = 0)
    {
        return Push(kind, known, value) && On(next);
    }
    bool Operands2(uint32_t w)
    {
        return Pop(VMVerify_KindOf(VM_Type1(w))) && Pop(VMVerify_KindOf(VM_Type2(w))) && Below();
    }

    bool Branch(int32_t pc, uint32_t w, int32_t next)
    {
        const int32_t target = VM_BranchTarget(pc, w);
        switch (VM_Opcode(w)) {
        case 0xB6: return On(target);
        case 0xB7:
        case 0xB8: return Pop(VMK_RAW4) && Below() && On(target) && On(next);
        case 0xBA: {  // pushenv: the record, to the body or (nothing selected) to the popenv
            if (w & 0x800000u) return Pop(VMK_VALUE) && Below() && Push(VMK_WITH) && On(next) && On(target);
            bool known = false;
            int32_t target32 = 0;
            if (!PopInt(&known, &target32)) return false;
            if (known) {
                m_flags |= VM_CHECK_KNOWN_SCOPE;
                if (target32 == VMVerify_ScopeStack && !Pop(VMK_VALUE)) return false;
                if (target32 == VMVerify_ScopeLocal || target32 == VMVerify_ScopeGlobal) return Below();
            }
            return Below() && Push(VMK_WITH) && On(next) && On(target);
        }
        default: {  // popenv: back to the body with the record, or past it without
            if (((w >> 16) & 0xFF) == 0xF0) return Pop(VMK_WITH) && Below() && On(next);
            const int32_t with = m_node;
            return Pop(VMK_WITH) && Below() && On(target, with) && On(next);
        }
        }
    }

    // The index and scope of a variable reference, and what its scope takes
    // from under them (a value for -9, a key and a container for -10).
    bool Reference(int32_t pc, uint32_t w, int32_t* scopeOut = nullptr, bool* knownOut = nullptr)
    {
        // Without an operand the scope is the immediate, with no index.
        const uint32_t r = (w & VM_OPERAND_FLAG) ? VMVerify_U32(m_c.code + pc + 4) : 0xA0000000u;
        const bool index = (r & 0x80000000u) == 0 || (r & 0x10000000u) != 0;
        if (index && !Pop(VMK_RAW4)) return false;
        bool known = true;
        int32_t scope = VM_Immediate(w);
        if ((r & 0x20000000u) == 0) {
            if (!PopInt(&known, &scope)) return false;
            if (known) m_flags |= VM_CHECK_KNOWN_SCOPE;
        }
        if (r & 0x40000000u) scope = VM_InstanceScope(scope);
        if (scopeOut) *scopeOut = scope;
        if (knownOut) *knownOut = known;
        if (!known) return true;  // an unknown scope from the stack names no value under it
        if (scope == VMVerify_ScopeStack) return Pop(VMK_VALUE);
        if (scope == VMVerify_ScopeComputed) return Pop(VMK_VALUE) && Pop(VMK_VALUE);
        return true;
    }

    bool Push(int32_t pc, uint32_t w, int32_t next)
    {
        const uint32_t t = VM_Type1(w);
        const bool operand = (w & VM_OPERAND_FLAG) != 0;
        switch (t) {
        case VMT_DOUBLE:
        case VMT_FLOAT:
        case VMT_INT:
        case VMT_LONG:
        case VMT_BOOL: {
            if (!operand) return Below();  // "Instruction malformed"
            // The constant: int32 and bool as they are, double and int64 as numbers.
            double value = 0;
            const uint8_t* at = m_c.code + pc + 4;
            if (t == VMT_DOUBLE) {
                memcpy(&value, at, 8);
            } else if (t == VMT_INT || t == VMT_BOOL) {
                value = static_cast<int32_t>(VMVerify_U32(at));
            } else if (t == VMT_LONG) {
                int64_t l;
                memcpy(&l, at, 8);
                value = static_cast<double>(l);
            }
            return Below() && Leave(VMVerify_KindOf(t), next, t != VMT_FLOAT, value);
        }
        case VMT_ERROR: return Below() && Leave(VMK_RAW4, next, true, VM_Immediate(w));
        case VMT_STRING:
        case VMT_DSTRING: return Below() && Leave(VMK_STRING, next);
        case VMT_VAR: return Reference(pc, w) && Below() && Leave(VMK_VALUE, next);
        default: return Below() && On(next);
        }
    }

    bool PopInstruction(int32_t pc, uint32_t w, int32_t next)
    {
        const uint32_t t1 = VM_Type1(w), t2 = VM_Type2(w);
        auto takes = [](uint32_t t) {
            return t == VMT_DOUBLE || t == VMT_INT || t == VMT_LONG || t == VMT_BOOL || t == VMT_VAR || t == VMT_STRING;
        };
        switch (t1) {
        case VMT_INT:  // the value on top, then the reference's operands
            if (!takes(t2)) return Below();  // "Pop :: Execution Engine"
            return Pop(VMVerify_KindOf(t2)) && Reference(pc, w) && Below() && On(next);
        case VMT_VAR: {
            int32_t scope = 0;
            bool known = false;
            if (!Reference(pc, w, &scope, &known)) return false;
            // The delete form of a local, a computed member or an argument
            // scope leaves the bool it gives.
            if (t2 == VMT_DELETE && known &&
                (scope == VMVerify_ScopeLocal || scope == VMVerify_ScopeComputed || scope == VMVerify_ScopeArgument))
                return Below() && Leave(VMK_VALUE, next);
            if (t2 == VMT_DELETE || t2 == VMT_UNDEFINED) return Below() && On(next);
            if (!takes(t2)) return Below();
            return Pop(VMVerify_KindOf(t2)) && Below() && On(next);
        }
        case VMT_ERROR: return Rotate(w, next);
        default: return Below();  // "Instruction malformed"
        }
    }

    // The elements (top first) that make up the top bytes of the stack;
    // false when the stack is shorter, a with record is among them (its size
    // is not fixed) or the bytes end inside an element (split is set).
    bool TopElements(int32_t bytes, std::vector<int32_t>* out, bool* split)
    {
        *split = false;
        int32_t covered = 0;
        int32_t n = m_node;
        while (covered < bytes) {
            if (n == 0) return Refuse("stack underflow");
            if (At(n).kind == VMK_WITH) return Refuse("moves a with record");
            out->push_back(n);
            covered += VMVerify_ElementBytes(At(n).kind);
            n = At(n).parent;
        }
        *split = covered != bytes;
        return true;
    }
    bool PushCopies(const std::vector<int32_t>& elements)  // top first
    {
        for (size_t i = elements.size(); i-- > 0;) {
            const VMVerifyFlowNode& e = At(elements[i]);
            if (!Push(e.kind, e.known, e.value)) return false;
        }
        return true;
    }
    int32_t Under(const std::vector<int32_t>& elements) const
    {
        return elements.empty() ? m_node : At(elements.back()).parent;
    }

    bool Dup(uint32_t w, int32_t next)
    {
        const uint32_t type = (w >> 16) & 0xFF;
        const int32_t imm = static_cast<int32_t>(w & 0xFFFF);
        if (imm & 0x8000) {  // two groups change places (bytes moved as they are)
            const int32_t size = type == VMT_INT ? 4 : type == VMT_VAR ? 16 : 0;
            const int32_t a = (imm & 0x7FF) * size, b = ((imm >> 11) & 0xF) * size;
            if (size == 0) return Below() && On(next);  // nothing moved
            std::vector<int32_t> top, under;
            bool split = false;
            if (!TopElements(a, &top, &split)) return false;
            if (split) return Refuse("dup splits an element");
            m_node = Under(top);
            if (!TopElements(b, &under, &split)) return false;
            if (split) return Refuse("dup splits an element");
            m_node = Under(under);
            Below();
            return PushCopies(top) && PushCopies(under) && On(next);
        }
        if (type >= VMT_DSTRING || g_VMStackSize[type] == 0) return Below() && On(next);
        const int32_t n = (imm & 0x7FFF) + 1;
        const int64_t bytes = static_cast<int64_t>(g_VMStackSize[type]) * n;
        if (bytes > VMVerify_DepthLimit) return Refuse("stack too deep");
        std::vector<int32_t> top;
        bool split = false;
        if (!TopElements(static_cast<int32_t>(bytes), &top, &split)) return false;
        if (split) return Refuse("dup splits an element");
        const uint8_t want = VMVerify_KindOf(type);
        for (int32_t e : top) {
            const uint8_t k = At(e).kind;
            // Raw bytes are copied as they are; values and strings one by one.
            if (VMVerify_Raw(want) ? !VMVerify_Raw(k) : k != want) return Refuse("operand of another type");
        }
        return Below() && PushCopies(top) && On(next);
    }

    // pop.e: the top e bytes go f bytes up, the f bytes there down by e; the
    // stack pointer then moves up g bytes. Whole elements must come out of it
    // (each once), and what moves past the stack pointer holds no reference.
    bool Rotate(uint32_t w, int32_t next)
    {
        const uint32_t t2 = VM_Type2(w);
        const int32_t e = (t2 == 0 || t2 == 3 || t2 == 6) ? 8 : (t2 == 1 || t2 == 2 || t2 == 4) ? 4 : t2 == 5 ? 16 : 0;
        const int32_t f = static_cast<int8_t>(w & 0xFF) * 4, g = static_cast<int8_t>((w >> 8) & 0xFF) * 4;
        if (f < 0 || g < 0 || (f > 0 && f < e)) return Refuse("rotate form");
        const int32_t region = f > 0 ? (2 * f > f + e ? 2 * f : f + e) : e;
        std::vector<int32_t> top;
        bool split = false;
        if (!TopElements(region, &top, &split)) return false;
        int32_t covered = 0;
        for (int32_t n : top) covered += VMVerify_ElementBytes(At(n).kind);
        // Each byte: which element (by its place in top) and which of its bytes.
        std::vector<int32_t> element(static_cast<size_t>(covered)), offset(static_cast<size_t>(covered));
        for (int32_t i = 0, at = 0; i < static_cast<int32_t>(top.size()); i++) {
            const int32_t size = VMVerify_ElementBytes(At(top[static_cast<size_t>(i)]).kind);
            for (int32_t k = 0; k < size; k++, at++) {
                element[static_cast<size_t>(at)] = i;
                offset[static_cast<size_t>(at)] = k;
            }
        }
        std::vector<int32_t> keptE(element.begin(), element.begin() + e), keptO(offset.begin(), offset.begin() + e);
        if (f > 0) {
            std::vector<int32_t> movedE(element.begin() + f, element.begin() + 2 * f);
            std::vector<int32_t> movedO(offset.begin() + f, offset.begin() + 2 * f);
            std::copy(movedE.begin(), movedE.end(), element.begin() + (f - e));
            std::copy(movedO.begin(), movedO.end(), offset.begin() + (f - e));
        }
        std::copy(keptE.begin(), keptE.end(), element.begin() + f);
        std::copy(keptO.begin(), keptO.end(), offset.begin() + f);
        // Whole elements, each once, from the top down.
        std::vector<int32_t> order;  // places in top, new top first
        std::vector<uint8_t> seen(top.size(), 0);
        for (int32_t at = 0; at < covered;) {
            const int32_t i = element[static_cast<size_t>(at)];
            const int32_t size = VMVerify_ElementBytes(At(top[static_cast<size_t>(i)]).kind);
            if (seen[static_cast<size_t>(i)] || at + size > covered) return Refuse("rotate form");
            for (int32_t k = 0; k < size; k++)
                if (element[static_cast<size_t>(at + k)] != i || offset[static_cast<size_t>(at + k)] != k)
                    return Refuse("rotate form");
            seen[static_cast<size_t>(i)] = 1;
            order.push_back(i);
            at += size;
        }
        // The stack pointer moves past g bytes of whole elements without references.
        size_t dropped = 0;
        for (int32_t gone = 0; gone < g; dropped++) {
            if (dropped == order.size()) return Refuse("rotate form");
            const uint8_t k = At(top[static_cast<size_t>(order[dropped])]).kind;
            if (!VMVerify_Raw(k)) return Refuse("rotate form");
            gone += VMVerify_ElementBytes(k);
            if (gone > g) return Refuse("rotate form");
        }
        m_node = Under(top);
        Below();
        for (size_t i = order.size(); i-- > dropped;) {
            const VMVerifyFlowNode& n = At(top[static_cast<size_t>(order[i])]);
            if (!Push(n.kind, n.known, n.value)) return false;
        }
        return On(next);
    }

    bool Conv(uint32_t w, int32_t next)
    {
        const uint32_t from = VM_Type1(w), to = VM_Type2(w);
        if (VM_Mode(w) & 3) {  // to bool, or to a number value
            return Pop(VMVerify_KindOf(from)) && Below() && Leave((VM_Mode(w) & 1) ? VMK_RAW4 : VMK_VALUE, next);
        }
        const uint8_t fromKind = VMVerify_KindOf(from);
        if (fromKind == VMK_EMPTY) return true;  // no source: "DoConv :: Execution Error"
        const bool known = m_node != 0 && At(m_node).known && At(m_node).kind == fromKind &&
                           (from == VMT_INT || from == VMT_DOUBLE);
        const double value = known ? At(m_node).value : 0;
        if (from == to && to != VMT_VAR) {
            return Pop(fromKind) && Below() && Leave(fromKind, next, known, value);
        }
        if (!Pop(fromKind)) return false;
        Below();
        switch (to) {
        case VMT_DOUBLE: return Leave(VMK_RAW8, next, known, value);
        case VMT_INT: return Leave(VMK_RAW4, next, known, VM_Trunc32(value));
        case VMT_VAR: return Leave(VMK_VALUE, next, known, value);
        case VMT_FLOAT:
        case VMT_BOOL: return Leave(VMK_RAW4, next);
        case VMT_LONG: return Leave(VMK_RAW8, next);
        case VMT_STRING: return Leave(VMK_STRING, next);
        default: return true;  // "DoConv :: Execution Error"
        }
    }

    bool Unary(uint32_t w, int32_t next)
    {
        const uint32_t t = VM_Type1(w), mode = VM_Mode(w);
        if (mode == 1 || mode == 2) {
            const bool truth = VM_Opcode(w) == 0x12 && mode == 1;
            return Pop(VMVerify_KindOf(t)) && Below() && Leave(truth ? VMK_RAW4 : VMK_VALUE, next);
        }
        const uint8_t k = VMVerify_KindOf(t);
        if (k == VMK_EMPTY) return Below() && On(next);
        return Pop(k) && Below() && Leave(k == VMK_STRING ? static_cast<uint8_t>(VMK_VALUE) : k, next);
    }

    bool Binary(uint32_t w, int32_t next)
    {
        const uint32_t opcode = VM_Opcode(w), rt = VM_Type1(w), lt = VM_Type2(w);
        if (!Operands2(w)) return false;
        if (VMVerify_Generic(opcode, VM_Mode(w)) || rt == VMT_VAR || lt == VMT_VAR) return Leave(VMK_VALUE, next);
        const uint8_t r = VMVerify_ResultKind(VMVerify_TypedResult(opcode, lt, rt));
        if (r == VMK_EMPTY) return true;  // "Execution Error"
        return Leave(r, next);
    }

    bool Call(int32_t pc, uint32_t w, int32_t next)
    {
        const uint32_t t = VM_Type1(w);
        int32_t argc = static_cast<int32_t>(w & 0xFFFF);
        if (t == VMT_VAR) {
            if (!Pop(VMK_VALUE) || !Pop(VMK_VALUE)) return false;  // the callee and the self
        } else if (t == VMT_INT && (w & VM_OPERAND_FLAG)) {
            const auto id = static_cast<int32_t>(VMVerify_U32(m_c.code + pc + 4));
            if (id == VMVerify_ScriptByNumber && argc == 0) argc = 1;
            if (id >= 0 && id < VMVerify_BuiltinIds && m_c.isTryHook && m_c.isTryHook(id)) return TryHook(argc, next);
        } else {
            return Below();  // "DoCall :: Execution Engine type error"
        }
        for (int32_t i = 0; i < argc; i++)
            if (!Pop(VMK_VALUE)) return false;
        return Below() && Leave(VMK_VALUE, next);
    }

    // A try block's hook: its catch (argument 0) and finally (argument 1)
    // offsets, constants, start code that gets the stack under the arguments
    // with the exception value on it.
    bool TryHook(int32_t argc, int32_t next)
    {
        int32_t offsets[2] = {-1, -1};
        for (int32_t i = 0; i < argc; i++) {
            if (m_node == 0) return Refuse("stack underflow");
            const VMVerifyFlowNode& a = At(m_node);
            if (a.kind != VMK_VALUE) return Refuse("operand of another type");
            if (i < 2) {
                if (!a.known) return Refuse("try block offsets");
                offsets[i] = VM_Trunc32(a.value);
            }
            m_node = a.parent;
        }
        Below();
        const int32_t handlerStack = Node(m_node, VMK_VALUE, false, 0);
        for (int32_t target : offsets) {
            if (target == -1) continue;
            if (target < 0 || target >= m_c.size || (target & 3) != 0 || m_c.indexMap[target / 4] < 0)
                return Refuse("try block offsets");
            On(target, handlerStack, true);
        }
        return Leave(VMK_VALUE, next);
    }

    bool Break(uint32_t w, int32_t next)
    {
        switch (VM_Immediate(w)) {
        case 0: return Refuse("break word without a breakpoint");
        case -1: return Peek(VMK_RAW4) && Below() && On(next);  // chkindex: the index stays
        case -2:  // pushaf: the element takes the array's place
        case -4:  // pushac
            return Pop(VMK_RAW4) && Pop(VMK_VALUE) && Below() && Leave(VMK_VALUE, next);
        case -3: return Pop(VMK_RAW4) && Pop(VMK_VALUE) && Pop(VMK_VALUE) && Below() && On(next);
        case -5: return Pop(VMK_RAW4) && Below() && On(next);
        case -6: return Below() && Leave(VMK_RAW4, next);
        case -7:
        case -8:
        case -9: return Below() && On(next);
        case -10: return Peek(VMK_VALUE) && Below() && Leave(VMK_RAW4, next);  // isnullish: the value stays
        case -11: return Below() && Leave(VMK_VALUE, next);
        default: return Below();  // "Unhandled break instruction"
        }
    }
};

// The shape both sides hold, with what both know; -1 when the kinds differ.
int32_t VMVerify_Merge(VMVerifyFlow& flow, int32_t a, int32_t b)
{
    if (a == b) return a;
    std::vector<int32_t> as, bs;
    for (int32_t n = a; n != 0; n = flow.At(n).parent) as.push_back(n);
    for (int32_t n = b; n != 0; n = flow.At(n).parent) bs.push_back(n);
    if (as.size() != bs.size()) return -1;
    int32_t merged = 0;
    for (size_t i = as.size(); i-- > 0;) {
        const VMVerifyFlowNode& x = flow.At(as[i]);
        const VMVerifyFlowNode& y = flow.At(bs[i]);
        if (x.kind != y.kind) return -1;
        const bool known = x.known && y.known && memcmp(&x.value, &y.value, 8) == 0;
        merged = flow.Node(merged, x.kind, known, x.value);
    }
    return merged;
}

// The layout node of a flow node (kinds only), made as needed.
int32_t VMVerify_Layout(VMVerify* v, int32_t flowNode)
{
    VMVerifyState& s = *v->analysis;
    if (s.runtime.size() < s.nodes.size()) s.runtime.resize(s.nodes.size(), -1);
    std::vector<int32_t> chain;
    int32_t n = flowNode;
    while (n != 0 && s.runtime[static_cast<size_t>(n)] < 0) {
        chain.push_back(n);
        n = s.nodes[static_cast<size_t>(n)].parent;
    }
    int32_t layout = n == 0 ? 0 : s.runtime[static_cast<size_t>(n)];
    for (size_t i = chain.size(); i-- > 0;) {
        const VMVerifyFlowNode& f = s.nodes[static_cast<size_t>(chain[i])];
        const uint64_t key = static_cast<uint64_t>(static_cast<uint32_t>(layout)) << 8 | f.kind;
        auto found = v->nodeIndex.find(key);
        if (found == v->nodeIndex.end()) {
            v->nodes.push_back(VMLayoutNode{layout, f.bytes, f.kind, f.withRecord});
            found = v->nodeIndex.emplace(key, static_cast<int32_t>(v->nodes.size() - 1)).first;
        }
        layout = found->second;
        s.runtime[static_cast<size_t>(chain[i])] = layout;
    }
    return layout;
}

bool VMVerify_Refuse(int32_t pc, const char* why)
{
    ErrorConsole_Output("VMBuffer: bad bytecode at offset %d: %s\n", pc, why);
    return false;
}

int32_t VMVerify_RecordBytes(const uint8_t* p)
{
    int64_t top;
    memcpy(&top, p, 8);
    return top == -1 ? 40 : top != 0 ? 32 : VM_WITH_RECORD_BYTES;
}

}  // namespace

VMVerify* VMVerify_New(int32_t count)
{
    auto* v = new VMVerify();
    v->checks.resize(static_cast<size_t>(count) + 1);
    v->nodes.push_back(VMLayoutNode{-1, 0, VMK_EMPTY, false});
    return v;
}

bool VMVerify_Entry(VMVerify* v, const VMVerifyCode& c, int32_t entryOffset)
{
    if (v->analysis == nullptr) {
        auto* s = new VMVerifyState();
        s->nodes.push_back(VMVerifyFlowNode{-1, 0, VMK_EMPTY, false, false, 0});
        s->states.assign(static_cast<size_t>(c.count) + 1, -1);
        s->frozen.assign(static_cast<size_t>(c.count) + 1, 0);
        s->pcs.resize(static_cast<size_t>(c.count) + 1);
        for (int32_t pc = 0, n = 0; pc < c.size; n++) {
            s->pcs[static_cast<size_t>(n)] = pc;
            pc += VM_WordLength(c.wordAt(c.code, pc));
        }
        s->pcs[static_cast<size_t>(c.count)] = c.size;
        v->analysis = s;
    }
    VMVerifyState& s = *v->analysis;
    const int32_t entry = c.indexMap[entryOffset / 4];
    if (s.frozen[static_cast<size_t>(entry)]) {
        if (s.states[static_cast<size_t>(entry)] == 0) return true;
        return VMVerify_Refuse(entryOffset, "entry inside code that runs with values on its stack");
    }
    VMVerifyFlow flow(s, c);
    std::vector<int32_t> touched, work, catches;
    auto indexOf = [&](int32_t pc) { return pc >= c.size ? c.count : c.indexMap[pc / 4]; };
    auto rollBack = [&]() {
        for (int32_t n : touched) s.states[static_cast<size_t>(n)] = -1;
    };
    s.states[static_cast<size_t>(entry)] = 0;
    touched.push_back(entry);
    work.push_back(entry);
    while (!work.empty()) {
        const int32_t n = work.back();
        work.pop_back();
        if (n == c.count) continue;  // the end
        const int32_t pc = s.pcs[static_cast<size_t>(n)];
        if (!flow.Step(pc, s.states[static_cast<size_t>(n)])) {
            rollBack();
            return VMVerify_Refuse(pc, flow.m_refusal);
        }
        for (int32_t i = 0; i < flow.m_count; i++) {
            const VMVerifySucc succ = flow.m_succ[i];
            const int32_t m = indexOf(succ.pc);
            if (succ.isCatch) catches.push_back(m);
            int32_t& state = s.states[static_cast<size_t>(m)];
            if (state == succ.node) continue;
            if (state < 0) {
                state = succ.node;
                touched.push_back(m);
                work.push_back(m);
                continue;
            }
            const int32_t merged = s.frozen[static_cast<size_t>(m)] ? -1 : VMVerify_Merge(flow, state, succ.node);
            if (merged < 0) {
                rollBack();
                return VMVerify_Refuse(s.pcs[static_cast<size_t>(m)], "stack differs between paths");
            }
            if (merged != state) {
                state = merged;
                work.push_back(m);
            }
        }
    }
    // What each instruction reached holds, kinds only, for the run time.
    for (int32_t n : touched) {
        VMCheck& check = v->checks[static_cast<size_t>(n)];
        const int32_t state = s.states[static_cast<size_t>(n)];
        uint32_t flags = check.flags & VM_CHECK_CATCH;
        int32_t below = state;
        if (n != c.count) {
            flow.Step(s.pcs[static_cast<size_t>(n)], state);
            below = flow.m_below;
            flags |= flow.m_flags;
        }
        check.entry = VMVerify_Layout(v, state);
        check.below = VMVerify_Layout(v, below);
        check.flags = flags;
        s.frozen[static_cast<size_t>(n)] = 1;
        // A return that leaves values under the returned one, or has none to
        // return, goes through its handler (which releases them, or raises
        // the error): no return record for it.
        if (c.fused && n != c.count && (check.below != 0 || !(flags & VM_CHECK_RETURNS)) &&
            VM_Opcode(c.wordAt(c.code, s.pcs[static_cast<size_t>(n)])) == 0x9C) {
            if (VM_GroupKind(c.fused[n]) == VM_FUSED_RET) c.fused[n] = 0;
            if (n > 0 && VM_GroupKind(c.fused[n - 1]) == VM_FUSED_RETURN) c.fused[n - 1] = 0;
        }
    }
    for (int32_t m : catches) v->checks[static_cast<size_t>(m)].flags |= VM_CHECK_CATCH;
    return true;
}

int32_t VMVerify_Bytes(const VMVerify* v, int32_t node, const uint8_t* p, const uint8_t* limit)
{
    int32_t bytes = 0;
    for (int32_t n = node; n > 0; n = v->nodes[static_cast<size_t>(n)].parent) {
        const uint8_t kind = v->nodes[static_cast<size_t>(n)].kind;
        if (kind == VMK_WITH && p + bytes + 8 > limit) return -1;
        const int32_t size = kind == VMK_WITH ? VMVerify_RecordBytes(p + bytes) : VMVerify_ElementBytes(kind);
        if (p + bytes + size > limit) return -1;
        bytes += size;
    }
    return bytes;
}

uint8_t* VMVerify_Release(const VMVerify* v, int32_t node, uint8_t* p, const uint8_t* limit, int32_t to)
{
    if (node < 0 || VMVerify_Skip(v, node, to, p, limit) == nullptr) return p;
    for (int32_t n = node; n != to; n = v->nodes[static_cast<size_t>(n)].parent) {
        switch (v->nodes[static_cast<size_t>(n)].kind) {
        case VMK_VALUE: {
            RValue value;
            memcpy(static_cast<void*>(&value), p, 16);
            RValue_Release(&value);
            RValue_InitUndefined(&value);
            memcpy(p, static_cast<const void*>(&value), 16);
            p += 16;
            break;
        }
        case VMK_STRING: {
            RefString* s;
            memcpy(&s, p, sizeof(s));
            if (s) RefString_Release(s);
            s = nullptr;
            memcpy(p, &s, sizeof(s));
            p += 8;
            break;
        }
        case VMK_WITH: {
            const int32_t size = VMVerify_RecordBytes(p);
            if (size == 40) {
                void* items;
                memcpy(&items, p + 16, sizeof(items));
                MemoryManager::Free(items);
                const int64_t none = 0;
                memcpy(p + 8, &none, 8);  // nothing left to visit
            }
            p += size;
            break;
        }
        default: p += VMVerify_ElementBytes(v->nodes[static_cast<size_t>(n)].kind); break;
        }
    }
    return p;
}

uint8_t* VMVerify_Skip(const VMVerify* v, int32_t node, int32_t to, uint8_t* p, const uint8_t* limit)
{
    for (int32_t n = node; n != to; n = v->nodes[static_cast<size_t>(n)].parent) {
        if (n <= 0) return nullptr;
        const uint8_t kind = v->nodes[static_cast<size_t>(n)].kind;
        if (kind == VMK_WITH && p + 8 > limit) return nullptr;
        p += kind == VMK_WITH ? VMVerify_RecordBytes(p) : VMVerify_ElementBytes(kind);
        if (p > limit) return nullptr;
    }
    return p;
}
