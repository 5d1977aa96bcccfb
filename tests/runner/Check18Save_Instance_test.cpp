// Instances through game_save_buffer and game_load_buffer, called through the
// built-in table in the running two-room game: what game code set on an
// instance comes back as it was saved.
#include <gtest/gtest.h>


#include "Builtins.h"
#include "SaveRoomGame.h"
#include "core/Variable_Global.h"
#include "core/Variable_GlobalBuiltIn.h"
#include "input/IO_VirtualKeys.h"
#include "library/Buffer_Manager.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "runner/Run_Frame.h"
#include "runner/Run_SaveGame.h"
#include "scene/Graphics_Camera.h"

namespace {

using Check18SaveInstance = SaveRoomGameTest;

RValue Check18SaveInstanceNum(double v)
{
    RValue r;
    RValue_InitReal(&r, v);
    return r;
}

CInstance* Check18SaveInstanceFind(int32_t id)
{
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if (i->m_id == id) return i;
    return nullptr;
}

// What a script's write of visible or solid leaves in the instance.
void Check18SaveInstanceSetFlag(int32_t id, uint32_t flag, bool on)
{
    CInstance* i = Check18SaveInstanceFind(id);
    ASSERT_NE(i, nullptr);
    if (on) i->m_instanceFlags |= flag;
    else i->m_instanceFlags &= ~flag;
}

bool Check18SaveInstanceHasFlag(int32_t id, uint32_t flag)
{
    const CInstance* i = Check18SaveInstanceFind(id);
    EXPECT_NE(i, nullptr) << id;
    return i && (i->m_instanceFlags & flag);
}

void Check18SaveInstanceCall(const char* name, int32_t buffer)
{
    RValue none = CallBuiltin(name, {Check18SaveInstanceNum(buffer)});
    RValue_Release(&none);
}

}  // namespace

// An instance game code hid (or showed), or made solid (or not), is read
// back so, not with its object's default.
TEST_F(Check18SaveInstance, VisibleAndSolidSetByGameCodeComeBack)
{
    objtest::ObjectDef a("obj_a", -1, {});
    objtest::ObjectDef b("obj_b", -1, {});
    ASSERT_NO_FATAL_FAILURE(LoadRooms({a, b}, true));
    Run_Start();
    ASSERT_NE(g_RunRoom, nullptr);
    for (const uint32_t flag : {uint32_t(INSTANCE_VISIBLE), uint32_t(INSTANCE_SOLID)}) {
        SCOPED_TRACE(flag);
        const bool byDefault = Check18SaveInstanceHasFlag(100001, flag);
        ASSERT_EQ(Check18SaveInstanceHasFlag(100002, flag), byDefault);
        Check18SaveInstanceSetFlag(100001, flag, !byDefault);
        const int32_t index = Buffer_Create(16, buffer_grow, 1);
        Check18SaveInstanceCall("game_save_buffer", index);
        // Changed after the save, both ways: the load puts back what was saved.
        Check18SaveInstanceSetFlag(100001, flag, byDefault);
        Check18SaveInstanceSetFlag(100002, flag, !byDefault);
        Check18SaveInstanceCall("game_load_buffer", index);
        Run_Frame();
        EXPECT_EQ(Check18SaveInstanceHasFlag(100001, flag), !byDefault);
        EXPECT_EQ(Check18SaveInstanceHasFlag(100002, flag), byDefault);
    }
}
