/*
 * Assembles short bytecode programs with VMAsm, runs them through the interpreter and compares the
 * outcome with fixed values, or with a second run in the checking loop. Much of it goes through
 * RunCode, which wraps the bytes in a VMBuffer and executes them, and Describe, which turns the
 * result into text that carries its kind. The later tests leave that path and enter through
 * Code_Execute or Script_Prepare, with code entries set up by hand. The interpreter's switches,
 * counters and hook, and the data file tables, are globals, so a test sets them before it runs
 * code and they have to be put back afterwards.
 */
#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/Array.h"
#include "core/Code_Call.h"
#include "core/Conversions.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/VM_Ops.h"
#include "core/Variable_BuiltIn.h"

namespace {

using namespace VMAsmTypes;
// An opcode fills the top byte of an instruction word, so MUL becomes 0x08 followed by the type
// and operand bits. Subtraction (0x0D) and the bitwise and (0x0E) have no name here and appear as
// plain numbers in the programs below.
enum : uint32_t { CONV = 0x07, MUL = 0x08, DIV = 0x09, REM = 0x0A, MOD = 0x0B, ADD = 0x0C, NEG = 0x11, NOT = 0x12 };
// B_ branches unconditionally; BT and BF take a condition from the stack and branch when it is
// true or false.
enum : uint32_t { SHL = 0x13, SHR = 0x14, B_ = 0xB6, BT = 0xB7, BF = 0xB8 };

struct VMTest : ValueTest {
    // The hook is a global that the tests below set and do not clear themselves, so without this
    // it would still be called while later tests run.
    void TearDown() override
    {
        g_ErrorSuppress = false;
        g_VMProcessMessagesHook = nullptr;
    }
};

// Runs the assembled code; the result stays unset when nothing is left.
RValue RunCode(VMAsm& a, bool* prepared = nullptr)
{
    // The block is declared before the buffer, so it is destroyed after it and the buffer's
    // pointer stays valid for its whole life.
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    RValue result;
    RValue_InitUnset(&result);
    // The returned flag is false when the buffer is refused at preparation, a case the unset
    // result alone could not tell from a program that leaves nothing on the stack.
    bool ok = VM_ExecuteBuffer(&buffer, "test", nullptr, nullptr, &result, 0, nullptr);
    if (prepared) *prepared = ok;
    return result;
}

// The prefix keeps the kind in the comparison: the number 5 gives "d:5" and the int64 5 gives
// "l:5", so a right value of the wrong kind still fails. A string value without text gives "s:",
// and a kind with no case of its own gives its number.
std::string Describe(const RValue& v)
{
    switch (v.kind) {
    case VALUE_STRING: return "s:" + std::string(v.pRefString && v.pRefString->text ? v.pRefString->text : "");
    case VALUE_NUMBER: {
        char text[64];
        // Seventeen significant digits tell any two different finite doubles apart, so equal texts
        // mean equal results. The sign of a zero is printed as well, which the subtraction cases
        // rely on.
        snprintf(text, sizeof(text), "d:%.17g", v.val);
        return text;
    }
    // A bool keeps its value in the double field, so it prints with six decimals, as in
    // "b:-1.000000".
    case VALUE_BOOL: return "b:" + std::to_string(v.val);
    case VALUE_INT64: return "l:" + std::to_string(v.v64);
    case VALUE_INT32: return "i:" + std::to_string(v.v32);
    default: return "kind " + std::to_string(v.kind);
    }
}

TEST_F(VMTest, InstructionLengthsFollowTheFirstType)
{
    // The length is 4 bytes for the word itself plus the operand. The type is in bits 16 to 19:
    // type 0 in 0xC0000000 adds 8 bytes and makes 12, type 2 in 0xC0020000 adds 4 and makes 8.
    struct Case {
        uint32_t word;
        int32_t length;
    } cases[] = {
        {0xC0000000u, 12},                   // push.d: 8-byte operand
        {0xC0020000u, 8},                    // push.i operand
        {0xC0070000u, 8},                    // type 7: a 4-byte operand
        {0xC0080000u, 4}, {0xC00F0000u, 4},  // types 8-15: none
        {0x80000000u, 4},                    // no operand flag
    };
    for (const Case& c : cases) EXPECT_EQ(VM_InstructionLength(c.word), c.length) << std::hex << c.word;
    // The offset is a signed 23-bit count of words, taken from the branch's own address. Here -3
    // is stored as 0x7FFFFD and must be sign-extended: 40 - 3 * 4 = 28.
    EXPECT_EQ(VM_BranchTarget(40, 0xB6000000u | (static_cast<uint32_t>(-3) & 0x7FFFFF)), 28);
}

TEST_F(VMTest, IndexMapMarksOperandWordsAndEmptyBufferPreparesOneNullEntry)
{
    VMAsm a;
    // The two 8-byte pushes take three words each, push.i takes two and ret one: nine words for
    // four instructions.
    a.PushD(1.5).PushL(7).PushI(3).Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    ASSERT_TRUE(buffer.Prepare());
    // The map has one entry per code word: the instruction's index where one starts, and -1 inside
    // an operand. That is how a branch into an operand can be told from a valid one.
    std::vector<int32_t> map(buffer.m_indexMap, buffer.m_indexMap + bytes.size() / 4);
    EXPECT_EQ(map, (std::vector<int32_t>{0, -1, -1, 1, -1, -1, 2, -1, 3}));
    // Four instructions fill handlers 0 to 3, and a null entry closes the list.
    EXPECT_EQ(buffer.m_handlers[4], nullptr);

    // The pointer is a real one although the size is 0, so the case tests an empty block and not a
    // null one.
    uint8_t none[4] = {};
    VMBuffer empty(none, 0, false);
    ASSERT_TRUE(empty.Prepare());
    EXPECT_EQ(empty.m_handlers[0], nullptr);
}

TEST_F(VMTest, TwoBuffersOverOneBlockShareOnePreparationThatOutlivesItsOwner)
{
    VMAsm a;
    a.PushImm(4).PushImm(5).Bin(ADD, I, I).Conv(I, V).Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    // Buffers prepared elsewhere may still be registered, so the test compares against the count
    // at this point and not against zero.
    int32_t before = VMBuffer_RegistryCount();
    auto* owner = new VMBuffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    VMBuffer adopter(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    ASSERT_TRUE(owner->Prepare());
    ASSERT_TRUE(adopter.Prepare());
    EXPECT_EQ(owner->m_handlers, adopter.m_handlers);
    EXPECT_EQ(owner->m_indexMap, adopter.m_indexMap);
    // Two buffers over the same block add one registry entry between them, not two.
    EXPECT_EQ(VMBuffer_RegistryCount(), before + 1);
    delete owner;  // the adopter keeps valid arrays
    RValue result;
    RValue_InitUnset(&result);
    ASSERT_TRUE(VM_ExecuteBuffer(&adopter, "adopter", nullptr, nullptr, &result, 0, nullptr));
    EXPECT_EQ(Describe(result), "d:9");
    // The explicit release drops the last use while the adopter is still in scope, so the count
    // can be checked before its destructor runs.
    adopter.Release();
    EXPECT_EQ(VMBuffer_RegistryCount(), before);
}

TEST_F(VMTest, MalformedBuffersAreRefusedAtPreparation)
{
    // Branch offsets count words from the branch. In "branch into an operand" the branch is word 2
    // and goes back one word, to the 7 that belongs to push.i. In "branch past the end" the target
    // is byte 8 of a 4-byte block. A target exactly at the end is legal, as the "loop to the end"
    // program further down shows.
    struct Case {
        const char* what;
        std::vector<uint32_t> words;
        int32_t size;  // -1: the whole words
    } cases[] = {
        {"unknown opcode", {0x01000000u}, -1},
        {"operand past the end", {0xC0000000u, 0}, -1},
        {"unknown type", {0x9E0A0000u}, -1},
        {"branch into an operand", {0xC0020000u, 7, 0xB6000000u | (static_cast<uint32_t>(-1) & 0x7FFFFF)}, -1},
        {"branch past the end", {0xB6000002u}, -1},
        {"branch before the start", {0xB6000000u | (static_cast<uint32_t>(-1) & 0x7FFFFF)}, -1},
        {"size not whole words", {0x9C050000u, 0}, 6},
    };
    for (const Case& c : cases) {
        // The table rows are const and the buffer takes a pointer to writable bytes, so each case
        // works on its own copy.
        std::vector<uint32_t> words = c.words;
        int32_t size = c.size < 0 ? static_cast<int32_t>(words.size() * 4) : c.size;
        VMBuffer buffer(reinterpret_cast<uint8_t*>(words.data()), size, false);
        EXPECT_FALSE(buffer.Prepare()) << c.what;
        // A refused buffer must not keep a half-built handler list, since a non-null list could
        // pass for a finished preparation.
        EXPECT_EQ(buffer.m_handlers, nullptr) << c.what;
        RValue result;
        RValue_InitUnset(&result);
        // Executing the same buffer after the refusal must fail too and not run what was read
        // before the bad word.
        EXPECT_FALSE(VM_ExecuteBuffer(&buffer, "bad", nullptr, nullptr, &result, 0, nullptr)) << c.what;
    }
}

// The text "true" as a string element (the conversion of a bool).
VMAsm& PushTrueText(VMAsm& a) { return a.PushB(1).Conv(B, S); }

// Some results are easy to misjudge. REM divides the truncated operands and gives the quotient:
// 7.9 and 2.5 become 7 / 2 = 3, and a divisor of 0.5 becomes 0 and is refused. MOD keeps the
// fraction, 5.5 mod 2 = 1.5, and takes the sign of the left side, -7 mod 2 = -1. An int32 shift by
// 33 acts as a shift by 1. The (d,d) right shift of -8 by 1 gives -4 read as an unsigned 64-bit
// number, about 1.8e19.
TEST_F(VMTest, OperatorEdgeCases)
{
    // Bin names the operand types in push order, left side first, and its fourth argument selects
    // path 1. The same operands can differ by path: a number and a text are added as numbers on
    // path 0 and joined as text on path 1. Programs that expect an error need no conversion of
    // their result, as they do not get that far.
    struct Case {
        const char* what;
        std::function<void(VMAsm&)> code;  // leaves one value
        std::string expect;                // Describe() of the result, or "!" + the error message
    } cases[] = {
        {"int32 add wraps", [](VMAsm& a) { a.PushI(INT_MAX).PushI(1).Bin(ADD, I, I).Conv(I, L).Conv(L, V); },
         "l:-2147483648"},
        {"(d,s) truncates the parsed text",
         [](VMAsm& a) { a.PushD(1.0).PushD(2.9).Conv(D, S).Bin(ADD, D, S).Conv(D, V); }, "d:3"},
        {"(s,d) is refused", [](VMAsm& a) { a.PushD(2.5).Conv(D, S).PushD(1.0).Bin(ADD, S, D); },
         "!DoAdd :: Execution Error"},
        {"path 1: number and text join", [](VMAsm& a) { a.PushD(1).PushD(2).Conv(D, S).Bin(ADD, D, S, 1); }, "s:12"},
        {"path 1: two numbers add", [](VMAsm& a) { a.PushD(1).PushD(2).Bin(ADD, D, D, 1); }, "d:3"},
        {"string repeated", [](VMAsm& a) { PushTrueText(a.PushI(3)).Bin(MUL, I, S).Conv(S, V); },
         "s:truetruetrue"},
        {"string repeated none", [](VMAsm& a) { PushTrueText(a.PushI(0)).Bin(MUL, I, S).Conv(S, V); }, "s:"},
        {"rem (d,d)", [](VMAsm& a) { a.PushD(7.9).PushD(2.5).Bin(REM, D, D).Conv(D, V); }, "d:3"},
        {"rem by 0.5", [](VMAsm& a) { a.PushD(1.0).PushD(0.5).Bin(REM, D, D); }, "!DoRem :: Divide by zero"},
        {"mod (d,d)", [](VMAsm& a) { a.PushD(5.5).PushD(2).Bin(MOD, D, D).Conv(D, V); }, "d:1.5"},
        {"mod by 1e-11", [](VMAsm& a) { a.PushD(1).PushD(1e-11).Bin(MOD, D, D); }, "!DoMod :: Divide by zero"},
        {"mod (i,i) sign", [](VMAsm& a) { a.PushI(-7).PushI(2).Bin(MOD, I, I).Conv(I, V); }, "d:-1"},
        {"mod (i,i) by 0", [](VMAsm& a) { a.PushI(7).PushI(0).Bin(MOD, I, I); }, "!DoMod :: Divide by zero"},
        {"mod path 1 by 0", [](VMAsm& a) { a.PushD(5).PushD(0).Bin(MOD, D, D, 1); }, "d:nan"},
        {"mod path 1 by infinity", [](VMAsm& a) { a.PushD(5).PushD(INFINITY).Bin(MOD, D, D, 1); }, "d:5"},
        {"div (d,d) by 0", [](VMAsm& a) { a.PushD(1).PushD(0).Bin(DIV, D, D).Conv(D, V); }, "d:inf"},
        {"div (i,i) truncates", [](VMAsm& a) { a.PushI(7).PushI(-2).Bin(DIV, I, I).Conv(I, V); }, "d:-3"},
        {"div (i,i) by 0", [](VMAsm& a) { a.PushI(7).PushI(0).Bin(DIV, I, I); }, "!DoDiv :: Divide by zero"},
        {"INT_MIN div -1", [](VMAsm& a) { a.PushI(INT_MIN).PushI(-1).Bin(DIV, I, I).Conv(I, V); },
         "d:-2147483648"},
        {"INT_MIN mod -1", [](VMAsm& a) { a.PushI(INT_MIN).PushI(-1).Bin(MOD, I, I).Conv(I, V); }, "d:0"},
        {"INT64_MIN rem -1", [](VMAsm& a) { a.PushL(LLONG_MIN).PushL(-1).Bin(REM, L, L).Conv(L, V); },
         "l:" + std::to_string(LLONG_MIN)},
        {"shr (i,i)", [](VMAsm& a) { a.PushI(-8).PushI(1).Bin(SHR, I, I).Conv(I, V); }, "d:-4"},
        {"unsigned shr (i,i)", [](VMAsm& a) { a.PushI(-8).PushI(1).Bin(SHR, I, I, 0, 0x8000).Conv(I, V); },
         "d:2147483644"},
        {"shr (d,d)", [](VMAsm& a) { a.PushD(-8).PushD(1).Bin(SHR, D, D).Conv(D, V); }, "d:1.8446744073709552e+19"},
        {"shl by 33", [](VMAsm& a) { a.PushI(1).PushI(33).Bin(SHL, I, I).Conv(I, V); }, "d:2"},
        {"int64 value plus int32", [](VMAsm& a) { a.PushL(5).Conv(L, V).PushI(3).Bin(ADD, V, I); }, "l:8"},
        {"neg of a bool value", [](VMAsm& a) { a.PushB(1).Conv(B, V).Op(NEG, V); }, "b:-1.000000"},
        {"neg of a typed string", [](VMAsm& a) { a.PushD(3).Conv(D, S).Op(NEG, S); }, "d:-3"},
        {"not (b) of 5", [](VMAsm& a) { a.PushB(5).Op(NOT, B).Conv(B, L).Conv(L, V); }, "l:0"},
        {"not path 1 of the empty text",
         [](VMAsm& a) { PushTrueText(a.PushI(0)).Bin(MUL, I, S).Raw(VMAsm::Word(NOT, S) | 0x100).Conv(B, L).Conv(L, V); },
         "l:1"},
        {"text to bool", [](VMAsm& a) { PushTrueText(a).Conv(S, B).Conv(B, L).Conv(L, V); }, "l:1"},
        {"unparsable text to bool", [](VMAsm& a) { PushTrueText(a.PushI(2)).Bin(MUL, I, S).Conv(S, B); },
         "!unable to convert string \"truetrue\" to bool"},
        {"int32 to value is a number", [](VMAsm& a) { a.PushI(4).Conv(I, V); }, "d:4"},
        {"int64 to value", [](VMAsm& a) { a.PushL(4).Conv(L, V); }, "l:4"},
        {"double to text", [](VMAsm& a) { a.PushD(0.1).Conv(D, S).Conv(S, V); }, "s:0.1"},
        {"bool 2 to text", [](VMAsm& a) { a.PushB(2).Conv(B, S).Conv(S, V); }, "s:true"},
    };
    for (const Case& c : cases) {
        VMAsm a;
        c.code(a);
        // The table's programs stop after their last operation, so the closing ret is added here
        // for all of them.
        a.Ret();
        std::string got;
        std::string error = ReportOf([&] {
            RValue r = RunCode(a);
            got = Describe(r);
            // A text result holds a reference to its string, so it is released after Describe has
            // copied the characters.
            RValue_Release(&r);
        });
        // A reported error replaces whatever the run left in got, so a program that gives a value
        // and also reports an error does not pass as a plain result.
        if (!error.empty()) got = "!" + error;
        EXPECT_EQ(got, c.expect) << c.what;
    }
}

TEST_F(VMTest, ResultIsTheValueLeftAndAnEmptyStackLeavesItUntouched)
{
    VMAsm a;
    a.PushD(2.5).Conv(D, V).Ret();
    EXPECT_EQ(Describe(RunCode(a)), "d:2.5");
    VMAsm b;
    // The pushed int32 is popped again, so ret finds an empty stack and the result keeps the unset
    // kind it was given before the run.
    b.PushImm(1).Op(0x9E, I).Ret();  // popz.i
    EXPECT_EQ(RunCode(b).kind, static_cast<uint32_t>(VALUE_UNSET));
}

// Counts the calls of the message hook. The hooks below capture nothing, so the counter has to
// live outside the tests.
int g_VMPumps = 0;

TEST_F(VMTest, TenThousandBranchesPumpMessagesTwice)
{
    // i = 5000; do { i-- } while (i != 0): 5,000 bt plus 5,000 b.
    VMAsm a;
    // The unconditional branch goes to the instruction right after it. It leaves the flow
    // unchanged and adds one counted branch per pass.
    a.PushI(5000).Label(1).PushImm(1).Bin(0x0D, I, I).Branch(B_, 2).Label(2);
    // The counter is duplicated (0x86) because bt consumes the value it tests; the copy that
    // remains when the loop ends is dropped by popz. The last bt finds 0 and falls through, yet it
    // counts among the 10,000.
    a.Op(0x86, I).Branch(BT, 1).Op(0x9E, I).Ret();
    // The branch count is a global that earlier runs have raised, and both expectations below need
    // it to start at zero.
    g_VMBranchCount = 0;
    g_VMPumps = 0;
    g_VMProcessMessagesHook = [] {
        g_VMPumps++;
        return true;
    };
    bool prepared = false;
    RunCode(a, &prepared);
    EXPECT_TRUE(prepared);
    EXPECT_EQ(g_VMBranchCount, 10000u);
    EXPECT_EQ(g_VMPumps, 2);
}

// The fast loop runs instruction groups (a variable with a constant, compared
// and branched on, combined, or stored back) and int32 conversions and ands
// inline; each program gives the same result, branch count and pumps as the
// checking loop, which runs every instruction alone, including where a value
// is not a number and the groups fall back to single steps.
TEST_F(VMTest, InlineGroupsMatchSingleSteps)
{
    // These are variable ids, used with the target -7 for locals. The programs share them, as each
    // run starts by storing its own values.
    const int32_t i = 100000, sum = 100001;
    // Builds one loop in which nearly every step is a candidate for a group. The parameters choose
    // how the counter starts, which comparison kind leaves the loop through which branch, and
    // whether the counter is added to or subtracted from. Kind 1 with bf leaves when i < 5000
    // fails; kind 5 with bt leaves when i >= 5000 holds.
    auto countLoop = [&](std::function<void(VMAsm&)> start, uint32_t k, uint32_t branch, uint32_t step = ADD) {
        // sum = 0; for (i = start; i < 5000 (or the kind k and branch given); i += 1 (or -= 1))
        //     sum = sum * 1 + (i & 1023) + (i - 0.5)
        VMAsm a;
        a.PushD(0).PopVar(-7, sum, D);
        start(a);
        a.PopVar(-7, i, V);
        a.Label(1).PushVar(-7, i).PushI(5000).Set(k, V, I).Branch(branch, 2);
        // Multiplying by 1 does not change the sum; it is there to run the variable-times-constant
        // form on each pass.
        a.PushVar(-7, sum).PushD(1).Bin(MUL, V, D);
        // The mask works on the int32 form of the counter, so 1025 gives 1 and -3 gives 1021.
        a.PushVar(-7, i).Conv(V, I).PushI(1023).Bin(0x0E, I, I).Conv(I, V).Bin(ADD, V, V);
        a.PushVar(-7, i).PushD(0.5).Bin(0x0D, V, D).Bin(ADD, V, V).PopVar(-7, sum, V);
        a.PushVar(-7, i).PushImm(1).Bin(step, V, I).PopVar(-7, i, V).Branch(B_, 1);
        // The final counter is added to the sum, so a loop that stops a step early or late shows
        // in the result.
        a.Label(2).PushVar(-7, sum).PushVar(-7, i).Bin(ADD, V, V).Ret();
        return a;
    };
    struct Case {
        const char* name;
        VMAsm code;
    };
    std::vector<Case> cases;
    cases.push_back({"numbers, bf", countLoop([](VMAsm& a) { a.PushD(0).Conv(D, V); }, 1, BF)});
    cases.push_back({"numbers, bt", countLoop([](VMAsm& a) { a.PushD(0.25).Conv(D, V); }, 5, BT)});
    cases.push_back({"int64 counter", countLoop([](VMAsm& a) { a.PushL(0).Conv(3, V); }, 1, BF)});
    cases.push_back({"countdown, bt", countLoop([](VMAsm& a) { a.PushD(9000).Conv(D, V); }, 2, BT, 0x0D)});
    // Converting an int32 to a value gives a number, as the operator table checks, so this counter
    // is a number that starts at -3.
    cases.push_back({"int32 counter", countLoop([](VMAsm& a) { a.PushI(-3).Conv(I, V); }, 1, BF)});
    VMAsm toEnd;  // a loop whose exit branch goes to the end of the code, the result pushed before it
    // The 7 stays on the stack beneath the loop's own operands. Leaving the loop lands at the end
    // of the code without a ret, and the 7 must still come out as the result.
    toEnd.PushD(7).Conv(D, V).PushD(0).PopVar(-7, i, D);
    toEnd.Label(1).PushVar(-7, i).PushI(5000).Set(1, V, I).Branch(BF, 2);
    toEnd.PushVar(-7, i).PushImm(1).Bin(ADD, V, I).PopVar(-7, i, V).Branch(B_, 1).Label(2);
    cases.push_back({"loop to the end", toEnd});
    VMAsm conv;  // conversions of a number past the int32 range and of a negative fraction
    conv.PushD(1e10).Conv(D, V).Conv(V, I).Conv(I, V).PushD(-2.7).Conv(D, V).Conv(V, I).Conv(I, V).Bin(ADD, V, V);
    conv.PushD(3).Conv(D, V).PopVar(-7, i, V).PushVar(-7, i).PushD(4).Bin(MUL, V, D).Bin(ADD, V, V).Ret();
    cases.push_back({"conversions", conv});
    // A variable less a constant, where the group's sum would differ from the
    // difference if it got the signs wrong: zeros of either sign and a NaN.
    const struct {
        const char* name;
        double x, c;
    } differences[] = {{"-0 less 0", -0.0, 0.0}, {"0 less -0", 0.0, -0.0}, {"-0 less -0", -0.0, -0.0},
                       {"1 less a NaN", 1.0, std::nan("")}, {"1 less -NaN", 1.0, -std::nan("")}};
    // A group that added the constant instead of its negation would turn -0 less 0 into -0 + 0 =
    // 0, where the right answer is -0. The printed sign makes that visible.
    for (const auto& d : differences) {
        VMAsm sub;
        sub.PushD(d.x).Conv(D, V).PopVar(-7, i, V).PushVar(-7, i).PushD(d.c).Bin(0x0D, V, D).Ret();
        cases.push_back({d.name, sub});
    }
    for (Case& c : cases) {
        std::string results[2];
        uint32_t branches[2];
        int32_t pumps[2];
        // Index 0 holds the fast loop's outcome and index 1 the checking loop's. Count and pumps
        // restart for each run, so both loops meet the hook from the same starting point.
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            g_VMBranchCount = 0;
            g_VMPumps = 0;
            g_VMProcessMessagesHook = [] {
                g_VMPumps++;
                return true;
            };
            results[checking] = Describe(RunCode(c.code));
            branches[checking] = g_VMBranchCount;
            pumps[checking] = g_VMPumps;
        }
        // The fixture does not reset this flag, so the test puts it back itself.
        g_VMCheckingLoop = false;
        EXPECT_EQ(results[0], results[1]) << c.name;
        EXPECT_EQ(branches[0], branches[1]) << c.name;
        EXPECT_EQ(pumps[0], pumps[1]) << c.name;
        // Two runs that failed alike would compare equal, so the result must also be a number.
        // With position 0, rfind looks at the start of the text alone and gives npos when "d:" is
        // not there.
        EXPECT_NE(results[0].rfind("d:", 0), std::string::npos) << c.name << " " << results[0];
    }
}

// The array groups (an index masked from a variable, an argument's element
// added and stored into a local) give what single steps give, also where a
// value is not a number, the index is out of range or the argument is not an
// array and the groups fall back to single steps.
TEST_F(VMTest, ArrayGroupsMatchSingleSteps)
{
    const int32_t i = 100000, sum = 100001;
    const int32_t argument0 = BuiltinGlobalsStart + 2;
    struct Case {
        const char* name;
        std::function<void(VMAsm&)> startSum;
        double startI;
        std::function<void(VMAsm&)> mask;  // pushes the mask constant
        std::function<void(RValue*)> argument;
    };
    // Makes a filler for an array of n numbers, 0, 1.5, 3 and so on. Element odd becomes the int64
    // 1000 instead; -1 matches no index and leaves plain numbers throughout.
    auto numbers = [](int32_t n, int32_t odd) {
        return [n, odd](RValue* v) {
            RefArray* items = RValue_InitArray(v);
            Array_Resize(items, n);
            for (int32_t k = 0; k < n; k++) {
                if (k == odd) RValue_InitInt64(&items->items[k], 1000);
                else RValue_InitReal(&items->items[k], k * 1.5);
            }
        };
    };
    auto sumD = [sum](VMAsm& a) { a.PushD(0.5).PopVar(-7, sum, D); };
    // The mask constant can be encoded as push.i with a 4-byte operand or as an immediate inside
    // the word. The groups have to recognise both, hence two helpers.
    auto pushI = [](int32_t m) { return [m](VMAsm& a) { a.PushI(m); }; };
    auto pushImm = [](int16_t m) { return [m](VMAsm& a) { a.PushImm(m); }; };
    std::vector<Case> cases = {
        {"numbers, push.i mask", sumD, 0, pushI(7), numbers(8, -1)},
        {"numbers, push.i.e mask, negative fractions", sumD, -9.75, pushImm(3), numbers(4, -1)},
        {"an int64 element", sumD, 0, pushI(7), numbers(8, 5)},
        {"an int64 sum", [sum](VMAsm& a) { a.PushL(4).Conv(L, V).PopVar(-7, sum, V); }, 0, pushI(7), numbers(8, -1)},
        {"index past the end", sumD, 0, pushI(15), numbers(8, -1)},
        {"argument not an array", sumD, 0, pushI(7), [](RValue* v) { RValue_InitReal(v, 2); }},
    };
    for (Case& c : cases) {
        // sum = start; for (i = startI; i < 20; i += 1) sum += argument0[i & mask]
        VMAsm a;
        c.startSum(a);
        a.PushD(c.startI).PopVar(-7, i, D);
        // The counter runs up to 20, past the 8 elements. Mask 7 wraps index 8 back to 0, while
        // mask 15 lets it through and causes the index error of "index past the end". With mask 3
        // a negative counter also lands in 0 to 3: -9 gives 3.
        a.Label(1).PushVar(-7, i).PushI(20).Set(1, V, I).Branch(BF, 2);
        a.PushVar(-7, sum).PushVar(-7, i).Conv(V, I);
        c.mask(a);
        // The masked counter stays on the stack and serves as the element index of this read.
        a.Bin(0x0E, I, I).PushVar(-15, argument0, (static_cast<uint32_t>(argument0) & 0x7FFFFFFu) | 0x20000000u);
        a.Bin(ADD, V, V).PopVar(-7, sum, V);
        a.PushVar(-7, i).PushImm(1).Bin(ADD, V, I).PopVar(-7, i, V).Branch(B_, 1);
        a.Label(2).PushVar(-7, sum).Ret();
        std::vector<uint8_t> bytes = a.Bytes();
        std::string results[2];
        for (int32_t checking = 0; checking < 2; checking++) {
            g_VMCheckingLoop = checking == 1;
            RValue argument;
            // The argument is built anew for each loop, so nothing the first run does to it can
            // reach the second.
            c.argument(&argument);
            std::string error = ReportOf([&] {
                VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
                RValue r;
                RValue_InitUnset(&r);
                VM_ExecuteBuffer(&buffer, "test", nullptr, nullptr, &r, 1, &argument);
                results[checking] = Describe(r);
                RValue_Release(&r);
            });
            // Errors are compared as text too, so the fast loop must report the same message as
            // the checking loop, not just fail as well.
            if (!error.empty()) results[checking] = "!" + error;
            RValue_Release(&argument);
        }
        g_VMCheckingLoop = false;
        EXPECT_EQ(results[0], results[1]) << c.name;
        // Equal results prove little if neither loop produced a value, so an unset result counts
        // as a failure.
        EXPECT_NE(results[0], "kind " + std::to_string(static_cast<uint32_t>(VALUE_UNSET))) << c.name;
    }
}

// Each comparison kind on numbers at the edges of the comparison epsilon, on
// infinities and NaN, gives the same outcome as a compare-and-branch group
// (bt and bf over a local), as a set of two doubles, and in the checking
// loop.
TEST_F(VMTest, ComparisonsAtTheEpsilonEdgesInEveryForm)
{
    const int32_t x = 100000;
    const double e = g_CompareEpsilon, c = 5;
    // The digits stand for <, <=, ==, !=, >= and > in that order. A difference of half an epsilon
    // counts as equal, giving 011010, and twice the epsilon does not. Equal infinities must
    // compare equal although their difference is NaN. NaN against a number satisfies no kind, not
    // even !=, while NaN against NaN satisfies !=, >= and >.
    struct Case {
        const char* what;
        double left, right;
        const char* holds;  // kinds 1 (<) to 6 (>): whether each holds
    } cases[] = {
        {"less by 1", c - 1, c, "110100"},
        {"less within epsilon", c - e / 2, c, "011010"},
        {"greater within epsilon", c + e / 2, c, "011010"},
        {"greater by 1", c + 1, c, "000111"},
        {"less by twice epsilon", c - 2 * e, c, "110100"},
        {"greater by twice epsilon", c + 2 * e, c, "000111"},
        {"infinity and infinity", INFINITY, INFINITY, "011010"},
        {"-infinity and infinity", -INFINITY, INFINITY, "110100"},
        {"NaN and a number", NAN, c, "000000"},
        {"a number and NaN", c, NAN, "000000"},
        {"NaN and NaN", NAN, NAN, "000111"},
    };
    // The flag is cleared after each run, before the caller checks the result, so one form cannot
    // leak its loop into the next.
    auto run = [](VMAsm& a, bool checking) {
        g_VMCheckingLoop = checking;
        std::string r = Describe(RunCode(a));
        g_VMCheckingLoop = false;
        return r;
    };
    for (const Case& t : cases) {
        for (uint32_t k = 1; k <= 6; k++) {
            const bool holds = t.holds[k - 1] == '1';
            const std::string expect = holds ? "d:1" : "d:0";
            const std::string what = std::string(t.what) + ", kind " + std::to_string(k);
            for (uint32_t branch : {BT, BF}) {
                // x = left; if (x k right) goto taken: 1 when the branch is taken.
                VMAsm a;
                a.PushD(t.left).PopVar(-7, x, D);
                // A local against a constant, followed at once by a branch, is the shape the fast
                // loop can run as one group. The set program below has no branch.
                a.PushVar(-7, x).PushD(t.right).Set(k, V, D).Branch(branch, 1);
                a.PushD(0).Conv(D, V).Ret();
                a.Label(1).PushD(1).Conv(D, V).Ret();
                // bt goes to the label when the comparison holds and bf when it does not. For 4 <
                // 5, bt gives 1 and bf gives 0; a pair that satisfies nothing, such as NaN and 5,
                // gives the reverse.
                const std::string taken = (branch == BT) == holds ? "d:1" : "d:0";
                for (bool checking : {false, true})
                    EXPECT_EQ(run(a, checking), taken) << what << (branch == BT ? ", bt" : ", bf") << checking;
            }
            VMAsm set;
            set.PushD(t.left).PushD(t.right).Set(k, D, D).Conv(I, V).Ret();
            for (bool checking : {false, true}) EXPECT_EQ(run(set, checking), expect) << what << ", set" << checking;
        }
    }
}

// An index error caught by the caller leaves nothing behind that a later,
// valid write of a local would report.
TEST_F(VMTest, ACaughtIndexErrorIsNotReportedAgainByTheNextWrite)
{
    const int32_t argument0 = BuiltinGlobalsStart + 2;
    VMAsm read;
    // The 5 is the element index for the read of argument0, whose array has two elements.
    read.PushI(5).PushVar(-15, argument0, (static_cast<uint32_t>(argument0) & 0x7FFFFFFu) | 0x20000000u).Ret();
    VMAsm write;
    write.PushD(1).PopVar(-7, 100000, D).PushVar(-7, 100000).Ret();
    RValue array;
    RefArray* items = RValue_InitArray(&array);
    Array_Resize(items, 2);
    std::string error = ReportOf([&] {
        std::vector<uint8_t> bytes = read.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        // No result slot is passed, since the run ends in the index error before it has a value to
        // return.
        VM_ExecuteBuffer(&buffer, "read", nullptr, nullptr, nullptr, 1, &array);
    });
    RValue_Release(&array);
    EXPECT_NE(error.find("Push :: Execution Error - Variable Index [5] out of range [2]"), std::string::npos) << error;
    std::string after;
    // The second program touches just a local and is valid by itself, so an error reported here
    // would be left over from the first run.
    error = ReportOf([&] { after = Describe(RunCode(write)); });
    EXPECT_EQ(error, "");
    EXPECT_EQ(after, "d:1");
}

TEST_F(VMTest, DeepStackGrowsAndKeepsItsValues)
{
    // 3,000 doubles (24,000 bytes), then sum them: the block grows past 32 KB.
    VMAsm a;
    // The values are all pushed before the first add, so the whole 24,000 bytes are live at once
    // and must survive the move to a larger block.
    for (int i = 1; i <= 3000; i++) a.PushD(i);
    // Each add replaces the top two values with their sum, so 2,999 adds leave one: 3000 * 3001 /
    // 2 = 4,501,500, which a double holds exactly.
    for (int i = 1; i < 3000; i++) a.Bin(ADD, D, D);
    a.Conv(D, V).Ret();
    EXPECT_EQ(Describe(RunCode(a)), "d:4501500");
}

TEST_F(VMTest, StringParsersTable)
{
    // The two parsers judge the same text differently: "TRUE" is a bool but no integer, and "0.6"
    // is true yet gives the integer 0 without failing. Leading space and trailing letters are
    // tolerated in " -12x", and its negative number counts as false.
    struct Case {
        const char* text;
        bool boolValue;
        bool boolFailed;
        int64_t intValue;
        bool intFailed;
    } cases[] = {
        {"TRUE", true, false, 0, true},  {"0.6", true, false, 0, false}, {"0b101", true, false, 5, false},
        {" -12x", false, false, -12, false}, {"yes", false, true, 0, true},
    };
    for (const Case& c : cases) {
        bool failed = false;
        EXPECT_EQ(VM_StringToBool(c.text, false, &failed), c.boolValue) << c.text;
        EXPECT_EQ(failed, c.boolFailed) << c.text;
        // Cleared again so that a failure of the bool parser cannot be mistaken for one of the
        // integer parser.
        failed = false;
        EXPECT_EQ(VM_StringToInt64(c.text, false, &failed), c.intValue) << c.text;
        EXPECT_EQ(failed, c.intFailed) << c.text;
    }
    // The table passes false and learns of failures through the flag. With true, the same kind of
    // failure is raised as an error carrying the text.
    EXPECT_EQ(ReportOf([] {
                  bool failed = false;
                  VM_StringToFloat("abc", true, &failed);
              }),
              "unable to convert string \"abc\" to float");
}

}  // namespace

