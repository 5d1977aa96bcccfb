// An object event whose code entry has neither a compiled row nor bytecode
// runs nothing: it is refused once, with one line, not again at every run
// (each run made the code-entry table one entry longer and wrote the line
// again, frame after frame).
#include "ConsoleCapture.h"
#include "Event_TestGame.h"
#include "core/Code_Call.h"
#include "core/Code_Events.h"
#include "core/VM_Data.h"
#include "runner/Run_DataFile.h"

namespace Ck44Events {

using namespace objtest;

struct Ck44EventsCodeEntry : GameTest {
    VMDataHooks savedHooks;
    void SetUp() override
    {
        GameTest::SetUp();
        savedHooks = g_VMDataHooks;
    }
    void TearDown() override
    {
        g_VMDataHooks = savedHooks;
        Code_ResetEventRunner();
        Code_FreeEntries();
        GameTest::TearDown();
    }
};

TEST_F(Ck44EventsCodeEntry, AnEntryWithNoCodeIsRefusedOnce)
{
    // No compiled rows; entry 0, the object's Step, has no bytecode.
    PackGame g;
    g.header.projectName = "Ck44EventsNoCode";
    PackCodeEntry entry;
    entry.name = "txs_Object_obj_Step_0";
    g.codeEntries = {entry};
    PackObjectType t;
    t.name = "obj";
    t.events = {{EVENT_STEP, STEP_NORMAL, 0}};
    g.objects = {t};
    ASSERT_TRUE(LoadPacked(g));
    Run_InstallInterpreterData();
    ASSERT_EQ(Code_GameEntryCount(), 1);
    g_pEventCodeRunner = Code_RunEntryByIndex;
    ASSERT_NE(Create(0), nullptr);
    Code_ResetEventRunner();
    Code_FreeEntries();

    ConsoleCapture console;
    for (int32_t frame = 0; frame < 20; ++frame) HandleStep(STEP_NORMAL);
    EXPECT_LE(Code_GetEntryCount(), 1);
    const std::string lines = console.error.Text();
    size_t count = 0;
    for (size_t at = lines.find("code index 0"); at != std::string::npos; at = lines.find("code index 0", at + 1))
        ++count;
    EXPECT_EQ(count, 1u) << lines;
}

}  // namespace Ck44Events
