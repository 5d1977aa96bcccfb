// layer_destroy whose instances' Destroy events raise a script error that the
// calling code catches: the layer still goes whole (every instance with its
// Destroy event, every other element), the error reaches the caller, and the
// layer is not left behind half gone, marked as going, where nothing could
// draw or destroy it again.
#include <algorithm>

#include "LayerGame.h"
#include "core/Error.h"

using namespace layertest;
using testval::Num;
using testval::Str;

namespace {

int32_t s_check27LayerThrowsLeft = 0;
std::vector<int32_t> s_check27LayerDestroyed;

void Check27Layer_DestroyThrows(CInstance* self, CInstance*)
{
    s_check27LayerDestroyed.push_back(self->m_id);
    if (s_check27LayerThrowsLeft-- > 0) Error_Report("an error in a Destroy event");
}

struct Check27LayerDestroyError : objtest::GameTest {
    void SetUp() override
    {
        GameTest::SetUp();
        ASSERT_TRUE(objtest::LoadGame(
            {objtest::ObjectDef{"minion", -1, {{EVENT_DESTROY, 0, Check27Layer_DestroyThrows}}}}));
        g_GameHeader.version2 = true;
        Room_InstallHooks();
        ResetLayerGlobals();
        Function_Free();
        EnterBuiltinArea(BUILTIN_AREA_ZABRO);
        EnterBuiltinArea(BUILTIN_AREA_GAME);
        s_check27LayerDestroyed.clear();
    }
    void TearDown() override
    {
        Function_Free();
        ResetLayerGlobals();
        GameTest::TearDown();
    }
    static double Check27Layer_Real(const char* name, std::vector<RValue> args)
    {
        RValue r = CallBuiltin(name, std::move(args));
        const double v = r.val;
        RValue_Release(&r);
        return v;
    }
};

}  // namespace

// One or every Destroy event raising: the same outcome.
TEST_F(Check27LayerDestroyError, ALayerGoesWholeWhenADestroyEventRaisesACaughtError)
{
    for (const int32_t throws : {1, 3}) {
        SCOPED_TRACE(throws);
        s_check27LayerDestroyed.clear();
        const auto id = static_cast<int32_t>(Check27Layer_Real("layer_create", {Num(0), Str("Main")}));
        std::vector<int32_t> made;
        for (int32_t k = 0; k < 3; ++k) made.push_back(Command_Create(0, 0, 0, 0, nullptr, nullptr, id)->m_id);
        const double sprite = Check27Layer_Real("layer_sprite_create", {Num(id), Num(0), Num(0), Num(0)});
        s_check27LayerThrowsLeft = throws;
        bool caught = false;
        try {
            Check27Layer_Real("layer_destroy", {Num(id)});
        } catch (const ZBTXSException&) {
            caught = true;
        }
        EXPECT_TRUE(caught) << "the error reaches the code that called layer_destroy";
        // Before, the layer stayed in the room holding what the error left,
        // marked as being destroyed: skipped by the draw, refused by every
        // later layer_destroy.
        EXPECT_EQ(Room_FindLayer(room, id), nullptr);
        EXPECT_EQ(Check27Layer_Real("layer_exists", {Num(id)}), 0);
        EXPECT_EQ(Room_FindElement(room, static_cast<int32_t>(sprite), nullptr), nullptr);
        std::vector<int32_t> destroyed = s_check27LayerDestroyed;
        std::sort(destroyed.begin(), destroyed.end());
        EXPECT_EQ(destroyed, made) << "each instance's Destroy event ran once";
        for (const int32_t i : made) EXPECT_EQ(Check27Layer_Real("instance_exists", {Num(i)}), 0) << i;
        room->RemoveDestroyedInstances(false);
    }
}