namespace {

TEST_F(VMTest, CodeEntryWithoutCompiledRowRunsItsBytecode)
{
    VMAsm a;
    a.PushImm(20).PushImm(22).Bin(ADD, I, I).Conv(I, V).Ret();
    std::vector<uint8_t> bytes = a.Bytes();
    VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
    CCode code(0x3FFFFFF0, 0);  // past every compiled row
    ASSERT_EQ(code.m_row, nullptr);
    code.m_isScript = 1;
    code.m_vmBuffer = &buffer;
    RValue result;
    RValue_InitUnset(&result);
    // With no compiled row, the entry has to fall back to the buffer attached to it: 20 + 22 = 42.
    EXPECT_TRUE(Code_Execute(nullptr, nullptr, &code, &result, true));
    EXPECT_EQ(Describe(result), "d:42");

    // A buffer refused at preparation fails the entry instead of running.
    uint32_t bad = 0x01000000u;
    VMBuffer refused(reinterpret_cast<uint8_t*>(&bad), 4, false);
    code.m_vmBuffer = &refused;
    EXPECT_FALSE(Code_Execute(nullptr, nullptr, &code, &result, true));
    // The refused buffer is declared after the entry and so destroyed before it; clearing the
    // pointer keeps the entry from outliving what it refers to.
    code.m_vmBuffer = nullptr;
}

}  // namespace

