// The sequence built-ins read their arguments in script order: with two
// arguments of a wrong kind, the report names the first one.
#include <string>
#include <utility>
#include <vector>

#include "../../objects/Event_TestGame.h"
#include "Builtins.h"
#include "animation/Sequence.h"
#include "core/Error.h"
#include "data/Header.h"
#include "rooms/Layer.h"

using namespace objtest;

namespace {

// Calls two sequence built-ins with arguments of wrong kinds and checks that the script error
// names the earliest bad one. SetUp turns on version-2 data before it enters the areas that hold
// the two built-ins, and lifts error suppression for the calls. TearDown puts the changed globals
// back, so later tests see them as they were.
struct SequenceArgumentOrder : GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        // The sequence built-ins are entered only with version-2 data.
        version2 = g_GameHeader.version2;
        g_GameHeader.version2 = true;
        const struct {
            const char* probe;
            BuiltinAreaId area;
        } areas[] = {{"layer_sequence_create", BUILTIN_AREA_ZABRO},
                     {"sequence_track_get_keyframe", BUILTIN_AREA_RESOURCE}};
        // An area is entered only when its probe name is not found, so it is not entered a second
        // time for a later test in the same process.
        for (const auto& a : areas)
            if (Function_FindBuiltin(a.probe) < 0) EnterBuiltinArea(a.area);
        suppress = g_ErrorSuppress;
        g_ErrorSuppress = false;
    }
    void TearDown() override
    {
        Room_FreeLayers(room);
        g_ErrorSuppress = suppress;
        g_ErrorAbortRequested = false;
        g_GameHeader.version2 = version2;
        GameTest::TearDown();
    }
    bool suppress = false, version2 = false;
};

RValue SeqNum(double d)
{
    RValue v;
    RValue_InitReal(&v, d);
    return v;
}

RValue SeqText(const char* s)
{
    RValue v;
    RValue_InitString(&v, s);
    return v;
}

}  // namespace

TEST_F(SequenceArgumentOrder, TheFirstBadArgumentIsReported)
{
    // The layer must exist under this name: it makes argument 0 of layer_sequence_create a good
    // one, so the first bad argument is the one at index 1.
    Layer_Create(room, 0, "Seq");
    struct Case {
        const char* name;
        std::vector<RValue> args;
        int32_t firstBad;  // from 0
    } cases[] = {
        {"layer_sequence_create", {SeqText("Seq"), SeqText("bad"), SeqNum(0), SeqText("bad")}, 1},
        {"sequence_track_get_keyframe", {SeqText("bad"), SeqText("bad")}, 0},
    };
    for (Case& c : cases) {
        const std::string report = ReportedScriptError([&] { CallBuiltin(c.name, std::move(c.args)); });
        // The report counts arguments from 1, so firstBad 1 is looked for as "argument 2".
        const std::string expected =
            std::string(c.name) + " argument " + std::to_string(c.firstBad + 1) + " incorrect type (string)";
        EXPECT_NE(report.find(expected), std::string::npos) << c.name << ": " << report;
    }
}
