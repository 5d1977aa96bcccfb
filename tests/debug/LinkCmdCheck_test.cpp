// The debugger's data requests as a debugger client sends them, read back
// field by field: what a connection is told depends on what was sent on it.
#include <gtest/gtest.h>

#include "../objects/Event_TestGame.h"
#include "LinkClient.h"
#include "debug/Debug_Link.h"
#include "objects/Instance.h"

using namespace link_test;

namespace {

struct LinkCmdCheckTest : objtest::GameTest {
    GameHeader savedHeader = g_GameHeader;
    std::unique_ptr<Client> client;
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame({objtest::ObjectDef{"obj_probe"}}));
        client = StartLinkWithClient(true);
        ASSERT_NE(client, nullptr);
    }
    void TearDown() override
    {
        client.reset();
        Debug_LinkReset();
        g_GameHeader = savedHeader;
        GameTest::TearDown();
    }
    void Reconnect()
    {
        client.reset();
        ASSERT_TRUE(PumpUntil([] { return !Debug_IsConnected(); }));
        client = std::make_unique<Client>(Debug_LinkPort());
        ASSERT_TRUE(client->Login());
    }
};

// One member of an instance's own variables: its id, or -1 and its name.
struct Member {
    int32_t id;
    std::string name;
};

// Command 7 for one instance: its own variables (the fixed fields skipped).
std::vector<Member> InstanceMembers(Client& c, int32_t id)
{
    std::vector<uint8_t> p;
    Put32(p, 1);
    Put32(p, static_cast<uint32_t>(id));
    const std::vector<uint8_t> reply = c.Ask(7, p);
    Cursor cur{reply};
    EXPECT_EQ(cur.U32(), 7u);
    EXPECT_EQ(cur.U32(), 1u);
    EXPECT_EQ(cur.S32(), id);
    EXPECT_EQ(cur.U32(), 1u);
    cur.Take(4 * 80);                                                // fields 1 to 80 (version-2 data)
    EXPECT_EQ(cur.U32(), static_cast<uint32_t>(VALUE_UNDEFINED));  // no sequence instance
    std::vector<Member> out;
    const uint32_t n = cur.U32();
    for (uint32_t i = 0; i < n && cur.Left() > 0; ++i) {
        Member m{cur.S32(), {}};
        if (m.id == -1) m.name = cur.Str();
        const uint32_t kind = cur.U32();
        if (kind == VALUE_STRING) cur.Str();
        else if (kind == VALUE_NUMBER || kind == VALUE_BOOL) cur.F64();
        out.push_back(m);
    }
    EXPECT_EQ(cur.Left(), 0u);
    return out;
}

// Variable ids travel as numbers only to a debugger that was sent their
// names with the game description; a debugger connecting afterwards gets
// names until it asks for the description itself.
TEST_F(LinkCmdCheckTest, VariableIdsOnlyToAConnectionThatWasSentTheNames)
{
    CInstance* inst = Create(0, 12, 34);
    RValue v;
    RValue_InitString(&v, "hello");
    RValue_Assign(inst->FindOrAllocValue("greeting"), &v);
    RValue_Release(&v);
    const int32_t greeting = Code_Variable_Lookup("greeting");
    auto sentAs = [&] {
        for (const Member& m : InstanceMembers(*client, inst->m_id))
            if (m.id == greeting || m.name == "greeting") return m;
        ADD_FAILURE() << "greeting not listed";
        return Member{-2, {}};
    };
    struct Stage {
        const char* name;
        std::function<void()> before;
        bool byId;
    };
    const std::vector<Stage> stages = {
        {"before the description", [] {}, false},
        {"after it", [&] { client->Ask(2); }, true},
        {"on a new connection", [&] { Reconnect(); }, false},
        {"after its own description", [&] { client->Ask(2); }, true},
    };
    for (const Stage& s : stages) {
        SCOPED_TRACE(s.name);
        s.before();
        const Member m = sentAs();
        if (s.byId) {
            EXPECT_EQ(m.id, greeting);
        } else {
            EXPECT_EQ(m.id, -1);
            EXPECT_EQ(m.name, "greeting");
        }
    }
}

}  // namespace