#include "core/Code_Link.h"
#include "data/Code_Chunks.h"
#include "data/Wad.h"
#include "runner/Run_DataFile.h"

namespace {

// A data file's code entry past the link's rows with bytecode runs it from the
// file image, from its start offset; one with neither code nor a row is refused.
TEST_F(VMTest, DataFileEntryWithBytecodeRunsAndOneWithNeitherIsRefused)
{
    VMAsm a;
    // push.i takes 8 bytes and conv and ret 4 each, which puts the child at 16. The parent would
    // return 1 and the child returns 42, so the result tells where execution started.
    a.PushI(1).Conv(I, V).Ret();                         // a parent entry at 0
    a.PushImm(20).PushImm(22).Bin(ADD, I, I).Conv(I, V).Ret();  // the child at 16
    // Eight bytes of padding come before the code, so an offset counted from the wrong base would
    // not find it.
    std::vector<uint8_t> file(8, 0);
    std::vector<uint8_t> code = a.Bytes();
    file.insert(file.end(), code.begin(), code.end());

    Run_InstallInterpreterData();
    WadFile savedFile = g_WadFile;
    std::vector<CodeEntryRecord> savedEntries = g_CodeEntries;
    int32_t savedRows = g_CompiledFunctionCount;
    // With no compiled rows, entry indexes 0 and 1 both lie past the link's rows.
    g_CompiledFunctionCount = 0;
    g_WadFile.data = file.data();
    g_WadFile.size = static_cast<uint32_t>(file.size());
    g_CodeEntries.assign(2, CodeEntryRecord{});
    g_CodeEntries[0].name = "txs_Script_child";
    g_CodeEntries[0].length = static_cast<uint32_t>(code.size());
    g_CodeEntries[0].bytecodeOffset = 8;
    // The start offset counts from the entry's bytecode, so execution begins at file byte 8 + 16 =
    // 24.
    g_CodeEntries[0].startOffset = 16;
    g_CodeEntries[1].name = "txs_Object_none";
    g_CodeEntries[0].flags = VM_CODE_NO_LOCALS | VM_CODE_USES_ARGUMENTS;
    {
        CCode entry(0, 0);
        ASSERT_NE(entry.m_vmBuffer, nullptr);
        EXPECT_STREQ(entry.m_name, "txs_Script_child");
        EXPECT_EQ(static_cast<VMBuffer*>(entry.m_vmBuffer)->m_flags, VM_CODE_NO_LOCALS | VM_CODE_USES_ARGUMENTS);
        RValue result;
        RValue_InitUnset(&result);
        EXPECT_TRUE(Code_Execute(nullptr, nullptr, &entry, &result, true));
        EXPECT_EQ(Describe(result), "d:42");
        CCode none(1, 0);
        EXPECT_EQ(none.m_vmBuffer, nullptr);
        // A start offset inside an operand is refused.
        g_CodeEntries[0].startOffset = 4;
        // Byte 4 is the operand word of the parent's push.i. A new entry is built because the
        // changed record has to be read again.
        CCode bad(0, 0);
        EXPECT_FALSE(Code_Execute(nullptr, nullptr, &bad, &result, true));
    }
    // The list with just the first entry passes, although its start offset is still the bad one,
    // so that offset is caught at execution and not by this check. Adding the entry without code
    // makes the list fail. Both checks need the row count to be 0 still.
    std::vector<CodeEntryRecord> withCode(g_CodeEntries.begin(), g_CodeEntries.begin() + 1);
    EXPECT_TRUE(Code_LinkCheckCodeEntries(withCode));
    EXPECT_FALSE(Code_LinkCheckCodeEntries(g_CodeEntries));
    g_CompiledFunctionCount = savedRows;
    g_CodeEntries = savedEntries;
    g_WadFile = savedFile;
}

}  // namespace

