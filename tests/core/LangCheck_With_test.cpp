// with-statements of the interpreter over real instances: an instance id
// selects its instance only while it is selectable, as compiled code's do.
#include <string>
#include <vector>

#include "../objects/Event_TestGame.h"
#include "VMAsm.h"
#include "core/VM_Buffer.h"
#include "core/VM_Exec.h"
#include "core/ValueText.h"

using namespace objtest;
using namespace VMAsmTypes;

namespace {

struct LangCheckWith : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(LoadGame({ObjectDef{"base"}, ObjectDef{"child", 0}}));
    }
    // with (target) { n = n + 1 } run by the interpreter with self as self;
    // gives how often the body ran, or "!" and the report.
    std::string InterpretedVisits(int32_t target, CInstance* self)
    {
        const int32_t n = Code_Variable_Lookup("lang_with_n");
        VMAsm a;
        a.PushD(0).PopVar(-7, n, D).PushI(target).PushEnv(2).Label(1);
        a.PushVar(-7, n).PushD(1).Bin(0x0C, V, D).PopVar(-7, n, V);
        a.Label(2).PopEnv(1).PushVar(-7, n).Ret();
        std::vector<uint8_t> bytes = a.Bytes();
        VMBuffer buffer(bytes.data(), static_cast<int32_t>(bytes.size()), false);
        buffer.m_localCount = 4;
        RValue r;
        RValue_InitUnset(&r);
        std::string e = ReportOf([&] { VM_ExecuteBuffer(&buffer, "with", self, self, &r, 0, nullptr); });
        std::string got = RValue_Text(&r, 16);
        RValue_Release(&r);
        return e.empty() ? got : "!" + e;
    }
    // The same statement as compiled code runs it.
    std::string CompiledVisits(int32_t target, CInstance* self)
    {
        RValue t;
        RValue_InitReal(&t, target);
        CInstance* s = self;
        CInstance* o = self;
        WithIterator it;
        int32_t n = 0;
        if (With_Begin(&it, &s, &o, &t) > 0) {
            do ++n;
            while (With_Next(&it, &s));
        }
        With_End(&it, &s, &o);
        return std::to_string(n);
    }
};

}  // namespace

TEST_F(LangCheckWith, AnInstanceIdSelectsOnlyASelectableInstance)
{
    CInstance* a = Create(0);
    CInstance* b = Create(1);
    CInstance* c = Create(1);
    struct Case {
        const char* what;
        int32_t target;
        const char* visits;
    };
    auto check = [&](const std::vector<Case>& cases) {
        for (const Case& k : cases) {
            EXPECT_EQ(InterpretedVisits(k.target, a), k.visits) << k.what;
            EXPECT_EQ(CompiledVisits(k.target, a), k.visits) << k.what;
        }
    };
    check({{"active id", b->m_id, "1"}, {"object", 1, "2"}, {"missing id", 999999, "0"}});
    b->Deactivate();
    Command_Destroy(c);
    check({{"deactivated id", b->m_id, "0"}, {"destroyed id", c->m_id, "0"}, {"object", 1, "0"}, {"all", -3, "1"}});
    b->Activate();
    UpdateActiveLists();
    check({{"activated again", b->m_id, "1"}});
}
