// game_save_buffer into buffers that cannot grow, called through the built-in
// table in the running two-room game: a short fixed or wrapping buffer is
// refused with its bytes left as they were; one just long enough holds a save
// that loads. A save taken after an instance was destroyed in the same event.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SaveRoomGame.h"
#include "core/Code_Variable.h"
#include "core/IBuffer.h"
#include "core/Variable_Global.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "input/IO_VirtualKeys.h"
#include "library/Buffer_Manager.h"
#include "objects/Command_Instance.h"
#include "objects/Room.h"
#include "runner/Run_Frame.h"
#include "runner/Run_SaveGame.h"
#include "scene/Graphics_Camera.h"

namespace {

using SaveEdgeTest = SaveRoomGameTest;

RValue SaveEdgeNum(double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    return r;
}

TEST_F(SaveEdgeTest, SaveIntoABufferThatCannotGrowIsRefusedWhenShort)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    g_GlobalGame.score = 640;

    // The size a save takes, from a buffer that grows.
    const int32_t grown = Buffer_Create(16, buffer_grow, 1);
    RValue none = CallBuiltin("game_save_buffer", {SaveEdgeNum(grown)});
    RValue_Release(&none);
    const int32_t need = Buffer_Get(grown)->Position();
    ASSERT_GT(need, 64);
    Buffer_Free(grown);

    struct Case {
        const char* what;
        int32_t type;
        int32_t size;
        bool fits;
    };
    const Case cases[] = {
        {"fixed, far too short", buffer_fixed, 64, false},
        {"fixed, one byte short", buffer_fixed, need - 1, false},
        // A wrapping buffer would write the save's end over its own start.
        {"wrapping, far too short", buffer_wrap, 64, false},
        {"wrapping, one byte short", buffer_wrap, need - 1, false},
        {"fixed, just long enough", buffer_fixed, need, true},
        {"wrapping, just long enough", buffer_wrap, need, true},
    };
    for (const Case& c : cases) {
        const int32_t index = Buffer_Create(c.size, c.type, 1);
        IBuffer* buffer = Buffer_Get(index);
        ASSERT_NE(buffer, nullptr) << c.what;
        memset(buffer->Data(), 0xAB, static_cast<size_t>(c.size));
        const std::vector<uint8_t> before(buffer->Data(), buffer->Data() + c.size);
        {
            ConsoleCapture consoles;
            RValue result = CallBuiltin("game_save_buffer", {SaveEdgeNum(index)});
            RValue_Release(&result);
            const std::string text = consoles.error.Text();
            const bool refused =
                text.find("game_save_buffer: buffer " + std::to_string(index) + " is too short") != std::string::npos;
            EXPECT_EQ(refused, !c.fits) << c.what << ": " << text;
        }
        if (!c.fits) {
            // Nothing of a cut save is left behind.
            EXPECT_EQ(buffer->Position(), 0) << c.what;
            EXPECT_EQ(std::vector<uint8_t>(buffer->Data(), buffer->Data() + c.size), before) << c.what;
        } else {
            EXPECT_EQ(buffer->Position() % c.size, 0) << c.what;
            g_GlobalGame.score = 1;
            RValue result = CallBuiltin("game_load_buffer", {SaveEdgeNum(index)});
            RValue_Release(&result);
            EXPECT_TRUE(Game_ApplyPendingLoad()) << c.what;
            EXPECT_EQ(g_GlobalGame.score, 640) << c.what;
        }
        Buffer_Free(index);
    }
}

bool SaveEdgeRoomHolds(int32_t id)
{
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if (i->m_id == id) return true;
    return false;
}

// The instance destroyed earlier in the event is saved marked destroyed; the
// loaded room has to drop it at the end of the step as the saving one did,
// not keep it on its list for good.
TEST_F(SaveEdgeTest, InstanceDestroyedBeforeTheSaveIsGoneAfterTheLoad)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    Run_Start();
    ASSERT_EQ(g_RunState.running, 1);
    CInstance* gone = nullptr;
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if (i->m_id == 100002) gone = i;
    ASSERT_NE(gone, nullptr);
    Command_Destroy(gone);
    const int32_t index = Buffer_Create(16, buffer_grow, 1);
    RValue none = CallBuiltin("game_save_buffer", {SaveEdgeNum(index)});
    RValue_Release(&none);
    Run_Frame();
    ASSERT_FALSE(SaveEdgeRoomHolds(100002));

    none = CallBuiltin("game_load_buffer", {SaveEdgeNum(index)});
    RValue_Release(&none);
    Run_Frame();
    EXPECT_TRUE(SaveEdgeRoomHolds(100001));
    EXPECT_FALSE(SaveEdgeRoomHolds(100002));
}

}  // namespace
