// The built-in scope of the interpreter (-6), and the writes of the self-or-
// global scope (-8), take a variable the loaded save marks as a global from
// the global object, not from self.
#include <string>
#include <vector>

#include "VMAsm.h"
#include "ValueTest.h"
#include "core/IBuffer.h"
#include "core/Struct.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/ValueText.h"
#include "core/Variable.h"
#include "core/Variable_Global.h"

namespace {

using namespace VMAsmTypes;

// Runs short bytecode sequences and checks whether a variable id resolves to the global object or
// to self once a loaded save has flagged it as global. LoadFlagged must come first, as it sets
// both the flag and the global's text; self then gets different text under the same id, so a
// result shows which one was read. Run returns what the bytecode left, while GlobalText reads the
// global without the interpreter.
struct Check28VarGlobalFlags : ValueTest {
    int32_t savedCount = 0;
    ZBObjectBase* self = nullptr;
    RValue selfValue;
    void SetUp() override
    {
        Code_Variable_Init(0, 0);
        ValueTest::SetUp();
        savedCount = g_VariableGlobalCount;
        g_VariableGlobalCount = 1;
        Variable_Global_CreateObject()->ReleaseValues(true, nullptr);
        Variable_Global_Init();
        // selfValue owns the struct and self merely points to it, so the pointer is good until
        // TearDown releases the value.
        self = RValue_SetNewStruct(&selfValue);
    }
    void TearDown() override
    {
        RValue_Release(&selfValue);
        g_VariableGlobalCount = savedCount;
        Variable_Global_FreeFlags();
    }
    static void WriteS32(IBuffer& b, int32_t n)
    {
        RValue v;
        RValue_InitReal(&v, n);
        b.Write(buffer_s32, &v);
    }
    // Loads a save whose flags mark id; then the global id holds text.
    static void LoadFlagged(int32_t id, const char* text)
    {
        Buffer_Standard b(16, buffer_grow, 1);
        WriteS32(b, 1);
        RValue v;
        RValue_InitUndefined(&v);
        RValue_WriteToBuffer(&v, &b);
        // Flags are positioned from VARIABLE_ID_BASE. For an id two above it, p is 2: the count 3
        // is written, then 0, 0, 1, so the last entry alone is marked.
        const int32_t p = id - VARIABLE_ID_BASE;
        WriteS32(b, p + 1);
        for (int32_t i = 0; i < p; ++i) WriteS32(b, 0);
        WriteS32(b, 1);
        // Back to the start, since reading would otherwise begin where the writing stopped.
        b.Seek(0, 0);
        ASSERT_TRUE(Variable_Global_Deserialise(&b));
        RValue_InitString(&v, text);
        Variable_Global_SetElement(id, NO_ARRAY_INDEX, &v);
        RValue_Release(&v);
    }
    // Appends the return itself, so callers just leave one value on the stack. A reported error
    // comes back with a leading "!", and a result that is no string as its kind, so neither can
    // match an expected text.
    std::string Run(VMAsm& a)
    {
        a.Ret();
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        buffer.m_localCount = 2;
        RValue r;
        RValue_InitUnset(&r);
        auto* me = reinterpret_cast<CInstance*>(self);
        std::string e = ReportOf([&] { VM_ExecuteBuffer(&buffer, "flags", me, me, &r, 0, nullptr); });
        std::string got = KindOf(&r) == VALUE_STRING ? RValue_Text(&r, 16) : "<kind " + std::to_string(KindOf(&r)) + ">";
        RValue_Release(&r);
        return e.empty() ? got : "!" + e;
    }
    static std::string GlobalText(int32_t id)
    {
        RValue out;
        RValue_InitUnset(&out);
        Variable_Global_GetValue(id, NO_ARRAY_INDEX, &out, false, false);
        std::string s = KindOf(&out) == VALUE_STRING ? RValue_Text(&out, 16) : "<not a text>";
        RValue_Release(&out);
        return s;
    }
    static void PushText(VMAsm& a, double n) { a.PushD(n).Conv(D, S).Conv(S, V); }
};

}  // namespace

TEST_F(Check28VarGlobalFlags, AFlaggedVariableIsTheGlobalOneInTheBuiltinAndSelfScopes)
{
    const int32_t id = Code_Variable_Lookup("check28_flagged");
    LoadFlagged(id, "global");
    // A failed assertion inside LoadFlagged leaves that helper alone; this one stops the test if
    // the flag did not load.
    ASSERT_EQ(Variable_Global_GetFlag(id), 1);
    RValue mine;
    RValue_InitString(&mine, "self");
    Variable_SetValue(self, id, NO_ARRAY_INDEX, &mine);
    RValue_Release(&mine);

    VMAsm read;  // the built-in scope reads the global
    read.PushVar(-6, id);
    EXPECT_EQ(Run(read), "global");

    struct Case {
        const char* what;
        int32_t scope;
        // Different values per case, so the second write cannot pass on what the first left in the
        // global.
        double value;
    } writes[] = {{"built-in scope", -6, 6}, {"self-or-global scope", -8, 8}};
    for (const Case& c : writes) {
        VMAsm w;
        PushText(w, c.value);
        // Stores through the scope under test, then reads the same id from self (-1), so Run
        // reports self's member while GlobalText shows where the write went.
        w.PopVar(c.scope, id, V).PushVar(-1, id);
        EXPECT_EQ(Run(w), "self") << c.what;  // self's member untouched
        EXPECT_EQ(GlobalText(id), std::to_string(static_cast<int>(c.value))) << c.what;
    }
}
