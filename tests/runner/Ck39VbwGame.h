// The fixture of the checks that numbers past the int32 range given to the
// game built-ins, the room variable and the secure map built-ins act as the
// range's ends: a running two-room game with buffers, maps and a list, and
// what game code and the player can see after one call.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Builtins.h"
#include "ConsoleCapture.h"
#include "SaveRoomGame.h"
#include "TestValues.h"
#include "core/IBuffer.h"
#include "core/Variable_BuiltIn.h"
#include "library/Buffer_Manager.h"
#include "objects/Instance.h"
#include "objects/Room.h"
#include "runner/Run_Frame.h"
#include "runner/Run_SaveGame.h"

namespace Ck39VbwGame {

using testval::I64;
using testval::Num;
using testval::Str;

constexpr double kTwo32 = 4294967296.0;
constexpr double kEmpty = 0, kSaved = 1, kSecure = 2;  // the buffers every case starts with
constexpr int32_t kMoved = 100001;                       // the instance moved after the save
constexpr float kSavedX = 10, kMovedX = 77;

// The end of the int32 range nearest a number.
inline double HeldEnd(double x) { return x > 0 ? 2147483647.0 : -2147483648.0; }

struct Row {
    const char* name;
    double past;  // the number given; its kind is a number unless int64 is set
    std::function<RValue(RValue)> call;
    bool int64 = false;
};

inline CInstance* Ck39VbwFind(int32_t id)
{
    for (CInstance* i = g_RunRoom->m_active.first; i; i = i->m_roomNext)
        if (i->m_id == id) return i;
    return nullptr;
}

struct Ck39VbwGameCalls : SaveRoomGameTest {
    void SetUp() override
    {
        SaveRoomGameTest::SetUp();
        // The built-in variables' table, which start-up makes: the room
        // variable is set through it.
        Variable_BuiltIn_Init();
        EnterBuiltinArea(BUILTIN_AREA_BUFFERS);
        EnterBuiltinArea(BUILTIN_AREA_DS);
        objtest::ObjectDef a("obj_a", -1, {});
        ASSERT_NO_FATAL_FAILURE(LoadRooms({a}));
        Run_Start();
        ASSERT_EQ(g_RunState.running, 1);
        ASSERT_NE(Ck39VbwFind(kMoved), nullptr);
        // A first case made and undone: the ids of its maps and list are
        // those of every case.
        Start();
        RValue none;
        RValue_InitUndefined(&none);
        State(none, "", 0);
    }
    void TearDown() override
    {
        CallBuiltinNumbers("scheduler_resolution_set", {0});
        SaveRoomGameTest::TearDown();
        Variable_BuiltIn_FreeTable();
    }

    // An empty grow buffer, one holding a save made with the instance at x
    // 10 (moved to 77 since) and a fixed one holding a secure map of
    // {"k": 5}; that map, another of {"k": 6} and a list; a scheduler
    // resolution of none and a speed of 30 frames a second.
    void Start()
    {
        Game_DropPendingLoad();
        Buffer_FreeAll();
        EXPECT_EQ(CallBuiltinResult("buffer_create", {Num(16), Num(buffer_grow), Num(1)}), kEmpty);
        EXPECT_EQ(CallBuiltinResult("buffer_create", {Num(16), Num(buffer_grow), Num(1)}), kSaved);
        EXPECT_EQ(CallBuiltinResult("buffer_create", {Num(256), Num(buffer_fixed), Num(1)}), kSecure);
        map = CallBuiltinResult("ds_map_create", {});
        other = CallBuiltinResult("ds_map_create", {});
        list = CallBuiltinResult("ds_list_create", {});
        CallBuiltin("ds_map_add", {Num(map), Str("k"), Num(5)});
        CallBuiltin("ds_map_add", {Num(other), Str("k"), Num(6)});
        CallBuiltin("ds_map_secure_save_buffer", {Num(map), Num(kSecure)});
        CallBuiltinNumbers("buffer_seek", {kSecure, 0, 0});
        Ck39VbwFind(kMoved)->m_x = kSavedX;
        CallBuiltinNumbers("game_save_buffer", {kSaved});
        Ck39VbwFind(kMoved)->m_x = kMovedX;
        CallBuiltinNumbers("scheduler_resolution_set", {0});
        CallBuiltinNumbers("game_set_speed", {30, 0});
        consoles.error.m_text.clear();
        consoles.release.m_text.clear();
    }

