// A two-room game run by the runner for the room-state checks: room 0
// (persistent, layer-based) places instances 100001 and 100002 of object 0
// on its "Field" layer at depth 20; room 1 is a plain 200 x 100 room. Game
// code is played through the built-in table and the built-in variables.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Builtins.h"
#include "RunnerRoomGame.h"
#include "TestValues.h"
#include "core/Variable_BuiltIn.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "runner/Run_State.h"

namespace check31room {

struct Check31RoomGame : runnerroom::RunnerRoomGameTest {
    Check31RoomGame()
    {
        projectName = "Rooms31";
        PackObjectType a;
        a.name = "obj_check31";
        objects = {a};
    }
    void AdjustGame(PackGame& g) override
    {
        PackRoom& first = *g.rooms[0];
        first.persistent = true;
        first.version = 2;
        first.instances = {{10, 20, 0, 100001}, {30, 40, 0, 100002}};
        PackLayer field;
        field.name = "Field";
        field.id = 1;
        field.type = 2;
        field.depth = 20;
        field.instanceIds = {100001, 100002};
        first.layers = {field};
        PackRoom second;
        second.name = "room_check31_two";
        second.width = 200;
        second.height = 100;
        second.version = 2;
        g.rooms.push_back(second);
        g.header.roomOrder = {0, 1};
    }

    static double Check31_Call(const char* name, std::vector<RValue> args)
    {
        return CallBuiltinResult(name, std::move(args));
    }
    static int32_t Check31_Id(const char* name, std::vector<RValue> args)
    {
        return static_cast<int32_t>(Check31_Call(name, std::move(args)));
    }
    static void Check31_Goto(int32_t room)
    {
        Check31_Call("room_goto", {testval::Num(room)});
        Step(1);
        ASSERT_EQ(g_RunState.roomIndex, room);
    }
    // A save of the whole game into a new buffer; the buffer's index.
    static int32_t Check31_Save()
    {
        const int32_t b = Check31_Id("buffer_create", {testval::Num(16), testval::Num(1), testval::Num(1)});
        Check31_Call("game_save_buffer", {testval::Num(b)});
        return b;
    }
    // Loads the saved buffer as the next step does.
    static void Check31_Load(int32_t buffer)
    {
        Check31_Call("game_load_buffer", {testval::Num(buffer)});
        Step(1);
    }
    // How many instances of the running room's lists carry that id.
    static int32_t Check31_HoldersOf(int32_t id)
    {
        int32_t n = 0;
        for (const RoomInstanceList* list : {&g_RunRoom->m_active, &g_RunRoom->m_inactive})
            for (const CInstance* i = list->first; i; i = i->m_roomNext) n += i->m_id == id ? 1 : 0;
        return n;
    }
};

}  // namespace check31room