#include "core/Code_Function.h"
#include "core/Script.h"
#include "ConsoleCapture.h"
#include "data/Game_Lists.h"

namespace {

// Points at the running test's list and is null otherwise. The native function stays registered
// after the test, so the null check keeps it from writing to a list that is gone.
std::vector<double>* s_globalInitSeen = nullptr;
void GlobalInitMark(RValue& result, CInstance*, CInstance*, int32_t argc, RValue* args)
{
    if (s_globalInitSeen && argc > 0) s_globalInitSeen->push_back(RValue_AsReal(&args[0]));
    RValue_InitUndefined(&result);
}

// Global initialisation entries past the link's rows run their bytecode; one
// with neither is refused with its message and the others still run.
TEST_F(VMTest, GlobalInitialisationEntriesWithOnlyBytecodeRun)
{
    Function_Add("@@global_init_mark@@", GlobalInitMark, 1);
    int32_t mark = -1;
    // The call instruction names its function by index, so the index is looked up before the
    // program is assembled.
    ASSERT_TRUE(Function_Find("@@global_init_mark@@", &mark));
    VMAsm a;
    // Calls the marker with the single argument 7 and drops its return value. The program has no
    // ret and finishes by reaching the end of its code.
    a.PushD(7).Conv(D, V).Call(mark, 1).PopZ(V);
    std::vector<uint8_t> code = a.Bytes();

    Run_InstallInterpreterData();
    WadFile savedFile = g_WadFile;
    std::vector<CodeEntryRecord> savedEntries = g_CodeEntries;
    int32_t savedRows = g_CompiledFunctionCount;
    g_CompiledFunctionCount = 0;
    g_WadFile.data = code.data();
    g_WadFile.size = static_cast<uint32_t>(code.size());
    g_CodeEntries.assign(2, CodeEntryRecord{});
    g_CodeEntries[0].name = "txs_GlobalScript_setup";
    g_CodeEntries[0].length = static_cast<uint32_t>(code.size());
    g_CodeEntries[1].name = "txs_GlobalScript_none";
    // The entry without code comes first, so the recorded 7 shows that its refusal does not stop
    // the entries after it.
    g_GlobalInitCode = {1, 0};
    std::vector<double> seen;
    s_globalInitSeen = &seen;
    ConsoleCapture capture;
    // Preparation still reports success with one entry refused; the refusal appears in the
    // captured error text alone.
    EXPECT_TRUE(Script_Prepare());
    Script_Free();
    // Cleared before the list goes out of scope at the end of the test.
    s_globalInitSeen = nullptr;
    // Exactly one 7 means the bytecode entry ran once, with its argument intact.
    EXPECT_EQ(seen, std::vector<double>{7.0});
    EXPECT_NE(std::string(capture.error.Text()).find("Global initialisation entry: code index 1"), std::string::npos)
        << capture.error.Text();
    g_GlobalInitCode.clear();
    g_CompiledFunctionCount = savedRows;
    g_CodeEntries = savedEntries;
    g_WadFile = savedFile;
}

}  // namespace