    // What game code and the player can see afterwards: the result, the
    // reports, the room asked for, where the moved instance is after the next
    // frame, the scheduler resolution, the game speed, the map's value, and
    // the used part of each buffer (a save's bytes vary with the frame).
    std::string State(RValue& result, const std::string& report, int32_t roomAskedFor)
    {
        char line[200];
        std::string s = "report '" + report + "' consoles '" + consoles.error.m_text + consoles.release.m_text + "'";
        if (KindOf(&result) == VALUE_REF) {
            snprintf(line, sizeof line, " result a map of %g", CallBuiltinResult("ds_map_size", {result}));
            CallBuiltin("ds_map_destroy", {result});
        } else {
            const bool number = KindOf(&result) == VALUE_NUMBER || KindOf(&result) == VALUE_BOOL;
            snprintf(line, sizeof line, " result kind %u %g", KindOf(&result), number ? result.val : 0.0);
            RValue_Release(&result);
        }
        s += line;
        Run_Frame();
        const CInstance* moved = Ck39VbwFind(kMoved);
        snprintf(line, sizeof line, "\nroom asked for %d, at x %g, resolution %g, speed %g, map's k %g", roomAskedFor,
                 moved ? double(moved->m_x) : -1.0, CallBuiltinResult("scheduler_resolution_get", {}),
                 CallBuiltinResult("game_get_speed", {Num(0)}),
                 CallBuiltinResult("ds_map_find_value", {Num(map), Str("k")}));
        s += line;
        for (int32_t i = 0; i < 4; ++i) {
            const IBuffer* b = Buffer_Get(i);
            if (!b) continue;
            snprintf(line, sizeof line, "\nbuffer %d: size %d at %d used %d", i, b->m_size, b->m_position,
                     b->m_usedSize);
            s += line;
        }
        // A replace may have made one the map's child, gone with it.
        ReportedScriptError([&] {
            for (double ds : {map, other}) CallBuiltinNumbers("ds_map_destroy", {ds});
            CallBuiltinNumbers("ds_list_destroy", {list});
        });
        return s;
    }

    std::string Run(const std::function<RValue(RValue)>& call, const RValue& x)
    {
        Start();
        RValue result;
        RValue_InitUndefined(&result);
        const int32_t roomWas = g_RoomSwitchCode;
        int32_t roomAskedFor = roomWas;
        const std::string report = ReportedScriptError([&] {
            result = call(x);
            roomAskedFor = g_RoomSwitchCode;
        });
        g_RoomSwitchCode = roomWas;
        return State(result, report, roomAskedFor);
    }

    // Each row given its past number and the range's end: alike afterwards.
    void ExpectEachActsAsTheEnd(const std::vector<Row>& rows)
    {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            const RValue past = row.int64 ? I64(static_cast<int64_t>(row.past)) : Num(row.past);
            const RValue end = row.int64 ? I64(row.past > 0 ? INT32_MAX : INT32_MIN) : Num(HeldEnd(row.past));
            EXPECT_EQ(Run(row.call, past), Run(row.call, end));
        }
    }

    ConsoleCapture consoles;
    double map = -1, other = -1, list = -1;
};

// The built-in called with numbers and x in place of the argument at.
inline std::function<RValue(RValue)> With(const char* name, std::vector<double> numbers, size_t at)
{
    return [=](RValue x) {
        std::vector<RValue> args;
        for (double d : numbers) args.push_back(Num(d));
        args.insert(args.begin() + std::ptrdiff_t(at), x);
        return CallBuiltin(name, std::move(args));
    };
}

// The room variable set to x.
inline RValue SetRoom(RValue x)
{
    const int32_t room = Variable_BuiltIn_Find("room");
    EXPECT_GE(room, 0);
    Variable_SetBuiltIn(nullptr, room, NO_ARRAY_INDEX, &x);
    RValue none;
    RValue_InitUndefined(&none);
    return none;
}

}  // namespace Ck39VbwGame
